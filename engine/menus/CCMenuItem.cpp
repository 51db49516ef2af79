/*
 * Defines the menu items that a menu selects and activates. The base item stores an optional
 * target and selector, or a block wrapped as the target through targetForBlock, and calls it from
 * activate. Label items zoom while selected and grey out when disabled, and font items build that
 * label from the process-wide default font. Sprite items switch which of their three images is
 * visible. Image items load those sprites from files. A toggle shows one sub-item as a tagged
 * child and advances to the next on each activation.
 */
#include "engine/menus/CCMenuItem.h"

#include "engine/actions/CCActionInterval.h"
#include "engine/labels/CCLabelAtlas.h"
#include "engine/labels/CCLabelTTF.h"
#include "engine/sprites/CCSprite.h"
#include "engine/support/CGPointExtension.h"
#include "host/foundation/NSException.h"

namespace {

// Returns null for a null node and for any node without colour. Every colour method below depends
// on this to skip such nodes.
CCRGBAProtocol* rgbaOf(CCNode* node) { return dynamic_cast<CCRGBAProtocol*>(node); }

// The sub-items of a toggle, or none.
ccArrayRange<CCMenuItem> itemsOf(CCArray* array) { return ccArrayRange<CCMenuItem>(array ? array->data : nullptr); }

}  // namespace

// --- CCMenuItem -----------------------------------------------------------------

bool CCMenuItem::init() { return false; }

// If either the target or the selector is missing, the item has no invocation, and activate then
// does nothing. block_ is never touched here, so targetForBlock can run first and its target
// survives.
bool CCMenuItem::initWithTarget(NSObject* target, const SEL& selector) {
    if (!CCNode::init()) return false;
    anchorPoint_ = ccp(0.5f, 0.5f);
    target_ = nullptr;
    selector_ = SEL();
    hasInvocation_ = false;
    if (target && selector) {
        // The platform could not prepare a call of a method the target lacks.
        if (!selector.callable()) {
            NSException::raise(NSInvalidArgumentException,
                               lqFormat("%s does not answer %s", target->className().c_str(), selector.name()));
        }
        target_ = target;
        selector_ = selector;
        hasInvocation_ = true;
    }
    isEnabled_ = true;
    isSelected_ = false;
    return true;
}

// The wrapper is kept in block_ so the item holds the block, and is then returned to serve as the
// target that initWithTarget stores.
NSObject* CCMenuItem::targetForBlock(Block block) {
    block_ = CCBlock::blockWithCallback(std::move(block));
    return block_;
}

bool CCMenuItem::initWithBlock(Block block) {
    NSObject* target = targetForBlock(std::move(block));
    return initWithTarget(target, CCBlock::senderSelector());
}

void CCMenuItem::selected() { isSelected_ = true; }

void CCMenuItem::unselected() { isSelected_ = false; }

void CCMenuItem::activate() {
    // A disabled item, or one made without a target, does nothing when activated.
    if (!isEnabled_ || !hasInvocation_) return;
    // A method of one argument is given the item; others are called without.
    if (selector_.arity() == 1) selector_(target_, this);
    else selector_(target_);
}

void CCMenuItem::setIsEnabled(bool enabled) { isEnabled_ = enabled; }

CGRect CCMenuItem::rect() const {
    // Gives the item's box in its parent's space from position, anchor and unscaled size. Position
    // (100, 50), size 80x20 and anchor (0.5, 0.5) give (60, 40, 80, 20).
    return CGRectMake(position_.x - contentSize_.width * anchorPoint_.x,
                      position_.y - contentSize_.height * anchorPoint_.y, contentSize_.width, contentSize_.height);
}

// --- CCMenuItemLabel --------------------------------------------------------------

