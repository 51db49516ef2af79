/*
 * Tests the game-state object GameUtils: its defaults on an empty store, how scores, times and
 * settings reach the on-disk store and come back on a later launch, the sound switch, layout per
 * device profile, the game network's leaderboard and achievement screens, and what happens to
 * network answers once the object is released. Each GameState-based test points the store at its
 * own temporary directory and turns sound calls into strings in a list. Its TearDown settles the
 * game network before the game state is released, then resets the defaults, the game-kit state,
 * the device profile and the system version, so the next test starts again on a phone with 4.3.
 * GameScreens adds a landscape window and a delegate that returns it, and GameStateOnDirector
 * builds the same game state on a director fixture instead.
 */
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Common/GameUtils.h"
#include "Classes/GameCenter/GCViewController.h"
#include "engine/director_fixture.h"
#include "host/backends/lqTouchInput.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSNumber.h"
#include "host/foundation/NSPropertyList.h"
#include "host/foundation/NSUserDefaults.h"
#include "host/gamekit/GameKit.h"
#include "host/gamekit/lqGameKitScreen.h"
#include "host/uikit/UIAlertView.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIDevice.h"
#include "host/uikit/UIScreen.h"
#include "host/uikit/UIWindow.h"
#include "support/game_network.h"
#include "support/held_queues.h"
#include "support/landscape_window.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

// The twelve keys expected in the store file after writeEnvironment; the round-trip test compares
// them sorted against the file's keys, so a key that is added, dropped or renamed fails there.
const std::vector<std::string> kStoredKeys = {
    "Sound Enable", "Select Level", "High Score",       "Average Score",   "Recent Score",     "Play Count",
    "Roll Score",   "Smoke Score",  "Roll Smoke Score", "High Roll Score", "High Smoke Score", "High Roll Smoke Score",
};

// The game state on a store in a temporary directory, a memory-only game
// network, and sound calls that are only noted.
class GameState : public ::testing::Test {
protected:
    // useFreshGameState comes first so that make() later reads the store in this test's own
    // directory; each sound callback appends a fixed string, and the sound tests compare that list
    // exactly and in order.
    void SetUp() override {
        useFreshGameState(dir.path());
        GameSoundCalls calls;
        calls.playEffect = [this](const std::string& f) { sounds.push_back("effect " + f); };
        calls.playBackgroundMusic = [this](const std::string& f) { sounds.push_back("music " + f); };
        calls.stopBackgroundMusic = [this] { sounds.push_back("stop music"); };
        calls.setMute = [this](bool m) { sounds.push_back(m ? "mute" : "unmute"); };
        setGameSoundCalls(std::move(calls));
    }
    // Settling first lets pending network answers land while the game state still exists; only
    // then are both references dropped, and the store, the game kit, the profile and the version
    // go back to the phone on 4.3 that tests changing them rely on.
    void TearDown() override {
        settleGameNetwork();
        g_GameUtils = nullptr;
        game = nullptr;
        setGameSoundCalls({});
        NSUserDefaults::resetStandardUserDefaults();
        lqSetConfigDirectory("");
        lqGameKitReset();
        lqSelectDeviceProfile("phone");
        lqSetSystemVersion("4.3");
    }

    // adopt takes over the reference alloc_init returns, so `game` owns the object and g_GameUtils
    // points at the same one; the returned pointer stays valid only while `game` holds it, which
    // is why a second launch first clears `game`.
    GameUtils* make() {
        game = Ref<GameUtils>::adopt(GameUtils::alloc_init());
        g_GameUtils = game;
        return game;
    }

    // The stored file as a fresh read sees it.
    NSDictionary* storedFile() { return lqDictionaryWithContentsOfFile(dir.file("defaults.plist")); }

    // Declared first, the pool is destroyed last, after game, sounds and dir, so objects
    // autoreleased during the test are drained once the game state has gone.
    NSAutoreleasePool pool;
    TempDir dir;
    std::vector<std::string> sounds;
    // Cleared in TearDown, and in tests that simulate a second launch, to release the game state.
    Ref<GameUtils> game;
};

