/*
 * Implements a modal alert that paints its dimmed backdrop, box, wrapped text and buttons into its
 * own layer through the overlay painter. layout() is the single source of geometry. paint,
 * buttonAt and lqButtonFrame each recompute it from the current bounds, scale, texts and buttons,
 * so a setter only has to call redraw. show() takes a reference and lists the alert in
 * shownAlerts; dismissWithClickedButtonIndex or lqDropShownAlerts unlists it and drops that
 * reference. A touch marks the button it begins on, and the alert is dismissed only if the touch
 * ends on that same button.
 */
#include "host/uikit/UIAlertView.h"

#include <algorithm>
#include <cmath>

#include "host/foundation/NSSet.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIScreen.h"
#include "host/uikit/UITouch.h"
#include "host/uikit/UIWindow.h"
#include "host/uikit/lqOverlayPainter.h"

namespace {

// Points.
constexpr float kBoxWidth = 284;
constexpr float kPadding = 16;
constexpr float kTitleSize = 17;
constexpr float kMessageSize = 15;
constexpr float kLineGap = 4;
constexpr float kButtonHeight = 40;
constexpr float kButtonGap = 8;

const lqColor kDim = {0, 0, 0, 102};
const lqColor kBox = {24, 36, 64, 235};
const lqColor kButton = {70, 88, 130, 255};
const lqColor kButtonPressed = {120, 140, 190, 255};

// The alerts shown and not yet dismissed, each holding the reference show() took.
std::vector<UIAlertView*>& shownAlerts() {
    static std::vector<UIAlertView*> alerts;
    return alerts;
}

}  // namespace

UIAlertView* UIAlertView::alloc_initWithTitle(const std::string& title, const std::string& message,
                                              UIAlertViewDelegate* delegate, const std::string& cancelButtonTitle,
                                              const std::vector<std::string>& otherButtonTitles) {
    return lqAllocInit<UIAlertView>([&](UIAlertView* a) {
        return a->initWithTitle(title, message, delegate, cancelButtonTitle, otherButtonTitles);
    });
}

bool UIAlertView::initWithTitle(const std::string& title, const std::string& message, UIAlertViewDelegate* delegate,
                                const std::string& cancelButtonTitle,
                                const std::vector<std::string>& otherButtonTitles) {
    UIScreen* screen = UIScreen::mainScreen();
    // With no main screen the alert starts with a zero frame; show() later gives it the window's
    // bounds, and setFrame redraws because the size changed.
    if (!UIView::initWithFrame(screen ? screen->bounds() : CGRectZero)) return false;
    setContentScaleFactor(screen ? screen->scale() : 1);
    title_ = title;
    message_ = message;
    delegate_ = delegate;
    // The cancel button is pushed first so it takes index 0; without one cancelIndex_ stays -1 and
    // the other titles start at 0.
    if (!cancelButtonTitle.empty()) {
        cancelIndex_ = 0;
        buttons_.push_back(cancelButtonTitle);
    }
    for (const std::string& t : otherButtonTitles) buttons_.push_back(t);
    redraw();
    return true;
}

UIAlertView::~UIAlertView() = default;

NSInteger UIAlertView::addButtonWithTitle(const std::string& title) {
    buttons_.push_back(title);
    redraw();
    // With a cancel and two others, adding a fourth answers 3.
    return numberOfButtons() - 1;
}

std::string UIAlertView::buttonTitleAtIndex(NSInteger index) const {
    return index >= 0 && index < numberOfButtons() ? buttons_[static_cast<size_t>(index)] : std::string();
}

