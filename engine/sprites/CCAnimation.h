// A frame animation: sprite frames in playing order, the time each is shown
// and an optional name.
#pragma once

#include <string>

#include "engine/sprites/CCSpriteFrame.h"
#include "host/foundation/NSArray.h"
#include "host/foundation/NSObject.h"
#include "host/quartz/CGGeometry.h"

class CCTexture2D;

using CCSpriteFrameArray = NSArrayOf<CCSpriteFrame>;
using CCMutableSpriteFrameArray = NSMutableArrayOf<CCSpriteFrame>;

class CCAnimation : public NSObject {
public:
    // Factories (autoreleased). The frames given are copied into the animation's own array.
    template <class T = CCAnimation>
    static T* animation() {
        return lqCreate<T>([](T* a) { return a->init(); });
    }
    template <class T = CCAnimation>
    static T* animationWithFrames(const CCSpriteFrameArray* frames, float delay = 0) {
        return lqCreate<T>([&](T* a) { return a->initWithFrames(frames, delay); });
    }
    template <class T = CCAnimation>
    static T* animationWithName(const std::string& name) {
        return lqCreate<T>([&](T* a) { return a->initWithName(name); });
    }
    template <class T = CCAnimation>
    static T* animationWithName(const std::string& name, const CCSpriteFrameArray* frames) {
        return lqCreate<T>([&](T* a) { return a->initWithName(name, frames); });
    }
    template <class T = CCAnimation>
    static T* animationWithName(const std::string& name, float delay) {
        return lqCreate<T>([&](T* a) { return a->initWithName(name, delay); });
    }
    template <class T = CCAnimation>
    static T* animationWithName(const std::string& name, float delay, const CCSpriteFrameArray* frames) {
        return lqCreate<T>([&](T* a) { return a->initWithName(name, delay, frames); });
    }

    virtual bool init();
    virtual bool initWithFrames(const CCSpriteFrameArray* frames);
    virtual bool initWithFrames(const CCSpriteFrameArray* frames, float delay);
    virtual bool initWithName(const std::string& name);
    virtual bool initWithName(const std::string& name, const CCSpriteFrameArray* frames);
    virtual bool initWithName(const std::string& name, float delay);
    virtual bool initWithName(const std::string& name, float delay, const CCSpriteFrameArray* frames);

    std::string description() const override;

    void addFrame(CCSpriteFrame* frame);
    // The whole image from the texture cache; a missing image gives a frame
    // without texture and with a zero rect.
    void addFrameWithFilename(const std::string& file);
    // Rect in points.
    void addFrameWithTexture(CCTexture2D* texture, CGRect rect);

    // Empty when none was given.
    const std::string& name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    float delay() const { return delay_; }
    void setDelay(float delay) { delay_ = delay; }
    CCMutableSpriteFrameArray* frames() const { return frames_; }
    // Keeps the array given (null: a new empty one).
    void setFrames(CCMutableSpriteFrameArray* frames);

protected:
    ~CCAnimation() override = default;

    std::string name_;
    float delay_ = 0;
    Ref<CCMutableSpriteFrameArray> frames_;
};
