// The tournament client's notification node, drawn by the director after
// the running scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/CCLayer.h"
#include "engine/core/CCScene.h"
#include "engine/director_fixture.h"
#include "engine/sprites/CCSprite.h"
#include "engine/textures/CCTexture2D.h"
#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSString.h"
#include "host/services/LQServiceSettings.h"
#include "host/services/LQTournamentClient.h"
#include "host/uikit/lqImageBuffer.h"
#include "services/LQTournamentNotificationNode.h"

namespace {

// Each test gets a fresh 480x320 view and a new shared node, because SetUp purges the node before
// fetching it and then installs it on the director.
class NotificationNode : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        makeView(CGSizeMake(480, 320));
        LQTournamentNotificationNode::purgeSharedNode();
        node = LQTournamentNotificationNode::sharedNode();
        director->setNotificationNode(node);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the node is detached from the director before the shared node
        // is purged, then the tournament client state is reset.
        director->setNotificationNode(nullptr);
        LQTournamentNotificationNode::purgeSharedNode();
        lqTournamentReset();
        DirectorFixture::TearDown();
    }

    // The kind is Message unless a test asks for Score.
    void show(const std::string& text, LQNoticeKind kind = LQNoticeKind::Message) {
        node->tournamentShowNotice({text, kind});
    }
    // The full-screen layer is solid red (200, 0, 0), so a pixel read can tell a notice box from
    // the scene.
    void runRedScene() {
        CCScene* scene = CCScene::node();
        scene->addChild(CCLayerColor::layerWithColor(ccc4(200, 0, 0, 255)));
        director->runWithScene(scene);
    }

    LQTournamentNotificationNode* node = nullptr;
};

// For each position, two notices stack away from the chosen edge. x is kMargin plus half the width
// at left, 480 minus kMargin minus half the width at right, and 240 at centre. Measured from the
// edge, notice i sits at kept + i*(height + kSpacing) + height/2, mirrored against 320 for top
// positions. The unknown position 42 lands at top centre, and an inset of -5 is kept as 0.
TEST_F(NotificationNode, NoticesStackFromTheChosenEdge) {
    constexpr float kMargin = LQTournamentNotificationNode::kEdgeMargin;
    struct Case {
        int position;
        float x;  // 0 left, 1 centre, 2 right
        bool top;
        float inset = kMargin;  // asked for
        float kept = kMargin;   // kept clear at the edge
    };
    runRedScene();
    for (const Case& c : std::vector<Case>{{kLQNoticePositionTopLeft, 0, true},
                                           {kLQNoticePositionTop, 1, true},
                                           {kLQNoticePositionTopRight, 2, true},
                                           {kLQNoticePositionBottomLeft, 0, false},
                                           {kLQNoticePositionBottom, 1, false},
                                           {kLQNoticePositionBottomRight, 2, false},
                                           {42, 1, true},
                                           // A game keeps a strip along the edge for its own controls.
                                           {kLQNoticePositionTop, 1, true, 60, 60},
                                           {kLQNoticePositionBottomRight, 2, false, 60, 60},
                                           {kLQNoticePositionTop, 1, true, -5, 0}}) {
        // Clears the previous case's notices so exactly the two shown below exist.
        node->tournamentClearNotices();
        node->setNoticePosition(c.position);
        node->setEdgeInset(c.inset);
        show("first");
        show("second, a longer one");
        refresh(1);
        std::vector<CCSprite*> sprites = node->noticeSprites();
        ASSERT_EQ(sprites.size(), 2u) << c.position;
        for (size_t i = 0; i < 2; ++i) {
            CGSize size = sprites[i]->contentSize();
            EXPECT_FLOAT_EQ(size.height, LQTournamentNotificationNode::kNoticeHeight);
            // Horizontal placement always uses kMargin; the edge inset moves notices only
            // vertically.
            float x = c.x == 0 ? kMargin + size.width / 2 : c.x == 2 ? 480 - kMargin - size.width / 2 : 240;
            float fromEdge = c.kept + static_cast<float>(i) * (size.height + LQTournamentNotificationNode::kSpacing) +
                             size.height / 2;
            EXPECT_FLOAT_EQ(sprites[i]->position().x, x) << c.position << " notice " << i;
            EXPECT_FLOAT_EQ(sprites[i]->position().y, c.top ? 320 - fromEdge : fromEdge) << c.position << " " << i;
        }
        // Width grows with the text while height stays fixed, so the longer second notice is
        // wider.
        EXPECT_LT(sprites[0]->contentSize().width, sprites[1]->contentSize().width);
    }
}

