/*
 * Each transition here builds its whole animation in onEnter as one recipe action that ends by
 * calling finish. The grid effects run in one of two places. Tiles switching off and tiles fading
 * run on the outgoing scene, with the incoming scene drawn beneath it. Column and row splits run
 * on the transition itself, so one grid covers both scenes. The cross-fade instead captures both
 * scenes once into render textures and fades the outgoing picture. Subclasses swap only the effect
 * (action, actionWithSize) or its ease, and every recipe goes through runRecipeAction so that a
 * transition cut short stops it.
 */
#include "engine/transitions/CCTransitionGrid.h"

#include "engine/actions/CCActionEase.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/core/CCDirector.h"
#include "engine/core/CCLayer.h"
#include "engine/effects/CCActionGrid.h"
#include "engine/effects/CCActionTiledGrid.h"
#include "engine/render/CCRenderTexture.h"
#include "engine/sprites/CCSprite.h"
#include "engine/support/CGPointExtension.h"

namespace {

// Builds a new call of the transition's finish for each recipe that needs one.
CCCallFunc* callFinish(CCTransitionScene* transition) {
    return CCCallFunc::actionWithTarget(transition, lq_selector(CCTransitionScene, finish));
}

// CCSequence::actions returns a finite-time action, but an ease wants an interval, so the result
// is cast down; the cast gives null for anything that is not an interval.
CCActionInterval* asInterval(CCFiniteTimeAction* action) { return dynamic_cast<CCActionInterval*>(action); }

// The grid effect runs on the outgoing scene and carries the finish. Without
// an outgoing scene there is nothing to break up: the transition still hands
// over when its time is up.
void runOnOutgoing(CCTransitionScene* transition, CCScene* out, CCActionInterval* effect) {
    // Finish comes after the effect, and the grid is switched off only after finish. The fallback
    // waits the full duration on the transition, so the hand-over time is the same either way.
    if (out)
        transition->runRecipeAction(out, CCSequence::actions(effect, callFinish(transition), CCStopGrid::action()));
    else
        transition->runRecipeAction(
            transition,
            CCSequence::actions(CCDelayTime::actionWithDuration(transition->duration()), callFinish(transition)));
}

// 12 rows, and as many columns as keep the tiles near square.
ccGridSize tileGridSize() {
    CGSize s = CCDirector::sharedDirector()->winSize();
    // The column count is truncated. For example, 480×320 gives 480/320·12 = 18 columns, 1136×640
    // gives 21.3, so 21, and portrait 320×480 gives 8.
    return ccg(static_cast<int32_t>(s.width / s.height * 12), 12);
}

}  // namespace

// ---------------------------------------------------------------------------
// CCTransitionCrossFade

namespace {

// A window-sized picture of one scene, centred in the window.
CCRenderTexture* pictureOf(CCScene* scene, CGSize size) {
    // The window size is truncated to whole pixels.
    CCRenderTexture* picture =
        CCRenderTexture::renderTextureWithWidth(static_cast<int>(size.width), static_cast<int>(size.height));
    // The caller treats a null picture as a reason to skip the fade and only wait.
    if (!picture) return nullptr;
    // The sprite and the texture are both centred, and the texture sits at the window's centre, so
    // the picture covers the window exactly.
    picture->sprite()->setAnchorPoint(ccp(0.5f, 0.5f));
    picture->setPosition(ccp(size.width / 2, size.height / 2));
    picture->setAnchorPoint(ccp(0.5f, 0.5f));
    picture->begin();
    // With no outgoing scene, nothing is drawn into its picture.
    if (scene) scene->visit();
    picture->end();
    return picture;
}

}  // namespace

// Does not call the base draw, so neither scene is drawn live.
void CCTransitionCrossFade::draw() {}

