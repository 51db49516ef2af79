/*
 * Keeps one file-scope set of menu calls, replaced whole by setMenuSceneCalls, and forwards each
 * menucalls function to it. When a call is empty, the function falls back to the ad services or
 * does nothing. textButton builds a two-item menu, an image and a label, that share one target,
 * selector and tag.
 */
#include "Classes/Views/MenuSceneCalls.h"

#include <utility>

#include "Classes/Customs/BsButton.h"
#include "engine/sprites/CCSprite.h"
#include "host/services/LQFullScreenAds.h"
#include "host/services/LQInterstitialAds.h"

namespace {
MenuSceneCalls g_calls;
}

void setMenuSceneCalls(MenuSceneCalls calls) { g_calls = std::move(calls); }

namespace menucalls {

void showBannerAdView(bool top) {
    // The banner belongs to the root view controller; nothing to place without it.
    if (g_calls.showBannerAdView) g_calls.showBannerAdView(top);
}

void showFreeApps() {
    // Once a call is set, it replaces the fallback entirely and the ad session is not touched.
    if (g_calls.showFreeApps) {
        g_calls.showFreeApps();
        return;
    }
    // The application delegate passes itself as the page's delegate.
    LQFullScreenAdSession::sharedSession()->openAdLinkPage(nullptr);
}

void showMoreApps() {
    if (g_calls.showMoreApps) {
        g_calls.showMoreApps();
        return;
    }
    LQInterstitialAds::sharedInterstitialAds()->showMoreApps();
}

BsButton* textButton(const std::string& title, const std::string& normal, const std::string& selected, NSObject* target,
                     const SEL& selector, int tag, unsigned fontSize) {
    CCSprite* n = CCSprite::spriteWithFile(normal);
    CCSprite* s = CCSprite::spriteWithFile(selected);
    // A missing image, item or label ends the build with null.
    if (!n || !s) return nullptr;
    CCMenuItemSprite* item = CCMenuItemSprite::itemFromNormalSprite(n, s, target, selector);
    if (!item) return nullptr;
    item->setTag(tag);
    // Font size and name are class-wide CCMenuItemFont settings. They are set just before the
    // label is made, and they stay set for any label made later.
    CCMenuItemFont::setFontSize(fontSize);
    CCMenuItemFont::setFontName("Arial-BoldMT");
    CCMenuItemFont* font = CCMenuItemFont::itemFromString(title, target, selector);
    if (!font) return nullptr;
    font->setTag(tag);
    // Both items go into one BsButton menu, so a tap on either the image or the text fires the
    // same selector.
    BsButton* button = CCMenu::menuWithItems<BsButton>({item, font});
    if (button) button->setTag(tag);
    return button;
}

}  // namespace menucalls
