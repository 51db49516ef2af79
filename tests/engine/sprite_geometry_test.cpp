// A sprite's quad, texture coordinates, offsets, colours and display frames,
// read back from the sprite itself (no drawing).
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "engine/core/ccMacros.h"
#include "engine/sprites/CCAnimation.h"
#include "engine/sprites/CCAnimationCache.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/textures/CCTextureCache.h"
#include "gl_fixture.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSLog.h"
#include "resource_fixture.h"
#include "sprite_fixture.h"

using namespace lqtest;

namespace {

struct UV {
    float u, v;
};

// Texture coordinates of the corners in the order bl, br, tl, tr.
void expectCoords(const _ccV3F_C4B_T2F_Quad& q, UV bl, UV br, UV tl, UV tr) {
    // EXPECT_FLOAT_EQ allows only a few ULPs of difference, so the expected values in the cases
    // are exact binary fractions such as 0.125 and 0.625, or the same quotients the engine would
    // compute, such as 60.0f / 64.
    EXPECT_FLOAT_EQ(q.bl.texCoords.u, bl.u);
    EXPECT_FLOAT_EQ(q.bl.texCoords.v, bl.v);
    EXPECT_FLOAT_EQ(q.br.texCoords.u, br.u);
    EXPECT_FLOAT_EQ(q.br.texCoords.v, br.v);
    EXPECT_FLOAT_EQ(q.tl.texCoords.u, tl.u);
    EXPECT_FLOAT_EQ(q.tl.texCoords.v, tl.v);
    EXPECT_FLOAT_EQ(q.tr.texCoords.u, tr.u);
    EXPECT_FLOAT_EQ(q.tr.texCoords.v, tr.v);
}

// Corner positions bl and tr (the quad is an axis-aligned box when self-rendered).
void expectBox(const _ccV3F_C4B_T2F_Quad& q, float x1, float y1, float x2, float y2) {
    // Only bl and tr are passed in; br and tl are checked against the matching x and y, so a quad
    // that is rotated, skewed or mirrored in its vertices fails here rather than passing on two
    // corners.
    EXPECT_FLOAT_EQ(q.bl.vertices.x, x1);
    EXPECT_FLOAT_EQ(q.bl.vertices.y, y1);
    EXPECT_FLOAT_EQ(q.br.vertices.x, x2);
    EXPECT_FLOAT_EQ(q.br.vertices.y, y1);
    EXPECT_FLOAT_EQ(q.tl.vertices.x, x1);
    EXPECT_FLOAT_EQ(q.tl.vertices.y, y2);
    EXPECT_FLOAT_EQ(q.tr.vertices.x, x2);
    EXPECT_FLOAT_EQ(q.tr.vertices.y, y2);
}

// Every test in this file and in SpriteCoords uses this fixture, so all of them get the same cache
// purge and pool drain.
class SpriteGeometry : public GLTest {
protected:
    void TearDown() override {
        // The caches are keyed by name ("cached-walk", "blue-bit", "blue-key"), so purging them
        // keeps one test's entries from being found by the next test.
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCAnimationCache::purgeSharedAnimationCache();
        CCTextureCache::purgeSharedTextureCache();
        // Drained before GLTest::TearDown, so the autoreleased textures, frames and sprites made
        // in the test are released before the base fixture's own tear-down.
        pool.drain();
        GLTest::TearDown();
    }
    // Constructed with the fixture before each test body, so it collects the autoreleased objects
    // that solidTexture, spriteWithTexture and the other helpers return.
    NSAutoreleasePool pool;
};

TEST_F(SpriteGeometry, NewSpriteIsEmptyWhiteCentredAndSelfRendered) {
    CCSprite* s = CCSprite::node();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->anchorPoint(), CGPointMake(0.5f, 0.5f));
    EXPECT_EQ(s->texture(), nullptr);
    EXPECT_EQ(s->textureRect(), CGRectZero);
    EXPECT_EQ(s->atlasIndex(), kCCSpriteNotInAtlas);
    EXPECT_FALSE(s->usesBatchNode());
    EXPECT_EQ(s->honorParentTransform(), kCCHonorAll);
    EXPECT_EQ(s->opacity(), 255);
    EXPECT_EQ(s->color(), ccWHITE);
    // No texture: straight alpha.
    EXPECT_FALSE(s->doesOpacityModifyRGB());
    EXPECT_EQ(s->blendFunc(), (_ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    _ccV3F_C4B_T2F_Quad q = s->quad();
    EXPECT_EQ(q.tl.colors, ccc4(255, 255, 255, 255));
    EXPECT_EQ(q.br.colors, ccc4(255, 255, 255, 255));
    expectBox(q, 0, 0, 0, 0);
    // The atlas index printed through %u is the kCCSpriteNotInAtlas sentinel, and tag -1 is what
    // an unset tag prints.
    EXPECT_EQ(s->description(), lqFormat("<CCSprite = %p | Rect = (0.00,0.00,0.00,0.00) | tag = -1 | atlasIndex = %u>",
                                         static_cast<void*>(s), kCCSpriteNotInAtlas));
}

TEST_F(SpriteGeometry, WholeTextureUsesTheContentPartOfPowerOfTwoStorage) {
    CCTexture2D* t = solidTexture(100, 60, kRed);
    CCSprite* s = CCSprite::spriteWithTexture(t);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->texture(), t);
    EXPECT_EQ(s->contentSize(), CGSizeMake(100, 60));
    EXPECT_EQ(s->anchorPointInPixels(), CGPointMake(50, 30));
    expectBox(s->quad(), 0, 0, 100, 60);
    // 128 x 64 storage; t = 0 is the image's top edge.
    expectCoords(s->quad(), {0, 60.0f / 64}, {100.0f / 128, 60.0f / 64}, {0, 0}, {100.0f / 128, 0});
}

struct CoordCase {
    // The name is used both for failure output and as the generated test name, so each must be
    // unique and made only of letters, digits or underscores.
    const char* name;
    bool rotated, flipX, flipY;
    UV bl, br, tl, tr;
};

// Failure messages name the case.
void PrintTo(const CoordCase& c, std::ostream* os) { *os << c.name; }

// Derives from SpriteGeometry only to share its tear-down; the parameter supplies the rotation,
// mirroring and expected corners.
class SpriteCoords : public SpriteGeometry, public ::testing::WithParamInterface<CoordCase> {};

// Rect (8, 4, 16, 8) in 64 x 32 storage: left 0.125, top 0.125; upright the
// far edges are 0.375 and 0.375; rotated the region is 8 wide and 16 high.
TEST_P(SpriteCoords, CornersFollowRotationAndMirroring) {
    const CoordCase& c = GetParam();
    CCSprite* s = CCSprite::spriteWithTexture(solidTexture(64, 32, kRed));
    s->setFlipX(c.flipX);
    s->setFlipY(c.flipY);
    // With rotation the storage region is 8 wide and 16 high, so the far edges are (8+8)/64 = 0.25
    // and (4+16)/32 = 0.625. Moving right along the quad then moves down the storage (v rises),
    // and moving up the quad moves right in it (u rises).
    s->setTextureRectInPixels(CGRectMake(8, 4, 16, 8), c.rotated, CGSizeMake(16, 8));
    expectCoords(s->quad(), c.bl, c.br, c.tl, c.tr);
    // Whatever the region's storage, the quad stands upright at the rect's size.
    expectBox(s->quad(), 0, 0, 16, 8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteCoords,
    ::testing::Values(
        CoordCase{
            "upright", false, false, false, {0.125f, 0.375f}, {0.375f, 0.375f}, {0.125f, 0.125f}, {0.375f, 0.125f}},
        CoordCase{"flipX", false, true, false, {0.375f, 0.375f}, {0.125f, 0.375f}, {0.375f, 0.125f}, {0.125f, 0.125f}},
        CoordCase{"flipY", false, false, true, {0.125f, 0.125f}, {0.375f, 0.125f}, {0.125f, 0.375f}, {0.375f, 0.375f}},
        CoordCase{"rotated", true, false, false, {0.125f, 0.125f}, {0.125f, 0.625f}, {0.25f, 0.125f}, {0.25f, 0.625f}},
        CoordCase{
            "rotatedFlipX", true, true, false, {0.125f, 0.625f}, {0.125f, 0.125f}, {0.25f, 0.625f}, {0.25f, 0.125f}},
        CoordCase{
            "rotatedFlipY", true, false, true, {0.25f, 0.125f}, {0.25f, 0.625f}, {0.125f, 0.125f}, {0.125f, 0.625f}}),
    [](const ::testing::TestParamInfo<CoordCase>& info) { return std::string(info.param.name); });

TEST_F(SpriteGeometry, TextureRectInPointsIsScaledToPixelsOnHighResolutionScreens) {
    // At scale 2 the 10 x 20 point rect becomes 20 x 40 pixels. The quad is laid out in pixels,
    // while textureRect and contentSize stay in points.
    ContentScale scale(2);
    CCSprite* s = CCSprite::spriteWithTexture(solidTexture(64, 64, kRed), CGRectMake(0, 0, 10, 20));
    EXPECT_EQ(s->textureRectInPixels(), CGRectMake(0, 0, 20, 40));
    EXPECT_EQ(s->textureRect(), CGRectMake(0, 0, 10, 20));
    EXPECT_EQ(s->contentSize(), CGSizeMake(10, 20));
    EXPECT_EQ(s->contentSizeInPixels(), CGSizeMake(20, 40));
    expectBox(s->quad(), 0, 0, 20, 40);
}

TEST_F(SpriteGeometry, TrimmedFrameSitsAtItsOffsetAndFlipsMirrorTheOffset) {
    CCTexture2D* t = solidTexture(64, 32, kWhite);
    // An 8 x 8 picture trimmed out of 16 x 16, its centre 2 right of and 2 below the untrimmed centre.
    CCSpriteFrame* f =
        CCSpriteFrame::frameWithTexture(t, CGRectMake(48, 0, 8, 8), false, CGPointMake(2, -2), CGSizeMake(16, 16));
    CCSprite* s = CCSprite::spriteWithSpriteFrame(f);
    EXPECT_EQ(s->contentSize(), CGSizeMake(16, 16));
    // The untrimmed box is 16 x 16 and the rect is 8 x 8, so the centred origin is (16-8)/2 = 4 on
    // each axis. Adding offset (2, -2) gives (6, 2), and the quad spans 6..14 by 2..10.
    EXPECT_EQ(s->offsetPositionInPixels(), CGPointMake(6, 2));
    expectBox(s->quad(), 6, 2, 14, 10);

    s->setFlipX(true);
    // FlipX negates the x offset: 4 - 2 = 2. FlipY then makes y 4 + 2 = 6.
    EXPECT_EQ(s->offsetPositionInPixels(), CGPointMake(2, 2));
    s->setFlipY(true);
    EXPECT_EQ(s->offsetPositionInPixels(), CGPointMake(2, 6));
    // Taken after both flips, so the repeated setFlipY(true) is compared against a quad that is
    // already mirrored.
    _ccV3F_C4B_T2F_Quad before = s->quad();

    // Setting the flag it already has changes nothing.
    s->setFlipY(true);
    _ccV3F_C4B_T2F_Quad after = s->quad();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

    s->setFlipX(false);
    s->setFlipY(false);
    // Clearing both flags brings back the unflipped offset (6, 2), so flipping holds no other
    // state.
    expectBox(s->quad(), 6, 2, 14, 10);
}

TEST_F(SpriteGeometry, OpacityPremultipliesTheVertexColourButNotTheColourReadBack) {
    CCSprite* s = CCSprite::spriteWithTexture(solidTexture(8, 8, kWhite, true));
    ASSERT_TRUE(s->texture()->hasPremultipliedAlpha());
    EXPECT_TRUE(s->doesOpacityModifyRGB());
    EXPECT_EQ(s->blendFunc(), (_ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));

    s->setColor(ccc3(100, 200, 255));
    s->setOpacity(128);
    // With premultiplication each RGB channel is scaled by opacity/255: 100*128/255 ≈ 50,
    // 200*128/255 ≈ 100, 255*128/255 = 128. Alpha carries the opacity of 128.
    EXPECT_EQ(s->quad().bl.colors, ccc4(50, 100, 128, 128));
    EXPECT_EQ(s->quad().tr.colors, ccc4(50, 100, 128, 128));
    // color() returns the colour as set, not the premultiplied vertex colour, so the set value
    // survives the switch that follows.
    EXPECT_EQ(s->color(), ccc3(100, 200, 255));

    // Switching the premultiplication off keeps the colour as set.
    s->setOpacityModifyRGB(false);
    EXPECT_EQ(s->color(), ccc3(100, 200, 255));
    EXPECT_EQ(s->quad().tl.colors, ccc4(100, 200, 255, 128));
    s->setOpacityModifyRGB(true);
    EXPECT_EQ(s->quad().tl.colors, ccc4(50, 100, 128, 128));

    // A straight-alpha texture: straight blending and colours.
    s->setTexture(solidTexture(8, 8, kWhite, false));
    EXPECT_FALSE(s->texture()->hasPremultipliedAlpha());
    EXPECT_FALSE(s->doesOpacityModifyRGB());
    EXPECT_EQ(s->blendFunc(), (_ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(s->quad().br.colors, ccc4(100, 200, 255, 128));

    // An explicit blend function overrides the texture's.
    s->setBlendFunc({GL_SRC_ALPHA, GL_ONE});
    EXPECT_EQ(s->blendFunc(), (_ccBlendFunc{GL_SRC_ALPHA, GL_ONE}));
}

TEST_F(SpriteGeometry, SpriteFromFileLoadsThroughTheTextureCacheAndMissingFileGivesNull) {
    TempDir dir;
    std::vector<uint8_t> png;
    ASSERT_TRUE(lqEncodePNG(patternBuffer(20, 10, [](int, int) { return kGreen; }), png));
    std::string path = dir.write("green.png", png);

    // Loading through the texture cache is why b, made from the same path with a sub-rect, shares
    // a's texture object.
    CCSprite* a = CCSprite::spriteWithFile(path);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->contentSize(), CGSizeMake(20, 10));
    CCSprite* b = CCSprite::spriteWithFile(path, CGRectMake(2, 2, 4, 4));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->texture(), a->texture());
    EXPECT_EQ(b->textureRect(), CGRectMake(2, 2, 4, 4));

    // Both overloads, with and without a rect, are checked because each has its own path to the
    // missing-file null.
    EXPECT_EQ(CCSprite::spriteWithFile(dir.file("missing.png")), nullptr);
    EXPECT_EQ(CCSprite::spriteWithFile(dir.file("missing.png"), CGRectMake(0, 0, 1, 1)), nullptr);
}

TEST_F(SpriteGeometry, SpriteFromImagePixelsIsCachedOnlyUnderAGivenKey) {
    lqImageBuffer pixels = patternBuffer(4, 4, [](int, int) { return kBlue; });
    // Only the keyed form adds an entry, which can be looked up by that key afterwards.
    CCSprite* keyed = CCSprite::spriteWithCGImage(pixels, "blue-key");
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(keyed->contentSize(), CGSizeMake(4, 4));
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey("blue-key"), keyed->texture());

    unsigned before = CCTextureCache::sharedTextureCache()->count();
    // Without a key, each init builds its own texture, so a and b differ and the cache count stays
    // at its earlier value.
    CCSprite* a = lqCreate<CCSprite>([&](CCSprite* s) { return s->initWithCGImage(pixels); });
    CCSprite* b = lqCreate<CCSprite>([&](CCSprite* s) { return s->initWithCGImage(pixels); });
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->texture(), b->texture());
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->count(), before);
}