// On an empty store sound and guide start on, the clock and the roll flag start off, the animation
// interval is 60 and every counter is zero; at the default version 4.3 both the view controller
// and the network manager exist.
TEST_F(GameState, FirstLaunchOnAnEmptyStore) {
    GameUtils* g = make();
    EXPECT_TRUE(g->isSound());
    EXPECT_TRUE(g->bGuide());
    EXPECT_FALSE(g->bClock());
    EXPECT_FALSE(g->bFromRoll());
    EXPECT_EQ(g->animationInterval(), 60.0f);
    for (int v : {g->selectLevel(), g->highScore(), g->averageScore(), g->recentScore(), g->countPlay(), g->nRollTime(),
                  g->nSmokeTime(), g->nRollSmoke(), g->nBestRollTime(), g->nHiSmokeTime(), g->nBestRollSmoke(),
                  g->possibleLevel()})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(g->currentLeaderBoard(), "com.vendramix.Lanternquest.Leaderboard");
    EXPECT_NE(g->viewController2(), nullptr);
    EXPECT_NE(g->gameCenterManager(), nullptr);
    // Nothing is written until the application asks.
    EXPECT_TRUE(dir.entries().empty());
}

// The same object writes everything with writeEnvironment; a second object created after a reset
// of the defaults must read the same values from the file.
TEST_F(GameState, SettingsAndTimesRoundTripThroughTheStoreUnderTheirKeys) {
    {
        GameUtils* g = make();
        g->setSound(false);
        g->SetRollTime(900);
        g->SetSmokeTime(1500);
        g->SetRollSmokeTime(2400);
        g->SetRollTime(1000);  // last 1000, best stays 900
        g->setSelectLevel(3);
        g->setHighScore(40);
        g->setAverageScore(20);
        g->writeEnvironment();
    }
    NSDictionary* file = storedFile();
    ASSERT_NE(file, nullptr);
    // The keys are sorted on both sides because the test does not depend on the order in which
    // allKeys returns them.
    std::vector<std::string> keys = file->allKeys();
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> expected = kStoredKeys;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
    // The sound switch is stored as a boolean number, not as an integer.
    EXPECT_EQ(file->objectForKeyOfClass<NSNumber>("Sound Enable")->kind(), NSNumber::Kind::Bool);
    EXPECT_EQ(file->objectForKeyOfClass<NSNumber>("Roll Score")->intValue(), 1000);
    EXPECT_EQ(file->objectForKeyOfClass<NSNumber>("High Roll Score")->intValue(), 900);

    // A later launch reads them all back; the switches that are not stored start afresh.
    settleGameNetwork();
    // Dropping the game and resetting the standard defaults makes the next make() read the file
    // from disk and not defaults held in memory.
    game = nullptr;
    NSUserDefaults::resetStandardUserDefaults();
    GameUtils* g = make();
    EXPECT_FALSE(g->isSound());
    EXPECT_EQ(g->nRollTime(), 1000);
    EXPECT_EQ(g->nBestRollTime(), 900);
    EXPECT_EQ(g->nSmokeTime(), 1500);
    // Only one smoke time was given, so the best smoke time is that same 1500; the same holds for
    // roll plus smoke at 2400.
    EXPECT_EQ(g->nHiSmokeTime(), 1500);
    EXPECT_EQ(g->nRollSmoke(), 2400);
    EXPECT_EQ(g->nBestRollSmoke(), 2400);
    EXPECT_EQ(g->selectLevel(), 3);
    EXPECT_EQ(g->highScore(), 40);
    EXPECT_EQ(g->averageScore(), 20);
    EXPECT_TRUE(g->bGuide());
    EXPECT_FALSE(g->bClock());
}