bool CCMenuItemLabel::initWithLabel(CCNode* label, NSObject* target, const SEL& selector) {
    if (!CCMenuItem::initWithTarget(target, selector)) return false;
    // The grey used for disabled items is set before setLabel. setLabel then sizes the item to the
    // label.
    originalScale_ = 1.0f;
    colorBackup = ccWHITE;
    disabledColor_ = ccc3(126, 126, 126);
    setLabel(label);
    return true;
}

bool CCMenuItemLabel::initWithLabel(CCNode* label, Block block) {
    NSObject* target = targetForBlock(std::move(block));
    return initWithLabel(label, target, CCBlock::senderSelector());
}

void CCMenuItemLabel::setLabel(CCNode* label) {
    // Setting the same label again is a no-op. A null label removes the old one but leaves the
    // item's size unchanged. A new label gets anchor zero so it fills the item's box from its
    // origin.
    if (label == label_) return;
    if (label_) removeChild(label_, true);
    label_ = label;
    if (!label) return;
    addChild(label);
    label->setAnchorPoint(CGPointZero);
    setContentSize(label->contentSize());
}

void CCMenuItemLabel::setString(const std::string& string) {
    auto* text = dynamic_cast<CCLabelProtocol*>(label_);
    if (!text) return;
    text->setString(string);
    // A new text can change the label's size, for example a TTF label renders a new texture. The
    // item is resized here so touch hits match the label.
    setContentSize(label_->contentSize());
}

void CCMenuItemLabel::activate() {
    if (!isEnabled_) return;
    // The zoom is stopped and the scale restored before the callback, so an item whose press
    // removes or reuses it is not left enlarged.
    stopAllActions();
    setScale(originalScale_);
    CCMenuItem::activate();
}

void CCMenuItemLabel::selected() {
    if (!isEnabled_) return;
    CCMenuItem::selected();
    // If a zoom is already running, originalScale_ is kept, because the current scale is partway
    // through a zoom. Otherwise the resting scale is recorded. A resting scale of 1 zooms to 1.2
    // over 0.1 s.
    if (CCAction* zoom = getActionByTag(kCCMenuItemZoomTag)) stopAction(zoom);
    else originalScale_ = scale();
    CCAction* zoomIn = CCScaleTo::actionWithDuration(0.1f, originalScale_ * 1.2f);
    zoomIn->setTag(kCCMenuItemZoomTag);
    runAction(zoomIn);
}

void CCMenuItemLabel::unselected() {
    if (!isEnabled_) return;
    CCMenuItem::unselected();
    stopActionByTag(kCCMenuItemZoomTag);
    CCAction* zoomOut = CCScaleTo::actionWithDuration(0.1f, originalScale_);
    zoomOut->setTag(kCCMenuItemZoomTag);
    runAction(zoomOut);
}

void CCMenuItemLabel::setIsEnabled(bool enabled) {
    // The work happens only on a change. Disabling saves the label's colour and greys it; enabling
    // puts the saved colour back. Any colour set while disabled is overwritten. Labels without
    // colour just change state.
    if (isEnabled_ != enabled) {
        if (CCRGBAProtocol* rgba = rgbaOf(label_)) {
            if (enabled) {
                rgba->setColor(colorBackup);
            } else {
                colorBackup = rgba->color();
                rgba->setColor(disabledColor_);
            }
        }
    }
    CCMenuItem::setIsEnabled(enabled);
}

void CCMenuItemLabel::setOpacity(GLubyte opacity) {
    if (CCRGBAProtocol* rgba = rgbaOf(label_)) rgba->setOpacity(opacity);
}

GLubyte CCMenuItemLabel::opacity() const {
    CCRGBAProtocol* rgba = rgbaOf(label_);
    return rgba ? rgba->opacity() : 0;
}

void CCMenuItemLabel::setColor(_ccColor3B color) {
    if (CCRGBAProtocol* rgba = rgbaOf(label_)) rgba->setColor(color);
}

_ccColor3B CCMenuItemLabel::color() const {
    CCRGBAProtocol* rgba = rgbaOf(label_);
    return rgba ? rgba->color() : ccBLACK;
}

