/*
 * Launches the game and then relays platform, tournament and ad events.
 * applicationDidFinishLaunching builds the window, the root view controller and a GL view, then
 * sets up the director on that view. It creates the shared GameUtils when none exists, wires the
 * menu and game scene hooks, runs the main scene and starts the tournament service. When no GL
 * view can be made it records status 1, asks the application to quit and skips every later step.
 * The other callbacks turn lifecycle events into director pause, resume, stop and start calls and
 * settings writes, and turn tournament events into seeding, the last-man-standing flag and named
 * notifications.
 */
#include "Classes/App/AppDelegate.h"

#include <cstdio>
#include <cstdlib>

#include "Classes/Common/GameUtils.h"
#include "Classes/Customs/BsButton.h"
#include "Classes/Views/GameSceneCalls.h"
#include "Classes/Views/MainView.h"
#include "Classes/Views/MenuSceneCalls.h"
#include "Classes/Views/ViewSupport.h"
#include "engine/core/CCDirector.h"
#include "engine/core/CCScene.h"
#include "engine/platform/EAGLView.h"
#include "engine/textures/CCTexture2D.h"
#include "host/foundation/LQRandom.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSNotificationCenter.h"
#include "host/foundation/NSString.h"
#include "host/services/LQBannerView.h"
#include "host/services/LQServiceSettings.h"
#include "host/uikit/UIDevice.h"
#include "host/uikit/UIScreen.h"
#include "services/LQTournamentNotificationNode.h"

namespace {
// Stays 0 unless launch fails to get a GL view, when it becomes 1; launchStatus() reports it.
int g_launchStatus = 0;
// True only when this delegate allocated g_GameUtils itself, so the destructor releases only an
// object it created and leaves one that already existed at launch alone.
bool g_ownsGameUtils = false;
CCDirector* director() { return CCDirector::sharedDirector(); }
}  // namespace

int AppDelegate::launchStatus() { return g_launchStatus; }

AppDelegate::~AppDelegate() {
    // The hooks are cleared first, so no lambda holding this can run once the delegate is gone.
    setMenuSceneCalls({});
    setGameSceneCalls({});
    // Going through existingDirector lets teardown after a failed launch skip the director.
    if (CCDirector::existingDirector()) director()->end();
    // The global is released and nulled only when owned, so later readers see null rather than a
    // freed object.
    if (g_ownsGameUtils && g_GameUtils) {
        g_GameUtils->release();
        g_GameUtils = nullptr;
    }
    g_ownsGameUtils = false;
}

