// The tournament service's notices come when the roll ends and when the game
// ends, the moments a player reads the clock: placed as the game places
// them, they cover none of the play scenes' labels, buttons or dialog, on
// every device profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Common/GameUtils.h"
#include "Classes/Views/GameSceneCalls.h"
#include "Classes/Views/MenuSceneCalls.h"
#include "Classes/Views/PlayView.h"
#include "Classes/Views/SmokingView.h"
#include "Classes/Views/ViewSupport.h"
#include "engine/core/CCScene.h"
#include "engine/core/ccMacros.h"
#include "engine/director_fixture.h"
#include "engine/labels/CCLabelTTF.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/resource_fixture.h"
#include "engine/sprites/CCSprite.h"
#include "engine/textures/CCTextureCache.h"
#include "host/foundation/NSUserDefaults.h"
#include "host/gamekit/lqGameKit.h"
#include "host/uikit/UIDevice.h"
#include "host/uikit/UIImage.h"
#include "host/uikit/UIImageView.h"
#include "host/uikit/UIScreen.h"
#include "services/LQTournamentNotificationNode.h"
#include "support/game_network.h"
#include "support/temp_dir.h"

namespace {

struct Item {
    std::string what;
    CGRect rect;  // world points
};

CGRect worldRect(CCNode* n) {
    // The transforms work in pixels.
    CGSize size = n->contentSizeInPixels();
    float s = 1 / CC_CONTENT_SCALE_FACTOR();
    return CGRectApplyAffineTransform(
        CGRectApplyAffineTransform(CGRectMake(0, 0, size.width, size.height), n->nodeToWorldTransform()),
        CGAffineTransformMake(s, 0, 0, s, 0, 0));
}

bool shown(CCNode* n) {
    for (; n; n = n->parent())
        if (!n->visible()) return false;
    return true;
}

// Every label, button item and the dialog box under the layer, shown or not
// (a hidden one may be shown while a notice stands).
void collect(CCNode* n, bool onlyShown, std::vector<Item>& out) {
    if (!n->children()) return;
    for (uint32_t i = 0; i < n->children()->count(); ++i) {
        CCNode* c = static_cast<CCNode*>(n->children()->objectAtIndex(i));
        if (!onlyShown || shown(c)) {
            if (auto* label = dynamic_cast<CCLabelTTF*>(c))
                out.push_back({"label \"" + label->string() + "\"", worldRect(c)});
            if (dynamic_cast<CCMenuItem*>(c)) out.push_back({"button", worldRect(c)});
        }
        collect(c, onlyShown, out);
    }
}

std::string str(CGRect r) {
    char b[96];
    std::snprintf(b, sizeof b, "(%.1f, %.1f, %.1f x %.1f)", r.origin.x, r.origin.y, r.size.width, r.size.height);
    return b;
}

class NoticePlacement : public DirectorFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        useFreshGameState(dir.path());
        setGameSoundCalls(GameSoundCalls{[](const std::string&) {}, [](const std::string&) {}, [] {}, [](bool) {}});
        setMenuSceneCalls(MenuSceneCalls{[](bool) {}, [] {}, [] {}});
        setGameSceneCalls(GameSceneCalls{[] {}, [](const std::string&) {}, [](int) {}});
        ASSERT_TRUE(lqSelectDeviceProfile(GetParam()));
        game = Ref<GameUtils>::adopt(GameUtils::alloc_init());
        g_GameUtils = game;
        game->setBGuide(false);
        game->setBClock(true);
        CGRect b = UIScreen::mainScreen()->bounds();
        float scale = UIScreen::mainScreen()->scale();
        makeView(CGSizeMake(b.size.height, b.size.width), scale);
        director->setContentScaleFactor(scale);

