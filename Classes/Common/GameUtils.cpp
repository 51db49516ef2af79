/*
 * Runs the game's one state object: init picks the phone or tablet scale and offsets, loads the
 * stored settings and times, and sets up the game-network controller and sign-in. Every setter
 * that changes a stored value writes all keys and has the store written off the main thread;
 * writeEnvironment instead waits for the store. Sound goes through a replaceable table of calls
 * that falls back to the sound engine, or to nothing when built without it. The leaderboard and
 * achievement screens are presented from a hidden host view that is added to the application
 * window and removed once they finish. The layout functions apply the scale and offsets, using 1,
 * 0 and 0 while g_GameUtils is null.
 */
#include "Classes/Common/GameUtils.h"

#include "Classes/GameCenter/GCViewController.h"
#include "engine/core/CCDirector.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSTimer.h"
#include "host/foundation/NSUserDefaults.h"
#include "host/gamekit/GKLeaderboard.h"
#include "host/uikit/UIAlertView.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIDevice.h"
#include "host/uikit/UIScreen.h"
#include "host/uikit/UIWindow.h"

#if LQ_HAVE_SOUND
#include "sound/SimpleAudioEngine.h"
#endif

GameUtils* g_GameUtils = nullptr;

namespace {

// Makes a fresh default table on each call; used for the initial table and to fill any gaps left
// by setGameSoundCalls.
GameSoundCalls facadeCalls() {
    GameSoundCalls c;
#if LQ_HAVE_SOUND
    c.playEffect = [](const std::string& file) { SimpleAudioEngine::sharedEngine()->playEffect(file); };
    c.playBackgroundMusic = [](const std::string& file) {
        SimpleAudioEngine::sharedEngine()->playBackgroundMusic(file);
    };
    c.stopBackgroundMusic = [] { SimpleAudioEngine::sharedEngine()->stopBackgroundMusic(); };
    c.setMute = [](bool mute) { SimpleAudioEngine::sharedEngine()->setMute(mute); };
#else
    // Built without the sound engine: the game runs silent.
    c.playEffect = [](const std::string&) {};
    c.playBackgroundMusic = [](const std::string&) {};
    c.stopBackgroundMusic = [] {};
    c.setMute = [](bool) {};
#endif
    return c;
}

// Set during static initialisation, so the sound methods work before any setGameSoundCalls.
GameSoundCalls gSoundCalls = facadeCalls();

// The idiom query came with system 3.2; earlier systems do not answer it.
bool deviceAnswersIdiom() {
    // A version ordered below "3.2" (for example "3.1") is not asked its idiom, and init then
    // treats the device as a phone.
    return lqCompareVersions(UIDevice::currentDevice()->systemVersion(), "3.2") != NSOrderedAscending;
}

// The application delegate's window, else the key window.
UIWindow* applicationWindow() {
    UIApplication* app = UIApplication::sharedApplication();
    // Falls back to the key window when there is no delegate or the delegate has no window.
    if (app->delegate())
        if (UIWindow* w = app->delegate()->window()) return w;
    return app->keyWindow();
}

}  // namespace

void setGameSoundCalls(GameSoundCalls calls) {
    GameSoundCalls facade = facadeCalls();
    // Each member is filled separately, so a test can replace one call and keep the facade's
    // others.
    if (!calls.playEffect) calls.playEffect = facade.playEffect;
    if (!calls.playBackgroundMusic) calls.playBackgroundMusic = facade.playBackgroundMusic;
    if (!calls.stopBackgroundMusic) calls.stopBackgroundMusic = facade.stopBackgroundMusic;
    if (!calls.setMute) calls.setMute = facade.setMute;
    gSoundCalls = std::move(calls);
}

void endGameSound() {
#if LQ_HAVE_SOUND
    SimpleAudioEngine::end();
#endif
}

GameUtils* GameUtils::alloc_init() {
    return lqAllocInit<GameUtils>([](GameUtils* g) { return g->init(); });
}

