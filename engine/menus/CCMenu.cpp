/*
 * Handles touches for a menu through a two-state machine. ccTouchBegan claims a touch only while
 * idle and visible, and only when itemForTouch finds an item under it. That item becomes
 * selectedItem_ and the state becomes Tracking. Moves shift the selection between items, ending
 * activates the item, and cancelling only unselects it. removeChild, removeAllChildrenWithCleanup
 * and onExit share selectedItem_ and state_ with the touch handlers, and they clear them so a
 * departed item is never called. Each layout walks the children twice: once to measure the whole
 * block, then again to place each item around the menu's origin.
 */
#include "engine/menus/CCMenu.h"

#include <algorithm>

#include "engine/core/CCDirector.h"
#include "engine/core/CCTouchDispatcher.h"
#include "engine/support/CGPointExtension.h"
#include "host/foundation/NSException.h"
#include "host/uikit/UITouch.h"

namespace {

// The platform's status bar, which the menu's origin sits below: its width in
// landscape, else its height. This host shows none, in a window or headless.
float statusBarThickness(bool landscape) {
    (void)landscape;
    return 0;
}

// counts[i], raising as the platform's array does past its end.
unsigned countAt(const std::vector<unsigned>& counts, size_t i) {
    if (i >= counts.size()) {
        NSException::raise(NSRangeException,
                           lqFormat("index %zu beyond bounds [0 .. %d]", i, static_cast<int>(counts.size()) - 1));
    }
    return counts[i];
}

// Works like countAt but for any element type; the row layout uses it to read the column sizes it
// measured.
template <class T>
T valueAt(const std::vector<T>& values, size_t i) {
    if (i >= values.size()) {
        NSException::raise(NSRangeException,
                           lqFormat("index %zu beyond bounds [0 .. %d]", i, static_cast<int>(values.size()) - 1));
    }
    return values[i];
}

}  // namespace

bool CCMenu::init() { return false; }

bool CCMenu::initWithItems(std::initializer_list<CCMenuItem*> items) {
    if (!CCLayer::init()) return false;
    setIsTouchEnabled(true);
    // Without a director the window size is zero, so the menu has no size and sits at (0, 0).
    CCDirector* director = CCDirector::existingDirector();
    CGSize s = director ? director->winSize() : CGSizeZero;
    setIsRelativeAnchorPoint(false);
    anchorPoint_ = ccp(0.5f, 0.5f);
    setContentSize(s);
    auto* ios = dynamic_cast<CCDirectorIOS*>(director);
    bool landscape = ios && (ios->deviceOrientation() == kCCOrientationLandscapeLeft ||
                             ios->deviceOrientation() == kCCOrientationLandscapeRight);
    float thickness = statusBarThickness(landscape);
    // The menu's origin goes to the window's centre, and the layouts centre items on that origin.
    // For a 480x320 window and a thickness of 0, the position is (240, 160).
    setPosition(ccp(s.width / 2, (s.height - thickness) / 2));

    // Each item's z is its place in the list, so later items sit above earlier ones. Any items
    // after a null are never added.
    int z = 0;
    for (CCMenuItem* item : items) {
        if (!item) break;
        addChild(item, z, item->tag());
        ++z;
    }
    selectedItem_ = nullptr;
    state_ = kCCMenuIdle;
    return true;
}

void CCMenu::addChild(CCNode* child, int z, int tag) { CCLayer::addChild(child, z, tag); }

void CCMenu::removeChild(CCNode* child, bool cleanup) {
    // Only the pointer is dropped and the state stays Tracking. The touch still ends normally, but
    // it activates nothing unless the finger reaches another item.
    if (child && child == selectedItem_) selectedItem_ = nullptr;
    CCLayer::removeChild(child, cleanup);
}

void CCMenu::removeAllChildrenWithCleanup(bool cleanup) {
    selectedItem_ = nullptr;
    CCLayer::removeAllChildrenWithCleanup(cleanup);
}

void CCMenu::onExit() {
    // Without this reset, a menu that left the stage mid-touch would stay Tracking, and
    // ccTouchBegan would refuse every touch after it came back.
    if (state_ == kCCMenuTracking) {
        if (selectedItem_) selectedItem_->unselected();
        state_ = kCCMenuIdle;
        selectedItem_ = nullptr;
    }
    CCLayer::onExit();
}

void CCMenu::registerWithTouchDispatcher() {
    CCTouchDispatcher::sharedDispatcher()->addTargetedDelegate(this, kCCMenuHandlerPriority, true);
}

CCMenuItem* CCMenu::itemForTouch(UITouch* touch) {
    CCDirector* director = CCDirector::existingDirector();
    if (!touch || !director || !children_) return nullptr;
    // The touch is turned into GL coordinates, then into each item's node space. The test box (0,
    // 0, width, height) therefore follows each item's own position and transform.
    CGPoint location = director->convertToGL(touch->locationInView(touch->view()));
    for (uint32_t i = 0; i < children_->count(); ++i) {
        auto* item = dynamic_cast<CCMenuItem*>(children_->objectAtIndex(i));
        // Children that are not menu items, and items that are disabled or hidden, can never be
        // hit.
        if (!item || !item->visible() || !item->isEnabled()) continue;
        CGPoint local = item->convertToNodeSpace(location);
        CGSize s = item->contentSize();
        if (CGRectContainsPoint(CGRectMake(0, 0, s.width, s.height), local)) return item;
    }
    return nullptr;
}

