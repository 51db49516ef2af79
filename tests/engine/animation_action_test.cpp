// Frame animations: the frame list, the shared animation cache, and the
// action that plays a list on a sprite (which frame at which time, the frame
// put back at the end, reverse and copy), stepped by hand and by the director.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "director_fixture.h"
#include "engine/actions/CCActionAnimate.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/core/CCScene.h"
#include "engine/sprites/CCAnimation.h"
#include "engine/sprites/CCAnimationCache.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/support/CGPointExtension.h"
#include "engine/textures/CCTextureCache.h"
#include "gl_fixture.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSLog.h"
#include "resource_fixture.h"
#include "sprite_fixture.h"

using namespace lqtest;

namespace {

// Fixture for the hand-stepped tests. It holds a 64 x 16 white strip texture cut into four 16 x 16
// cells, plus a separate 16 x 16 red texture. The sprite starts on the red texture, so any strip
// cell on screen was put there by an animation, and a return to the red texture means the earlier
// frame came back.
class Animation : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        strip = solidTexture(64, 16, kWhite);
        other = solidTexture(16, 16, kRed);
        sprite = CCSprite::spriteWithTexture(other);
    }
    // Purges both shared caches so that no animation or texture registered in one test can be
    // found by name in the next. Then drains the pool of autoreleased objects before the base
    // teardown runs.
    void TearDown() override {
        CCAnimationCache::purgeSharedAnimationCache();
        CCTextureCache::purgeSharedTextureCache();
        pool.drain();
        GLTest::TearDown();
    }

    // n 16 x 16 frames side by side on the strip.
    CCAnimation* strips(int n, float delay) {
        // Frame i covers x from 16 * i to 16 * i + 16, so n = 4 spans the whole 64-pixel strip.
        // Every animation built here is named "strip".
        CCAnimation* a = CCAnimation::animationWithName("strip", delay);
        for (int i = 0; i < n; ++i) a->addFrameWithTexture(strip, CGRectMake(16.0f * i, 0, 16, 16));
        return a;
    }

    // Which strip frame the sprite shows; -1 for anything else.
    int shown() {
        // Maps the rect back to its cell index: frame 2 has origin.x 32, and 32 / 16 = 2.
        if (sprite->texture() != strip) return -1;
        return static_cast<int>(sprite->textureRect().origin.x / 16);
    }

    NSAutoreleasePool pool;
    CCTexture2D* strip = nullptr;
    CCTexture2D* other = nullptr;
    CCSprite* sprite = nullptr;
};

// The factory that takes an array copies it, so the frame appended to `given` afterwards does not
// change the count of 1.
TEST_F(Animation, AnAnimationOwnsACopyOfTheFramesItIsGiven) {
    CCMutableSpriteFrameArray* given = CCMutableSpriteFrameArray::array();
    given->addObject(CCSpriteFrame::frameWithTexture(strip, CGRectMake(0, 0, 16, 16)));
    CCAnimation* a = CCAnimation::animationWithName("puff", 0.3f, given);
    given->addObject(CCSpriteFrame::frameWithTexture(strip, CGRectMake(16, 0, 16, 16)));
    EXPECT_EQ(a->frames()->count(), 1u);
    EXPECT_NE(a->frames(), given);
    EXPECT_EQ(a->name(), "puff");
    EXPECT_FLOAT_EQ(a->delay(), 0.3f);
    // The description embeds the animation's own address and prints the delay with six decimals.
    EXPECT_EQ(a->description(), lqFormat("<CCAnimation = %p | frames=1, delay:0.300000>", static_cast<void*>(a)));

    // setFrames keeps the array itself.
    a->setFrames(given);
    // Unlike the factory, setFrames stores the given array pointer, so later edits to `given` are
    // seen by the animation.
    EXPECT_EQ(a->frames(), given);

    // The plain factories default to no frames, an empty name and a zero delay.
    CCAnimation* plain = CCAnimation::animation();
    EXPECT_EQ(plain->frames()->count(), 0u);
    EXPECT_EQ(plain->name(), "");
    EXPECT_FLOAT_EQ(plain->delay(), 0);
    EXPECT_EQ(CCAnimation::animationWithFrames(given, 0.5f)->frames()->count(), 2u);
    EXPECT_EQ(CCAnimation::animationWithName("n", given)->frames()->count(), 2u);
    EXPECT_EQ(CCAnimation::animationWithName("n")->frames()->count(), 0u);
}