bool GameUtils::init() {
    m_bSound = true;
    m_possibleLevel = 0;
    m_animationInterval = 60.0f;
    m_bGuide = true;
    m_bClock = false;

    UIUserInterfaceIdiom idiom =
        deviceAnswersIdiom() ? UIDevice::currentDevice()->userInterfaceIdiom() : UIUserInterfaceIdiomPhone;
    // Any non-phone idiom takes the tablet values: the doubled 960 x 640 design centred on 1024 x
    // 768 leaves (1024 - 960) / 2 = 32 and (768 - 640) / 2 = 64.
    if (idiom != UIUserInterfaceIdiomPhone) {
        m_bIdiomPhone = false;
        m_scale = 2.0f;
        m_offsetX = 32.0f;
        m_offsetY = 64.0f;
    } else {
        m_bIdiomPhone = true;
        m_scale = 1.0f;
        m_offsetX = 0;
        m_offsetY = 0;
    }

    // Stored values are read after the defaults set above, so the stored sound switch wins over
    // the true set here.
    readEnvironment();
    initGameCenter();
    return true;
}

// The game network's answers and a screen's Done find this object gone (its
// wrapper and screens keep it weakly). A screen still shown would then stay
// over the game with a Done that reaches nobody: closed here as Done does.
GameUtils::~GameUtils() {
    // With no controller, no screen can be shown and there is nothing to close.
    if (!viewController2_) return;
    UIViewController* shown = viewController2_->modalViewController();
    if (auto* leaderboard = dynamic_cast<GKLeaderboardViewController*>(shown))
        leaderboardViewControllerDidFinish(leaderboard);
    else if (auto* achievements = dynamic_cast<GKAchievementViewController*>(shown))
        achievementViewControllerDidFinish(achievements);
}

void GameUtils::readEnvironment() {
    NSAutoreleasePool pool;
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults();
    // A missing key means sound on, since boolForKey alone would give false.
    m_bSound = defaults->objectForKey(kKeySoundEnable) ? defaults->boolForKey(kKeySoundEnable) : true;
    // A missing integer key reads as 0, which the best-time setters take as no best yet.
    m_selectLevel = defaults->integerForKey(kKeySelectLevel);
    m_highScore = defaults->integerForKey(kKeyHighScore);
    m_averageScore = defaults->integerForKey(kKeyAverageScore);
    m_recentScore = defaults->integerForKey(kKeyRecentScore);
    m_countPlay = defaults->integerForKey(kKeyPlayCount);
    m_nRollTime = defaults->integerForKey(kKeyRollScore);
    m_nSmokeTime = defaults->integerForKey(kKeySmokeScore);
    m_nRollSmoke = defaults->integerForKey(kKeyRollSmokeScore);
    m_nBestRollTime = defaults->integerForKey(kKeyHighRollScore);
    m_nHiSmokeTime = defaults->integerForKey(kKeyHighSmokeScore);
    m_nBestRollSmoke = defaults->integerForKey(kKeyHighRollSmokeScore);
}

void GameUtils::writeEnvironment() {
    // The pool drains the store's temporaries when the method returns.
    NSAutoreleasePool pool;
    putEnvironment();
    NSUserDefaults::standardUserDefaults()->synchronize();
}

void GameUtils::writeEnvironmentLater() {
    NSAutoreleasePool pool;
    putEnvironment();
    NSUserDefaults::standardUserDefaults()->lqSynchronizeLater();
}

void GameUtils::putEnvironment() {
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults();
    defaults->setBool(m_bSound, kKeySoundEnable);
    defaults->setInteger(m_selectLevel, kKeySelectLevel);
    defaults->setInteger(m_highScore, kKeyHighScore);
    defaults->setInteger(m_averageScore, kKeyAverageScore);
    defaults->setInteger(m_recentScore, kKeyRecentScore);
    defaults->setInteger(m_countPlay, kKeyPlayCount);
    defaults->setInteger(m_nRollTime, kKeyRollScore);
    defaults->setInteger(m_nSmokeTime, kKeySmokeScore);
    defaults->setInteger(m_nRollSmoke, kKeyRollSmokeScore);
    defaults->setInteger(m_nBestRollTime, kKeyHighRollScore);
    defaults->setInteger(m_nHiSmokeTime, kKeyHighSmokeScore);
    defaults->setInteger(m_nBestRollSmoke, kKeyHighRollSmokeScore);
}

void GameUtils::setRecentScore(int score) {
    m_recentScore = score;
    m_countPlay++;
    if (score > m_highScore) {
        m_highScore = score;
        // A new high score is submitted at once.
        gameCenterAddScore();
    }
    // A running mean in integers: count 2, mean 100, score 400 gives count 3 and (400 + 2 * 100) /
    // 3 = 200, and the remainder is dropped, so 401 also gives 200.
    m_averageScore = (score + (m_countPlay - 1) * m_averageScore) / m_countPlay;
    writeEnvironmentLater();
}