bool CCMenu::ccTouchBegan(UITouch* touch, UIEvent* event) {
    (void)event;
    // Returning false leaves the touch unclaimed. A second finger that lands while one is being
    // tracked is therefore refused.
    if (state_ != kCCMenuIdle || !visible_) return false;
    selectedItem_ = itemForTouch(touch);
    if (!selectedItem_) return false;
    selectedItem_->selected();
    state_ = kCCMenuTracking;
    return true;
}

void CCMenu::ccTouchMoved(UITouch* touch, UIEvent* event) {
    (void)event;
    if (state_ != kCCMenuTracking) return;
    CCMenuItem* current = itemForTouch(touch);
    // Dragging off every item leaves selectedItem_ null while still Tracking. Dragging back onto
    // an item selects it again.
    if (current == selectedItem_) return;
    if (selectedItem_) selectedItem_->unselected();
    selectedItem_ = current;
    if (selectedItem_) selectedItem_->selected();
}

void CCMenu::ccTouchEnded(UITouch* touch, UIEvent* event) {
    (void)touch;
    (void)event;
    if (state_ != kCCMenuTracking) return;
    // Idle before the callback runs: it may take the menu off the stage.
    state_ = kCCMenuIdle;
    // The item is held for the duration of the callback, so it survives even if the callback
    // removes the menu or the item. It is unselected first, so its zoom or image change is undone
    // before its action runs. selectedItem_ itself keeps pointing at the item until the next touch
    // begins.
    Ref<CCMenuItem> item = selectedItem_;
    if (item) {
        item->unselected();
        item->activate();
    }
}

void CCMenu::ccTouchCancelled(UITouch* touch, UIEvent* event) {
    (void)touch;
    (void)event;
    if (state_ != kCCMenuTracking) return;
    state_ = kCCMenuIdle;
    // The item is unselected without being activated, so a cancelled press never triggers its
    // action.
    if (selectedItem_) selectedItem_->unselected();
}

// --- Layouts ----------------------------------------------------------------------

void CCMenu::alignItemsVertically() { alignItemsVerticallyWithPadding(kCCMenuDefaultPadding); }

void CCMenu::alignItemsVerticallyWithPadding(float padding) {
    if (!children_) return;
    // Starting at minus one padding means n items add only n-1 gaps. For three items 40 high with
    // padding 5: height = -5 + 3*45 = 130. The first centre is at 65-20 = 45, then 0, then -45, so
    // the items run top to bottom in child order. Heights are scaled by scaleY.
    float height = -padding;
    for (CCNode* child : ccArrayRange<CCNode>(children_->data)) {
        height += child->contentSize().height * child->scaleY() + padding;
    }
    float y = height / 2.0f;
    for (CCNode* child : ccArrayRange<CCNode>(children_->data)) {
        float h = child->contentSize().height * child->scaleY();
        child->setPosition(ccp(0, y - h / 2.0f));
        y -= h + padding;
    }
}

void CCMenu::alignItemsHorizontally() { alignItemsHorizontallyWithPadding(kCCMenuDefaultPadding); }

void CCMenu::alignItemsHorizontallyWithPadding(float padding) {
    if (!children_) return;
    // Items run left to right using scaled widths. For two items 100 wide with padding 5: width =
    // -5 + 2*105 = 205. x starts at -102.5, so the centres fall at -52.5 and 52.5.
    float width = -padding;
    for (CCNode* child : ccArrayRange<CCNode>(children_->data)) {
        width += child->contentSize().width * child->scaleX() + padding;
    }
    float x = -width / 2.0f;
    for (CCNode* child : ccArrayRange<CCNode>(children_->data)) {
        float w = child->contentSize().width * child->scaleX();
        child->setPosition(ccp(x + w / 2.0f, 0));
        x += w + padding;
    }
}

void CCMenu::alignItemsInColumns(std::initializer_list<unsigned> columns) {
    alignItemsInColumns(std::vector<unsigned>(columns));
}

