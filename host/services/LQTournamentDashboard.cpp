/*
 * Lays out and paints the tournament dashboard under its title bar: a centred line naming the
 * signed-in player, the "On offer" list with a Play button per row, then the latest results.
 * buttons() and paint() walk the offer rows with the same arithmetic and stop at the same row, so
 * a Play button is tappable only where it is drawn. shownTexts() lists the same strings in
 * painting order but ignores the screen's height, so it also names rows that paint() cuts off.
 */
#include "host/services/LQTournamentDashboard.h"

#include <algorithm>

namespace {

// Points.
constexpr float kBarHeight = kOverlayBarHeight;
constexpr float kMargin = kOverlayMargin;
constexpr float kSubtitleHeight = 28;
constexpr float kHeaderHeight = 22;
constexpr float kOfferHeight = 46;
constexpr float kResultHeight = 24;
constexpr float kButtonWidth = 72;
// Offer rows begin below the title bar, the player line and the "On offer" header band.
constexpr float kOffersTop = kBarHeight + kSubtitleHeight + kHeaderHeight;

const lqOverlayScreenLook kLook = {{16, 22, 40, 245}, {36, 52, 92, 255}, 18, kButtonWidth};
const lqColor kText = kOverlayText;
const lqColor kDimText = {170, 184, 210, 255};
const lqColor kHeader = {242, 186, 92, 255};
const lqColor kClose = {64, 120, 220, 255};
const lqColor kPlay = {46, 160, 88, 255};

}  // namespace

LQTournamentDashboardView* LQTournamentDashboardView::alloc_initWithFrame(CGRect frame) {
    return lqAllocInit<LQTournamentDashboardView>(
        [&](LQTournamentDashboardView* v) { return v->initWithFrame(frame); });
}

float LQTournamentDashboardView::resultsTop() const {
    // At least one row is kept even with no offers, for the "No tournaments on offer" line; with 3
    // offers the results start at kOffersTop + 3 × 46 + 6 points.
    size_t rows = std::max<size_t>(offers_.size(), 1);
    return kOffersTop + static_cast<float>(rows) * kOfferHeight + 6;
}

std::vector<lqServiceOverlayView::Button> LQTournamentDashboardView::buttons() const {
    float w = bounds().size.width;
    float h = bounds().size.height;
    std::vector<Button> list;
    list.push_back({kCloseButton, lqOverlayBarButtonFrame(w, kButtonWidth)});
    for (size_t i = 0; i < offers_.size(); ++i) {
        float y = kOffersTop + static_cast<float>(i) * kOfferHeight;
        // Once a row would pass the bottom edge, it and every later row get no button; the Play
        // button is centred vertically in its 46-point row.
        if (y + kOfferHeight > h) break;  // off the screen: not tappable either
        list.push_back({kPlayButton + static_cast<int>(i),
                        CGRectMake(w - kMargin - kButtonWidth, y + (kOfferHeight - kOverlayBarButtonHeight) / 2,
                                   kButtonWidth, kOverlayBarButtonHeight)});
    }
    return list;
}

std::vector<std::string> LQTournamentDashboardView::shownTexts() const {
    // The results are capped at kResultRows here as in paint(), but nothing is cut for height.
    std::vector<std::string> texts = {"Tournaments", "Close", "Signed in as " + playerName_ + " (offline)", "On offer"};
    if (offers_.empty()) texts.push_back("No tournaments on offer");
    for (const Offer& o : offers_) {
        texts.push_back(o.title);
        texts.push_back(o.subtitle);
        texts.push_back("Play");
    }
    texts.push_back("Latest results");
    if (results_.empty()) texts.push_back("No results yet");
    for (size_t i = 0; i < results_.size() && i < kResultRows; ++i) {
        texts.push_back(results_[i].first);
        texts.push_back(results_[i].second);
    }
    return texts;
}

void LQTournamentDashboardView::paint(lqOverlayCanvas& canvas) const {
    float w = bounds().size.width;
    float h = bounds().size.height;
    lqOverlayPaintScreen(canvas, bounds().size, kLook, "Tournaments");
    button(canvas, kCloseButton, "Close", kClose);
    canvas.text("Signed in as " + playerName_ + " (offline)",
                CGRectMake(kMargin, kBarHeight, w - 2 * kMargin, kSubtitleHeight), 13, false, kDimText,
                lqTextAlign::Center);

    // The header fills the band just above kOffersTop.
    canvas.text("On offer", CGRectMake(kMargin, kOffersTop - kHeaderHeight, w - 2 * kMargin, kHeaderHeight), 13, true,
                kHeader, lqTextAlign::Left);
    if (offers_.empty())
        canvas.text("No tournaments on offer", CGRectMake(kMargin, kOffersTop, w - 2 * kMargin, kOfferHeight), 15,
                    false, kDimText, lqTextAlign::Center);
    // Leaves a margin left of the title, one between title and button, and one right of the
    // button.
    float textWidth = w - 3 * kMargin - kButtonWidth;
    for (size_t i = 0; i < offers_.size(); ++i) {
        float y = kOffersTop + static_cast<float>(i) * kOfferHeight;
        if (y + kOfferHeight > h) break;
        // Shades every other row, starting with the first.
        if (i % 2 == 0) canvas.fill(CGRectMake(0, y, w, kOfferHeight), kOverlayRowShade);
        canvas.text(offers_[i].title, CGRectMake(kMargin, y + 4, textWidth, 22), 15, true, kText, lqTextAlign::Left);
        canvas.text(offers_[i].subtitle, CGRectMake(kMargin, y + 24, textWidth, 18), 12, false, kDimText,
                    lqTextAlign::Left);
        // Draws at the frame buttons() gives for this id, so label and tap area always agree.
        button(canvas, kPlayButton + static_cast<int>(i), "Play", kPlay);
    }

    float y = resultsTop();
    // When even the results header does not fit, the whole results section is skipped.
    if (y + kHeaderHeight > h) return;
    canvas.text("Latest results", CGRectMake(kMargin, y, w - 2 * kMargin, kHeaderHeight), 13, true, kHeader,
                lqTextAlign::Left);
    y += kHeaderHeight;
    if (results_.empty())
        canvas.text("No results yet", CGRectMake(kMargin, y, w - 2 * kMargin, kResultHeight), 14, false, kDimText,
                    lqTextAlign::Left);
    // Two equal columns share the width less three margins: the label on the left, the value
    // right-aligned in the second column.
    float half = (w - 3 * kMargin) / 2;
    // Stops at kResultRows or at the first row that would pass the bottom edge, whichever comes
    // first.
    for (size_t i = 0; i < results_.size() && i < kResultRows && y + kResultHeight <= h; ++i, y += kResultHeight) {
        if (i % 2 == 0) canvas.fill(CGRectMake(0, y, w, kResultHeight), kOverlayRowShade);
        canvas.text(results_[i].first, CGRectMake(kMargin, y, half, kResultHeight), 14, false, kText,
                    lqTextAlign::Left);
        canvas.text(results_[i].second, CGRectMake(2 * kMargin + half, y, half, kResultHeight), 14, true, kText,
                    lqTextAlign::Right);
    }
}