void GameUtils::SetRollTime(int frames) {
    m_nRollTime = frames;
    // Smaller is better and 0 means no best yet: starting from 0, times of 90, 120 and 80 leave
    // the best at 90, then 90, then 80.
    if (m_nBestRollTime == 0 || frames < m_nBestRollTime) m_nBestRollTime = frames;
    writeEnvironmentLater();
}

void GameUtils::SetSmokeTime(int frames) {
    m_nSmokeTime = frames;
    if (m_nHiSmokeTime == 0 || frames < m_nHiSmokeTime) m_nHiSmokeTime = frames;
    writeEnvironmentLater();
}

void GameUtils::SetRollSmokeTime(int frames) {
    m_nRollSmoke = frames;
    if (m_nBestRollSmoke == 0 || frames < m_nBestRollSmoke) m_nBestRollSmoke = frames;
    writeEnvironmentLater();
}

CGPoint GameUtils::ccpConvert(CGPoint point) const {
    // Flips y inside the director's window: a height of 320 and a y of 20 give 300.
    return CGPointMake(point.x, CCDirector::sharedDirector()->winSize().height - point.y);
}

std::string GameUtils::stringConvert(const std::string& name) const {
    return m_bIdiomPhone ? lqFormat("%s.png", name.c_str()) : lqFormat("%s@2x.png", name.c_str());
}

std::string GameUtils::stringConvert(const std::string& name, bool tabletVariant) const {
    if (m_bIdiomPhone) return lqFormat("%s.png", name.c_str());
    return tabletVariant ? lqFormat("%s_ipad.png", name.c_str()) : lqFormat("%s@2x.png", name.c_str());
}

void GameUtils::playBackgroundMusic(const std::string& file) {
    gSoundCalls.playBackgroundMusic(file);
    // Music always starts and is then muted from the switch, so with sound off it plays silently.
    gSoundCalls.setMute(!m_bSound);
}

void GameUtils::stopBackgroundMusic() {
    // Music is stopped only while sound is on.
    if (m_bSound) gSoundCalls.stopBackgroundMusic();
}

void GameUtils::playSoundEffect(const std::string& file) {
    if (m_bSound) gSoundCalls.playEffect(file);
}

void GameUtils::setSound(bool on) {
    // Setting the current value changes nothing and writes nothing.
    if (on == m_bSound) return;
    m_bSound = on;
    gSoundCalls.setMute(!on);
    writeEnvironmentLater();
}

void GameUtils::initGameCenter() {
    // Made only once; later calls return here.
    if (viewController2_) return;
    viewController2_ = Ref<GCViewController>::adopt(GCViewController::alloc_init());
    // The leaderboard is set even where the game network is not available.
    setCurrentLeaderBoard(kLeaderboardID);
    if (GameCenterManager::isGameCenterAvailable()) {
        gameCenterManager_ = Ref<GameCenterManager>::adopt(GameCenterManager::alloc_init());
        gameCenterManager_->setDelegate(this);
        gameCenterManager_->authenticateLocalUser();
    }
}

void GameUtils::gameCenterAddScore() { submitScore(); }

void GameUtils::addOne() {
    if (gameCenterManager_) {
        // An achievement goes in only when the high score equals one of these values exactly.
        switch (m_highScore) {
            case 4000: gameCenterManager_->submitAchievement(kAchievementDishwasher, 100.0); break;
            case 8000: gameCenterManager_->submitAchievement(kAchievementCommis, 300.0); break;
            case 12000: gameCenterManager_->submitAchievement(kAchievementCuisinier, 600.0); break;
            case 20000: gameCenterManager_->submitAchievement(kAchievementExecutiveChef, 1000.0); break;
            default: break;
        }
    }
    // The score is submitted again 0.2 seconds later by a timer, with or without a manager.
    NSTimer::scheduledTimerWithTimeInterval(0.2, this, lq_selector(GameUtils, submitScore), nullptr, false);
}

void GameUtils::submitScore() {
    // Scores below 1 are not reported, and nothing is sent without a manager.
    if (m_highScore >= 1 && gameCenterManager_)
        gameCenterManager_->reportScore(static_cast<int64_t>(m_highScore), currentLeaderBoard_);
}

