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
        (void)orientation; (void)duration;
    }
    virtual void didRotateFromInterfaceOrientation(int fromOrientation) { (void)fromOrientation; }
    int interfaceOrientation() const { return orientation_; }

    bool wantsFullScreenLayout() const { return wantsFullScreenLayout_; }
    void setWantsFullScreenLayout(bool w) { wantsFullScreenLayout_ = w; }

    UIResponder* nextResponder() const override;

protected:
    ~UIViewController() override;

private:
    friend class UIWindow;
    Ref<UIView> view_;
    int orientation_ = UIInterfaceOrientationPortrait;
    bool wantsFullScreenLayout_ = false;
};
