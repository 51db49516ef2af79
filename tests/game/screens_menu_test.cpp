/*
 * Checks the menu, settings and score screens on the phone, tablet and wide profiles: where each
 * node stands and what a tap on it logs or switches. The Screens fixture gives each test a fresh
 * game state in a temporary directory, silent sound calls and menu calls that append to `log`. A
 * test calls `start` first, which picks the profile, installs a new GameUtils as `g_GameUtils` and
 * makes the landscape view, then `show` to run one layer. `tap` sends one touch's begin and end
 * straight to the touch dispatcher, and TearDown resets every global that SetUp and `start`
 * changed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Common/GameUtils.h"
#include "Classes/Views/MainView.h"
#include "Classes/Views/MenuSceneCalls.h"
#include "Classes/Views/ScoreView.h"
#include "Classes/Views/SettingView.h"
#include "engine/core/CCTouchDispatcher.h"
#include "engine/director_fixture.h"
#include "engine/labels/CCLabelTTF.h"
#include "engine/resource_fixture.h"
#include "engine/transitions/CCTransition.h"
#include "host/foundation/NSNotificationCenter.h"
#include "host/foundation/NSSet.h"
#include "host/foundation/NSUserDefaults.h"
#include "host/gamekit/GameKit.h"
#include "host/gamekit/lqGameKit.h"
#include "host/uikit/UIDevice.h"
#include "host/uikit/UIEvent.h"
#include "host/uikit/UIScreen.h"
#include "host/uikit/UITouch.h"
#include "host/uikit/lqImageBuffer.h"
#include "support/game_network.h"
#include "support/temp_dir.h"

namespace {

// Counts the notifications it observes.
class Watcher : public NSObject {
public:
    void seen(NSObject*) { ++count; }
    int count = 0;
};

// The game state on a temporary store, a landscape 480 x 320 view (or the
// device profile's), and the delegate's calls noted.
class Screens : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        useFreshGameState(dir.path());
        // Sound calls do nothing, so the screens can play sounds while the tests run without
        // audio.
        setGameSoundCalls(GameSoundCalls{[](const std::string&) {}, [](const std::string&) {}, [] {}, [](bool) {}});
        MenuSceneCalls calls;
        // The banner's position is logged, so a test can check which banner a screen asks for.
        calls.showBannerAdView = [this](bool top) { log.push_back(top ? "banner top" : "banner bottom"); };
        calls.showFreeApps = [this] { log.push_back("free apps"); };
        calls.showMoreApps = [this] { log.push_back("more apps"); };
        setMenuSceneCalls(std::move(calls));
    }
    void TearDown() override {
        // Each global goes back to its default, the profile included, so the next test begins from
        // the same state.
        fingers.clear();
        DirectorFixture::TearDown();
        settleGameNetwork();
        g_GameUtils = nullptr;
        game = nullptr;
        setMenuSceneCalls({});
        setGameSoundCalls({});
        NSUserDefaults::resetStandardUserDefaults();
        lqSetConfigDirectory("");
        lqGameKitReset();
        lqSelectDeviceProfile("phone");
    }
    // The game state for a device profile, on a landscape view of its screen.
    void start(const std::string& profile = "phone") {
        // A failed ASSERT in this helper returns only from `start`, and the calling test keeps
        // running.
        ASSERT_TRUE(lqSelectDeviceProfile(profile));
        game = Ref<GameUtils>::adopt(GameUtils::alloc_init());
        g_GameUtils = game;
        CGRect b = UIScreen::mainScreen()->bounds();
        // Width and height are swapped to make the view landscape; a 320 x 480 screen gives a 480
        // x 320 view.
        makeView(CGSizeMake(b.size.height, b.size.width));
    }
    template <class T>
    T* show() {
        T* layer = T::node();
        CCScene* scene = CCScene::node();
        scene->addChild(layer, 0);
        director->runWithScene(scene);
        // Two frames are drawn before the layer is returned, so the checks see it after it has
        // been drawn.
        refresh(2);
        return layer;
    }
    // GL points of the landscape view (y upward).
    void tap(CGPoint p) {
        // The dispatcher takes y downward, so the point is flipped; on the 480 x 320 view, y = 35
        // becomes 285.
        float h = director->winSize().height;
        Ref<UITouch> t = Ref<UITouch>::adopt(UITouch::lqMake());
        t->lqBegin(nullptr, CGPointMake(p.x, h - p.y), 0, 1);
        // Each touch is kept in `fingers` until TearDown, so it stays referenced after this call
        // returns.
        fingers.push_back(t);
        Ref<UIEvent> event = Ref<UIEvent>::adopt(UIEvent::lqMake());
        CCTouchDispatcher* d = CCTouchDispatcher::sharedDispatcher();
        // Began and ended arrive with the same event and no frame drawn between them.
        d->touchesBegan(NSSet::setWithObject(t.get()), event);
        d->touchesEnded(NSSet::setWithObject(t.get()), event);
    }
    void savePNG(const std::string& name) {
        std::string path = ::testing::TempDir() + name;
        // The drawn frame goes to gtest's temporary directory, and the expectation fails if the
        // write fails.
        EXPECT_TRUE(lqWritePNGFile(view->layerContents(), path));
    }
    // Counts the layer's children at z-order 1, which the smoke tests count as puffs.
    int puffs(CCNode* layer) {
        int n = 0;
        for (uint32_t i = 0; i < layer->children()->count(); ++i)
            if (static_cast<CCNode*>(layer->children()->objectAtIndex(i))->zOrder() == 1) ++n;
        return n;
    }

    lqtest::ResourceDir resources{LQ_RESOURCE_DIR};
    TempDir dir;
    Ref<GameUtils> game;
    std::vector<std::string> log;
    std::vector<Ref<UITouch>> fingers;
};

void expectAt(CCNode* node, float x, float y) {
    // A null node ends only this helper; the test goes on.
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->position().x, x);
    EXPECT_FLOAT_EQ(node->position().y, y);
}

TEST_F(Screens, MainMenuLayoutOnPhoneAndTablet) {
    struct Case {
        const char* profile;
        float s, ox, oy, w, h;
    };
    // Tablet values, traced for the settings button: 40 * 2 + 32 = 112 across and 35 * 2 + 64 =
    // 134 up.
    for (const Case& c : {Case{"phone", 1, 0, 0, 480, 320}, Case{"tablet", 2, 32, 64, 1024, 768}}) {
        SCOPED_TRACE(c.profile);
        start(c.profile);
        log.clear();
        MainView* m = show<MainView>();
        // Showing the menu asks for one banner, at the bottom.
        EXPECT_EQ(log, std::vector<std::string>{"banner bottom"});
        expectAt(m->background(), c.w / 2, c.h / 2);
        expectAt(m->title(), c.w / 2, 240 * c.s + c.oy);
        expectAt(m->btnRoll(), c.w / 4, 160 * c.s + c.oy);
        expectAt(m->btnSmoke(), c.w / 4, 95 * c.s + c.oy);
        expectAt(m->btnScore(), 3 * c.w / 4, 160 * c.s + c.oy);
        expectAt(m->btnSetting(), 40 * c.s + c.ox, 35 * c.s + c.oy);
        expectAt(m->btnMore(), 440 * c.s + c.ox, 35 * c.s + c.oy);
        for (CCNode* b : {static_cast<CCNode*>(m->btnRoll()), static_cast<CCNode*>(m->btnMore())})
            EXPECT_EQ(b->zOrder(), 10);
        EXPECT_EQ(puffs(m), 1);
        savePNG(std::string("main_menu_") + c.profile + ".png");
        // The loop ends the director, drains the pool and clears the globals here, because `start`
        // runs again for the next profile within the same test.
        director->end();
        refresh(1);
        pool.drain();
        settleGameNetwork();
        g_GameUtils = nullptr;
        game = nullptr;
    }
}

TEST_F(Screens, WideScreenMovesMoreButtonAndToggles) {
    start("phone-wide");
    MainView* m = show<MainView>();
    // On the 568-wide screen More stands at 528 rather than 440.
    expectAt(m->btnMore(), 528, 35);
    director->end();
    // The menu's director is ended and one frame is drawn before the settings layer is shown.
    refresh(1);
    SettingView* v = show<SettingView>();
    // On and off stay 63 points apart, both moved to the right.
    expectAt(v->btnGuideOn(), 370.336f, 184);
    expectAt(v->btnGuideOff(), 433.336f, 184);
    expectAt(v->btnClockOn(), 370.336f, 114);
    expectAt(v->btnClockOff(), 433.336f, 114);
}

TEST_F(Screens, SmokeRisesOncePerSecondAndEachPuffLivesSixSeconds) {
    start();
    MainView* m = show<MainView>();
    // The first puff exists as soon as the menu is shown, and one more appears after 60 frames.
    EXPECT_EQ(puffs(m), 1);
    refresh(60);
    EXPECT_EQ(puffs(m), 2);
    refresh(60 * 8);
    // One puff a second, each gone after 6 s: six or seven alive.
    EXPECT_GE(puffs(m), 6);
    EXPECT_LE(puffs(m), 7);
}

TEST_F(Screens, MainMenuButtons) {
    start();
    Ref<Watcher> multi = Ref<Watcher>::adopt(new Watcher);
    Ref<Watcher> single = Ref<Watcher>::adopt(new Watcher);
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    center->addObserver(multi, lq_selector(Watcher, seen), "startMultiPlayerGame", nullptr);
    center->addObserver(single, lq_selector(Watcher, seen), "startSinglePlayerGame", nullptr);
    MainView* m = show<MainView>();
    log.clear();

    // Each tap lands on the button's position point.
    tap(m->btnRoll()->position());
    EXPECT_EQ(multi->count, 1);
    EXPECT_EQ(single->count, 0);  // the game starts only from the service's callback

    tap(m->btnSmoke()->position());
    tap(m->btnMore()->position());
    // Smoke and More both ask for free apps.
    EXPECT_EQ(log, (std::vector<std::string>{"free apps", "free apps"}));

    tap(m->btnSetting()->position());
    refresh(1);
    // One frame after the tap the running scene is a fade; 70 frames later the settings layer is
    // shown.
    EXPECT_NE(dynamic_cast<CCTransitionFade*>(director->runningScene()), nullptr);
    refresh(70);
    CCScene* now = director->runningScene();
    ASSERT_NE(now, nullptr);
    EXPECT_NE(dynamic_cast<SettingView*>(static_cast<CCNode*>(now->children()->objectAtIndex(0))), nullptr);
    // The menu is gone and observes nothing more.
    pool.drain();
    center->postNotificationName("startMultiPlayerGame", nullptr);
    // The count rises only by this direct post.
    EXPECT_EQ(multi->count, 2);
    center->removeObserver(multi);
    center->removeObserver(single);
}

TEST_F(Screens, SettingsTogglesFollowTheSwitches) {
    start();
    // Guide on and clock off make GuideOn and ClockOff the lit buttons at the start.
    game->setBGuide(true);
    game->setBClock(false);
    SettingView* v = show<SettingView>();
    savePNG("settings.png");
    // Lit ("sel" image, state NO) stands for the value; only the lit one takes touches.
    EXPECT_FALSE(v->btnGuideOn()->state());
    EXPECT_TRUE(v->btnGuideOn()->isTouchEnabled());
    EXPECT_TRUE(v->btnGuideOff()->state());
    EXPECT_FALSE(v->btnGuideOff()->isTouchEnabled());
    EXPECT_TRUE(v->btnClockOn()->state());
    EXPECT_FALSE(v->btnClockOff()->state());
    EXPECT_TRUE(v->btnClockOff()->isTouchEnabled());

    tap(v->btnGuideOff()->position());  // unlit: nothing
    EXPECT_TRUE(game->bGuide());
    EXPECT_TRUE(v->btnGuideOff()->state());

    // Tapping the lit button flips its switch, and then the other button of the pair becomes the
    // lit one.
    tap(v->btnGuideOn()->position());
    EXPECT_FALSE(game->bGuide());
    EXPECT_TRUE(v->btnGuideOn()->state());
    EXPECT_FALSE(v->btnGuideOn()->isTouchEnabled());
    EXPECT_FALSE(v->btnGuideOff()->state());
    EXPECT_TRUE(v->btnGuideOff()->isTouchEnabled());

    tap(v->btnGuideOff()->position());
    EXPECT_TRUE(game->bGuide());
    EXPECT_FALSE(v->btnGuideOn()->state());

    // Clock was off, so ClockOff is lit; the tap turns the clock on and lights ClockOn.
    tap(v->btnClockOff()->position());
    EXPECT_TRUE(game->bClock());
    tap(v->btnClockOn()->position());
    EXPECT_FALSE(game->bClock());

    auto* more = dynamic_cast<BsButton*>(v->getChildByTag(100));
    ASSERT_NE(more, nullptr);
    // On the phone, More Apps stands at (60, 296).
    expectAt(more, 60, 296);
    log.clear();
    tap(more->position());
    EXPECT_EQ(log, std::vector<std::string>{"free apps"});

    tap(v->btnBack()->position());
    refresh(60);
    CCScene* now = director->runningScene();
    ASSERT_NE(now, nullptr);
    EXPECT_NE(dynamic_cast<MainView*>(static_cast<CCNode*>(now->children()->objectAtIndex(0))), nullptr);
}

TEST_F(Screens, ScoreScreenListsTheStoredTimes) {
    // A count of seconds is shown as hours, minutes and seconds; 3661 is 1 h, 1 min, 1 s, giving
    // "01:01:01".
    for (auto [frames, text] : std::vector<std::pair<int, std::string>>{
             {0, "00:00:00"}, {59, "00:00:59"}, {61, "00:01:01"}, {3599, "00:59:59"}, {3661, "01:01:01"}})
        EXPECT_EQ(ScoreView::timeText(frames), text) << frames;

    start();
    // Only two times are set, so the other four stay at 0 in the fresh state.
    game->setNRollTime(125);
    game->setNBestRollSmoke(3661);
    ScoreView* v = show<ScoreView>();
    savePNG("scores.png");
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < v->children()->count(); ++i)
        if (auto* l = dynamic_cast<CCLabelTTF*>(static_cast<CCNode*>(v->children()->objectAtIndex(i)))) {
            texts.push_back(l->string());
            // The roll time's label stands top left, and the best roll-and-smoke label bottom
            // right.
            if (l->string() == "00:02:05") expectAt(l, 174, 208);
            if (l->string() == "01:01:01") expectAt(l, 425, 106);
        }
    // Labels come in child order: the roll time first and the best roll-and-smoke time last.
    EXPECT_EQ(texts,
              (std::vector<std::string>{"00:02:05", "00:00:00", "00:00:00", "00:00:00", "00:00:00", "01:01:01"}));
    auto* more = dynamic_cast<BsButton*>(v->getChildByTag(100));
    ASSERT_NE(more, nullptr);
    log.clear();
    tap(more->position());
    // On the score screen More asks for "more apps", not "free apps" as on the menu and settings
    // screens.
    EXPECT_EQ(log, std::vector<std::string>{"more apps"});
}

}  // namespace
