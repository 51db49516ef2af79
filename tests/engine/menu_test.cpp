/*
 * Exercises CCMenu as it runs in a scene: touch tracking through the shared touch dispatcher, hit
 * testing, visibility and removal during a touch, passing colour and opacity to items, the line,
 * row and column layouts, and one rendered frame. NotingItem and BackLayer both write into the
 * fixture's one Log, so each test compares the exact order in which the items and the layer behind
 * the menu heard about a touch. Touches are made in GL points with y upward, flipped into the
 * window's y-down coordinates and fed to the dispatcher one phase at a time. take() empties the
 * log between checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "director_fixture.h"
#include "engine/core/CCScene.h"
#include "engine/core/CCTouchDispatcher.h"
#include "engine/menus/CCMenu.h"
#include "engine/sprites/CCSprite.h"
#include "engine/textures/CCTextureCache.h"
#include "host/foundation/NSException.h"
#include "host/foundation/NSSet.h"
#include "host/uikit/UIEvent.h"
#include "host/uikit/UITouch.h"
#include "sprite_fixture.h"

using namespace lqtest;

namespace {

using Log = std::vector<std::string>;

// An item that notes what the menu sends it.
class NotingItem : public CCMenuItem {
public:
    static NotingItem* make(Log* log, const std::string& name, CGSize size) {
        // A null target and an empty selector make the base activate call nothing, so the log is
        // this item's only trace.
        NotingItem* i = CCMenuItem::itemWithTarget<NotingItem>(nullptr, SEL());
        i->log_ = log;
        i->name_ = name;
        i->setContentSize(size);
        return i;
    }
    void selected() override {
        CCMenuItem::selected();
        note("selected");
    }
    void unselected() override {
        CCMenuItem::unselected();
        note("unselected");
    }
    void activate() override {
        CCMenuItem::activate();
        // isEnabled_ is checked after the base call, so a disabled item's activation leaves no
        // note, while onActivate runs either way.
        if (isEnabled_) note("activate");
        if (onActivate) onActivate();
    }
    // Runs after the note, which lets a test act from inside the activation, for example by
    // removing the menu.
    std::function<void()> onActivate;

private:
    void note(const char* what) { log_->push_back(name_ + " " + what); }
    Log* log_ = nullptr;
    std::string name_;
};

// A layer behind the menus, noting the touches it gets.
class BackLayer : public CCLayer {
public:
    void ccTouchesBegan(NSSet* t, UIEvent*) override { note("began", t); }
    void ccTouchesMoved(NSSet* t, UIEvent*) override { note("moved", t); }
    void ccTouchesEnded(NSSet* t, UIEvent*) override { note("ended", t); }
    void ccTouchesCancelled(NSSet* t, UIEvent*) override { note("cancelled", t); }
    Log* log = nullptr;

private:
    void note(const char* what, NSSet* t) {
        // Logs the phase and the number of touches in the set, for example "layer began 1".
        log->push_back(std::string("layer ") + what + " " + std::to_string(t->count()));
    }
};

class MenuTest : public DirectorFixture {
protected:
    void TearDown() override {
        // The touches are let go before the director fixture tears down the scene and dispatcher.
        fingers.clear();
        DirectorFixture::TearDown();
        CCTextureCache::purgeSharedTextureCache();
    }

    // A 100 x 40 item named `name` at a position relative to the menu's origin.
    NotingItem* item(const std::string& name, CGPoint at, CGSize size = CGSizeMake(100, 40)) {
        NotingItem* i = NotingItem::make(&log, name, size);
        i->setPosition(at);
        return i;
    }
    // Runs a scene of a touch-enabled layer behind the menu.
    void show(CCMenu* menu) {
        // The back layer takes touches so the tests can see which ones the menu leaves to others;
        // refresh(1) runs one frame before any touch is sent.
        CCScene* scene = CCScene::node();
        BackLayer* layer = CCLayer::node<BackLayer>();
        layer->log = &log;
        layer->setIsTouchEnabled(true);
        scene->addChild(layer);
        if (menu) scene->addChild(menu);
        director->runWithScene(scene);
        refresh(1);
    }
    // Touches in GL points of the 320 x 480 portrait window (y upward).
    UITouch* finger(float x, float y) {
        Ref<UITouch> t = Ref<UITouch>::adopt(UITouch::lqMake());
        // The window is 480 high, so a GL y of 230 becomes a window y of 250.
        t->lqBegin(nullptr, CGPointMake(x, 480 - y), 0, 1);
        fingers.push_back(t);
        return t;
    }
    void move(UITouch* t, float x, float y) {
        t->lqMove(CGPointMake(x, 480 - y), 0);
        send(kCCTouchTypeMoved, t);
    }
    // Each call wraps the single touch in its own set and a fresh event.
    void send(int type, UITouch* t) {
        NSSet* set = NSSet::setWithObject(t);
        Ref<UIEvent> event = Ref<UIEvent>::adopt(UIEvent::lqMake());
        CCTouchDispatcher* d = CCTouchDispatcher::sharedDispatcher();
        switch (type) {
            case kCCTouchTypeBegan: d->touchesBegan(set, event); break;
            case kCCTouchTypeMoved: d->touchesMoved(set, event); break;
            case kCCTouchTypeEnded: d->touchesEnded(set, event); break;
            default: d->touchesCancelled(set, event); break;
        }
    }
    void tap(float x, float y) {
        UITouch* t = finger(x, y);
        send(kCCTouchTypeBegan, t);
        send(kCCTouchTypeEnded, t);
    }
    // Swaps the log out, so each check sees only what happened since the last one.
    Log take() {
        Log l;
        l.swap(log);
        return l;
    }

    Log log;
    std::vector<Ref<UITouch>> fingers;
};

TEST_F(MenuTest, AMenuIsCentredBelowTheStatusBarAndHoldsItsItemsInOrder) {
    NotingItem* a = item("a", CGPointZero);
    NotingItem* b = item("b", CGPointZero);
    b->setTag(7);
    CCMenu* menu = CCMenu::menuWithItems({a, b, nullptr, item("c", CGPointZero)});
    ASSERT_NE(menu, nullptr);
    // The null ends the list, so c is never added.
    EXPECT_EQ(menu->children()->count(), 2u);
    EXPECT_EQ(a->zOrder(), 0);
    // Items take their list order as z order and keep their own tags.
    EXPECT_EQ(b->zOrder(), 1);
    EXPECT_EQ(b->tag(), 7);
    // The menu is centred in the 320 by 480 window and is as large as it.
    EXPECT_EQ(menu->position(), CGPointMake(160, 240));
    EXPECT_EQ(menu->contentSize(), CGSizeMake(320, 480));
    EXPECT_EQ(menu->anchorPoint(), CGPointMake(0.5f, 0.5f));
    EXPECT_FALSE(menu->isRelativeAnchorPoint());
    EXPECT_TRUE(menu->isTouchEnabled());
    EXPECT_EQ(menu->state(), kCCMenuIdle);
    EXPECT_EQ(menu->opacity(), 0);
    EXPECT_EQ(menu->color(), ccBLACK);
    EXPECT_EQ(CCMenu::node<CCMenu>(), nullptr);  // plain init is refused

    show(menu);
    CCTouchHandler* h = CCTouchDispatcher::sharedDispatcher()->findHandler(menu);
    ASSERT_NE(h, nullptr);
    // The menu claims touches through a targeted handler at menu priority that swallows the
    // touches it claims, which is why the layer behind sees nothing of them.
    EXPECT_EQ(h->priority(), kCCMenuHandlerPriority);
    auto* targeted = dynamic_cast<CCTargetedTouchHandler*>(h);
    ASSERT_NE(targeted, nullptr);
    EXPECT_TRUE(targeted->swallowsTouches());
}

TEST_F(MenuTest, ATapOnAnItemActivatesItAndNothingBehindSeesIt) {
    show(CCMenu::menuWithItems({item("a", CGPointMake(0, 0))}));
    // The item covers x 110..210, y 220..260 of the window.
    UITouch* t = finger(150, 230);
    send(kCCTouchTypeBegan, t);
    // The move stays inside the item, so it adds nothing to the log.
    move(t, 160, 240);
    send(kCCTouchTypeEnded, t);
    EXPECT_EQ(take(), (Log{"a selected", "a unselected", "a activate"}));

    // Outside every item: the layer gets every phase.
    t = finger(20, 20);
    send(kCCTouchTypeBegan, t);
    move(t, 150, 230);
    send(kCCTouchTypeEnded, t);
    EXPECT_EQ(take(), (Log{"layer began 1", "layer moved 1", "layer ended 1"}));
}

TEST_F(MenuTest, TheHitBoxTakesItsLeftAndBottomEdgesOnly) {
    show(CCMenu::menuWithItems({item("a", CGPointMake(0, 0))}));
    struct Case {
        float x, y;
        bool hit;
    };
    // The item spans x 110..210 and y 220..260. Points on its left and bottom edges hit, points on
    // its right and top edges miss, and points half a point outside the left or bottom miss.
    const Case cases[] = {{110, 220, true},  {209.5f, 259.5f, true}, {210, 240, false},
                          {160, 260, false}, {109.5f, 240, false},   {160, 219.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        tap(c.x, c.y);
        Log l = take();
        EXPECT_EQ(!l.empty() && l.back() == "a activate", c.hit);
    }
}

TEST_F(MenuTest, OverlappingItemsGoToTheEarlierOneAndSkipTheUnusable) {
    NotingItem* a = item("a", CGPointMake(0, 0));
    // a spans x 110..210, and b, 50 further right, spans 160..260, so x 200 lies in both.
    NotingItem* b = item("b", CGPointMake(50, 0));
    CCMenu* menu = CCMenu::menuWithItems({a, b});
    show(menu);
    tap(200, 240);  // in both
    EXPECT_EQ(take().back(), "a activate");

    // A disabled or invisible item is passed over in favour of the next one under the touch.
    a->setIsEnabled(false);
    tap(200, 240);
    EXPECT_EQ(take().back(), "b activate");
    a->setIsEnabled(true);
    a->setVisible(false);
    tap(200, 240);
    EXPECT_EQ(take().back(), "b activate");

    // Nothing usable under the touch: it falls through to the layer.
    b->setIsEnabled(false);
    tap(200, 240);
    EXPECT_EQ(take(), (Log{"layer began 1", "layer ended 1"}));
}

TEST_F(MenuTest, TheSelectionFollowsTheFinger) {
    // a is centred at window y 290 and spans 270..310; b is centred at 190 and spans 170..210.
    show(CCMenu::menuWithItems({item("a", CGPointMake(0, 50)), item("b", CGPointMake(0, -50))}));
    UITouch* t = finger(160, 290);  // on a
    send(kCCTouchTypeBegan, t);
    move(t, 160, 280);  // still a: nothing new
    // Crossing onto b unselects a before selecting b.
    move(t, 160, 190);  // onto b
    send(kCCTouchTypeEnded, t);
    EXPECT_EQ(take(), (Log{"a selected", "a unselected", "b selected", "b unselected", "b activate"}));

    t = finger(160, 290);
    send(kCCTouchTypeBegan, t);
    // Leaving every item unselects a, and the end then activates nothing.
    move(t, 20, 20);  // off every item
    send(kCCTouchTypeEnded, t);
    EXPECT_EQ(take(), (Log{"a selected", "a unselected"}));

    t = finger(160, 290);
    send(kCCTouchTypeBegan, t);
    // A cancel unselects without activating.
    send(kCCTouchTypeCancelled, t);
    EXPECT_EQ(take(), (Log{"a selected", "a unselected"}));
}

TEST_F(MenuTest, ASecondFingerIsLeftToOthersWhileOneIsTracked) {
    CCMenu* menu = CCMenu::menuWithItems({item("a", CGPointMake(0, 50)), item("b", CGPointMake(0, -50))});
    show(menu);
    UITouch* first = finger(160, 290);
    send(kCCTouchTypeBegan, first);
    // While the menu tracks the first touch it claims no second one, so both phases of the second
    // touch reach the layer between a's selection and its activation.
    UITouch* second = finger(160, 190);  // on b, but the menu is busy
    send(kCCTouchTypeBegan, second);
    send(kCCTouchTypeEnded, second);
    send(kCCTouchTypeEnded, first);
    EXPECT_EQ(take(), (Log{"a selected", "layer began 1", "layer ended 1", "a unselected", "a activate"}));
    // After the first touch ends the menu is idle again.
    EXPECT_EQ(menu->state(), kCCMenuIdle);
}

TEST_F(MenuTest, OnlyTheMenusOwnVisibilityStopsIt) {
    NotingItem* a = item("a", CGPointZero);
    CCMenu* menu = CCMenu::menuWithItems({a});
    CCNode* hidden = CCNode::node();
    hidden->setVisible(false);
    hidden->addChild(menu);
    CCScene* scene = CCScene::node();
    scene->addChild(hidden);
    director->runWithScene(scene);
    refresh(1);
    // The menu sits at its default centre, so (160, 240) is on a.
    tap(160, 240);
    EXPECT_EQ(take().back(), "a activate");  // a hidden parent does not matter

    // Hiding the menu itself makes it claim nothing, and with no layer in this scene the log stays
    // empty.
    menu->setVisible(false);
    tap(160, 240);
    EXPECT_TRUE(take().empty());
}

TEST_F(MenuTest, LeavingTheStageWhileTrackingUnselectsWithoutActivating) {
    NotingItem* a = item("a", CGPointZero);
    CCMenu* menu = CCMenu::menuWithItems({a});
    show(menu);
    UITouch* t = finger(160, 240);
    send(kCCTouchTypeBegan, t);
    // Removing the menu mid-touch unselects a without activating it and resets the menu's tracking
    // state.
    menu->removeFromParentAndCleanup(true);
    EXPECT_EQ(menu->state(), kCCMenuIdle);
    EXPECT_EQ(menu->selectedItem(), nullptr);
    // The menu's claim went with it: the end reaches the layer.
    send(kCCTouchTypeEnded, t);
    EXPECT_EQ(take(), (Log{"a selected", "a unselected", "layer ended 1"}));
}

TEST_F(MenuTest, AnItemRemovedWhileTrackedIsForgotten) {
    NotingItem* a = item("a", CGPointZero);
    CCMenu* menu = CCMenu::menuWithItems({a, item("b", CGPointMake(0, -50))});
    show(menu);
    UITouch* t = finger(160, 240);
    send(kCCTouchTypeBegan, t);
    // Removing the tracked item clears the selection without unselecting it, as the missing "a
    // unselected" shows; tracking goes on and later picks up b.
    menu->removeChild(a, true);
    EXPECT_EQ(menu->selectedItem(), nullptr);
    move(t, 160, 190);
    send(kCCTouchTypeEnded, t);
    EXPECT_EQ(take(), (Log{"a selected", "b selected", "b unselected", "b activate"}));
}

TEST_F(MenuTest, AnItemMayTakeItsMenuAwayWhenActivated) {
    NotingItem* a = item("a", CGPointZero);
    CCMenu* menu = CCMenu::menuWithItems({a});
    show(menu);
    // The menu leaves the scene from inside the activation callback, and the log shows the
    // activation still completes in order.
    a->onActivate = [menu] { menu->removeFromParentAndCleanup(true); };
    tap(160, 240);
    EXPECT_EQ(take(), (Log{"a selected", "a unselected", "a activate"}));
    // The handler is checked only after one more frame.
    refresh(1);
    EXPECT_EQ(CCTouchDispatcher::sharedDispatcher()->findHandler(menu), nullptr);
}

TEST_F(MenuTest, OpacityAndColourGoToEveryItemThatTakesThem) {
    CCSprite* image = CCSprite::spriteWithTexture(solidTexture(10, 10, kWhite));
    CCMenuItemSprite* sprite = CCMenuItemSprite::itemFromNormalSprite(image, nullptr);
    // The plain item has no colour or opacity of its own, but the sprite item takes both from the
    // menu and passes them to its image.
    CCMenu* menu = CCMenu::menuWithItems({sprite, item("plain", CGPointZero)});
    menu->setOpacity(80);
    menu->setColor(ccc3(10, 20, 30));
    EXPECT_EQ(menu->opacity(), 80);
    EXPECT_EQ(menu->color(), ccc3(10, 20, 30));
    EXPECT_EQ(image->opacity(), 80);
    EXPECT_EQ(image->color(), ccc3(10, 20, 30));
}

// --- Layouts ---

std::vector<CGPoint> positionsOf(CCMenu* menu) {
    // Collects child positions in child order, which for a menu is list order.
    std::vector<CGPoint> p;
    for (CCNode* n : ccArrayRange<CCNode>(menu->children()->data)) p.push_back(n->position());
    return p;
}

TEST_F(MenuTest, LinesStackTheItemsAroundTheOrigin) {
    CCMenu* menu = CCMenu::menuWithItems({item("a", CGPointZero), item("b", CGPointZero), item("c", CGPointZero)});
    // Three 40-high items 5 apart make 130 in all, so the first centre is 65 - 20 = 45 and each
    // next one is 45 lower.
    menu->alignItemsVertically();
    EXPECT_EQ(positionsOf(menu), (std::vector<CGPoint>{{0, 45}, {0, 0}, {0, -45}}));

    // Scaled items take their scaled size.
    static_cast<CCNode*>(menu->children()->objectAtIndex(0))->setScale(2);
    // Heights 80, 40 and 40 with 10 apart give 180 with the top at 90: centres 90 - 40 = 50, then
    // 50 - 40 - 10 - 20 = -20 and -20 - 20 - 10 - 20 = -70.
    menu->alignItemsVerticallyWithPadding(10);
    EXPECT_EQ(positionsOf(menu), (std::vector<CGPoint>{{0, 50}, {0, -20}, {0, -70}}));

    menu->alignItemsHorizontallyWithPadding(0);
    // Widths 200, 100 and 100 with no gap make 400 in all, starting at x -200, so the centres are
    // -100, 50 and 150.
    EXPECT_EQ(positionsOf(menu), (std::vector<CGPoint>{{-100, 0}, {50, 0}, {150, 0}}));
    static_cast<CCNode*>(menu->children()->objectAtIndex(0))->setScale(1);
    menu->alignItemsHorizontally();
    // The default gap is 5: 310 wide starting at -155, so the centres are -105, 0 and 105.
    EXPECT_EQ(positionsOf(menu), (std::vector<CGPoint>{{-105, 0}, {0, 0}, {105, 0}}));
}

TEST_F(MenuTest, RowsSpreadAcrossTheWindow) {
    // Landscape makes the window 480 wide for spreading the rows.
    director->setDeviceOrientation(kCCDeviceOrientationLandscapeLeft);  // 480 wide
    CCMenu* menu = CCMenu::menuWithItems({item("a", CGPointZero, CGSizeMake(40, 30)),
                                          item("b", CGPointZero, CGSizeMake(40, 50.7f)),
                                          item("c", CGPointZero, CGSizeMake(40, 20))});
    menu->alignItemsInColumns({2, 1});
    // Rows 50 and 20 high (whole points), 5 apart: 75 in all, from y 37 down.
    EXPECT_EQ(positionsOf(menu), (std::vector<CGPoint>{{-80, 22}, {80, 37 - 50.7f / 2}, {0, -18 - 10}}));
}

TEST_F(MenuTest, ColumnsStandSideBySide) {
    CCMenu* menu =
        CCMenu::menuWithItems({item("a", CGPointZero, CGSizeMake(40, 30)), item("b", CGPointZero, CGSizeMake(61, 20)),
                               item("c", CGPointZero, CGSizeMake(20, 40))});
    menu->alignItemsInRows({2, 1});
    // Columns 61 and 20 wide, 10 apart: 91 in all, from x -45. Heights 55 and 40.
    std::vector<CGPoint> p = positionsOf(menu);
    ASSERT_EQ(p.size(), 3u);
    // The first column holds a and b: a's y is half of the column's 55, and b lies a's 30 plus the
    // 5 gap lower. The second column holds c alone, at y 40 / 2 = 20 and x -45 + 61 + 10 + 10.
    EXPECT_EQ(p[0], CGPointMake(-45 + 30, 27.5f));
    EXPECT_EQ(p[1], CGPointMake(-45 + 30, 27.5f - 35));
    EXPECT_EQ(p[2], CGPointMake(-45 + 71 + 10, 20));
}

TEST_F(MenuTest, LayoutsRefuseMoreItemsThanTheirCounts) {
    CCMenu* menu = CCMenu::menuWithItems(
        {item("a", CGPointMake(1, 2)), item("b", CGPointMake(3, 4)), item("c", CGPointMake(5, 6))});
    using Layout = void (CCMenu::*)(std::initializer_list<unsigned>);
    const Layout layouts[] = {&CCMenu::alignItemsInColumns, &CCMenu::alignItemsInRows};
    for (Layout layout : layouts) {
        // Counts {1, 1} cover only two of the three items, so each layout throws NSRangeException
        // before moving anything.
        try {
            (menu->*layout)({1, 1});
            ADD_FAILURE() << "no exception";
        } catch (const NSException& e) {
            EXPECT_EQ(e.name(), NSRangeException);
        }
        EXPECT_EQ(positionsOf(menu), (std::vector<CGPoint>{{1, 2}, {3, 4}, {5, 6}}));  // nothing moved
    }
    // Fewer items than the counts: placed as far as they go.
    menu->alignItemsInColumns({2, 2});
    menu->alignItemsInRows({2, 2});
}

// --- A whole frame ---

TEST_F(MenuTest, APressedImageItemShowsItsSelectedImage) {
    // Two 80 by 40 items 20 apart are 100 high, so their centres sit 30 above and below the
    // window's 240.
    CCSprite* red = CCSprite::spriteWithTexture(solidTexture(80, 40, kRed));
    CCSprite* green = CCSprite::spriteWithTexture(solidTexture(80, 40, kGreen));
    CCMenuItemSprite* button = CCMenuItemSprite::itemFromNormalSprite(red, green);
    CCMenuItemSprite* other =
        CCMenuItemSprite::itemFromNormalSprite(CCSprite::spriteWithTexture(solidTexture(80, 40, kBlue)), nullptr);
    CCMenu* menu = CCMenu::menuWithItems({button, other});
    menu->alignItemsVerticallyWithPadding(20);  // centres at y 270 and 210
    show(menu);
    // Reads a pixel of the drawn frame with y counted upward, flipping it to the buffer's top-down
    // rows.
    auto at = [&](int x, int yUp) { return view->layerContents().at(x, 479 - yUp); };
    EXPECT_TRUE(colourNear(at(160, 270), kRed));
    EXPECT_TRUE(colourNear(at(160, 210), kBlue));
    // Between the two buttons, from 230 to 250, the black background shows.
    EXPECT_TRUE(colourNear(at(160, 240), RGBA{0, 0, 0, 255}));

    UITouch* t = finger(160, 270);
    send(kCCTouchTypeBegan, t);
    refresh(1);
    saveShot(view->layerContents(), "menu_pressed");
    // Both points lie just inside the pressed button's 120..200 by 250..290 box, so the whole
    // button shows the selected image.
    EXPECT_TRUE(colourNear(at(121, 251), kGreen));
    EXPECT_TRUE(colourNear(at(198, 288), kGreen));
    EXPECT_TRUE(colourNear(at(160, 210), kBlue));
    send(kCCTouchTypeEnded, t);
    refresh(1);
    // Once the touch is released, the normal image is back.
    EXPECT_TRUE(colourNear(at(160, 270), kRed));
}

}  // namespace
