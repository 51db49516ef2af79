/*
 * Checks how CCLayer and CCScene size themselves from the director's window, and how a layer's
 * touch and accelerometer flags become registrations with the shared CCTouchDispatcher and
 * UIAccelerometer. Nothing is registered until the layer runs. Touch handlers come and go with
 * onEnter and onExit, and the accelerometer delegate is set by onEnterTransitionDidFinish and
 * cleared by onExit. CountingLayer counts the four standard callbacks and can switch touch off
 * from inside began. GrabbingLayer replaces registration with a swallowing targeted delegate. Both
 * services are singletons, so the fixture empties them before and after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "director_fixture.h"
#include "engine/core/CCDirector.h"
#include "engine/core/CCLayer.h"
#include "engine/core/CCScene.h"
#include "engine/core/CCTouchDispatcher.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSSet.h"
#include "host/uikit/UIAccelerometer.h"
#include "host/uikit/UIEvent.h"
#include "host/uikit/UITouch.h"

namespace {

// A game-style layer: the four standard callbacks, counted.
class CountingLayer : public CCLayer {
    CC_TOUCH_CALLBACKS(CountingLayer)
    void ccTouchesBegan(NSSet*, UIEvent*) override {
        ++began;
        // Disables touch from within the dispatcher's own callback. The tests check that this
        // takes effect only after the current dispatch.
        if (offInBegan) setIsTouchEnabled(false);
    }
    void ccTouchesMoved(NSSet*, UIEvent*) override { ++moved; }
    void ccTouchesEnded(NSSet*, UIEvent*) override { ++ended; }
    void ccTouchesCancelled(NSSet*, UIEvent*) override { ++cancelled; }

    // Read directly by the tests to tell which phases reached this layer.
    int began = 0, moved = 0, ended = 0, cancelled = 0;
    bool offInBegan = false;
};

// Registers as a swallowing targeted delegate and keeps the layer's claim-all began.
class GrabbingLayer : public CCLayer {
public:
    CC_TOUCH_CALLBACKS(GrabbingLayer)
    void registerWithTouchDispatcher() override {
        // Priority -128 with swallowing on, so a touch this layer claims goes no further.
        CCTouchDispatcher::sharedDispatcher()->addTargetedDelegate(this, -128, true);
    }
    void ccTouchEnded(UITouch*, UIEvent*) override { ++ended; }
    int ended = 0;
};

class LayerRegistrationTest : public ::testing::Test {
protected:
    // Clears delegates and any accelerometer delegate left by earlier tests, and turns event
    // dispatch on.
    void SetUp() override {
        dispatcher = CCTouchDispatcher::sharedDispatcher();
        dispatcher->removeAllDelegates();
        dispatcher->setDispatchEvents(true);
        UIAccelerometer::sharedAccelerometer()->setDelegate(nullptr);
    }
    void TearDown() override {
        dispatcher->removeAllDelegates();
        UIAccelerometer::sharedAccelerometer()->setDelegate(nullptr);
    }

    // Lists the delegates of the standard handlers in the dispatcher's order, so the tests can
    // check both how many registrations exist and their order.
    std::vector<NSObject*> standardDelegates() {
        std::vector<NSObject*> d;
        for (const auto& h : dispatcher->standardHandlers()) d.push_back(h->delegate());
        return d;
    }
    // Wraps one freshly made touch in a set. The touch is autoreleased into the fixture's pool, so
    // it lives until the test ends.
    NSSet* oneTouch() {
        UITouch* t = UITouch::lqMake();
        t->autorelease();
        return NSSet::setWithObject(t);
    }

    NSAutoreleasePool pool;
    CCTouchDispatcher* dispatcher = nullptr;
};

TEST_F(LayerRegistrationTest, ScenesAndLayersAreWindowSizedWithAFixedCentredAnchor) {
    CGSize win = CCDirector::sharedDirector()->winSize();
    CCScene* scene = CCScene::node();
    CCLayer* layer = CCLayer::node();
    for (CCNode* n : {static_cast<CCNode*>(scene), static_cast<CCNode*>(layer)}) {
        SCOPED_TRACE(n->className());
        EXPECT_EQ(n->contentSize(), win);
        EXPECT_EQ(n->anchorPoint(), CGPointMake(0.5f, 0.5f));
        // The anchor is centred but not relative, so it does not shift where the node is placed.
        EXPECT_FALSE(n->isRelativeAnchorPoint());
        EXPECT_EQ(n->position(), CGPointZero);
    }
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_FALSE(layer->isAccelerometerEnabled());
    EXPECT_FALSE(scene->isTransitionScene());
    // node<T>() builds the requested subclass rather than a plain CCLayer.
    EXPECT_NE(dynamic_cast<CountingLayer*>(CCLayer::node<CountingLayer>()), nullptr);
}

TEST_F(LayerRegistrationTest, SceneWithoutAViewHasNoSize) {
    // Only meaningful in a process whose director never had a view.
    CCDirector* director = CCDirector::sharedDirector();
    // Skips when the director has a view or a non-zero window size, since only a viewless director
    // can show zero sizes.
    if (director->openGLView() || director->winSize() != CGSizeZero) GTEST_SKIP() << "the director had a view";
    EXPECT_EQ(CCScene::node()->contentSize(), CGSizeZero);
    EXPECT_EQ(CCLayer::node()->contentSize(), CGSizeZero);
}

class LayerInWindowTest : public DirectorFixture {};

TEST_F(LayerInWindowTest, ScenesAndLayersTakeTheWindowSizeAtInit) {
    CCScene* scene = CCScene::node();
    CCLayer* layer = CCLayer::node();
    CCLayerColor* color = CCLayerColor::layerWithColor(ccc4(1, 2, 3, 4));
    for (CCNode* n : {static_cast<CCNode*>(scene), static_cast<CCNode*>(layer), static_cast<CCNode*>(color)}) {
        SCOPED_TRACE(n->className());
        EXPECT_EQ(n->contentSize(), CGSizeMake(320, 480));
        // The anchor in pixels is 0.5*320 by 0.5*480, which gives (160, 240).
        EXPECT_EQ(n->anchorPointInPixels(), CGPointMake(160, 240));
        // Placed by its origin: the anchor only pivots.
        EXPECT_EQ(n->convertToWorldSpace(CGPointZero), CGPointZero);
    }
}

TEST_F(LayerRegistrationTest, TouchRegistrationFollowsTheRunningState) {
    CountingLayer* layer = CCLayer::node<CountingLayer>();
    layer->setIsTouchEnabled(true);
    // Enabling twice before running must still lead to a single registration once the layer
    // enters.
    layer->setIsTouchEnabled(true);
    EXPECT_EQ(dispatcher->findHandler(layer), nullptr);  // not running: nothing yet

    layer->onEnter();
    ASSERT_EQ(standardDelegates(), std::vector<NSObject*>{layer});  // once
    CCTouchHandler* h = dispatcher->findHandler(layer);
    EXPECT_EQ(h->priority(), 0);
    // A plain standard handler at priority 0 that receives all four phases.
    EXPECT_EQ(h->enabledSelectors(), kCCTouchBitBegan | kCCTouchBitMoved | kCCTouchBitEnded | kCCTouchBitCancelled);

    layer->setIsTouchEnabled(false);
    EXPECT_EQ(dispatcher->findHandler(layer), nullptr);
    // While the layer is running, each toggle registers or unregisters it at once.
    layer->setIsTouchEnabled(true);
    EXPECT_NE(dispatcher->findHandler(layer), nullptr);

    layer->onExit();
    EXPECT_EQ(dispatcher->findHandler(layer), nullptr);
    layer->setIsTouchEnabled(false);
    // The flag was cleared while the layer was off stage, so entering again registers nothing.
    layer->onEnter();
    EXPECT_EQ(dispatcher->findHandler(layer), nullptr);
    layer->onExit();
}

TEST_F(LayerRegistrationTest, ChildLayerRegistersAheadOfItsParent) {
    CCScene* scene = CCScene::node();
    CountingLayer* parent = CCLayer::node<CountingLayer>();
    CountingLayer* child = CCLayer::node<CountingLayer>();
    parent->setIsTouchEnabled(true);
    child->setIsTouchEnabled(true);
    parent->addChild(child);
    scene->addChild(parent);
    scene->onEnter();
    // Both handlers are expected, with the child's ahead of the parent's.
    EXPECT_EQ(standardDelegates(), (std::vector<NSObject*>{child, parent}));
    scene->onExit();
    // Exiting the scene removes both layers' handlers.
    EXPECT_TRUE(dispatcher->standardHandlers().empty());
}

TEST_F(LayerRegistrationTest, TurningTouchOffDuringADispatchTakesEffectAfterIt) {
    CountingLayer* quitter = CCLayer::node<CountingLayer>();
    CountingLayer* other = CCLayer::node<CountingLayer>();
    quitter->offInBegan = true;
    for (CountingLayer* l : {quitter, other}) {
        l->setIsTouchEnabled(true);
        l->onEnter();
    }
    // other registered last, so it runs first; quitter is called anyway.
    NSSet* touches = oneTouch();
    dispatcher->touchesBegan(touches, nullptr);
    EXPECT_EQ(quitter->began, 1);
    EXPECT_EQ(other->began, 1);
    // The quitter removed its own handler during began, but still received that began.
    EXPECT_EQ(dispatcher->findHandler(quitter), nullptr);

    dispatcher->touchesEnded(touches, nullptr);
    // Once removed, the quitter misses the ended phase, while the other layer receives it.
    EXPECT_EQ(quitter->ended, 0);
    EXPECT_EQ(other->ended, 1);
    quitter->onExit();
    other->onExit();
}

TEST_F(LayerRegistrationTest, TargetedSubclassClaimsEveryTouchWithTheLayersBegan) {
    GrabbingLayer* grabber = CCLayer::node<GrabbingLayer>();
    CountingLayer* behind = CCLayer::node<CountingLayer>();
    for (CCLayer* l : {static_cast<CCLayer*>(grabber), static_cast<CCLayer*>(behind)}) {
        l->setIsTouchEnabled(true);
        l->onEnter();
    }
    // The cast relies on GrabbingLayer's override having registered a targeted handler.
    auto* h = static_cast<CCTargetedTouchHandler*>(dispatcher->findHandler(grabber));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->enabledSelectors(), kCCTouchBitBegan | kCCTouchBitEnded);
    EXPECT_TRUE(h->swallowsTouches());

    NSSet* touches = oneTouch();
    dispatcher->touchesBegan(touches, nullptr);
    dispatcher->touchesEnded(touches, nullptr);
    EXPECT_EQ(grabber->ended, 1);
    // The grabber claims and swallows the touch, so the standard layer behind it sees neither
    // phase.
    EXPECT_EQ(behind->began + behind->ended, 0);
    // A layer that does not narrow its callbacks is sent every phase.
    const int all = kCCTouchBitBegan | kCCTouchBitMoved | kCCTouchBitEnded | kCCTouchBitCancelled;
    EXPECT_EQ(CCLayer::node()->ccStandardTouchCallbacks(), all);
    // A plain CCLayer reports all four phase bits for both the standard and the targeted kind.
    EXPECT_EQ(CCLayer::node()->ccTargetedTouchCallbacks(), all);
    grabber->onExit();
    behind->onExit();
}

TEST_F(LayerRegistrationTest, AccelerometerDelegateFromTransitionEndUntilExit) {
    UIAccelerometer* acc = UIAccelerometer::sharedAccelerometer();
    CCLayer* layer = CCLayer::node();
    CCLayer* other = CCLayer::node();

    layer->setIsAccelerometerEnabled(true);
    EXPECT_EQ(acc->delegate(), nullptr);  // not running
    layer->onEnter();
    // Being running is not enough: the delegate waits for onEnterTransitionDidFinish.
    EXPECT_EQ(acc->delegate(), nullptr);  // waits for the entry transition
    layer->onEnterTransitionDidFinish();
    EXPECT_EQ(acc->delegate(), static_cast<UIAccelerometerDelegate*>(layer));

    layer->setIsAccelerometerEnabled(false);
    // While the layer is running, the flag sets and clears the delegate immediately.
    EXPECT_EQ(acc->delegate(), nullptr);
    layer->setIsAccelerometerEnabled(true);
    EXPECT_EQ(acc->delegate(), static_cast<UIAccelerometerDelegate*>(layer));

    // One delegate: the last layer to set itself wins, and any exit clears it.
    other->setIsAccelerometerEnabled(true);
    other->onEnter();
    other->onEnterTransitionDidFinish();
    EXPECT_EQ(acc->delegate(), static_cast<UIAccelerometerDelegate*>(other));
    // The layer's exit clears the delegate even though the other layer set it last.
    layer->onExit();
    EXPECT_EQ(acc->delegate(), nullptr);
    other->onExit();
}

}  // namespace
