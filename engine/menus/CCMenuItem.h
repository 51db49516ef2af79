// Menu items: the nodes a menu selects, unselects and activates as a touch
// moves over them. The base holds the callback (a target's method, which is
// not retained, or a block) and the enabled and selected flags; subclasses
// show a label, three images, or one of several sub-items.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/core/CCArray.h"
#include "engine/core/CCNode.h"
#include "engine/core/CCProtocols.h"
#include "engine/support/CCBlocksAdditions.h"
#include "host/foundation/SEL.h"

// Tag of the label item's press zoom.
inline constexpr int kCCMenuItemZoomTag = static_cast<int>(0xc0c05002u);
// Child tag of the toggle's shown sub-item.
inline constexpr int kCCToggleShownItemTag = static_cast<int>(0xc0c05001u);

class CCMenuItem : public CCNode {
public:
    using Block = CCBlock::Callback;

    template <class T = CCMenuItem>
    static T* itemWithTarget(NSObject* target, const SEL& selector) {
        return lqCreate<T>([&](T* i) { return i->initWithTarget(target, selector); });
    }
    template <class T = CCMenuItem>
    static T* itemWithBlock(Block block) {
        return lqCreate<T>([&](T* i) { return i->initWithBlock(std::move(block)); });
    }

    // Refused: an item is made with its callback.
    bool init() override;
    // The target is not retained. A method taking one argument gets the item.
    // A selector that names no method (not bound) raises NSInvalidArgumentException.
    virtual bool initWithTarget(NSObject* target, const SEL& selector);
    // The block is called with the item.
    virtual bool initWithBlock(Block block);

    virtual void selected();
    virtual void unselected();
    // When enabled, calls the target's method (or the block).
    virtual void activate();
    virtual void setIsEnabled(bool enabled);
    bool isEnabled() const { return isEnabled_; }
    bool isSelected() const { return isSelected_; }
    // The item's box in its parent, in points.
    CGRect rect() const;

protected:
    ~CCMenuItem() override = default;

    // Keeps the block and answers it as the target of its own selector.
    NSObject* targetForBlock(Block block);

    NSObject* target_ = nullptr;  // not owned
    SEL selector_;
    bool hasInvocation_ = false;
    Ref<CCBlock> block_;
    bool isEnabled_ = false;
    bool isSelected_ = false;
};

// A text label (a node with CCLabelProtocol and CCRGBAProtocol) that zooms
// while pressed and greys out while disabled.
class CCMenuItemLabel : public CCMenuItem, public CCRGBAProtocol {
public:
    template <class T = CCMenuItemLabel>
    static T* itemWithLabel(CCNode* label, NSObject* target, const SEL& selector) {
        return lqCreate<T>([&](T* i) { return i->initWithLabel(label, target, selector); });
    }
    template <class T = CCMenuItemLabel>
    static T* itemWithLabel(CCNode* label) {
        return itemWithLabel<T>(label, nullptr, SEL());
    }
    template <class T = CCMenuItemLabel>
    static T* itemWithLabel(CCNode* label, Block block) {
        return lqCreate<T>([&](T* i) { return i->initWithLabel(label, std::move(block)); });
    }

    using CCMenuItem::initWithTarget;
    virtual bool initWithLabel(CCNode* label, NSObject* target, const SEL& selector);
    virtual bool initWithLabel(CCNode* label, Block block);

    CCNode* label() const { return label_; }
    void setLabel(CCNode* label);
    // The label's new text; the item takes the label's new size.
    void setString(const std::string& string);

    void activate() override;
    void selected() override;
    void unselected() override;
    void setIsEnabled(bool enabled) override;

    // CCRGBAProtocol, passed to the label.
    void setOpacity(GLubyte opacity) override;
    GLubyte opacity() const override;
    void setColor(_ccColor3B color) override;
    _ccColor3B color() const override;

    _ccColor3B disabledColor() const { return disabledColor_; }
    void setDisabledColor(_ccColor3B color) { disabledColor_ = color; }

protected:
    ~CCMenuItemLabel() override = default;

    CCNode* label_ = nullptr;  // a child
    _ccColor3B colorBackup;
    _ccColor3B disabledColor_;
    float originalScale_ = 0;
};