// With a limit of three, the fourth notice pushes out the oldest, and child nodes track the shown
// notices one to one. Empty text adds nothing. Clearing removes the sprites at once, without
// waiting for a frame.
TEST_F(NotificationNode, AtMostThreeShowAndClearingRemovesThemAll) {
    runRedScene();
    for (const char* t : {"one", "two", "three", "four"}) show(t);
    refresh(1);
    EXPECT_EQ(node->noticeTexts(), std::vector<std::string>({"two", "three", "four"}));
    EXPECT_EQ(node->children()->count(), 3u);
    show("");  // nothing to show
    EXPECT_EQ(node->noticeTexts().size(), 3u);
    node->tournamentClearNotices();
    EXPECT_TRUE(node->noticeTexts().empty());
    EXPECT_EQ(node->children()->count(), 0u);
    refresh(1);
    EXPECT_EQ(node->children()->count(), 0u);

    // A lower limit drops the oldest at once and keeps the newest from then on;
    // it never goes below one.
    for (const char* t : {"one", "two", "three"}) show(t);
    // Lowering the limit to 2 drops "one" immediately. A limit of 0 then acts as 1, so "four"
    // replaces "three".
    node->setMaxNotices(2);
    EXPECT_EQ(node->noticeTexts(), std::vector<std::string>({"two", "three"}));
    node->setMaxNotices(0);
    show("four");
    refresh(1);
    EXPECT_EQ(node->noticeTexts(), std::vector<std::string>({"four"}));
    EXPECT_EQ(node->children()->count(), 1u);
}

// The notice's lifetime follows the fixture clock even with the director paused. The advance stops
// 1/60 s short of halfway through the fade, so opacity is near 128 (half of 255), within 2. One
// more fade length plus 30 frames removes the notice and its child.
TEST_F(NotificationNode, NoticesFadeAndGoOnTimeEvenWhileTheDirectorIsPaused) {
    runRedScene();
    show("fading");
    refresh(1);
    ASSERT_EQ(node->noticeSprites().size(), 1u);
    EXPECT_EQ(node->noticeSprites()[0]->opacity(), 255);
    director->pause();  // a dashboard is open: frames are still drawn, fewer of them
    clock.advance(LQTournamentNotificationNode::kNoticeDuration - LQTournamentNotificationNode::kFadeDuration / 2 -
                  1 / 60.0);
    refresh(1);
    ASSERT_EQ(node->noticeSprites().size(), 1u);
    EXPECT_NEAR(node->noticeSprites()[0]->opacity(), 128, 2);
    clock.advance(LQTournamentNotificationNode::kFadeDuration);
    refresh(30);
    EXPECT_TRUE(node->noticeTexts().empty());
    EXPECT_EQ(node->children()->count(), 0u);
    director->resume();
}

// Samples the framebuffer 2 points inside the first notice's left edge: a red value below 100
// shows the dark box drawn over the scene. At (240, 200), away from the notices, the scene's red
// 200 and green 0 show through.
TEST_F(NotificationNode, NoticesAreDrawnAboveTheScene) {
    runRedScene();
    show("Ann complete Rolling!");
    show("Tournament over: your score is 42", LQNoticeKind::Score);
    refresh(1);
    const lqImageBuffer& frame = view->layerContents();
    CCSprite* first = node->noticeSprites().at(0);
    // Frame rows run top first; the first notice's box sits 8 points below the top edge.
    int y = static_cast<int>(320 - first->position().y);
    int x = static_cast<int>(first->position().x - first->contentSize().width / 2 + 2);
    const uint8_t* box = frame.at(x, y);
    EXPECT_LT(box[0], 100);  // the dark box, not the red scene
    const uint8_t* scene = frame.at(240, 200);
    EXPECT_EQ(scene[0], 200);
    EXPECT_EQ(scene[1], 0);
}

// At scale factor 2, the sprite keeps kNoticeHeight in points while its texture holds twice that
// height in pixels.
TEST_F(NotificationNode, OnAHighResolutionScreenNoticesKeepTheirSizeInPoints) {
    makeView(CGSizeMake(480, 320), 2);
    director->setContentScaleFactor(2);
    runRedScene();
    show("sharp");
    refresh(1);
    ASSERT_EQ(node->noticeSprites().size(), 1u);
    CCSprite* s = node->noticeSprites()[0];
    EXPECT_FLOAT_EQ(s->contentSize().height, LQTournamentNotificationNode::kNoticeHeight);
    EXPECT_FLOAT_EQ(s->texture()->contentSizeInPixels().height, 2 * LQTournamentNotificationNode::kNoticeHeight);
}

// Initializing the client copies settings.noticePosition onto the node. A notification whose "aps"
// dictionary holds an "alert" string and which also has a "tournament" key is shown as a notice
// with that text. clearAndDismissNotices then empties the node.
TEST_F(NotificationNode, TheClientShowsItsNoticesThroughTheNode) {
    LQTournamentSettings settings;
    settings.noticePosition = kLQNoticePositionBottom;
    LQTournamentDelegate nobody;
    ASSERT_TRUE(LQTournamentClient::sharedClient()->initializeWithGameKey(kTournamentGameKey, settings, &nobody, node));
    EXPECT_EQ(node->noticePosition(), kLQNoticePositionBottom);
    NSMutableDictionary* aps = NSMutableDictionary::dictionary();
    aps->setObject(NSString::stringWithString("Bo complete Rolling!"), "alert");
    NSMutableDictionary* n = NSMutableDictionary::dictionary();
    n->setObject(aps, "aps");
    n->setObject(NSDictionary::dictionary(), "tournament");
    LQTournamentClient::sharedClient()->handleNotification(n);
    EXPECT_EQ(node->noticeTexts(), std::vector<std::string>({"Bo complete Rolling!"}));
    LQTournamentClient::sharedClient()->clearAndDismissNotices();
    EXPECT_TRUE(node->noticeTexts().empty());
}

}  // namespace
