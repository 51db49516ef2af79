// The node tree changed from inside its own callbacks (enter, exit, cleanup)
// while the real director runs it on the virtual clock: every node still in a
// running scene runs, is entered once and registered once; everything that
// left runs nothing and stays registered nowhere.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "director_fixture.h"
#include "engine/core/CCDirector.h"
#include "engine/core/CCLayer.h"
#include "engine/core/CCScene.h"
#include "engine/core/CCTouchDispatcher.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteBatchNode.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSSet.h"
#include "host/uikit/UIAccelerometer.h"
#include "host/uikit/UITouch.h"
#include "sprite_fixture.h"
#include "support/log_capture.h"

namespace {

// A touch layer with a per-frame update that counts what it hears; each hook
// runs once, after the layer's own handling.
class Probe : public CCLayer {
public:
    CC_TOUCH_CALLBACKS(Probe)
    void ccTouchesBegan(NSSet*, UIEvent*) override { ++touches; }

    std::string name;
    int enters = 0, exits = 0, finishes = 0, updates = 0, touches = 0;
    bool* freed = nullptr;
    std::function<void(Probe*)> onEnterHook, onExitHook, onCleanupHook;

    void onEnter() override {
        ++enters;
        CCLayer::onEnter();
        if (auto f = std::exchange(onEnterHook, nullptr)) f(this);
    }
    void onEnterTransitionDidFinish() override {
        ++finishes;
        CCLayer::onEnterTransitionDidFinish();
    }
    void onExit() override {
        ++exits;
        CCLayer::onExit();
        if (auto f = std::exchange(onExitHook, nullptr)) f(this);
    }
    void cleanup() override {
        CCLayer::cleanup();
        if (auto f = std::exchange(onCleanupHook, nullptr)) f(this);
    }
    void update(ccTime) override { ++updates; }

protected:
    ~Probe() override {
        if (freed) *freed = true;
    }
};

Probe* probe(const std::string& name, bool* freed = nullptr) {
    Probe* p = CCLayer::node<Probe>();
    p->name = name;
    p->freed = freed;
    p->setIsTouchEnabled(true);
    p->scheduleUpdate();
    return p;
}

// A scene that runs a hook once from its exit, as a screen that hands over
// to another in its own teardown does.
class ExitHookScene : public CCScene {
public:
    std::function<void()> onExitHook;
    bool* freed = nullptr;
    int enters = 0, exits = 0;
    void onEnter() override {
        ++enters;
        CCScene::onEnter();
    }
    void onExit() override {
        ++exits;
        CCScene::onExit();
        if (auto f = std::exchange(onExitHook, nullptr)) f();
    }

protected:
    ~ExitHookScene() override {
        if (freed) *freed = true;
    }
};

ExitHookScene* hookScene(bool* freed = nullptr) {
    ExitHookScene* s = CCScene::node<ExitHookScene>();
    s->freed = freed;
    return s;
}

class TreeMutationTest : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        dispatcher = CCTouchDispatcher::sharedDispatcher();
        dispatcher->removeAllDelegates();
        UIAccelerometer::sharedAccelerometer()->setDelegate(nullptr);
    }
    void TearDown() override {
        DirectorFixture::TearDown();
        dispatcher->removeAllDelegates();
        UIAccelerometer::sharedAccelerometer()->setDelegate(nullptr);
    }

    int registrations(CCLayer* layer) {
        int n = 0;
        for (const auto& h : dispatcher->standardHandlers()) n += h->delegate() == layer;
        for (const auto& h : dispatcher->targetedHandlers()) n += h->delegate() == layer;
        return n;
    }

    // A scene running with the probes as its children, entered by the director.
    CCScene* runScene(const std::vector<Probe*>& probes) {
        director->setOpenGLView(view);  // an earlier end dropped it
        CCScene* scene = CCScene::node();
        for (Probe* p : probes) scene->addChild(p);
        director->runWithScene(scene);
        refresh(1);
        return scene;
    }

    // In the tree and running, entered once, registered once, updated each frame.
    void expectInScene(Probe* p, CCNode* parent) {
        SCOPED_TRACE(p->name);
        EXPECT_EQ(p->parent(), parent);
        EXPECT_TRUE(p->isRunning());
        EXPECT_EQ(p->enters, 1);
        EXPECT_EQ(registrations(p), 1);
        int updates = p->updates;
        refresh(1);
        EXPECT_EQ(p->updates, updates + 1);
    }

    // Out of the tree: runs nothing and is registered nowhere.
    void expectGone(Probe* p) {
        SCOPED_TRACE(p->name);
        EXPECT_EQ(p->parent(), nullptr);
        EXPECT_FALSE(p->isRunning());
        EXPECT_EQ(registrations(p), 0);
        EXPECT_NE(UIAccelerometer::sharedAccelerometer()->delegate(), static_cast<UIAccelerometerDelegate*>(p));
        int updates = p->updates;
        refresh(1);
        EXPECT_EQ(p->updates, updates);
    }

    void touch() {
        UITouch* t = UITouch::lqMake();
        t->autorelease();
        dispatcher->touchesBegan(NSSet::setWithObject(t), nullptr);
    }

    CCTouchDispatcher* dispatcher = nullptr;
};

