/*
 * Holds the offline advertising state the three clients share: a process-wide reachability flag,
 * the fixed sample applications, built once, and errors made from a code. LQAdPageView works out
 * its geometry from its bounds, style, applications and appsTappable_. buttons() gives the
 * pressable frames and paint() draws the page with the same stopping rule, so taps land on what is
 * drawn. shownTexts lists the texts paint draws so that tests can check them.
 */
#include "host/services/LQAdPage.h"

#include <algorithm>
#include <atomic>

#include "host/foundation/NSError.h"
#include "host/services/LQBannerView.h"
#include "host/services/LQFullScreenAds.h"
#include "host/services/LQInterstitialAds.h"

namespace {

// Atomic, so it can be set and read from different threads without a lock.
std::atomic<bool> gReachable{true};

// Points.
constexpr float kBarHeight = kOverlayBarHeight;
constexpr float kMargin = kOverlayMargin;
constexpr float kCloseWidth = 72;
constexpr float kRowHeight = 52;
constexpr float kIconSize = 38;
constexpr float kGetWidth = 64;

const lqOverlayScreenLook kLook = {{22, 18, 36, 250}, {58, 40, 86, 255}, 17, kCloseWidth};
const lqColor kText = kOverlayText;
const lqColor kDimText = {196, 186, 214, 255};
const lqColor kClose = {96, 84, 120, 255};
const lqColor kGet = {46, 160, 88, 255};

}  // namespace

const std::vector<lqAdApp>& lqAdSampleApps() {
    // A function-local static: built once, on the first call, and shared by every caller.
    static const std::vector<lqAdApp> apps = {
        {"Harbour Lights", "Guide the boats home before dark", {38, 110, 170, 255}},
        {"Paper Orchard", "Fold, plant and grow a paper garden", {74, 150, 70, 255}},
        {"Tiny Tram", "Keep a city's trams on time", {196, 84, 52, 255}},
        {"Marble Drift", "Tilt marbles through floating mazes", {126, 76, 176, 255}},
        {"Night Market", "Run a stall and haggle till dawn", {200, 146, 40, 255}},
    };
    return apps;
}

NSError* lqAdError(LQAdErrorCode code) {
    // Any code other than the first two, including one outside the enum, gets the no-window
    // message.
    const char* what = code == LQAdErrorNetworkUnreachable ? "The advertising network cannot be reached"
                       : code == LQAdErrorNoSession        ? "No advertising session has been started"
                                                           : "There is no window to show the advertisement in";
    return NSError::errorWithDomain(LQAdErrorDomain, code, what);
}

void lqAdNetworkSetReachable(bool reachable) { gReachable = reachable; }
bool lqAdNetworkReachable() { return gReachable; }

void lqAdNetworkReset() {
    // The clients' shared objects are dropped before reachability is restored.
    LQFullScreenAdSession::purgeSharedSession();
    LQInterstitialAds::purgeSharedInterstitialAds();
    gReachable = true;
}

// ---- The page ----

LQAdPageView* LQAdPageView::alloc_initWithFrame(CGRect frame) {
    return lqAllocInit<LQAdPageView>([&](LQAdPageView* v) { return v->initWithFrame(frame); });
}

CGRect LQAdPageView::cardFrame() const {
    float w = bounds().size.width;
    float h = bounds().size.height;
    // The card is at most 420 by 230, centred in the area below the bar. On a 1024 by 768 view it
    // is 420 by 230 at x (1024 − 420)/2 = 302.
    float cw = std::min(w - 4 * kMargin, 420.0f);
    float ch = std::min(h - kBarHeight - 2 * kMargin, 230.0f);
    return CGRectMake((w - cw) / 2, kBarHeight + (h - kBarHeight - ch) / 2, cw, ch);
}

