// Scene transitions: a scene that stands in as the director's running scene
// while one scene takes the place of another. It holds the outgoing scene (the
// running one when it was made) and the incoming scene, draws both, animates
// them with ordinary actions and, when they are done, hands the director over
// to the incoming scene. Touch dispatch is off from the moment a transition is
// made until it hands over (or until it exits, or the director switches to a
// plain scene instead, whichever comes first).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/actions/CCAction.h"
#include "engine/core/CCScene.h"
#include "engine/core/ccTypes.h"

class CCActionInterval;

// Only 0 and 1 are told apart; the horizontal and vertical flips read them
// differently.
using CCTransitionOrientation = int32_t;
inline constexpr CCTransitionOrientation kCCTransitionLeftNearer = 0;
inline constexpr CCTransitionOrientation kCCTransitionRightNearer = 1;
inline constexpr CCTransitionOrientation kCCTransitionUpNearer = 0;
inline constexpr CCTransitionOrientation kCCTransitionDownNearer = 1;

// Tag of the colour layer the fade (and the cross-fade) put on the transition.
inline constexpr int kCCTransitionFadeTag = static_cast<int>(0xFADEFADEu);

// Transitions that wrap the action moving their scenes in an ease.
class CCTransitionEaseScene {
public:
    virtual ~CCTransitionEaseScene() = default;
    // A new autoreleased action around the given one (or the action itself).
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action) = 0;
};

// Gives a transition class its own factory, so that
// `CCTransitionRotoZoom::transitionWithDuration(d, scene)` makes a roto-zoom.
#define CC_TRANSITION_CLASS(Class)                                                      \
public:                                                                                 \
    template <class T = Class>                                                          \
    static T* transitionWithDuration(ccTime duration, CCScene* scene) {                 \
        return lqCreate<T>([&](T* t) { return t->initWithDuration(duration, scene); }); \
    }

class CCTransitionScene : public CCScene {
    CC_TRANSITION_CLASS(CCTransitionScene)
public:
    // Refuses a null incoming scene, the director's running scene itself and
    // a transition.
    virtual bool initWithDuration(ccTime duration, CCScene* scene);
    // Sets inSceneOnTop_; YES here. Called from the initialiser.
    virtual void sceneOrder();
    // The lower scene, then the upper one; the transition's children after.
    void draw() override;
    // Resets both scenes and schedules the hand-over.
    virtual void finish();
    // Hands the director over to the incoming scene (a timer's callback).
    virtual void setNewScene(ccTime dt);
    virtual void hideOutShowIn();

    void onEnter() override;
    void onExit() override;
    void cleanup() override;

    bool isTransitionScene() const override { return true; }
    bool takesOverExitOf(const CCScene* scene) const override { return scene && scene == outScene_.get(); }

    // Runs one action of the recipe on a scene, the transition or one of its
    // children; a transition cut short stops it.
    CCAction* runRecipeAction(CCNode* node, CCAction* action);

    CCScene* inScene() const { return inScene_; }
    CCScene* outScene() const { return outScene_; }
    ccTime duration() const { return duration_; }
    bool isInSceneOnTop() const { return inSceneOnTop_; }
    bool sendCleanupToScene() const { return sendCleanupToScene_; }

protected:
    ~CCTransitionScene() override = default;

    // After the base onEnter: an end asked during that entry (its own, or a
    // scene's it brought on) ended this transition, so a subclass sets up and
    // runs nothing.
    bool endedWhileEntering() const { return !isRunning_; }

    Ref<CCScene> inScene_;
    Ref<CCScene> outScene_;  // null when the director had no running scene
    ccTime duration_ = 0;
    bool inSceneOnTop_ = false;
    bool sendCleanupToScene_ = false;

private:
    // Stops what the recipe still runs and, unless finish has reset the
    // scenes, gives them back whole.
    void endRecipe();
    // Hands `scene`, one of this running transition's scenes, to the
    // transition that replaces this one; returns the other scene, which
    // becomes that one's outgoing scene. This transition ends as a node, leaving
    // both scenes running.
    CCScene* giveUpTo(CCScene* scene);
    // The outgoing scene visible, at the anchor it had before the recipe.
    void showOutgoingWhole();
    // Puts a scene back as it was before the recipe.
    void restoreScene(CCScene* scene, CGPoint anchor);

