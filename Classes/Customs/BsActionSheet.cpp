/*
 * Builds a modal sheet: a translucent black layer holding a box sprite with a title and one long
 * button per title, tagged from kFirstButtonTag up. showInLayer turns touches off on the host
 * layer and grows the box from zero height. A tap turns touches back on and shrinks the box, and
 * only when that ends is the sheet removed and the delegate told the button's tag minus
 * kFirstButtonTag.
 */
#include "Classes/Customs/BsActionSheet.h"

#include "Classes/Customs/BsButton.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/core/CCArray.h"
#include "engine/core/CCDirector.h"
#include "engine/labels/CCLabelTTF.h"

bool BsActionSheet::initWithTitle(const std::string& title, BsActionSheetDelegate* delegate,
                                  const std::vector<std::string>& otherButtonTitles) {
    if (!initWithColor(_ccColor4B{0, 0, 0, 70})) return false;
    delegate_ = delegate;
    title_ = title;
    originalWindow_ = CCSprite::spriteWithFile("bsselectbox.png");
    if (!originalWindow_) return false;
    CGSize win = CCDirector::sharedDirector()->winSize();
    originalWindow_->setPosition(CGPointMake(win.width / 2, win.height / 2));
    addChild(originalWindow_);
    CGRect r = originalWindow_->textureRect();
    if (CCLabelTTF* label = CCLabelTTF::labelWithString(title, "Arial", 24)) {
        label->setPosition(CGPointMake(r.origin.x + r.size.width / 2, 185));
        originalWindow_->addChild(label);
    }
    // This moves every child of the box, title included, so the y values set before it do not
    // survive.
    createSubButtons(otherButtonTitles);
    alignItemsVerticallyWithPadding(20);
    return true;
}

void BsActionSheet::createSubButtons(const std::vector<std::string>& titles) {
    CGRect r = originalWindow_->textureRect();
    float y = 240;
    int tag = kFirstButtonTag;
    for (const std::string& title : titles) {
        BsButton* b = BsButton::buttonWithString(title, "bslongbutton.png", "bslongbuttonf.png", this,
                                                 lq_selector(BsActionSheet, menuCallbackEnable), tag++);
        if (!b) continue;
        b->setPosition(CGPointMake(r.origin.x + r.size.width / 2, y));
        originalWindow_->addChild(b);
        y += 60;
    }
}

void BsActionSheet::alignItemsVerticallyWithPadding(float gap) {
    CGRect r = originalWindow_->textureRect();
    CCArray* kids = originalWindow_->children();
    if (!kids) return;
    // Stacks from y 320 down: with scale 1 and gap 20 the first child centres at 300, the next at
    // 240, then 180.
    float y = 320;
    for (uint32_t i = 0; i < kids->count(); ++i) {
        auto* child = static_cast<CCNode*>(kids->objectAtIndex(i));
        child->setPosition(CGPointMake(r.origin.x + r.size.width / 2, y - 20 * child->scaleY()));
        y -= gap + 40 * child->scaleY();
    }
}

void BsActionSheet::setEnableAllControl(CCNode* layer, bool enable) {
    if (!layer) return;
    if (auto* l = dynamic_cast<CCLayer*>(layer)) l->setIsTouchEnabled(enable);
    CCArray* kids = layer->children();
    if (!kids) return;
    for (uint32_t i = 0; i < kids->count(); ++i)
        if (auto* l = dynamic_cast<CCLayer*>(static_cast<CCNode*>(kids->objectAtIndex(i))))
            l->setIsTouchEnabled(enable);
}

void BsActionSheet::showInLayer(CCNode* layer) {
    if (!layer) return;
    layer->addChild(this, 1000);
    // Runs after addChild, so the sheet is one of the child layers and loses touches; its buttons
    // sit inside the box, below the one level this reaches.
    setEnableAllControl(layer, false);
    originalWindow_->setScaleY(0);
    originalWindow_->runAction(CCScaleTo::actionWithDuration(0.3f, 1, 1));
}

void BsActionSheet::menuCallbackEnable(NSObject* item) {
    setEnableAllControl(parent(), true);
    // The scale must finish before removeCallBack runs; the null cast ends the variadic action
    // list.
    originalWindow_->runAction(
        CCSequence::actions(CCScaleTo::actionWithDuration(0.3f, 1, 0),
                            CCCallFuncND::actionWithTarget(this, lq_selector(BsActionSheet, removeCallBack), item),
                            static_cast<CCFiniteTimeAction*>(nullptr)));
}

void BsActionSheet::removeCallBack(NSObject*, void* item) {
    auto* node = dynamic_cast<CCNode*>(static_cast<NSObject*>(item));
    // Tag 2002 gives index 2; an item that is not a node gives -1.
    int index = node ? node->tag() - kFirstButtonTag : -1;
    Ref<BsActionSheet> keep(this);  // alive until the delegate returns
    removeFromParentAndCleanup(true);
    if (auto d = delegate_.lock()) d->actionSheetDidDismissWithButtonIndex(this, index);
}
