// Instant actions: duration 0, they do their work when they are started (at
// runAction itself, or when a container reaches them) and are done after
// their first step.
#pragma once

#include <functional>

#include "engine/actions/CCAction.h"
#include "engine/support/CCBlocksAdditions.h"
#include "host/foundation/SEL.h"

class CCActionInstant : public CCFiniteTimeAction {
    CC_ACTION_CLASS(CCActionInstant)
public:
    // Duration 0.
    bool init() override;
    // Same class, plain init, no tag.
    CCActionInstant* copy() const override;
    bool isDone() const override;
    void step(ccTime dt) override;
    void update(ccTime t) override;
    // A copy.
    CCActionInstant* reverse() const override;

protected:
    ~CCActionInstant() override = default;
};

class CCShow : public CCActionInstant {
    CC_ACTION_CLASS(CCShow)
public:
    void startWithTarget(CCNode* target) override;
    // A hide.
    CCActionInstant* reverse() const override;

protected:
    ~CCShow() override = default;
};

class CCHide : public CCActionInstant {
    CC_ACTION_CLASS(CCHide)
public:
    void startWithTarget(CCNode* target) override;
    // A show.
    CCActionInstant* reverse() const override;

protected:
    ~CCHide() override = default;
};

class CCToggleVisibility : public CCActionInstant {
    CC_ACTION_CLASS(CCToggleVisibility)
public:
    void startWithTarget(CCNode* target) override;

protected:
    ~CCToggleVisibility() override = default;
};

// Mirror a sprite; any other node is left alone.
class CCFlipX : public CCActionInstant {
    CC_ACTION_CLASS(CCFlipX)
public:
    template <class T = CCFlipX>
    static T* actionWithFlipX(bool flip) {
        return lqCreate<T>([&](T* a) { return a->initWithFlipX(flip); });
    }
    virtual bool initWithFlipX(bool flip);
    void startWithTarget(CCNode* target) override;
    // The opposite flag.
    CCActionInstant* reverse() const override;
    CCFlipX* copy() const override;

    bool flipX() const { return flipX_; }

protected:
    ~CCFlipX() override = default;

private:
    bool flipX_ = false;
};

class CCFlipY : public CCActionInstant {
    CC_ACTION_CLASS(CCFlipY)
public:
    template <class T = CCFlipY>
    static T* actionWithFlipY(bool flip) {
        return lqCreate<T>([&](T* a) { return a->initWithFlipY(flip); });
    }
    virtual bool initWithFlipY(bool flip);
    void startWithTarget(CCNode* target) override;
    CCActionInstant* reverse() const override;
    CCFlipY* copy() const override;

    bool flipY() const { return flipY_; }

protected:
    ~CCFlipY() override = default;

private:
    bool flipY_ = false;
};

// Puts the node at a point (in points).
class CCPlace : public CCActionInstant {
    CC_ACTION_CLASS(CCPlace)
public:
    template <class T = CCPlace>
    static T* actionWithPosition(CGPoint position) {
        return lqCreate<T>([&](T* a) { return a->initWithPosition(position); });
    }
    virtual bool initWithPosition(CGPoint position);
    CCPlace* copy() const override;
    void startWithTarget(CCNode* target) override;

    CGPoint position() const { return position_; }

protected:
    ~CCPlace() override = default;

private:
    CGPoint position_;
};

// Calls a method of a callback target, which the action keeps alive.
class CCCallFunc : public CCActionInstant {
    CC_ACTION_CLASS(CCCallFunc)
public:
    template <class T = CCCallFunc>
    static T* actionWithTarget(NSObject* target, const SEL& selector) {
        return lqCreate<T>([&](T* a) { return a->initWithTarget(target, selector); });
    }
    virtual bool initWithTarget(NSObject* target, const SEL& selector);
    // Adds the callback target's class name and the method's name.
    std::string description() const override;
    CCCallFunc* copy() const override;
    // Calls at once: the work of an instant action is done at its start.
    void startWithTarget(CCNode* target) override;
    // The method without argument.
    virtual void execute();

