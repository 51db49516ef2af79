/*
 * Runs a page-turn grid effect on one scene. Forwards, the outgoing scene curls away over the
 * incoming one. Backwards, the turn runs reversed in time on the incoming scene, which lies on top
 * and uncurls over the outgoing one.
 */
#include "engine/transitions/CCTransitionPageTurn.h"

#include "engine/actions/CCActionInstant.h"
#include "engine/core/CCDirector.h"
#include "engine/effects/CCActionGrid.h"
#include "engine/effects/CCActionPageTurn3D.h"

bool CCTransitionPageTurn::initWithDuration(ccTime duration, CCScene* scene, bool backwards) {
    // This is set before the base initialiser, which calls sceneOrder and so reads back_.
    back_ = backwards;
    return CCTransitionScene::initWithDuration(duration, scene);
}

void CCTransitionPageTurn::sceneOrder() { inSceneOnTop_ = back_; }

CCActionInterval* CCTransitionPageTurn::actionWithSize(ccGridSize gridSize) {
    CCActionInterval* turn = CCPageTurn3D::actionWithSize(gridSize, duration_);
    if (back_) return CCReverseTime::actionWithAction(turn);
    return turn;
}

void CCTransitionPageTurn::onEnter() {
    CCTransitionScene::onEnter();
    if (endedWhileEntering()) return;
    CGSize s = CCDirector::sharedDirector()->winSize();
    // Landscape gets 16×12 tiles; portrait or square gets 12×16.
    ccGridSize gridSize = s.width > s.height ? ccg(16, 12) : ccg(12, 16);
    CCActionInterval* action = actionWithSize(gridSize);
    CCCallFunc* finish = CCCallFunc::actionWithTarget(this, lq_selector(CCTransitionScene, finish));

    if (!back_) {
        if (outScene_) {
            runRecipeAction(outScene_, CCSequence::actions(action, finish, CCStopGrid::action()));
        } else {
            // Nothing to turn: the transition still hands over when its time is up.
            runRecipeAction(this, CCSequence::actions(CCDelayTime::actionWithDuration(duration_), finish));
        }
    } else {
        // The incoming scene stays hidden until the sequence's first step, CCShow, reveals it as
        // the reversed turn begins.
        inScene_->setVisible(false);
        runRecipeAction(inScene_, CCSequence::actions(CCShow::action(), action, finish, CCStopGrid::action()));
    }
}
