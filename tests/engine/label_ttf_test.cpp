/*
 * Checks that CCLabelTTF renders its string into an alpha-only texture. When no box is given, that
 * texture takes the measured text size; when a box is given, the box sets the size. Setting the
 * string always replaces the texture. An unknown font or a zero-width box leaves no texture at
 * all, and sizes given in points are stored in pixels under a content scale. The first group
 * builds labels directly under GLTest. The frame tests put a label in a running scene, render one
 * frame and pass it to inkOf, which finds the bounding box of non-black pixels so the tests can
 * check colour and placement.
 */
#include <gtest/gtest.h>

#include <string>

#include "director_fixture.h"
#include "engine/core/CCScene.h"
#include "engine/labels/CCLabelTTF.h"
#include "engine/support/CGPointExtension.h"
#include "engine/textures/CCTexture2D.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/uikit/UIFont.h"
#include "host/uikit/UIStringDrawing.h"
#include "resource_fixture.h"
#include "sprite_fixture.h"
#include "texture_fixture.h"

using namespace lqtest;

namespace {

class LabelTTFTest : public GLTest {
protected:
    // Each test gets a pool scoped to its own lifetime, which owns the labels and textures the
    // factories hand back as autoreleased objects.
    NSAutoreleasePool pool;
};

TEST_F(LabelTTFTest, WithoutABoxTheLabelTakesItsTextsSize) {
    CCLabelTTF* label = CCLabelTTF::labelWithString("Lantern", "Arial", 24);
    ASSERT_NE(label, nullptr);
    CCTexture2D* tex = label->texture();
    ASSERT_NE(tex, nullptr);
    // The expected size comes from measuring the same string and font with the string-drawing
    // helper. With no box, the texture's pixel size, the content size and the texture rect must
    // all equal this measurement.
    CGSize measured = lqStringSizeWithFont("Lantern", UIFont::fontWithName("Arial", 24));
    EXPECT_EQ(tex->contentSizeInPixels(), measured);
    EXPECT_EQ(label->contentSize(), measured);
    EXPECT_EQ(label->textureRect(), CGRectMake(0, 0, measured.width, measured.height));
    EXPECT_EQ(label->anchorPoint(), ccp(0.5f, 0.5f));
    // Zero dimensions mean the label has no box and is sized by its text alone.
    EXPECT_EQ(label->dimensions(), CGSizeZero);
    EXPECT_EQ(label->string(), "Lantern");
    // Coverage in alpha, tinted by the label's colour.
    EXPECT_EQ(tex->pixelFormat(), kCCPixelFormatA8);
    // Straight, non-premultiplied alpha blending, consistent with opacity not being applied to the
    // RGB channels.
    EXPECT_EQ(label->blendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(label->blendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_FALSE(label->doesOpacityModifyRGB());
}

TEST_F(LabelTTFTest, ABoxSizesTheLabelWhateverTheText) {
    // The 100x30 box sets the content size even though "Hi" at 16 points is far smaller. Word wrap
    // is the line break mode when none is passed.
    CCLabelTTF* label = CCLabelTTF::labelWithString("Hi", CGSizeMake(100, 30), CCTextAlignmentRight, "Arial", 16);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->contentSize(), CGSizeMake(100, 30));
    EXPECT_EQ(label->alignment(), CCTextAlignmentRight);
    EXPECT_EQ(label->lineBreakMode(), CCLineBreakModeWordWrap);
    // One zero component is still a box, and nothing fits one of no width.
    CCLabelTTF* thin =
        CCLabelTTF::labelWithString("Hi", CGSizeMake(0, 30), CCTextAlignmentLeft, CCLineBreakModeClip, "Arial", 16);
    ASSERT_NE(thin, nullptr);
    EXPECT_EQ(thin->lineBreakMode(), CCLineBreakModeClip);
    EXPECT_EQ(thin->texture(), nullptr);
    // Without a texture the content size falls to zero, not to the box's 0x30.
    EXPECT_EQ(thin->contentSize(), CGSizeZero);
}

TEST_F(LabelTTFTest, EveryTextRendersANewTexture) {
    CCLabelTTF* label = CCLabelTTF::labelWithString("One", "Arial", 20);
    ASSERT_NE(label, nullptr);
    // The Ref keeps the first texture alive after the label drops it, so its retain count and size
    // can still be read.
    Ref<CCTexture2D> first = label->texture();
    // The text is unchanged, yet a fresh texture is still expected, so setString does not skip
    // work when given the same string.
    label->setString("One");
    EXPECT_NE(label->texture(), first.get());
    EXPECT_EQ(first->retainCount(), 1u);  // the label let go of it
    label->setString("One more");
    EXPECT_EQ(label->string(), "One more");
    // The longer string's width is compared against the first texture's size, which the Ref has
    // kept valid.
    EXPECT_GT(label->contentSize().width, first->contentSize().width);
    // An empty string leaves a zero content size.
    label->setString("");
    EXPECT_EQ(label->contentSize(), CGSizeZero);
}

TEST_F(LabelTTFTest, AnUnknownFontLeavesNoTexture) {
    CCLabelTTF* label = CCLabelTTF::labelWithString("Nothing", "No Such Face", 20);
    ASSERT_NE(label, nullptr);
    // With no texture, both the texture rect and the content size must be zero, and draw must
    // tolerate the missing texture.
    EXPECT_EQ(label->texture(), nullptr);
    EXPECT_EQ(label->textureRect(), CGRectZero);
    EXPECT_EQ(label->contentSize(), CGSizeZero);
    label->draw();  // nothing to draw, and no harm
}

// node<CCLabelTTF>() takes the plain init path. The label refuses that path, so the factory
// returns null instead of a label with no text.
TEST_F(LabelTTFTest, PlainInitIsRefused) { EXPECT_EQ(CCLabelTTF::node<CCLabelTTF>(), nullptr); }

TEST_F(LabelTTFTest, SizesInPointsAreKeptInPixels) {
    // With a content scale of 2 in effect, the 16-point request is kept as a 32-pixel font. The
    // texture therefore matches text measured at 32, and the content size in points is half of
    // that measurement.
    ContentScale retina(2);
    CCLabelTTF* label = CCLabelTTF::labelWithString("Lantern", "Arial", 16);
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->fontSize(), 32);
    CGSize pixels = lqStringSizeWithFont("Lantern", UIFont::fontWithName("Arial", 32));
    EXPECT_EQ(label->texture()->contentSizeInPixels(), pixels);
    EXPECT_EQ(label->contentSize(), CGSizeMake(pixels.width / 2, pixels.height / 2));

    // The 50x20-point box is stored as dimensions of 100x40 pixels, while the content size stays
    // at 50x20 in points.
    CCLabelTTF* boxed = CCLabelTTF::labelWithString("Hi", CGSizeMake(50, 20), CCTextAlignmentCenter, "Arial", 10);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(boxed->dimensions(), CGSizeMake(100, 40));
    EXPECT_EQ(boxed->contentSize(), CGSizeMake(50, 20));
    EXPECT_EQ(boxed->contentSizeInPixels(), CGSizeMake(100, 40));
}

TEST_F(LabelTTFTest, DescriptionNamesTextFontAndPixelSize) {
    CCLabelTTF* label = CCLabelTTF::labelWithString("Clock", "Courier New", 12.25f);
    ASSERT_NE(label, nullptr);
    std::string d = label->description();
    // rfind with a start position of 0 returns 0 only when the description begins with the prefix.
    EXPECT_EQ(d.rfind("<CCLabelTTF = 0x", 0), 0u) << d;
    EXPECT_NE(d.find("Clock"), std::string::npos) << d;
    EXPECT_NE(d.find("Courier New"), std::string::npos) << d;
    // Searching for "12.2" accepts the size whether it is printed in full as 12.25 or to one
    // decimal.
    EXPECT_NE(d.find("12.2"), std::string::npos) << d;
}

// --- Whole frames ---

using LabelTTFFrameTest = DirectorFixture;

// The box (x0, yUp0)-(x1, yUp1) in the portrait frame's points, y upward,
// holding every non-black pixel of the frame.
struct Ink {
    // The minima start huge and the maxima at -1. An Ink that saw no pixels therefore keeps x1
    // below zero, which the frame tests use to detect that nothing was drawn.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    // Cleared by any inked pixel that has a green or blue component.
    bool pureRed = true;
};

// Scans every pixel of the frame. A pixel whose R, G and B are all zero counts as background;
// alpha plays no part.
Ink inkOf(const lqImageBuffer& frame) {
    Ink ink;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t* p = frame.at(x, y);
            if (!p[0] && !p[1] && !p[2]) continue;
            if (p[1] || p[2]) ink.pureRed = false;
            // The row is flipped to count upward. In a 480-row frame, row 0 becomes 479, so the
            // box shares the engine's y-up direction.
            int up = frame.height - 1 - y;
            ink.x0 = std::min(ink.x0, x);
            ink.x1 = std::max(ink.x1, x);
            ink.y0 = std::min(ink.y0, up);
            ink.y1 = std::max(ink.y1, up);
        }
    return ink;
}