// A label item over a character-map label.
class CCMenuItemAtlasFont : public CCMenuItemLabel {
public:
    // Always a CCMenuItemAtlasFont.
    static CCMenuItemAtlasFont* itemFromString(const std::string& value, const std::string& charMapFile,
                                               uint32_t itemWidth, uint32_t itemHeight, uint8_t startCharMap) {
        return itemFromString<CCMenuItemAtlasFont>(value, charMapFile, itemWidth, itemHeight, startCharMap, nullptr,
                                                   SEL());
    }
    template <class T = CCMenuItemAtlasFont>
    static T* itemFromString(const std::string& value, const std::string& charMapFile, uint32_t itemWidth,
                             uint32_t itemHeight, uint8_t startCharMap, NSObject* target, const SEL& selector) {
        return lqCreate<T>([&](T* i) {
            return i->initFromString(value, charMapFile, itemWidth, itemHeight, startCharMap, target, selector);
        });
    }
    template <class T = CCMenuItemAtlasFont>
    static T* itemFromString(const std::string& value, const std::string& charMapFile, uint32_t itemWidth,
                             uint32_t itemHeight, uint8_t startCharMap, Block block) {
        return lqCreate<T>([&](T* i) {
            return i->initFromString(value, charMapFile, itemWidth, itemHeight, startCharMap, std::move(block));
        });
    }

    // False when the character map gives no label.
    virtual bool initFromString(const std::string& value, const std::string& charMapFile, uint32_t itemWidth,
                                uint32_t itemHeight, uint8_t startCharMap, NSObject* target, const SEL& selector);
    virtual bool initFromString(const std::string& value, const std::string& charMapFile, uint32_t itemWidth,
                                uint32_t itemHeight, uint8_t startCharMap, Block block);

protected:
    ~CCMenuItemAtlasFont() override = default;
};

// A label item over a font label; new items take the class-wide font.
class CCMenuItemFont : public CCMenuItemLabel {
public:
    template <class T = CCMenuItemFont>
    static T* itemFromString(const std::string& value, NSObject* target, const SEL& selector) {
        return lqCreate<T>([&](T* i) { return i->initFromString(value, target, selector); });
    }
    template <class T = CCMenuItemFont>
    static T* itemFromString(const std::string& value) {
        return itemFromString<T>(value, nullptr, SEL());
    }
    template <class T = CCMenuItemFont>
    static T* itemFromString(const std::string& value, Block block) {
        return lqCreate<T>([&](T* i) { return i->initFromString(value, std::move(block)); });
    }

    // Class-wide settings for new items: 32 points of "Marker Felt" at start.
    static void setFontSize(uint32_t size);
    static uint32_t fontSize();
    static void setFontName(const std::string& name);
    static const std::string& fontName();

    // A font nobody knows gives an empty label (see CCLabelTTF).
    virtual bool initFromString(const std::string& value, NSObject* target, const SEL& selector);
    virtual bool initFromString(const std::string& value, Block block);

    // This item's own font (the instance forms of fontSize and fontName);
    // each change makes a new label of the current text.
    void setItemFontSize(uint32_t size);
    uint32_t itemFontSize() const { return fontSize_; }
    void setItemFontName(const std::string& name);
    const std::string& itemFontName() const { return fontName_; }

protected:
    ~CCMenuItemFont() override = default;
    void recreateLabel();

    uint32_t fontSize_ = 0;
    std::string fontName_;
};

// Three image nodes (with CCRGBAProtocol) of which one shows: normal,
// selected while pressed, disabled while disabled. The last two are optional.
class CCMenuItemSprite : public CCMenuItem, public CCRGBAProtocol {
public:
    template <class T = CCMenuItemSprite>
    static T* itemFromNormalSprite(CCNode* normal, CCNode* selected) {
        return itemFromNormalSprite<T>(normal, selected, nullptr, nullptr, SEL());
    }
    template <class T = CCMenuItemSprite>
    static T* itemFromNormalSprite(CCNode* normal, CCNode* selected, NSObject* target, const SEL& selector) {
        return itemFromNormalSprite<T>(normal, selected, nullptr, target, selector);
    }
    template <class T = CCMenuItemSprite>
    static T* itemFromNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled, NSObject* target,
                                   const SEL& selector) {
        return lqCreate<T>([&](T* i) { return i->initFromNormalSprite(normal, selected, disabled, target, selector); });
    }
    template <class T = CCMenuItemSprite>
    static T* itemFromNormalSprite(CCNode* normal, CCNode* selected, Block block) {
        return itemFromNormalSprite<T>(normal, selected, nullptr, std::move(block));
    }
    template <class T = CCMenuItemSprite>
    static T* itemFromNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled, Block block) {
        return lqCreate<T>([&](T* i) { return i->initFromNormalSprite(normal, selected, disabled, std::move(block)); });
    }

    virtual bool initFromNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled, NSObject* target,
                                      const SEL& selector);
    virtual bool initFromNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled, Block block);

    CCNode* normalImage() const { return normalImage_; }
    void setNormalImage(CCNode* image);
    CCNode* selectedImage() const { return selectedImage_; }
    void setSelectedImage(CCNode* image);
    CCNode* disabledImage() const { return disabledImage_; }
    void setDisabledImage(CCNode* image);

    void selected() override;
    void unselected() override;
    void setIsEnabled(bool enabled) override;

    // CCRGBAProtocol: set on all three images, read from the normal one.
    void setOpacity(GLubyte opacity) override;
    GLubyte opacity() const override;
    void setColor(_ccColor3B color) override;
    _ccColor3B color() const override;

