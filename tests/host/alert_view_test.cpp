/*
 * Tests the alert view in a landscape phone window. The tests cover showing an alert, the delegate
 * calls a button press causes and their order, how buttons are indexed and laid out, dismissing in
 * code, dropping alerts left up when a run ends, and delegates freed while an alert is up.
 * Recorder writes each delegate call into the fixture's events list, which SetUp makes reachable
 * through gEvents, and notes whether the alert still had a superview at that moment. TrackedAlert
 * adds "freed" to the same list when its last reference goes. So one vector shows both the order
 * of the calls and when the alert left the window.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/backends/lqCompositor.h"
#include "host/backends/lqTouchInput.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/uikit/UIAlertView.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIDevice.h"
#include "host/uikit/UIScreen.h"
#include "host/uikit/UIViewController.h"
#include "host/uikit/UIWindow.h"
#include "support/landscape_window.h"

namespace {

// SetUp points this at the fixture's events and TearDown clears it. Recorder, TrackedAlert and
// OwnedRecorder write through it with no null check, so they must only run or be destroyed between
// those two.
std::vector<std::string>* gEvents = nullptr;

class Recorder : public UIAlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(UIAlertView* a, NSInteger i) override { note("clicked", a, i); }
    void alertViewWillDismissWithButtonIndex(UIAlertView* a, NSInteger i) override { note("will", a, i); }
    void alertViewDidDismissWithButtonIndex(UIAlertView* a, NSInteger i) override { note("did", a, i); }

private:
    void note(const char* what, UIAlertView* a, NSInteger i) {
        // An entry reads like "will 0 shown". "shown" means the alert was still in a view tree
        // when the call arrived, which tells apart calls made before removal from those made after
        // it.
        gEvents->push_back(std::string(what) + " " + std::to_string(i) + (a->superview() ? " shown" : " gone"));
    }
};

// Tells when it is freed.
class TrackedAlert : public UIAlertView {
public:
    // Builds the alert through lqAllocInit, with initWithTitle as the init step. The caller holds
    // the returned reference and releases it, as with UIAlertView::alloc_initWithTitle.
    static TrackedAlert* make(const std::string& title, const std::string& message, UIAlertViewDelegate* d,
                              const std::string& cancel, const std::vector<std::string>& others) {
        return lqAllocInit<TrackedAlert>(
            [&](TrackedAlert* a) { return a->initWithTitle(title, message, d, cancel, others); });
    }

protected:
    // The destructor is protected, so only a release can end the object. The "freed" entry marks
    // the moment its last reference went away.
    ~TrackedAlert() override { gEvents->push_back("freed"); }
};

class AlertView : public ::testing::Test, protected lqtest::LandscapeWindow {
protected:
    void SetUp() override {
        gEvents = &events;
        // The later checks that the alert is 480 by 320 rely on the phone profile being in force
        // before the window opens.
        ASSERT_TRUE(lqSelectDeviceProfile("phone"));
        openWindow();
    }
    void TearDown() override {
        closeWindow();
        gEvents = nullptr;
    }

    // Moves the button's frame from the alert's coordinates into window coordinates (a nullptr
    // target view), then takes its midpoint, so tap lands in the middle of the button.
    CGPoint centreOf(UIAlertView* a, NSInteger button) {
        CGRect r = a->convertRectToView(a->lqButtonFrame(button), nullptr);
        return CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r));
    }

    std::vector<std::string> events;
    NSAutoreleasePool pool;
};

TEST_F(AlertView, ShowingLaysItOverTheWholeWindowAndKeepsItAlive) {
    Recorder delegate;
    TrackedAlert* alert = TrackedAlert::make("Notice", "Something to say", &delegate, "OK", {});
    alert->show();
    // While shown, the alert holds itself, so this release doesn't free it. "freed" only comes
    // after the dismissal at the end.
    alert->release();  // as callers do right after showing
    // Showing an alert calls no delegate method.
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->superview(), window.get());
    // The alert's own frame covers the whole window; the visible box is drawn inside its layer.
    EXPECT_EQ(alert->frame().size.width, 480);
    EXPECT_EQ(alert->frame().size.height, 320);
    EXPECT_EQ(alert->layerContents().width, 480);

    // The screen behind is dimmed, not hidden; the box stands in the middle.
    lqImageBuffer shown;
    lqComposeScreen(shown, 480, 320, 1);
    const uint8_t* corner = shown.at(2, 2);
    EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);  // black dimmed is still black
    const uint8_t* middle = shown.at(240, 160);
    EXPECT_GT(middle[0] + middle[1] + middle[2], 0);

    // Button 0 is the only one here, the "OK" cancel button.
    tap(centreOf(alert, 0));
    // Clicked and will-dismiss come while the alert is still in the window, did-dismiss after it
    // is removed. Then the alert drops its own hold, and since the caller already released, it is
    // freed.
    EXPECT_EQ(events, (std::vector<std::string>{"clicked 0 shown", "will 0 shown", "did 0 gone", "freed"}));
}

// A run that ends with an alert still up (a headless run stopped by its frame
// count) lets go of it without telling a delegate that may be gone.
TEST_F(AlertView, AlertsStillShownAtTheEndOfTheRunAreLetGo) {
    Recorder delegate;
    TrackedAlert* first = TrackedAlert::make("One", "", &delegate, "OK", {});
    TrackedAlert* second = TrackedAlert::make("Two", "", &delegate, "OK", {});
    first->show();
    second->show();
    first->release();
    second->release();
    // Dismissing the first alert by hand ends its hold, so only the second is still shown.
    // Clearing the events removes the first alert's delegate calls and its "freed".
    first->dismissWithClickedButtonIndex(0, false);
    events.clear();

    // Only the second alert is freed, and no delegate call is recorded: no clicked, will or did
    // entry.
    UIAlertView::lqDropShownAlerts();
    EXPECT_EQ(events, (std::vector<std::string>{"freed"}));
    EXPECT_TRUE(window->subviews()->count() == 1);  // the root view alone
    UIAlertView::lqDropShownAlerts();               // nothing left to drop
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(AlertView, ButtonsAreIndexedCancelFirstAndLaidOutAsThePlatformDoes) {
    // adopt takes over the reference from alloc_initWithTitle, so the Ref releases it with no
    // explicit release.
    Ref<UIAlertView> two =
        Ref<UIAlertView>::adopt(UIAlertView::alloc_initWithTitle("T", "M", nullptr, "Cancel", {"Go"}));
    EXPECT_EQ(two->numberOfButtons(), 2);
    // The cancel button, when there is one, is index 0 and the other titles follow in order, so
    // "Go" is 1.
    EXPECT_EQ(two->cancelButtonIndex(), 0);
    EXPECT_EQ(two->buttonTitleAtIndex(1), "Go");
    // Side by side, cancel on the left.
    EXPECT_EQ(two->lqButtonFrame(0).origin.y, two->lqButtonFrame(1).origin.y);
    EXPECT_LT(two->lqButtonFrame(0).origin.x, two->lqButtonFrame(1).origin.x);

    Ref<UIAlertView> three =
        Ref<UIAlertView>::adopt(UIAlertView::alloc_initWithTitle("T", "M", nullptr, "Cancel", {"A", "B"}));
    // Stacked, the cancel button last.
    EXPECT_LT(three->lqButtonFrame(1).origin.y, three->lqButtonFrame(2).origin.y);
    // With three buttons the order down the box is 1, 2, then the cancel button 0.
    EXPECT_LT(three->lqButtonFrame(2).origin.y, three->lqButtonFrame(0).origin.y);

    Ref<UIAlertView> none = Ref<UIAlertView>::adopt(UIAlertView::alloc_initWithTitle("T", "M", nullptr, "", {"Only"}));
    // An empty cancel title means no cancel button: the index is -1 and "Only" takes index 0.
    EXPECT_EQ(none->cancelButtonIndex(), -1);
    EXPECT_EQ(none->buttonTitleAtIndex(0), "Only");
    // An index past the end gives an empty title and a zero-width frame, not an error.
    EXPECT_EQ(none->buttonTitleAtIndex(5), "");
    EXPECT_EQ(none->lqButtonFrame(5).size.width, 0);
}

TEST_F(AlertView, OnlyATouchThatBeginsAndEndsOnAButtonPressesIt) {
    Recorder delegate;
    UIAlertView* alert = UIAlertView::alloc_initWithTitle("Choose", "", &delegate, "No", {"Yes"});
    alert->show();
    alert->release();
    CGPoint yes = centreOf(alert, 1), no = centreOf(alert, 0);
    input->deliver({{1, UITouchPhaseBegan, yes}}, 1.0);
    // The touch began on Yes and ended on No, so neither button counts as pressed.
    input->deliver({{1, UITouchPhaseEnded, no}}, 1.1);
    // The alert covers the whole window, so it also takes touches outside its box and does nothing
    // with them.
    tap(CGPointMake(5, 5));  // outside the box: swallowed, nothing happens
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(alert->isVisible());
    tap(yes);
    // There is no "freed" entry because this is a plain UIAlertView, not a TrackedAlert.
    EXPECT_EQ(events, (std::vector<std::string>{"clicked 1 shown", "will 1 shown", "did 1 gone"}));
}

TEST_F(AlertView, DismissingInCodeTellsTheDelegateOnce) {
    Recorder delegate;
    Ref<UIAlertView> alert = Ref<UIAlertView>::adopt(UIAlertView::alloc_initWithTitle("T", "M", &delegate, "OK", {}));
    // Dismissing an alert that was never shown records no delegate call.
    alert->dismissWithClickedButtonIndex(0, false);  // not shown: nothing
    alert->show();
    EXPECT_EQ(alert->retainCount(), 3u);  // ours, its own while shown, the window's
    alert->dismissWithClickedButtonIndex(0, true);
    // A second dismissal of an alert already gone adds no events. The list below holds just one
    // clicked, will and did.
    alert->dismissWithClickedButtonIndex(0, true);
    EXPECT_EQ(events, (std::vector<std::string>{"clicked 0 shown", "will 0 shown", "did 0 gone"}));
    // Both extra holds, the alert's own and the window's, are gone after the first dismissal.
    EXPECT_EQ(alert->retainCount(), 1u);
    EXPECT_FALSE(alert->isVisible());
}

// A delegate that is an object of its own, let go by whoever made it: the
// alert outlives it, and its buttons must then reach nobody.
class OwnedRecorder : public NSObject, public Recorder {
protected:
    // The destructor is protected, so NSObject's release is the only way to free it. "delegate
    // freed" marks when that happened.
    ~OwnedRecorder() override { gEvents->push_back("delegate freed"); }
};

// Lets go of itself when a button is pressed, as a screen that closes does.
class SelfReleasingRecorder : public OwnedRecorder {
public:
    // Records the click, then drops its only reference, freeing itself in the middle of the
    // alert's callback. The expected list then has no will or did entries.
    void alertViewClickedButtonAtIndex(UIAlertView* a, NSInteger i) override {
        Recorder::alertViewClickedButtonAtIndex(a, i);
        release();
    }
};

TEST_F(AlertView, ADelegateThatWentIsToldNothingMore) {
    struct Case {
        const char* name;
        bool goesBeforeTheTap;
        std::vector<std::string> expected;
    };
    for (const Case& c :
         {Case{"let go while the alert is shown", true, {"delegate freed"}},
          Case{"lets go of itself when told of the click", false, {"clicked 0 shown", "delegate freed"}}}) {
        events.clear();
        // Either delegate starts with the single reference from new. The first case releases it
        // before the tap, the second releases itself in the click callback.
        OwnedRecorder* delegate = c.goesBeforeTheTap ? new OwnedRecorder() : new SelfReleasingRecorder();
        // The window's subview count before showing, compared at the end to prove the alert was
        // removed.
        const size_t before = window->subviewList().size();
        UIAlertView* alert = UIAlertView::alloc_initWithTitle("T", "M", delegate, "OK", {});
        alert->show();
        alert->release();
        if (c.goesBeforeTheTap) {
            delegate->release();
            // Freeing the delegate while the alert is up leaves the alert with a null delegate.
            EXPECT_EQ(alert->delegate(), nullptr) << c.name;
        }
        // The tap still dismisses the alert even though no delegate, or only a dying one, is left
        // to tell.
        tap(centreOf(alert, 0));
        EXPECT_EQ(events, c.expected) << c.name;
        EXPECT_EQ(window->subviewList().size(), before) << c.name << ": the alert is gone all the same";
    }
}

}  // namespace
