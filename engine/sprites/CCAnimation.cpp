/*
 * Holds an animation's frames in playing order, the delay for each frame and a name. Every
 * initialiser copies the frames it is given into a fresh mutable array that the animation owns, so
 * later changes to the caller's array do not reach it. setFrames, by contrast, keeps the array it
 * is passed. Frames added later are appended, whether given directly, by file or by texture and
 * rect.
 */
#include "engine/sprites/CCAnimation.h"

#include "engine/textures/CCTexture2D.h"
#include "engine/textures/CCTextureCache.h"
#include "host/foundation/NSLog.h"

namespace {

// The animation's own array: the frames given are copied, never shared.
CCMutableSpriteFrameArray* ownCopy(const CCSpriteFrameArray* frames) {
    CCMutableSpriteFrameArray* own = CCMutableSpriteFrameArray::array();
    // With null frames the animation starts with an empty array.
    if (frames)
        for (CCSpriteFrame* f : *frames) own->addObject(f);
    return own;
}

}  // namespace

// Gives no frames and a zero delay.
bool CCAnimation::init() { return initWithFrames(nullptr, 0); }

bool CCAnimation::initWithFrames(const CCSpriteFrameArray* frames) { return initWithFrames(frames, 0); }

bool CCAnimation::initWithFrames(const CCSpriteFrameArray* frames, float delay) {
    delay_ = delay;
    frames_ = ownCopy(frames);
    // Cleared so that reinitialising an animation drops any earlier name.
    name_.clear();
    return true;
}

bool CCAnimation::initWithName(const std::string& name) { return initWithName(name, 0, nullptr); }

bool CCAnimation::initWithName(const std::string& name, const CCSpriteFrameArray* frames) {
    return initWithName(name, 0, frames);
}

bool CCAnimation::initWithName(const std::string& name, float delay) { return initWithName(name, delay, nullptr); }

bool CCAnimation::initWithName(const std::string& name, float delay, const CCSpriteFrameArray* frames) {
    delay_ = delay;
    name_ = name;
    frames_ = ownCopy(frames);
    return true;
}

std::string CCAnimation::description() const {
    return lqFormat("<%s = %p | frames=%u, delay:%f>", className().c_str(), static_cast<const void*>(this),
                    frames_ ? frames_->count() : 0u, static_cast<double>(delay_));
}

void CCAnimation::addFrame(CCSpriteFrame* frame) {
    // A null frame is ignored.
    if (frame) frames_->addObject(frame);
}

void CCAnimation::addFrameWithFilename(const std::string& file) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(file);
    CGRect rect = CGRectZero;
    // The frame covers the whole image in points; a missing texture leaves the rect at zero.
    if (texture) rect.size = texture->contentSize();
    addFrame(CCSpriteFrame::frameWithTexture(texture, rect));
}

void CCAnimation::addFrameWithTexture(CCTexture2D* texture, CGRect rect) {
    addFrame(CCSpriteFrame::frameWithTexture(texture, rect));
}

void CCAnimation::setFrames(CCMutableSpriteFrameArray* frames) {
    // Null is replaced, so frames_ is not null after a set.
    frames_ = frames ? frames : CCMutableSpriteFrameArray::array();
}
