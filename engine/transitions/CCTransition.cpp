#include "engine/transitions/CCTransition.h"

#include <utility>

#include "engine/actions/CCActionCamera.h"
#include "engine/actions/CCActionEase.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/actions/CCActionManager.h"
#include "engine/core/CCDirector.h"
#include "engine/core/CCLayer.h"
#include "engine/core/CCTouchDispatcher.h"
#include "engine/support/CGPointExtension.h"
#include "host/foundation/NSLog.h"

namespace {

CCCallFunc* callFinish(CCTransitionScene* transition) {
    return CCCallFunc::actionWithTarget(transition, lq_selector(CCTransitionScene, finish));
}

void resetScene(CCScene* scene, bool visible) {
    if (!scene) return;
    scene->setVisible(visible);
    scene->setPosition(CGPointZero);
    scene->setScale(1.0f);
    scene->setRotation(0);
    scene->camera()->restore();
}

// (starting angle Z, delta Z) of the incoming orbit.
struct FlipAngles {
    float z0, dz;
};
FlipAngles horizontalFlip(CCTransitionOrientation o) {
    return o == kCCTransitionRightNearer ? FlipAngles{270, 90} : FlipAngles{90, -90};
}
FlipAngles verticalFlip(CCTransitionOrientation o) {
    return o == kCCTransitionUpNearer ? FlipAngles{270, 90} : FlipAngles{90, -90};
}

// The plain flips: the outgoing camera turns away over the first half, the
// incoming one turns in over the second.
void runFlip(CCTransitionScene* t, CCScene* in, CCScene* out, FlipAngles a, float angleXIn, float angleXOut) {
    ccTime half = t->duration() / 2;
    in->setVisible(false);
    CCFiniteTimeAction* inA =
        CCSequence::actions(CCDelayTime::actionWithDuration(half), CCShow::action(),
                            CCOrbitCamera::actionWithDuration(half, 1, 0, a.z0, a.dz, angleXIn, 0), callFinish(t));
    CCFiniteTimeAction* outA = CCSequence::actions(CCOrbitCamera::actionWithDuration(half, 1, 0, 0, a.dz, angleXOut, 0),
                                                   CCHide::action(), CCDelayTime::actionWithDuration(half));
    t->runRecipeAction(in, inA);
    if (out) t->runRecipeAction(out, outA);
}

// The zoom flips add a scale to each half; the angular one shows the incoming
// scene once more before it finishes.
void runZoomFlip(CCTransitionScene* t, CCScene* in, CCScene* out, FlipAngles a, float angleXIn, float angleXOut,
                 bool showAgain) {
    ccTime half = t->duration() / 2;
    in->setVisible(false);
    CCFiniteTimeAction* inSpawn =
        CCSpawn::actions(CCOrbitCamera::actionWithDuration(half, 1, 0, a.z0, a.dz, angleXIn, 0),
                         CCScaleTo::actionWithDuration(half, 1.0f), CCShow::action());
    CCFiniteTimeAction* inA =
        showAgain ? CCSequence::actions(CCDelayTime::actionWithDuration(half), inSpawn, CCShow::action(), callFinish(t))
                  : CCSequence::actions(CCDelayTime::actionWithDuration(half), inSpawn, callFinish(t));
    CCFiniteTimeAction* outA =
        CCSequence::actions(CCSpawn::actions(CCOrbitCamera::actionWithDuration(half, 1, 0, 0, a.dz, angleXOut, 0),
                                             CCScaleTo::actionWithDuration(half, 0.5f)),
                            CCHide::action(), CCDelayTime::actionWithDuration(half));
    in->setScale(0.5f);
    t->runRecipeAction(in, inA);
    if (out) t->runRecipeAction(out, outA);
}

// Dropped after the walk in progress: the scene may be what it walks.
void letGoLater(Ref<CCScene>& scene) {
    if (CCScene* s = scene.get()) lqAutorelease(s)->retain();
    scene = nullptr;
}

CCTouchDispatcher* dispatcher() { return CCTouchDispatcher::sharedDispatcher(); }

// Running, or on its way there: an exit sent now ends its entry, or keeps it
// off stage when its own onEnter has not called its base yet. A transition
// leaves both of its scenes by this, as a node leaves its children.
bool onStage(const CCScene* scene) { return scene->isRunning() || scene->isEntering() || scene->isEnterPending(); }

}  // namespace