void CCMenu::alignItemsInColumns(const std::vector<unsigned>& rows) {
    if (!children_) return;
    // Measure: the block's height, rows 5 points apart.
    int height = -5;
    size_t row = 0;
    unsigned rowHeight = 0, columnsOccupied = 0, rowColumns = 0;
    for (CCNode* child : ccArrayRange<CCNode>(children_->data)) {
        rowColumns = countAt(rows, row);
        rowHeight = static_cast<unsigned>(std::max(static_cast<float>(rowHeight), child->contentSize().height));
        ++columnsOccupied;
        if (columnsOccupied >= rowColumns) {
            height += static_cast<int>(rowHeight) + 5;
            columnsOccupied = 0;
            rowHeight = 0;
            ++row;
        }
    }

    // Place: each row spread evenly across the window.
    CCDirector* director = CCDirector::existingDirector();
    CGSize winSize = director ? director->winSize() : CGSizeZero;
    row = 0;
    rowHeight = 0;
    rowColumns = 0;
    // The row pass splits the window's width into count+1 equal gaps, and the items sit on the
    // inner divisions, shifted so the row is centred on the origin. For a 480 window and a row of
    // 3: w = 120, so x = -120, 0, 120. Each item's top edge lines up with the row's top y. For
    // rows {2, 1} with heights 30, 40, 20: the block height is 65, y starts at 32 (integer
    // halving), row 0 is 45 tall, and the next row's top is at -13.
    float w = 0, x = 0, y = static_cast<float>(height / 2);
    for (CCNode* child : ccArrayRange<CCNode>(children_->data)) {
        if (rowColumns == 0) {
            rowColumns = countAt(rows, row);
            w = winSize.width / static_cast<float>(1 + rowColumns);
            x = w;
        }
        CGSize s = child->contentSize();
        rowHeight = static_cast<unsigned>(std::max(static_cast<float>(rowHeight), s.height));
        child->setPosition(ccp(x - winSize.width / 2, y - s.height / 2));
        x += w;
        ++columnsOccupied;
        if (columnsOccupied >= rowColumns) {
            y -= static_cast<float>(rowHeight + 5);
            columnsOccupied = 0;
            rowColumns = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

void CCMenu::alignItemsInRows(std::initializer_list<unsigned> rows) { alignItemsInRows(std::vector<unsigned>(rows)); }

void CCMenu::alignItemsInRows(const std::vector<unsigned>& columns) {
    if (!children_) return;
    std::vector<unsigned> columnWidths;
    std::vector<int> columnHeights;

    // Measure: 5 points between the items of a column, 10 between columns.
    int width = -10, columnHeight = -5;
    size_t column = 0;
    unsigned columnWidth = 0, rowsOccupied = 0, columnRows = 0;
    for (CCNode* child : ccArrayRange<CCNode>(children_->data)) {
        columnRows = countAt(columns, column);
        CGSize s = child->contentSize();
        columnWidth = static_cast<unsigned>(std::max(static_cast<float>(columnWidth), s.width));
        columnHeight = static_cast<int>(static_cast<float>(columnHeight) + s.height + 5);
        ++rowsOccupied;
        if (rowsOccupied >= columnRows) {
            columnWidths.push_back(columnWidth);
            columnHeights.push_back(columnHeight);
            width += static_cast<int>(columnWidth) + 10;
            rowsOccupied = 0;
            columnWidth = 0;
            columnHeight = -5;
            ++column;
        }
    }
    // A last column the items do not fill is measured as far as it goes.
    if (rowsOccupied > 0) {
        columnWidths.push_back(columnWidth);
        columnHeights.push_back(columnHeight);
        width += static_cast<int>(columnWidth) + 10;
    }

    // Place.
    CCDirector* director = CCDirector::existingDirector();
    CGSize winSize = director ? director->winSize() : CGSizeZero;
    column = 0;
    columnWidth = 0;
    columnRows = 0;
    // The columns start at minus half the total width, cut to a whole number. Each item sits at
    // its column's left edge plus half the stored column width.
    float x = static_cast<float>(-width / 2), y = 0;
    for (CCNode* child : ccArrayRange<CCNode>(children_->data)) {
        if (columnRows == 0) {
            columnRows = countAt(columns, column);
            // The column's first item is placed at half the column's height; the window height is
            // added here and taken away again below. Continuing the example above: y positions are
            // 37.5 and then 37.5-45 = -7.5, both at x = -50+50 = 0. The next column starts 110 to
            // the right.
            y = (static_cast<float>(valueAt(columnHeights, column)) + winSize.height) / 2;
        }
        CGSize s = child->contentSize();
        columnWidth = static_cast<unsigned>(std::max(static_cast<float>(columnWidth), s.width));
        child->setPosition(ccp(x + static_cast<float>(valueAt(columnWidths, column) / 2), y - winSize.height / 2));
        y -= s.height + 5;
        ++rowsOccupied;
        if (rowsOccupied >= columnRows) {
            x += static_cast<float>(columnWidth + 10);
            rowsOccupied = 0;
            columnRows = 0;
            columnWidth = 0;
            ++column;
        }
    }
}

// --- Colour -----------------------------------------------------------------------

void CCMenu::setOpacity(GLubyte opacity) {
    // Only children present now receive the value, and only those that implement CCRGBAProtocol.
    // Children added later keep their own.
    opacity_ = opacity;
    if (!children_) return;
    for (CCNode* child : ccArrayRange<CCNode>(children_->data)) {
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(child)) rgba->setOpacity(opacity);
    }
}

void CCMenu::setColor(_ccColor3B color) {
    color_ = color;
    if (!children_) return;
    for (CCNode* child : ccArrayRange<CCNode>(children_->data)) {
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(child)) rgba->setColor(color);
    }
}