// Whatever changes a stored value is on its way to the disk at once, and the
// main thread does not write it: a run that ends without a quit keeps it,
// and no frame waits for the disk.
TEST_F(GameState, EveryChangeOfAStoredValueIsWrittenWithoutAQuit) {
    // Each change has a name for the trace, the call that makes it and the subset of stored
    // numbers it must leave behind; keys not listed are not checked.
    struct Change {
        const char* name;
        std::function<void(GameUtils*)> make;
        std::map<std::string, long long> stored;
    };
    // All changes run in order on one game state, so the expected values build on earlier ones:
    // the slower roll of 1000 comes after 900 and keeps High Roll Score at 900, and the score of
    // 40 is the first play, so Play Count is 1 and the high and average scores are both 40.
    const std::vector<Change> changes = {
        {"a roll", [](GameUtils* g) { g->SetRollTime(900); }, {{"Roll Score", 900}, {"High Roll Score", 900}}},
        {"a smoke", [](GameUtils* g) { g->SetSmokeTime(1500); }, {{"Smoke Score", 1500}, {"High Smoke Score", 1500}}},
        {"a roll and smoke",
         [](GameUtils* g) { g->SetRollSmokeTime(2400); },
         {{"Roll Smoke Score", 2400}, {"High Roll Smoke Score", 2400}}},
        {"a slower roll", [](GameUtils* g) { g->SetRollTime(1000); }, {{"Roll Score", 1000}, {"High Roll Score", 900}}},
        {"the sound switched off", [](GameUtils* g) { g->setSound(false); }, {{"Sound Enable", 0}}},
        {"a level", [](GameUtils* g) { g->setSelectLevel(3); }, {{"Select Level", 3}}},
        {"a score",
         [](GameUtils* g) { g->setRecentScore(40); },
         {{"Recent Score", 40}, {"High Score", 40}, {"Average Score", 40}, {"Play Count", 1}}},
        {"a high score set", [](GameUtils* g) { g->setHighScore(70); }, {{"High Score", 70}}},
        {"an average set", [](GameUtils* g) { g->setAverageScore(20); }, {{"Average Score", 20}}},
        {"a best time set", [](GameUtils* g) { g->setNBestRollTime(850); }, {{"High Roll Score", 850}}},
    };
    // Reads the file fresh on each call; a missing file gives an empty map and values that are not
    // numbers are skipped, so a boolean switch shows up as 0 or 1.
    auto storedNumbers = [this] {
        std::map<std::string, long long> numbers;
        if (NSDictionary* file = storedFile())
            for (const std::string& key : file->allKeys())
                if (auto* n = file->objectForKeyOfClass<NSNumber>(key)) numbers[key] = n->longLongValue();
        return numbers;
    };
    GameUtils* g = make();
    for (const Change& c : changes) {
        // Failures inside the loop carry the change's name.
        SCOPED_TRACE(c.name);
        {
            // The writer held: what the main thread did is all there is.
            HeldQueues held;
            // Both reads happen while the writer is held, so an unchanged file proves the main
            // thread itself wrote nothing.
            const auto before = storedNumbers();
            c.make(g);
            EXPECT_EQ(storedNumbers(), before) << "written on the main thread";
        }
        // Read after the block's HeldQueues has been destroyed; the test expects the held write to
        // have reached the file by then.
        const auto after = storedNumbers();
        for (const auto& [key, value] : c.stored) {
            auto it = after.find(key);
            ASSERT_NE(it, after.end()) << key;
            EXPECT_EQ(it->second, value) << key;
        }
    }
}

// The values are written directly through NSUserDefaults and synchronized to disk, then the
// defaults are reset so GameUtils reads them from the file; writeEnvironment must write them back
// as they were, with Play Count staying 9 and Average Score staying 33 instead of being
// recomputed.
TEST_F(GameState, ValuesReadAtLaunchAreWrittenBackUnchanged) {
    {
        NSUserDefaults* d = NSUserDefaults::standardUserDefaults();
        d->setInteger(2, "Select Level");
        d->setInteger(77, "High Score");
        d->setInteger(33, "Average Score");
        d->setInteger(11, "Recent Score");
        d->setInteger(9, "Play Count");
        d->setBool(true, "Sound Enable");
        ASSERT_TRUE(d->synchronize());
    }
    NSUserDefaults::resetStandardUserDefaults();
    make()->writeEnvironment();
    NSDictionary* file = storedFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->objectForKeyOfClass<NSNumber>("Select Level")->intValue(), 2);
    EXPECT_EQ(file->objectForKeyOfClass<NSNumber>("High Score")->intValue(), 77);
    EXPECT_EQ(file->objectForKeyOfClass<NSNumber>("Average Score")->intValue(), 33);
    EXPECT_EQ(file->objectForKeyOfClass<NSNumber>("Recent Score")->intValue(), 11);
    EXPECT_EQ(file->objectForKeyOfClass<NSNumber>("Play Count")->intValue(), 9);
    EXPECT_TRUE(file->objectForKeyOfClass<NSNumber>("Sound Enable")->boolValue());
}

TEST_F(GameState, ADamagedStoreStartsTheGameFromDefaults) {
    // The directory may not exist yet, so it is created before the file is written into it.
    lqMakeDirectories(dir.path(), 0700);
    // Writes only the start of a property list, a file that cannot be parsed.
    lqWriteFileAtomically(dir.file("defaults.plist"), {'<', 'p', 'l', 'i'});
    LogCapture log;
    GameUtils* g = make();
    EXPECT_TRUE(g->isSound());
    EXPECT_EQ(g->nBestRollTime(), 0);
    // Exactly one log line names the corrupt file; the game still starts with sound on and no best
    // time.
    EXPECT_EQ(log.count("defaults.plist.corrupt"), 1u);
}