// --- CCTransitionScene -------------------------------------------------------

bool CCTransitionScene::initWithDuration(ccTime duration, CCScene* scene) {
    if (!CCScene::init()) return false;
    CCDirector* director = CCDirector::sharedDirector();
    if (!scene) {
        NSLog("CCTransitionScene: no incoming scene");
        return false;
    }
    // Drawing and entering the running scene twice would register its
    // layers twice; such a transition is refused.
    if (scene == director->runningScene()) {
        NSLog("CCTransitionScene: the incoming scene is already running");
        return false;
    }
    // A transition into a transition would run two recipes on the outgoing
    // scene and hand over twice; such a transition is refused. The one given
    // as the incoming scene switched touches off as it was made: the running
    // scene hears them again unless a transition plays.
    if (scene->isTransitionScene()) {
        NSLog("CCTransitionScene: the incoming scene is a transition");
        CCScene* running = director->runningScene();
        if (!running || !running->isTransitionScene()) dispatcher()->setDispatchEvents(true);
        return false;
    }
    duration_ = duration;
    inScene_ = scene;
    outScene_ = director->runningScene();
    dispatcher()->setDispatchEvents(false);
    sceneOrder();
    return true;
}

void CCTransitionScene::sceneOrder() { inSceneOnTop_ = true; }

void CCTransitionScene::draw() {
    CCScene::draw();
    CCScene* lower = inSceneOnTop_ ? outScene_.get() : inScene_.get();
    CCScene* upper = inSceneOnTop_ ? inScene_.get() : outScene_.get();
    if (lower) lower->visit();
    if (upper) upper->visit();
}

void CCTransitionScene::finish() {
    // Reached by an action of a scene that outlived this transition (the
    // director was switched elsewhere): the hand-over has nobody to go to.
    if (!isRunning_) return;
    finished_ = true;
    resetScene(inScene_, true);
    resetScene(outScene_, false);
    schedule(lq_selector(CCTransitionScene, setNewScene), 0);
}

void CCTransitionScene::setNewScene(ccTime dt) {
    (void)dt;
    unschedule(lq_selector(CCTransitionScene, setNewScene));
    CCDirector* director = CCDirector::sharedDirector();
    // Superseded by another transition: that one now owns the director's scene.
    if (director->runningScene() != this) return;
    // A switch asked since (in this tick or just before it) is the latest
    // request: it ends this transition cut short at the next switch.
    if (CCScene* asked = director->nextScene(); asked && asked != this) return;
    // How this transition was put in: a push and pop over it since then
    // changed the director's flag, not what lies under it on the stack.
    sendCleanupToScene_ = cleanupFlagAtEntry_;
    director->replaceScene(inScene_);
    handedOver_ = true;
    dispatcher()->setDispatchEvents(true);
    showOutgoingWhole();
}

void CCTransitionScene::showOutgoingWhole() {
    if (!outScene_) return;
    outScene_->setVisible(true);
    // It may be popped back to: whole, not turned about the recipe's anchor.
    outScene_->setAnchorPoint(outAnchor_);
}

void CCTransitionScene::hideOutShowIn() {
    inScene_->setVisible(true);
    if (outScene_) outScene_->setVisible(false);
}

CCAction* CCTransitionScene::runRecipeAction(CCNode* node, CCAction* action) {
    if (!node || !action) return action;
    recipe_.emplace_back(action);
    return node->runAction(action);
}

void CCTransitionScene::restoreScene(CCScene* scene, CGPoint anchor) {
    resetScene(scene, true);
    scene->setAnchorPoint(anchor);
    if (CCGridBase* grid = scene->grid(); grid && grid->active()) grid->setActive(false);
}

