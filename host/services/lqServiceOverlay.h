// What the service clients' screens share: a view drawn with the overlay
// painter into its layer (which the compositor lays over the game), laid over
// the whole key window while shown, with buttons that act on a tap (a touch
// that begins and ends on the same button, as the platform's buttons do).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/uikit/UIView.h"
#include "host/uikit/lqOverlayPainter.h"

class lqServiceOverlayView : public UIView {
public:
    bool initWithFrame(CGRect frame) override;

    // Lays the view over the whole key window (else the first window made),
    // in front of everything in it. False when there is no window.
    bool showOverKeyWindow();
    // The window the screens go over: the key window, else the first one made.
    static UIWindow* hostWindow();
    void dismiss() { removeFromSuperview(); }
    bool isShown() const { return superview() != nullptr; }

    // Runs with the button's id when a button is tapped. The action may
    // dismiss and free the view; it is kept alive until the action returns.
    void setTapAction(std::function<void(int buttonId)> action) { tapAction_ = std::move(action); }

    // Where a button lies, in this view's coordinates (points); empty when
    // the current layout has no button of that id.
    CGRect buttonFrame(int buttonId) const;
    // The button under the point, or -1.
    int buttonAt(CGPoint point) const;
    int pressedButton() const { return pressed_; }

    void setFrame(CGRect frame) override;
    void touchesBegan(NSSet* touches, UIEvent* event) override;
    void touchesMoved(NSSet*, UIEvent*) override {}
    void touchesEnded(NSSet* touches, UIEvent* event) override;
    void touchesCancelled(NSSet* touches, UIEvent* event) override;

protected:
    ~lqServiceOverlayView() override = default;

    struct Button {
        int id;
        CGRect frame;
    };
    // The buttons of the current layout, in this view's coordinates.
    virtual std::vector<Button> buttons() const = 0;
    // Draws the whole view.
    virtual void paint(lqOverlayCanvas& canvas) const = 0;
    // Paints again into a new layer.
    void redraw();

    // A bar or list button with a centred label, lighter while pressed.
    void button(lqOverlayCanvas& canvas, int buttonId, const std::string& label, lqColor c) const;

private:
    std::function<void(int)> tapAction_;
    int pressed_ = -1;
};

// Whether the text is exactly `length` hex digits (lower-case only when asked).
bool lqIsHexIdentifier(const std::string& text, size_t length, bool lowerCaseOnly);