// Member-function pointers let one loop run the same steps for roll, smoke and roll plus smoke.
TEST_F(GameState, BestTimesAreTheSmallestNonZeroTimes) {
    using Setter = void (GameUtils::*)(int);
    using Getter = int (GameUtils::*)() const;
    struct Kind {
        const char* name;
        Setter set;
        Getter last;
        Getter best;
    };
    const Kind kinds[] = {
        {"roll", &GameUtils::SetRollTime, &GameUtils::nRollTime, &GameUtils::nBestRollTime},
        {"smoke", &GameUtils::SetSmokeTime, &GameUtils::nSmokeTime, &GameUtils::nHiSmokeTime},
        {"roll+smoke", &GameUtils::SetRollSmokeTime, &GameUtils::nRollSmoke, &GameUtils::nBestRollSmoke},
    };
    // time given -> best after it
    const std::vector<std::pair<int, int>> steps = {{500, 500}, {600, 500}, {500, 500}, {499, 499}, {800, 499}};
    // One object runs all three kinds; each kind has its own last and best values, so the steps on
    // one do not change the others.
    GameUtils* g = make();
    for (const Kind& k : kinds) {
        // Traced: 500 is the first best; 600 is slower and leaves it; an equal 500 leaves it; 499
        // lowers it; 800 leaves 499. The last time is always the time just given.
        for (auto [time, best] : steps) {
            (g->*k.set)(time);
            EXPECT_EQ((g->*k.last)(), time) << k.name;
            EXPECT_EQ((g->*k.best)(), best) << k.name << " after " << time;
        }
    }
    // A stored best of 0 means none yet: the first time becomes the best, however large.
    g->setNBestRollTime(0);
    // With a best of 0, even 5000 becomes the best, instead of 0 staying the smaller value.
    g->SetRollTime(5000);
    EXPECT_EQ(g->nBestRollTime(), 5000);
}

TEST_F(GameState, RecentScoreKeepsCountAverageAndHighScore) {
    GameUtils* g = make();
    settleGameNetwork();  // signed in
    // Play count runs 1, 2, 3 and the high score stays at the first 10, because 4 and 7 do not
    // beat it.
    g->setRecentScore(10);
    g->setRecentScore(4);
    g->setRecentScore(7);
    EXPECT_EQ(g->recentScore(), 7);
    EXPECT_EQ(g->countPlay(), 3);
    EXPECT_EQ(g->highScore(), 10);
    EXPECT_EQ(g->averageScore(), 7);  // (10 + 4) / 2 = 7, then (7 + 2 * 7) / 3 = 7
    // A new high score is reported to the game network's leaderboard.
    settleGameNetwork();
    std::vector<lqGameKitScoreRecord> scores = lqGameKitScores("com.vendramix.Lanternquest.Leaderboard");
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0].value, 10);
}

// The sign-in starts inside make(), but its answer arrives only once the network is settled; that
// single answer, which the base game state does not handle, logs exactly one line, and it is
// logged on the main thread.
TEST_F(GameState, TheGameNetworksSignInEndsInOneMissedMethodLine) {
    LogCapture log;
    make();
    EXPECT_EQ(log.count("Missed Method"), 0u);  // not inside the call
    settleGameNetwork();
    EXPECT_TRUE(GKLocalPlayer::localPlayer()->isAuthenticated());
    EXPECT_EQ(log.count("Missed Method"), 1u);
    EXPECT_EQ(log.countOnMainThread("Missed Method"), 1u);
}

TEST_F(GameState, WithoutTheGameNetworkNoWrapperIsMade) {
    // At 4.0 the game network counts as unavailable: no manager is created, though the view
    // controller still is.
    lqSetSystemVersion("4.0");
    GameUtils* g = make();
    EXPECT_EQ(g->gameCenterManager(), nullptr);
    EXPECT_NE(g->viewController2(), nullptr);
    g->submitScore();  // no wrapper: nothing happens
    settleGameNetwork();
    // No sign-in was started, so even after settling the player is not authenticated.
    EXPECT_FALSE(GKLocalPlayer::localPlayer()->isAuthenticated());
}

TEST_F(GameState, SoundEffectsPlayOnlyWhileTheSwitchIsOn) {
    GameUtils* g = make();
    g->playSoundEffect("succes.mp3");
    g->setSound(true);  // unchanged: no call
    g->setSound(false);
    g->playSoundEffect("succes.mp3");
    g->stopBackgroundMusic();  // only while on
    g->playBackgroundMusic("theme.mp3");
    g->setSound(false);
    g->setSound(true);
    g->stopBackgroundMusic();
    // The comparison is exact and in order, so any extra or missing call fails the test.
    EXPECT_EQ(sounds, (std::vector<std::string>{"effect succes.mp3", "mute", "music theme.mp3", "mute", "unmute",
                                                "stop music"}));
}

