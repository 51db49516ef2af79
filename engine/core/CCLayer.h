// Layers: window-sized nodes that take input (CCLayer), draw a solid colour
// (CCLayerColor) or a two-colour gradient (CCLayerGradient), or show one of
// several layers at a time (CCLayerMultiplex).
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/core/CCNode.h"
#include "engine/core/CCProtocols.h"
#include "engine/core/CCTouchDelegateProtocol.h"
#include "engine/core/ccTypes.h"
#include "host/uikit/UIAccelerometer.h"

// A layer subclass may narrow the touch callbacks it is sent to those it
// overrides with this line in its class body (the dispatcher asks once, at
// registration); without it every phase is sent:
//
//     class RollingLayer : public CCLayer {
//         CC_TOUCH_CALLBACKS(RollingLayer)
//         void ccTouchesBegan(NSSet*, UIEvent*) override;
//         ...
#define CC_TOUCH_CALLBACKS(Class)                                                            \
public:                                                                                      \
    int ccStandardTouchCallbacks() const override { return ccStandardTouchBitsOf<Class>(); } \
    int ccTargetedTouchCallbacks() const override { return ccTargetedTouchBitsOf<Class>(); }

// Registers with the touch dispatcher while running with touch enabled, and
// is the accelerometer's delegate from the end of its entry transition until
// it exits while the accelerometer is enabled.
class CCLayer : public CCNode,
                public UIAccelerometerDelegate,
                public CCStandardTouchDelegate,
                public CCTargetedTouchDelegate {
public:
    template <class T = CCLayer>
    static T* node() {
        return CCNode::node<T>();
    }

    bool init() override;

    // A standard delegate at priority 0; subclasses register otherwise.
    virtual void registerWithTouchDispatcher();

    bool isAccelerometerEnabled() const { return isAccelerometerEnabled_; }
    virtual void setIsAccelerometerEnabled(bool enabled);
    bool isTouchEnabled() const { return isTouchEnabled_; }
    virtual void setIsTouchEnabled(bool enabled);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    // Claims every touch when a subclass registers as a targeted delegate
    // without its own.
    bool ccTouchBegan(UITouch* touch, UIEvent* event) override;

protected:
    ~CCLayer() override = default;

    bool isTouchEnabled_ = false;
    bool isAccelerometerEnabled_ = false;
};

// A rectangle of one colour and opacity, not premultiplied.
class CCLayerColor : public CCLayer, public CCRGBAProtocol, public CCBlendProtocol {
public:
    template <class T = CCLayerColor>
    static T* layerWithColor(_ccColor4B color, float width, float height) {
        return lqCreate<T>([&](T* l) { return l->initWithColor(color, width, height); });
    }
    template <class T = CCLayerColor>
    static T* layerWithColor(_ccColor4B color) {
        return lqCreate<T>([&](T* l) { return l->initWithColor(color); });
    }
    template <class T = CCLayerColor>
    static T* node() {
        return CCNode::node<T>();
    }

    // Width and height in points.
    virtual bool initWithColor(_ccColor4B color, float width, float height);
    // Window-sized.
    virtual bool initWithColor(_ccColor4B color);

    void setContentSize(CGSize size) override;
    void changeWidth(float width, float height);
    void changeWidth(float width);
    void changeHeight(float height);

    virtual void updateColor();
    void draw() override;

    // CCRGBAProtocol
    void setColor(_ccColor3B color) override;
    _ccColor3B color() const override { return color_; }
    GLubyte opacity() const override { return opacity_; }
    void setOpacity(GLubyte opacity) override;
    // CCBlendProtocol
    void setBlendFunc(_ccBlendFunc blendFunc) override { blendFunc_ = blendFunc; }
    _ccBlendFunc blendFunc() const override { return blendFunc_; }

    // The geometry handed to GL: pixels, and one colour per vertex, in the
    // order (0, 0), (w, 0), (0, h), (w, h).
    const _ccVertex2F* squareVertices() const { return squareVertices_; }
    const _ccColor4B* squareColors() const { return squareColors_; }

protected:
    ~CCLayerColor() override = default;