// --- Walks over a child list that changes under them -----------------------------

TEST_F(TreeMutationTest, EnteringChildrenThatChangeTheirSiblingsEntersEachRemainingChildOnce) {
    struct Case {
        const char* what;
        std::function<void(Probe* self, Probe* next)> hook;
    } cases[] = {
        {"removes itself", [](Probe* self, Probe*) { self->removeFromParentAndCleanup(true); }},
        {"moves itself to the front", [](Probe* self, Probe*) { self->parent()->reorderChild(self, 1); }},
        {"adds a sibling behind itself", [](Probe* self, Probe*) { self->parent()->addChild(probe("added"), -1); }},
        {"removes the next sibling", [](Probe*, Probe* next) { next->removeFromParentAndCleanup(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<Probe> first = probe("first"), mover = probe("mover"), next = probe("next");
        mover->onEnterHook = [&](Probe* self) { c.hook(self, next); };
        CCScene* scene = runScene({first, mover, next});

        for (CCNode* child : scene->children()->as<CCNode>()) expectInScene(static_cast<Probe*>(child), scene);
        for (Probe* p : {first.get(), mover.get(), next.get()})
            if (p->parent() != scene) expectGone(p);

        director->end();
        refresh(1);
        pool.drain();
    }
}

TEST_F(TreeMutationTest, ExitingChildrenThatChangeTheirSiblingsLeaveNothingRunning) {
    struct Case {
        const char* what;
        std::function<void(Probe* self, Probe* next)> hook;
    } cases[] = {
        {"removes itself", [](Probe* self, Probe*) { self->removeFromParentAndCleanup(true); }},
        {"moves itself to the front", [](Probe* self, Probe*) { self->parent()->reorderChild(self, 1); }},
        {"removes the next sibling", [](Probe*, Probe* next) { next->removeFromParentAndCleanup(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<Probe> first = probe("first"), mover = probe("mover"), next = probe("next");
        runScene({first, mover, next});
        mover->onExitHook = [&](Probe* self) { c.hook(self, next); };

        // Pushed over, not replaced: no cleanup stops what a missed exit leaves running.
        director->pushScene(CCScene::node());
        refresh(1);
        for (Probe* p : {first.get(), mover.get(), next.get()}) {
            SCOPED_TRACE(p->name);
            EXPECT_EQ(p->exits, 1);
            EXPECT_FALSE(p->isRunning());
            EXPECT_EQ(registrations(p), 0);
            int updates = p->updates;
            refresh(1);
            EXPECT_EQ(p->updates, updates);
        }
        director->end();
        refresh(1);
        pool.drain();
    }
}

TEST_F(TreeMutationTest, RemovingAllChildrenWhileOneLeavesOnItsOwnReachesEveryOther) {
    bool freed[3] = {};
    Probe* a = probe("a", &freed[0]);
    Probe* b = probe("b", &freed[1]);
    Probe* c = probe("c", &freed[2]);
    b->setIsAccelerometerEnabled(true);
    CCScene* scene = runScene({a, b, c});
    ASSERT_EQ(UIAccelerometer::sharedAccelerometer()->delegate(), static_cast<UIAccelerometerDelegate*>(b));
    a->onExitHook = [](Probe* self) { self->removeFromParentAndCleanup(true); };

    scene->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(scene->children()->count(), 0u);
    for (Probe* p : {a, b, c}) {
        EXPECT_EQ(p->exits, 1) << p->name;
        expectGone(p);
    }
    EXPECT_EQ(UIAccelerometer::sharedAccelerometer()->delegate(), nullptr);

    // Nothing holds them any more: they are freed, and nothing points at them.
    pool.drain();
    for (bool f : freed) EXPECT_TRUE(f);
    refresh(2);
}

TEST_F(TreeMutationTest, CleanupThatTakesAChildOutStillCleansUpEveryOther) {
    bool freed[3] = {};
    Probe* a = probe("a", &freed[0]);
    Probe* b = probe("b", &freed[1]);
    Probe* c = probe("c", &freed[2]);
    runScene({a, b, c});
    a->onCleanupHook = [](Probe* self) { self->removeFromParentAndCleanup(false); };
    director->replaceScene(CCScene::node());
    refresh(1);
    // Unscheduled, each of them: nothing keeps them once the old scene is gone.
    pool.drain();
    for (bool f : freed) EXPECT_TRUE(f);
}

TEST_F(TreeMutationTest, ChildAddedUnderAParentStillEnteringIsEnteredOnceAndFinishesWithIt) {
    Probe* parent = probe("parent");
    Probe* late = nullptr;
    Probe* first = probe("first");
    first->onEnterHook = [&](Probe* self) {
        late = probe("late");
        self->parent()->addChild(late);
    };
    parent->addChild(first);
    runScene({parent});
    ASSERT_NE(late, nullptr);
    expectInScene(late, parent);
    EXPECT_EQ(late->finishes, 1);
    expectInScene(first, parent);
}

TEST_F(TreeMutationTest, ChildThatMovesToAnotherParentAsItLeavesStaysThere) {
    Probe* from = probe("from");
    Probe* to = probe("to");
    Probe* child = probe("child");
    from->addChild(child);
    runScene({from, to});
    child->onExitHook = [to](Probe* self) {
        Ref<Probe> keep(self);
        self->removeFromParentAndCleanup(false);
        to->addChild(self);
    };
    from->removeChild(child, true);
    EXPECT_EQ(from->children()->count(), 0u);
    EXPECT_EQ(to->children()->count(), 1u);
    // Left once, entered again under its new parent, where it runs on.
    EXPECT_EQ(child->exits, 1);
    EXPECT_EQ(child->enters, 2);
    EXPECT_EQ(child->parent(), to);
    EXPECT_TRUE(child->isRunning());
    EXPECT_EQ(registrations(child), 1);
    int updates = child->updates;
    refresh(1);
    EXPECT_EQ(child->updates, updates + 1);
}

// --- A parent freed by the child it is removing ------------------------------------

// A node of any class with one-shot hooks after its own entry and exit.
template <class Base>
class Hooked : public Base {
public:
    std::function<void()> onEnterHook, onExitHook;
    bool* freed = nullptr;
    void onEnter() override {
        Base::onEnter();
        if (auto f = std::exchange(onEnterHook, nullptr)) f();
    }
    void onExit() override {
        Base::onExit();
        if (auto f = std::exchange(onExitHook, nullptr)) f();
    }

protected:
    ~Hooked() override {
        if (freed) *freed = true;
    }
};

TEST_F(TreeMutationTest, ParentFreedByTheChildItAddsOrRemovesFinishesTheCall) {
    Ref<CCTexture2D> texture = lqtest::solidTexture(4, 4, lqtest::kRed);  // outlives the drains below
    ASSERT_NE(texture, nullptr);
    enum class Kind { Node, Sprite, Batch };
    enum class Op { Add, Remove, RemoveAll };
    for (Kind kind : {Kind::Node, Kind::Sprite, Kind::Batch}) {
        for (Op op : {Op::Add, Op::Remove, Op::RemoveAll}) {
            SCOPED_TRACE(testing::Message()
                         << "parent kind " << static_cast<int>(kind) << ", call " << static_cast<int>(op));
            CCScene* scene = runScene({});
            bool parentFreed = false;
            auto noteFreed = [&](auto* node) -> CCNode* {
                node->freed = &parentFreed;
                return node;
            };
            CCNode* parent = nullptr;
            switch (kind) {
                case Kind::Node: parent = noteFreed(CCNode::node<Hooked<CCNode>>()); break;
                case Kind::Sprite: parent = noteFreed(CCSprite::node<Hooked<CCSprite>>()); break;
                case Kind::Batch:
                    parent = noteFreed(lqCreate<Hooked<CCSpriteBatchNode>>(
                        [&](Hooked<CCSpriteBatchNode>* b) { return b->initWithTexture(texture, 4); }));
                    break;
            }
            Ref<Hooked<CCSprite>> child = CCSprite::spriteWithTexture<Hooked<CCSprite>>(texture);
            scene->addChild(parent);
            if (op != Op::Add) parent->addChild(child);
            pool.drain();  // the scene is all that holds the parent

            auto leave = [&] {
                parent->removeFromParentAndCleanup(true);
                EXPECT_FALSE(parentFreed);  // held by the call still running on it
            };
            switch (op) {
                case Op::Add:
                    child->onEnterHook = leave;
                    parent->addChild(child);
                    break;
                case Op::Remove:
                    child->onExitHook = leave;
                    parent->removeChild(child, true);
                    break;
                case Op::RemoveAll:
                    child->onExitHook = leave;
                    parent->removeAllChildrenWithCleanup(true);
                    break;
            }
            EXPECT_TRUE(parentFreed);
            EXPECT_EQ(child->parent(), nullptr);
            EXPECT_FALSE(child->isRunning());
            EXPECT_EQ(scene->children()->count(), 0u);
            refresh(1);
            director->end();
            refresh(1);
        }
    }
}

// A batched sprite that leaves again as it enters must not keep a quad: the
// atlas would draw a sprite nobody holds and shift its neighbours' slots.
TEST_F(TreeMutationTest, SpriteThatLeavesItsBatchAsItEntersTakesNoSlot) {
    Ref<CCTexture2D> texture = lqtest::solidTexture(4, 4, lqtest::kRed);
    ASSERT_NE(texture, nullptr);
    for (bool underSprite : {false, true}) {
        SCOPED_TRACE(underSprite ? "under a batched sprite" : "under the batch node");
        CCScene* scene = runScene({});
        auto* batch = CCSpriteBatchNode::batchNodeWithTexture(texture, 4);
        scene->addChild(batch);
        CCSprite* stays = CCSprite::spriteWithTexture(texture);
        batch->addChild(stays);
        CCNode* parent = batch;
        if (underSprite) {
            parent = CCSprite::spriteWithTexture(texture);
            batch->addChild(parent);
        }
        const uint32_t quads = batch->textureAtlas()->totalQuads();
        Ref<Hooked<CCSprite>> leaver = CCSprite::spriteWithTexture<Hooked<CCSprite>>(texture);
        leaver->onEnterHook = [&] { leaver->removeFromParentAndCleanup(true); };
        parent->addChild(leaver);
        EXPECT_EQ(leaver->parent(), nullptr);
        EXPECT_EQ(batch->textureAtlas()->totalQuads(), quads);
        EXPECT_FALSE(batch->descendants()->containsObject(leaver));
        EXPECT_EQ(stays->atlasIndex(), 0u);
        refresh(1);
        director->end();
        refresh(1);
    }
}

// --- A scene asked for while the outgoing scene exits -----------------------------

TEST_F(TreeMutationTest, SceneAskedForFromTheOutgoingScenesExitIsTheOneThatRuns) {
    for (bool stackOnly : {true, false}) {
        SCOPED_TRACE(stackOnly ? "only the stack held the scene it replaced" : "the scene it replaced is held");
        bool bFreed = false;
        ExitHookScene* a = hookScene();
        director->setOpenGLView(view);
        director->runWithScene(a);
        refresh(1);
        Ref<ExitHookScene> bHeld = hookScene(&bFreed);
        ExitHookScene* b = bHeld;
        ExitHookScene* c = nullptr;
        a->onExitHook = [&] {
            c = hookScene();
            director->replaceScene(c);
        };
        director->replaceScene(b);
        if (stackOnly) bHeld = nullptr;
        pool.drain();

        refresh(1);
        EXPECT_EQ(director->runningScene(), c);
        EXPECT_TRUE(c->isRunning());
        EXPECT_EQ(c->enters, 1);
        EXPECT_EQ(director->sceneStackCount(), 1u);
        EXPECT_EQ(director->nextScene(), nullptr);
        EXPECT_EQ(bFreed, stackOnly);
        if (!stackOnly) {
            EXPECT_EQ(b->enters, 0);
        }
        refresh(1);
        EXPECT_EQ(director->runningScene(), c);
        director->end();
        refresh(1);
    }
}

TEST_F(TreeMutationTest, PushedOverSceneThatReplacesTheNewTopFromItsExitKeepsItsCallbacks) {
    Probe* p = probe("p");
    ExitHookScene* a = hookScene();
    a->addChild(p);
    director->runWithScene(a);
    refresh(1);
    ExitHookScene* c = hookScene();
    a->onExitHook = [&] { director->replaceScene(c); };
    director->pushScene(hookScene());
    refresh(1);
    EXPECT_EQ(director->runningScene(), c);
    EXPECT_EQ(director->sceneStackCount(), 2u);

    // a is still below c on the stack: it was paused, not cleaned up.
    director->popScene();
    refresh(1);
    ASSERT_EQ(director->runningScene(), a);
    int updates = p->updates;
    refresh(1);
    EXPECT_EQ(p->updates, updates + 1);
}

// --- A layer that leaves as it is added ---------------------------------------------

TEST_F(TreeMutationTest, LayerThatLeavesAsItIsAddedRegistersNothing) {
    enum class Who { Itself, ItsChild };
    for (Who who : {Who::Itself, Who::ItsChild}) {
        SCOPED_TRACE(who == Who::Itself ? "its own entry" : "its child's entry");
        CCScene* scene = runScene({});
        bool freed = false;
        Probe* layer = probe("layer", &freed);
        layer->setIsAccelerometerEnabled(true);
        auto leave = [layer](Probe*) { layer->removeFromParentAndCleanup(true); };
        if (who == Who::Itself) {
            layer->onEnterHook = leave;
        } else {
            Probe* child = probe("child");
            child->onEnterHook = leave;
            layer->addChild(child);
        }
        scene->addChild(layer);
        EXPECT_EQ(layer->finishes, 0);
        EXPECT_EQ(layer->exits, 1);
        expectGone(layer);
        EXPECT_EQ(UIAccelerometer::sharedAccelerometer()->delegate(), nullptr);
        layer->onEnterTransitionDidFinish();  // told late, out of the tree
        EXPECT_EQ(UIAccelerometer::sharedAccelerometer()->delegate(), nullptr);
        pool.drain();
        EXPECT_TRUE(freed);
        director->end();
        refresh(1);
    }
}

TEST_F(TreeMutationTest, LayerThatLeavesWhileItsSceneIsEnteredRegistersNothing) {
    Probe* layer = probe("layer");
    layer->setIsAccelerometerEnabled(true);
    Probe* child = probe("child");
    child->onEnterHook = [layer](Probe*) { layer->removeFromParentAndCleanup(true); };
    layer->addChild(child);
    Probe* after = probe("after");
    layer->retain();
    CCScene* scene = runScene({layer, after});
    expectGone(layer);
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(registrations(child), 0);
    EXPECT_EQ(UIAccelerometer::sharedAccelerometer()->delegate(), nullptr);
    expectInScene(after, scene);
    layer->release();
}

// A grandchild whose entry takes out the layer above it, while the child
// between them is still entering: the layer's exit reaches that child too,
// so nothing of the subtree runs, updates or hears touches under the
// detached layer, and the subtree enters whole when the layer comes back.
TEST_F(TreeMutationTest, LayerTakenOutByAGrandchildAsItEntersStopsTheChildStillEntering) {
    enum class How { AddedToARunningScene, EnteredWithItsScene };
    for (How how : {How::AddedToARunningScene, How::EnteredWithItsScene})
        for (bool cleanup : {false, true}) {
            SCOPED_TRACE(std::string(how == How::AddedToARunningScene ? "added" : "entered with its scene") +
                         (cleanup ? ", removed with cleanup" : ", removed without cleanup"));
            Ref<Probe> layer = probe("layer");
            Probe* child = probe("child");
            Probe* grandchild = probe("grandchild");
            grandchild->onEnterHook = [&](Probe*) { layer->removeFromParentAndCleanup(cleanup); };
            child->addChild(grandchild);
            layer->addChild(child);
            CCScene* scene = nullptr;
            if (how == How::AddedToARunningScene) {
                scene = runScene({});
                scene->addChild(layer);
            } else {
                scene = runScene({layer});
            }

            EXPECT_EQ(layer->parent(), nullptr);
            EXPECT_EQ(child->parent(), layer.get());
            EXPECT_EQ(grandchild->parent(), child);
            for (Probe* p : {layer.get(), child, grandchild}) {
                SCOPED_TRACE(p->name);
                EXPECT_FALSE(p->isRunning());
                EXPECT_EQ(p->enters, 1);
                EXPECT_EQ(p->exits, 1);
                EXPECT_EQ(p->finishes, 0);
                EXPECT_EQ(registrations(p), 0);
            }
            int updates = layer->updates + child->updates + grandchild->updates;
            refresh(2);
            EXPECT_EQ(layer->updates + child->updates + grandchild->updates, updates);
            touch();
            EXPECT_EQ(layer->touches + child->touches + grandchild->touches, 0);

            // Added again, the three enter once more and run.
            scene->addChild(layer);
            for (Probe* p : {layer.get(), child, grandchild}) {
                SCOPED_TRACE(p->name);
                EXPECT_TRUE(p->isRunning());
                EXPECT_EQ(p->enters, 2);
                EXPECT_EQ(registrations(p), 1);
            }
            touch();
            EXPECT_EQ(layer->touches + child->touches + grandchild->touches, 3);
            director->end();
            refresh(1);
            pool.drain();
        }
}

// --- Trees a caller must not build ------------------------------------------------

// An add that must be refused. Taken, it would leave a loop in the tree that
// the next walk up or down follows for ever: it is undone at once, so a
// missing refusal fails the test instead of hanging or overflowing it.
bool undoIfTaken(CCNode* parent, CCNode* child, CCNode* parentBefore) {
    if (child->parent() == parentBefore) return false;
    parent->children()->removeObject(child);
    child->setParent(parentBefore);
    return true;
}

TEST_F(TreeMutationTest, NodeAddedUnderItselfIsRefusedBesideALegalAdd) {
    struct Case {
        const char* name;
        int parent, child;  // of root, p, c, g
    } cases[] = {
        {"itself", 1, 1},
        {"under its child", 2, 1},
        {"under its grandchild", 3, 1},
        {"the root under a leaf", 3, 0},
    };
    auto refuseEach = [&](CCNode* const(&n)[4]) {
        LogCapture logs;
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            logs.clear();
            CCNode* parent = n[k.parent];
            CCNode* child = n[k.child];
            CCNode* parentBefore = child->parent();
            uint32_t childrenBefore = parent->children() ? parent->children()->count() : 0;
            parent->addChild(child);
            if (undoIfTaken(parent, child, parentBefore)) {
                ADD_FAILURE() << "taken";
                continue;
            }
            EXPECT_EQ(logs.count("addChild refused"), 1u);
            EXPECT_EQ(logs.count(), 1u);
            EXPECT_EQ(parent->children() ? parent->children()->count() : 0u, childrenBefore);
        }
    };

    // First a tree that does not run: there nothing is entered, so an add
    // taken is seen and undone before any walk goes round the loop.
    {
        CCNode* root = CCNode::node();
        CCNode* nodes[4] = {root, CCNode::node(), CCNode::node(), CCNode::node()};
        for (int i = 1; i < 4; ++i) nodes[i - 1]->addChild(nodes[i]);
        refuseEach(nodes);
    }
    // Entering a node under itself would recurse without end.
    if (HasFailure()) return;

    Probe* p = probe("p");
    Probe* c = probe("c");
    Probe* g = probe("g");
    c->addChild(g);
    p->addChild(c);
    CCScene* scene = runScene({p});
    refuseEach({scene, p, c, g});
    expectInScene(p, scene);
    expectInScene(c, p);
    expectInScene(g, c);

    // A node new to the tree goes under the leaf as ever.
    LogCapture logs;
    Probe* n = probe("n");
    g->addChild(n);
    EXPECT_EQ(logs.count(), 0u);
    expectInScene(n, g);
}

// --- A layer switched as it enters ----------------------------------------------------

TEST_F(TreeMutationTest, LayerSwitchedByAChildAsItEntersIsAHandlerExactlyWhileRunningWithTouchOn) {
    enum class How { AddedToARunningScene, EnteredWithItsScene };
    for (How how : {How::AddedToARunningScene, How::EnteredWithItsScene})
        for (bool on : {false, true}) {
            SCOPED_TRACE(std::string(how == How::AddedToARunningScene ? "added" : "entered with its scene") +
                         (on ? ", switched on" : ", switched off"));
            Probe* layer = probe("layer");
            layer->setIsTouchEnabled(!on);
            Probe* child = probe("child");
            child->setIsTouchEnabled(false);
            child->onEnterHook = [layer, on](Probe*) { layer->setIsTouchEnabled(on); };
            layer->addChild(child);
            layer->retain();
            if (how == How::AddedToARunningScene) runScene({})->addChild(layer);
            else runScene({layer});
            ASSERT_TRUE(layer->isRunning());
            EXPECT_EQ(registrations(layer), on ? 1 : 0);
            touch();
            EXPECT_EQ(layer->touches, on ? 1 : 0);

            // Removed, it hears nothing, whatever its switch says.
            layer->removeFromParentAndCleanup(true);
            EXPECT_EQ(registrations(layer), 0);
            touch();
            EXPECT_EQ(layer->touches, on ? 1 : 0);
            EXPECT_TRUE(dispatcher->standardHandlers().empty());
            layer->release();
            director->end();
        }
}

}  // namespace