// A stored false wins over the default of true; the empty list also shows that creating the object
// made no setMute call.
TEST_F(GameState, TheStoredSoundSwitchIsKeptWhateverItsDefault) {
    NSUserDefaults::standardUserDefaults()->setBool(false, "Sound Enable");
    GameUtils* g = make();
    EXPECT_FALSE(g->isSound());
    g->playSoundEffect("succes.mp3");
    EXPECT_TRUE(sounds.empty());
}

// A single reset_globals clears all four flags.
TEST_F(GameState, ResetGlobalsClearsTheFlags) {
    GameUtils* g = make();
    g->setGGameShouldEndAndRetun(true);
    g->setGGameSuspended(true);
    g->setGGameShouldRestart(true);
    g->setGGameIsLastManStanding(true);
    g->reset_globals();
    EXPECT_FALSE(g->gGameShouldEndAndRetun());
    EXPECT_FALSE(g->gGameSuspended());
    EXPECT_FALSE(g->gGameShouldRestart());
    EXPECT_FALSE(g->gGameIsLastManStanding());
}

// ---- Device class, layout and image names ----

struct Profile {
    // name goes to lqSelectDeviceProfile, which must accept it, and version goes to
    // lqSetSystemVersion.
    const char* name;
    const char* version;
    // The expected device class, scale and offsets; landscapeWidth is the width that fractionX and
    // wideX work against.
    bool phone;
    float scale, offsetX, offsetY;
    float landscapeWidth;
};

// Inherits GameState's store and teardown, which puts the phone and 4.3 back after every profile.
class GameLayout : public GameState, public ::testing::WithParamInterface<Profile> {};

TEST_P(GameLayout, DeviceScaleOffsetsAndLayoutRules) {
    const Profile& p = GetParam();
    ASSERT_TRUE(lqSelectDeviceProfile(p.name));
    lqSetSystemVersion(p.version);
    GameUtils* g = make();
    EXPECT_EQ(g->isIdiomphone(), p.phone);
    EXPECT_EQ(g->scale(), p.scale);
    EXPECT_EQ(g->offsetX(), p.offsetX);
    EXPECT_EQ(g->offsetY(), p.offsetY);

    // Worked tablet case with scale 2 and offsets 32 and 64: pos(100, 50) is (232, 164), len(30)
    // is 60, fractionX(0.25) on 1024 is 256, and moreButton(60, 296) is (120, 720) because it adds
    // twice the Y offset and no X offset.
    CGPoint at = layout::pos(100, 50);
    EXPECT_EQ(at.x, 100 * p.scale + p.offsetX);
    EXPECT_EQ(at.y, 50 * p.scale + p.offsetY);
    EXPECT_EQ(layout::len(30), 30 * p.scale);
    EXPECT_EQ(layout::fractionX(0.25f), p.landscapeWidth / 4);
    EXPECT_EQ(layout::fractionX(0.75f), p.landscapeWidth * 3 / 4);
    CGPoint more = layout::moreButton(60, 296);
    EXPECT_EQ(more.x, 60 * p.scale);
    EXPECT_EQ(more.y, 296 * p.scale + 2 * p.offsetY);
    // wideX chooses its second value only at a landscape width of 568, so 528 for phone-wide and
    // 440 for every other profile.
    EXPECT_EQ(layout::wideX(440, 528), p.landscapeWidth == 568 ? 528 : 440);
    CGRect r = layout::viewRect(10, 20, 30, 40);
    EXPECT_EQ(r.origin.x, 10 * p.scale + p.offsetX);
    EXPECT_EQ(r.origin.y, 20 * p.scale + p.offsetY);
    EXPECT_EQ(r.size.width, 30 * p.scale);
    EXPECT_EQ(r.size.height, 40 * p.scale);

    // Phones use the plain name with .png; tablets add @2x, or _ipad when the second argument is
    // true.
    if (p.phone) {
        EXPECT_EQ(g->stringConvert("scroll"), "scroll.png");
        EXPECT_EQ(g->stringConvert("background", true), "background.png");
        EXPECT_EQ(g->stringConvert("background", false), "background.png");
    } else {
        EXPECT_EQ(g->stringConvert("scroll"), "scroll@2x.png");
        EXPECT_EQ(g->stringConvert("background", true), "background_ipad.png");
        EXPECT_EQ(g->stringConvert("background", false), "background@2x.png");
    }
}

