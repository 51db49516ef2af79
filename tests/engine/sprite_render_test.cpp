// Sprites drawn by themselves through the director: what lands on screen for
// plain, mirrored, turned, tinted, faded, rotated-in-sheet and trimmed sprites.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "director_fixture.h"
#include "engine/core/CCLayer.h"
#include "engine/core/CCScene.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteBatchNode.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/support/CGPointExtension.h"
#include "engine/textures/CCTextureCache.h"
#include "sprite_fixture.h"

using namespace lqtest;

namespace {

// Reads the GL blend factors in force when it draws.
class BlendProbe : public CCNode {
public:
    void draw() override {
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
    }
    GLint src = 0, dst = 0;
};

// Points the three arrays at a quad of its own, far off screen, and draws
// nothing: whatever draws next must point them back itself.
class ArrayThief : public CCNode {
public:
    void draw() override {
        glVertexPointer(2, GL_FLOAT, 0, kFarAway);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, kColours);
        glTexCoordPointer(2, GL_FLOAT, 0, kFarAway);
    }

private:
    static constexpr GLfloat kFarAway[8] = {-900, -900, -800, -900, -900, -800, -800, -800};
    static constexpr GLubyte kColours[16] = {};
};

// Draws its sprites (not its children) as a node visit did with the full
// matrix multiply for every node: push, multiply by the node's transform,
// draw, pop.
class FullMultiplyDrawer : public CCNode {
public:
    std::vector<Ref<CCSprite>> sprites;
    void draw() override {
        for (const Ref<CCSprite>& s : sprites) {
            CGAffineTransform t = s->nodeToParentTransform();
            GLfloat m[16];
            CGAffineToGL(&t, m);
            glPushMatrix();
            glMultMatrixf(m);
            s->draw();
            glPopMatrix();
        }
    }
};

class SpriteRender : public DirectorFixture {
protected:
    // The frame's pixel under a point of the portrait window (GL y up).
    const uint8_t* at(float x, float y) { return pixel(static_cast<int>(x), static_cast<int>(480 - y)); }

    CCSprite* add(CCScene* scene, CCSprite* s, CGPoint p) {
        s->setPosition(p);
        scene->addChild(s);
        return s;
    }
};

TEST_F(SpriteRender, MirroredTurnedTintedAndFadedSpritesShowTheirQuadrantsWhereExpected) {
    CCTexture2D* opaque = quadrantTexture(32, 32, false);
    CCTexture2D* premultiplied = quadrantTexture(32, 32, true);
    CCScene* scene = CCScene::node();
    add(scene, CCSprite::spriteWithTexture(opaque), ccp(60, 400));
    add(scene, CCSprite::spriteWithTexture(opaque), ccp(160, 400))->setFlipX(true);
    add(scene, CCSprite::spriteWithTexture(opaque), ccp(260, 400))->setFlipY(true);
    add(scene, CCSprite::spriteWithTexture(opaque), ccp(60, 300))->setRotation(90);
    add(scene, CCSprite::spriteWithTexture(opaque), ccp(160, 300))->setColor(ccc3(255, 0, 0));
    CCSprite* faded = add(scene, CCSprite::spriteWithTexture(premultiplied), ccp(260, 280));
    faded->setScale(2);
    faded->setOpacity(128);
    director->runWithScene(scene);
    refresh(1);
    saveShot(view->layerContents(), "sprite_quadrants");

    // Quadrant centres are 8 points from the sprite's centre.
    struct Probe {
        const char* what;
        CGPoint centre;
        RGBA tl, tr, bl, br;
    };
    const RGBA kBlack{0, 0, 0, 255};
    const Probe probes[] = {
        {"plain", ccp(60, 400), kRed, kGreen, kBlue, kWhite},
        {"flipX", ccp(160, 400), kGreen, kRed, kWhite, kBlue},
        {"flipY", ccp(260, 400), kBlue, kWhite, kRed, kGreen},
        // Positive rotation turns clockwise on screen.
        {"rotated 90", ccp(60, 300), kBlue, kRed, kWhite, kGreen},
        {"tinted red", ccp(160, 300), kRed, kBlack, kBlack, kRed},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_TRUE(colourNear(at(p.centre.x - 8, p.centre.y + 8), p.tl));
        EXPECT_TRUE(colourNear(at(p.centre.x + 8, p.centre.y + 8), p.tr));
        EXPECT_TRUE(colourNear(at(p.centre.x - 8, p.centre.y - 8), p.bl));
        EXPECT_TRUE(colourNear(at(p.centre.x + 8, p.centre.y - 8), p.br));
    }
    // Scaled twice: 64 points wide; half opacity over black halves every channel.
    EXPECT_TRUE(colourNear(at(260 - 16, 280 + 16), {128, 0, 0, 255}));
    EXPECT_TRUE(colourNear(at(260 + 16, 280 - 16), {128, 128, 128, 255}));
    EXPECT_TRUE(colourNear(at(260 + 30, 280 - 30), {128, 128, 128, 255}));
    EXPECT_TRUE(colourNear(at(260 + 34, 280 - 34), kBlack));
    // Nothing outside the plain sprite's 32 x 32 box.
    EXPECT_TRUE(colourNear(at(60 + 18, 400), kBlack));
    EXPECT_TRUE(colourNear(at(60, 400 - 18), kBlack));
}