// --- CCMenuItemAtlasFont ----------------------------------------------------------

bool CCMenuItemAtlasFont::initFromString(const std::string& value, const std::string& charMapFile, uint32_t itemWidth,
                                         uint32_t itemHeight, uint8_t startCharMap, NSObject* target,
                                         const SEL& selector) {
    CCLabelAtlas* label = CCLabelAtlas::labelWithString(value, charMapFile, itemWidth, itemHeight, startCharMap);
    if (!label) return false;
    return initWithLabel(label, target, selector);
}

bool CCMenuItemAtlasFont::initFromString(const std::string& value, const std::string& charMapFile, uint32_t itemWidth,
                                         uint32_t itemHeight, uint8_t startCharMap, Block block) {
    NSObject* target = targetForBlock(std::move(block));
    return initFromString(value, charMapFile, itemWidth, itemHeight, startCharMap, target, CCBlock::senderSelector());
}

// --- CCMenuItemFont ---------------------------------------------------------------

namespace {

// The defaults are read when an item is made, so changing them later affects only items made
// afterwards.
uint32_t gFontSize = 32;
std::string& gFontName() {
    static std::string* name = new std::string("Marker Felt");  // lives for the process
    return *name;
}

}  // namespace

void CCMenuItemFont::setFontSize(uint32_t size) { gFontSize = size; }

uint32_t CCMenuItemFont::fontSize() { return gFontSize; }

void CCMenuItemFont::setFontName(const std::string& name) { gFontName() = name; }

const std::string& CCMenuItemFont::fontName() { return gFontName(); }

bool CCMenuItemFont::initFromString(const std::string& value, NSObject* target, const SEL& selector) {
    // The item keeps its own copy of the font, so later changes to the defaults leave it alone.
    fontName_ = gFontName();
    fontSize_ = gFontSize;
    CCLabelTTF* label = CCLabelTTF::labelWithString(value, fontName_, static_cast<float>(fontSize_));
    if (!label) return false;
    return initWithLabel(label, target, selector);
}

bool CCMenuItemFont::initFromString(const std::string& value, Block block) {
    NSObject* target = targetForBlock(std::move(block));
    return initFromString(value, target, CCBlock::senderSelector());
}

void CCMenuItemFont::recreateLabel() {
    auto* text = dynamic_cast<CCLabelProtocol*>(label_);
    // The text comes from the old label, or is empty if that label has no text. setLabel then
    // replaces the old label and resizes the item.
    std::string current = text ? text->string() : std::string();
    setLabel(CCLabelTTF::labelWithString(current, fontName_, static_cast<float>(fontSize_)));
}

void CCMenuItemFont::setItemFontSize(uint32_t size) {
    fontSize_ = size;
    recreateLabel();
}

void CCMenuItemFont::setItemFontName(const std::string& name) {
    fontName_ = name;
    recreateLabel();
}

// --- CCMenuItemSprite -------------------------------------------------------------

bool CCMenuItemSprite::initFromNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled, NSObject* target,
                                            const SEL& selector) {
    if (!CCMenuItem::initWithTarget(target, selector)) return false;
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    // The item takes the normal image's size; with no normal image its size is zero.
    setContentSize(normalImage_ ? normalImage_->contentSize() : CGSizeZero);
    return true;
}

bool CCMenuItemSprite::initFromNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled, Block block) {
    NSObject* target = targetForBlock(std::move(block));
    return initFromNormalSprite(normal, selected, disabled, target, CCBlock::senderSelector());
}

void CCMenuItemSprite::replaceImage(CCNode*& slot, CCNode* image, bool visible) {
    // Anchor and visibility are set before the image joins the item. The old image is removed with
    // cleanup. The slot is a reference, so the matching member is updated.
    if (image == slot) return;
    if (image) {
        image->setAnchorPoint(CGPointZero);
        image->setVisible(visible);
    }
    if (slot) removeChild(slot, true);
    if (image) addChild(image);
    slot = image;
}

