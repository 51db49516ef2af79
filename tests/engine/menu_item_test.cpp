/*
 * Checks the menu item types one behaviour at a time: plain items that call a target selector or a
 * block, label items that zoom and grey out, font and character-map items, sprite and image items
 * that show one image per state, and toggles that cycle through sub-items. Each test builds items
 * through their factory functions and drives them by direct calls, stepping the shared scheduler
 * wherever actions run. The fixture's Receiver records every callback so the results can be
 * compared afterwards. TearDown drains the pool and purges the shared action manager, scheduler
 * and texture cache, so nothing one test sets up reaches the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/CCActionManager.h"
#include "engine/core/CCScheduler.h"
#include "engine/labels/CCLabelAtlas.h"
#include "engine/labels/CCLabelTTF.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/textures/CCTextureCache.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSException.h"
#include "resource_fixture.h"
#include "sprite_fixture.h"
#include "texture_fixture.h"

using namespace lqtest;

namespace {

// What menu items call.
class Receiver : public NSObject {
public:
    // Keeps each sender in call order, so a test can check both who called and how often.
    void pressed(NSObject* sender) { senders.push_back(sender); }
    void tapped() { ++taps; }
    // Reads the toggle's index at call time, which shows whether the index moved before or after
    // the callback.
    void toggled(CCMenuItemToggle* toggle) { indexes.push_back(toggle->selectedIndex()); }
    void update(float) {}

    std::vector<NSObject*> senders;
    int taps = 0;
    std::vector<uint32_t> indexes;
};

class MenuItemTest : public GLTest {
protected:
    void TearDown() override {
        pool.drain();
        CCActionManager::purgeSharedManager();
        CCScheduler::purgeSharedScheduler();
        CCTextureCache::purgeSharedTextureCache();
        GLTest::TearDown();
    }
    // Makes a single-colour sprite of w by h pixels for items that need an image of a known size.
    CCSprite* solid(int w, int h, RGBA c) { return CCSprite::spriteWithTexture(solidTexture(w, h, c)); }
    // Advances the shared scheduler by dt seconds, which is what runs the items' zoom actions.
    void tick(float dt) { CCScheduler::sharedScheduler()->tick(dt); }

    NSAutoreleasePool pool;
    // adopt takes ownership of the new Receiver, so the fixture's Ref holds it for the whole test.
    Ref<Receiver> receiver = Ref<Receiver>::adopt(new Receiver());
};

TEST_F(MenuItemTest, ActivationCallsTheTargetOrTheBlock) {
    // Taken before any item exists, so the later check shows that making the items leaves the
    // count unchanged.
    uint32_t targetCount = receiver->retainCount();
    CCMenuItem* withSender = CCMenuItem::itemWithTarget(receiver, lq_selector(Receiver, pressed));
    CCMenuItem* without = CCMenuItem::itemWithTarget(receiver, lq_selector(Receiver, tapped));
    EXPECT_EQ(receiver->retainCount(), targetCount);  // targets are not retained
    EXPECT_TRUE(withSender->isEnabled());
    EXPECT_FALSE(withSender->isSelected());
    EXPECT_EQ(withSender->anchorPoint(), CGPointMake(0.5f, 0.5f));

    withSender->activate();
    without->activate();
    // Only the selector that takes an argument receives the item; the one without it is counted in
    // taps instead.
    EXPECT_EQ(receiver->senders, std::vector<NSObject*>{withSender});
    EXPECT_EQ(receiver->taps, 1);

    NSObject* blockSender = nullptr;
    // The block is handed the item itself as sender, just as a target selector that takes one is.
    CCMenuItem* block = CCMenuItem::itemWithBlock([&](NSObject* sender) { blockSender = sender; });
    block->activate();
    EXPECT_EQ(blockSender, block);

    // Disabled, or with nothing to call: nothing happens.
    withSender->setIsEnabled(false);
    withSender->activate();
    EXPECT_EQ(receiver->senders.size(), 1u);
    // The factory accepts both a null target and an empty selector; activating either calls
    // nothing, so taps stays at 1.
    CCMenuItem::itemWithTarget(nullptr, lq_selector(Receiver, tapped))->activate();
    CCMenuItem::itemWithTarget(receiver, SEL())->activate();
    EXPECT_EQ(receiver->taps, 1);
}

TEST_F(MenuItemTest, AMethodTheTargetLacksIsRefused) {
    // The inner catch checks the exception's name and then rethrows, so EXPECT_THROW still sees an
    // NSException escape.
    EXPECT_THROW(
        {
            try {
                CCMenuItem::itemWithTarget(receiver, SEL("noSuchMethod:"));
            } catch (const NSException& e) {
                EXPECT_EQ(e.name(), NSInvalidArgumentException);
                throw;
            }
        },
        NSException);
    EXPECT_EQ(CCMenuItem::node<CCMenuItem>(), nullptr);  // plain init is refused
}

TEST_F(MenuItemTest, RectIsTheBoxInTheParent) {
    CCMenuItem* item = CCMenuItem::itemWithTarget(nullptr, SEL());
    item->setContentSize(CGSizeMake(40, 20));
    item->setPosition(CGPointMake(100, 50));
    // With the default 0.5 anchor the box is centred on the position: 100 - 40/2 = 80 and 50 -
    // 20/2 = 40.
    EXPECT_EQ(item->rect(), CGRectMake(80, 40, 40, 20));
    item->setAnchorPoint(CGPointZero);
    // With a zero anchor the position is the box's lower-left corner.
    EXPECT_EQ(item->rect(), CGRectMake(100, 50, 40, 20));
}

TEST_F(MenuItemTest, ALabelItemZoomsWhilePressed) {
    CCLabelTTF* label = CCLabelTTF::labelWithString("Play", "Arial", 20);
    CCMenuItemLabel* item = CCMenuItemLabel::itemWithLabel(label, receiver, lq_selector(Receiver, pressed));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->label(), label);
    // The label becomes the item's child, is anchored at its corner and gives the item its size.
    EXPECT_EQ(label->parent(), item);
    EXPECT_EQ(label->anchorPoint(), CGPointZero);
    EXPECT_EQ(item->contentSize(), label->contentSize());
    // onEnter puts the item on stage so the scheduler runs its actions during tick.
    item->onEnter();

    item->selected();
    EXPECT_TRUE(item->isSelected());
    // Each zoom is stepped first by a zero tick and then by the span; after 0.1 seconds the
    // selected zoom reaches 1.2.
    tick(0);
    tick(0.1f);
    EXPECT_FLOAT_EQ(item->scale(), 1.2f);
    item->unselected();
    tick(0);
    tick(0.05f);  // half way back
    // Zooming back from 1.2 to 1.0 over 0.1 seconds, 0.05 seconds leaves the scale at 1.1.
    EXPECT_NEAR(item->scale(), 1.1f, 1e-5);
    // Pressed again mid-zoom: the zoom aims at 1.2 times the kept scale, not the current one.
    item->selected();
    tick(0);
    tick(0.1f);
    // Had it aimed at 1.2 times the current 1.1, the scale would end near 1.32 instead.
    EXPECT_FLOAT_EQ(item->scale(), 1.2f);

    // Activation cuts the zoom short and calls back.
    item->unselected();
    tick(0);
    tick(0.02f);
    item->activate();
    // Only 0.02 seconds of the shrink ran, yet activation puts the scale back at exactly 1.0 and
    // leaves no action running.
    EXPECT_FLOAT_EQ(item->scale(), 1.0f);
    EXPECT_EQ(item->numberOfRunningActions(), 0u);
    EXPECT_EQ(receiver->senders, std::vector<NSObject*>{item});
    // Takes the item back off the stage that onEnter put it on.
    item->onExit();
    item->cleanup();
}

TEST_F(MenuItemTest, ADisabledLabelItemIsGreyAndStill) {
    CCLabelTTF* label = CCLabelTTF::labelWithString("Quit", "Arial", 20);
    label->setColor(ccc3(255, 0, 0));
    CCMenuItemLabel* item = CCMenuItemLabel::itemWithLabel(label);
    item->setIsEnabled(false);
    // Disabling keeps the label's own colour aside and paints the label in the disabled colour,
    // which is 126 grey by default.
    EXPECT_EQ(label->color(), ccc3(126, 126, 126));
    item->setIsEnabled(false);  // twice: the backup stays red
    item->setIsEnabled(true);
    EXPECT_EQ(label->color(), ccc3(255, 0, 0));

    item->setDisabledColor(ccc3(10, 20, 30));
    item->setIsEnabled(false);
    // A changed disabled colour takes effect on the next disabling.
    EXPECT_EQ(item->color(), ccc3(10, 20, 30));
    item->selected();  // a disabled label item neither selects nor zooms
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(item->numberOfRunningActions(), 0u);

    // Opacity is passed to the label, and the item reads 90 as well.
    item->setOpacity(90);
    EXPECT_EQ(label->opacity(), 90);
    EXPECT_EQ(item->opacity(), 90);
}

TEST_F(MenuItemTest, ANewLabelOrTextResizesTheItem) {
    CCMenuItemLabel* item = CCMenuItemLabel::itemWithLabel(CCLabelTTF::labelWithString("A", "Arial", 20));
    float narrow = item->contentSize().width;
    // setString keeps the label and changes only its text; the item's size follows the longer
    // text.
    item->setString("A longer text");
    EXPECT_GT(item->contentSize().width, narrow);
    EXPECT_EQ(item->contentSize(), item->label()->contentSize());

    // Held by a Ref so the old label can still be read after the item lets go of it.
    Ref<CCNode> old = item->label();
    CCLabelTTF* other = CCLabelTTF::labelWithString("B", "Arial", 40);
    // The old label is detached, which leaves the new one as the only child and the source of the
    // item's size.
    item->setLabel(other);
    EXPECT_EQ(old->parent(), nullptr);
    EXPECT_EQ(item->children()->count(), 1u);
    EXPECT_EQ(item->contentSize(), other->contentSize());
}

TEST_F(MenuItemTest, FontItemsTakeTheClassWideFontWhenMade) {
    // The class-wide defaults are 32 and Marker Felt; the test puts both back after use so later
    // tests see them again.
    EXPECT_EQ(CCMenuItemFont::fontSize(), 32u);
    EXPECT_EQ(CCMenuItemFont::fontName(), "Marker Felt");
    CCMenuItemFont* before = CCMenuItemFont::itemFromString("Start");
    CCMenuItemFont::setFontSize(20);
    CCMenuItemFont::setFontName("Courier New");
    CCMenuItemFont* after = CCMenuItemFont::itemFromString("Start");
    CCMenuItemFont::setFontSize(32);
    CCMenuItemFont::setFontName("Marker Felt");

    auto* beforeLabel = dynamic_cast<CCLabelTTF*>(before->label());
    auto* afterLabel = dynamic_cast<CCLabelTTF*>(after->label());
    ASSERT_TRUE(beforeLabel && afterLabel);
    // The first item was made before the change and keeps the old font, so the class-wide setting
    // is read only when an item is made.
    EXPECT_EQ(before->itemFontSize(), 32u);
    EXPECT_EQ(beforeLabel->fontName(), "Marker Felt");
    EXPECT_FLOAT_EQ(beforeLabel->fontSize(), 32);
    EXPECT_EQ(after->itemFontName(), "Courier New");
    EXPECT_EQ(afterLabel->fontName(), "Courier New");
    EXPECT_FLOAT_EQ(afterLabel->fontSize(), 20);

    // The item's own font: a new label of the same text, with default colour.
    afterLabel->setColor(ccc3(0, 255, 0));
    // Changing the item's own size builds a new label rather than resizing the old one.
    after->setItemFontSize(40);
    auto* remade = dynamic_cast<CCLabelTTF*>(after->label());
    ASSERT_NE(remade, nullptr);
    EXPECT_NE(remade, afterLabel);
    EXPECT_EQ(remade->string(), "Start");
    EXPECT_FLOAT_EQ(remade->fontSize(), 40);
    EXPECT_EQ(remade->color(), ccWHITE);
    EXPECT_EQ(after->contentSize(), remade->contentSize());
    after->setItemFontName("Arial");
    EXPECT_EQ(dynamic_cast<CCLabelTTF*>(after->label())->fontName(), "Arial");
}

TEST_F(MenuItemTest, AnAtlasFontItemHoldsACharacterMapLabel) {
    TempDir dir;
    ResourceDir resources{dir.path()};
    Bytes png;
    // A 192 by 24 white image; with 16 by 24 cells it holds 12 characters side by side.
    lqEncodePNG(patternBuffer(192, 24, [](int, int) { return kWhite; }), png);
    dir.write("digits.png", png);
    CCMenuItemAtlasFont* item = CCMenuItemAtlasFont::itemFromString("123", "digits.png", 16, 24, '.');
    ASSERT_NE(item, nullptr);
    EXPECT_NE(dynamic_cast<CCLabelAtlas*>(item->label()), nullptr);
    // Three characters of 16 by 24 each: 3 × 16 = 48 wide and 24 high.
    EXPECT_EQ(item->contentSize(), CGSizeMake(48, 24));
    // An atlas item whose image cannot be loaded is not made at all.
    EXPECT_EQ(CCMenuItemAtlasFont::itemFromString("1", "missing.png", 16, 24, '.'), nullptr);
}

// Which of normal, selected, disabled show.
std::string shown(CCMenuItemSprite* item) {
    // Builds one character per image in the order normal, selected, disabled: '-' when the image
    // is absent, '1' when it is visible and '0' when it is hidden.
    std::string s;
    for (CCNode* n : {item->normalImage(), item->selectedImage(), item->disabledImage()})
        s += !n ? '-' : n->visible() ? '1' : '0';
    return s;
}

TEST_F(MenuItemTest, ASpriteItemShowsTheImageOfItsState) {
    // Each case says which optional images exist, then gives the shown() string expected after
    // each step of press, release, disable and enable.
    struct Case {
        bool withSelected, withDisabled;
        const char *initial, *pressed, *released, *disabled, *enabled;
    };
    // Without a selected image a pressed item keeps showing normal, and without a disabled image a
    // disabled item does too; an image that is present shows only in its own state.
    const Case cases[] = {
        {true, true, "100", "010", "100", "001", "100"},
        {false, true, "1-0", "1-0", "1-0", "0-1", "1-0"},
        {true, false, "10-", "01-", "10-", "10-", "10-"},
        {false, false, "1--", "1--", "1--", "1--", "1--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.withSelected ? "selected " : "") + (c.withDisabled ? "disabled" : ""));
        CCMenuItemSprite* item = CCMenuItemSprite::itemFromNormalSprite(
            solid(30, 20, kRed), c.withSelected ? solid(30, 20, kGreen) : nullptr,
            c.withDisabled ? solid(30, 20, kBlue) : nullptr, nullptr, SEL());
        // The normal image sets the item's size and is anchored at its corner.
        EXPECT_EQ(item->contentSize(), CGSizeMake(30, 20));
        EXPECT_EQ(item->normalImage()->anchorPoint(), CGPointZero);
        EXPECT_EQ(shown(item), c.initial);
        item->selected();
        EXPECT_EQ(shown(item), c.pressed);
        item->unselected();
        EXPECT_EQ(shown(item), c.released);
        item->setIsEnabled(false);
        EXPECT_EQ(shown(item), c.disabled);
        item->setIsEnabled(true);
        EXPECT_EQ(shown(item), c.enabled);
    }
}

TEST_F(MenuItemTest, ReplacingAnImageSwapsTheChild) {
    CCSprite* first = solid(10, 10, kRed);
    CCMenuItemSprite* item = CCMenuItemSprite::itemFromNormalSprite(first, solid(10, 10, kGreen));
    // keep holds the first sprite so its parent can still be checked once the item has dropped it.
    Ref<CCSprite> keep = first;
    CCSprite* second = solid(10, 10, kBlue);
    item->setNormalImage(second);
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(second->parent(), item);
    // The replaced image leaves and the new one joins, so there are still two children, normal and
    // selected.
    EXPECT_EQ(item->children()->count(), 2u);
    item->setNormalImage(second);  // the same again: nothing
    EXPECT_EQ(item->children()->count(), 2u);

    item->setColor(ccc3(1, 2, 3));
    item->setOpacity(40);
    EXPECT_EQ(item->color(), ccc3(1, 2, 3));
    EXPECT_EQ(item->opacity(), 40);
    // Opacity reaches the selected image as well, not just the image on show.
    EXPECT_EQ(dynamic_cast<CCSprite*>(item->selectedImage())->opacity(), 40);
}

TEST_F(MenuItemTest, ImageItemsLoadTheirSprites) {
    TempDir dir;
    ResourceDir resources{dir.path()};
    Bytes png;
    lqEncodePNG(patternBuffer(24, 12, [](int, int) { return kRed; }), png);
    dir.write("button.png", png);
    dir.write("button-on.png", png);

    // Both files hold the same 24 by 12 PNG; no disabled image is given, so that one stays null.
    CCMenuItemImage* item = CCMenuItemImage::itemFromNormalImage("button.png", "button-on.png");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->contentSize(), CGSizeMake(24, 12));
    EXPECT_NE(item->selectedImage(), nullptr);
    EXPECT_EQ(item->disabledImage(), nullptr);

    // A normal image that cannot be loaded leaves an empty item.
    CCMenuItemImage* empty = CCMenuItemImage::itemFromNormalImage("missing.png", "button-on.png");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->normalImage(), nullptr);
    // This factory still returns an item, but with no normal image its size stays zero.
    EXPECT_EQ(empty->contentSize(), CGSizeZero);

    NSObject* sender = nullptr;
    CCMenuItemImage* block =
        CCMenuItemImage::itemFromNormalImage("button.png", "button-on.png", [&](NSObject* s) { sender = s; });
    // The block form passes the item as sender, as the plain item's block does.
    block->activate();
    EXPECT_EQ(sender, block);
}

TEST_F(MenuItemTest, AToggleShowsTheNextItemBeforeCallingBack) {
    CCMenuItemSprite* on = CCMenuItemSprite::itemFromNormalSprite(solid(30, 20, kGreen), nullptr);
    CCMenuItemSprite* off = CCMenuItemSprite::itemFromNormalSprite(solid(50, 40, kRed), nullptr);
    // The two sub-items differ in size, so the toggle's size shows which one is on show.
    CCMenuItemToggle* toggle =
        CCMenuItemToggle::itemWithTarget(receiver, lq_selector(Receiver, toggled), {on, off, nullptr, on});
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->subItems()->count(), 2u);  // the list ends at the null
    EXPECT_EQ(toggle->selectedIndex(), 0u);
    EXPECT_EQ(toggle->selectedItem(), on);
    // The sub-item on show is the toggle's child under a fixed tag and sets the toggle's size.
    EXPECT_EQ(toggle->getChildByTag(kCCToggleShownItemTag), on);
    EXPECT_EQ(toggle->contentSize(), CGSizeMake(30, 20));
    // The shown item sits at the toggle's centre: half of 30 by 20 is (15, 10).
    EXPECT_EQ(on->position(), CGPointMake(15, 10));

    // Activation moves to index 1 first, so the callback already reads 1.
    toggle->activate();
    EXPECT_EQ(receiver->indexes, std::vector<uint32_t>{1});
    // The previous item is swapped out of the children; the new one, 50 by 40, resizes the toggle
    // and sits at (25, 20).
    EXPECT_EQ(toggle->getChildByTag(kCCToggleShownItemTag), off);
    EXPECT_EQ(on->parent(), nullptr);  // held by the list alone
    EXPECT_EQ(toggle->children()->count(), 1u);
    EXPECT_EQ(toggle->contentSize(), CGSizeMake(50, 40));
    EXPECT_EQ(off->position(), CGPointMake(25, 20));
    // From the last of two items it wraps back to 0.
    toggle->activate();
    EXPECT_EQ(receiver->indexes, (std::vector<uint32_t>{1, 0}));

    // Selection is passed on to the sub-item on show.
    toggle->selected();
    EXPECT_TRUE(on->isSelected());
    toggle->unselected();
    EXPECT_FALSE(on->isSelected());

    // Disabling reaches every sub-item, shown or not, and a disabled toggle's activation neither
    // advances nor calls back.
    toggle->setIsEnabled(false);
    EXPECT_FALSE(on->isEnabled());
    EXPECT_FALSE(off->isEnabled());
    toggle->activate();
    EXPECT_EQ(toggle->selectedIndex(), 0u);
    EXPECT_EQ(receiver->indexes.size(), 2u);

    // Colour and opacity are passed down to the sub-items and from there to their sprites.
    toggle->setColor(ccc3(9, 8, 7));
    toggle->setOpacity(33);
    EXPECT_EQ(toggle->color(), ccc3(9, 8, 7));
    EXPECT_EQ(off->opacity(), 33);
    EXPECT_EQ(dynamic_cast<CCSprite*>(off->normalImage())->color(), ccc3(9, 8, 7));
}

TEST_F(MenuItemTest, AToggleRefusesIndexesPastItsItems) {
    CCMenuItem* only = CCMenuItem::itemWithTarget(nullptr, SEL());
    CCMenuItemToggle* toggle = CCMenuItemToggle::itemWithBlock([](NSObject*) {}, {only});
    ASSERT_NE(toggle, nullptr);
    // Index 1 is past the single item, so the setter throws and both the index and the shown child
    // stay as they were.
    EXPECT_THROW(toggle->setSelectedIndex(1), NSException);
    EXPECT_EQ(toggle->selectedIndex(), 0u);
    EXPECT_EQ(toggle->getChildByTag(kCCToggleShownItemTag), only);
    toggle->activate();  // one item: stays on it
    EXPECT_EQ(toggle->selectedIndex(), 0u);

    try {
        // An empty list is refused with an NSRangeException rather than giving a toggle with
        // nothing to show.
        CCMenuItemToggle::itemWithTarget(nullptr, SEL(), {});
        ADD_FAILURE() << "an empty toggle was made";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), NSRangeException);
    }
}

}  // namespace
