/*
 * Tests the action sheet and alert popups in a 480 by 320 landscape view, over a layer that holds
 * one tappable BsButton. A popup shown in the layer switches off touch below it and opens its box
 * by scaling it up over several frames. On a button tap it closes the box over further frames and
 * only then tells its delegate the button index. The tests step frames with refresh and send real
 * touches, and the last test releases the delegate while a popup is closing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Classes/Customs/BsActionSheet.h"
#include "Classes/Customs/BsAlertView.h"
#include "Classes/Customs/BsButton.h"
#include "engine/core/CCArray.h"
#include "engine/core/CCScene.h"
#include "engine/core/CCTouchDispatcher.h"
#include "engine/director_fixture.h"
#include "engine/resource_fixture.h"
#include "host/foundation/NSSet.h"
#include "host/uikit/UIEvent.h"
#include "host/uikit/UITouch.h"

namespace {

// Delegate for both popups. It records each reported index and, for the sheet, whether the sheet
// is still retained but already removed from its parent when the callback runs.
class Noter : public NSObject, public BsActionSheetDelegate, public BsAlertViewDelegate {
public:
    void actionSheetDidDismissWithButtonIndex(BsActionSheet* sheet, int index) override {
        seen.push_back(index);
        stillAlive = sheet->retainCount() > 0 && sheet->parent() == nullptr;
    }
    void BsAlertViewDidDismissWithButtonIndex(BsAlertView*, int index) override { seen.push_back(index); }
    void tapped(NSObject*) { ++taps; }
    std::vector<int> seen;
    bool stillAlive = false;
    int taps = 0;
};

class Popups : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        makeView(CGSizeMake(480, 320));
        noter = Ref<Noter>::adopt(new Noter);
        layer = CCLayer::node();
        layer->setIsTouchEnabled(true);
        // The button under the popup counts taps in noter, so any touch that reaches through the
        // popup shows up in taps.
        under = BsButton::buttonWithImage("on_nor.png", "on_sel.png", noter, lq_selector(Noter, tapped));
        under->setPosition(CGPointMake(30, 30));
        layer->addChild(under);
        CCScene* scene = CCScene::node();
        scene->addChild(layer);
        director->runWithScene(scene);
        refresh(1);
    }
    void TearDown() override {
        fingers.clear();
        DirectorFixture::TearDown();
    }
    void tap(CGPoint p) {
        Ref<UITouch> t = Ref<UITouch>::adopt(UITouch::lqMake());
        // Window y grows downwards, so GL y is flipped against the 320-high view.
        t->lqBegin(nullptr, CGPointMake(p.x, 320 - p.y), 0, 1);
        fingers.push_back(t);
        Ref<UIEvent> event = Ref<UIEvent>::adopt(UIEvent::lqMake());
        CCTouchDispatcher* d = CCTouchDispatcher::sharedDispatcher();
        d->touchesBegan(NSSet::setWithObject(t.get()), event);
        d->touchesEnded(NSSet::setWithObject(t.get()), event);
    }
    // Where a child of the box stands in the window.
    static CGPoint inWindow(CCSprite* box, uint32_t child) {
        auto* n = static_cast<CCNode*>(box->children()->objectAtIndex(child));
        // Converts the child's position from the box's space into world space, where tap expects
        // it.
        return box->convertToWorldSpace(n->position());
    }

    lqtest::ResourceDir resources{LQ_RESOURCE_DIR};
    Ref<Noter> noter;
    CCLayer* layer = nullptr;
    BsButton* under = nullptr;
    std::vector<Ref<UITouch>> fingers;
};

TEST_F(Popups, SheetStacksItsButtonsAndReportsTheOnePressed) {
    BsActionSheet* sheet = lqCreate<BsActionSheet>([&](BsActionSheet* s) {
        return s->initWithTitle("Pick", noter, {"First", "Second"});
    });
    ASSERT_NE(sheet, nullptr);
    CCSprite* box = sheet->box();
    // Title first, then the buttons in order; the loop below expects y 300, 240 and 180.
    ASSERT_EQ(box->children()->count(), 3u);  // title, two buttons
    // Stacked down from 320 with a gap of 20 plus 40 a row.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(static_cast<CCNode*>(box->children()->objectAtIndex(i))->position().y, 300.0f - 60.0f * i);
    EXPECT_EQ(static_cast<CCNode*>(box->children()->objectAtIndex(2))->tag(), 2001);

    // Showing adds the sheet at z 1000 and disables touch on the layer and on the button under it.
    // The box starts at y scale 0 and is fully open after 30 frames.
    sheet->showInLayer(layer);
    EXPECT_EQ(sheet->parent(), layer);
    EXPECT_EQ(sheet->zOrder(), 1000);
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_FALSE(under->isTouchEnabled());
    EXPECT_EQ(box->scaleY(), 0);
    refresh(30);
    EXPECT_FLOAT_EQ(box->scaleY(), 1);

    tap(CGPointMake(30, 30));  // the layer underneath takes nothing
    EXPECT_EQ(noter->taps, 0);

    // Child 2 is the second button. The tap turns touch back on at once, but the delegate hears
    // index 1 (buttons counted from 0, title excluded) only after 30 more frames, by which time
    // the sheet has left the layer.
    tap(inWindow(box, 2));
    EXPECT_TRUE(layer->isTouchEnabled());
    EXPECT_TRUE(under->isTouchEnabled());
    EXPECT_TRUE(noter->seen.empty());  // closes first
    refresh(30);
    EXPECT_EQ(noter->seen, std::vector<int>{1});
    EXPECT_TRUE(noter->stillAlive);
    EXPECT_EQ(layer->children()->count(), 1u);
}

TEST_F(Popups, AlertPlacesShortButtonsAndClosesSlower) {
    BsAlertView* alert = lqCreate<BsAlertView>([&](BsAlertView* a) {
        return a->initWithTitle("Title", "Message", noter, {"Yes", "No"});
    });
    ASSERT_NE(alert, nullptr);
    CCSprite* box = alert->box();
    ASSERT_EQ(box->children()->count(), 3u);
    auto at = [&](uint32_t i) { return static_cast<CCNode*>(box->children()->objectAtIndex(i))->position(); };
    // The title sits at y 340, and the two buttons side by side at x 70 and 186.
    EXPECT_FLOAT_EQ(at(0).y, 340);
    EXPECT_FLOAT_EQ(at(1).x, 70);
    EXPECT_FLOAT_EQ(at(2).x, 186);
    EXPECT_EQ(alert->addButtonWithTitle("x"), 0);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), nullptr);

    alert->showInLayer(layer);
    refresh(30);
    // Invoking the menu callback with the first button reports index 0; 20 frames are not enough
    // for the close, 35 are.
    alert->menuCallbackEnable(box->children()->objectAtIndex(1));
    refresh(20);
    EXPECT_TRUE(noter->seen.empty());  // half a second to close
    refresh(15);
    EXPECT_EQ(noter->seen, std::vector<int>{0});
    EXPECT_EQ(alert->parent(), nullptr);
}

// The box closes for a while before it tells its delegate: a delegate that
// goes meanwhile must be told nothing, and the popup still goes away.
TEST_F(Popups, ADelegateThatGoesWhileThePopupClosesIsToldNothing) {
    struct Case {
        const char* name;
        std::function<CCLayerColor*(Noter*)> make;
    };
    const Case cases[] = {
        {"sheet",
         [](Noter* n) {
             return lqCreate<BsActionSheet>([n](BsActionSheet* s) { return s->initWithTitle("Pick", n, {"A", "B"}); });
         }},
        {"alert",
         [](Noter* n) {
             return lqCreate<BsAlertView>([n](BsAlertView* a) { return a->initWithTitle("T", "M", n, {"A", "B"}); });
         }},
    };
    for (const Case& c : cases) {
        // The count starts at one, so the release below drops the only reference.
        auto* going = new Noter();
        CCLayerColor* popup = c.make(going);
        ASSERT_NE(popup, nullptr) << c.name;
        auto* sheet = dynamic_cast<BsActionSheet*>(popup);
        auto* alert = dynamic_cast<BsAlertView*>(popup);
        CCSprite* box = sheet ? sheet->box() : alert->box();
        if (sheet) sheet->showInLayer(layer);
        else alert->showInLayer(layer);
        refresh(30);
        tap(inWindow(box, 1));
        going->release();  // gone before the box has closed
        // The popup's delegate pointer must read null once the delegate is released, so the later
        // callback has nobody to call.
        EXPECT_EQ(sheet ? static_cast<void*>(sheet->_delegate()) : static_cast<void*>(alert->_delegate()), nullptr)
            << c.name;
        // 40 frames cover the close of both the sheet and the alert; afterwards only the button
        // remains in the layer and touch is back on.
        refresh(40);
        EXPECT_EQ(layer->children()->count(), 1u) << c.name << ": the popup is gone all the same";
        EXPECT_TRUE(layer->isTouchEnabled()) << c.name;
    }
}

}  // namespace
