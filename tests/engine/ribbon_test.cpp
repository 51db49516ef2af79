// Ribbons: the strip's edges and texture coordinates, segment rollover and
// reuse, fading by age and the constant colour of a ribbon never updated; the
// motion streak that feeds a ribbon its own world position.
#include <gtest/gtest.h>

#include <cmath>

#include "director_fixture.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/core/CCScene.h"
#include "engine/particles/CCMotionStreak.h"
#include "engine/particles/CCRibbon.h"
#include "engine/support/CGPointExtension.h"
#include "engine/textures/CCTextureCache.h"
#include "node_draw.h"
#include "resource_fixture.h"
#include "sprite_fixture.h"
#include "texture_fixture.h"

namespace {

using lqtest::kGLTestSize;

// Returns segment i, so tests can read its vertex, coordinate, colour and time arrays directly.
CCRibbonSegment* segmentAt(CCRibbon* r, uint32_t i) { return r->segments()->objectAtIndexAs<CCRibbonSegment>(i); }

// A ribbon with a white texture (no image file needed).
CCRibbon* whiteRibbon(float width, float length, _ccColor4B colour, float fade) {
    // The null check lets a failed construction reach the caller's assertion; the texture set next
    // replaces whatever the name gave.
    CCRibbon* r = CCRibbon::ribbonWithWidth(width, "no-such-image.png", length, colour, fade);
    if (r) r->setTexture(lqtest::solidTexture(8, 8, lqtest::kWhite));
    return r;
}

class Ribbon : public lqtest::GLTest {
protected:
    void TearDown() override {
        // The pool is drained first, so autoreleased ribbons and textures go while this fixture's
        // context is still current.
        pool.drain();
        // Textures made in this fixture's context must not be found by tests
        // drawing in another one.
        CCTextureCache::purgeSharedTextureCache();
        lqtest::GLTest::TearDown();
    }

    // Draws the ribbon over the 64 x 64 framebuffer in pixel coordinates, with
    // the GL state the director leaves for nodes.
    lqImageBuffer drawRibbon(CCRibbon* r) {
        // The constant colour is opaque white, so only the ribbon's own colours tint the result.
        glColor4ub(255, 255, 255, 255);
        // The callback checks that the ribbon left the blend source at GL_ONE and the colour array
        // enabled.
        return lqtest::drawNodeToImage(r, [] {
            GLint src = 0;
            glGetIntegerv(GL_BLEND_SRC, &src);
            EXPECT_EQ(src, GL_ONE) << "blend function set back";
            EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY)) << "colour array enabled again";
        });
    }
    static const uint8_t* at(const lqImageBuffer& img, int x, int y) { return lqtest::pixelUp(img, x, y); }

    NSAutoreleasePool pool;
};