TEST_F(Animation, FramesFromImageFilesCoverTheWholeImage) {
    TempDir dir;
    std::vector<uint8_t> png;
    ASSERT_TRUE(lqEncodePNG(patternBuffer(24, 12, [](int, int) { return kGreen; }), png));
    std::string path = dir.write("smoke1.png", png);

    CCAnimation* a = CCAnimation::animationWithName("smoke", 0.3f);
    // Loads through the shared texture cache under the file path. That is why the frame's texture
    // can be looked up by that key, and why its rect is the full 24 x 12 image.
    a->addFrameWithFilename(path);
    // This file is never written, so it exercises the load-failure path.
    a->addFrameWithFilename(dir.file("missing.png"));
    ASSERT_EQ(a->frames()->count(), 2u);
    CCSpriteFrame* loaded = a->frames()->objectAtIndex(0);
    EXPECT_EQ(loaded->texture(), CCTextureCache::sharedTextureCache()->textureForKey(path));
    EXPECT_EQ(loaded->rect(), CGRectMake(0, 0, 24, 12));
    // A missing image still appends a frame, with no texture and an empty rect.
    CCSpriteFrame* missing = a->frames()->objectAtIndex(1);
    EXPECT_EQ(missing->texture(), nullptr);
    EXPECT_EQ(missing->rect(), CGRectZero);
}

TEST_F(Animation, TheSharedCacheStoresReplacesAndForgetsByName) {
    CCAnimationCache* cache = CCAnimationCache::sharedAnimationCache();
    CCAnimation* a = strips(2, 0.1f);
    CCAnimation* b = strips(3, 0.1f);
    // The cache is keyed by name: adding b under "walk" replaces a, and the entry count stays at
    // 1.
    cache->addAnimation(a, "walk");
    EXPECT_EQ(cache->animationByName("walk"), a);
    cache->addAnimation(b, "walk");
    EXPECT_EQ(cache->animationByName("walk"), b);
    EXPECT_EQ(cache->animationByName("run"), nullptr);
    EXPECT_EQ(cache->description(),
              lqFormat("<CCAnimationCache = %p | num of animations = 1>", static_cast<void*>(cache)));
    // Removing a name that was never added does nothing.
    cache->removeAnimationByName("run");
    cache->removeAnimationByName("walk");
    EXPECT_EQ(cache->animationByName("walk"), nullptr);

    cache->addAnimation(a, "kept");
    // After the drain, only the cache and this explicit retain hold a, hence 2. The purge drops
    // the cache's hold to leave 1, and a freshly created shared cache has no "kept". The release
    // at the end balances the retain.
    a->retain();
    pool.drain();
    ASSERT_EQ(a->retainCount(), 2u);
    CCAnimationCache::purgeSharedAnimationCache();
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(CCAnimationCache::sharedAnimationCache()->animationByName("kept"), nullptr);
    a->release();
}

TEST_F(Animation, EachFrameHoldsForItsShareOfTheTimeAndTheLastFromItsStartOn) {
    CCAnimate* animate = CCAnimate::actionWithAnimation(strips(4, 0.3f));
    // The duration is the frame count times the delay: 4 * 0.3 = 1.2.
    EXPECT_FLOAT_EQ(animate->duration(), 1.2f);
    animate->startWithTarget(sprite);
    // The cases fit frame = floor(t * 4) held within 0..3. For example, t = 0.24 gives 0.96, so
    // frame 0; t = 0.74 gives 2.96, so frame 2; t = 1 gives 4, clamped to 3; negative t stays on
    // frame 0.
    const struct {
        float t;
        int frame;
    } cases[] = {{0, 0},
                 {0.24f, 0},
                 {0.25f, 1},
                 {0.5f, 2},
                 {0.74f, 2},
                 {0.75f, 3},
                 {0.99f, 3},
                 {1, 3},
                 // Containers and eases may go past either end.
                 {-0.5f, 0},
                 {1.7f, 3},
                 {1e10f, 3}};
    // Each update picks the frame from t alone, so the order of the cases does not matter.
    for (const auto& c : cases) {
        animate->update(c.t);
        EXPECT_EQ(shown(), c.frame) << "t = " << c.t;
    }
}

TEST_F(Animation, TheEarlierFrameComesBackAtTheStopUnlessAskedNotTo) {
    // This is the frame shown before the animation starts; a restoring animation puts it back on
    // stop.
    CCSpriteFrame* before = sprite->displayedFrame();
    CCAnimate* restoring = CCAnimate::actionWithAnimation(strips(2, 0.1f));
    restoring->startWithTarget(sprite);
    restoring->update(1);
    EXPECT_EQ(shown(), 1);
    restoring->stop();
    EXPECT_EQ(sprite->texture(), other);
    EXPECT_TRUE(sprite->isFrameDisplayed(before));

    // The false argument turns restoring off, so stop leaves the last strip frame in place.
    CCAnimate* leaving = CCAnimate::actionWithAnimation(strips(2, 0.1f), false);
    leaving->startWithTarget(sprite);
    leaving->update(1);
    leaving->stop();
    EXPECT_EQ(shown(), 1);
}