void AppDelegate::applicationDidFinishLaunching(UIApplication* application) {
    LQFullScreenAdSession::startSession(kFullScreenAdAppId);

    window_ = Ref<UIWindow>::adopt(UIWindow::alloc_initWithFrame(UIScreen::mainScreen()->bounds()));

    // The display-link loop is preferred; when setDirectorType refuses it (returns false), the
    // timer loop is used instead.
    if (!CCDirector::setDirectorType(kCCDirectorLoopDisplayLink)) CCDirector::setDirectorType(kCCDirectorLoopTimer);
    // The cast assumes the director is the iOS kind; setOpenGLView, enableRetinaDisplay and the
    // other setup calls go through it.
    CCDirectorIOS* d = static_cast<CCDirectorIOS*>(director());

    viewController_ = Ref<RootViewController>::adopt(new RootViewController());
    viewController_->initWithNibName(std::string(), nullptr);
    viewController_->setWantsFullScreenLayout(true);

    // The landscape-right frame swaps the portrait bounds, so 320 x 480 bounds give a 480 x 320
    // view, scaled only if a director already exists.
    EAGLView* view = EAGLView::viewWithFrame(
        RootViewController::frameForOrientation(UIInterfaceOrientationLandscapeRight), kEAGLColorFormatRGB565, 0);
    if (!view) {
        // Nothing can be shown without a GL context: one line, then quit.
        std::fprintf(stderr, "lanternquest: cannot draw: %s\n", EAGLContext::lastError().c_str());
        g_launchStatus = 1;
        application->lqRequestQuit();
        // Returning here leaves GameUtils, the hooks, the scene and the tournament service unset
        // for this run.
        return;
    }
    view->setMultipleTouchEnabled(true);
    d->setOpenGLView(view);

    // Only non-tablet devices get retina rendering; tablets stay at one pixel per point, as
    // initializeTournamentService also assumes.
    if (UI_USER_INTERFACE_IDIOM() != UIUserInterfaceIdiomPad) d->enableRetinaDisplay(true);
    d->setDeviceOrientation(kCCDeviceOrientationPortrait);

    // An existing g_GameUtils is reused and not taken over, so g_ownsGameUtils stays false for it.
    if (!g_GameUtils) {
        g_GameUtils = GameUtils::alloc_init();
        g_ownsGameUtils = g_GameUtils != nullptr;
    }

    // 60 frames per second.
    d->setAnimationInterval(1.0 / 60);
    d->setDisplayFPS(false);

    // The controller's loadView makes no view, so the GL view must be handed to it here before the
    // window shows it.
    viewController_->setView(view);
    window_->addSubview(view);
    window_->setRootViewController(viewController_.get());
    window_->makeKeyAndVisible();

    // Textures created after this default to 32-bit RGBA, whatever the RGB565 format of the view's
    // colour buffer.
    CCTexture2D::setDefaultAlphaPixelFormat(kCCPixelFormatRGBA8888);

    // The screens reach the delegate through these hooks.
    setMenuSceneCalls(
        {[this](bool top) { showBannerAdView(top); }, [this] { showFreeApps(); }, [this] { showMoreApps(); }});
    // The game-scene hooks capture nothing and send forfeits, messages to the other players and a
    // controlled tournament's final score straight to the shared tournament client.
    setGameSceneCalls(
        {[] { LQTournamentClient::sharedClient()->reportForfeit(); },
         [](const std::string& text) { LQTournamentClient::sharedClient()->pushMessageToOtherPlayers(text); },
         [](int score) { LQTournamentClient::sharedClient()->reportControlledTournamentOver(score); }});

    removeStartupFlicker();

    // The scene runs first; the shared notice node is attached to the director after it.
    d->runWithScene(MainView::scene());

    LQTournamentNotificationNode* node = LQTournamentNotificationNode::sharedNode();
    d->setNotificationNode(node);
    node->setNoticePosition(kLQNoticePositionTop);
    // This is the same shared node that initializeTournamentService hands to the tournament
    // client, so its notices sit at the top, clear of the play controls.
    keepNoticesClearOfPlayControls(node);

    // The tournament service starts only after the director, the scene and the notice node are in
    // place.
    initializeTournamentService();

    application->registerForRemoteNotificationTypes(UIRemoteNotificationTypeBadge | UIRemoteNotificationTypeSound |
                                                    UIRemoteNotificationTypeAlert);
}

