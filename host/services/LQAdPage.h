// What the three advertising clients share, offline: the pages they show
// (an overlay over the key window with a Close button), the applications
// they advertise (a fixed set, so every run shows the same), and the
// network switch tests use to make every load fail.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/services/lqServiceOverlay.h"

class NSError;

struct lqAdApp {
    std::string name;
    std::string tagline;
    lqColor colour;
};
// The applications on offer, in a fixed order.
const std::vector<lqAdApp>& lqAdSampleApps();

// Errors the clients report.
inline const char* const LQAdErrorDomain = "LQAdErrorDomain";
enum LQAdErrorCode : NSInteger {
    LQAdErrorNetworkUnreachable = 1,
    LQAdErrorNoSession = 2,
    LQAdErrorNoWindow = 3,
};
NSError* lqAdError(LQAdErrorCode code);  // autoreleased

// Unreachable: every load fails (as with no connection). Reachable at start.
void lqAdNetworkSetReachable(bool reachable);
bool lqAdNetworkReachable();
// Drops the three clients' shared objects and makes the network reachable (tests).
void lqAdNetworkReset();

// A page: one featured application (a full-screen advertisement) or a list
// of them (the more-apps and ad-link pages).
class LQAdPageView : public lqServiceOverlayView {
public:
    static constexpr int kCloseButton = 0;
    // Application buttons are kAppButton + the application's place on the page.
    static constexpr int kAppButton = 100;

    enum class Style { Featured, List };

    static LQAdPageView* alloc_initWithFrame(CGRect frame);  // owned by the caller

    void setStyle(Style s) {
        style_ = s;
        redraw();
    }
    Style style() const { return style_; }
    void setTitle(const std::string& t) {
        title_ = t;
        redraw();
    }
    const std::string& title() const { return title_; }
    void setApps(std::vector<lqAdApp> apps) {
        apps_ = std::move(apps);
        redraw();
    }
    const std::vector<lqAdApp>& apps() const { return apps_; }
    // Whether the applications take taps (a Get button each).
    void setAppsTappable(bool t) {
        appsTappable_ = t;
        redraw();
    }

    // Every text the page shows (tests check what is shown).
    std::vector<std::string> shownTexts() const;

protected:
    ~LQAdPageView() override = default;

    std::vector<Button> buttons() const override;
    void paint(lqOverlayCanvas& canvas) const override;

private:
    CGRect cardFrame() const;

    Style style_ = Style::List;
    std::string title_;
    std::vector<lqAdApp> apps_;
    bool appsTappable_ = false;
};
