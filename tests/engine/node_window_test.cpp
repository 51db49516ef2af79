#include <gtest/gtest.h>

#include "engine/core/CCNode.h"
#include "engine/director_fixture.h"
#include "engine/support/CGPointExtension.h"
#include "host/uikit/UITouch.h"

namespace {

using NodeWindowTest = DirectorFixture;

// Window (UI) coordinates run downwards from the top of the 320 x 480 view.
TEST_F(NodeWindowTest, WindowAndTouchConversionsGoThroughTheDirector) {
    CCNode* n = CCNode::node();
    n->setContentSize(CGSizeMake(10, 10));
    n->setAnchorPoint(ccp(0.5f, 0.5f));
    n->setPosition(ccp(100, 200));  // the node's origin is at world (95, 195)
    EXPECT_EQ(n->convertToWindowSpace(ccp(5, 5)), ccp(100, 280));

    UITouch* touch = UITouch::lqMake();
    touch->lqBegin(nullptr, ccp(100, 280), 0, 1);
    EXPECT_EQ(n->convertTouchToNodeSpace(touch), ccp(5, 5));
    EXPECT_EQ(n->convertTouchToNodeSpaceAR(touch), ccp(0, 0));
    touch->lqMove(ccp(103, 276), 0.1);
    EXPECT_EQ(n->convertTouchToNodeSpaceAR(touch), ccp(3, 4));
    touch->release();
}

}  // namespace
