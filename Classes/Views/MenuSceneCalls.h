// Calls the menu screens make into the application delegate. Until the
// delegate is wired here, an empty call falls back to the advertising client
// directly (ad-link and more-apps pages) or does nothing (the banner); tests
// put their own in place to see the calls.
#pragma once

#include <functional>
#include <string>

#include "host/foundation/SEL.h"

class BsButton;
class NSObject;

struct MenuSceneCalls {
    std::function<void(bool top)> showBannerAdView;
    std::function<void()> showFreeApps;
    std::function<void()> showMoreApps;
};

void setMenuSceneCalls(MenuSceneCalls calls);

namespace menucalls {
void showBannerAdView(bool top);
void showFreeApps();
void showMoreApps();
// The delegate's text-over-image button: a sprite item and an "Arial-BoldMT"
// font item of the given size, both at the menu's origin, all tagged.
BsButton* textButton(const std::string& title, const std::string& normal, const std::string& selected, NSObject* target,
                     const SEL& selector, int tag, unsigned fontSize);
}  // namespace menucalls