void AppDelegate::initializeTournamentService() {
    LQTournamentSettings settings;
    // Only the phones claim high resolution: tablets get the dashboard at one pixel per point.
    settings.supportsHighResolution = UI_USER_INTERFACE_IDIOM() != UIUserInterfaceIdiomPad;
    // This delegate takes the client's tournament callbacks, such as tournamentDidStartWithDetails
    // and tournamentDidEnd.
    LQTournamentClient::sharedClient()->initializeWithGameKey(kTournamentGameKey, settings, this,
                                                              LQTournamentNotificationNode::sharedNode());
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(UIApplication*, NSData* token) {
    LQTournamentClient::sharedClient()->registerDeviceToken(token);
}

void AppDelegate::tournamentDidStartWithDetails(LQTournamentDetails* details) {
    // With no details nothing changes and no game is started.
    if (!details) return;
    // The generator is seeded before the start notification is posted, so the game that starts
    // draws from the tournament's seed.
    lqSrandom(static_cast<unsigned>(details->randomSeed()));
    if (g_GameUtils) g_GameUtils->setGGameIsLastManStanding(details->isGameControlled());
    // Posted with no object, only after the seed and the flag are set.
    NSNotificationCenter::defaultCenter()->postNotificationName("startSinglePlayerGame", nullptr);
}

void AppDelegate::tournamentDidEnd() {
    // Notices are dismissed and the tournament flag cleared before the scene changes.
    LQTournamentClient::sharedClient()->clearAndDismissNotices();
    if (g_GameUtils) g_GameUtils->setGGameIsLastManStanding(false);
    if (CCDirector* d = CCDirector::existingDirector()) {
        // The menu replaces the scene only when one is running, so a tournament ending before any
        // scene runs changes nothing on screen.
        if (d->runningScene()) d->replaceScene(mainMenuScene());
    }
}

// Only an exact match with kTournamentId is accepted.
bool AppDelegate::supportsTournamentWithId(const std::string& tournamentId) { return tournamentId == kTournamentId; }

// The game is paused while the dashboard covers it and resumed when it goes.
void AppDelegate::tournamentDashboardWillAppear() { director()->pause(); }

void AppDelegate::tournamentDashboardDidDisappear() { director()->resume(); }

void AppDelegate::tournamentDidReceiveCustomMessage(LQTournamentCustomMessage* message) {
    // The message's text, or null when no message came, travels as the notification's object.
    NSNotificationCenter::defaultCenter()->postNotificationName("gotBlindAttackInGame",
                                                                message ? message->text() : nullptr);
}

// Both URL entry points hand the URL to the tournament client and return its answer; the source
// application and annotation are ignored.
bool AppDelegate::handleOpenURL(UIApplication*, const std::string& url) {
    return LQTournamentClient::sharedClient()->handleOpenURL(url);
}

bool AppDelegate::openURL(UIApplication*, const std::string& url, const std::string&, NSObject*) {
    return LQTournamentClient::sharedClient()->handleOpenURL(url);
}

void AppDelegate::didReceiveRemoteNotification(UIApplication*, NSDictionary* notification) {
    LQTournamentClient::sharedClient()->handleNotification(notification);
}

void AppDelegate::didReceiveLocalNotification(UIApplication*, NSDictionary* notification) {
    LQTournamentClient::sharedClient()->handleNotification(notification);
}

// Pairs with applicationDidBecomeActive, which resumes the director.
void AppDelegate::applicationWillResignActive(UIApplication*) { director()->pause(); }

// The interstitial client is configured and its session restarted on every activation, not only
// the first.
void AppDelegate::applicationDidBecomeActive(UIApplication*) {
    LQInterstitialAds* ads = LQInterstitialAds::sharedInterstitialAds();
    ads->setAppId(kInterstitialAppId);
    ads->setAppSignature(kInterstitialAppSignature);
    ads->setDelegate(this);
    ads->startSession();
    ads->cacheMoreApps();
    director()->resume();
}

void AppDelegate::applicationDidReceiveMemoryWarning(UIApplication*) { director()->purgeCachedData(); }

// Settings are written synchronously before animation stops, so they reach the store even if the
// app never comes back.
void AppDelegate::applicationDidEnterBackground(UIApplication*) {
    if (g_GameUtils) g_GameUtils->writeEnvironment();
    director()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground(UIApplication*) { director()->startAnimation(); }

// The order is: save settings, detach the GL view, drop the controller and the window, end the
// director, and finally close sound.
void AppDelegate::applicationWillTerminate(UIApplication*) {
    if (g_GameUtils) g_GameUtils->writeEnvironment();
    CCDirector* d = CCDirector::existingDirector();
    if (d && d->openGLView()) d->openGLView()->removeFromSuperview();
    viewController_ = nullptr;
    window_ = nullptr;
    if (d) d->end();
    // No frame follows: the sound device is closed before the process ends
    // rather than left open for OpenAL to complain about at exit.
    endGameSound();
}

// The next frame gets a zero time step, so a jump in the clock does not feed one huge update.
void AppDelegate::applicationSignificantTimeChange(UIApplication*) { director()->setNextDeltaTimeZero(true); }

// Before launch sets the controller, both banner calls do nothing.
void AppDelegate::showBannerAdView(bool top) {
    if (viewController_) viewController_->showBannerAdView(top);
}

void AppDelegate::hideBannerAdView() {
    if (viewController_) viewController_->hideBannerAdView();
}

void AppDelegate::showFreeApps() { LQFullScreenAdSession::sharedSession()->openAdLinkPage(this); }

void AppDelegate::showMoreApps() { LQInterstitialAds::sharedInterstitialAds()->showMoreApps(); }

void AppDelegate::interstitialAdDidCache(const std::string& location) {
    NSLog("interstitial cached at location %s", location.c_str());
}

void AppDelegate::interstitialAdDidFailToLoad(const std::string& location) {
    NSLog("failure to load interstitial at location %s", location.c_str());
}

void AppDelegate::moreAppsPageDidFailToLoad() { NSLog("failure to load more apps"); }

// Every interstitial is allowed; the location is only logged.
bool AppDelegate::interstitialAdShouldDisplay(const std::string& location) {
    NSLog("about to display interstitial at location %s", location.c_str());
    return true;
}

BsButton* AppDelegate::buttonWithString(const std::string& title, const std::string& normal,
                                        const std::string& selected, NSObject* target, const SEL& selector, int tag,
                                        unsigned fontSize) {
    // Static, so scenes can make text buttons without an AppDelegate instance.
    return menucalls::textButton(title, normal, selected, target, selector, tag, fontSize);
}