void CCMenuItemSprite::setNormalImage(CCNode* image) { replaceImage(normalImage_, image, true); }

void CCMenuItemSprite::setSelectedImage(CCNode* image) { replaceImage(selectedImage_, image, false); }

void CCMenuItemSprite::setDisabledImage(CCNode* image) { replaceImage(disabledImage_, image, false); }

void CCMenuItemSprite::selected() {
    CCMenuItem::selected();
    // The selected image is shown when there is one; otherwise the normal image stays up. Unlike
    // label items, this runs even when disabled, but the menu never selects disabled items.
    if (selectedImage_) {
        if (normalImage_) normalImage_->setVisible(false);
        selectedImage_->setVisible(true);
    } else if (normalImage_) {
        normalImage_->setVisible(true);
    }
    if (disabledImage_) disabledImage_->setVisible(false);
}

void CCMenuItemSprite::unselected() {
    CCMenuItem::unselected();
    if (normalImage_) normalImage_->setVisible(true);
    if (selectedImage_) selectedImage_->setVisible(false);
    if (disabledImage_) disabledImage_->setVisible(false);
}

void CCMenuItemSprite::setIsEnabled(bool enabled) {
    CCMenuItem::setIsEnabled(enabled);
    // With no disabled image, a disabled sprite item keeps showing its normal image.
    if (selectedImage_) selectedImage_->setVisible(false);
    if (enabled) {
        if (normalImage_) normalImage_->setVisible(true);
        if (disabledImage_) disabledImage_->setVisible(false);
    } else if (disabledImage_) {
        if (normalImage_) normalImage_->setVisible(false);
        disabledImage_->setVisible(true);
    } else if (normalImage_) {
        normalImage_->setVisible(true);
    }
}

void CCMenuItemSprite::setOpacity(GLubyte opacity) {
    // The value goes to all three images, so the look stays the same whichever one is showing. The
    // getters read the normal image only.
    for (CCNode* image : {normalImage_, selectedImage_, disabledImage_}) {
        if (CCRGBAProtocol* rgba = rgbaOf(image)) rgba->setOpacity(opacity);
    }
}

GLubyte CCMenuItemSprite::opacity() const {
    CCRGBAProtocol* rgba = rgbaOf(normalImage_);
    return rgba ? rgba->opacity() : 0;
}

void CCMenuItemSprite::setColor(_ccColor3B color) {
    for (CCNode* image : {normalImage_, selectedImage_, disabledImage_}) {
        if (CCRGBAProtocol* rgba = rgbaOf(image)) rgba->setColor(color);
    }
}

_ccColor3B CCMenuItemSprite::color() const {
    CCRGBAProtocol* rgba = rgbaOf(normalImage_);
    return rgba ? rgba->color() : ccBLACK;
}

// --- CCMenuItemImage --------------------------------------------------------------

bool CCMenuItemImage::initFromNormalImage(const std::string& normal, const std::string& selected,
                                          const std::string& disabled, NSObject* target, const SEL& selector) {
    CCNode* normalSprite = CCSprite::spriteWithFile(normal);
    // An empty name means no selected or disabled image. The normal image is always loaded.
    CCNode* selectedSprite = selected.empty() ? nullptr : CCSprite::spriteWithFile(selected);
    CCNode* disabledSprite = disabled.empty() ? nullptr : CCSprite::spriteWithFile(disabled);
    return initFromNormalSprite(normalSprite, selectedSprite, disabledSprite, target, selector);
}

bool CCMenuItemImage::initFromNormalImage(const std::string& normal, const std::string& selected,
                                          const std::string& disabled, Block block) {
    NSObject* target = targetForBlock(std::move(block));
    return initFromNormalImage(normal, selected, disabled, target, CCBlock::senderSelector());
}