void CCTransitionCrossFade::onEnter() {
    CCTransitionScene::onEnter();
    // An entry that ended the transition leaves nothing to set up.
    if (endedWhileEntering()) return;
    CGSize size = CCDirector::sharedDirector()->winSize();
    CCLayerColor* layer = CCLayerColor::layerWithColor(_ccColor4B{0, 0, 0, 0});
    CCRenderTexture* inPicture = pictureOf(inScene_, size);
    CCRenderTexture* outPicture = pictureOf(outScene_, size);
    CCCallFunc* swap = CCCallFunc::actionWithTarget(this, lq_selector(CCTransitionScene, hideOutShowIn));
    // Without the layer or a picture, the swap and finish still run after the full duration, so
    // the visibility and the hand-over match the normal path.
    if (!layer || !inPicture || !outPicture) {
        // Nothing to fade: still hand over when the time is up.
        runRecipeAction(this, CCSequence::actions(CCDelayTime::actionWithDuration(duration_), swap, callFinish(this)));
        return;
    }

    // The incoming picture is added onto the clear layer, the outgoing one
    // blended over it by its opacity.
    inPicture->sprite()->setBlendFunc(_ccBlendFunc{GL_ONE, GL_ONE});
    // The incoming picture is added at full strength, and the outgoing one uses ordinary alpha
    // blending over it. At opacity 128 the screen is about half of each; at 0 only the incoming
    // picture shows.
    outPicture->sprite()->setBlendFunc(_ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    layer->addChild(inPicture);
    layer->addChild(outPicture);
    inPicture->sprite()->setOpacity(255);
    outPicture->sprite()->setOpacity(255);

    // The fade runs on the outgoing picture's sprite. The scenes swap visibility only after it
    // reaches 0, then finish follows.
    runRecipeAction(outPicture->sprite(),
                    CCSequence::actions(CCFadeTo::actionWithDuration(duration_, 0), swap, callFinish(this)));
    // The tag lets onExit find and remove the layer.
    addChild(layer, 2, kCCTransitionFadeTag);
}

void CCTransitionCrossFade::onExit() {
    CCTransitionScene::onExit();
    removeChildByTag(kCCTransitionFadeTag, false);
}

// ---------------------------------------------------------------------------
// CCTransitionTurnOffTiles

void CCTransitionTurnOffTiles::sceneOrder() { inSceneOnTop_ = false; }

void CCTransitionTurnOffTiles::onEnter() {
    CCTransitionScene::onEnter();
    if (endedWhileEntering()) return;
    // Made by size alone: seed 0, so every run switches the tiles off in the same order.
    CCTurnOffTiles* off = CCTurnOffTiles::actionWithSize(tileGridSize(), duration_);
    // This ease returns the effect unchanged.
    runOnOutgoing(this, outScene_, easeActionWithAction(off));
}

CCActionInterval* CCTransitionTurnOffTiles::easeActionWithAction(CCActionInterval* action) { return action; }

// ---------------------------------------------------------------------------
// CCTransitionSplitCols / CCTransitionSplitRows

void CCTransitionSplitCols::onEnter() {
    CCTransitionScene::onEnter();
    if (endedWhileEntering()) return;
    // The incoming scene stays hidden until the swap between the two halves.
    inScene_->setVisible(false);
    CCActionInterval* split = action();
    CCCallFunc* swap = CCCallFunc::actionWithTarget(this, lq_selector(CCTransitionScene, hideOutShowIn));
    // The same split runs forward, then reversed, each half over duration_/2. A 2 s transition
    // spends 1 s apart and 1 s together.
    CCActionInterval* inner = asInterval(CCSequence::actions(split, swap, split->reverse()));
    // The ease wraps the whole sequence, and it runs on the transition so both scenes share the
    // grid.
    runRecipeAction(this, CCSequence::actions(easeActionWithAction(inner), callFinish(this), CCStopGrid::action()));
}

CCActionInterval* CCTransitionSplitCols::action() { return CCSplitCols::actionWithCols(3, duration_ / 2.0f); }

CCActionInterval* CCTransitionSplitCols::easeActionWithAction(CCActionInterval* action) {
    return CCEaseInOut::actionWithAction(action, 3.0f);
}

CCActionInterval* CCTransitionSplitRows::action() { return CCSplitRows::actionWithRows(3, duration_ / 2.0f); }

// ---------------------------------------------------------------------------
// CCTransitionFadeTR and friends

void CCTransitionFadeTR::sceneOrder() { inSceneOnTop_ = false; }

void CCTransitionFadeTR::onEnter() {
    CCTransitionScene::onEnter();
    if (endedWhileEntering()) return;
    // The scene order puts the incoming scene below, so fading tiles uncover it.
    runOnOutgoing(this, outScene_, easeActionWithAction(actionWithSize(tileGridSize())));
}

CCActionInterval* CCTransitionFadeTR::actionWithSize(ccGridSize gridSize) {
    return CCFadeOutTRTiles::actionWithSize(gridSize, duration_);
}

CCActionInterval* CCTransitionFadeTR::easeActionWithAction(CCActionInterval* action) { return action; }

CCActionInterval* CCTransitionFadeBL::actionWithSize(ccGridSize gridSize) {
    return CCFadeOutBLTiles::actionWithSize(gridSize, duration_);
}

CCActionInterval* CCTransitionFadeUp::actionWithSize(ccGridSize gridSize) {
    return CCFadeOutUpTiles::actionWithSize(gridSize, duration_);
}

CCActionInterval* CCTransitionFadeDown::actionWithSize(ccGridSize gridSize) {
    return CCFadeOutDownTiles::actionWithSize(gridSize, duration_);
}