TEST_F(SpriteGeometry, DisplayFrameSwitchesTextureAndRegionAndCanBeRestored) {
    CCTexture2D* sheetA = solidTexture(64, 32, kRed);
    CCTexture2D* sheetB = solidTexture(32, 32, kGreen);
    CCSpriteFrame* a = CCSpriteFrame::frameWithTexture(sheetA, CGRectMake(16, 0, 16, 16), false, CGPointMake(1, 1),
                                                       CGSizeMake(20, 20));
    CCSpriteFrame* b =
        CCSpriteFrame::frameWithTexture(sheetB, CGRectMake(0, 0, 8, 16), true, CGPointZero, CGSizeMake(8, 16));

    CCSprite* s = CCSprite::spriteWithSpriteFrame(a);
    EXPECT_TRUE(s->isFrameDisplayed(a));
    EXPECT_FALSE(s->isFrameDisplayed(b));
    // Captured before switching frames; the later setDisplayFrame(shown) relies on this returned
    // frame still describing frame a after the sprite has shown b.
    CCSpriteFrame* shown = s->displayedFrame();

    s->setDisplayFrame(b);
    EXPECT_EQ(s->texture(), sheetB);
    EXPECT_TRUE(s->textureRectRotated());
    EXPECT_EQ(s->contentSize(), CGSizeMake(8, 16));
    EXPECT_TRUE(s->isFrameDisplayed(b));
    EXPECT_FALSE(s->isFrameDisplayed(a));

    // The kept description of the first frame shows it again, offset included.
    s->setDisplayFrame(shown);
    EXPECT_EQ(s->texture(), sheetA);
    EXPECT_FALSE(s->textureRectRotated());
    EXPECT_EQ(s->textureRect(), CGRectMake(16, 0, 16, 16));
    EXPECT_EQ(s->contentSize(), CGSizeMake(20, 20));
    // Frame a's rect is 16 x 16 inside a 20 x 20 original, so the origin is (20-16)/2 + 1 = 3 on
    // both axes.
    EXPECT_EQ(s->offsetPositionInPixels(), CGPointMake(3, 3));
    EXPECT_TRUE(s->isFrameDisplayed(a));

    // A null frame changes nothing.
    s->setDisplayFrame(static_cast<CCSpriteFrame*>(nullptr));
    EXPECT_TRUE(s->isFrameDisplayed(a));
}

