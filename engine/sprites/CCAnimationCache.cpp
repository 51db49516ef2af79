/*
 * Keeps one shared dictionary from names to animations. The dictionary is made on the first
 * sharedAnimationCache call and dropped by purgeSharedAnimationCache, after which the next call
 * makes a fresh, empty cache.
 */
#include "engine/sprites/CCAnimationCache.h"

#include "engine/sprites/CCAnimation.h"
#include "host/foundation/NSLog.h"

namespace {

CCAnimationCache* gSharedAnimationCache = nullptr;

}  // namespace

CCAnimationCache* CCAnimationCache::sharedAnimationCache() {
    if (!gSharedAnimationCache)
        gSharedAnimationCache = lqAllocInit<CCAnimationCache>([](CCAnimationCache* c) { return c->init(); });
    return gSharedAnimationCache;
}

void CCAnimationCache::purgeSharedAnimationCache() {
    CCAnimationCache* cache = gSharedAnimationCache;
    // Cleared before the release, so no later call returns the released cache.
    gSharedAnimationCache = nullptr;
    lqRelease(cache);
}

bool CCAnimationCache::init() {
    // 20 is only a starting capacity.
    animations_ = NSMutableDictionary::dictionaryWithCapacity(20);
    return true;
}

std::string CCAnimationCache::description() const {
    return lqFormat("<%s = %p | num of animations = %u>", className().c_str(), static_cast<const void*>(this), count());
}

void CCAnimationCache::addAnimation(CCAnimation* animation, const std::string& name) {
    // An existing entry under the same name is replaced.
    animations_->setObject(animation, name);
}

void CCAnimationCache::removeAnimationByName(const std::string& name) { animations_->removeObjectForKey(name); }

CCAnimation* CCAnimationCache::animationByName(const std::string& name) const {
    return animations_->objectForKeyOfClass<CCAnimation>(name);
}
