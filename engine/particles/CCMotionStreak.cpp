/*
 * Builds a streak node around a ribbon child and, through an update scheduled in init, feeds the
 * ribbon the node's world position each frame. Texture and blend calls go to the ribbon and do
 * nothing when it is missing.
 */
#include "engine/particles/CCMotionStreak.h"

#include "engine/support/CGPointExtension.h"

CCMotionStreak* CCMotionStreak::streakWithFade(float fade, float minSeg, const std::string& image, float width,
                                               float length, _ccColor4B color) {
    return lqCreate<CCMotionStreak>(
        [&](CCMotionStreak* s) { return s->initWithFade(fade, minSeg, image, width, length, color); });
}

bool CCMotionStreak::initWithFade(float fade, float minSeg, const std::string& image, float width, float length,
                                  _ccColor4B color) {
    if (!CCNode::init()) return false;
    segThreshold_ = minSeg;
    width_ = width;
    lastLocation_ = CGPointZero;
    ribbon_ = CCRibbon::ribbonWithWidth(width_, image, length, color, fade);
    // A failed ribbon leaves ribbon_ null, which is why the texture and blend accessors check it.
    if (!ribbon_) return false;
    addChild(ribbon_);
    // An interval of 0: every frame.
    schedule(SEL("update", &CCMotionStreak::update), 0);
    return true;
}

void CCMotionStreak::update(ccTime dt) {
    CGPoint location = convertToWorldSpace(CGPointZero);
    // The ribbon's points are in world coordinates: undo our own movement.
    ribbon_->setPosition(ccp(-location.x, -location.y));
    // Example with minSeg 3: a move from (0,0) to (2,2) has length 2.83 and adds nothing, while
    // (3,3) gives 4.24, adds a point and becomes the new reference.
    if (ccpLength(ccpSub(lastLocation_, location)) > segThreshold_) {
        ribbon_->addPointAt(location, width_);
        lastLocation_ = location;
    }
    ribbon_->update(dt);
}

void CCMotionStreak::setTexture(CCTexture2D* texture) {
    if (ribbon_) ribbon_->setTexture(texture);
}

// With no ribbon this answers {0, 0}.
_ccBlendFunc CCMotionStreak::blendFunc() const { return ribbon_ ? ribbon_->blendFunc() : _ccBlendFunc{0, 0}; }

void CCMotionStreak::setBlendFunc(_ccBlendFunc blendFunc) {
    if (ribbon_) ribbon_->setBlendFunc(blendFunc);
}
