// An alert: a title, a message and buttons in a box over a dimmed screen.
//
// show() lays the alert over the whole key window (else the first window
// made) and keeps it alive while it is shown, so the caller may release its
// own reference right after showing it. Tapping a button (a touch that
// begins and ends on it), or dismissWithClickedButtonIndex, tells the
// delegate alertViewClickedButtonAtIndex, then alertViewWillDismissWithButtonIndex,
// removes the alert and tells alertViewDidDismissWithButtonIndex. Button
// indices: the cancel button is 0 when there is one, the others follow in
// the order given. Two buttons stand side by side (cancel on the left); any
// other number are stacked, cancel last.
#pragma once

#include <string>
#include <vector>

#include "host/foundation/LQWeak.h"
#include "host/uikit/UIView.h"

class UIAlertView;
class lqOverlayCanvas;

// All optional. The delegate is not retained: the alert outlives whoever
// showed it, and a delegate that is an NSObject stops being its delegate when
// it goes.
class UIAlertViewDelegate {
public:
    virtual ~UIAlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(UIAlertView* alertView, NSInteger buttonIndex) {
        (void)alertView;
        (void)buttonIndex;
    }
    virtual void alertViewWillDismissWithButtonIndex(UIAlertView* alertView, NSInteger buttonIndex) {
        (void)alertView;
        (void)buttonIndex;
    }
    virtual void alertViewDidDismissWithButtonIndex(UIAlertView* alertView, NSInteger buttonIndex) {
        (void)alertView;
        (void)buttonIndex;
    }
};

class UIAlertView : public UIView {
public:
    // Owned by the caller. An empty cancel title means no cancel button.
    static UIAlertView* alloc_initWithTitle(const std::string& title, const std::string& message,
                                            UIAlertViewDelegate* delegate, const std::string& cancelButtonTitle,
                                            const std::vector<std::string>& otherButtonTitles = {});
    virtual bool initWithTitle(const std::string& title, const std::string& message, UIAlertViewDelegate* delegate,
                               const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles);

    const std::string& title() const { return title_; }
    void setTitle(const std::string& t) {
        title_ = t;
        redraw();
    }
    const std::string& message() const { return message_; }
    void setMessage(const std::string& m) {
        message_ = m;
        redraw();
    }
    UIAlertViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(UIAlertViewDelegate* d) { delegate_ = d; }

    // Answers the new button's index.
    NSInteger addButtonWithTitle(const std::string& title);
    NSInteger numberOfButtons() const { return static_cast<NSInteger>(buttons_.size()); }
    std::string buttonTitleAtIndex(NSInteger index) const;
    // -1 when there is none.
    NSInteger cancelButtonIndex() const { return cancelIndex_; }

    void show();
    void dismissWithClickedButtonIndex(NSInteger buttonIndex, bool animated);
    bool isVisible() const { return visible_; }
    // The end of the application's run: the alerts still shown are taken
    // down and let go, telling no delegate (they may be gone already).
    static void lqDropShownAlerts();

    // Where a button lies, in this view's coordinates (points); empty for a bad index.
    CGRect lqButtonFrame(NSInteger index) const;

    void setFrame(CGRect frame) override;
    void touchesBegan(NSSet* touches, UIEvent* event) override;
    void touchesMoved(NSSet* touches, UIEvent* event) override;
    void touchesEnded(NSSet* touches, UIEvent* event) override;
    void touchesCancelled(NSSet* touches, UIEvent* event) override;

protected:
    ~UIAlertView() override;

private:
    struct Layout {
        CGRect box;
        std::vector<std::string> titleLines, messageLines;
        std::vector<CGRect> buttons;  // by button index
    };
    Layout layout() const;
    void redraw();
    void paint(lqOverlayCanvas& canvas) const;
    NSInteger buttonAt(CGPoint p) const;

    std::string title_;
    std::string message_;
    LQWeak<UIAlertViewDelegate> delegate_;
    std::vector<std::string> buttons_;
    NSInteger cancelIndex_ = -1;
    NSInteger pressed_ = -1;
    bool visible_ = false;
};