    NSObject* targetCallback() const { return targetCallback_; }
    void setTargetCallback(NSObject* target) { targetCallback_ = target; }
    const SEL& selector() const { return selector_; }

protected:
    ~CCCallFunc() override = default;

    Ref<NSObject> targetCallback_;
    SEL selector_;
};

// The method with one argument: the node.
class CCCallFuncN : public CCCallFunc {
    CC_ACTION_CLASS(CCCallFuncN)
public:
    template <class T = CCCallFuncN>
    static T* actionWithTarget(NSObject* target, const SEL& selector) {
        return CCCallFunc::actionWithTarget<T>(target, selector);
    }
    void execute() override;

protected:
    ~CCCallFuncN() override = default;
};

// The method with the node and a data pointer, which is not retained.
class CCCallFuncND : public CCCallFuncN {
    CC_ACTION_CLASS(CCCallFuncND)
public:
    template <class T = CCCallFuncND>
    static T* actionWithTarget(NSObject* target, const SEL& selector, void* data) {
        return lqCreate<T>([&](T* a) { return a->initWithTarget(target, selector, data); });
    }
    using CCCallFuncN::initWithTarget;
    virtual bool initWithTarget(NSObject* target, const SEL& selector, void* data);
    CCCallFuncND* copy() const override;
    void execute() override;

    // The implementation bound when the action was made.
    const SEL& callbackMethod() const { return callbackMethod_; }
    void setCallbackMethod(const SEL& method) { callbackMethod_ = method; }
    void* data() const { return data_; }

protected:
    ~CCCallFuncND() override = default;

private:
    void* data_ = nullptr;
    SEL callbackMethod_;
};

// The method with one argument: an object the action keeps alive.
class CCCallFuncO : public CCCallFunc {
    CC_ACTION_CLASS(CCCallFuncO)
public:
    template <class T = CCCallFuncO>
    static T* actionWithTarget(NSObject* target, const SEL& selector, NSObject* object) {
        return lqCreate<T>([&](T* a) { return a->initWithTarget(target, selector, object); });
    }
    using CCCallFunc::initWithTarget;
    virtual bool initWithTarget(NSObject* target, const SEL& selector, NSObject* object);
    CCCallFuncO* copy() const override;
    void execute() override;

    NSObject* object() const { return object_; }
    void setObject(NSObject* object) { object_ = object; }

protected:
    ~CCCallFuncO() override = default;

private:
    Ref<NSObject> object_;
};

// Calls a block without arguments.
class CCCallBlock : public CCActionInstant {
    CC_ACTION_CLASS(CCCallBlock)
public:
    template <class T = CCCallBlock>
    static T* actionWithBlock(std::function<void()> block) {
        return lqCreate<T>([&](T* a) { return a->initWithBlock(std::move(block)); });
    }
    virtual bool initWithBlock(std::function<void()> block);
    CCCallBlock* copy() const override;
    void startWithTarget(CCNode* target) override;
    virtual void execute();

protected:
    ~CCCallBlock() override = default;

private:
    Ref<CCBlock> block_;
};

// Calls a block given the node.
class CCCallBlockN : public CCActionInstant {
    CC_ACTION_CLASS(CCCallBlockN)
public:
    template <class T = CCCallBlockN>
    static T* actionWithBlock(std::function<void(CCNode*)> block) {
        return lqCreate<T>([&](T* a) { return a->initWithBlock(std::move(block)); });
    }
    virtual bool initWithBlock(std::function<void(CCNode*)> block);
    CCCallBlockN* copy() const override;
    void startWithTarget(CCNode* target) override;
    virtual void execute();

protected:
    ~CCCallBlockN() override = default;

private:
    Ref<CCBlock> block_;
};