// Failure messages name the case.
void PrintTo(const Profile& p, std::ostream* os) { *os << p.name << " on " << p.version; }

// The two tablet cases differ only in version, so the generated name has to include it;
// "phone-wide" on "6.0" becomes phone_wide_6_0, because test names allow only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Devices, GameLayout,
                         ::testing::Values(Profile{"phone", "4.3", true, 1, 0, 0, 480},
                                           Profile{"phone-retina", "4.3", true, 1, 0, 0, 480},
                                           Profile{"phone-wide", "6.0", true, 1, 0, 0, 568},
                                           Profile{"tablet", "4.3", false, 2, 32, 64, 1024},
                                           // A system that cannot tell the device class counts as a phone.
                                           Profile{"tablet", "3.1", true, 1, 0, 0, 1024}),
                         [](const auto& info) {
                             std::string n = std::string(info.param.name) + "_" + info.param.version;
                             for (char& c : n)
                                 if (c == '-' || c == '.') c = '_';
                             return n;
                         });

// ---- The leaderboard screen and the notice ----

class AppDelegateWithWindow : public UIApplicationDelegate {
public:
    // Set by GameScreens::SetUp; window() returns it so the game places its screens in the test's
    // window.
    UIWindow* win = nullptr;
    UIWindow* window() const override { return win; }
};

// SetUp builds the state, then the window, then the delegate; TearDown undoes them in reverse,
// clearing the shared application's delegate before the window closes.
class GameScreens : public GameState, protected lqtest::LandscapeWindow {
protected:
    void SetUp() override {
        GameState::SetUp();
        openWindow();
        appDelegate.win = window;
        UIApplication::sharedApplication()->setDelegate(&appDelegate);
    }
    void TearDown() override {
        UIApplication::sharedApplication()->setDelegate(nullptr);
        closeWindow();
        GameState::TearDown();
    }

    // The shared application keeps only this member's address, so TearDown clears it before the
    // fixture is destroyed.
    AppDelegateWithWindow appDelegate;
};

TEST_F(GameScreens, TheLeaderboardIsShownOverTheGameAndDoneTakesItAway) {
    GameUtils* g = make();
    settleGameNetwork();
    // A score posted and settled while signed in gives the board exactly one row, 321.
    g->setRecentScore(321);
    settleGameNetwork();
    // Counted after settling, so only the views that abrirLDB adds are compared at the end.
    const size_t before = window->subviewList().size();

    g->abrirLDB();
    UIView* host = g->viewController2()->view();
    EXPECT_EQ(host->superview(), window.get());
    EXPECT_FALSE(host->isHidden());
    auto* board = dynamic_cast<GKLeaderboardViewController*>(g->viewController2()->modalViewController());
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->category(), "com.vendramix.Lanternquest.Leaderboard");
    // The time scope is expected exactly as the game sets it.
    EXPECT_EQ(board->timeScope(), 2);
    EXPECT_EQ(board->leaderboardDelegate(), g);
    lqGameKitScreenView* screen = board->lqScreen();
    EXPECT_EQ(screen->window(), window.get());
    EXPECT_EQ(window->subviewList().back().get(), screen) << "drawn over everything else";
    ASSERT_EQ(screen->rows().size(), 1u);
    EXPECT_EQ(screen->rows()[0].second, "321");

    // Converting to a nullptr view gives window coordinates, which is what tap expects.
    CGRect done = screen->convertRectToView(screen->doneButtonFrame(), nullptr);
    tap(CGPointMake(CGRectGetMidX(done), CGRectGetMidY(done)));
    // Done dismisses the board, removes the host view from the window and hides it, leaving the
    // window as it was before.
    EXPECT_EQ(g->viewController2()->modalViewController(), nullptr);
    EXPECT_EQ(host->superview(), nullptr);
    EXPECT_TRUE(host->isHidden());
    EXPECT_EQ(window->subviewList().size(), before);

    // It opens again as often as asked.
    g->abrirLDB();
    board = dynamic_cast<GKLeaderboardViewController*>(g->viewController2()->modalViewController());
    ASSERT_NE(board, nullptr);
    // Closes the second board so that teardown starts with no screen shown.
    board->lqDone();
}