TEST_F(SpriteRender, FramesStoredTurnedOrTrimmedInASheetShowUprightInTheirBox) {
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(LQ_TEST_DATA_DIR "/sprites/sheet.plist");
    CCScene* scene = CCScene::node();
    // 16 x 8 upright, stored turned a quarter in the sheet: blue left half with a magenta top, yellow right half.
    CCSprite* arrow = add(scene, CCSprite::spriteWithSpriteFrameName("arrow.png"), ccp(60, 200));
    arrow->setScale(4);
    // 8 x 8 white, trimmed out of 16 x 16, centred 2 right of and 2 below the box's centre.
    CCSprite* trim = add(scene, CCSprite::spriteWithSpriteFrameName("trim.png"), ccp(160, 200));
    trim->setScale(2);
    CCSprite* trimFlipped = add(scene, CCSprite::spriteWithSpriteFrameName("trim.png"), ccp(260, 200));
    trimFlipped->setScale(2);
    trimFlipped->setFlipX(true);
    director->runWithScene(scene);
    refresh(1);
    saveShot(view->layerContents(), "sprite_sheet_frames");

    ASSERT_EQ(arrow->contentSize(), CGSizeMake(16, 8));
    EXPECT_TRUE(colourNear(at(44, 208), kMagenta));
    EXPECT_TRUE(colourNear(at(44, 192), kBlue));
    EXPECT_TRUE(colourNear(at(76, 208), kYellow));
    EXPECT_TRUE(colourNear(at(76, 192), kYellow));

    const RGBA kBlack{0, 0, 0, 255};
    // The 32 x 32 box spans 144..176 and 184..216; the white part 156..172 and 188..204.
    EXPECT_TRUE(colourNear(at(164, 196), kWhite));
    EXPECT_TRUE(colourNear(at(158, 190), kWhite));
    EXPECT_TRUE(colourNear(at(154, 196), kBlack));
    EXPECT_TRUE(colourNear(at(164, 206), kBlack));
    // Mirrored: the white part lies 248..264.
    EXPECT_TRUE(colourNear(at(252, 196), kWhite));
    EXPECT_TRUE(colourNear(at(266, 196), kBlack));
}

TEST_F(SpriteRender, ABlendFunctionOfItsOwnIsRestoredAfterTheSpriteDraws) {
    CCScene* scene = CCScene::node();
    add(scene, CCSprite::spriteWithTexture(solidTexture(32, 32, {0, 0, 255, 255}, false)), ccp(100, 100));
    CCSprite* additive =
        add(scene, CCSprite::spriteWithTexture(solidTexture(16, 16, {255, 0, 0, 255}, false)), ccp(100, 100));
    additive->setBlendFunc({GL_ONE, GL_ONE});
    BlendProbe* probe = CCNode::node<BlendProbe>();
    scene->addChild(probe);
    director->runWithScene(scene);
    refresh(1);

    EXPECT_EQ(probe->src, GL_ONE);
    EXPECT_EQ(probe->dst, GL_ONE_MINUS_SRC_ALPHA);
    // Added onto the blue beneath it.
    EXPECT_TRUE(colourNear(at(100, 100), kMagenta));
    EXPECT_TRUE(colourNear(at(100 + 12, 100), kBlue));
}