void CCTransitionScene::endRecipe() {
    // Recorded actions hold this transition through their finish calls.
    std::vector<Ref<CCAction>> recipe;
    recipe.swap(recipe_);
    CCActionManager* manager = CCActionManager::sharedManager();
    for (const Ref<CCAction>& a : recipe) manager->removeAction(a);
    unschedule(lq_selector(CCTransitionScene, setNewScene));
    if (CCGridBase* grid = this->grid(); grid && grid->active()) grid->setActive(false);
    if (finished_) {
        // Reset by finish, the incoming scene keeping the recipe's anchor;
        // cut short before the hand-over, the outgoing scene is still hidden
        // and the incoming one gets its own anchor back.
        showOutgoingWhole();
        if (!handedOver_) inScene_->setAnchorPoint(inAnchor_);
        return;
    }
    finished_ = true;
    restoreScene(inScene_, inAnchor_);
    if (outScene_) restoreScene(outScene_, outAnchor_);
}

CCScene* CCTransitionScene::giveUpTo(CCScene* scene) {
    CCScene* other = scene == inScene_.get() ? outScene_.get() : inScene_.get();
    givenUp_ = true;
    // Ends as a node only: its scenes run on under the transition taking over.
    onExit();
    cleanup();
    return other;
}

void CCTransitionScene::onEnter() {
    CCScene::onEnter();
    // Each step of the entry may end the run (an end, a pop of the last
    // scene), which exits this transition: it then brings no further scene
    // on, as a node whose entry was ended enters no further children.
    if (!isRunning_) return;
    CCDirector* director = CCDirector::sharedDirector();
    // Entered again after an exit (pushed over and popped back): it keeps
    // the way it was first put in.
    if (!hasExited_) cleanupFlagAtEntry_ = director->sendCleanupToScene();
    outgoingContinues_ = false;
    givenUp_ = false;
    // The outgoing scene left with it and comes back with it.
    if (std::exchange(outgoingExitedWithThis_, false) && outScene_ && !outScene_->isRunning()) {
        outScene_->enterStage();
        if (!isRunning_) return;
    }
    // An outgoing scene that is not running has exited already (a transition
    // asked during its exit): it is neither drawn, animated nor exited again.
    if (outScene_ && !outScene_->isRunning()) letGoLater(outScene_);
    // Replacing a transition that runs the incoming scene already (bringing
    // it in, or taking it out): that one ends and this one takes over from
    // its other scene, so no scene runs two recipes or is entered twice.
    incomingEntered_ = false;
    auto* running = dynamic_cast<CCTransitionScene*>(outScene_.get());
    if (running && running->isRunning() &&
        (running->inScene() == inScene_.get() || running->outScene() == inScene_.get())) {
        incomingEntered_ = running->inScene() == inScene_.get() && running->incomingEntered_;
        // Freed only after the frame: the director's switch still holds it.
        lqAutorelease(running)->retain();
        outScene_ = running->giveUpTo(inScene_);
    }
    incomingAbandoned_ = false;
    handedOver_ = false;
    finished_ = false;
    dispatcher()->setDispatchEvents(false);
    // Taken before the incoming scene enters: an exit during that entry
    // gives the scenes back as they are now.
    inAnchor_ = inScene_->anchorPoint();
    if (outScene_) outAnchor_ = outScene_->anchorPoint();
    if (!inScene_->isRunning()) {
        inScene_->enterStage();
        incomingEntered_ = inScene_->isRunning();
    }
}

void CCTransitionScene::onExit() {
    CCScene::onExit();
    hasExited_ = true;
    endRecipe();
    if (givenUp_) return;  // its scenes now belong to the transition that took over
    if (!handedOver_) {
        // Switched away before the hand-over: decide the outgoing scene's
        // cleanup by how this transition was put in.
        sendCleanupToScene_ = cleanupFlagAtEntry_;
    }
    // Touches come back whatever ended the transition.
    dispatcher()->setDispatchEvents(true);
    CCDirector* director = CCDirector::existingDirector();
    if (outScene_) {
        // Gone back to (popped to, or replaced with) the outgoing scene: it
        // never left the screen.
        if (director && director->nextScene() == outScene_.get()) {
            outgoingContinues_ = true;
        } else if (onStage(outScene_)) {
            // Also halfway through its entry again (popped back to, an end
            // asked from there).
            outScene_->onExit();
            outgoingExitedWithThis_ = true;
        }
    }
    // Read after the outgoing scene's exit, which may have asked for another.
    CCScene* next = director ? director->nextScene() : nullptr;
    if (next == inScene_) {
        if (incomingEntered_) inScene_->onEnterTransitionDidFinish();
        incomingEntered_ = false;
        return;
    }
    // The incoming scene will not run: it leaves with the transition, also
    // halfway through its entry (an end asked from there). The director
    // enters the scene it switches to instead. One that left already (an
    // end exited it) was cleaned up then. One whose own onEnter asked for the
    // end before its base entry stays off stage.
    if (onStage(inScene_)) {
        inScene_->onExit();
        incomingAbandoned_ = true;
    }
}