TEST_F(GameScreens, WithoutTheGameNetworkANoticeIsShownInstead) {
    // Without a manager, abrirLDB presents nothing and puts an alert on top of the window instead.
    lqSetSystemVersion("4.0");
    GameUtils* g = make();
    g->abrirLDB();
    EXPECT_EQ(g->viewController2()->modalViewController(), nullptr);
    UIAlertView* alert = dynamic_cast<UIAlertView*>(window->subviewList().back().get());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Notice");
    EXPECT_EQ(alert->message(), "Gamecenter is not available in your iOS version");
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
    CGRect ok = alert->convertRectToView(alert->lqButtonFrame(0), nullptr);
    tap(CGPointMake(CGRectGetMidX(ok), CGRectGetMidY(ok)));
    // Tapping OK removes the alert from the top of the window.
    EXPECT_EQ(dynamic_cast<UIAlertView*>(window->subviewList().back().get()), nullptr);
}

// Opens at the default 4.3 with no sign-in settled; lqDone dismisses the screen and hides the host
// view again.
TEST_F(GameScreens, TheAchievementsScreenOpensWithoutAnAvailabilityTest) {
    GameUtils* g = make();
    g->abrirACHV();
    auto* screen = dynamic_cast<GKAchievementViewController*>(g->viewController2()->modalViewController());
    ASSERT_NE(screen, nullptr);
    screen->lqDone();
    EXPECT_EQ(g->viewController2()->modalViewController(), nullptr);
    EXPECT_TRUE(g->viewController2()->view()->isHidden());
}

// ---- A game state that goes ----

// Answers every callback of the game network (the game's own answers none),
// so the next game state can show what reaches it.
class AnsweringGameUtils : public GameUtils {
public:
    std::vector<std::string> heard;
    // All bits set declares every callback answered; each override then records its name, with "
    // failed" added when an error comes with it.
    unsigned gameCenterCallbacks() const override { return ~0u; }
    void processGameCenterAuth(NSError* e) override { note("auth", e); }
    void scoreReported(NSError* e) override { note("score", e); }
    void achievementSubmitted(GKAchievement*, NSError* e) override { note("achievement", e); }

protected:
    // Protected, so the object can end only through release or a Ref.
    ~AnsweringGameUtils() override = default;

private:
    void note(const char* what, NSError* e) { heard.push_back(std::string(what) + (e ? " failed" : "")); }
};

// Where the game network's answers are when the game state goes.
enum class AnswersAt { MainQueue, NetworkThread };
// The same strings serve as test names and as printed values, so they use underscores only.
const char* answersAtName(AnswersAt a) {
    return a == AnswersAt::MainQueue ? "queued_on_the_main_thread" : "still_on_the_network_thread";
}
void PrintTo(AnswersAt a, std::ostream* os) { *os << answersAtName(a); }

class GameStateGone : public GameState, public ::testing::WithParamInterface<AnswersAt> {};

// A host or a test makes the game state again: the first one goes with its
// sign-in, a score report and an achievement load still under way.
TEST_P(GameStateGone, ItsAnswersReachNothingAndTheNextGameStateIsAnswered) {
    LogCapture log;
    // Holds the network's thread until let go (at the latest when the test ends).
    struct Gate {
        std::promise<void> promise;
        bool opened = false;
        void open() {
            if (!opened) promise.set_value();
            opened = true;
        }
        ~Gate() { open(); }
    } gate;
    // The blocking task goes onto the network's thread first, so the sign-in, score and
    // achievement requests queue behind it and their answers are still there when the first game
    // state goes.
    if (GetParam() == AnswersAt::NetworkThread) {
        std::shared_future<void> opened = gate.promise.get_future().share();
        lqGameKitPerform([opened] { opened.wait(); });
    }
    // Not adopted and not made global: the test holds the reference from alloc_init and drops it
    // with release() below.
    GameUtils* first = GameUtils::alloc_init();  // signs in
    first->setRecentScore(5);                    // a new high score is reported
    Ref<GameCenterManager> manager = first->gameCenterManager();
    ASSERT_NE(manager, nullptr);
    manager->submitAchievement(kAchievementDishwasher, 100.0);  // loads the earned ones first
    // The network is allowed to finish, but its answers only sit queued on the main thread and
    // have not yet run when the state is released.
    if (GetParam() == AnswersAt::MainQueue) {
        lqGameKitWaitUntilIdle();
        ASSERT_GT(lqMainQueuePending(), 0u);
    }

    first->release();
    EXPECT_EQ(manager->delegate(), nullptr) << "a game state that went is nobody's delegate";
    gate.open();
    // Opening the gate and settling lets every pending answer run; the three log lines show that
    // none of them reached the released object, while the one recorded score shows the request
    // itself still went through.
    settleGameNetwork();
    EXPECT_TRUE(GKLocalPlayer::localPlayer()->isAuthenticated());
    EXPECT_EQ(log.count("Missed Method"), 3u) << "sign-in, score and achievement each reach nobody";
    ASSERT_EQ(lqGameKitScores(kLeaderboardID).size(), 1u) << "the request itself was carried out";

    // Signing out makes the next object's init sign in again, so it gets an authentication answer
    // of its own.
    GKLocalPlayer::lqSignOut();
    Ref<AnsweringGameUtils> next = Ref<AnsweringGameUtils>::adopt(
        lqAllocInit<AnsweringGameUtils>([](AnsweringGameUtils* g) { return g->init(); }));
    next->setRecentScore(7);
    next->gameCenterManager()->submitAchievement(kAchievementCommis, 300.0);
    settleGameNetwork();
    // The next state hears its own three answers in order and none failed, and the log count stays
    // at 3, so nothing meant for the first object reached it.
    EXPECT_EQ(next->heard, (std::vector<std::string>{"auth", "score", "achievement"}));
    EXPECT_EQ(log.count("Missed Method"), 3u);
}