    GLubyte opacity_ = 0;
    _ccColor3B color_;
    _ccVertex2F squareVertices_[4];
    _ccColor4B squareColors_[4];
    _ccBlendFunc blendFunc_;
};

// The older name.
class CCColorLayer : public CCLayerColor {
public:
    template <class T = CCColorLayer>
    static T* layerWithColor(_ccColor4B color, float width, float height) {
        return CCLayerColor::layerWithColor<T>(color, width, height);
    }
    template <class T = CCColorLayer>
    static T* layerWithColor(_ccColor4B color) {
        return CCLayerColor::layerWithColor<T>(color);
    }
    template <class T = CCColorLayer>
    static T* node() {
        return CCNode::node<T>();
    }

protected:
    ~CCColorLayer() override = default;
};

// A gradient from the start colour (the layer colour) to the end colour along
// a direction; the layer's opacity scales both alphas.
class CCLayerGradient : public CCLayerColor {
public:
    template <class T = CCLayerGradient>
    static T* layerWithColor(_ccColor4B start, _ccColor4B end) {
        return lqCreate<T>([&](T* l) { return l->initWithColor(start, end); });
    }
    template <class T = CCLayerGradient>
    static T* layerWithColor(_ccColor4B start, _ccColor4B end, CGPoint vector) {
        return lqCreate<T>([&](T* l) { return l->initWithColor(start, end, vector); });
    }

    using CCLayerColor::initWithColor;
    // initWithColor:fadingTo: (along (0, -1)) and initWithColor:fadingTo:alongVector:.
    virtual bool initWithColor(_ccColor4B start, _ccColor4B end);
    virtual bool initWithColor(_ccColor4B start, _ccColor4B end, CGPoint vector);

    void updateColor() override;

    _ccColor3B startColor() const { return color_; }
    void setStartColor(_ccColor3B color) { setColor(color); }
    _ccColor3B endColor() const { return endColor_; }
    void setEndColor(_ccColor3B color);
    GLubyte startOpacity() const { return startOpacity_; }
    void setStartOpacity(GLubyte opacity);
    GLubyte endOpacity() const { return endOpacity_; }
    void setEndOpacity(GLubyte opacity);
    CGPoint vector() const { return vector_; }
    void setVector(CGPoint vector);
    bool compressedInterpolation() const { return compressedInterpolation_; }
    void setCompressedInterpolation(bool compressed);

protected:
    ~CCLayerGradient() override = default;

    _ccColor3B endColor_;
    GLubyte startOpacity_ = 0;
    GLubyte endOpacity_ = 0;
    CGPoint vector_;
    bool compressedInterpolation_ = false;
};

// Shows one of its layers at a time.
class CCLayerMultiplex : public CCLayer {
public:
    // layerWithLayers:, the list ending at its end or at the first null.
    template <class T = CCLayerMultiplex>
    static T* layerWithLayers(std::initializer_list<CCLayer*> layers) {
        return lqCreate<T>([&](T* m) { return m->initWithLayers(layers); });
    }

    // initWithLayers:vaList:. Shows the first layer.
    virtual bool initWithLayers(std::initializer_list<CCLayer*> layers);
    void switchTo(unsigned index);
    // As switchTo, but the multiplexer lets go of the layer shown until now.
    void switchToAndReleaseMe(unsigned index);

    unsigned enabledLayer() const { return enabledLayer_; }
    // The layer at an index; null once released.
    CCLayer* layerAt(unsigned index) const { return index < layers_.size() ? layers_[index].get() : nullptr; }

protected:
    ~CCLayerMultiplex() override = default;
    void checkSwitch(unsigned index) const;

    unsigned enabledLayer_ = 0;
    std::vector<Ref<CCLayer>> layers_;
};

// The older name.
class CCMultiplexLayer : public CCLayerMultiplex {
public:
    template <class T = CCMultiplexLayer>
    static T* layerWithLayers(std::initializer_list<CCLayer*> layers) {
        return CCLayerMultiplex::layerWithLayers<T>(layers);
    }

protected:
    ~CCMultiplexLayer() override = default;
};