TEST_F(Animation, AGivenDurationSplitsEvenlyWhateverTheDelay) {
    // The given 2 seconds split over 4 frames is 0.5 s each, and the 5-second delay is ignored.
    CCAnimate* animate = CCAnimate::actionWithDuration(2, strips(4, 5.0f), false);
    EXPECT_FLOAT_EQ(animate->duration(), 2);
    animate->startWithTarget(sprite);
    // Stepped as the action manager does: the first step ignores its time.
    animate->step(0.1f);
    EXPECT_EQ(shown(), 0);
    animate->step(0.45f);
    EXPECT_EQ(shown(), 0);
    animate->step(0.1f);  // 0.55 s
    EXPECT_EQ(shown(), 1);
    animate->step(0.5f);  // 1.05 s
    EXPECT_EQ(shown(), 2);
    animate->step(0.5f);  // 1.55 s
    EXPECT_EQ(shown(), 3);
    EXPECT_FALSE(animate->isDone());
    // Elapsed time reaches 2.05, past the 2-second duration, so the action reports done.
    animate->step(0.5f);
    EXPECT_TRUE(animate->isDone());
}

TEST_F(Animation, WithDelayZeroTheAnimationTakesTwoStepsThenPutsTheEarlierFrameBack) {
    CCAnimation* a = CCAnimation::animationWithName("instant");
    for (int i = 0; i < 3; ++i) a->addFrameWithTexture(strip, CGRectMake(16.0f * i, 0, 16, 16));
    CCAnimate* animate = CCAnimate::actionWithAnimation(a);
    // A zero delay gives a duration of FLT_EPSILON rather than 0. The first step shows frame 0,
    // and the second passes the whole duration and lands on the last frame, 2.
    EXPECT_FLOAT_EQ(animate->duration(), FLT_EPSILON);
    animate->startWithTarget(sprite);
    animate->step(1 / 60.0f);
    EXPECT_EQ(shown(), 0);
    animate->step(1 / 60.0f);
    EXPECT_EQ(shown(), 2);
    ASSERT_TRUE(animate->isDone());
    animate->stop();
    EXPECT_EQ(sprite->texture(), other);

    // No frames at all: nothing is shown and nothing breaks.
    CCAnimate* empty = CCAnimate::actionWithAnimation(CCAnimation::animation());
    // An empty animation also gets the FLT_EPSILON duration.
    EXPECT_FLOAT_EQ(empty->duration(), FLT_EPSILON);
    empty->startWithTarget(sprite);
    empty->update(0.5f);
    empty->stop();
    EXPECT_EQ(sprite->texture(), other);
}

TEST_F(Animation, FramesAddedWhilePlayingAreShownButTheDurationStays) {
    CCAnimation* a = strips(2, 0.5f);
    CCAnimate* animate = CCAnimate::actionWithAnimation(a, false);
    animate->startWithTarget(sprite);
    a->addFrameWithTexture(strip, CGRectMake(32, 0, 16, 16));
    a->addFrameWithTexture(strip, CGRectMake(48, 0, 16, 16));
    // The duration is fixed when the action is made: 2 * 0.5 = 1, even with four frames now.
    EXPECT_FLOAT_EQ(animate->duration(), 1);
    // The frame count is read at update time: t = 0.6 over 4 frames gives 2.4, so frame 2.
    animate->update(0.6f);
    EXPECT_EQ(shown(), 2);
    animate->update(1);
    EXPECT_EQ(shown(), 3);
}

TEST_F(Animation, ReversePlaysCopiesBackwardsAndCopiesShareTheAnimation) {
    CCAnimation* a = strips(3, 0.2f);
    CCAnimate* animate = CCAnimate::actionWithAnimation(a, false);
    animate->setTag(7);

    CCActionInterval* reversed = animate->reverse();
    // reverse() is declared to return a CCActionInterval, so the cast checks that the object
    // really is a CCAnimate.
    auto* back = dynamic_cast<CCAnimate*>(reversed);
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->duration(), animate->duration());
    EXPECT_FALSE(back->restoreOriginalFrame());
    CCAnimation* ra = back->animation();
    ASSERT_EQ(ra->frames()->count(), 3u);
    EXPECT_FLOAT_EQ(ra->delay(), 0.2f);
    EXPECT_EQ(ra->name(), "");
    // The reversed animation holds new frame objects in reverse order, each matching the source
    // frame's rect and texture.
    for (uint32_t i = 0; i < 3; ++i) {
        CCSpriteFrame* original = a->frames()->objectAtIndex(2 - i);
        CCSpriteFrame* copy = ra->frames()->objectAtIndex(i);
        EXPECT_NE(copy, original);
        EXPECT_EQ(copy->rect(), original->rect());
        EXPECT_EQ(copy->texture(), original->texture());
    }
    back->startWithTarget(sprite);
    // At t = 0 the reversed animation shows its frame 0, which is the copy of strip cell 2.
    back->update(0);
    EXPECT_EQ(shown(), 2);
    back->update(1);
    EXPECT_EQ(shown(), 0);

    // The copy shares the same CCAnimation object and keeps the duration and restore flag, but not
    // the tag. The caller owns the copy, hence the release at the end.
    CCAnimate* copy = animate->copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->animation(), a);
    EXPECT_FLOAT_EQ(copy->duration(), animate->duration());
    EXPECT_FALSE(copy->restoreOriginalFrame());
    EXPECT_NE(copy->tag(), 7);
    copy->release();
}