TEST_F(SpriteRender, SpritesDrawnBetweenOtherDrawStepsShowTheirOwnQuads) {
    // Sprite after sprite, and sprites after a colour layer, a batch node and
    // a node that points the arrays elsewhere: each lands in its own box.
    CCTexture2D* red = solidTexture(16, 16, kRed, false);
    CCTexture2D* blue = solidTexture(16, 16, kBlue, false);
    CCScene* scene = CCScene::node();
    add(scene, CCSprite::spriteWithTexture(red), ccp(40, 400));
    add(scene, CCSprite::spriteWithTexture(blue), ccp(80, 400));
    CCLayerColor* layer = CCLayerColor::layerWithColor(ccc4(0, 255, 0, 255), 20, 20);
    layer->setPosition(ccp(110, 390));
    scene->addChild(layer);
    add(scene, CCSprite::spriteWithTexture(red), ccp(160, 400));
    CCSpriteBatchNode* batch = CCSpriteBatchNode::batchNodeWithTexture(blue);
    CCSprite* batched = CCSprite::spriteWithTexture(blue);
    batched->setPosition(ccp(200, 400));
    batch->addChild(batched);
    scene->addChild(batch);
    add(scene, CCSprite::spriteWithTexture(red), ccp(240, 400));
    scene->addChild(CCNode::node<ArrayThief>());
    add(scene, CCSprite::spriteWithTexture(blue), ccp(280, 400));
    add(scene, CCSprite::spriteWithTexture(red), ccp(280, 360));
    director->runWithScene(scene);
    refresh(2);

    const RGBA kBlack{0, 0, 0, 255};
    struct Box {
        CGPoint centre;
        RGBA colour;
    };
    const Box boxes[] = {{ccp(40, 400), kRed},   {ccp(80, 400), kBlue}, {ccp(120, 400), kGreen}, {ccp(160, 400), kRed},
                         {ccp(200, 400), kBlue}, {ccp(240, 400), kRed}, {ccp(280, 400), kBlue},  {ccp(280, 360), kRed}};
    for (const Box& b : boxes) {
        SCOPED_TRACE(testing::Message() << "box at " << b.centre.x << "," << b.centre.y);
        EXPECT_TRUE(colourNear(at(b.centre.x - 6, b.centre.y - 6), b.colour));
        EXPECT_TRUE(colourNear(at(b.centre.x + 6, b.centre.y + 6), b.colour));
        EXPECT_TRUE(colourNear(at(b.centre.x + 11, b.centre.y), kBlack));
    }
}

TEST_F(SpriteRender, MovedSpritesLandOnTheSamePixelsAsWithTheFullMatrixMultiply) {
    // Moved-only nodes take a cheaper matrix call; the picture must not
    // change by a single pixel, at fractional positions above all.
    CCTexture2D* texture = quadrantTexture(16, 16, true);
    auto positions = [] {
        std::vector<CGPoint> out;
        uint32_t seed = 7;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        for (int i = 0; i < 300; ++i) out.push_back(ccp(8 + next() * 304, 8 + next() * 464));
        return out;
    }();
    CCScene* visited = CCScene::node();
    for (CGPoint p : positions) add(visited, CCSprite::spriteWithTexture(texture), p);
    director->runWithScene(visited);
    refresh(2);
    const lqImageBuffer byVisit = view->layerContents();

    CCScene* multiplied = CCScene::node();
    FullMultiplyDrawer* drawer = CCNode::node<FullMultiplyDrawer>();
    for (CGPoint p : positions) {
        CCSprite* s = CCSprite::spriteWithTexture(texture);
        s->setPosition(p);
        drawer->sprites.emplace_back(s);
    }
    multiplied->addChild(drawer);
    director->replaceScene(multiplied);
    refresh(2);
    const lqImageBuffer& byMultiply = view->layerContents();

    ASSERT_EQ(byVisit.width, byMultiply.width);
    size_t differing = 0;
    for (size_t i = 0; i < byVisit.pixels.size(); i += 4)
        differing += std::memcmp(&byVisit.pixels[i], &byMultiply.pixels[i], 4) != 0;
    EXPECT_EQ(differing, 0u);
    size_t lit = 0;  // and there was a picture to compare
    for (size_t i = 0; i < byVisit.pixels.size(); i += 4) lit += byVisit.pixels[i] || byVisit.pixels[i + 2];
    EXPECT_GT(lit, 10000u);
}

}  // namespace