INSTANTIATE_TEST_SUITE_P(Answers, GameStateGone, ::testing::Values(AnswersAt::MainQueue, AnswersAt::NetworkThread),
                         [](const ::testing::TestParamInfo<AnswersAt>& p) { return answersAtName(p.param); });

// A screen of the game network still shown when its game state goes would
// stay over the game with a Done that reaches nobody: it is closed.
TEST_F(GameScreens, AScreenStillShownWhenTheGameStateGoesIsClosedWithIt) {
    struct Case {
        const char* name;
        void (GameUtils::*open)();
    };
    // Each case makes a new game state; the one from the previous case was released at the end of
    // its iteration.
    for (const Case& c : {Case{"leaderboard", &GameUtils::abrirLDB}, Case{"achievements", &GameUtils::abrirACHV}}) {
        GameUtils* g = make();
        settleGameNetwork();
        const size_t before = window->subviewList().size();
        (g->*c.open)();
        // Held by Ref so the screen can still be examined after its game state has gone.
        Ref<UIViewController> screen = g->viewController2()->modalViewController();
        ASSERT_NE(screen, nullptr) << c.name;
        ASSERT_GT(window->subviewList().size(), before) << c.name;

        // Clearing both references releases the game state; the screen must then be off the
        // window, with no delegate left, and held by the test alone.
        g_GameUtils = nullptr;
        game = nullptr;
        EXPECT_EQ(window->subviewList().size(), before) << c.name;
        EXPECT_EQ(screen->retainCount(), 1u) << c.name << ": only the test holds it";
        if (auto* board = dynamic_cast<GKLeaderboardViewController*>(screen.get())) {
            EXPECT_EQ(board->leaderboardDelegate(), nullptr);
            board->lqDone();
        } else if (auto* achievements = dynamic_cast<GKAchievementViewController*>(screen.get())) {
            EXPECT_EQ(achievements->achievementDelegate(), nullptr);
            achievements->lqDone();
        }
    }
}

// ---- Window geometry from the director ----

class GameStateOnDirector : public DirectorFixture {
protected:
    // The director comes up first, then the store and the game state; TearDown releases the state
    // and resets the store before it takes the director down.
    void SetUp() override {
        DirectorFixture::SetUp();
        useFreshGameState(dir.path());
        game = Ref<GameUtils>::adopt(GameUtils::alloc_init());
        g_GameUtils = game;
    }
    void TearDown() override {
        settleGameNetwork();
        g_GameUtils = nullptr;
        game = nullptr;
        NSUserDefaults::resetStandardUserDefaults();
        lqSetConfigDirectory("");
        lqGameKitReset();
        DirectorFixture::TearDown();
    }

    TempDir dir;
    Ref<GameUtils> game;
};

// center is half of winSize; ccpConvert keeps x and measures y from the top, so (12, 100) on a
// window 320 points high becomes (12, 220).
TEST_F(GameStateOnDirector, BackgroundsStandAtTheWindowCentreAndPointsTurnOnItsHeight) {
    CGSize win = director->winSize();
    ASSERT_GT(win.height, 0);
    CGPoint c = layout::center();
    EXPECT_EQ(c.x, win.width / 2);
    EXPECT_EQ(c.y, win.height / 2);
    CGPoint turned = game->ccpConvert(CGPointMake(12, 100));
    EXPECT_EQ(turned.x, 12);
    EXPECT_EQ(turned.y, win.height - 100);
}

}  // namespace
