// The tournament service's dashboard: who is signed in, the tournaments on
// offer with a Play button each, and the latest results, under a title bar
// with a Close button. The client fills it and acts on its buttons.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/services/lqServiceOverlay.h"

class LQTournamentDashboardView : public lqServiceOverlayView {
public:
    static constexpr int kCloseButton = 0;
    // Play buttons are kPlayButton + the offer's row.
    static constexpr int kPlayButton = 100;
    // Results listed at most.
    static constexpr size_t kResultRows = 5;

    struct Offer {
        std::string title;
        std::string subtitle;
    };

    static LQTournamentDashboardView* alloc_initWithFrame(CGRect frame);  // owned by the caller

    void setPlayerName(const std::string& name) {
        playerName_ = name;
        redraw();
    }
    const std::string& playerName() const { return playerName_; }
    void setOffers(std::vector<Offer> offers) {
        offers_ = std::move(offers);
        redraw();
    }
    const std::vector<Offer>& offers() const { return offers_; }
    // Newest first: what happened and its value.
    void setResults(std::vector<std::pair<std::string, std::string>> results) {
        results_ = std::move(results);
        redraw();
    }
    const std::vector<std::pair<std::string, std::string>>& results() const { return results_; }

    // Every text the screen shows (tests check what is shown).
    std::vector<std::string> shownTexts() const;

protected:
    ~LQTournamentDashboardView() override = default;

    std::vector<Button> buttons() const override;
    void paint(lqOverlayCanvas& canvas) const override;

private:
    float resultsTop() const;

    std::string playerName_;
    std::vector<Offer> offers_;
    std::vector<std::pair<std::string, std::string>> results_;
};