TEST_F(SpriteGeometry, FramesOfNamedAnimationsFromTheSpriteOrTheSharedCache) {
    CCTexture2D* t = solidTexture(64, 16, kRed);
    CCAnimation* walk = CCAnimation::animationWithName("walk", 0.1f);
    // Frame i covers x = 16*i, so index 2 starts at 32 and index 3 at 48, as the rect checks below
    // expect.
    for (int i = 0; i < 4; ++i) walk->addFrameWithTexture(t, CGRectMake(16.0f * i, 0, 16, 16));

    CCSprite* s = CCSprite::spriteWithTexture(t, CGRectMake(0, 0, 16, 16));
    EXPECT_EQ(s->animationByName("walk"), nullptr);
    s->addAnimation(walk);
    EXPECT_EQ(s->animationByName("walk"), walk);
    // This form searches only the animations added to the sprite; "run" was never added, so the
    // next call leaves the rect at 32.
    s->setDisplayFrame("walk", 2);
    EXPECT_EQ(s->textureRect(), CGRectMake(32, 0, 16, 16));
    // An animation the sprite does not hold changes nothing.
    s->setDisplayFrame("run", 0);
    EXPECT_EQ(s->textureRect(), CGRectMake(32, 0, 16, 16));

    // The same animation is registered in the shared cache under a different name, so
    // setDisplayFrameWithAnimationName must find it there, not in the sprite's own list.
    CCAnimationCache::sharedAnimationCache()->addAnimation(walk, "cached-walk");
    s->setDisplayFrameWithAnimationName("cached-walk", 3);
    EXPECT_EQ(s->textureRect(), CGRectMake(48, 0, 16, 16));
    s->setDisplayFrameWithAnimationName("absent", 0);
    EXPECT_EQ(s->textureRect(), CGRectMake(48, 0, 16, 16));
}

TEST_F(SpriteGeometry, SpriteFromFrameNameLooksInTheSharedFrameCache) {
    CCTexture2D* t = solidTexture(32, 32, kBlue);
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
        CCSpriteFrame::frameWithTexture(t, CGRectMake(8, 8, 8, 8)), "blue-bit");
    CCSprite* s = CCSprite::spriteWithSpriteFrameName("blue-bit");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->texture(), t);
    EXPECT_EQ(s->textureRect(), CGRectMake(8, 8, 8, 8));

    // An unknown name: a sprite without texture and with an empty rect.
    CCSprite* none = CCSprite::spriteWithSpriteFrameName("nothing");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->texture(), nullptr);
    EXPECT_EQ(none->textureRect(), CGRectZero);
}

}  // namespace
