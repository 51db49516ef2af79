/*
 * The shared base of the service screens: it covers the host window, repaints its layer whenever
 * its content, size or pressed button changes, and turns touches into taps. A touch's start
 * records the button under it; the tap action runs only if the touch ends over that same button.
 * Subclasses supply buttons() and paint(); every lookup asks buttons() afresh, so taps follow the
 * current layout.
 */
#include "host/services/lqServiceOverlay.h"

#include "host/foundation/NSSet.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIScreen.h"
#include "host/uikit/UITouch.h"
#include "host/uikit/UIWindow.h"

bool lqServiceOverlayView::initWithFrame(CGRect frame) {
    if (!UIView::initWithFrame(frame)) return false;
    UIScreen* screen = UIScreen::mainScreen();
    // Falls back to a scale of 1 when there is no main screen.
    setContentScaleFactor(screen ? screen->scale() : 1);
    redraw();
    return true;
}

UIWindow* lqServiceOverlayView::hostWindow() {
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    // Without a key window, the first live window is used.
    if (!window && !UIApplication::lqLiveWindows().empty()) window = UIApplication::lqLiveWindows().front();
    return window;
}

bool lqServiceOverlayView::showOverKeyWindow() {
    UIWindow* window = hostWindow();
    if (!window) return false;
    // Sized before it is added so it covers the window at once; setFrame repaints when the size
    // changes.
    setFrame(window->bounds());
    window->addSubview(this);
    return true;
}

CGRect lqServiceOverlayView::buttonFrame(int buttonId) const {
    // The first button with the id wins; CGRectZero means not laid out, which button() then skips.
    for (const Button& b : buttons())
        if (b.id == buttonId) return b.frame;
    return CGRectZero;
}

int lqServiceOverlayView::buttonAt(CGPoint point) const {
    for (const Button& b : buttons())
        if (CGRectContainsPoint(b.frame, point)) return b.id;
    return -1;
}

void lqServiceOverlayView::setFrame(CGRect frame) {
    CGSize old = bounds().size;
    UIView::setFrame(frame);
    // A move alone needs no repaint; only a new size changes the layout.
    if (old.width != frame.size.width || old.height != frame.size.height) redraw();
}

void lqServiceOverlayView::touchesBegan(NSSet* touches, UIEvent*) {
    auto* t = static_cast<UITouch*>(touches->anyObject());
    // Only one touch is read; a start off every button leaves -1.
    pressed_ = t ? buttonAt(t->locationInView(this)) : -1;
    if (pressed_ >= 0) redraw();
}

void lqServiceOverlayView::touchesEnded(NSSet* touches, UIEvent*) {
    auto* t = static_cast<UITouch*>(touches->anyObject());
    int pressed = pressed_;
    // Cleared before the action runs, so the repaint shows the button released.
    pressed_ = -1;
    if (pressed < 0) return;
    redraw();
    if (t && buttonAt(t->locationInView(this)) == pressed && tapAction_) {
        // The action may free the view or replace tapAction_, so both the view and a copy of the
        // function are held for the call.
        Ref<lqServiceOverlayView> keep(this);
        std::function<void(int)> action = tapAction_;
        action(pressed);
    }
}

void lqServiceOverlayView::touchesCancelled(NSSet*, UIEvent*) {
    if (pressed_ < 0) return;
    pressed_ = -1;
    redraw();
}

void lqServiceOverlayView::redraw() {
    lqOverlayPaintLayer(*this, [this](lqOverlayCanvas& canvas) { paint(canvas); });
}

void lqServiceOverlayView::button(lqOverlayCanvas& canvas, int buttonId, const std::string& label, lqColor c) const {
    CGRect r = buttonFrame(buttonId);
    if (r.size.width <= 0 || r.size.height <= 0) return;
    if (pressed_ == buttonId) {
        // Moves each channel a third of the way to white: 64 becomes 64 + 191/3 = 127.
        c.r = static_cast<uint8_t>(c.r + (255 - c.r) / 3);
        c.g = static_cast<uint8_t>(c.g + (255 - c.g) / 3);
        c.b = static_cast<uint8_t>(c.b + (255 - c.b) / 3);
    }
    canvas.button(r, label, 14, true, c);
}

bool lqIsHexIdentifier(const std::string& text, size_t length, bool lowerCaseOnly) {
    if (text.size() != length) return false;
    for (char ch : text) {
        bool digit = ch >= '0' && ch <= '9';
        bool lower = ch >= 'a' && ch <= 'f';
        bool upper = ch >= 'A' && ch <= 'F';
        // Upper-case digits pass only when lowerCaseOnly is false.
        if (!digit && !lower && !(upper && !lowerCaseOnly)) return false;
    }
    return true;
}
