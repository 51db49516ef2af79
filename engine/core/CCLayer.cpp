#include "engine/core/CCLayer.h"

#include <GLES/gl.h>

#include <cmath>

#include "engine/core/CCDirector.h"
#include "engine/core/CCTouchDispatcher.h"
#include "engine/core/ccMacros.h"
#include "engine/support/CGPointExtension.h"
#include "host/foundation/NSException.h"
#include "host/foundation/NSLog.h"

// --- CCLayer ------------------------------------------------------------------

bool CCLayer::init() {
    if (!CCNode::init()) return false;
    anchorPoint_ = CGPointMake(0.5f, 0.5f);
    setContentSize(CCDirector::sharedDirector()->winSize());
    setIsRelativeAnchorPoint(false);
    isTouchEnabled_ = false;
    isAccelerometerEnabled_ = false;
    return true;
}

void CCLayer::registerWithTouchDispatcher() { CCTouchDispatcher::sharedDispatcher()->addStandardDelegate(this, 0); }

void CCLayer::setIsAccelerometerEnabled(bool enabled) {
    if (enabled == isAccelerometerEnabled_) return;
    isAccelerometerEnabled_ = enabled;
    if (isRunning_) UIAccelerometer::sharedAccelerometer()->setDelegate(enabled ? this : nullptr);
}

void CCLayer::setIsTouchEnabled(bool enabled) {
    if (enabled == isTouchEnabled_) return;
    isTouchEnabled_ = enabled;
    // Entering counts as running: onEnter registered (or not) before the
    // children that may flip the switch entered.
    if (!isRunning_ && !isEntering_) return;  // onEnter / onExit take care of it
    if (enabled) registerWithTouchDispatcher();
    else CCTouchDispatcher::sharedDispatcher()->removeDelegate(this);
}

void CCLayer::onEnter() {
    // Before the children enter: a child layer at the same priority goes ahead
    // of us. Not for a layer taken off stage by its own onEnter before this.
    if (isTouchEnabled_ && entryStands()) registerWithTouchDispatcher();
    CCNode::onEnter();
}

void CCLayer::onEnterTransitionDidFinish() {
    // Only while running: a layer that left as it entered would dangle there.
    if (isAccelerometerEnabled_ && isRunning_) UIAccelerometer::sharedAccelerometer()->setDelegate(this);
    CCNode::onEnterTransitionDidFinish();
}

void CCLayer::onExit() {
    if (isTouchEnabled_) CCTouchDispatcher::sharedDispatcher()->removeDelegate(this);
    if (isAccelerometerEnabled_) UIAccelerometer::sharedAccelerometer()->setDelegate(nullptr);
    CCNode::onExit();
}

bool CCLayer::ccTouchBegan(UITouch* touch, UIEvent* event) {
    (void)touch;
    (void)event;
    return true;
}

// --- CCLayerColor ---------------------------------------------------------------

bool CCLayerColor::initWithColor(_ccColor4B color, float width, float height) {
    if (!CCLayer::init()) return false;
    blendFunc_ = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    color_ = {color.r, color.g, color.b};
    opacity_ = color.a;
    for (_ccVertex2F& v : squareVertices_) v = {0, 0};
    updateColor();
    setContentSize(CGSizeMake(width, height));
    return true;
}

bool CCLayerColor::initWithColor(_ccColor4B color) {
    CGSize s = CCDirector::sharedDirector()->winSize();
    return initWithColor(color, s.width, s.height);
}

void CCLayerColor::setContentSize(CGSize size) {
    // Rewritten even when the size is unchanged; vertex 0 stays at the origin.
    const float w = size.width * CC_CONTENT_SCALE_FACTOR();
    const float h = size.height * CC_CONTENT_SCALE_FACTOR();
    squareVertices_[1].x = w;
    squareVertices_[2].y = h;
    squareVertices_[3].x = w;
    squareVertices_[3].y = h;
    CCLayer::setContentSize(size);
}

void CCLayerColor::changeWidth(float width, float height) { setContentSize(CGSizeMake(width, height)); }

void CCLayerColor::changeWidth(float width) { setContentSize(CGSizeMake(width, contentSize_.height)); }

void CCLayerColor::changeHeight(float height) { setContentSize(CGSizeMake(contentSize_.width, height)); }

void CCLayerColor::updateColor() {
    for (_ccColor4B& c : squareColors_) c = {color_.r, color_.g, color_.b, opacity_};
}

void CCLayerColor::setColor(_ccColor3B color) {
    color_ = color;
    updateColor();
}

void CCLayerColor::setOpacity(GLubyte opacity) {
    opacity_ = opacity;
    updateColor();
}

void CCLayerColor::draw() {
    CCLayer::draw();

    // Untextured: the director's default state has both on.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);

    glVertexPointer(2, GL_FLOAT, 0, squareVertices_);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, squareColors_);

    // The colours are not premultiplied, so a translucent layer blends by its own alpha.
    bool newBlend = false;
    if (blendFunc_.src != CC_BLEND_SRC || blendFunc_.dst != CC_BLEND_DST) {
        newBlend = true;
        glBlendFunc(blendFunc_.src, blendFunc_.dst);
    } else if (opacity_ != 255) {
        newBlend = true;
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    if (newBlend) glBlendFunc(CC_BLEND_SRC, CC_BLEND_DST);

    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
}

