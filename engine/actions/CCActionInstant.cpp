/*
 * Implements the instant actions, which have duration 0 and report done at all times. A step calls
 * update(1) once, but the visible effect happens in startWithTarget: showing, hiding or toggling a
 * node, flipping a sprite, placing a node, or calling a selector or block. Copies rebuild the same
 * class from the stored fields. Show, hide and the flips reverse to the opposite action. Each
 * callback holds a local reference for the length of the call.
 */
#include "engine/actions/CCActionInstant.h"

#include <cstdio>

#include "engine/sprites/CCSprite.h"

// ---------------------------------------------------------------------------
// CCActionInstant

bool CCActionInstant::init() {
    if (!CCFiniteTimeAction::init()) return false;
    // Set after the base init, so the instant's duration is 0 whatever that init left.
    duration_ = 0;
    return true;
}

CCActionInstant* CCActionInstant::copy() const {
    return ccNewLike<CCActionInstant>(this, [](CCActionInstant* a) { return a->init(); });
}

// Done whether or not step has run.
bool CCActionInstant::isDone() const { return true; }

void CCActionInstant::step(ccTime dt) {
    (void)dt;
    // dt is ignored; update gets 1, the end of the action, and does nothing at this level.
    update(1);
}

void CCActionInstant::update(ccTime t) { (void)t; }

// A plain instant action is its own reverse, returned as an autoreleased copy.
CCActionInstant* CCActionInstant::reverse() const { return lqAutorelease(copy()); }

// ---------------------------------------------------------------------------
// Visibility

void CCShow::startWithTarget(CCNode* target) {
    CCActionInstant::startWithTarget(target);
    if (target) target->setVisible(true);
}

CCActionInstant* CCShow::reverse() const { return CCHide::action(); }

void CCHide::startWithTarget(CCNode* target) {
    CCActionInstant::startWithTarget(target);
    if (target) target->setVisible(false);
}

CCActionInstant* CCHide::reverse() const { return CCShow::action(); }

void CCToggleVisibility::startWithTarget(CCNode* target) {
    CCActionInstant::startWithTarget(target);
    // Relative to the visibility at start, so running it twice restores the node.
    if (target) target->setVisible(!target->visible());
}

// ---------------------------------------------------------------------------
// Flips

bool CCFlipX::initWithFlipX(bool flip) {
    if (!CCActionInstant::init()) return false;
    flipX_ = flip;
    return true;
}

void CCFlipX::startWithTarget(CCNode* target) {
    CCActionInstant::startWithTarget(target);
    // The cast fails for a null target or a node that is not a sprite, which is then left
    // unchanged.
    if (auto* sprite = dynamic_cast<CCSprite*>(target)) sprite->setFlipX(flipX_);
}

// The reverse sets the opposite flag; it does not restore the sprite's earlier state.
CCActionInstant* CCFlipX::reverse() const { return CCFlipX::actionWithFlipX(!flipX_); }

CCFlipX* CCFlipX::copy() const {
    return ccNewLike<CCFlipX>(this, [&](CCFlipX* a) { return a->initWithFlipX(flipX_); });
}

bool CCFlipY::initWithFlipY(bool flip) {
    if (!CCActionInstant::init()) return false;
    flipY_ = flip;
    return true;
}

void CCFlipY::startWithTarget(CCNode* target) {
    CCActionInstant::startWithTarget(target);
    if (auto* sprite = dynamic_cast<CCSprite*>(target)) sprite->setFlipY(flipY_);
}

CCActionInstant* CCFlipY::reverse() const { return CCFlipY::actionWithFlipY(!flipY_); }

CCFlipY* CCFlipY::copy() const {
    return ccNewLike<CCFlipY>(this, [&](CCFlipY* a) { return a->initWithFlipY(flipY_); });
}

// ---------------------------------------------------------------------------
// CCPlace

bool CCPlace::initWithPosition(CGPoint position) {
    if (!CCActionInstant::init()) return false;
    position_ = position;
    return true;
}

CCPlace* CCPlace::copy() const {
    return ccNewLike<CCPlace>(this, [&](CCPlace* a) { return a->initWithPosition(position_); });
}

void CCPlace::startWithTarget(CCNode* target) {
    CCActionInstant::startWithTarget(target);
    // Null targets are skipped.
    if (target) target->setPosition(position_);
}

// ---------------------------------------------------------------------------
// Call-function family

bool CCCallFunc::initWithTarget(NSObject* target, const SEL& selector) {
    if (!CCActionInstant::init()) return false;
    // Held by Ref, which keeps the callback target alive as long as the action.
    targetCallback_ = target;
    selector_ = selector;
    return true;
}

