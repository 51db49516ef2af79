// The shared table of named frame animations.
#pragma once

#include <cstdint>
#include <string>

#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSObject.h"

class CCAnimation;

class CCAnimationCache : public NSObject {
public:
    // Made on first use.
    static CCAnimationCache* sharedAnimationCache();
    // Releases the shared cache; animations held elsewhere survive.
    static void purgeSharedAnimationCache();

    virtual bool init();
    std::string description() const override;

    // Replaces an animation of the same name; a null animation raises.
    void addAnimation(CCAnimation* animation, const std::string& name);
    void removeAnimationByName(const std::string& name);
    // Null when none is stored under the name.
    CCAnimation* animationByName(const std::string& name) const;

    uint32_t count() const { return animations_ ? animations_->count() : 0; }

protected:
    ~CCAnimationCache() override = default;

    Ref<NSMutableDictionary> animations_;
};
