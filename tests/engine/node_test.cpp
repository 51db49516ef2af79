/*
 * Exercises CCNode with gtest: construction defaults, child order by z and then by addition, the
 * enter, exit and cleanup lifecycle, scheduling that waits for the running state, cached
 * transforms and space conversions, the camera, and visit and draw order under GL. Rec is a CCNode
 * subclass that appends "what name" strings to the shared gLog, so most tests compare gLog with an
 * expected list and clear it after setup steps that would log. Each fixture owns an autorelease
 * pool that keeps nodes made by node() alive until it drains. Some tests drain it early so that
 * the tree is the only owner and freeing can be observed. TearDown purges the shared action
 * manager and scheduler so that registrations cannot reach the next test.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/actions/CCActionManager.h"
#include "engine/core/CCCamera.h"
#include "engine/core/CCNode.h"
#include "engine/core/CCScheduler.h"
#include "engine/core/ccMacros.h"
#include "engine/effects/CCGrid.h"
#include "engine/gl_fixture.h"
#include "engine/platform/glu.h"
#include "engine/support/CGPointExtension.h"
#include "host/foundation/NSAutoreleasePool.h"

namespace {

// Shared by every Rec and cleared in SetUp of both fixtures, so each test starts from an empty
// log.
std::vector<std::string> gLog;

// Logs its lifecycle, drawing and scheduled calls as "what name".
class Rec : public CCNode {
public:
    std::string name;
    std::function<void()> onDraw;
    // Set to true by the destructor, which lets a test see that a node was freed without touching
    // the freed node.
    bool* freed = nullptr;
    // Holds the modelview matrix as it was at the moment of draw(); the GL tests compare it with a
    // matrix they build themselves.
    float drawnMatrix[16] = {};

    void draw() override {
        gLog.push_back("draw " + name);
        // The matrix is read before onDraw runs, so it is recorded even when the callback removes
        // the node from its parent.
        glGetFloatv(GL_MODELVIEW_MATRIX, drawnMatrix);
        if (onDraw) onDraw();
    }
    void onEnter() override {
        // The suffix tells a node entered by addChild under a running parent from one entered by
        // its ancestor's cascade. Under root->onEnter the child logs no suffix, because
        // CCNode::onEnter enters the children before it marks the node running.
        gLog.push_back("enter " + name + (parent_ && parent_->isRunning() ? " (parent running)" : ""));
        CCNode::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        gLog.push_back("finish " + name);
        CCNode::onEnterTransitionDidFinish();
    }
    void onExit() override {
        // The suffix is missing when exits cascade from root->onExit, because the parent stops
        // running before its children exit. It is present on removal from a parent that is still
        // running.
        gLog.push_back("exit " + name + (parent_ && parent_->isRunning() ? " (parent running)" : ""));
        CCNode::onExit();
    }
    void cleanup() override {
        gLog.push_back("cleanup " + name);
        CCNode::cleanup();
    }
    // std::to_string(0.25f) gives "0.250000" and substr(0, 4) cuts it to "0.25"; 1.0 becomes
    // "1.00", which keeps the expected log strings short.
    void update(ccTime dt) override { gLog.push_back("update " + name + " " + std::to_string(dt).substr(0, 4)); }
    void tick(ccTime dt) { gLog.push_back("tick " + name + " " + std::to_string(dt).substr(0, 4)); }

    // Test access to the cached-transform bits.
    bool allDirty() const { return isTransformDirty_ && isInverseDirty_ && isTransformGLDirty_; }
    // True if any one of the three cached-transform flags is set; the setter cases use it to prove
    // that a setter touched none of them.
    bool anyDirty() const { return isTransformDirty_ || isInverseDirty_ || isTransformGLDirty_; }
    // Clears all three flags so that a test can see which setters set them again.
    void markClean() { isTransformDirty_ = isInverseDirty_ = isTransformGLDirty_ = false; }
    // Reads the stored value, which is kept in pixels: at a scale factor of 2, setVertexZ(3)
    // stores 6.
    float rawVertexZ() const { return vertexZ_; }

protected:
    // Protected, so a Rec can only go away through release; the freed flag is written on the way
    // out.
    ~Rec() override {
        if (freed) *freed = true;
    }
};

// node<Rec>() answers an autoreleased node whose only retain is the pool's.
Rec* rec(const std::string& name) {
    Rec* r = CCNode::node<Rec>();
    r->name = name;
    return r;
}

// children() stays null until the first add, hence the check; as<Rec>() assumes that every child
// is a Rec.
std::vector<std::string> childNames(CCNode* n) {
    std::vector<std::string> out;
    if (n->children())
        for (Rec* c : n->children()->as<Rec>()) out.push_back(c->name);
    return out;
}

// Sets the global content scale factor for one scope and sets it back to 1, not to the earlier
// value, when the scope ends.
struct ScaleFactor {
    explicit ScaleFactor(float f) { __ccContentScaleFactor = f; }
    ~ScaleFactor() { __ccContentScaleFactor = 1; }
};

using L = std::vector<std::string>;

// Fixture for tests that need no GL context.
class NodeTest : public ::testing::Test {
protected:
    NSAutoreleasePool pool;
    void SetUp() override { gLog.clear(); }
    void TearDown() override {
        CCActionManager::purgeSharedManager();
        CCScheduler::purgeSharedScheduler();
    }
    // Drives the shared scheduler by dt, which fires update and timer callbacks whose output the
    // tests read from gLog.
    static void tick(ccTime dt) { CCScheduler::sharedScheduler()->tick(dt); }
};

// Same as NodeTest, but on top of the GL fixture, because visit and draw issue GL calls.
class NodeGLTest : public lqtest::GLTest {
protected:
    NSAutoreleasePool pool;
    void SetUp() override {
        lqtest::GLTest::SetUp();
        gLog.clear();
    }
    // The singletons are purged before the GL fixture is torn down.
    void TearDown() override {
        CCActionManager::purgeSharedManager();
        CCScheduler::purgeSharedScheduler();
        lqtest::GLTest::TearDown();
    }
};

// --- Creation and description ----------------------------------------------

TEST_F(NodeTest, FactoryMakesTheCallersClassWithDefaults) {
    Rec* r = CCNode::node<Rec>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->tag(), kCCNodeTagInvalid);
    EXPECT_EQ(r->scaleX(), 1.0f);
    EXPECT_EQ(r->scaleY(), 1.0f);
    EXPECT_TRUE(r->visible());
    EXPECT_TRUE(r->isRelativeAnchorPoint());
    EXPECT_FALSE(r->isRunning());
    EXPECT_EQ(r->children(), nullptr);  // made by the first add
    EXPECT_TRUE(r->allDirty());
    EXPECT_EQ(r->retainCount(), 1u);  // the pool's

    r->setTag(42);
    std::string d = r->description();
    EXPECT_EQ(d.front(), '<') << d;
    // The description holds the class name followed by the node's address, and the tag.
    EXPECT_NE(d.find("Rec = 0x"), std::string::npos) << d;
    EXPECT_NE(d.find("Tag = 42"), std::string::npos) << d;
}

// --- Children ---------------------------------------------------------------

TEST_F(NodeTest, ChildrenAreOrderedByZThenByAddition) {
    CCNode* parent = CCNode::node();
    struct {
        const char* name;
        int z;
    } adds[] = {{"a", 0}, {"b", -1}, {"c", 0}, {"d", 1}, {"e", -1}};
    for (auto& a : adds) parent->addChild(rec(a.name), a.z);
    // Sorted by z, with equal z kept in order of addition: b and e (-1), then a and c (0), then d
    // (1).
    EXPECT_EQ(childNames(parent), (L{"b", "e", "a", "c", "d"}));
    EXPECT_EQ(parent->children()->capacity(), 8u);  // 4 at first, doubled

    Rec* a = parent->children()->objectAtIndexAs<Rec>(2);
    parent->reorderChild(a, 1);  // equal to d's z: goes after d
    EXPECT_EQ(childNames(parent), (L{"b", "e", "c", "d", "a"}));
    EXPECT_EQ(a->zOrder(), 1);
    // Two retains: the pool's and the parent's child array.
    EXPECT_EQ(a->retainCount(), 2u);

    Rec* stranger = rec("x");
    parent->reorderChild(stranger, 0);  // not a child: nothing
    EXPECT_EQ(childNames(parent), (L{"b", "e", "c", "d", "a"}));
    EXPECT_EQ(stranger->parent(), nullptr);
}

TEST_F(NodeTest, AddChildFormsTakeTheChildsOwnZAndTag) {
    CCNode* parent = CCNode::node();
    Rec* a = rec("a");
    a->setTag(7);
    // The z is set before the add, and the form of addChild without a z keeps it, as it keeps the
    // tag.
    a->_setZOrder(3);
    parent->addChild(a);
    EXPECT_EQ(a->zOrder(), 3);
    EXPECT_EQ(a->tag(), 7);
    EXPECT_EQ(a->parent(), parent);
    Rec* b = rec("b");
    b->setTag(8);
    parent->addChild(b, -2);
    EXPECT_EQ(b->tag(), 8);
    Rec* c = rec("c");
    // c gets tag 7 as well. Lookup returns a (z 3) before c (z 5), and removal by tag takes only
    // that first match.
    parent->addChild(c, 5, 7);
    EXPECT_EQ(childNames(parent), (L{"b", "a", "c"}));
    EXPECT_EQ(parent->getChildByTag(7), a);  // first in drawing order
    EXPECT_EQ(parent->getChildByTag(99), nullptr);
    parent->removeChildByTag(7, true);
    EXPECT_EQ(childNames(parent), (L{"b", "c"}));
    parent->removeChildByTag(99, true);
    // Neither an unknown tag nor a null child changes anything.
    parent->addChild(nullptr);
    EXPECT_EQ(childNames(parent), (L{"b", "c"}));
}

TEST_F(NodeTest, EnterReachesChildrenFirstAndExitPausesTheParentFirst) {
    Rec* root = rec("root");
    Rec* child = rec("child");
    Rec* grandchild = rec("grandchild");
    child->addChild(grandchild);
    root->addChild(child);
    EXPECT_EQ(gLog, L{});  // nothing while the parent is not running
    root->onEnter();
    root->onEnterTransitionDidFinish();
    // All enters run depth first, and the finish notifications follow in a second pass over the
    // same tree.
    EXPECT_EQ(gLog,
              (L{"enter root", "enter child", "enter grandchild", "finish root", "finish child", "finish grandchild"}));
    EXPECT_TRUE(grandchild->isRunning());
    gLog.clear();
    root->onExit();
    EXPECT_EQ(gLog, (L{"exit root", "exit child", "exit grandchild"}));
    EXPECT_FALSE(grandchild->isRunning());
}

TEST_F(NodeTest, AddingUnderARunningParentEntersAtOnce) {
    Rec* root = rec("root");
    root->onEnter();
    gLog.clear();
    Rec* child = rec("child");
    child->addChild(rec("grandchild"));
    root->addChild(child);
    EXPECT_EQ(gLog, (L{"enter child (parent running)", "enter grandchild", "finish child", "finish grandchild"}));
    EXPECT_TRUE(child->isRunning());
    root->onExit();
}

TEST_F(NodeTest, RemovingAChildExitsCleansUpAndReleasesIt) {
    Ref<Rec> root = rec("root");
    root->onEnter();
    bool freed = false;
    Rec* child = rec("child");
    child->freed = &freed;
    child->addChild(rec("grandchild"));
    root->addChild(child);
    // After the drain only the parent's array retains the child, so removing it with cleanup frees
    // it.
    pool.drain();  // only the tree owns the child now
    EXPECT_EQ(child->retainCount(), 1u);
    gLog.clear();
    root->removeChild(rec("stranger"), true);  // not a child: nothing
    root->removeChild(nullptr, true);
    EXPECT_EQ(gLog, L{});
    root->removeChild(child, true);
    // The whole subtree exits before any cleanup runs, and only then does the release free the
    // child.
    EXPECT_EQ(gLog, (L{"exit child (parent running)", "exit grandchild", "cleanup child", "cleanup grandchild"}));
    EXPECT_TRUE(freed);
    EXPECT_EQ(root->children()->count(), 0u);
    root->onExit();
}

TEST_F(NodeTest, RemoveFromParentWithoutCleanupKeepsTheChildsCallbacks) {
    Rec* root = rec("root");
    root->onEnter();
    Rec* child = rec("child");
    root->addChild(child);
    gLog.clear();
    // The extra retain keeps the child alive once the parent's array releases it.
    child->retain();
    child->removeFromParentAndCleanup(false);
    EXPECT_EQ(gLog, (L{"exit child (parent running)"}));
    EXPECT_EQ(child->parent(), nullptr);
    child->removeFromParentAndCleanup(true);  // no parent: nothing
    child->release();
    root->onExit();
}

TEST_F(NodeTest, RemoveAllChildrenVisitsEachInDrawingOrder) {
    Rec* root = rec("root");
    Rec* a = rec("a");
    Rec* b = rec("b");
    root->addChild(a, 1);
    root->addChild(b, -1);
    root->onEnter();
    gLog.clear();
    root->removeAllChildrenWithCleanup(true);
    // Children are taken in drawing order, b (z -1) before a (z 1), and each is exited and cleaned
    // up before the next.
    EXPECT_EQ(gLog, (L{"exit b (parent running)", "cleanup b", "exit a (parent running)", "cleanup a"}));
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(root->children()->count(), 0u);
    gLog.clear();
    root->addChild(a);
    root->removeAllChildrenWithCleanup(false);
    // Re-adding under the running root enters a again; removal without cleanup logs only the exit.
    EXPECT_EQ(gLog, (L{"enter a (parent running)", "finish a", "exit a (parent running)"}));
    root->onExit();
}

TEST_F(NodeTest, ParentGoingAwayLeavesChildrenWithoutParentAndWithoutCallbacks) {
    // Made with new and init rather than node(), so its own release is the one that frees it.
    CCNode* parent = new CCNode();
    ASSERT_TRUE(parent->init());
    Rec* kept = rec("kept");
    // kept holds an extra retain and outlives the parent, while other is owned only by the parent
    // once the pool drains.
    kept->retain();
    bool otherFreed = false;
    Rec* other = rec("other");
    other->freed = &otherFreed;
    parent->addChild(kept);
    parent->addChild(other);
    pool.drain();
    ASSERT_FALSE(otherFreed);
    gLog.clear();
    // Freeing the parent releases its children and clears their parent links, but calls neither
    // onExit nor cleanup, so the log stays empty.
    parent->release();
    EXPECT_TRUE(otherFreed);
    EXPECT_EQ(kept->parent(), nullptr);
    EXPECT_EQ(kept->retainCount(), 1u);
    EXPECT_EQ(gLog, L{});
    kept->release();
}

TEST_F(NodeTest, CallbacksThatRemoveSiblingsDuringEnterDoNotBreakTheWalk) {
    Rec* root = rec("root");
    root->retain();
    Rec* a = rec("a");
    Rec* b = rec("b");
    root->addChild(a);
    root->addChild(b);
    pool.drain();
    // a's enter removes itself: the walk keeps it alive and carries on.
    struct Remover : Rec {
        void onEnter() override {
            Rec::onEnter();
            removeFromParentAndCleanup(true);
        }
    };
    Remover* r = CCNode::node<Remover>();
    r->name = "r";
    // At z -1 the remover is entered first, so the removal shifts the array in the middle of the
    // walk; a and b must still be reached.
    root->addChild(r, -1);
    pool.drain();
    root->onEnter();
    EXPECT_EQ(childNames(root), (L{"a", "b"}));
    root->onExit();
    root->release();
}

// --- Scheduling through the running state -----------------------------------

TEST_F(NodeTest, CallbacksRegisteredBeforeEnterWaitForIt) {
    Rec* root = rec("root");
    Rec* n = rec("n");
    // Registered while n is not running, so the scheduler holds n as a paused target and the first
    // tick logs nothing.
    n->scheduleUpdate();
    n->schedule(lq_selector(Rec, tick), 0.5f);
    tick(0.25f);
    EXPECT_EQ(gLog, L{});
    EXPECT_TRUE(CCScheduler::sharedScheduler()->isTargetPaused(n));
    root->onEnter();
    // Adding n under a running parent enters it, which resumes its paused callbacks.
    root->addChild(n);
    gLog.clear();
    tick(0.25f);  // the timer's first tick only starts its count
    tick(0.25f);
    tick(0.25f);
    // update fires on every tick at 0.25. The 0.5 timer ignores its first tick, then 0.25 + 0.25
    // reaches 0.5 and it fires with 0.50.
    EXPECT_EQ(gLog, (L{"update n 0.25", "update n 0.25", "update n 0.25", "tick n 0.50"}));
    root->onExit();
}

TEST_F(NodeTest, RemovedWithoutCleanupResumesWhereItStopped) {
    Rec* root = rec("root");
    root->onEnter();
    Rec* n = rec("n");
    root->addChild(n);
    n->schedule(lq_selector(Rec, tick), 1.0f);
    tick(0.1f);  // starts the count
    // With 0.5 of the 1.0 interval counted, the node is then removed without cleanup, which only
    // pauses it.
    tick(0.5f);
    n->retain();
    root->removeChild(n, false);
    gLog.clear();
    tick(5.0f);  // paused: adds nothing
    EXPECT_EQ(gLog, L{});
    root->addChild(n);
    n->release();
    tick(0.25f);
    EXPECT_EQ(gLog, (L{"enter n (parent running)", "finish n"}));
    tick(0.25f);
    // The count resumes at 0.5: 0.25 brings it to 0.75, the next 0.25 reaches 1.00 and the timer
    // fires.
    EXPECT_EQ(gLog, (L{"enter n (parent running)", "finish n", "tick n 1.00"}));
    root->onExit();
}

TEST_F(NodeTest, CleanupDropsTheWholeSubtreesCallbacksAndReleasesIt) {
    Ref<Rec> root = rec("root");
    root->onEnter();
    bool freed = false;
    Rec* child = rec("child");
    child->freed = &freed;
    Rec* grandchild = rec("grandchild");
    child->addChild(grandchild);
    root->addChild(child);
    child->scheduleUpdateWithPriority(-3);
    // With no interval the selector runs on every tick. Its first call reports 0.00, as the first
    // tick only starts the count.
    grandchild->schedule(lq_selector(Rec, tick));
    pool.drain();
    gLog.clear();
    tick(1);
    EXPECT_EQ(gLog, (L{"update child 1.00", "tick grandchild 0.00"}));
    EXPECT_EQ(child->retainCount(), 2u);  // parent's array and the scheduler
    root->removeChild(child, true);
    // The scheduler dropped its retain during cleanup, which together with the parent's release
    // frees the child.
    EXPECT_TRUE(freed);
    gLog.clear();
    tick(1);
    EXPECT_EQ(gLog, L{});
    root->onExit();
}

TEST_F(NodeTest, UnscheduleFormsReachTheScheduler) {
    Rec* n = rec("n");
    n->onEnter();
    gLog.clear();
    n->scheduleUpdate();
    n->schedule(lq_selector(Rec, tick));
    n->unschedule(SEL());  // nothing
    tick(1);
    EXPECT_EQ(gLog, (L{"update n 1.00", "tick n 0.00"}));
    gLog.clear();
    n->unscheduleUpdate();
    tick(1);
    EXPECT_EQ(gLog, (L{"tick n 1.00"}));
    gLog.clear();
    n->unschedule(lq_selector(Rec, tick));
    tick(1);
    EXPECT_EQ(gLog, L{});
    n->onExit();
    // n is in no tree, so cleanup is called by hand to drop whatever it still has registered with
    // the scheduler.
    n->cleanup();
}

// With no actions added, every query answers empty and every stop is a no-op.
TEST_F(NodeTest, ActionOperationsAnswerEmptyUntilActionsExist) {
    Rec* n = rec("n");
    EXPECT_EQ(n->runAction(nullptr), nullptr);
    EXPECT_EQ(n->getActionByTag(1), nullptr);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
    n->stopAllActions();
    n->stopActionByTag(1);
    n->stopAction(nullptr);
}

// --- Geometry ---------------------------------------------------------------

TEST_F(NodeTest, SettersMarkTheCachedTransformsDirty) {
    struct Case {
        const char* what;
        std::function<void(Rec*)> set;
        bool dirty;
    } cases[] = {
        {"position", [](Rec* n) { n->setPosition(ccp(1, 2)); }, true},
        {"position in pixels", [](Rec* n) { n->setPositionInPixels(ccp(1, 2)); }, true},
        {"rotation", [](Rec* n) { n->setRotation(10); }, true},
        {"scale", [](Rec* n) { n->setScale(2); }, true},
        {"scaleX", [](Rec* n) { n->setScaleX(2); }, true},
        {"scaleY", [](Rec* n) { n->setScaleY(2); }, true},
        {"skewX", [](Rec* n) { n->setSkewX(5); }, true},
        {"skewY", [](Rec* n) { n->setSkewY(5); }, true},
        {"relative anchor", [](Rec* n) { n->setIsRelativeAnchorPoint(false); }, true},
        {"new anchor", [](Rec* n) { n->setAnchorPoint(ccp(0.5f, 0.5f)); }, true},
        {"same anchor", [](Rec* n) { n->setAnchorPoint(ccp(0.25f, 0.75f)); }, false},
        {"new size", [](Rec* n) { n->setContentSize(CGSizeMake(3, 4)); }, true},
        {"same size", [](Rec* n) { n->setContentSize(CGSizeMake(10, 20)); }, false},
        {"same size in pixels", [](Rec* n) { n->setContentSizeInPixels(CGSizeMake(10, 20)); }, false},
        {"vertexZ", [](Rec* n) { n->setVertexZ(4); }, false},
        {"visible", [](Rec* n) { n->setVisible(false); }, false},
    };
    // Each case starts from a fresh node sized 10 x 20 with anchor (0.25, 0.75), marks it clean,
    // then applies one setter. Setting the same size or anchor again, vertexZ or visibility leaves
    // the affine transform alone, so no flag is set.
    for (const Case& c : cases) {
        Rec* n = rec("n");
        n->setContentSize(CGSizeMake(10, 20));
        n->setAnchorPoint(ccp(0.25f, 0.75f));
        n->markClean();
        c.set(n);
        if (c.dirty) EXPECT_TRUE(n->allDirty()) << c.what;
        else EXPECT_FALSE(n->anyDirty()) << c.what;
    }
}

TEST_F(NodeTest, PointsAndPixelsAtScaleFactorTwo) {
    ScaleFactor two(2);
    Rec* n = rec("n");
    n->setPosition(ccp(10, 20));
    EXPECT_EQ(n->positionInPixels(), ccp(20, 40));
    n->setAnchorPoint(ccp(0.5f, 0.5f));
    n->setContentSize(CGSizeMake(100, 50));
    EXPECT_EQ(n->contentSizeInPixels(), CGSizeMake(200, 100));
    EXPECT_EQ(n->anchorPointInPixels(), ccp(100, 50));
    // The origin is the position minus the anchor in points: (10 - 50, 20 - 25) = (-40, -5), with
    // the size 100 x 50.
    EXPECT_EQ(n->boundingBox(), CGRectMake(-40, -5, 100, 50));
    EXPECT_EQ(n->boundingBoxInPixels(), CGRectMake(-80, -10, 200, 100));

    n->setVertexZ(3);
    EXPECT_EQ(n->vertexZ(), 3.0f);
    EXPECT_EQ(n->rawVertexZ(), 6.0f);

    // Pixels are halved into points: (30, 50) becomes (15, 25).
    n->setPositionInPixels(ccp(30, 50));
    EXPECT_EQ(n->position(), ccp(15, 25));
    n->setContentSizeInPixels(CGSizeMake(40, 60));
    EXPECT_EQ(n->contentSize(), CGSizeMake(20, 30));
    // The pixel anchor follows the new size: 0.5 x (40, 60) = (20, 30).
    EXPECT_EQ(n->anchorPointInPixels(), ccp(20, 30));
}

// Maps a point in the node's space into its parent's space through the node's own transform.
CGPoint toParent(CCNode* n, CGPoint p) { return CGPointApplyAffineTransform(p, n->nodeToParentTransform()); }

void expectNear(CGPoint got, CGPoint want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4) << what;
}

TEST_F(NodeTest, NodeToParentTransformStepOrder) {
    Rec* n = rec("n");
    n->setContentSize(CGSizeMake(10, 10));
    n->setAnchorPoint(ccp(0.5f, 0.5f));
    n->setPosition(ccp(100, 100));
    n->setRotation(90);
    // The anchor lands on the position; positive angles turn clockwise.
    expectNear(toParent(n, ccp(5, 5)), ccp(100, 100), "anchor");
    // A 90 degree clockwise turn sends a step of +1 in x to a step of -1 in y, so (6, 5) lands at
    // (100, 99).
    expectNear(toParent(n, ccp(6, 5)), ccp(100, 99), "anchor + (1, 0)");

    // Not relative: the origin sits at the position; scale still pivots about the anchor.
    Rec* m = rec("m");
    m->setContentSize(CGSizeMake(10, 20));
    m->setAnchorPoint(ccp(0.5f, 0.5f));
    m->setIsRelativeAnchorPoint(false);
    m->setPosition(ccp(50, 60));
    expectNear(toParent(m, ccp(0, 0)), ccp(50, 60), "origin");
    m->setScale(2);
    expectNear(toParent(m, ccp(5, 10)), ccp(55, 70), "anchor fixed under scale");
    // The origin lies (-5, -10) from the anchor (5, 10). Doubled that is (-10, -20), and added to
    // the anchor's landing point (55, 70) it gives (45, 50).
    expectNear(toParent(m, ccp(0, 0)), ccp(45, 50), "origin scaled about the anchor");

    // Skew applies before rotation, after scale.
    Rec* k = rec("k");
    k->setSkewX(45);
    // A 45 degree skewX adds tan(45) x y = 1 to x: (0, 1) goes to (1, 1).
    expectNear(toParent(k, ccp(0, 1)), ccp(1, 1), "skewX");
    k->setRotation(90);
    expectNear(toParent(k, ccp(0, 1)), ccp(1, -1), "skew then rotate");
    k->setScaleY(2);
    // scaleY makes (0, 2), skew makes (2, 2), and the clockwise turn makes (2, -2).
    expectNear(toParent(k, ccp(0, 1)), ccp(2, -2), "scale then skew then rotate");
    k->setSkewX(0);
    k->setSkewY(45);
    k->setRotation(0);
    k->setScaleY(1);
    // skewY adds tan(45) x x = 1 to y: (1, 0) goes to (1, 1).
    expectNear(toParent(k, ccp(1, 0)), ccp(1, 1), "skewY");
}

TEST_F(NodeTest, InverseIsCachedUntilASetterMarksItDirty) {
    Rec* n = rec("n");
    n->setPosition(ccp(10, 0));
    expectNear(CGPointApplyAffineTransform(ccp(10, 0), n->parentToNodeTransform()), ccp(0, 0), "first");
    n->setPosition(ccp(20, 0));
    // A stale cached inverse would still undo the old (10, 0) and answer (10, 0) here.
    expectNear(CGPointApplyAffineTransform(ccp(20, 0), n->parentToNodeTransform()), ccp(0, 0), "after a move");
}

TEST_F(NodeTest, WorldConversionsThroughNestedTransforms) {
    // The point-based conversions must give the same answers at both scale factors.
    for (float factor : {1.0f, 2.0f}) {
        ScaleFactor f(factor);
        Rec* root = rec("root");
        root->setPosition(ccp(100, 50));
        root->setScale(2);
        Rec* child = rec("child");
        child->setContentSize(CGSizeMake(20, 10));
        child->setAnchorPoint(ccp(0.5f, 0.5f));
        child->setPosition(ccp(10, 10));
        child->setRotation(90);
        root->addChild(child);

        // The child's anchor sits at root-space (10, 10): world (120, 70).
        expectNear(child->convertToWorldSpace(ccp(10, 5)), ccp(120, 70), "anchor to world");
        expectNear(child->convertToWorldSpaceAR(ccp(0, 0)), ccp(120, 70), "AR anchor to world");
        // One point right of the anchor turns clockwise to below it, scaled by 2.
        expectNear(child->convertToWorldSpace(ccp(11, 5)), ccp(120, 68), "right of anchor");
        expectNear(child->convertToNodeSpace(ccp(120, 68)), ccp(11, 5), "back to node");
        expectNear(child->convertToNodeSpaceAR(ccp(120, 68)), ccp(1, 0), "back to node, AR");
        expectNear(root->convertToNodeSpace(ccp(120, 70)), ccp(10, 10), "root space");
    }
}

TEST_F(NodeTest, ConversionRoundsOnceFromDoublePrecision) {
    Rec* n = rec("n");
    n->setPosition(ccp(16777216.0f, 0));  // 2^24: floats step by 2 from here
    n->setScale(3);
    // 3 x (1/3f) is just above 1: rounded to float first it gives 1 and the sum
    // ties down to 2^24; rounded once from double it goes up to 2^24 + 2.
    CGPoint p = n->convertToWorldSpace(ccp(1.0f / 3.0f, 0));
    double exact = 3.0 * static_cast<double>(1.0f / 3.0f) + 16777216.0;
    EXPECT_EQ(p.x, static_cast<float>(exact));
}

// --- Camera -----------------------------------------------------------------

TEST_F(NodeTest, CameraIsMadeOnFirstRequestAndRestored) {
    Rec* n = rec("n");
    CCCamera* cam = n->camera();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(n->camera(), cam);
    // The node holds the only retain on its camera.
    EXPECT_EQ(cam->retainCount(), 1u);
    EXPECT_FALSE(cam->dirty());
    float x, y, z;
    cam->eyeX(&x, &y, &z);
    EXPECT_EQ(z, FLT_EPSILON);
    EXPECT_EQ(CCCamera::getZEye(), FLT_EPSILON);
    cam->upX(&x, &y, &z);
    EXPECT_EQ(ccp(x, y), ccp(0, 1));

    ScaleFactor two(2);
    cam->setEyeX(1, 2, 3);
    EXPECT_TRUE(cam->dirty());
    cam->eyeX(&x, &y, &z);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(z, 3.0f);
    cam->setCenterX(0.5f, 1, 0);
    cam->setUpX(0, 0, 1);
    cam->upX(&x, &y, &z);
    EXPECT_EQ(z, 1.0f);
    std::string d = cam->description();
    EXPECT_NE(d.find("CCCamera"), std::string::npos) << d;
    // setCenterX(0.5, 1, 0) at factor 2 is shown as (1, 2, 0), because the description prints the
    // stored pixel values.
    EXPECT_NE(d.find("center = (1.00,2.00,0.00)"), std::string::npos) << d;  // stored in pixels
    cam->restore();
    EXPECT_FALSE(cam->dirty());
    cam->centerX(&x, &y, &z);
    // restore clears the dirty flag and puts the center back at the origin.
    EXPECT_EQ(ccp(x, y), ccp(0, 0));
}

// --- Visiting and drawing (GL) ----------------------------------------------

TEST_F(NodeGLTest, VisitDrawsNegativeZChildrenThenTheNodeThenTheRest) {
    Rec* root = rec("root");
    struct {
        const char* name;
        int z;
    } adds[] = {{"a", 0}, {"b", -1}, {"c", 0}, {"d", 1}, {"e", -1}};
    for (auto& a : adds) root->addChild(rec(a.name), a.z);
    Rec* b = root->children()->objectAtIndexAs<Rec>(0);
    b->addChild(rec("b.front"), 2);
    b->addChild(rec("b.back"), -2);
    Rec* d = root->children()->objectAtIndexAs<Rec>(4);
    d->addChild(rec("d.child"));
    root->visit();
    // Each node draws its negative-z children first, then itself, then the rest, and this holds at
    // every level: b.back, b, b.front.
    EXPECT_EQ(gLog, (L{"draw b.back", "draw b", "draw b.front", "draw e", "draw root", "draw a", "draw c", "draw d",
                       "draw d.child"}));

    gLog.clear();
    d->setVisible(false);  // hides its visible child too
    root->visit();
    EXPECT_EQ(gLog, (L{"draw b.back", "draw b", "draw b.front", "draw e", "draw root", "draw a", "draw c"}));
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);  // every push popped
}

TEST_F(NodeGLTest, DrawSeesTheWorldTransformAndDepth) {
    Rec* root = rec("root");
    root->setPosition(ccp(10, 20));
    Rec* child = rec("child");
    child->setContentSize(CGSizeMake(8, 4));
    child->setAnchorPoint(ccp(0.5f, 0.5f));
    child->setPosition(ccp(5, 5));
    child->setRotation(30);
    child->setScaleX(1.5f);
    child->setVertexZ(3);
    root->addChild(child);
    root->visit();

    CGAffineTransform world = child->nodeToWorldTransform();
    float expect[16];
    CGAffineToGL(&world, expect);
    // The expected matrix is the world affine transform with the vertexZ of 3 in the z translation
    // slot.
    expect[14] = 3;  // the depth translation after the transform
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(child->drawnMatrix[i], expect[i], 1e-4) << i;

    // A second visit uses the cached GL matrix; a move refreshes it.
    root->setPosition(ccp(0, 0));
    root->visit();
    world = child->nodeToWorldTransform();
    CGAffineToGL(&world, expect);
    // Only the translation is compared, as moving the root changes nothing else.
    EXPECT_NEAR(child->drawnMatrix[12], expect[12], 1e-4);
    EXPECT_NEAR(child->drawnMatrix[13], expect[13], 1e-4);
}

TEST_F(NodeGLTest, CameraAppliesOnlyOnceMovedAndAboutTheAnchor) {
    Rec* n = rec("n");
    n->setContentSize(CGSizeMake(40, 20));
    n->setAnchorPoint(ccp(0.5f, 0.5f));
    n->setPosition(ccp(7, 9));
    n->visit();
    float plain[16];
    std::copy(n->drawnMatrix, n->drawnMatrix + 16, plain);

    n->camera();  // untouched: changes nothing
    n->visit();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(n->drawnMatrix[i], plain[i]) << i;

    // After setEyeX the camera is dirty, and only a dirty camera changes the matrix.
    n->camera()->setEyeX(10, 0, 5);
    n->camera()->setCenterX(0, 0, 0);
    n->visit();
    float expect[16];
    glPushMatrix();
    glLoadIdentity();
    CGAffineTransform t = n->nodeToParentTransform();
    float m[16];
    CGAffineToGL(&t, m);
    glMultMatrixf(m);
    // The camera pivots about the anchor in points: 0.5 x (40, 20) = (20, 10). It is applied
    // between a translation to the anchor and one back.
    glTranslatef(20, 10, 0);
    gluLookAt(10, 0, 5, 0, 0, 0, 0, 1, 0);
    glTranslatef(-20, -10, 0);
    glGetFloatv(GL_MODELVIEW_MATRIX, expect);
    glPopMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(n->drawnMatrix[i], expect[i], 1e-4) << i;
    EXPECT_TRUE(n->camera()->dirty());  // locate never clears it
}

// A grid whose activity the test switches through on. beforeDraw resets the modelview to identity,
// and afterDraw records the target's name; the cast assumes the target is a Rec.
class TestGrid : public CCGridBase {
public:
    bool on = false;
    bool active() const override { return on; }
    void beforeDraw() override {
        gLog.push_back("beforeDraw");
        glLoadIdentity();  // as a grid redirecting into its own target would
    }
    void afterDraw(CCNode* target) override { gLog.push_back("afterDraw " + static_cast<Rec*>(target)->name); }
};

TEST_F(NodeGLTest, ActiveGridBracketsDrawingWithTheFullWorldTransformAndNoCamera) {
    Rec* root = rec("root");
    root->setPosition(ccp(100, 0));
    Rec* n = rec("n");
    n->setPosition(ccp(0, 50));
    root->addChild(n);
    n->camera()->setEyeX(10, 0, 5);
    auto* grid = new TestGrid();
    n->setGrid(grid);
    // new gave one retain and setGrid took its own, so after this release the node is the grid's
    // only owner.
    grid->release();
    EXPECT_EQ(n->grid(), grid);

    root->visit();  // inactive: no bracket, camera applied
    EXPECT_EQ(gLog, (L{"draw root", "draw n"}));
    float withCamera[16];
    std::copy(n->drawnMatrix, n->drawnMatrix + 16, withCamera);

    grid->on = true;
    gLog.clear();
    root->visit();
    EXPECT_EQ(gLog, (L{"draw root", "beforeDraw", "draw n", "afterDraw n"}));
    // After the grid reset the matrix, the ancestors' and the node's transforms
    // were applied again, without the camera.
    CGAffineTransform world = n->nodeToWorldTransform();
    float expect[16];
    CGAffineToGL(&world, expect);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(n->drawnMatrix[i], expect[i], 1e-4) << i;
    // The first entry differs because the camera's look-at is no longer in the matrix.
    EXPECT_NE(withCamera[0], n->drawnMatrix[0]);
}

TEST_F(NodeGLTest, DrawThatRemovesNodesDoesNotBreakTheVisit) {
    Rec* root = rec("root");
    root->retain();
    Rec* a = rec("a");
    Rec* b = rec("b");
    root->addChild(a);
    root->addChild(b);
    pool.drain();  // only the tree owns them now
    // a removes itself from its own draw callback; the visit must go on to b, and afterwards only
    // b is left.
    a->onDraw = [a] { a->removeFromParentAndCleanup(true); };
    root->visit();
    EXPECT_EQ(childNames(root), (L{"b"}));
    root->release();
}

}  // namespace