// --- CCLayerGradient --------------------------------------------------------------

bool CCLayerGradient::initWithColor(_ccColor4B start, _ccColor4B end) {
    return initWithColor(start, end, CGPointMake(0, -1));
}

bool CCLayerGradient::initWithColor(_ccColor4B start, _ccColor4B end, CGPoint vector) {
    endColor_ = {end.r, end.g, end.b};
    endOpacity_ = end.a;
    startOpacity_ = start.a;
    vector_ = vector;
    compressedInterpolation_ = true;
    // The layer's own opacity starts full; the two alphas live in the gradient.
    return CCLayerColor::initWithColor(_ccColor4B{start.r, start.g, start.b, 255});
}

void CCLayerGradient::updateColor() {
    CCLayerColor::updateColor();

    const float h = ccpLength(vector_);
    if (h == 0) return;

    const double c = std::sqrt(2.0);
    CGPoint u = CGPointMake(vector_.x / h, vector_.y / h);
    if (compressedInterpolation_) {
        // Stretches u so that the far corners reach the end colours exactly
        // (within the single-precision root 2).
        const float h2 = 1 / (std::fabs(u.x) + std::fabs(u.y));
        u = ccpMult(u, h2 * 1.4142135f);
    }

    const float opacityf = static_cast<float>(opacity_) / 255.0f;
    const _ccColor4B S = {color_.r, color_.g, color_.b, static_cast<GLubyte>(startOpacity_ * opacityf)};
    const _ccColor4B E = {endColor_.r, endColor_.g, endColor_.b, static_cast<GLubyte>(endOpacity_ * opacityf)};

    const double ux = u.x, uy = u.y;
    const double weights[4] = {
        (c + ux + uy) / (2.0 * c),  // bottom-left
        (c - ux + uy) / (2.0 * c),  // bottom-right
        (c + ux - uy) / (2.0 * c),  // top-left
        (c - ux - uy) / (2.0 * c),  // top-right
    };
    auto mix = [](GLubyte e, GLubyte s, double t) {
        // Truncated toward zero; through int so a value a hair below 0 stays defined.
        return static_cast<GLubyte>(static_cast<int>(e + (s - e) * t));
    };
    for (int i = 0; i < 4; ++i) {
        const double t = weights[i];
        squareColors_[i] = {mix(E.r, S.r, t), mix(E.g, S.g, t), mix(E.b, S.b, t), mix(E.a, S.a, t)};
    }
}

void CCLayerGradient::setEndColor(_ccColor3B color) {
    endColor_ = color;
    updateColor();
}

void CCLayerGradient::setStartOpacity(GLubyte opacity) {
    startOpacity_ = opacity;
    updateColor();
}

void CCLayerGradient::setEndOpacity(GLubyte opacity) {
    endOpacity_ = opacity;
    updateColor();
}

void CCLayerGradient::setVector(CGPoint vector) {
    vector_ = vector;
    updateColor();
}

void CCLayerGradient::setCompressedInterpolation(bool compressed) {
    compressedInterpolation_ = compressed;
    updateColor();
}

// --- CCLayerMultiplex ---------------------------------------------------------------

bool CCLayerMultiplex::initWithLayers(std::initializer_list<CCLayer*> layers) {
    if (!CCLayer::init()) return false;
    layers_.clear();
    layers_.reserve(5);
    for (CCLayer* layer : layers) {
        if (!layer) break;
        layers_.emplace_back(layer);
    }
    enabledLayer_ = 0;
    if (!layers_.empty()) addChild(layers_[0]);
    return true;
}

void CCLayerMultiplex::checkSwitch(unsigned index) const {
    // Checked before anything changes: the platform's array would raise here too.
    if (index >= layers_.size())
        NSException::raise(NSRangeException, lqFormat("layer index %u beyond %zu layers", index, layers_.size()));
    if (!layers_[index]) NSException::raise(NSInvalidArgumentException, lqFormat("layer %u was released", index));
}

void CCLayerMultiplex::switchTo(unsigned index) {
    checkSwitch(index);
    if (enabledLayer_ < layers_.size() && layers_[enabledLayer_]) removeChild(layers_[enabledLayer_], true);
    enabledLayer_ = index;
    addChild(layers_[index]);
}

void CCLayerMultiplex::switchToAndReleaseMe(unsigned index) {
    checkSwitch(index);
    if (index == enabledLayer_)
        NSException::raise(NSInvalidArgumentException, lqFormat("layer %u cannot replace itself when released", index));
    if (enabledLayer_ < layers_.size() && layers_[enabledLayer_]) {
        // Out of our list first, so that removing it as a child frees it.
        Ref<CCLayer> shown = std::move(layers_[enabledLayer_]);
        removeChild(shown, true);
    }
    enabledLayer_ = index;
    addChild(layers_[index]);
}