TEST_F(LabelTTFFrameTest, TheTextIsDrawnInTheLabelsColourCentredOnItsPosition) {
    // The default anchor of (0.5, 0.5) centres the label on (160, 240). All ink must fall inside
    // the content size laid around that point.
    CCLabelTTF* label = CCLabelTTF::labelWithString("Lantern", "Arial", 32);
    ASSERT_NE(label, nullptr);
    label->setColor(ccc3(255, 0, 0));
    label->setPosition(CGPointMake(160, 240));
    CCScene* scene = CCScene::node();
    scene->addChild(label);
    director->runWithScene(scene);
    // Renders one frame and saves it as an image before the frame is inspected.
    refresh(1);
    saveShot(view->layerContents(), "label_ttf");

    Ink ink = inkOf(view->layerContents());
    CGSize s = label->contentSize();
    ASSERT_GE(ink.x1, 0) << "nothing drawn";
    // The texture supplies only alpha, tinted red, and is blended over black. Even the edge pixels
    // therefore carry only red, scaled by coverage.
    EXPECT_TRUE(ink.pureRed);
    EXPECT_GE(ink.x0, 160 - s.width / 2);
    EXPECT_LE(ink.x1, 160 + s.width / 2);
    EXPECT_GE(ink.y0, 240 - s.height / 2);
    EXPECT_LE(ink.y1, 240 + s.height / 2);
    // The glyphs fill most of the measured width.
    EXPECT_GT(ink.x1 - ink.x0, s.width * 0.8f);
}