void CCTransitionScene::cleanup() {
    CCScene::cleanup();
    if (givenUp_) return;
    if (sendCleanupToScene_ && outScene_ && !outgoingContinues_) outScene_->cleanup();
    // An abandoned incoming scene still holds the recipe's actions, which
    // hold this transition.
    if (incomingAbandoned_) inScene_->cleanup();
}

// --- CCTransitionSceneOriented ------------------------------------------------

bool CCTransitionSceneOriented::initWithDuration(ccTime duration, CCScene* scene, CCTransitionOrientation orientation) {
    if (!CCTransitionScene::initWithDuration(duration, scene)) return false;
    orientation_ = orientation;
    return true;
}

// --- Roto-zoom and jump-zoom -------------------------------------------------------

void CCTransitionRotoZoom::onEnter() {
    CCTransitionScene::onEnter();
    if (endedWhileEntering()) return;
    inScene_->setScale(0.001f);
    inScene_->setAnchorPoint(ccp(0.5f, 0.5f));
    if (outScene_) {
        outScene_->setScale(1.0f);
        outScene_->setAnchorPoint(ccp(0.5f, 0.5f));
    }
    ccTime half = duration_ / 2;
    CCFiniteTimeAction* rotozoom = CCSequence::actions(
        CCSpawn::actions(CCScaleBy::actionWithDuration(half, 0.001f), CCRotateBy::actionWithDuration(half, 720)),
        CCDelayTime::actionWithDuration(half));
    if (outScene_) runRecipeAction(outScene_, rotozoom);
    runRecipeAction(inScene_, CCSequence::actions(rotozoom->reverse(), callFinish(this)));
}

void CCTransitionJumpZoom::onEnter() {
    CCTransitionScene::onEnter();
    if (endedWhileEntering()) return;
    CGSize s = CCDirector::sharedDirector()->winSize();
    inScene_->setScale(0.5f);
    inScene_->setPosition(ccp(s.width, 0));
    inScene_->setAnchorPoint(ccp(0.5f, 0.5f));
    if (outScene_) outScene_->setAnchorPoint(ccp(0.5f, 0.5f));

    ccTime quarter = duration_ / 4;
    CCJumpBy* jump = CCJumpBy::actionWithDuration(quarter, ccp(-s.width, 0), s.width / 4, 2);
    // Each scene jumps with an action of its own: one object shared by both
    // sequences is started on the incoming scene in the very frame the
    // outgoing sequence gives it its last update, which would then move the
    // wrong scene and leave the incoming one without its jump.
    CCJumpBy* jumpIn = lqAutorelease(jump->copy());
    CCFiniteTimeAction* jumpZoomOut = CCSequence::actions(CCScaleTo::actionWithDuration(quarter, 0.5f), jump);
    CCFiniteTimeAction* jumpZoomIn = CCSequence::actions(jumpIn, CCScaleTo::actionWithDuration(quarter, 1.0f));
    runRecipeAction(inScene_,
                    CCSequence::actions(CCDelayTime::actionWithDuration(duration_ / 2), jumpZoomIn, callFinish(this)));
    if (outScene_) runRecipeAction(outScene_, jumpZoomOut);
}

// --- Move-in ------------------------------------------------------------------------

void CCTransitionMoveInL::onEnter() {
    CCTransitionScene::onEnter();
    if (endedWhileEntering()) return;
    initScenes();
    CCActionInterval* a = action();
    runRecipeAction(inScene_, CCSequence::actions(easeActionWithAction(a), callFinish(this)));
}

CCActionInterval* CCTransitionMoveInL::action() { return CCMoveTo::actionWithDuration(duration_, CGPointZero); }