TEST_F(Ribbon, StartsWithOneEmptySegmentAndTakesItsTextureSize) {
    // fire.png comes from the real resource directory, so the size can be compared with a loaded
    // texture.
    lqtest::ResourceDir resources(LQ_RESOURCE_DIR);
    CCRibbon* r = CCRibbon::ribbonWithWidth(10, "fire.png", 20, ccc4(1, 2, 3, 4), 2);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->segments()->count(), 1u);
    EXPECT_EQ(segmentAt(r, 0)->end, 0u);
    EXPECT_EQ(r->deletedSegments()->count(), 0u);
    EXPECT_EQ(r->blendFunc(), (_ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(r->color(), ccc4(1, 2, 3, 4));
    // The constructor's length of 20 is kept as the texture length along the strip.
    EXPECT_EQ(r->textureLength(), 20);
    ASSERT_NE(r->texture(), nullptr);
    EXPECT_EQ(r->contentSizeInPixels(), r->texture()->contentSizeInPixels());
    // The texture repeats along the strip.
    GLint wrapS = 0, wrapT = 0;
    glBindTexture(GL_TEXTURE_2D, r->texture()->name());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    EXPECT_EQ(wrapS, GL_REPEAT);
    EXPECT_EQ(wrapT, GL_REPEAT);

    // Without a texture the content size drops to zero.
    r->setTexture(nullptr);
    EXPECT_EQ(r->contentSizeInPixels(), CGSizeZero);
    // The fresh segment's description shows both counters at zero.
    EXPECT_NE(segmentAt(r, 0)->description().find("end = 0, begin = 0"), std::string::npos);
}

TEST_F(Ribbon, TheSecondPointMakesTheFirstTwoEdgesAcrossTheDirection) {
    CCRibbon* r = whiteRibbon(10, 20, ccc4(255, 255, 255, 255), 2);
    // Advancing by 0.25 before each point gives the two pairs different creation times.
    r->update(0.25f);
    r->addPointAt(ccp(0, 0), 10);
    EXPECT_EQ(segmentAt(r, 0)->end, 0u) << "the first point only records";
    r->update(0.25f);
    r->addPointAt(ccp(10, 0), 10);

    CCRibbonSegment* s = segmentAt(r, 0);
    ASSERT_EQ(s->end, 2u);
    // Moving right, the left edge point is above: (x, +5) then (x, -5).
    const float want[12] = {0, 5, 0, 0, -5, 0, 10, 5, 0, 10, -5, 0};
    // Each pair is two x, y, z vertices, here (0, +-5) and (10, +-5): half the width of 10 on each
    // side of the path.
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(s->verts[i], want[i], 1e-5) << i;
    // 10 pixels of strip over a texture length of 20.
    const float coords[8] = {0, 0, 1, 0, 0, 0.5f, 1, 0.5f};
    // u is 0 and 1 across the strip; v grows by distance over texture length, 10 / 20 = 0.5 for
    // the second pair.
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(s->coords[i], coords[i]) << i;
    EXPECT_FLOAT_EQ(s->creationTime[0], 0.25f) << "the time before the last update";
    EXPECT_FLOAT_EQ(s->creationTime[1], 0.5f);
    // texVPos carries on from the last pair, so the next pair continues the texture.
    EXPECT_FLOAT_EQ(r->texVPos(), 0.5f);

    // Points are taken in points, the width in pixels.
    lqtest::ContentScale scale(2);
    CCRibbon* hd = whiteRibbon(10, 20, ccc4(255, 255, 255, 255), 2);
    hd->addPointAt(ccp(0, 0), 10);
    hd->addPointAt(ccp(10, 0), 10);
    // At scale 2 the x of 10 points becomes 20 pixels while the half-width stays 5; texVPos is 20
    // / 20 = 1.
    EXPECT_NEAR(segmentAt(hd, 0)->verts[6], 20, 1e-5);
    EXPECT_NEAR(segmentAt(hd, 0)->verts[7], 5, 1e-5);
    EXPECT_FLOAT_EQ(hd->texVPos(), 1);
}

TEST_F(Ribbon, AFullSegmentContinuesInANewOneFromItsLastPair) {
    CCRibbon* r = whiteRibbon(4, 100, ccc4(255, 255, 255, 255), 10);
    // Fifty points fill exactly one segment of 50 pairs, so one more point needs a new segment.
    for (int i = 0; i <= 49; ++i) r->addPointAt(ccp(static_cast<float>(i), 0), 4);
    CCRibbonSegment* full = segmentAt(r, 0);
    ASSERT_EQ(full->end, 50u);
    ASSERT_EQ(r->segments()->count(), 1u);

    // The new segment starts with a copy of the full one's last pair (index 49: six floats of
    // vertices, four of coordinates), then adds the new point, so its end is 2.
    r->addPointAt(ccp(50, 3), 4);
    ASSERT_EQ(r->segments()->count(), 2u);
    CCRibbonSegment* next = segmentAt(r, 1);
    EXPECT_EQ(next->end, 2u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(next->verts[i], full->verts[49 * 6 + i]) << "no gap";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(next->coords[i], full->coords[49 * 4 + i]);
    EXPECT_EQ(next->creationTime[0], full->creationTime[49]);
}

TEST_F(Ribbon, PairsFadeByAgeAndDropOutOnceFullyFaded) {
    CCRibbon* r = whiteRibbon(10, 20, ccc4(10, 20, 30, 255), 2);
    // With fade 2, pair 0 is fully faded at time 2 and pair 1 is half way.
    r->update(1);
    r->addPointAt(ccp(0, 32), 10);
    r->addPointAt(ccp(32, 32), 10);  // pairs at times 0 and 1
    CCRibbonSegment* s = segmentAt(r, 0);

    r->update(1);  // time 2
    drawRibbon(r);
    EXPECT_EQ(s->begin, 0u);
    // colors holds 8 bytes per pair, RGBA for each of its two vertices, so index 8 + 3 is the
    // first alpha of pair 1.
    EXPECT_EQ(s->colors[3], 0) << "pair 0 has faded all the way (q = 1)";
    EXPECT_EQ(s->colors[8 + 3], 127) << "pair 1 half way: 255 - 127.5, truncated";
    EXPECT_EQ(s->colors[8 + 7], 127);
    EXPECT_EQ(s->colors[8 + 0], 10);
    EXPECT_EQ(s->colors[8 + 2], 30);

    r->update(0.9f);  // time 2.9: pair 1 not yet gone
    drawRibbon(r);
    // begin counts the pairs that have dropped out. At 2.9 pair 1 has faded (2.9 - 1) / 2 = 0.95
    // of the way and stays; at 3.1 it is past 1 and drops out too.
    EXPECT_EQ(s->begin, 1u);
    r->update(0.2f);  // time 3.1
    drawRibbon(r);
    EXPECT_EQ(s->begin, 2u);
}

TEST_F(Ribbon, ARibbonNeverUpdatedDrawsInItsConstantColourWithAlpha) {
    // A ribbon never updated never ages, so every vertex keeps colour 255, 0, 0 with alpha 128.
    CCRibbon* r = whiteRibbon(16, 64, ccc4(255, 0, 0, 128), 1);
    r->addPointAt(ccp(4, 32), 16);
    r->addPointAt(ccp(60, 32), 16);
    lqImageBuffer img = drawRibbon(r);
    lqtest::saveShot(img, "ribbon-constant");
    // Source-alpha blending scales red 255 by 128 / 255 to about 128 over black, and alpha 128 by
    // the same factor to about 64.
    EXPECT_TRUE(lqtest::colourNear(at(img, 32, 32), {128, 0, 0, 64}, 3)) << "half red over black";
    // y 38 is 6 pixels from the centre, inside the half-width of 8; y 44 and y 20 are 12 pixels
    // out.
    EXPECT_TRUE(lqtest::colourNear(at(img, 32, 38), {128, 0, 0, 64}, 3));
    EXPECT_TRUE(lqtest::colourNear(at(img, 32, 44), lqtest::kClear)) << "outside the 16-pixel strip";
    EXPECT_TRUE(lqtest::colourNear(at(img, 32, 20), lqtest::kClear));
}

TEST_F(Ribbon, AnUpdatedRibbonFadesAlongItsLength) {
    CCRibbon* r = whiteRibbon(12, 64, ccc4(255, 255, 255, 255), 4);
    // Eight points 8 pixels apart at half-second steps; with fade 4 the oldest, 3.5 s older than
    // the newest, is not yet gone.
    for (int i = 0; i < 8; ++i) {
        r->update(0.5f);
        r->addPointAt(ccp(4.0f + i * 8.0f, 32), 12);
    }
    lqImageBuffer img = drawRibbon(r);
    lqtest::saveShot(img, "ribbon-fading");
    // Older points (left) are fainter than newer ones (right).
    int left = at(img, 12, 32)[0], middle = at(img, 32, 32)[0], right = at(img, 56, 32)[0];
    EXPECT_LT(left, middle);
    EXPECT_LT(middle, right);
    EXPECT_GT(right, 200);
}

TEST_F(Ribbon, FinishedSegmentsAreSetAsideAndReused) {
    CCRibbon* r = whiteRibbon(4, 100, ccc4(255, 255, 255, 255), 1);
    r->update(0.1f);
    // 51 points with fade 1 fill one segment and start a second.
    for (int i = 0; i <= 50; ++i) r->addPointAt(ccp(static_cast<float>(i), 0), 4);
    ASSERT_EQ(r->segments()->count(), 2u);
    CCRibbonSegment* first = segmentAt(r, 0);

    // After five more seconds every pair is older than the fade time.
    r->update(5);  // everything has faded
    drawRibbon(r);
    // All 50 pairs of the first segment have dropped out, so begin has reached end.
    EXPECT_EQ(first->begin, 50u);
    EXPECT_FALSE(first->finished) << "noticed at the next draw";
    drawRibbon(r);
    EXPECT_TRUE(first->finished);

    // The next point moves the finished segment from the live list to the spare list, leaving only
    // the current segment.
    r->addPointAt(ccp(60, 0), 4);
    ASSERT_EQ(r->segments()->count(), 1u);
    ASSERT_EQ(r->deletedSegments()->count(), 1u);
    EXPECT_EQ(r->deletedSegments()->objectAtIndex(0), first);

    // Filling the current segment takes the spare back, emptied.
    for (int i = 0; i < 60; ++i) r->addPointAt(ccp(61.0f + i, 0), 4);
    ASSERT_EQ(r->segments()->count(), 2u);
    EXPECT_EQ(segmentAt(r, 1), first);
    EXPECT_FALSE(first->finished);
    EXPECT_EQ(first->begin, 0u);
    EXPECT_EQ(r->deletedSegments()->count(), 0u);
}

class MotionStreak : public lqtest::GLTest {
protected:
    NSAutoreleasePool pool;
};

TEST_F(MotionStreak, AddsAPointOnlyAfterMovingFurtherThanTheThreshold) {
    // The second argument, 10, is the distance the moves below are measured against.
    CCMotionStreak* s = CCMotionStreak::streakWithFade(1, 10, "no-such-image.png", 6, 32, ccc4(255, 255, 255, 255));
    ASSERT_NE(s, nullptr);
    CCRibbon* r = s->ribbon();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->parent(), s);
    EXPECT_EQ(s->blendFunc(), r->blendFunc());

    s->setPosition(ccp(10, 0));  // exactly the threshold from (0, 0)
    s->update(0.1f);
    // (-10, 0) is the streak's own position negated.
    EXPECT_EQ(r->position(), ccp(-10, 0)) << "the ribbon's points stay put on the screen";
    s->setPosition(ccp(10.5f, 0));
    // 10.5 from the origin is beyond the threshold, so this update records the first point.
    s->update(0.1f);  // first point
    s->setPosition(ccp(20, 0));
    s->update(0.1f);  // only 9.5 further
    EXPECT_EQ(segmentAt(r, 0)->end, 0u);
    s->setPosition(ccp(40, 0));
    s->update(0.1f);
    // A move of 20 more records the second point, and with it the first pair of edges.
    EXPECT_EQ(segmentAt(r, 0)->end, 2u);
    // Four updates of 0.1 s each.
    EXPECT_FLOAT_EQ(r->curTime(), 0.4f);
    // The strip lies along the world path, from 10.5 to 40.
    EXPECT_NEAR(segmentAt(r, 0)->verts[0], 10.5f, 1e-4);
    EXPECT_NEAR(segmentAt(r, 0)->verts[6], 40, 1e-4);
    s->cleanup();
}

class MotionStreakRender : public DirectorFixture {};

TEST_F(MotionStreakRender, LeavesAFadingTrailBehindAMovingNode) {
    CCScene* scene = CCScene::node();
    CCMotionStreak* streak =
        CCMotionStreak::streakWithFade(1.5f, 3, "no-such-image.png", 24, 64, ccc4(255, 160, 40, 255));
    ASSERT_NE(streak, nullptr);
    streak->setTexture(lqtest::solidTexture(8, 8, lqtest::kWhite));
    streak->setPosition(ccp(40, 240));
    scene->addChild(streak);
    streak->runAction(CCMoveTo::actionWithDuration(1, ccp(280, 240)));
    director->runWithScene(scene);
    refresh(61);

    const lqImageBuffer& img = view->layerContents();
    lqtest::saveShot(img, "motion-streak");
    // Row 240 from the top is the path; the trail is orange and brighter near its head.
    const uint8_t* tail = img.at(80, 240);
    // The head sample at x 260 is just behind the end point 280; the tail sample at 80 is near the
    // start at 40.
    const uint8_t* head = img.at(260, 240);
    EXPECT_GT(head[0], 200);
    // Orange is 255, 160, 40, so red must be well above blue.
    EXPECT_GT(head[0], head[2] + 120) << "orange";
    EXPECT_LT(tail[0], head[0]) << "older parts have faded more";
    EXPECT_GT(tail[0], 0);
    // y 200 is 40 above the path row, beyond the trail's half-width of 12.
    EXPECT_EQ(img.at(160, 200)[0], 0) << "24 wide: nothing 40 points off the path";
}

}  // namespace