UIAlertView::Layout UIAlertView::layout() const {
    Layout l;
    CGRect b = bounds();
    // On a 320-point-wide screen min(284, 320 - 32) = 284, leaving textW = 252.
    float boxW = std::min(kBoxWidth, b.size.width - 2 * kPadding);
    float textW = boxW - 2 * kPadding;
    // At scale 2 a 252-point width wraps as 504 pixels with a 34-pixel title font, so the line
    // breaks match what paint draws.
    float s = contentScaleFactor();
    // Wrap in pixels, as it is drawn.
    l.titleLines = title_.empty()
                       ? std::vector<std::string>{}
                       : lqOverlayWrapText(title_, static_cast<int>(textW * s), static_cast<int>(kTitleSize * s), true);
    l.messageLines = message_.empty() ? std::vector<std::string>{}
                                      : lqOverlayWrapText(message_, static_cast<int>(textW * s),
                                                          static_cast<int>(kMessageSize * s), false);
    // Example with one title line, two message lines and two buttons: 16 + 21 + 4 + 38 + (16 + 40)
    // + 16 = 151.
    float h = kPadding;
    h += l.titleLines.size() * (kTitleSize + kLineGap);
    if (!l.titleLines.empty() && !l.messageLines.empty()) h += kLineGap;
    h += l.messageLines.size() * (kMessageSize + kLineGap);
    size_t n = buttons_.size();
    // Exactly two buttons share one row; any other count, one included, gets a row each.
    bool sideBySide = n == 2;
    size_t rows = sideBySide ? 1 : n;
    // With no buttons no button area is added, which also keeps (rows - 1) from wrapping below
    // zero as size_t.
    if (n) h += kPadding + rows * kButtonHeight + (rows - 1) * kButtonGap;
    h += kPadding;
    // Centred and rounded to whole points: in the example on a 320x480 screen, x = 18 and y =
    // round(164.5) = 165.
    l.box = CGRectMake(std::round((b.size.width - boxW) / 2), std::round((b.size.height - h) / 2), boxW, h);

    // Buttons sit against the box bottom: 165 + 151 - 16 - 40 = 260 in the example.
    float top = l.box.origin.y + h - kPadding - rows * kButtonHeight - (rows ? (rows - 1) * kButtonGap : 0);
    l.buttons.resize(n);
    if (sideBySide) {
        float w = (textW - kButtonGap) / 2;
        // Cancel on the left, the other on the right.
        NSInteger leftIndex = cancelIndex_ >= 0 ? cancelIndex_ : 0;
        NSInteger rightIndex = 1 - leftIndex;
        l.buttons[static_cast<size_t>(leftIndex)] = CGRectMake(l.box.origin.x + kPadding, top, w, kButtonHeight);
        l.buttons[static_cast<size_t>(rightIndex)] =
            CGRectMake(l.box.origin.x + kPadding + w + kButtonGap, top, w, kButtonHeight);
    } else {
        // Stacked in index order, the cancel button moved to the bottom.
        std::vector<size_t> order;
        // For three buttons with cancel at 0, order becomes 1, 2, 0.
        for (size_t i = 0; i < n; ++i)
            if (static_cast<NSInteger>(i) != cancelIndex_) order.push_back(i);
        if (cancelIndex_ >= 0 && n) order.push_back(static_cast<size_t>(cancelIndex_));
        for (size_t row = 0; row < order.size(); ++row)
            l.buttons[order[row]] =
                CGRectMake(l.box.origin.x + kPadding, top + row * (kButtonHeight + kButtonGap), textW, kButtonHeight);
    }
    return l;
}

CGRect UIAlertView::lqButtonFrame(NSInteger index) const {
    // layout().buttons has exactly one rect per button, so indices outside that range are turned
    // away here.
    if (index < 0 || index >= numberOfButtons()) return CGRectZero;
    return layout().buttons[static_cast<size_t>(index)];
}

void UIAlertView::redraw() {
    lqOverlayPaintLayer(*this, [this](lqOverlayCanvas& canvas) { paint(canvas); });
}

// The text loops must advance y exactly as layout() summed the height, or text drifts out of the
// box.
void UIAlertView::paint(lqOverlayCanvas& canvas) const {
    Layout l = layout();
    canvas.fill(CGRectMake(0, 0, bounds().size.width, bounds().size.height), kDim);
    canvas.fillRounded(l.box, 10, kBox);
    float y = l.box.origin.y + kPadding;
    float textW = l.box.size.width - 2 * kPadding;
    for (const std::string& line : l.titleLines) {
        canvas.text(line, CGRectMake(l.box.origin.x + kPadding, y, textW, kTitleSize), kTitleSize, true, kOverlayText,
                    lqTextAlign::Center);
        y += kTitleSize + kLineGap;
    }
    if (!l.titleLines.empty() && !l.messageLines.empty()) y += kLineGap;
    for (const std::string& line : l.messageLines) {
        canvas.text(line, CGRectMake(l.box.origin.x + kPadding, y, textW, kMessageSize), kMessageSize, false,
                    kOverlayText, lqTextAlign::Center);
        y += kMessageSize + kLineGap;
    }
    // Rects are indexed by button index, so each title lands in its own rect whatever the
    // on-screen order.
    for (size_t i = 0; i < l.buttons.size(); ++i) {
        auto index = static_cast<NSInteger>(i);
        canvas.button(l.buttons[i], buttons_[i], kMessageSize + 1, index == cancelIndex_,
                      index == pressed_ ? kButtonPressed : kButton, 4);
    }
}

