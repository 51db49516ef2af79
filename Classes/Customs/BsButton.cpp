/*
 * Builds image buttons as engine menus holding one sprite item, plus, for one titled variant, a
 * second font item, all wired to the caller's target and selector. The tagged factories copy the
 * tag onto each item and the menu, so a callback's sender carries the tag that the sheets turn
 * into a button index. A missing image file makes a factory return null.
 */
#include "Classes/Customs/BsButton.h"

#include "engine/labels/CCLabelTTF.h"
#include "engine/sprites/CCSprite.h"

namespace {

CCMenuItemSprite* spriteItem(const std::string& normal, const std::string& selected, NSObject* target,
                             const SEL& selector) {
    CCSprite* n = CCSprite::spriteWithFile(normal);
    CCSprite* s = CCSprite::spriteWithFile(selected);
    if (!n || !s) return nullptr;
    // Anchor 0,0 puts each sprite's bottom-left corner at the item's origin.
    n->setAnchorPoint(CGPointMake(0, 0));
    s->setAnchorPoint(CGPointMake(0, 0));
    return CCMenuItemSprite::itemFromNormalSprite(n, s, target, selector);
}

}  // namespace

BsButton* BsButton::buttonWithImage(const std::string& normal, const std::string& selected, NSObject* target,
                                    const SEL& selector) {
    CCMenuItemSprite* item = spriteItem(normal, selected, target, selector);
    if (!item) return nullptr;
    return CCMenu::menuWithItems<BsButton>({item});
}

BsButton* BsButton::buttonWithImage(const std::string& normal, const std::string& selected, NSObject* target,
                                    const SEL& selector, int tag) {
    CCMenuItemSprite* item = spriteItem(normal, selected, target, selector);
    if (!item) return nullptr;
    item->setTag(tag);
    BsButton* button = CCMenu::menuWithItems<BsButton>({item});
    if (button) button->setTag(tag);
    return button;
}

BsButton* BsButton::buttonWithString(const std::string& title, const std::string& normal, const std::string& selected,
                                     NSObject* target, const SEL& selector) {
    CCMenuItemSprite* item = spriteItem(normal, selected, target, selector);
    if (!item) return nullptr;
    CCLabelTTF* label = CCLabelTTF::labelWithString(title, "Arial", 24);
    if (label) {
        CGRect r = item->rect();
        // Origin plus size is the item rect's far corner, the top-right.
        label->setPosition(CGPointMake(r.origin.x + r.size.width, r.origin.y + r.size.height));
        item->addChild(label);
    }
    return CCMenu::menuWithItems<BsButton>({item});
}

BsButton* BsButton::buttonWithString(const std::string& title, const std::string& normal, const std::string& selected,
                                     NSObject* target, const SEL& selector, int tag) {
    CCMenuItemSprite* item = spriteItem(normal, selected, target, selector);
    if (!item) return nullptr;
    item->setTag(tag);
    // These are class-wide font settings, so they also apply to font items made later elsewhere.
    CCMenuItemFont::setFontSize(20);
    CCMenuItemFont::setFontName("Courier New");
    // Same target and selector, so a tap on the text or on the image gives the same callback.
    CCMenuItemFont* font = CCMenuItemFont::itemFromString(title, target, selector);
    if (!font) return nullptr;
    font->setTag(tag);
    BsButton* button = CCMenu::menuWithItems<BsButton>({item, font});
    if (button) button->setTag(tag);
    return button;
}

void BsButton::setEnable(bool enable) {
    setIsTouchEnabled(enable);
    // 80 of 255 is roughly a third opaque.
    setOpacity(enable ? 255 : 80);
}
