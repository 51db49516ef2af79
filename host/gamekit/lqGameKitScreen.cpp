#include "host/gamekit/lqGameKitScreen.h"

#include <cmath>

#include "host/foundation/NSSet.h"
#include "host/uikit/UIScreen.h"
#include "host/uikit/UITouch.h"
#include "host/uikit/lqOverlayPainter.h"

namespace {

// Points.
constexpr float kBarHeight = 44;
constexpr float kSubtitleHeight = 28;
constexpr float kRowHeight = 30;
constexpr float kMargin = 12;
constexpr float kDoneWidth = 64;
constexpr float kDoneHeight = 30;

const lqColor kBackground = {18, 24, 38, 245};
const lqColor kBar = {44, 60, 96, 255};
const lqColor kRowShade = {255, 255, 255, 14};
const lqColor kText = {255, 255, 255, 255};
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
    setContentScaleFactor(screen ? screen->scale() : 1);
    redraw();
    return true;
}

CGRect lqGameKitScreenView::doneButtonFrame() const {
    CGRect b = bounds();
    return CGRectMake(b.size.width - kMargin - kDoneWidth, (kBarHeight - kDoneHeight) / 2, kDoneWidth, kDoneHeight);
}

void lqGameKitScreenView::setFrame(CGRect frame) {
    CGSize old = bounds().size;
    UIView::setFrame(frame);
    if (old.width != frame.size.width || old.height != frame.size.height) redraw();
}

void lqGameKitScreenView::redraw() {
    float s = contentScaleFactor();
    CGRect b = bounds();
    lqImageBuffer buf(static_cast<int>(std::lround(b.size.width * s)), static_cast<int>(std::lround(b.size.height * s)));
    if (buf.empty()) {
        clearLayerContents();
        return;
    }
    auto px = [s](float v) { return static_cast<int>(std::lround(v * s)); };
    float w = b.size.width;
    lqOverlayFillRect(buf, 0, 0, buf.width, buf.height, kBackground);
    lqOverlayFillRect(buf, 0, 0, buf.width, px(kBarHeight), kBar);
    CGRect done = doneButtonFrame();
    // The title stays clear of the Done button on both sides, so it is centred.
    float titleInset = kMargin * 2 + kDoneWidth;
    lqOverlayDrawTextInRect(buf, title_, px(titleInset), 0, px(w - 2 * titleInset), px(kBarHeight), px(18), true, kText,
                            lqTextAlign::Center);
    lqOverlayFillRoundedRect(buf, px(done.origin.x), px(done.origin.y), px(done.size.width), px(done.size.height), px(6),
                             pressed_ ? kDonePressed : kDone);
    lqOverlayDrawTextInRect(buf, "Done", px(done.origin.x), px(done.origin.y), px(done.size.width),
                            px(done.size.height), px(15), true, kText, lqTextAlign::Center);

    float y = kBarHeight;
    if (!subtitle_.empty()) {
        lqOverlayDrawTextInRect(buf, subtitle_, px(kMargin), px(y), px(w - 2 * kMargin), px(kSubtitleHeight), px(14),
                                false, kDimText, lqTextAlign::Center);
        y += kSubtitleHeight;
    }
    if (rows_.empty()) {
        lqOverlayDrawTextInRect(buf, emptyText_, px(kMargin), px(y), px(w - 2 * kMargin), px(b.size.height - y),
                                px(16), false, kDimText, lqTextAlign::Center);
    }
    for (size_t i = 0; i < rows_.size() && y + kRowHeight <= b.size.height; ++i, y += kRowHeight) {
        if (i % 2 == 0) lqOverlayFillRect(buf, 0, px(y), buf.width, px(kRowHeight), kRowShade);
        float half = (w - 3 * kMargin) / 2;
        lqOverlayDrawTextInRect(buf, rows_[i].first, px(kMargin), px(y), px(half), px(kRowHeight), px(15), false,
                                kText, lqTextAlign::Left);
        lqOverlayDrawTextInRect(buf, rows_[i].second, px(2 * kMargin + half), px(y), px(half), px(kRowHeight), px(15),
                                true, kText, lqTextAlign::Right);
    }
    setLayerContents(std::move(buf));
}

void lqGameKitScreenView::touchesBegan(NSSet* touches, UIEvent*) {
    auto* t = static_cast<UITouch*>(touches->anyObject());
    pressed_ = t && CGRectContainsPoint(doneButtonFrame(), t->locationInView(this));
    if (pressed_) redraw();
}

void lqGameKitScreenView::touchesEnded(NSSet* touches, UIEvent*) {
    auto* t = static_cast<UITouch*>(touches->anyObject());
    bool wasPressed = pressed_;
    pressed_ = false;
    if (!wasPressed) return;
    redraw();
    if (t && CGRectContainsPoint(doneButtonFrame(), t->locationInView(this)) && done_) {
        // The action may free this view (its controller is dismissed); keep it to the end.
        Ref<lqGameKitScreenView> keep(this);
        std::function<void()> action = done_;
        action();
    }
}

void lqGameKitScreenView::touchesCancelled(NSSet*, UIEvent*) {
    if (!pressed_) return;
    pressed_ = false;
    redraw();
}