    std::vector<Ref<CCAction>> recipe_;
    CGPoint inAnchor_ = {0, 0};
    CGPoint outAnchor_ = {0, 0};
    bool finished_ = false;
    // Ended by a transition that took over one of its scenes.
    bool givenUp_ = false;
    // The incoming scene was entered by this transition (or by the one it
    // took it from) and waits for its onEnterTransitionDidFinish.
    bool incomingEntered_ = false;
    // The outgoing scene left with this transition (pushed over): it comes
    // back with it.
    bool outgoingExitedWithThis_ = false;
    // The director went back to the outgoing scene: it keeps running.
    bool outgoingContinues_ = false;
    // The director's cleanup flag when this transition was entered: how it was
    // put in, for an exit that comes before the hand-over.
    bool cleanupFlagAtEntry_ = false;
    bool handedOver_ = false;
    // Exited once already: the outgoing scene was exited with it.
    bool hasExited_ = false;
    // Exited while the director switched to a scene other than the incoming
    // one: the incoming scene was exited and is left to be cleaned up.
    bool incomingAbandoned_ = false;
};

// A transition with an orientation (the flips).
class CCTransitionSceneOriented : public CCTransitionScene {
    CC_TRANSITION_CLASS(CCTransitionSceneOriented)
public:
    template <class T = CCTransitionSceneOriented>
    static T* transitionWithDuration(ccTime duration, CCScene* scene, CCTransitionOrientation orientation) {
        return lqCreate<T>([&](T* t) { return t->initWithDuration(duration, scene, orientation); });
    }
    using CCTransitionScene::initWithDuration;
    virtual bool initWithDuration(ccTime duration, CCScene* scene, CCTransitionOrientation orientation);

    CCTransitionOrientation orientation() const { return orientation_; }

protected:
    ~CCTransitionSceneOriented() override = default;

    CCTransitionOrientation orientation_ = 0;
};

// The incoming scene grows and turns in after the outgoing one shrank away turning.
class CCTransitionRotoZoom : public CCTransitionScene {
    CC_TRANSITION_CLASS(CCTransitionRotoZoom)
public:
    void onEnter() override;

protected:
    ~CCTransitionRotoZoom() override = default;
};

// The outgoing scene shrinks and jumps away, the incoming one jumps in and grows.
class CCTransitionJumpZoom : public CCTransitionScene {
    CC_TRANSITION_CLASS(CCTransitionJumpZoom)
public:
    void onEnter() override;

protected:
    ~CCTransitionJumpZoom() override = default;
};

// The incoming scene moves in from the left over the outgoing one.
class CCTransitionMoveInL : public CCTransitionScene, public CCTransitionEaseScene {
    CC_TRANSITION_CLASS(CCTransitionMoveInL)
public:
    void onEnter() override;
    // A new autoreleased move of the incoming scene to (0, 0).
    virtual CCActionInterval* action();
    // CCEaseOut, rate 2.
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
    // Places the incoming scene where it starts.
    virtual void initScenes();

protected:
    ~CCTransitionMoveInL() override = default;
};

class CCTransitionMoveInR : public CCTransitionMoveInL {
    CC_TRANSITION_CLASS(CCTransitionMoveInR)
public:
    void initScenes() override;

protected:
    ~CCTransitionMoveInR() override = default;
};

class CCTransitionMoveInT : public CCTransitionMoveInL {
    CC_TRANSITION_CLASS(CCTransitionMoveInT)
public:
    void initScenes() override;

protected:
    ~CCTransitionMoveInT() override = default;
};

class CCTransitionMoveInB : public CCTransitionMoveInL {
    CC_TRANSITION_CLASS(CCTransitionMoveInB)
public:
    void initScenes() override;

protected:
    ~CCTransitionMoveInB() override = default;
};

