/*
 * Exercises the custom controls on a 320 by 480 portrait window. Each test builds a control, shows
 * it in a running scene and sends real touch begin and end pairs through the shared touch
 * dispatcher. BsButton and BsToggleButton forward taps to a Target that records each sender, and
 * the tests check tagging, enabling and greying out. MessageDisplay is checked through a fixture
 * that adds three hidden labels to a layer, then shows, hides, recolours and removes them by
 * index.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Customs/BsButton.h"
#include "Classes/Customs/BsToggleButton.h"
#include "Classes/Customs/MessageDisplay.h"
#include "engine/core/CCScene.h"
#include "engine/core/CCTouchDispatcher.h"
#include "engine/director_fixture.h"
#include "engine/labels/CCLabelTTF.h"
#include "engine/resource_fixture.h"
#include "engine/sprites/CCSprite.h"
#include "host/foundation/NSSet.h"
#include "host/uikit/UIEvent.h"
#include "host/uikit/UITouch.h"

namespace {

// Notes every call it gets from a control.
class Target : public NSObject {
public:
    // The sender is the menu item that was tapped, not the BsButton around it.
    void tapped(NSObject* sender) { calls.push_back(sender); }
    std::vector<NSObject*> calls;
};

class Controls : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        target = Ref<Target>::adopt(new Target);
    }
    void TearDown() override {
        fingers.clear();
        DirectorFixture::TearDown();
    }
    // Runs the node in a fresh scene and advances one frame before any tap is sent.
    void show(CCNode* node) {
        CCScene* scene = CCScene::node();
        scene->addChild(node);
        director->runWithScene(scene);
        refresh(1);
    }
    // GL points of the 320 x 480 portrait window.
    void tap(float x, float y) {
        // The touch is given in window coordinates with the origin at the top, so y is flipped: GL
        // (100, 100) becomes (100, 380).
        Ref<UITouch> t = Ref<UITouch>::adopt(UITouch::lqMake());
        t->lqBegin(nullptr, CGPointMake(x, 480 - y), 0, 1);
        // Kept in fingers so the touch outlives the dispatch; TearDown clears them before the
        // director goes down.
        fingers.push_back(t);
        Ref<UIEvent> event = Ref<UIEvent>::adopt(UIEvent::lqMake());
        CCTouchDispatcher* d = CCTouchDispatcher::sharedDispatcher();
        d->touchesBegan(NSSet::setWithObject(t.get()), event);
        d->touchesEnded(NSSet::setWithObject(t.get()), event);
    }
    SEL tapped() { return lq_selector(Target, tapped); }

    // Points image lookups at the test resources so the png names below load.
    lqtest::ResourceDir resources{LQ_RESOURCE_DIR};
    Ref<Target> target;
    std::vector<Ref<UITouch>> fingers;
};

TEST_F(Controls, ImageButtonCallsItsTargetAndGreysOut) {
    BsButton* b = BsButton::buttonWithImage("on_nor.png", "on_sel.png", target, tapped());
    ASSERT_NE(b, nullptr);
    b->setPosition(CGPointMake(100, 100));
    show(b);
    ASSERT_EQ(b->children()->count(), 1u);
    auto* item = dynamic_cast<CCMenuItemSprite*>(b->children()->objectAtIndex(0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->normalImage()->anchorPoint().x, 0);
    EXPECT_EQ(item->normalImage()->anchorPoint().y, 0);

    tap(100, 100);
    ASSERT_EQ(target->calls.size(), 1u);
    EXPECT_EQ(target->calls[0], item);

    // Disabling greys both the button and its image to opacity 80 and stops taps; enabling
    // restores 255.
    b->setEnable(false);
    EXPECT_EQ(b->opacity(), 80);
    EXPECT_EQ(static_cast<CCSprite*>(item->normalImage())->opacity(), 80);
    tap(100, 100);
    EXPECT_EQ(target->calls.size(), 1u);

    b->setEnable(true);
    EXPECT_EQ(b->opacity(), 255);
    tap(100, 100);
    EXPECT_EQ(target->calls.size(), 2u);
    tap(200, 200);  // outside
    EXPECT_EQ(target->calls.size(), 2u);
}

TEST_F(Controls, TaggedButtonsTagButtonAndItems) {
    // The trailing argument is a tag that is copied to the button and to its items.
    BsButton* b = BsButton::buttonWithImage("on_nor.png", "on_sel.png", target, tapped(), 7);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->tag(), 7);
    EXPECT_EQ(static_cast<CCNode*>(b->children()->objectAtIndex(0))->tag(), 7);

    BsButton* s = BsButton::buttonWithString("Go", "bslongbutton.png", "bslongbuttonf.png", target, tapped(), 2001);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->tag(), 2001);
    ASSERT_EQ(s->children()->count(), 2u);
    auto* font = dynamic_cast<CCMenuItemFont*>(s->children()->objectAtIndex(1));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->tag(), 2001);
    // Building a string button sets the menu item font through static setters: size 20, Courier
    // New.
    EXPECT_EQ(CCMenuItemFont::fontSize(), 20u);
    EXPECT_EQ(CCMenuItemFont::fontName(), "Courier New");
}

TEST_F(Controls, MissingImageMakesNoButton) {
    // A missing image on either side makes the factory return nullptr instead of a button.
    EXPECT_EQ(BsButton::buttonWithImage("nothing.png", "on_sel.png", target, tapped()), nullptr);
    EXPECT_EQ(BsToggleButton::buttonWithImage("on_nor.png", "nothing.png", target, tapped()), nullptr);
}

TEST_F(Controls, ToggleAdvancesThenCallsAndKeepsStateRules) {
    BsToggleButton* t = BsToggleButton::buttonWithImage("on_nor.png", "on_sel.png", target, tapped());
    ASSERT_NE(t, nullptr);
    t->setPosition(CGPointMake(100, 100));
    show(t);
    // A new toggle starts on; one tap turns it off and calls the target once.
    EXPECT_TRUE(t->state());
    bool stateSeen = true;
    target->calls.clear();
    tap(100, 100);
    stateSeen = t->state();
    ASSERT_EQ(target->calls.size(), 1u);
    EXPECT_FALSE(stateSeen);

    t->setState(true);
    EXPECT_TRUE(t->state());
    t->setState(false);
    EXPECT_FALSE(t->state());

    // Unlike BsButton, disabling a toggle leaves its opacity at 255, but it still ignores taps.
    t->setEnable(false);
    EXPECT_EQ(t->opacity(), 255);
    tap(100, 100);
    EXPECT_EQ(target->calls.size(), 1u);

    // A disabled or hidden toggle item keeps its state.
    t->toggleItem()->setIsEnabled(false);
    t->setState(true);
    EXPECT_FALSE(t->state());
    t->toggleItem()->setIsEnabled(true);
    t->toggleItem()->setVisible(false);
    t->setState(true);
    EXPECT_FALSE(t->state());
}

class Messages : public Controls {
protected:
    void SetUp() override {
        Controls::SetUp();
        layer = CCLayer::node();
        display = Ref<MessageDisplay>::adopt(MessageDisplay::alloc_init());
    }
    // Adds three labels tagged 0 to 2, at y 0, 50 and 100, each in a 200 by 40 box.
    void addThree() {
        for (int i = 0; i < 3; ++i)
            display->displayTheMessage(layer, i, "hint " + std::to_string(i), CGPointMake(100, 50.0f * i),
                                       CGSizeMake(200, 40));
    }
    // Visibility of every label, in the order the labels were added.
    std::vector<bool> shown() {
        std::vector<bool> v;
        for (size_t i = 0; i < display->count(); ++i) v.push_back(display->labelAt(i)->visible());
        return v;
    }
    Ref<CCLayer> layer;
    Ref<MessageDisplay> display;
};

TEST_F(Messages, LabelsAreMadeHiddenWhiteAndTagged) {
    addThree();
    ASSERT_EQ(display->count(), 3u);
    EXPECT_EQ(display->onscene(), layer.get());
    // label() is the most recently added label.
    EXPECT_EQ(display->label(), display->labelAt(2));
    for (int i = 0; i < 3; ++i) {
        CCLabelTTF* l = display->labelAt(i);
        EXPECT_EQ(l->parent(), layer.get());
        EXPECT_EQ(l->tag(), i);
        EXPECT_EQ(l->zOrder(), 150);
        EXPECT_FALSE(l->visible());
        EXPECT_EQ(l->color().r, 255);
        EXPECT_EQ(l->color().b, 255);
        EXPECT_EQ(l->alignment(), CCTextAlignmentLeft);
    }
}

TEST_F(Messages, ShowHideAndColour) {
    addThree();
    // ViewMessage shows one label and hides the rest, so an index past the end, 5 here, hides them
    // all. HideMessage past the end, 9 below, changes nothing.
    display->ViewMessage(1);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
    display->ViewMessage(5);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
    display->ViewMessage(2);
    display->HideMessage(0);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
    display->HideMessage(2);
    display->HideMessage(9);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
    display->ViewMessage(0);
    display->HideAllMessage();
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));

    // The chosen label gets red 255 and green 127, while label 0 ends with red 0 and label 2 with
    // green 0.
    display->ChangeTheLabelColor(1);
    EXPECT_EQ(display->labelAt(1)->color().r, 255);
    EXPECT_EQ(display->labelAt(1)->color().g, 127);
    EXPECT_EQ(display->labelAt(0)->color().r, 0);
    EXPECT_EQ(display->labelAt(2)->color().g, 0);
}

TEST_F(Messages, EmptyDisplayIgnoresEverything) {
    // On a display with no labels, every call does nothing and none fails.
    display->ViewMessage(0);
    display->HideMessage(0);
    display->HideAllMessage();
    display->ChangeTheLabelColor(0);
    display->destroyTheMessage();
    EXPECT_EQ(display->count(), 0u);
}

TEST_F(Messages, DestroyRemovesTheLastLabelOnce) {
    addThree();
    CCLabelTTF* last = display->labelAt(2);
    // watch holds one extra reference so the label survives. After the pool drains, a retain count
    // of 1 shows that the display and the layer have let go of it.
    Ref<CCLabelTTF> watch(last);
    display->destroyTheMessage();
    pool.drain();
    EXPECT_EQ(last->parent(), nullptr);
    EXPECT_EQ(display->count(), 2u);
    EXPECT_EQ(watch->retainCount(), 1u);
    display->destroyTheMessage();  // nothing more to remove
    EXPECT_EQ(display->count(), 2u);
    // The layer keeps the two remaining labels.
    EXPECT_EQ(layer->children()->count(), 2u);
}

}  // namespace