std::string CCCallFunc::description() const {
    char buf[64];
    // snprintf bounds the write to the 64-byte buffer and cuts off any longer text.
    std::snprintf(buf, sizeof buf, "%p | Tag = %d", static_cast<const void*>(this), tag_);
    // A null callback target is shown as "(null)".
    return "<" + className() + " = " + buf +
           " | target = " + (targetCallback_ ? targetCallback_->className() : std::string("(null)")) +
           " | selector = " + selector_.name() + ">";
}

CCCallFunc* CCCallFunc::copy() const {
    // The copy calls the same target object with the same selector.
    return ccNewLike<CCCallFunc>(this, [&](CCCallFunc* a) { return a->initWithTarget(targetCallback_, selector_); });
}

void CCCallFunc::startWithTarget(CCNode* target) {
    CCActionInstant::startWithTarget(target);
    // execute is virtual, so each argument form runs from this one start.
    execute();
}

void CCCallFunc::execute() {
    // Held for the call: the callback may drop the last other reference to it.
    Ref<NSObject> callee = targetCallback_;
    selector_(callee);
}

void CCCallFuncN::execute() {
    Ref<NSObject> callee = targetCallback_;
    // Passes target_, the action's node, after the callback target.
    selector_(callee, target_);
}

bool CCCallFuncND::initWithTarget(NSObject* target, const SEL& selector, void* data) {
    if (!CCCallFunc::initWithTarget(target, selector)) return false;
    data_ = data;
    // execute uses callbackMethod_, so setCallbackMethod changes the call without touching
    // selector_.
    callbackMethod_ = selector;
    return true;
}

CCCallFuncND* CCCallFuncND::copy() const {
    // Rebuilt from selector_, so a method set later with setCallbackMethod does not carry over to
    // the copy.
    return ccNewLike<CCCallFuncND>(
        this, [&](CCCallFuncND* a) { return a->initWithTarget(targetCallback_, selector_, data_); });
}

void CCCallFuncND::execute() {
    Ref<NSObject> callee = targetCallback_;
    callbackMethod_(callee, target_, data_);
}

bool CCCallFuncO::initWithTarget(NSObject* target, const SEL& selector, NSObject* object) {
    if (!CCCallFunc::initWithTarget(target, selector)) return false;
    object_ = object;
    return true;
}

CCCallFuncO* CCCallFuncO::copy() const {
    return ccNewLike<CCCallFuncO>(
        this, [&](CCCallFuncO* a) { return a->initWithTarget(targetCallback_, selector_, object_); });
}

void CCCallFuncO::execute() {
    Ref<NSObject> callee = targetCallback_;
    // The argument object is held for the call as well.
    Ref<NSObject> object = object_;
    selector_(callee, object);
}

// ---------------------------------------------------------------------------
// Blocks

bool CCCallBlock::initWithBlock(std::function<void()> block) {
    if (!CCActionInstant::init()) return false;
    block_ = CCBlock::blockWithCallback(std::move(block));
    return true;
}

CCCallBlock* CCCallBlock::copy() const {
    return ccNewLike<CCCallBlock>(this, [&](CCCallBlock* a) {
        // Skips initWithBlock, so the copy shares the same CCBlock instead of wrapping the
        // function again.
        if (!a->CCActionInstant::init()) return false;
        a->block_ = block_;
        return true;
    });
}

void CCCallBlock::startWithTarget(CCNode* target) {
    CCActionInstant::startWithTarget(target);
    execute();
}

void CCCallBlock::execute() {
    // A local reference keeps the block alive during the call; a null block_ is skipped.
    Ref<CCBlock> block = block_;
    if (block) block->ccCallbackBlock();
}

bool CCCallBlockN::initWithBlock(std::function<void(CCNode*)> block) {
    if (!CCActionInstant::init()) return false;
    // An empty function leaves block_ null, so execute then does nothing.
    if (block)
        block_ = CCBlock::blockWithCallback(
            CCBlock::Callback([b = std::move(block)](NSObject* node) { b(static_cast<CCNode*>(node)); }));
    else block_ = nullptr;
    return true;
}

CCCallBlockN* CCCallBlockN::copy() const {
    return ccNewLike<CCCallBlockN>(this, [&](CCCallBlockN* a) {
        if (!a->CCActionInstant::init()) return false;
        // The copy shares the block, like CCCallBlock's copy.
        a->block_ = block_;
        return true;
    });
}

void CCCallBlockN::startWithTarget(CCNode* target) {
    CCActionInstant::startWithTarget(target);
    execute();
}

void CCCallBlockN::execute() {
    Ref<CCBlock> block = block_;
    if (block) block->ccCallbackBlockWithSender(target_);
}
