/*
 * Drives the shared application through its `lq*` lifecycle calls and checks the delegate
 * callbacks and the notifications they send. `Recorder` writes both into one log, with
 * notification names indented by two spaces, so the log also shows the order in which they come.
 * `take()` hands over the log and empties it, which lets each step be checked on its own. Other
 * tests check that memory warnings reach root view controllers and how the window list tracks
 * windows as they are made and freed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSNotificationCenter.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIViewController.h"
#include "host/uikit/UIWindow.h"

namespace {

// Each delegate callback appends its own name; `noticed` appends the notification name after two
// spaces, so both kinds interleave in the order they arrive.
class Recorder : public NSObject, public UIApplicationDelegate {
public:
    std::vector<std::string> log;
    void applicationDidFinishLaunching(UIApplication*) override { log.push_back("didFinishLaunching"); }
    void applicationWillResignActive(UIApplication*) override { log.push_back("willResignActive"); }
    void applicationDidBecomeActive(UIApplication*) override { log.push_back("didBecomeActive"); }
    void applicationDidEnterBackground(UIApplication*) override { log.push_back("didEnterBackground"); }
    void applicationWillEnterForeground(UIApplication*) override { log.push_back("willEnterForeground"); }
    void applicationWillTerminate(UIApplication*) override { log.push_back("willTerminate"); }
    void applicationDidReceiveMemoryWarning(UIApplication*) override { log.push_back("memoryWarning"); }
    void applicationSignificantTimeChange(UIApplication*) override { log.push_back("timeChange"); }
    void noticed(NSNotification* n) { log.push_back("  " + n->name()); }

protected:
    ~Recorder() override = default;
};

class WarnedController : public UIViewController {
public:
    int warnings = 0;
    void didReceiveMemoryWarning() override { ++warnings; }

protected:
    ~WarnedController() override = default;
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = UIApplication::sharedApplication();
        recorder_ = Ref<Recorder>::adopt(new Recorder());
        app_->setDelegate(recorder_.get());
        // Registered with the application as the sender, so the notifications it posts land in the
        // same log as the callbacks.
        NSNotificationCenter::defaultCenter()->addObserver(recorder_, SEL("noticed", &Recorder::noticed), "", app_);
    }
    void TearDown() override {
        // The observer is removed before the application is destroyed, so no notification reaches
        // a recorder that is going away.
        NSNotificationCenter::defaultCenter()->removeObserver(recorder_);
        UIApplication::lqDestroySharedApplication();
    }
    // The swap hands the caller the whole log and leaves the recorder's log empty for the next
    // step.
    std::vector<std::string> take() {
        std::vector<std::string> l;
        l.swap(recorder_->log);
        return l;
    }

    NSAutoreleasePool pool_;
    UIApplication* app_ = nullptr;
    Ref<Recorder> recorder_;
};

TEST_F(ApplicationTest, LifecycleCallsComeInThePlatformsOrderWithTheirNotifications) {
    // Before launch there is nothing to resign, so the log stays empty.
    app_->lqResignActive();  // nothing before launch
    EXPECT_TRUE(take().empty());

    app_->lqLaunch();
    EXPECT_EQ(take(), (std::vector<std::string>{"didFinishLaunching", "  UIApplicationDidFinishLaunchingNotification",
                                                "didBecomeActive", "  UIApplicationDidBecomeActiveNotification"}));
    EXPECT_EQ(app_->applicationState(), UIApplicationStateActive);

    // Minimising an active application resigns first; restoring comes back
    // through the foreground; focus returns activity.
    app_->lqEnterBackground();
    // A second call while already in the background adds nothing; the expected list below has a
    // single pair.
    app_->lqEnterBackground();
    EXPECT_EQ(app_->applicationState(), UIApplicationStateBackground);
    app_->lqEnterForeground();
    // Coming back to the foreground leaves the application inactive until `lqBecomeActive`.
    EXPECT_EQ(app_->applicationState(), UIApplicationStateInactive);
    app_->lqBecomeActive();
    EXPECT_EQ(take(), (std::vector<std::string>{"willResignActive", "  UIApplicationWillResignActiveNotification",
                                                "didEnterBackground", "  UIApplicationDidEnterBackgroundNotification",
                                                "willEnterForeground", "  UIApplicationWillEnterForegroundNotification",
                                                "didBecomeActive", "  UIApplicationDidBecomeActiveNotification"}));

    // Becoming active straight from the background passes through the foreground.
    app_->lqEnterBackground();
    // Throws away the resign and background entries, so only the return path is compared.
    take();
    app_->lqBecomeActive();
    EXPECT_EQ(take(), (std::vector<std::string>{"willEnterForeground", "  UIApplicationWillEnterForegroundNotification",
                                                "didBecomeActive", "  UIApplicationDidBecomeActiveNotification"}));

    app_->lqSignificantTimeChange();
    app_->lqTerminate();
    // A repeated terminate adds nothing, and the `lqBecomeActive` after it is ignored as well.
    app_->lqTerminate();
    app_->lqBecomeActive();  // nothing after termination
    EXPECT_EQ(take(), (std::vector<std::string>{"timeChange", "  UIApplicationSignificantTimeChangeNotification",
                                                "willTerminate", "  UIApplicationWillTerminateNotification"}));
}

TEST_F(ApplicationTest, MemoryWarningReachesTheDelegateAndTheRootControllers) {
    Ref<UIWindow> w = Ref<UIWindow>::adopt(UIWindow::alloc_initWithFrame({{0, 0}, {320, 480}}));
    Ref<WarnedController> vc =
        Ref<WarnedController>::adopt(lqAllocInit<WarnedController>([](WarnedController* c) { return c->init(); }));
    // Only a root view controller of a window gets the warning; the test expects exactly one call.
    w->setRootViewController(vc);
    app_->lqLaunch();
    take();
    app_->lqReceiveMemoryWarning();
    EXPECT_EQ(take(),
              (std::vector<std::string>{"memoryWarning", "  UIApplicationDidReceiveMemoryWarningNotification"}));
    EXPECT_EQ(vc->warnings, 1);
}

TEST_F(ApplicationTest, WindowsAreListedInTheOrderTheyWereMadeAndForgottenWhenFreed) {
    Ref<UIWindow> a = Ref<UIWindow>::adopt(UIWindow::alloc_initWithFrame({}));
    // Held by a raw pointer so it can be freed at a chosen moment below.
    UIWindow* b = UIWindow::alloc_initWithFrame({});
    b->makeKeyAndVisible();
    EXPECT_EQ(app_->keyWindow(), b);
    // Only `b` was made key and visible; `a` was never shown.
    EXPECT_TRUE(a->isHidden());  // windows start hidden
    NSArrayOf<UIWindow>* list = app_->windows();
    ASSERT_EQ(list->count(), 2u);
    EXPECT_EQ(list->objectAtIndex(0), a.get());
    // The pool is drained first so that its reference to `b` is gone; the `release` then frees
    // `b`, which clears the key window and shortens the list to one.
    pool_.drain();
    b->release();
    EXPECT_EQ(app_->keyWindow(), nullptr);
    EXPECT_EQ(app_->windows()->count(), 1u);
}

}  // namespace