std::vector<lqServiceOverlayView::Button> LQAdPageView::buttons() const {
    float w = bounds().size.width;
    float h = bounds().size.height;
    std::vector<Button> list;
    list.push_back({kCloseButton, lqOverlayBarButtonFrame(w, kCloseWidth)});
    // Close always comes first; application buttons exist only when they take taps and there are
    // applications.
    if (!appsTappable_ || apps_.empty()) return list;
    if (style_ == Style::Featured) {
        CGRect card = cardFrame();
        // A single 112 by 36 button, centred across the card and ending 16 points above its bottom
        // edge.
        list.push_back({kAppButton, CGRectMake(CGRectGetMidX(card) - 56, CGRectGetMaxY(card) - 52, 112, 36)});
        return list;
    }
    // One Get button per row, with id kAppButton + i, so the third row is 102. It stops at the
    // first row that does not fit, exactly as paint does.
    for (size_t i = 0; i < apps_.size(); ++i) {
        float y = kBarHeight + static_cast<float>(i) * kRowHeight;
        if (y + kRowHeight > h) break;
        list.push_back({kAppButton + static_cast<int>(i),
                        CGRectMake(w - kMargin - kGetWidth, y + (kRowHeight - kOverlayBarButtonHeight) / 2, kGetWidth,
                                   kOverlayBarButtonHeight)});
    }
    return list;
}

std::vector<std::string> LQAdPageView::shownTexts() const {
    std::vector<std::string> texts = {title_, "Close"};
    // Featured shows only the first application; List shows all of them.
    size_t shown = style_ == Style::Featured ? std::min<size_t>(apps_.size(), 1) : apps_.size();
    for (size_t i = 0; i < shown; ++i) {
        texts.push_back(apps_[i].name);
        texts.push_back(apps_[i].tagline);
    }
    // The button label is listed once, however many buttons there are.
    if (appsTappable_ && shown > 0) texts.push_back(style_ == Style::Featured ? "Get it free" : "Get");
    return texts;
}

void LQAdPageView::paint(lqOverlayCanvas& canvas) const {
    float w = bounds().size.width;
    float h = bounds().size.height;
    lqOverlayPaintScreen(canvas, bounds().size, kLook, title_);
    button(canvas, kCloseButton, "Close", kClose);
    // With no applications the page is only the bar and Close, with no empty notice.
    if (apps_.empty()) return;

    if (style_ == Style::Featured) {
        const lqAdApp& app = apps_.front();
        CGRect card = cardFrame();
        canvas.fillRounded(card, 14, app.colour);
        // The icon is a white 64-point square with a 44-point square in the application's colour,
        // inset 10 on every side.
        canvas.fillRounded(CGRectMake(CGRectGetMidX(card) - 32, card.origin.y + 18, 64, 64), 14, {255, 255, 255, 230});
        canvas.fillRounded(CGRectMake(CGRectGetMidX(card) - 22, card.origin.y + 28, 44, 44), 10, app.colour);
        float inner = card.size.width - 2 * kMargin;
        canvas.text(app.name, CGRectMake(card.origin.x + kMargin, card.origin.y + 88, inner, 30), 24, true, kText,
                    lqTextAlign::Center);
        canvas.text(app.tagline, CGRectMake(card.origin.x + kMargin, card.origin.y + 118, inner, 24), 15, false, kText,
                    lqTextAlign::Center);
        if (appsTappable_) {
            CGRect get = buttonFrame(kAppButton);
            // The pressed button takes a lighter green.
            lqColor c = pressedButton() == kAppButton ? lqColor{90, 200, 130, 255} : kGet;
            canvas.fillRounded(get, 8, c);
            canvas.text("Get it free", get, 15, true, kText, lqTextAlign::Center);
        }
        return;
    }

    // Text starts past the icon and its two margins; its width leaves room for the Get button and
    // its margin.
    float textX = kMargin * 2 + kIconSize;
    float textWidth = w - textX - kMargin * 2 - kGetWidth;
    for (size_t i = 0; i < apps_.size(); ++i) {
        float y = kBarHeight + static_cast<float>(i) * kRowHeight;
        if (y + kRowHeight > h) break;
        if (i % 2 == 0) canvas.fill(CGRectMake(0, y, w, kRowHeight), kOverlayRowShade);
        canvas.fillRounded(CGRectMake(kMargin, y + (kRowHeight - kIconSize) / 2, kIconSize, kIconSize), 8,
                           apps_[i].colour);
        canvas.text(apps_[i].name, CGRectMake(textX, y + 6, textWidth, 22), 16, true, kText, lqTextAlign::Left);
        canvas.text(apps_[i].tagline, CGRectMake(textX, y + 27, textWidth, 18), 12, false, kDimText, lqTextAlign::Left);
        // Drawn at the frame buttons() gives the same id, so what is drawn and what is tappable
        // match.
        if (appsTappable_) button(canvas, kAppButton + static_cast<int>(i), "Get", kGet);
    }
}
