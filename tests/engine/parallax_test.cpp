// The parallax node: children only with a ratio and an offset, placed by the
// node's absolute position at each visit in which it changed.
#include <gtest/gtest.h>

#include "engine/particles/CCParallaxNode.h"
#include "engine/support/CGPointExtension.h"
#include "gl_fixture.h"
#include "host/foundation/NSAutoreleasePool.h"

namespace {

// visit issues GL calls: a context is current.
class Parallax : public lqtest::GLTest {
protected:
    void TearDown() override {
        pool.drain();
        lqtest::GLTest::TearDown();
    }
    NSAutoreleasePool pool;
};

TEST_F(Parallax, ChildrenFollowARatioOfTheAbsolutePositionPlusTheirOffset) {
    CCNode* root = CCNode::node();
    root->setPosition(ccp(40, 0));
    CCParallaxNode* p = CCNode::node<CCParallaxNode>();
    p->setPosition(ccp(60, 0));
    root->addChild(p);
    CCNode* far = CCNode::node();
    CCNode* near = CCNode::node();
    p->addChild(far, -1, ccp(0.5f, 1), ccp(0, 10));
    p->addChild(near, 1, ccp(2, 0), ccp(5, 0));

    EXPECT_EQ(p->absolutePosition_(), ccp(100, 0));
    root->visit();
    EXPECT_EQ(far->position(), ccp(-50, 10));
    EXPECT_EQ(near->position(), ccp(105, 0));
    EXPECT_EQ(p->lastPosition(), ccp(100, 0));

    // Repositioned only when the absolute position changes.
    far->setPosition(ccp(1, 1));
    root->visit();
    EXPECT_EQ(far->position(), ccp(1, 1));
    root->setPosition(ccp(20, 30));
    root->visit();
    EXPECT_EQ(far->position(), ccp(-40, 10));
    EXPECT_EQ(near->position(), ccp(85, -30));
}

TEST_F(Parallax, AddingPlacesTheChildFromTheNodesOwnPositionUntilTheFirstVisit) {
    CCParallaxNode* p = CCNode::node<CCParallaxNode>();
    p->setPosition(ccp(-100, -100));
    CCNode* child = CCNode::node();
    child->setTag(7);
    p->addChild(child, 3, ccp(0.5f, 1), ccp(0, 10));
    EXPECT_EQ(child->position(), ccp(-50, -90));
    EXPECT_EQ(child->parent(), p);
    EXPECT_EQ(child->tag(), 7) << "keeps its own tag";
    EXPECT_EQ(child->zOrder(), 3);

    // The first visit places the children, wherever the node is, (-100, -100) included.
    p->visit();
    EXPECT_EQ(child->position(), ccp(50, 10));
    EXPECT_EQ(p->lastPosition(), ccp(-100, -100));
    child->setPosition(ccp(1, 1));
    p->visit();
    EXPECT_EQ(child->position(), ccp(1, 1));  // not moved since
    p->setPosition(ccp(-100, -90));
    p->visit();
    EXPECT_EQ(child->position(), ccp(50, 10));
}

TEST_F(Parallax, PlainAddChildAddsNothing) {
    CCParallaxNode* p = CCNode::node<CCParallaxNode>();
    CCNode* child = CCNode::node();
    p->addChild(child);
    p->addChild(child, 1);
    p->addChild(child, 1, 2);
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_TRUE(!p->children() || p->children()->count() == 0);
    EXPECT_EQ(p->parallaxArray()->count, 0u);
}

// A node under itself is refused: no entry is left behind to move it. An add
// taken is undone at once: the loop it leaves would send the next add's walk
// up the tree round for ever, and the test would hang instead of failing.
TEST_F(Parallax, AChildRefusedAsAnAncestorLeavesNoEntryBesideALegalOne) {
    CCNode* top = CCNode::node();
    CCParallaxNode* p = CCNode::node<CCParallaxNode>();
    top->addChild(p);
    CCNode* child = CCNode::node();
    p->addChild(child, 0, ccp(0.5f, 1), ccp(3, 4));
    for (CCNode* refused : {static_cast<CCNode*>(p), top}) {
        CCNode* parentBefore = refused->parent();
        p->addChild(refused, 0, ccp(1, 1), CGPointZero);
        if (refused->parent() != parentBefore) {
            ADD_FAILURE() << (refused == p ? "itself" : "its parent") << " taken";
            p->children()->removeObject(refused);
            refused->setParent(parentBefore);
        }
    }
    EXPECT_EQ(p->parallaxArray()->count, 1u);
    EXPECT_EQ(p->children()->count(), 1u);
    EXPECT_EQ(top->parent(), nullptr);
    EXPECT_EQ(p->parent(), top);
    EXPECT_EQ(child->parent(), p);
}

TEST_F(Parallax, RemovingAChildDropsItsEntryAndKeepsTheOthersInOrder) {
    CCParallaxNode* p = CCNode::node<CCParallaxNode>();
    CCNode* kids[6];
    for (int i = 0; i < 6; ++i) {
        kids[i] = CCNode::node();
        p->addChild(kids[i], i, ccp(static_cast<float>(i), 0), CGPointZero);
    }
    ccArray* entries = p->parallaxArray();
    EXPECT_EQ(entries->count, 6u);
    EXPECT_EQ(entries->capacity, 10u) << "5, doubled";

    NSObject* second = entries->items[1];
    uint32_t held = second->retainCount();
    p->removeChild(kids[0], true);
    EXPECT_EQ(entries->count, 5u);
    EXPECT_EQ(entries->items[0], second) << "later entries move up";
    EXPECT_EQ(second->retainCount(), held);
    EXPECT_EQ(static_cast<CGPointObject*>(entries->items[0])->child(), kids[1]);
    EXPECT_EQ(kids[0]->parent(), nullptr);

    kids[3]->removeFromParentAndCleanup(true);
    EXPECT_EQ(entries->count, 4u);
    for (uint32_t i = 0; i < entries->count; ++i)
        EXPECT_NE(static_cast<CGPointObject*>(entries->items[i])->child(), kids[3]);

    // A node that is not a child: the entries stay.
    CCNode* stranger = CCNode::node();
    p->removeChild(stranger, true);
    EXPECT_EQ(entries->count, 4u);

    p->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(entries->count, 0u);
    EXPECT_EQ(p->children()->count(), 0u);
    p->visit();  // nothing left to place
}

TEST_F(Parallax, PointObjectHoldsRatioOffsetAndAnUnretainedChild) {
    CCNode* child = CCNode::node();
    uint32_t held = child->retainCount();
    CGPointObject* o = CGPointObject::pointWithCGPoint(ccp(0.25f, 2), ccp(-3, 4));
    o->setChild(child);
    EXPECT_EQ(o->ratio(), ccp(0.25f, 2));
    EXPECT_EQ(o->offset(), ccp(-3, 4));
    EXPECT_EQ(o->child(), child);
    EXPECT_EQ(child->retainCount(), held);
}

}  // namespace
