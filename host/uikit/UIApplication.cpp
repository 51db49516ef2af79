/*
 * Keeps the single application object, a process-wide list of live windows and the lifecycle state
 * the backends drive. sendEvent gives each beginning touch the topmost (last made) visible window
 * holding it, then forwards the event once to each window owning a touch. Each lifecycle entry
 * point checks launched_, terminated_ and state_, calls the delegate, then posts the matching
 * notification. lqEnterBackground and lqBecomeActive go through lqResignActive and
 * lqEnterForeground first so callbacks arrive in order.
 */
#include "host/uikit/UIApplication.h"

#include <algorithm>
#include <map>

#include "host/foundation/NSNotificationCenter.h"
#include "host/uikit/UIEvent.h"
#include "host/uikit/UIImage.h"
#include "host/uikit/UITouch.h"
#include "host/uikit/UIViewController.h"
#include "host/uikit/UIWindow.h"

namespace {

UIApplication* gApplication = nullptr;

std::vector<UIWindow*>& liveWindows() {
    // Allocated and never destroyed, so lqWindowGone from a window freed late in exit still finds
    // a valid vector.
    static std::vector<UIWindow*>* windows = new std::vector<UIWindow*>();
    return *windows;
}

}  // namespace

UIApplication* UIApplication::sharedApplication() {
    if (!gApplication) gApplication = new UIApplication();
    return gApplication;
}

void UIApplication::lqDestroySharedApplication() {
    UIApplication* app = gApplication;
    // Cleared before the release, so code run while the application is freed sees none, and a
    // later sharedApplication makes a fresh one.
    gApplication = nullptr;
    lqRelease(app);
}

void UIApplication::lqWindowMade(UIWindow* w) { liveWindows().push_back(w); }

void UIApplication::lqWindowGone(UIWindow* w) {
    auto& v = liveWindows();
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
    // A window going away is no longer reported as key.
    if (gApplication && gApplication->keyWindow_ == w) gApplication->keyWindow_ = nullptr;
}

const std::vector<UIWindow*>& UIApplication::lqLiveWindows() { return liveWindows(); }

UIWindow* UIApplication::keyWindow() const { return keyWindow_; }

NSArrayOf<UIWindow>* UIApplication::windows() const {
    NSMutableArrayOf<UIWindow>* a = NSMutableArrayOf<UIWindow>::array();
    for (UIWindow* w : liveWindows()) a->addObject(w);
    return a;
}

void UIApplication::sendEvent(UIEvent* event) {
    if (!event) return;
    // Holds the event so a handler releasing it cannot free it mid-dispatch; the touches are
    // copied into Refs for the same reason.
    Ref<UIEvent> keep(event);
    std::vector<Ref<UITouch>> touches = event->lqTouches();
    // Touches that begin look for their window, topmost first.
    for (const Ref<UITouch>& t : touches) {
        // Only beginning touches without a window are placed; later phases keep the window chosen
        // at begin.
        if (t->phase() != UITouchPhaseBegan || t->window()) continue;
        const auto& windows = liveWindows();
        // Walks from the back, so the most recently made visible window holding the point wins.
        for (size_t i = windows.size(); i-- > 0;) {
            UIWindow* w = windows[i];
            if (w->isHidden()) continue;
            CGPoint p = t->locationInView(nullptr);
            CGRect f = w->frame();
            // Screen point to window bounds: (50, 70) in a window framed at (10, 20) with bounds
            // origin (0, 0) becomes (40, 50).
            CGPoint inWindow{p.x - f.origin.x + w->bounds().origin.x, p.y - f.origin.y + w->bounds().origin.y};
            if (w->pointInside(inWindow, event)) {
                t->lqBegin(w, inWindow, t->timestamp(), t->tapCount());
                break;
            }
        }
    }
    // Deduplicated so a window with two touches gets the event once; the Refs keep every target
    // alive while others handle it.
    std::vector<Ref<UIWindow>> targets;
    for (const Ref<UITouch>& t : touches) {
        UIWindow* w = t->window();
        if (w && std::find(targets.begin(), targets.end(), w) == targets.end()) targets.emplace_back(w);
    }
    for (const Ref<UIWindow>& w : targets) w->sendEvent(event);
}

void UIApplication::post(const char* name) { NSNotificationCenter::defaultCenter()->postNotificationName(name, this); }

void UIApplication::lqLaunch() {
    if (launched_) return;
    launched_ = true;
    state_ = UIApplicationStateInactive;
    // Kept alive in case a delegate callback destroys the shared application.
    Ref<UIApplication> keep(this);
    if (delegate_) delegate_->applicationDidFinishLaunching(this);
    post(UIApplicationDidFinishLaunchingNotification);
    lqBecomeActive();
}

void UIApplication::lqResignActive() {
    if (!launched_ || terminated_ || state_ != UIApplicationStateActive) return;
    state_ = UIApplicationStateInactive;
    if (delegate_) delegate_->applicationWillResignActive(this);
    post(UIApplicationWillResignActiveNotification);
}

void UIApplication::lqBecomeActive() {
    if (!launched_ || terminated_ || state_ == UIApplicationStateActive) return;
    // From the background, willEnterForeground is sent before didBecomeActive.
    if (state_ == UIApplicationStateBackground) lqEnterForeground();
    state_ = UIApplicationStateActive;
    if (delegate_) delegate_->applicationDidBecomeActive(this);
    post(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::lqEnterBackground() {
    if (!launched_ || terminated_ || state_ == UIApplicationStateBackground) return;
    // Resigns only when active; from inactive this call does nothing and didEnterBackground
    // follows alone.
    lqResignActive();
    state_ = UIApplicationStateBackground;
    if (delegate_) delegate_->applicationDidEnterBackground(this);
    post(UIApplicationDidEnterBackgroundNotification);
}

void UIApplication::lqEnterForeground() {
    if (!launched_ || terminated_ || state_ != UIApplicationStateBackground) return;
    state_ = UIApplicationStateInactive;
    if (delegate_) delegate_->applicationWillEnterForeground(this);
    post(UIApplicationWillEnterForegroundNotification);
}

void UIApplication::lqTerminate() {
    if (!launched_ || terminated_) return;
    terminated_ = true;
    if (delegate_) delegate_->applicationWillTerminate(this);
    post(UIApplicationWillTerminateNotification);
}

void UIApplication::lqReceiveMemoryWarning() {
    if (!launched_ || terminated_) return;
    UIImage::purgeNamedImageCache();
    if (delegate_) delegate_->applicationDidReceiveMemoryWarning(this);
    post(UIApplicationDidReceiveMemoryWarningNotification);
    // The root controllers hear of it too, as on the device.
    std::vector<Ref<UIViewController>> controllers;
    for (UIWindow* w : liveWindows())
        if (w->rootViewController()) controllers.emplace_back(w->rootViewController());
    for (const Ref<UIViewController>& c : controllers) c->didReceiveMemoryWarning();
}

void UIApplication::lqSignificantTimeChange() {
    if (!launched_ || terminated_) return;
    if (delegate_) delegate_->applicationSignificantTimeChange(this);
    post(UIApplicationSignificantTimeChangeNotification);
}