// --- CCMenuItemToggle -------------------------------------------------------------

bool CCMenuItemToggle::initWithTarget(NSObject* target, const SEL& selector, std::initializer_list<CCMenuItem*> items) {
    if (!CCMenuItem::initWithTarget(target, selector)) return false;
    // The item takes sub-items up to the first null in the list. An empty list makes
    // setSelectedIndex(0) raise NSRangeException.
    subItems_ = Ref<CCArray>::adopt(CCArray::alloc_initWithCapacity(2));
    for (CCMenuItem* item : items) {
        if (!item) break;
        subItems_->addObject(item);
    }
    // Starting from the all-ones index makes sure setSelectedIndex(0) is not skipped by its
    // equality check.
    selectedIndex_ = 0xFFFFFFFFu;
    setSelectedIndex(0);
    return true;
}

bool CCMenuItemToggle::initWithBlock(Block block, std::initializer_list<CCMenuItem*> items) {
    NSObject* target = targetForBlock(std::move(block));
    return initWithTarget(target, CCBlock::senderSelector(), items);
}

void CCMenuItemToggle::setSelectedIndex(uint32_t index) {
    if (index == selectedIndex_) return;
    if (!subItems_ || index >= subItems_->count()) {
        NSException::raise(NSRangeException, lqFormat("index %u beyond bounds [0 .. %d]", index,
                                                      subItems_ ? static_cast<int>(subItems_->count()) - 1 : -1));
    }
    selectedIndex_ = index;
    // The shown item is removed without cleanup because it stays in subItems_ and can be shown
    // again. The toggle takes its size and centres it; a 60x30 item lands at (30, 15).
    removeChildByTag(kCCToggleShownItemTag, false);
    auto* item = subItems_->objectAtIndexAs<CCMenuItem>(index);
    addChild(item, 0, kCCToggleShownItemTag);
    CGSize s = item->contentSize();
    setContentSize(s);
    item->setPosition(CGPointMake(s.width / 2, s.height / 2));
}

CCMenuItem* CCMenuItemToggle::selectedItem() const {
    // Returns null while no index is valid, so selected and unselected pass nothing on.
    if (!subItems_ || selectedIndex_ >= subItems_->count()) return nullptr;
    return subItems_->objectAtIndexAs<CCMenuItem>(selectedIndex_);
}

void CCMenuItemToggle::selected() {
    CCMenuItem::selected();
    if (CCMenuItem* item = selectedItem()) item->selected();
}

void CCMenuItemToggle::unselected() {
    CCMenuItem::unselected();
    if (CCMenuItem* item = selectedItem()) item->unselected();
}

void CCMenuItemToggle::activate() {
    // The index advances before the callback, so the callback sees the new choice. With three
    // items, index 2 becomes 0. A disabled toggle neither advances nor calls.
    if (isEnabled_ && subItems_ && subItems_->count()) setSelectedIndex((selectedIndex_ + 1) % subItems_->count());
    CCMenuItem::activate();
}

void CCMenuItemToggle::setIsEnabled(bool enabled) {
    CCMenuItem::setIsEnabled(enabled);
    // Each sub-item follows the toggle's enabled state, including the ones not shown.
    for (CCMenuItem* item : itemsOf(subItems_)) item->setIsEnabled(enabled);
}

void CCMenuItemToggle::setOpacity(GLubyte opacity) {
    // The value is stored and passed to sub-items that take colour, shown or not.
    opacity_ = opacity;
    for (CCMenuItem* item : itemsOf(subItems_)) {
        if (CCRGBAProtocol* rgba = rgbaOf(item)) rgba->setOpacity(opacity);
    }
}

void CCMenuItemToggle::setColor(_ccColor3B color) {
    color_ = color;
    for (CCMenuItem* item : itemsOf(subItems_)) {
        if (CCRGBAProtocol* rgba = rgbaOf(item)) rgba->setColor(color);
    }
}
