/*
 * Tests the window layer: a landscape-only root controller turning a portrait-sized window, touch
 * delivery from lqTouchInput to views, and draining autoreleased objects after each event.
 * RecordingView and LandscapeController write each callback as one string into the fixture's log
 * through the global gLog, and each test compares that log with an expected list.
 * WindowTest::SetUp points gLog at the log and selects the "phone" profile. showLandscape builds
 * the window, controller and root view in the order the tests depend on. TearDown drops them and
 * the shared application, then selects "phone" again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/backends/lqTouchInput.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSSet.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIDevice.h"
#include "host/uikit/UIEvent.h"
#include "host/uikit/UIScreen.h"
#include "host/uikit/UITouch.h"
#include "host/uikit/UIView.h"
#include "host/uikit/UIViewController.h"
#include "host/uikit/UIWindow.h"

namespace {

// Null outside a test, so note writes nothing then. TearDown clears it before releasing the window
// and views, so any callback run during teardown is not recorded.
std::vector<std::string>* gLog = nullptr;

void note(const std::string& s) {
    if (gLog) gLog->push_back(s);
}

std::string fmt(CGPoint p) {
    // %g prints whole values without decimals, so 480.0 appears as 480, matching expected strings
    // such as "(0,0,480,320)".
    char buf[48];
    std::snprintf(buf, sizeof buf, "(%g,%g)", p.x, p.y);
    return buf;
}

std::string fmt(CGRect r) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%g,%g,%g,%g)", r.origin.x, r.origin.y, r.size.width, r.size.height);
    return buf;
}

// Records every touch call as "name phase [location<-previous ...] all=N".
class RecordingView : public UIView {
public:
    std::string name;
    std::vector<Ref<UITouch>> seen;  // the touches received, in order
    // Returns the object from lqAllocInit without adding a reference; every caller here takes it
    // with Ref::adopt.
    static RecordingView* make(const std::string& name, CGRect frame) {
        auto* v = lqAllocInit<RecordingView>([&](RecordingView* o) { return o->initWithFrame(frame); });
        v->name = name;
        return v;
    }
    void touchesBegan(NSSet* t, UIEvent* e) override { record("began", t, e); }
    void touchesMoved(NSSet* t, UIEvent* e) override { record("moved", t, e); }
    void touchesEnded(NSSet* t, UIEvent* e) override { record("ended", t, e); }
    void touchesCancelled(NSSet* t, UIEvent* e) override { record("cancelled", t, e); }

private:
    // Builds one line per call, such as "button moved (200,100)<-(10,20) all=2". Each touch in the
    // set also goes into seen, so a test can check that a finger keeps the same object.
    void record(const char* phase, NSSet* touches, UIEvent* event) {
        std::string s = name + " " + phase;
        for (NSObject* o : *touches) {
            auto* t = static_cast<UITouch*>(o);
            seen.emplace_back(t);
            // Locations are in this view's coordinates: a button at (100,100) logs a window point
            // of (110,120) as (10,20).
            s += " " + fmt(t->locationInView(this)) + "<-" + fmt(t->previousLocationInView(this));
        }
        // Counts every touch of the event, including fingers resting as stationary and fingers
        // delivered to other views.
        s += " all=" + std::to_string(event->allTouches()->count());
        note(s);
    }

protected:
    ~RecordingView() override = default;
};

class LandscapeController : public UIViewController {
public:
    bool doubleFrame = false;  // as the game's controller does on a high-resolution screen
    bool shouldAutorotateToInterfaceOrientation(int o) override { return UIInterfaceOrientationIsLandscape(o); }
    void willRotateToInterfaceOrientation(int o, double) override {
        // Logs the window bounds at the moment the turn begins; the first test expects them still
        // portrait, (0,0,320,480).
        note("willRotate " + std::to_string(o) + " window " +
             fmt(view()->window() ? view()->window()->bounds() : CGRectZero));
        // The retina test checks that this 960x640 frame does not survive the turn: the root view
        // ends at 480x320.
        if (doubleFrame) view()->setFrame({{0, 0}, {960, 640}});
    }
    void didRotateFromInterfaceOrientation(int from) override {
        note("didRotate from " + std::to_string(from) + " view " + fmt(view()->frame()));
    }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }

protected:
    ~LandscapeController() override = default;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLog = &log_;
        ASSERT_TRUE(lqSelectDeviceProfile("phone"));
    }
    // Releases input, window, controller and root, then the shared application. It selects "phone"
    // again because some tests switch profiles.
    void TearDown() override {
        gLog = nullptr;
        input_.reset();
        window_ = nullptr;
        controller_ = nullptr;
        root_ = nullptr;
        UIApplication::lqDestroySharedApplication();
        lqSelectDeviceProfile("phone");
    }

    // The game's arrangement: a window of the screen's (portrait) bounds, a
    // landscape-only root controller whose view is added to the window.
    void showLandscape(bool doubleFrame = false) {
        CGRect screen = UIScreen::mainScreen()->bounds();
        // adopt takes the reference that alloc_init returns, so the Ref does not add another.
        window_ = Ref<UIWindow>::adopt(UIWindow::alloc_initWithFrame(screen));
        controller_ = Ref<LandscapeController>::adopt(
            lqAllocInit<LandscapeController>([](LandscapeController* c) { return c->init(); }));
        controller_->doubleFrame = doubleFrame;
        root_ = Ref<RecordingView>::adopt(RecordingView::make("root", screen));
        // Multi-finger tests need this to reach the root;
        // ViewWithoutMultipleTouchGetsOnlyItsFirstTouch turns it off again.
        root_->setMultipleTouchEnabled(true);
        controller_->setView(root_);
        // The root view is added by hand before the controller is set, and the window is made key
        // and visible last. The first test checks the rotation and appearance callbacks this
        // sequence produces.
        window_->addSubview(root_);
        window_->setRootViewController(controller_);
        window_->makeKeyAndVisible();
        input_ = std::make_unique<lqTouchInput>();
    }

    // Each call is one delivery; the default time 1.0 matters only to the tap test, which passes
    // its own times.
    void send(std::vector<lqFingerEvent> events, double t = 1.0) { input_->deliver(events, t); }

    std::vector<std::string> log_;
    NSAutoreleasePool pool_;
    Ref<UIWindow> window_;
    Ref<LandscapeController> controller_;
    Ref<RecordingView> root_;
    std::unique_ptr<lqTouchInput> input_;
};

TEST_F(WindowTest, LandscapeOnlyControllerTurnsTheWindowAndFramesTheRootView) {
    showLandscape();
    EXPECT_EQ(log_, (std::vector<std::string>{
                        "willRotate 3 window (0,0,320,480)",
                        "willAppear",
                        "didRotate from 1 view (0,0,480,320)",
                        "didAppear",
                    }));
    // The window takes the landscape bounds while the screen stays 320x480 points; root, window
    // frame and bounds all become (0,0,480,320).
    EXPECT_EQ(window_->interfaceOrientation(), UIInterfaceOrientationLandscapeRight);
    EXPECT_EQ(controller_->interfaceOrientation(), UIInterfaceOrientationLandscapeRight);
    EXPECT_EQ(window_->bounds(), CGRectMake(0, 0, 480, 320));
    EXPECT_EQ(window_->frame(), CGRectMake(0, 0, 480, 320));
    EXPECT_EQ(root_->frame(), CGRectMake(0, 0, 480, 320));
    EXPECT_EQ(UIScreen::mainScreen()->bounds(), CGRectMake(0, 0, 320, 480));  // the screen stays portrait
    EXPECT_TRUE(window_->isKeyWindow());
    EXPECT_FALSE(window_->isHidden());

    log_.clear();
    window_->makeKeyAndVisible();  // nothing happens twice
    EXPECT_TRUE(log_.empty());
}

// The retina profile still measures in points: the turn gives 480x320 even though the controller
// set 960x640 while turning.
TEST_F(WindowTest, TheLandscapeRectangleReplacesTheFrameTheControllerSetsWhileTurning) {
    ASSERT_TRUE(lqSelectDeviceProfile("phone-retina"));
    showLandscape(true);
    EXPECT_EQ(root_->frame(), CGRectMake(0, 0, 480, 320));
}

TEST_F(WindowTest, WindowsTurnFromTheSizeTheyWereMadeWith) {
    struct Case {
        const char* profile;
        CGRect landscape;
    };
    const Case cases[] = {
        {"tablet", {{0, 0}, {1024, 768}}},
        {"phone-wide", {{0, 0}, {568, 320}}},
    };
    // Each pass calls showLandscape again, so the Ref assignments release the previous pass's
    // window, controller and root. The expected rectangle is the profile's portrait size turned on
    // its side.
    for (const Case& c : cases) {
        ASSERT_TRUE(lqSelectDeviceProfile(c.profile));
        showLandscape();
        EXPECT_EQ(window_->bounds(), c.landscape) << c.profile;
        EXPECT_EQ(root_->frame(), c.landscape) << c.profile;
    }
}

TEST_F(WindowTest, PortraitControllerLeavesTheWindowPortrait) {
    // A base UIViewController accepts portrait, so nothing turns. Its view gains the window as
    // superview only at makeKeyAndVisible and gets the full 320x480 frame.
    Ref<UIWindow> w = Ref<UIWindow>::adopt(UIWindow::alloc_initWithFrame(UIScreen::mainScreen()->bounds()));
    Ref<UIViewController> vc = Ref<UIViewController>::adopt(UIViewController::alloc_init());
    w->setRootViewController(vc);
    EXPECT_EQ(vc->view()->superview(), nullptr);  // not shown while the window is hidden
    w->makeKeyAndVisible();
    EXPECT_EQ(w->bounds(), CGRectMake(0, 0, 320, 480));
    EXPECT_EQ(vc->view()->superview(), w.get());
    EXPECT_EQ(vc->view()->frame(), CGRectMake(0, 0, 320, 480));
    EXPECT_EQ(w->interfaceOrientation(), UIInterfaceOrientationPortrait);
}

TEST_F(WindowTest, TouchesFollowTheViewTheyBeganOnWithLandscapeLocations) {
    showLandscape();
    // The button covers (100,100) to (150,150) in the root view. Finger 1 at (110,120) lands on
    // it, and finger 2 at (10,10) falls to the root.
    Ref<RecordingView> button = Ref<RecordingView>::adopt(RecordingView::make("button", {{100, 100}, {50, 50}}));
    root_->addSubview(button);
    log_.clear();

    send({{1, UITouchPhaseBegan, {110, 120}}});
    // Finger 1 moves to (300,200), outside the button, yet the button still receives it as
    // (200,100): a touch stays with the view it began on.
    send({{1, UITouchPhaseMoved, {300, 200}}, {2, UITouchPhaseBegan, {10, 10}}});
    send({{2, UITouchPhaseMoved, {12, 14}}});
    send({{1, UITouchPhaseEnded, {301, 201}}, {2, UITouchPhaseEnded, {12, 14}}});
    EXPECT_EQ(log_, (std::vector<std::string>{
                        "button began (10,20)<-(10,20) all=1",
                        // One event: phases in order, each view its own touches.
                        "root began (10,10)<-(10,10) all=2",
                        "button moved (200,100)<-(10,20) all=2",
                        // Finger 1 rests: it is in the event as stationary.
                        "root moved (12,14)<-(10,10) all=2",
                        "button ended (201,101)<-(200,100) all=2",
                        "root ended (12,14)<-(12,14) all=2",
                    }));
    // One object per finger for its whole life.
    ASSERT_EQ(button->seen.size(), 3u);
    EXPECT_EQ(button->seen[0], button->seen[1]);
    EXPECT_EQ(button->seen[1], button->seen[2]);
    EXPECT_EQ(button->seen[0]->phase(), UITouchPhaseEnded);
    EXPECT_EQ(button->seen[0]->view(), button.get());
    EXPECT_EQ(button->seen[0]->window(), window_.get());
    // A null view gives window coordinates, so the last point comes back unshifted as (301,201).
    EXPECT_EQ(button->seen[0]->locationInView(nullptr), CGPointMake(301, 201));
    EXPECT_EQ(input_->fingersDown(), 0u);
}

TEST_F(WindowTest, SecondEventOfAFingerInOneDeliveryIsASeparateEvent) {
    showLandscape();
    log_.clear();
    // The delivery splits where a finger repeats. Event one is finger 1 began (all=1). Event two
    // is finger 1 moved with finger 2 began (all=2). Event three is finger 1 ended (all=2, since
    // finger 2 is still down).
    send({{1, UITouchPhaseBegan, {1, 1}},
          {1, UITouchPhaseMoved, {2, 2}},
          {2, UITouchPhaseBegan, {5, 5}},
          {1, UITouchPhaseEnded, {3, 3}}});
    EXPECT_EQ(log_, (std::vector<std::string>{
                        "root began (1,1)<-(1,1) all=1",
                        "root began (5,5)<-(5,5) all=2",
                        "root moved (2,2)<-(1,1) all=2",
                        "root ended (3,3)<-(2,2) all=2",
                    }));
    // Inconsistent input is dropped: a finger not down cannot move or end;
    // a finger already down that "begins" moves.
    log_.clear();
    // Finger 7 was never down, so its move and end vanish. Finger 2 is down, so its "began" is
    // logged as a move from (5,5) to (6,6). all=1 because finger 1 ended before.
    send({{7, UITouchPhaseMoved, {1, 1}}, {7, UITouchPhaseEnded, {1, 1}}, {2, UITouchPhaseBegan, {6, 6}}});
    EXPECT_EQ(log_, (std::vector<std::string>{"root moved (6,6)<-(5,5) all=1"}));
}

TEST_F(WindowTest, ViewWithoutMultipleTouchGetsOnlyItsFirstTouch) {
    showLandscape();
    root_->setMultipleTouchEnabled(false);
    log_.clear();
    // The root takes only finger 1, yet all=2 counts finger 2 as well. Finger 2's move reaches no
    // view. Once finger 1 has ended, finger 3 is accepted.
    send({{1, UITouchPhaseBegan, {10, 10}}, {2, UITouchPhaseBegan, {20, 20}}});
    send({{2, UITouchPhaseMoved, {21, 21}}});
    send({{1, UITouchPhaseEnded, {10, 10}}});
    send({{3, UITouchPhaseBegan, {30, 30}}});  // the first has lifted: taken again
    EXPECT_EQ(log_, (std::vector<std::string>{
                        "root began (10,10)<-(10,10) all=2",
                        "root ended (10,10)<-(10,10) all=2",
                        "root began (30,30)<-(30,30) all=2",
                    }));
    EXPECT_EQ(input_->touchFor(2)->view(), nullptr);
}

TEST_F(WindowTest, CancellingEndsEveryFingerInOneEvent) {
    showLandscape();
    send({{1, UITouchPhaseBegan, {10, 10}}, {2, UITouchPhaseBegan, {20, 20}}});
    log_.clear();
    // Both fingers arrive in a single cancelled call, and afterwards no finger is counted down.
    input_->cancelAll(2.0);
    EXPECT_EQ(log_, (std::vector<std::string>{"root cancelled (10,10)<-(10,10) (20,20)<-(20,20) all=2"}));
    EXPECT_EQ(input_->fingersDown(), 0u);
}

TEST_F(WindowTest, TapCountGrowsForQuickTapsAtOnePlace) {
    showLandscape();
    // The count is read right after the touch begins, while the touch is still current. Each tap
    // ends 0.05 after it began.
    auto tap = [&](CGPoint p, double t, CGPoint end) {
        input_->deliver({{1, UITouchPhaseBegan, p}}, t);
        NSUInteger n = input_->touchFor(1)->tapCount();
        input_->deliver({{1, UITouchPhaseEnded, end}}, t + 0.05);
        return n;
    };
    EXPECT_EQ(tap({50, 50}, 10.0, {50, 50}), 1u);
    // The taps at 10.2 and 10.4 begin close in time and place to the tap before, so the count
    // grows to 2 and 3. At 11.0 the gap since the last end at 10.45 resets it to 1.
    EXPECT_EQ(tap({55, 52}, 10.2, {55, 52}), 2u);
    EXPECT_EQ(tap({50, 50}, 10.4, {50, 50}), 3u);
    EXPECT_EQ(tap({50, 50}, 11.0, {50, 50}), 1u);    // too late
    EXPECT_EQ(tap({200, 50}, 11.1, {200, 50}), 1u);  // too far
    // This touch begins near the last tap and counts 2, but it ends at (300,50). So the next
    // touch, although it begins there, starts again at 1.
    EXPECT_EQ(tap({200, 50}, 11.2, {300, 50}), 2u);  // ends far away: not a tap
    EXPECT_EQ(tap({300, 50}, 11.3, {300, 50}), 1u);
}

// Set by Probe's destructor and cleared in touchesBegan, so touchesEnded can tell whether the
// probe was freed in between.
bool gProbeFreed = false;
class Probe : public NSObject {
protected:
    ~Probe() override { gProbeFreed = true; }
};

class AutoreleasingView : public UIView {
public:
    bool freedBeforeSecond = false;
    int calls = 0;
    void touchesBegan(NSSet*, UIEvent*) override {
        ++calls;
        // The flag is reset before the new Probe is autoreleased, so only this probe's destruction
        // can set it.
        gProbeFreed = false;
        (new Probe())->autorelease();
    }
    void touchesEnded(NSSet*, UIEvent*) override {
        ++calls;
        freedBeforeSecond = gProbeFreed;
    }

protected:
    ~AutoreleasingView() override = default;
};

TEST_F(WindowTest, AutoreleasedObjectsGoAfterEachEvent) {
    showLandscape();
    Ref<AutoreleasingView> v = Ref<AutoreleasingView>::adopt(lqAllocInit<AutoreleasingView>([](AutoreleasingView* o) {
        return o->initWithFrame({{0, 0}, {100, 100}});
    }));
    root_->addSubview(v);
    // A finger that begins and ends in one delivery is split into two events. Both calls arriving,
    // with the probe freed between them, shows the pool drains after each event.
    send({{1, UITouchPhaseBegan, {5, 5}}, {1, UITouchPhaseEnded, {5, 5}}});
    EXPECT_EQ(v->calls, 2);
    EXPECT_TRUE(v->freedBeforeSecond);
}

TEST_F(WindowTest, TouchesGoToTheTopmostVisibleWindow) {
    showLandscape();
    Ref<UIWindow> overlay = Ref<UIWindow>::adopt(UIWindow::alloc_initWithFrame({{0, 0}, {100, 100}}));
    Ref<RecordingView> panel = Ref<RecordingView>::adopt(RecordingView::make("panel", {{0, 0}, {100, 100}}));
    overlay->addSubview(panel);
    log_.clear();
    // A window made without makeKeyAndVisible stays hidden, so this touch falls through to the
    // root of the landscape window.
    send({{1, UITouchPhaseBegan, {50, 50}}, {1, UITouchPhaseEnded, {50, 50}}});  // overlay still hidden
    overlay->setHidden(false);
    send({{1, UITouchPhaseBegan, {50, 50}}, {1, UITouchPhaseEnded, {50, 50}}});
    // (150,50) lies outside the overlay's 100x100 frame, so even with the overlay shown, the touch
    // goes to the window below.
    send({{1, UITouchPhaseBegan, {150, 50}}, {1, UITouchPhaseEnded, {150, 50}}});
    EXPECT_EQ(log_, (std::vector<std::string>{
                        "root began (50,50)<-(50,50) all=1",
                        "root ended (50,50)<-(50,50) all=1",
                        "panel began (50,50)<-(50,50) all=1",
                        "panel ended (50,50)<-(50,50) all=1",
                        "root began (150,50)<-(150,50) all=1",
                        "root ended (150,50)<-(150,50) all=1",
                    }));
}

TEST_F(WindowTest, UnhandledTouchesClimbTheResponderChain) {
    showLandscape();
    // A plain UIView does not override the touch methods, so its touch passes up to its superview,
    // the root, which logs it in root coordinates (5,5).
    Ref<UIView> plain = Ref<UIView>::adopt(UIView::alloc_initWithFrame({{0, 0}, {50, 50}}));
    root_->addSubview(plain);
    log_.clear();
    send({{1, UITouchPhaseBegan, {5, 5}}});
    EXPECT_EQ(log_, (std::vector<std::string>{"root began (5,5)<-(5,5) all=1"}));
}

}  // namespace