// With anchor zero at (60, 100), each 200x40 box spans x 60 to 260 and y 100 to 140. The allowed
// ranges put left-aligned ink at the left end, centred ink around x 160, and right-aligned ink at
// the right end.
TEST_F(LabelTTFFrameTest, AlignmentPlacesTheTextInsideItsBox) {
    struct Case {
        CCTextAlignment alignment;
        float minX, maxX;  // where the ink may lie, in the 200-point box from x 60
    };
    const Case cases[] = {
        {CCTextAlignmentLeft, 60, 120}, {CCTextAlignmentCenter, 130, 190}, {CCTextAlignmentRight, 200, 260}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        CCLabelTTF* label = CCLabelTTF::labelWithString("Wide", CGSizeMake(200, 40), c.alignment, "Arial", 24);
        ASSERT_NE(label, nullptr);
        label->setColor(ccc3(255, 0, 0));
        label->setAnchorPoint(CGPointZero);
        label->setPosition(CGPointMake(60, 100));
        CCScene* scene = CCScene::node();
        scene->addChild(label);
        // The first case starts the director. Later cases replace the running scene, so each frame
        // shows only the current label.
        if (director->runningScene()) director->replaceScene(scene);
        else director->runWithScene(scene);
        refresh(1);
        Ink ink = inkOf(view->layerContents());
        ASSERT_GE(ink.x1, 0) << "nothing drawn";
        EXPECT_GE(ink.x0, c.minX);
        EXPECT_LE(ink.x1, c.maxX);
        // Text runs from the box's top.
        EXPECT_LE(ink.y1, 140);
        // The box's top is y 140. Ink no lower than 110 shows the 24-point text sits at the top of
        // the box rather than at its bottom.
        EXPECT_GE(ink.y0, 110);
    }
}

}  // namespace