void GameUtils::abrirLDB() {
    if (GameCenterManager::isGameCenterAvailable()) {
        // The hidden host view is shown and added to the window, and the leaderboard is then
        // presented from it.
        UIView* host = viewController2_->view();
        host->setHidden(false);
        if (UIWindow* window = applicationWindow()) window->addSubview(host);
        showLeaderboard();
    } else {
        UIAlertView* alert = UIAlertView::alloc_initWithTitle(
            "Notice", "Gamecenter is not available in your iOS version", nullptr, "OK");
        alert->show();
        alert->release();
    }
}

void GameUtils::abrirACHV() {
    UIView* host = viewController2_->view();
    host->setHidden(false);
    if (UIWindow* window = applicationWindow()) window->addSubview(host);
    showAchievements();
}

void GameUtils::leaderboardViewControllerDidFinish(GKLeaderboardViewController* viewController) {
    // Reverses abrirLDB: dismisses the screen, takes the host view off the window, hides it, then
    // releases the controller made in showLeaderboard.
    viewController2_->dismissModalViewControllerAnimated(true);
    viewController2_->view()->removeFromSuperview();
    viewController2_->view()->setHidden(true);
    lqRelease(viewController);
}

void GameUtils::showLeaderboard() {
    GKLeaderboardViewController* leaderboardController = GKLeaderboardViewController::alloc_init();
    // Without a controller nothing is presented.
    if (!leaderboardController) return;
    leaderboardController->setCategory(currentLeaderBoard_);
    leaderboardController->setTimeScope(GKLeaderboardTimeScopeAllTime);
    leaderboardController->setLeaderboardDelegate(this);
    viewController2_->presentModalViewController(leaderboardController, true);
}

void GameUtils::showAchievements() {
    GKAchievementViewController* achievements = GKAchievementViewController::alloc_init();
    if (!achievements) return;
    achievements->setAchievementDelegate(this);
    viewController2_->presentModalViewController(achievements, true);
}

void GameUtils::achievementViewControllerDidFinish(GKAchievementViewController* viewController) {
    // Same steps as the leaderboard's finish, for the controller made in showAchievements.
    viewController2_->dismissModalViewControllerAnimated(true);
    viewController2_->view()->removeFromSuperview();
    viewController2_->view()->setHidden(true);
    lqRelease(viewController);
}

void GameUtils::resetAchievements(NSObject*) {
    if (gameCenterManager_) gameCenterManager_->resetAchievements();
}

void GameUtils::reset_globals() {
    // Clears the four game-flow flags; stored values are untouched.
    gGameShouldEndAndRetun_ = false;
    gGameSuspended_ = false;
    gGameShouldRestart_ = false;
    gGameIsLastManStanding_ = false;
}

namespace layout {

namespace {
// These fallbacks make layout give unscaled design positions before g_GameUtils exists.
float s() { return g_GameUtils ? g_GameUtils->scale() : 1.0f; }
float ox() { return g_GameUtils ? g_GameUtils->offsetX() : 0.0f; }
float oy() { return g_GameUtils ? g_GameUtils->offsetY() : 0.0f; }
// Bounds are reported in portrait: the height is the landscape width.
float landscapeWidth() { return UIScreen::mainScreen()->bounds().size.height; }
}  // namespace

// Tablet example: (10, 20) gives (10 * 2 + 32, 20 * 2 + 64) = (52, 104).
CGPoint pos(float x, float y) { return CGPointMake(x * s() + ox(), y * s() + oy()); }

float len(float l) { return l * s(); }

CGPoint center() {
    CGSize win = CCDirector::sharedDirector()->winSize();
    return CGPointMake(win.width / 2, win.height / 2);
}

float fractionX(float fraction) { return landscapeWidth() * fraction; }

// No x offset and twice the y offset: on a tablet, (10, 20) gives (20, 20 * 2 + 128) = (20, 168).
CGPoint moreButton(float x, float y) { return CGPointMake(x * s(), y * s() + 2 * oy()); }

// An exact comparison, so only a landscape width of exactly 568 picks x568.
float wideX(float x, float x568) { return landscapeWidth() == 568.0f ? x568 : x; }

CGRect viewRect(float x, float y, float w, float h) {
    return CGRectMake(x * s() + ox(), y * s() + oy(), w * s(), h * s());
}

CGPoint viewCenter(float x, float y) { return pos(x, y); }

// Tablet trace: half of 1024 is 512, and 240 * 2 + 32 is 512, so the shift is 0.
float centringShiftX() { return fractionX(0.5f) - (240 * s() + ox()); }

}  // namespace layout
