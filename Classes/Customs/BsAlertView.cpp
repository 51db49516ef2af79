/*
 * Builds a modal message box: a translucent black layer holding a box sprite with the message in
 * white and short buttons tagged from kFirstButtonTag. Showing and dismissing follow the action
 * sheet's path: touches off on the host layer and the box grows in. A tap re-enables touches and
 * shrinks the box over 0.5 s, then the view is removed and the delegate gets tag minus
 * kFirstButtonTag. The title is stored but not drawn.
 */
#include "Classes/Customs/BsAlertView.h"

#include "Classes/Customs/BsActionSheet.h"
#include "Classes/Customs/BsButton.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/core/CCDirector.h"
#include "engine/labels/CCLabelTTF.h"

bool BsAlertView::initWithTitle(const std::string& title, const std::string& message, BsAlertViewDelegate* delegate,
                                const std::vector<std::string>& otherButtonTitles) {
    if (!initWithColor(_ccColor4B{0, 0, 0, 70})) return false;
    delegate_ = delegate;
    title_ = title;
    message_ = message;
    originalWindow_ = CCSprite::spriteWithFile("bsmessagebox.png");
    if (!originalWindow_) return false;
    CGSize win = CCDirector::sharedDirector()->winSize();
    originalWindow_->setPosition(CGPointMake(win.width / 2, win.height / 2));
    addChild(originalWindow_);
    CGRect r = originalWindow_->textureRect();
    if (CCLabelTTF* label = CCLabelTTF::labelWithString(message, "Arial", 18)) {
        label->setColor(_ccColor3B{255, 255, 255});
        label->setPosition(CGPointMake(r.origin.x + r.size.width / 2, 340));
        originalWindow_->addChild(label);
    }
    createSubButtons(otherButtonTitles);
    return true;
}

void BsAlertView::createSubButtons(const std::vector<std::string>& titles) {
    int tag = kFirstButtonTag;
    for (const std::string& title : titles) {
        BsButton* b = BsButton::buttonWithString(title, "bsshortbutton.png", "bsshortbuttonf.png", this,
                                                 lq_selector(BsAlertView, menuCallbackEnable), tag);
        if (!b) continue;
        // The button tagged 2000 goes to x 70 and every other one to x 186, both at y 440; nothing
        // realigns them later.
        b->setPosition(tag == kFirstButtonTag ? CGPointMake(70, 440) : CGPointMake(186, 440));
        originalWindow_->addChild(b);
        ++tag;
    }
}

// Same one-level touch switch as the action sheet, so the box's buttons stay live while the host
// is off.
void BsAlertView::setEnableAllControl(CCNode* layer, bool enable) { BsActionSheet::setEnableAllControl(layer, enable); }

void BsAlertView::showInLayer(CCNode* layer) {
    if (!layer) return;
    layer->addChild(this, 1000);
    setEnableAllControl(layer, false);
    originalWindow_->setScaleY(0);
    originalWindow_->runAction(CCScaleTo::actionWithDuration(0.3f, 1, 1));
}

void BsAlertView::menuCallbackEnable(NSObject* item) {
    setEnableAllControl(parent(), true);
    originalWindow_->runAction(
        CCSequence::actions(CCScaleTo::actionWithDuration(0.5f, 1, 0),
                            CCCallFuncND::actionWithTarget(this, lq_selector(BsAlertView, removeCallBack), item),
                            static_cast<CCFiniteTimeAction*>(nullptr)));
}

void BsAlertView::removeCallBack(NSObject*, void* item) {
    auto* node = dynamic_cast<CCNode*>(static_cast<NSObject*>(item));
    // Index is -1 when the item is not a node.
    int index = node ? node->tag() - kFirstButtonTag : -1;
    Ref<BsAlertView> keep(this);  // alive until the delegate returns
    removeFromParentAndCleanup(true);
    // No call when the delegate has gone.
    if (auto d = delegate_.lock()) d->BsAlertViewDidDismissWithButtonIndex(this, index);
}

int BsAlertView::addButtonWithTitle(const std::string&) { return 0; }

const char* BsAlertView::buttonTitleAtIndex(int) const { return nullptr; }

void BsAlertView::dismissWithClickedButtonIndex(int, bool) {}