// Both scenes slide by one window width, the incoming one from the left.
class CCTransitionSlideInL : public CCTransitionScene, public CCTransitionEaseScene {
    CC_TRANSITION_CLASS(CCTransitionSlideInL)
public:
    void onEnter() override;
    // NO: the incoming scene is drawn under the outgoing one.
    void sceneOrder() override;
    virtual void initScenes();
    // A new autoreleased move by the slide's distance.
    virtual CCActionInterval* action();
    // CCEaseOut, rate 2.
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;

protected:
    ~CCTransitionSlideInL() override = default;
};

class CCTransitionSlideInR : public CCTransitionSlideInL {
    CC_TRANSITION_CLASS(CCTransitionSlideInR)
public:
    void sceneOrder() override;
    void initScenes() override;
    CCActionInterval* action() override;

protected:
    ~CCTransitionSlideInR() override = default;
};

class CCTransitionSlideInT : public CCTransitionSlideInL {
    CC_TRANSITION_CLASS(CCTransitionSlideInT)
public:
    void sceneOrder() override;
    void initScenes() override;
    CCActionInterval* action() override;

protected:
    ~CCTransitionSlideInT() override = default;
};

class CCTransitionSlideInB : public CCTransitionSlideInL {
    CC_TRANSITION_CLASS(CCTransitionSlideInB)
public:
    void sceneOrder() override;
    void initScenes() override;
    CCActionInterval* action() override;

protected:
    ~CCTransitionSlideInB() override = default;
};

// The outgoing scene shrinks towards the left third while the incoming one
// grows from the right third.
class CCTransitionShrinkGrow : public CCTransitionScene, public CCTransitionEaseScene {
    CC_TRANSITION_CLASS(CCTransitionShrinkGrow)
public:
    void onEnter() override;
    // CCEaseOut, rate 2.
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;

protected:
    ~CCTransitionShrinkGrow() override = default;
};

// The flips turn the scenes' cameras: the outgoing scene over the first half,
// the incoming one over the second.
#define CC_TRANSITION_FLIP_CLASS(Class)                                                                          \
    class Class : public CCTransitionSceneOriented {                                                             \
        CC_TRANSITION_CLASS(Class)                                                                               \
    public:                                                                                                      \
        template <class T = Class>                                                                               \
        static T* transitionWithDuration(ccTime duration, CCScene* scene, CCTransitionOrientation orientation) { \
            return CCTransitionSceneOriented::transitionWithDuration<T>(duration, scene, orientation);           \
        }                                                                                                        \
        void onEnter() override;                                                                                 \
                                                                                                                 \
    protected:                                                                                                   \
        ~Class() override = default;                                                                             \
    };

CC_TRANSITION_FLIP_CLASS(CCTransitionFlipX)
CC_TRANSITION_FLIP_CLASS(CCTransitionFlipY)
CC_TRANSITION_FLIP_CLASS(CCTransitionFlipAngular)
CC_TRANSITION_FLIP_CLASS(CCTransitionZoomFlipX)
CC_TRANSITION_FLIP_CLASS(CCTransitionZoomFlipY)
CC_TRANSITION_FLIP_CLASS(CCTransitionZoomFlipAngular)

#undef CC_TRANSITION_FLIP_CLASS

// Fades to a colour over the first half and back over the second; the scenes
// swap visibility at the middle, under the opaque colour.
class CCTransitionFade : public CCTransitionScene {
    CC_TRANSITION_CLASS(CCTransitionFade)
public:
    template <class T = CCTransitionFade>
    static T* transitionWithDuration(ccTime duration, CCScene* scene, _ccColor3B color) {
        return lqCreate<T>([&](T* t) { return t->initWithDuration(duration, scene, color); });
    }
    virtual bool initWithDuration(ccTime duration, CCScene* scene, _ccColor3B color);
    // Black.
    bool initWithDuration(ccTime duration, CCScene* scene) override;
    void onEnter() override;
    void onExit() override;

    // r, g, b from the caller; a stays 0.
    _ccColor4B color() const { return color_; }

protected:
    ~CCTransitionFade() override = default;

    _ccColor4B color_;
};
