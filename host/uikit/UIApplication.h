// The application object, its delegate protocol and the entry function.
//
// Lifecycle (the backends drive it): launch -> didFinishLaunching, then
// didBecomeActive; losing focus -> willResignActive; regaining it ->
// didBecomeActive; minimising -> (willResignActive if active) then
// didEnterBackground; restoring -> willEnterForeground (didBecomeActive
// follows with the focus); closing or the end of a run -> willTerminate. Each
// delegate call is followed by the platform's notification of the same event
// ("UIApplicationWillResignActiveNotification" and so on) on the default
// notification centre.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/foundation/NSArray.h"
#include "host/uikit/UIResponder.h"

class UIApplication;
class UIEvent;
class UIWindow;
class lqBackend;

enum UIInterfaceOrientation : int {
    UIInterfaceOrientationPortrait = 1,
    UIInterfaceOrientationPortraitUpsideDown = 2,
    UIInterfaceOrientationLandscapeRight = 3,
    UIInterfaceOrientationLandscapeLeft = 4,
};
inline bool UIInterfaceOrientationIsLandscape(int o) { return o == 3 || o == 4; }
inline bool UIInterfaceOrientationIsPortrait(int o) { return o == 1 || o == 2; }

// Bit (1 << orientation) per allowed orientation.
enum : unsigned {
    UIInterfaceOrientationMaskPortrait = 1u << 1,
    UIInterfaceOrientationMaskPortraitUpsideDown = 1u << 2,
    UIInterfaceOrientationMaskLandscapeRight = 1u << 3,
    UIInterfaceOrientationMaskLandscapeLeft = 1u << 4,
    UIInterfaceOrientationMaskLandscape = (1u << 3) | (1u << 4),
    UIInterfaceOrientationMaskAll = 30u,
    UIInterfaceOrientationMaskAllButUpsideDown = 26u,
};

enum UIApplicationState : int {
    UIApplicationStateActive = 0,
    UIApplicationStateInactive = 1,
    UIApplicationStateBackground = 2,
};

enum : unsigned {
    UIRemoteNotificationTypeNone = 0,
    UIRemoteNotificationTypeBadge = 1u << 0,
    UIRemoteNotificationTypeSound = 1u << 1,
    UIRemoteNotificationTypeAlert = 1u << 2,
};

inline const char* const UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline const char* const UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline const char* const UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline const char* const UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline const char* const UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline const char* const UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline const char* const UIApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";
inline const char* const UIApplicationSignificantTimeChangeNotification =
    "UIApplicationSignificantTimeChangeNotification";

// All callbacks are optional.
class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching(UIApplication* application) { (void)application; }
    virtual void applicationWillResignActive(UIApplication* application) { (void)application; }
    virtual void applicationDidBecomeActive(UIApplication* application) { (void)application; }
    virtual void applicationDidEnterBackground(UIApplication* application) { (void)application; }
    virtual void applicationWillEnterForeground(UIApplication* application) { (void)application; }
    virtual void applicationWillTerminate(UIApplication* application) { (void)application; }
    virtual void applicationDidReceiveMemoryWarning(UIApplication* application) { (void)application; }
    virtual void applicationSignificantTimeChange(UIApplication* application) { (void)application; }
    // The delegate's window property, for code that reaches the window through
    // the delegate; null when the delegate has none.
    virtual UIWindow* window() const { return nullptr; }
};

class UIApplication : public UIResponder {
public:
    // The one application, made on first use.
    static UIApplication* sharedApplication();
    // Frees it (the entry function at exit; tests).
    static void lqDestroySharedApplication();

    // Not owned.
    UIApplicationDelegate* delegate() const { return delegate_; }
    void setDelegate(UIApplicationDelegate* d) { delegate_ = d; }

    UIApplicationState applicationState() const { return state_; }
    UIWindow* keyWindow() const;
    // Every window alive, in the order they were made (autoreleased).
    NSArrayOf<UIWindow>* windows() const;

    // Touch events: each touch that begins is given the topmost visible
    // window whose bounds hold it; each window with touches in the event then
    // gets sendEvent.
    virtual void sendEvent(UIEvent* event);

    // No push service here: the types are kept and nothing else happens.
    void registerForRemoteNotificationTypes(unsigned types) { remoteTypes_ = types; }
    unsigned enabledRemoteNotificationTypes() const { return remoteTypes_; }

    // ---- Host side: the backends drive the lifecycle with these. Each is a
    // no-op when the application is already in the state it leads to. ----
    void lqLaunch();
    void lqResignActive();
    void lqBecomeActive();
    void lqEnterBackground();
    void lqEnterForeground();
    void lqTerminate();
    void lqReceiveMemoryWarning();
    void lqSignificantTimeChange();
    bool lqLaunched() const { return launched_; }
    bool lqTerminated() const { return terminated_; }

    // The backend running the application (not owned), null outside a run.
    lqBackend* lqRunningBackend() const { return backend_; }
    void lqSetRunningBackend(lqBackend* b) { backend_ = b; }
    // Ends the run after the current refresh (through the running backend).
    void lqRequestQuit();

    // Window registry (UIWindow keeps it up to date).
    static void lqWindowMade(UIWindow* w);
    static void lqWindowGone(UIWindow* w);
    static const std::vector<UIWindow*>& lqLiveWindows();
    void lqSetKeyWindow(UIWindow* w) { keyWindow_ = w; }

protected:
    ~UIApplication() override = default;

private:
    void post(const char* name);

    UIApplicationDelegate* delegate_ = nullptr;
    UIApplicationState state_ = UIApplicationStateInactive;
    UIWindow* keyWindow_ = nullptr;  // not owned
    lqBackend* backend_ = nullptr;
    unsigned remoteTypes_ = 0;
    bool launched_ = false;
    bool terminated_ = false;
};

// ---- The entry function ----

// Makes the application delegate registered under a class name.
using lqDelegateFactory = std::function<UIApplicationDelegate*()>;
void lqRegisterApplicationDelegateFactory(const char* name, lqDelegateFactory make,
                                          std::function<void(UIApplicationDelegate*)> free);
// T derives from NSObject and UIApplicationDelegate; the entry function makes
// it with new and releases it at exit.
template <class T>
void lqRegisterApplicationDelegateClass(const char* name) {
    lqRegisterApplicationDelegateFactory(
        name, [] { return static_cast<UIApplicationDelegate*>(new T()); },
        [](UIApplicationDelegate* d) { static_cast<T*>(d)->release(); });
}

// Parses the command line (see host/backends/lqCommandLine.h), applies the
// device profile and resource directory, makes the backend, the application
// and the delegate named `delegateClassName`, and runs until the backend
// stops. Returns the process exit status: 0 after a normal run, 2 for a bad
// command line, 1 when the backend cannot start (one error line on stderr).
// `principalClassName` must be null (only UIApplication itself exists).
int UIApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName);