// Played by the director on a sheet's frames (red, green, blue, white puffs),
// first over a green sprite that comes back at the end, then left on its last frame.
class AnimationOnScreen : public DirectorFixture {
protected:
    // The pixel at the sprite's position, which is the middle of the 320 x 480 view.
    const uint8_t* centre() { return pixel(160, 240); }
};

TEST_F(AnimationOnScreen, PuffsPlayInTurnAndTheSpriteShowsItsOwnFrameAgain) {
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    frames->addSpriteFramesWithFile(LQ_TEST_DATA_DIR "/sprites/sheet.plist");
    CCAnimation* puffs = CCAnimation::animationWithName("puffs", 0.1f);
    for (int i = 0; i < 4; ++i) puffs->addFrame(frames->spriteFrameByName("puff" + std::to_string(i) + ".png"));
    // This registers the animation under "puffs"; the action below fetches it back from the cache
    // by that name.
    CCAnimationCache::sharedAnimationCache()->addAnimation(puffs, "puffs");

    CCScene* scene = CCScene::node();
    CCSprite* s = CCSprite::spriteWithSpriteFrameName("green.png");
    s->setPosition(ccp(160, 240));
    s->setScale(2);
    scene->addChild(s);
    director->runWithScene(scene);
    refresh(1);
    EXPECT_TRUE(colourNear(centre(), kGreen));

    s->runAction(CCAnimate::actionWithAnimation(CCAnimationCache::sharedAnimationCache()->animationByName("puffs")));
    refresh(1);  // first step: frame 0
    EXPECT_TRUE(colourNear(centre(), kRed));
    // The marked times fit 1/60 s per frame, with the first step counting zero. After 1 + 9
    // frames, 9/60 = 0.15 s, which is 1.5 delays, so puff 1 shows.
    refresh(9);  // 0.15 s
    EXPECT_TRUE(colourNear(centre(), kGreen));
    refresh(6);  // 0.25 s
    EXPECT_TRUE(colourNear(centre(), kBlue));
    saveShot(view->layerContents(), "animation_puff2");
    refresh(6);  // 0.35 s
    EXPECT_TRUE(colourNear(centre(), kWhite));
    // After 6 more frames, 0.45 s has passed, beyond the 0.4 s duration. The action ends, is
    // removed, and restores the sprite's green frame.
    refresh(6);  // done: the green frame is back
    EXPECT_EQ(s->numberOfRunningActions(), 0u);
    EXPECT_TRUE(colourNear(centre(), kGreen));
    EXPECT_TRUE(s->isFrameDisplayed(frames->spriteFrameByName("green.png")));

    // Left on its last frame when asked not to restore.
    s->runAction(CCAnimate::actionWithAnimation(puffs, false));
    // 30 frames is well past 0.4 s, so this action has finished.
    refresh(30);
    EXPECT_EQ(s->numberOfRunningActions(), 0u);
    EXPECT_TRUE(colourNear(centre(), kWhite));

    // Removed without being stopped: the frame it showed stays.
    s->runAction(CCAnimate::actionWithAnimation(puffs));
    // After 10 frames, 9/60 = 0.15 s has passed, so puff 1 shows.
    refresh(10);
    EXPECT_TRUE(colourNear(centre(), kGreen));
    // stopAllActions removes the action without a restore, so the puff 1 frame stays on the
    // sprite.
    s->stopAllActions();
    refresh(1);
    EXPECT_TRUE(colourNear(centre(), kGreen));
    EXPECT_TRUE(s->isFrameDisplayed(puffs->frames()->objectAtIndex(1)));

    // The director's end drops the shared animation cache.
    director->end();
    EXPECT_EQ(CCAnimationCache::sharedAnimationCache()->animationByName("puffs"), nullptr);
}

}  // namespace
