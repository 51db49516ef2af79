/*
 * Implements the overlay view. Every setter and each change of size repaints the whole layer
 * through lqOverlayPaintLayer, which calls paint. paint lays things out from the top down: the
 * title bar with Done, then the optional subtitle, then either the empty notice or the rows. The
 * touch methods keep pressed_ for a touch that began on Done and run the done action when that
 * touch ends on Done.
 */
#include "host/gamekit/lqGameKitScreen.h"

#include "host/foundation/NSSet.h"
#include "host/uikit/UIScreen.h"
#include "host/uikit/UITouch.h"
#include "host/uikit/lqOverlayPainter.h"

namespace {

// Points.
constexpr float kSubtitleHeight = 28;
constexpr float kRowHeight = 30;
constexpr float kDoneWidth = 64;

const lqOverlayScreenLook kLook = {{18, 24, 38, 245}, {44, 60, 96, 255}, 18, kDoneWidth};
const lqColor kDimText = {170, 184, 210, 255};
const lqColor kDone = {64, 120, 220, 255};
const lqColor kDonePressed = {110, 160, 240, 255};

}  // namespace

lqGameKitScreenView* lqGameKitScreenView::alloc_initWithFrame(CGRect frame) {
    return lqAllocInit<lqGameKitScreenView>([&](lqGameKitScreenView* v) { return v->initWithFrame(frame); });
}

bool lqGameKitScreenView::initWithFrame(CGRect frame) {
    if (!UIView::initWithFrame(frame)) return false;
    UIScreen* screen = UIScreen::mainScreen();
    // The layer's scale follows the main screen, and falls back to 1 when there is none, so
    // painting still has a scale.
    setContentScaleFactor(screen ? screen->scale() : 1);
    // Paints at once, so the layer holds the bar and the empty notice before any setter is called.
    redraw();
    return true;
}

// Depends only on the current width and is worked out on each call, so painting and hit tests stay
// in step after a resize.
CGRect lqGameKitScreenView::doneButtonFrame() const { return lqOverlayBarButtonFrame(bounds().size.width, kDoneWidth); }

void lqGameKitScreenView::setFrame(CGRect frame) {
    CGSize old = bounds().size;
    UIView::setFrame(frame);
    // Compares the old bounds size with the new frame size: a pure move keeps the same picture and
    // is not repainted.
    if (old.width != frame.size.width || old.height != frame.size.height) redraw();
}

void lqGameKitScreenView::redraw() {
    lqOverlayPaintLayer(*this, [this](lqOverlayCanvas& canvas) { paint(canvas); });
}

void lqGameKitScreenView::paint(lqOverlayCanvas& canvas) const {
    CGSize size = bounds().size;
    float w = size.width;
    lqOverlayPaintScreen(canvas, size, kLook, title_);
    canvas.button(doneButtonFrame(), "Done", 15, true, pressed_ ? kDonePressed : kDone);

    float y = kOverlayBarHeight;
    if (!subtitle_.empty()) {
        canvas.text(subtitle_, CGRectMake(kOverlayMargin, y, w - 2 * kOverlayMargin, kSubtitleHeight), 14, false,
                    kDimText, lqTextAlign::Center);
        y += kSubtitleHeight;
    }
    // The notice takes all the height left below the bar and the subtitle.
    if (rows_.empty()) {
        canvas.text(emptyText_, CGRectMake(kOverlayMargin, y, w - 2 * kOverlayMargin, size.height - y), 16, false,
                    kDimText, lqTextAlign::Center);
    }
    // Stops at the first row that would cross the bottom edge. With y at 100 and a height of 190,
    // rows fill 100–130, 130–160 and 160–190, so three rows are drawn and the rest are not.
    for (size_t i = 0; i < rows_.size() && y + kRowHeight <= size.height; ++i, y += kRowHeight) {
        // Every other row is shaded, starting with the first.
        if (i % 2 == 0) canvas.fill(CGRectMake(0, y, w, kRowHeight), kOverlayRowShade);
        // Three margins (left, between the columns, right) leave two equal columns.
        float half = (w - 3 * kOverlayMargin) / 2;
        canvas.text(rows_[i].first, CGRectMake(kOverlayMargin, y, half, kRowHeight), 15, false, kOverlayText,
                    lqTextAlign::Left);
        canvas.text(rows_[i].second, CGRectMake(2 * kOverlayMargin + half, y, half, kRowHeight), 15, true, kOverlayText,
                    lqTextAlign::Right);
    }
}

void lqGameKitScreenView::touchesBegan(NSSet* touches, UIEvent*) {
    auto* t = static_cast<UITouch*>(touches->anyObject());
    // Pressed only when the touch begins inside Done; a touch that begins elsewhere clears the
    // flag.
    pressed_ = t && CGRectContainsPoint(doneButtonFrame(), t->locationInView(this));
    if (pressed_) redraw();
}

void lqGameKitScreenView::touchesEnded(NSSet* touches, UIEvent*) {
    auto* t = static_cast<UITouch*>(touches->anyObject());
    bool wasPressed = pressed_;
    pressed_ = false;
    // A touch that did not begin on Done does nothing, even if it ends there.
    if (!wasPressed) return;
    // Repaints in the normal colour whether or not the touch ends on the button.
    redraw();
    if (t && CGRectContainsPoint(doneButtonFrame(), t->locationInView(this)) && done_) {
        // The action may free this view (its controller is dismissed); keep it to the end.
        Ref<lqGameKitScreenView> keep(this);
        // Copied so that the running function stays alive even if the action replaces done_
        // through setDoneAction.
        std::function<void()> action = done_;
        action();
    }
}

void lqGameKitScreenView::touchesCancelled(NSSet*, UIEvent*) {
    // A cancelled touch never runs the action; it only undoes the pressed look.
    if (!pressed_) return;
    pressed_ = false;
    redraw();
}