void UIAlertView::setFrame(CGRect frame) {
    CGSize old = bounds().size;
    UIView::setFrame(frame);
    // Layout depends only on the bounds size here, so a pure move skips repainting.
    if (old.width != frame.size.width || old.height != frame.size.height) redraw();
}

void UIAlertView::show() {
    // Keeps a second show from taking a second reference or listing the alert twice.
    if (visible_) return;
    UIApplication* app = UIApplication::sharedApplication();
    UIWindow* window = app->keyWindow();
    // With no window at all the alert is still marked shown and retained, but is attached to no
    // view.
    if (!window && !UIApplication::lqLiveWindows().empty()) window = UIApplication::lqLiveWindows().front();
    visible_ = true;
    retain();  // released when dismissed
    shownAlerts().push_back(this);
    if (window) {
        setFrame(window->bounds());
        window->addSubview(this);
    }
}

void UIAlertView::dismissWithClickedButtonIndex(NSInteger buttonIndex, bool) {
    if (!visible_) return;
    // The delegate may release its reference in any of these; ours keeps the alert alive to the end.
    Ref<UIAlertView> keep(this);
    // Cleared before any delegate call, so a nested dismiss from a callback stops at the guard
    // above.
    visible_ = false;
    pressed_ = -1;
    // The weak delegate is locked afresh before each call, since an earlier callback may have
    // destroyed it.
    if (auto d = delegate_.lock()) d->alertViewClickedButtonAtIndex(this, buttonIndex);
    if (auto d = delegate_.lock()) d->alertViewWillDismissWithButtonIndex(this, buttonIndex);
    removeFromSuperview();
    if (auto d = delegate_.lock()) d->alertViewDidDismissWithButtonIndex(this, buttonIndex);
    auto& shown = shownAlerts();
    // Unlisted before the release, so the list only names alerts that still hold show()'s
    // reference.
    shown.erase(std::remove(shown.begin(), shown.end(), this), shown.end());
    release();  // the reference show() took
}

void UIAlertView::lqDropShownAlerts() {
    std::vector<UIAlertView*> shown;
    // Swapped out before any release, so an alert freed in the loop is already gone from
    // shownAlerts.
    shown.swap(shownAlerts());
    for (UIAlertView* alert : shown) {
        alert->visible_ = false;
        alert->pressed_ = -1;
        alert->removeFromSuperview();
        alert->release();
    }
}

NSInteger UIAlertView::buttonAt(CGPoint p) const {
    Layout l = layout();
    for (size_t i = 0; i < l.buttons.size(); ++i)
        if (CGRectContainsPoint(l.buttons[i], p)) return static_cast<NSInteger>(i);
    return -1;
}

void UIAlertView::touchesBegan(NSSet* touches, UIEvent*) {
    auto* t = static_cast<UITouch*>(touches->anyObject());
    if (!t) return;
    // A touch beginning off any button records -1, so nothing highlights and touchesEnded will not
    // dismiss.
    pressed_ = buttonAt(t->locationInView(this));
    redraw();
}

// The highlight stays while the finger wanders; touchesEnded decides by where the touch ends.
void UIAlertView::touchesMoved(NSSet*, UIEvent*) {}

void UIAlertView::touchesEnded(NSSet* touches, UIEvent*) {
    auto* t = static_cast<UITouch*>(touches->anyObject());
    NSInteger pressed = pressed_;
    pressed_ = -1;
    // Ending on another button or outside just repaints without the highlight.
    if (t && pressed >= 0 && buttonAt(t->locationInView(this)) == pressed) {
        dismissWithClickedButtonIndex(pressed, true);
        return;
    }
    redraw();
}

void UIAlertView::touchesCancelled(NSSet*, UIEvent*) {
    pressed_ = -1;
    redraw();
}
