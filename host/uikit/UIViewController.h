// A view controller: owns its view, says which interface orientations it
// allows, and hears about rotation, appearance and memory warnings.
#pragma once

#include <string>

#include "host/uikit/UIApplication.h"
#include "host/uikit/UIResponder.h"

class UIView;

class UIViewController : public UIResponder {
public:
    static UIViewController* alloc_init();  // owned by the caller
    virtual bool init() { return initWithNibName(std::string(), nullptr); }
    // There are no interface files: the name and bundle are kept for nothing.
    virtual bool initWithNibName(const std::string& nibName, NSObject* bundle);

    // Loads the view on first use (loadView, then viewDidLoad when a view exists).
    UIView* view();
    // Owning; the view's next responder becomes this controller.
    void setView(UIView* view);
    bool isViewLoaded() const { return view_ != nullptr; }

    // Default: a plain view of the main screen's bounds.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewDidUnload() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    // Default: a loaded view that is in no window is dropped (viewDidUnload follows).
    virtual void didReceiveMemoryWarning();

    // Orientation. The window asks supportedInterfaceOrientations; its default
    // collects the orientations shouldAutorotateToInterfaceOrientation allows
    // (default: portrait only), so overriding either one is enough.
    virtual bool shouldAutorotateToInterfaceOrientation(int orientation) {
        return orientation == UIInterfaceOrientationPortrait;
    }
    virtual bool shouldAutorotate() { return true; }
    virtual unsigned supportedInterfaceOrientations();
    virtual void willRotateToInterfaceOrientation(int orientation, double duration) {
        (void)orientation;
        (void)duration;
    }
    virtual void didRotateFromInterfaceOrientation(int fromOrientation) { (void)fromOrientation; }
    int interfaceOrientation() const { return orientation_; }

    // Modal presentation. The presented controller is retained until it is
    // dismissed; its view is laid over the whole window of this controller's
    // view (over this view when that is in no window), then it gets
    // viewWillAppear and viewDidAppear. Presenting while another is presented
    // does nothing. The animation flags are accepted; changes are immediate.
    void presentModalViewController(UIViewController* controller, bool animated);
    // On the presenting controller: dismisses what it presents. On a presented
    // controller with no modal of its own: asks its presenter to dismiss it.
    void dismissModalViewControllerAnimated(bool animated);
    UIViewController* modalViewController() const { return modal_; }
    // The controller presenting this one (not owned), or null.
    UIViewController* parentViewController() const { return presenter_; }

    bool wantsFullScreenLayout() const { return wantsFullScreenLayout_; }
    void setWantsFullScreenLayout(bool w) { wantsFullScreenLayout_ = w; }

    UIResponder* nextResponder() const override;

protected:
    ~UIViewController() override;

private:
    friend class UIWindow;
    Ref<UIView> view_;
    Ref<UIViewController> modal_;
    UIViewController* presenter_ = nullptr;  // not owned: the presenter owns us
    int orientation_ = UIInterfaceOrientationPortrait;
    bool wantsFullScreenLayout_ = false;
};