protected:
    ~CCMenuItemSprite() override = default;
    // Puts `image` in the place of `slot` (both children of the item).
    void replaceImage(CCNode*& slot, CCNode* image, bool visible);

    CCNode* normalImage_ = nullptr;  // children
    CCNode* selectedImage_ = nullptr;
    CCNode* disabledImage_ = nullptr;
};

// A sprite item over sprites made from image files (empty names: none).
class CCMenuItemImage : public CCMenuItemSprite {
public:
    template <class T = CCMenuItemImage>
    static T* itemFromNormalImage(const std::string& normal, const std::string& selected) {
        return itemFromNormalImage<T>(normal, selected, std::string(), nullptr, SEL());
    }
    template <class T = CCMenuItemImage>
    static T* itemFromNormalImage(const std::string& normal, const std::string& selected, NSObject* target,
                                  const SEL& selector) {
        return itemFromNormalImage<T>(normal, selected, std::string(), target, selector);
    }
    template <class T = CCMenuItemImage>
    static T* itemFromNormalImage(const std::string& normal, const std::string& selected, const std::string& disabled) {
        return itemFromNormalImage<T>(normal, selected, disabled, nullptr, SEL());
    }
    template <class T = CCMenuItemImage>
    static T* itemFromNormalImage(const std::string& normal, const std::string& selected, const std::string& disabled,
                                  NSObject* target, const SEL& selector) {
        return lqCreate<T>([&](T* i) { return i->initFromNormalImage(normal, selected, disabled, target, selector); });
    }
    template <class T = CCMenuItemImage>
    static T* itemFromNormalImage(const std::string& normal, const std::string& selected, Block block) {
        return itemFromNormalImage<T>(normal, selected, std::string(), std::move(block));
    }
    template <class T = CCMenuItemImage>
    static T* itemFromNormalImage(const std::string& normal, const std::string& selected, const std::string& disabled,
                                  Block block) {
        return lqCreate<T>([&](T* i) { return i->initFromNormalImage(normal, selected, disabled, std::move(block)); });
    }

    // An image that cannot be loaded is left out (a missing normal image
    // leaves the item empty and of zero size).
    virtual bool initFromNormalImage(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, NSObject* target, const SEL& selector);
    virtual bool initFromNormalImage(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, Block block);

protected:
    ~CCMenuItemImage() override = default;
};

// Shows one of its sub-items; each activation shows the next, before the
// callback runs. Only the shown sub-item is a child.
class CCMenuItemToggle : public CCMenuItem, public CCRGBAProtocol {
public:
    // The list ends at its end or at the first null; it must hold one item at
    // least (an empty list raises NSRangeException).
    template <class T = CCMenuItemToggle>
    static T* itemWithTarget(NSObject* target, const SEL& selector, std::initializer_list<CCMenuItem*> items) {
        return lqCreate<T>([&](T* i) { return i->initWithTarget(target, selector, items); });
    }
    template <class T = CCMenuItemToggle>
    static T* itemWithBlock(Block block, std::initializer_list<CCMenuItem*> items) {
        return lqCreate<T>([&](T* i) { return i->initWithBlock(std::move(block), items); });
    }

    using CCMenuItem::initWithBlock;
    using CCMenuItem::initWithTarget;
    virtual bool initWithTarget(NSObject* target, const SEL& selector, std::initializer_list<CCMenuItem*> items);
    virtual bool initWithBlock(Block block, std::initializer_list<CCMenuItem*> items);

    uint32_t selectedIndex() const { return selectedIndex_; }
    // An index past the sub-items raises NSRangeException (nothing changes).
    void setSelectedIndex(uint32_t index);
    CCMenuItem* selectedItem() const;

    void selected() override;
    void unselected() override;
    void activate() override;
    void setIsEnabled(bool enabled) override;

    // CCRGBAProtocol: stored and passed to every sub-item.
    void setOpacity(GLubyte opacity) override;
    GLubyte opacity() const override { return opacity_; }
    void setColor(_ccColor3B color) override;
    _ccColor3B color() const override { return color_; }

    CCArray* subItems() const { return subItems_; }
    // Retained; the shown child stays until the index changes.
    void setSubItems(CCArray* items) { subItems_ = items; }

protected:
    ~CCMenuItemToggle() override = default;

    uint32_t selectedIndex_ = 0;
    Ref<CCArray> subItems_;
    GLubyte opacity_ = 0;
    _ccColor3B color_;
};
