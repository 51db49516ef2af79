// A window-sized layer of menu items that turns touches into presses: a touch
// that begins on an enabled, visible item selects it, the selection follows
// the finger, and lifting the finger activates the item under it. Also lays
// its items out in a line, in rows or in columns.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/core/CCLayer.h"
#include "engine/core/CCProtocols.h"
#include "engine/menus/CCMenuItem.h"

enum tCCMenuState : int32_t {
    kCCMenuIdle = 0,
    kCCMenuTracking = 1,
};

// Ahead of every layer (0): menus see touches first and swallow what they claim.
inline constexpr int kCCMenuHandlerPriority = -128;
inline constexpr float kCCMenuDefaultPadding = 5;

class CCMenu : public CCLayer, public CCRGBAProtocol {
public:
    // The list ends at its end or at the first null.
    template <class T = CCMenu>
    static T* menuWithItems(std::initializer_list<CCMenuItem*> items) {
        return lqCreate<T>([&](T* m) { return m->initWithItems(items); });
    }

    // Refused: a menu is made from its items.
    bool init() override;
    // Items at z 0, 1, 2, ... in list order, each keeping its tag.
    virtual bool initWithItems(std::initializer_list<CCMenuItem*> items);

    using CCNode::addChild;
    void addChild(CCNode* child, int z, int tag) override;
    // A removed item stops being the selected one.
    void removeChild(CCNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onExit() override;

    // A swallowing targeted delegate at kCCMenuHandlerPriority.
    void registerWithTouchDispatcher() override;
    // The first enabled, visible item in child order under the touch, or null.
    CCMenuItem* itemForTouch(UITouch* touch);

    bool ccTouchBegan(UITouch* touch, UIEvent* event) override;
    void ccTouchMoved(UITouch* touch, UIEvent* event) override;
    void ccTouchEnded(UITouch* touch, UIEvent* event) override;
    void ccTouchCancelled(UITouch* touch, UIEvent* event) override;

    // Lines centred on the menu's origin.
    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    // Rows of the given numbers of items, top row first, spread across the
    // window's width. More items than the counts cover raise NSRangeException
    // before anything moves.
    void alignItemsInColumns(std::initializer_list<unsigned> columns);
    void alignItemsInColumns(const std::vector<unsigned>& columns);
    // Columns of the given numbers of items, left column first.
    void alignItemsInRows(std::initializer_list<unsigned> rows);
    void alignItemsInRows(const std::vector<unsigned>& rows);

    // CCRGBAProtocol: stored and handed to every child that takes it.
    void setOpacity(GLubyte opacity) override;
    GLubyte opacity() const override { return opacity_; }
    void setColor(_ccColor3B color) override;
    _ccColor3B color() const override { return color_; }

    tCCMenuState state() const { return state_; }
    CCMenuItem* selectedItem() const { return selectedItem_; }

protected:
    ~CCMenu() override = default;

    tCCMenuState state_ = kCCMenuIdle;
    CCMenuItem* selectedItem_ = nullptr;  // not owned
    GLubyte opacity_ = 0;
    _ccColor3B color_;
};