CCActionInterval* CCTransitionMoveInL::easeActionWithAction(CCActionInterval* action) {
    return CCEaseOut::actionWithAction(action, 2.0f);
}

void CCTransitionMoveInL::initScenes() {
    CGSize s = CCDirector::sharedDirector()->winSize();
    inScene_->setPosition(ccp(-s.width, 0));
}

void CCTransitionMoveInR::initScenes() {
    CGSize s = CCDirector::sharedDirector()->winSize();
    inScene_->setPosition(ccp(s.width, 0));
}

void CCTransitionMoveInT::initScenes() {
    CGSize s = CCDirector::sharedDirector()->winSize();
    inScene_->setPosition(ccp(0, s.height));
}

void CCTransitionMoveInB::initScenes() {
    CGSize s = CCDirector::sharedDirector()->winSize();
    inScene_->setPosition(ccp(0, -s.height));
}

// --- Slide-in -----------------------------------------------------------------------

// The half-pixel overlap keeps a seam from showing between the two scenes.
static constexpr float kSlideInOverlap = 0.5f;

void CCTransitionSlideInL::onEnter() {
    CCTransitionScene::onEnter();
    if (endedWhileEntering()) return;
    initScenes();
    CCActionInterval* in = action();
    CCActionInterval* out = action();
    CCActionInterval* inAction = easeActionWithAction(in);
    if (outScene_) {
        runRecipeAction(inScene_, inAction);
        runRecipeAction(outScene_, CCSequence::actions(easeActionWithAction(out), callFinish(this)));
    } else {
        // No outgoing scene to carry the finish: the incoming one does, or
        // the transition would never hand over.
        runRecipeAction(inScene_, CCSequence::actions(inAction, callFinish(this)));
    }
}

void CCTransitionSlideInL::sceneOrder() { inSceneOnTop_ = false; }

void CCTransitionSlideInL::initScenes() {
    CGSize s = CCDirector::sharedDirector()->winSize();
    inScene_->setPosition(ccp(-(s.width - kSlideInOverlap), 0));
}

CCActionInterval* CCTransitionSlideInL::action() {
    CGSize s = CCDirector::sharedDirector()->winSize();
    return CCMoveBy::actionWithDuration(duration_, ccp(s.width - kSlideInOverlap, 0));
}

CCActionInterval* CCTransitionSlideInL::easeActionWithAction(CCActionInterval* action) {
    return CCEaseOut::actionWithAction(action, 2.0f);
}

void CCTransitionSlideInR::sceneOrder() { inSceneOnTop_ = true; }

void CCTransitionSlideInR::initScenes() {
    CGSize s = CCDirector::sharedDirector()->winSize();
    inScene_->setPosition(ccp(s.width - kSlideInOverlap, 0));
}

CCActionInterval* CCTransitionSlideInR::action() {
    CGSize s = CCDirector::sharedDirector()->winSize();
    return CCMoveBy::actionWithDuration(duration_, ccp(-(s.width - kSlideInOverlap), 0));
}

void CCTransitionSlideInT::sceneOrder() { inSceneOnTop_ = false; }

void CCTransitionSlideInT::initScenes() {
    CGSize s = CCDirector::sharedDirector()->winSize();
    inScene_->setPosition(ccp(0, s.height - kSlideInOverlap));
}

CCActionInterval* CCTransitionSlideInT::action() {
    CGSize s = CCDirector::sharedDirector()->winSize();
    return CCMoveBy::actionWithDuration(duration_, ccp(0, -(s.height - kSlideInOverlap)));
}

void CCTransitionSlideInB::sceneOrder() { inSceneOnTop_ = true; }

void CCTransitionSlideInB::initScenes() {
    CGSize s = CCDirector::sharedDirector()->winSize();
    inScene_->setPosition(ccp(0, -(s.height - kSlideInOverlap)));
}

CCActionInterval* CCTransitionSlideInB::action() {
    CGSize s = CCDirector::sharedDirector()->winSize();
    return CCMoveBy::actionWithDuration(duration_, ccp(0, s.height - kSlideInOverlap));
}

// --- Shrink-grow --------------------------------------------------------------------

