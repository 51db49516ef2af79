// The application delegate: builds the window, the GL view and the director
// at launch, starts the main menu, connects the tournament and advertising
// clients and turns lifecycle events into director calls and settings stores.
#pragma once

#include <string>

#include "Classes/App/RootViewController.h"
#include "host/foundation/NSObject.h"
#include "host/foundation/SEL.h"
#include "host/services/LQFullScreenAds.h"
#include "host/services/LQInterstitialAds.h"
#include "host/services/LQTournamentClient.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIWindow.h"

class BsButton;
class NSData;
class NSDictionary;

// The delegate given to the tournament client in initializeTournamentService and to the
// interstitial client in applicationDidBecomeActive, and passed to the full-screen ad session by
// showFreeApps.
class AppDelegate : public NSObject,
                    public UIApplicationDelegate,
                    public LQTournamentDelegate,
                    public LQFullScreenAdDelegate,
                    public LQInterstitialAdDelegate {
public:
    // Empty; launch calls it once, between wiring the hooks and running the first scene.
    void removeStartupFlicker() {}
    void applicationDidFinishLaunching(UIApplication* application) override;
    void initializeTournamentService();
    // The platform's device token goes on to the tournament client for push notifications.
    void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication* application, NSData* token);

    // Tournament service.
    void tournamentDidStartWithDetails(LQTournamentDetails* details) override;
    void tournamentDidEnd() override;
    bool supportsTournamentWithId(const std::string& tournamentId) override;
    void tournamentDashboardWillAppear() override;
    void tournamentDashboardDidDisappear() override;
    void tournamentDidReceiveCustomMessage(LQTournamentCustomMessage* message) override;

    // Both URL forms give the same answer, the tournament client's.
    bool handleOpenURL(UIApplication* application, const std::string& url);
    bool openURL(UIApplication* application, const std::string& url, const std::string& sourceApplication,
                 NSObject* annotation);
    void didReceiveRemoteNotification(UIApplication* application, NSDictionary* notification);
    void didReceiveLocalNotification(UIApplication* application, NSDictionary* notification);

    void applicationWillResignActive(UIApplication* application) override;
    void applicationDidBecomeActive(UIApplication* application) override;
    void applicationDidReceiveMemoryWarning(UIApplication* application) override;
    void applicationDidEnterBackground(UIApplication* application) override;
    void applicationWillEnterForeground(UIApplication* application) override;
    void applicationWillTerminate(UIApplication* application) override;
    void applicationSignificantTimeChange(UIApplication* application) override;

    void showBannerAdView(bool top);
    void hideBannerAdView();

    void showFreeApps();
    void showMoreApps();

    // Interstitial client.
    void interstitialAdDidCache(const std::string& location) override;
    void interstitialAdDidFailToLoad(const std::string& location) override;
    void moreAppsPageDidFailToLoad() override;
    bool interstitialAdShouldDisplay(const std::string& location) override;

    // Overrides the application delegate's accessor; GameUtils looks for this window first when
    // adding its game-network host view.
    UIWindow* window() const override { return window_.get(); }
    void setWindow(UIWindow* window) { window_ = window; }
    RootViewController* viewController() const { return viewController_.get(); }

    // Forwards every argument to menucalls::textButton.
    static BsButton* buttonWithString(const std::string& title, const std::string& normal, const std::string& selected,
                                      NSObject* target, const SEL& selector, int tag, unsigned fontSize);

    // 1 when the launch could not make a GL context, else 0.
    static int launchStatus();

protected:
    // Protected, so outside code cannot delete the delegate directly; the destructor undoes the
    // launch set-up.
    ~AppDelegate() override;

private:
    // Set at launch and cleared in applicationWillTerminate before the director ends.
    Ref<UIWindow> window_;
    // Gets the GL view as its view at launch, and shows or hides the banner for the menu hooks.
    Ref<RootViewController> viewController_;
};