        // As the application installs it.
        LQTournamentNotificationNode::purgeSharedNode();
        node = LQTournamentNotificationNode::sharedNode();
        director->setNotificationNode(node);
        node->setNoticePosition(kLQNoticePositionTop);
        keepNoticesClearOfPlayControls(node);
    }
    void TearDown() override {
        director->setNotificationNode(nullptr);
        LQTournamentNotificationNode::purgeSharedNode();
        DirectorFixture::TearDown();
        settleGameNetwork();
        g_GameUtils = nullptr;
        game = nullptr;
        CCTextureCache::purgeSharedTextureCache();
        UIImage::clearNamedImageCache();
        setGameSceneCalls({});
        setMenuSceneCalls({});
        setGameSoundCalls({});
        NSUserDefaults::resetStandardUserDefaults();
        lqSetConfigDirectory("");
        lqGameKitReset();
        lqSelectDeviceProfile("phone");
    }

    template <class T>
    T* show() {
        T* layer = T::node();
        CCScene* scene = CCScene::node();
        scene->addChild(layer, 0);
        director->runWithScene(scene);
        refresh(2);
        return layer;
    }

    void notice(const std::string& text, LQNoticeKind kind) {
        node->tournamentShowNotice({text, kind});
        refresh(1);
    }

    // Every notice on screen lies inside the window and clear of every item.
    void expectClear(const std::vector<Item>& items) {
        CGSize win = director->winSize();
        std::vector<CCSprite*> sprites = node->noticeSprites();
        ASSERT_FALSE(sprites.empty());
        for (CCSprite* s : sprites) {
            CGRect r = worldRect(s);
            EXPECT_TRUE(r.origin.x >= 0 && r.origin.y >= 0 && r.origin.x + r.size.width <= win.width &&
                        r.origin.y + r.size.height <= win.height)
                << "a notice at " << str(r) << " leaves the window";
            for (const Item& it : items)
                EXPECT_FALSE(CGRectIntersectsRect(r, it.rect))
                    << "a notice at " << str(r) << " covers the " << it.what << " at " << str(it.rect);
        }
    }

    lqtest::ResourceDir resources{LQ_RESOURCE_DIR};
    TempDir dir;
    Ref<GameUtils> game;
    LQTournamentNotificationNode* node = nullptr;
};

TEST_P(NoticePlacement, RollEndNoticeLeavesTheClockButtonsAndDialogInView) {
    PlayView* p = show<PlayView>();
    ASSERT_TRUE(p->timeLabel() && p->timeLabel()->visible());
    // The roll has just ended: the finish dialog asks whether to smoke.
    p->DrawMsgbox();
    notice("Player complete Rolling!", LQNoticeKind::Message);
    std::vector<Item> items = {{"finish dialog", worldRect(p->msgBox())}};
    collect(p, false, items);
    expectClear(items);

    // A second notice while the dialog is still up (the time limit running
    // out, say) takes the first one's place instead of stacking onto the dialog.
    notice("Time is up", LQNoticeKind::Message);
    ASSERT_EQ(node->noticeSprites().size(), 1u);
    expectClear(items);

    // "No": the dialog goes and the forfeit's notice shows in the same place.
    p->actionNo(nullptr);
    notice("You forfeited the tournament", LQNoticeKind::Forfeit);
    ASSERT_EQ(node->noticeSprites().size(), 1u);
    items.clear();
    collect(p, true, items);
    expectClear(items);
}

TEST_P(NoticePlacement, GameEndNoticeLeavesTheClockAndButtonsInView) {
    SmokingView* s = show<SmokingView>();
    ASSERT_TRUE(s->timeLabel() && s->timeLabel()->visible());
    notice("Tournament over: your score is 12345", LQNoticeKind::Score);
    std::vector<Item> items = {{"mark", worldRect(s->mark())}};
    collect(s, false, items);
    expectClear(items);
}

INSTANTIATE_TEST_SUITE_P(Devices, NoticePlacement, ::testing::Values("phone", "phone-retina", "phone-wide", "tablet"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