void CCTransitionShrinkGrow::onEnter() {
    CCTransitionScene::onEnter();
    if (endedWhileEntering()) return;
    inScene_->setScale(0.001f);
    inScene_->setAnchorPoint(ccp(2 / 3.0f, 0.5f));
    CCActionInterval* grow = easeActionWithAction(CCScaleTo::actionWithDuration(duration_, 1.0f));
    if (outScene_) {
        outScene_->setScale(1.0f);
        outScene_->setAnchorPoint(ccp(1 / 3.0f, 0.5f));
        CCActionInterval* shrink = easeActionWithAction(CCScaleTo::actionWithDuration(duration_, 0.01f));
        runRecipeAction(inScene_, grow);
        runRecipeAction(outScene_, CCSequence::actions(shrink, callFinish(this)));
    } else {
        // As the slide-in: the incoming scene carries the finish.
        runRecipeAction(inScene_, CCSequence::actions(grow, callFinish(this)));
    }
}

CCActionInterval* CCTransitionShrinkGrow::easeActionWithAction(CCActionInterval* action) {
    return CCEaseOut::actionWithAction(action, 2.0f);
}

// --- Flips --------------------------------------------------------------------------

void CCTransitionFlipX::onEnter() {
    CCTransitionScene::onEnter();
    if (endedWhileEntering()) return;
    runFlip(this, inScene_, outScene_, horizontalFlip(orientation_), 0, 0);
}

void CCTransitionFlipY::onEnter() {
    CCTransitionScene::onEnter();
    if (endedWhileEntering()) return;
    runFlip(this, inScene_, outScene_, verticalFlip(orientation_), 90, 90);
}

void CCTransitionFlipAngular::onEnter() {
    CCTransitionScene::onEnter();
    if (endedWhileEntering()) return;
    runFlip(this, inScene_, outScene_, horizontalFlip(orientation_), -45, 45);
}

void CCTransitionZoomFlipX::onEnter() {
    CCTransitionScene::onEnter();
    if (endedWhileEntering()) return;
    runZoomFlip(this, inScene_, outScene_, horizontalFlip(orientation_), 0, 0, false);
}

void CCTransitionZoomFlipY::onEnter() {
    CCTransitionScene::onEnter();
    if (endedWhileEntering()) return;
    runZoomFlip(this, inScene_, outScene_, verticalFlip(orientation_), 90, 90, false);
}

void CCTransitionZoomFlipAngular::onEnter() {
    CCTransitionScene::onEnter();
    if (endedWhileEntering()) return;
    runZoomFlip(this, inScene_, outScene_, horizontalFlip(orientation_), -45, 45, true);
}

// --- Fade ---------------------------------------------------------------------------

bool CCTransitionFade::initWithDuration(ccTime duration, CCScene* scene, _ccColor3B color) {
    if (!CCTransitionScene::initWithDuration(duration, scene)) return false;
    color_ = ccc4(color.r, color.g, color.b, 0);
    return true;
}

bool CCTransitionFade::initWithDuration(ccTime duration, CCScene* scene) {
    return initWithDuration(duration, scene, ccBLACK);
}

void CCTransitionFade::onEnter() {
    CCTransitionScene::onEnter();
    if (endedWhileEntering()) return;
    CCLayerColor* l = CCLayerColor::layerWithColor(color_);
    inScene_->setVisible(false);
    addChild(l, 2, kCCTransitionFadeTag);
    CCNode* f = getChildByTag(kCCTransitionFadeTag);
    ccTime half = duration_ / 2;
    runRecipeAction(
        f, CCSequence::actions(CCFadeIn::actionWithDuration(half),
                               CCCallFunc::actionWithTarget(this, lq_selector(CCTransitionScene, hideOutShowIn)),
                               CCFadeOut::actionWithDuration(half), callFinish(this)));
}

void CCTransitionFade::onExit() {
    CCTransitionScene::onExit();
    // Stopped first: a fade cut short would otherwise leave its sequence,
    // which holds this transition, in the action manager for good.
    if (CCNode* layer = getChildByTag(kCCTransitionFadeTag)) layer->stopAllActions();
    removeChildByTag(kCCTransitionFadeTag, false);
}
