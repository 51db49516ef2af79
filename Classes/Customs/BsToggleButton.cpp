/*
 * Builds a two-state toggle as an engine menu holding a single toggle item whose two sprite items
 * swap the images, and reads or sets its state through that item, with index 0 meaning true.
 */
#include "Classes/Customs/BsToggleButton.h"

#include "engine/core/CCArray.h"
#include "engine/sprites/CCSprite.h"

namespace {

CCMenuItemSprite* pairItem(const std::string& normal, const std::string& selected) {
    CCSprite* n = CCSprite::spriteWithFile(normal);
    CCSprite* s = CCSprite::spriteWithFile(selected);
    if (!n || !s) return nullptr;
    return CCMenuItemSprite::itemFromNormalSprite(n, s);
}

}  // namespace

BsToggleButton* BsToggleButton::buttonWithImage(const std::string& imageA, const std::string& imageB, NSObject* target,
                                                const SEL& selector) {
    CCMenuItemSprite* first = pairItem(imageA, imageB);
    // The second item reverses the pair, so each state's pressed look is the other state's image.
    CCMenuItemSprite* second = pairItem(imageB, imageA);
    if (!first || !second) return nullptr;
    CCMenuItemToggle* toggle = CCMenuItemToggle::itemWithTarget(target, selector, {first, second});
    if (!toggle) return nullptr;
    return CCMenu::menuWithItems<BsToggleButton>({toggle});
}

void BsToggleButton::noaction(NSObject*) {}

void BsToggleButton::setEnable(bool enable) {
    setIsTouchEnabled(enable);
    setOpacity(255);
}

CCMenuItemToggle* BsToggleButton::toggleItem() const {
    CCArray* kids = children();
    // Null when the menu is empty or its first child is not a toggle item.
    if (!kids || kids->count() == 0) return nullptr;
    return dynamic_cast<CCMenuItemToggle*>(kids->objectAtIndex(0));
}

void BsToggleButton::setState(bool state) {
    CCMenuItemToggle* item = toggleItem();
    if (!item || !item->visible() || !item->isEnabled()) return;
    // true selects index 0, false index 1.
    item->setSelectedIndex(state ? 0 : 1);
}

bool BsToggleButton::state() const {
    CCMenuItemToggle* item = toggleItem();
    return item && item->selectedIndex() == 0;
}
