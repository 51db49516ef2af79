/*
 * Captures the outgoing scene once into an offscreen render texture, swaps which scene is visible,
 * and puts a progress timer made from that picture on the transition. The timer runs from 100 to 0
 * percent over the duration and then calls finish. The clockwise variant changes only radialType.
 * If the texture or the timer cannot be made, a plain delay of the same duration still calls
 * finish. onExit removes the timer by its tag.
 */
#include "engine/transitions/CCTransitionRadial.h"

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionProgressTimer.h"
#include "engine/core/CCDirector.h"
#include "engine/render/CCProgressTimer.h"
#include "engine/render/CCRenderTexture.h"
#include "engine/sprites/CCSprite.h"
#include "engine/support/CGPointExtension.h"

// With inSceneOnTop_ false the incoming scene sits below, so the captured picture covers it until
// the wipe opens it.
void CCTransitionRadialCCW::sceneOrder() { inSceneOnTop_ = false; }

int32_t CCTransitionRadialCCW::radialType() const { return kCCProgressRadialCounterClockwise; }

int32_t CCTransitionRadialCW::radialType() const { return kCCProgressRadialClockwise; }

namespace {

// Without a picture to wipe, the transition still hands over when its time is up.
void handOverLater(CCTransitionScene* t) {
    // The delay runs on the transition itself for the full duration, so a failed setup still ends
    // on schedule.
    t->runRecipeAction(t, CCSequence::actions(CCDelayTime::actionWithDuration(t->duration()),
                                              CCCallFunc::actionWithTarget(t, lq_selector(CCTransitionScene, finish))));
}

}  // namespace

void CCTransitionRadialCCW::onEnter() {
    CCTransitionScene::onEnter();
    // The base onEnter may already have finished the transition, and nothing more may be set up
    // then.
    if (endedWhileEntering()) return;
    CGSize size = CCDirector::sharedDirector()->winSize();
    CGPoint middle = ccp(size.width / 2, size.height / 2);

    // One picture of the outgoing scene, on opaque black.
    CCRenderTexture* outTexture =
        CCRenderTexture::renderTextureWithWidth(static_cast<int>(size.width), static_cast<int>(size.height));
    if (!outTexture) {
        handOverLater(this);
        return;
    }
    outTexture->sprite()->setAnchorPoint(ccp(0.5f, 0.5f));
    outTexture->setPosition(middle);
    outTexture->setAnchorPoint(ccp(0.5f, 0.5f));
    outTexture->clear(0, 0, 0, 1);
    outTexture->begin();
    // A null outgoing scene leaves only the black clear colour to wipe.
    if (outScene_) outScene_->visit();
    outTexture->end();

    // From now on the live incoming scene shows beneath the picture.
    hideOutShowIn();

    CCProgressTimer* outNode = CCProgressTimer::progressWithTexture(outTexture->sprite()->texture());
    if (!outNode) {
        handOverLater(this);
        return;
    }
    // The captured rows run bottom up.
    outNode->sprite()->setFlipY(true);
    outNode->setType(radialType());
    // Starting at 100 percent shows the whole picture. The action below drives it to 0 and calls
    // finish as the last of it goes.
    outNode->setPercentage(100);
    outNode->setPosition(middle);
    outNode->setAnchorPoint(ccp(0.5f, 0.5f));

    runRecipeAction(outNode,
                    CCSequence::actions(CCProgressFromTo::actionWithDuration(duration_, 100, 0),
                                        CCCallFunc::actionWithTarget(this, lq_selector(CCTransitionScene, finish))));
    // onExit finds the node again by this tag.
    addChild(outNode, 2, kCCTransitionRadialTag);
}

void CCTransitionRadialCCW::onExit() {
    CCTransitionScene::onExit();
    removeChildByTag(kCCTransitionRadialTag, false);
}
