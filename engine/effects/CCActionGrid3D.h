// Effects that bend a captured node as one sheet: every update recomputes the
// sheet's vertices from the grid's base mesh, so the result depends only on
// the time, the parameters and (for the shaky effect) the random draws.
#pragma once

#include <cstdint>

#include "engine/effects/CCActionGrid.h"
#include "host/quartz/CGGeometry.h"

// Sine waves in depth, travelling diagonally.
class CCWaves3D : public CCGrid3DAction {
    CC_ACTION_CLASS(CCWaves3D)
public:
    template <class T = CCWaves3D>
    static T* actionWithWaves(int32_t waves, float amplitude, ccGridSize gridSize, ccTime d) {
        return lqCreate<T>([&](T* a) { return a->initWithWaves(waves, amplitude, gridSize, d); });
    }

    using CCGridAction::initWithSize;
    virtual bool initWithWaves(int32_t waves, float amplitude, ccGridSize gridSize, ccTime d);
    CCWaves3D* copy() const override;
    void update(ccTime t) override;

    float amplitude() const { return amplitude_; }
    void setAmplitude(float amplitude) { amplitude_ = amplitude; }
    float amplitudeRate() const { return amplitudeRate_; }
    void setAmplitudeRate(float rate) override { amplitudeRate_ = rate; }

protected:
    ~CCWaves3D() override = default;

private:
    int32_t waves_ = 0;
    float amplitude_ = 0;
    float amplitudeRate_ = 0;
};

// Folds a 1 x 1 sheet about its vertical axis until it lies flipped.
class CCFlipX3D : public CCGrid3DAction {
    CC_ACTION_CLASS(CCFlipX3D)
public:
    // A 1 x 1 grid.
    template <class T = CCFlipX3D>
    static T* actionWithDuration(ccTime d) {
        return lqCreate<T>([&](T* a) { return a->initWithSize(ccg(1, 1), d); });
    }

    // A 1 x 1 grid.
    bool initWithDuration(ccTime d) override;
    // Raises "FlipX3D" for any size but 1 x 1.
    bool initWithSize(ccGridSize gridSize, ccTime d) override;
    void update(ccTime t) override;

protected:
    ~CCFlipX3D() override = default;
};

// The same about the horizontal axis.
class CCFlipY3D : public CCFlipX3D {
    CC_ACTION_CLASS(CCFlipY3D)
public:
    template <class T = CCFlipY3D>
    static T* actionWithDuration(ccTime d) {
        return CCFlipX3D::actionWithDuration<T>(d);
    }
    void update(ccTime t) override;

protected:
    ~CCFlipY3D() override = default;
};

// Raises the sheet inside a circle; computed once, and again after the centre moves.
class CCLens3D : public CCGrid3DAction {
    CC_ACTION_CLASS(CCLens3D)
public:
    template <class T = CCLens3D>
    static T* actionWithPosition(CGPoint position, float radius, ccGridSize gridSize, ccTime d) {
        return lqCreate<T>([&](T* a) { return a->initWithPosition(position, radius, gridSize, d); });
    }

    using CCGridAction::initWithSize;
    // The centre in points; the radius in pixels.
    virtual bool initWithPosition(CGPoint position, float radius, ccGridSize gridSize, ccTime d);
    CCLens3D* copy() const override;
    // A new grid is flat: the lens is computed again on it.
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

    CGPoint position() const { return position_; }
    // Acts only on a changed point: stores it and its pixel value, and recomputes.
    void setPosition(CGPoint position);
    float lensEffect() const { return lensEffect_; }
    void setLensEffect(float effect) { lensEffect_ = effect; }

protected:
    ~CCLens3D() override = default;

private:
    CGPoint position_;
    CGPoint positionInPixels_;
    float radius_ = 0;
    float lensEffect_ = 0;
    bool dirty_ = false;
};

// Rings spreading in depth from a centre, fading towards the radius.
class CCRipple3D : public CCGrid3DAction {
    CC_ACTION_CLASS(CCRipple3D)
public:
    template <class T = CCRipple3D>
    static T* actionWithPosition(CGPoint position, float radius, int32_t waves, float amplitude, ccGridSize gridSize,
                                 ccTime d) {
        return lqCreate<T>([&](T* a) { return a->initWithPosition(position, radius, waves, amplitude, gridSize, d); });
    }

    using CCGridAction::initWithSize;
    virtual bool initWithPosition(CGPoint position, float radius, int32_t waves, float amplitude, ccGridSize gridSize,
                                  ccTime d);
    CCRipple3D* copy() const override;
    void update(ccTime t) override;

    CGPoint position() const { return position_; }
    void setPosition(CGPoint position);
    float amplitude() const { return amplitude_; }
    void setAmplitude(float amplitude) { amplitude_ = amplitude; }
    float amplitudeRate() const { return amplitudeRate_; }
    void setAmplitudeRate(float rate) override { amplitudeRate_ = rate; }

protected:
    ~CCRipple3D() override = default;

private:
    CGPoint position_;
    CGPoint positionInPixels_;
    float radius_ = 0;
    int32_t waves_ = 0;
    float amplitude_ = 0;
    float amplitudeRate_ = 0;
};

// Every vertex jumps by a random whole number of pixels each update.
class CCShaky3D : public CCGrid3DAction {
    CC_ACTION_CLASS(CCShaky3D)
public:
    template <class T = CCShaky3D>
    static T* actionWithRange(int32_t range, bool shakeZ, ccGridSize gridSize, ccTime d) {
        return lqCreate<T>([&](T* a) { return a->initWithRange(range, shakeZ, gridSize, d); });
    }

    using CCGridAction::initWithSize;
    // A range of 0 or below shakes nothing.
    virtual bool initWithRange(int32_t range, bool shakeZ, ccGridSize gridSize, ccTime d);
    CCShaky3D* copy() const override;
    void update(ccTime t) override;

protected:
    ~CCShaky3D() override = default;

private:
    int32_t randrange_ = 0;
    bool shakeZ_ = false;
};

// The inner vertices sway in x and y; the border stays.
class CCLiquid : public CCGrid3DAction {
    CC_ACTION_CLASS(CCLiquid)
public:
    template <class T = CCLiquid>
    static T* actionWithWaves(int32_t waves, float amplitude, ccGridSize gridSize, ccTime d) {
        return lqCreate<T>([&](T* a) { return a->initWithWaves(waves, amplitude, gridSize, d); });
    }

    using CCGridAction::initWithSize;
    virtual bool initWithWaves(int32_t waves, float amplitude, ccGridSize gridSize, ccTime d);
    void update(ccTime t) override;
    CCLiquid* copy() const override;

    float amplitude() const { return amplitude_; }
    void setAmplitude(float amplitude) { amplitude_ = amplitude; }
    float amplitudeRate() const { return amplitudeRate_; }
    void setAmplitudeRate(float rate) override { amplitudeRate_ = rate; }

protected:
    ~CCLiquid() override = default;

private:
    int32_t waves_ = 0;
    float amplitude_ = 0;
    float amplitudeRate_ = 0;
};

// Waves across the sheet: columns sway sideways (vertical) and rows up and
// down (horizontal).
class CCWaves : public CCGrid3DAction {
    CC_ACTION_CLASS(CCWaves)
public:
    template <class T = CCWaves>
    static T* actionWithWaves(int32_t waves, float amplitude, bool horizontal, bool vertical, ccGridSize gridSize,
                              ccTime d) {
        return lqCreate<T>([&](T* a) { return a->initWithWaves(waves, amplitude, horizontal, vertical, gridSize, d); });
    }

    using CCGridAction::initWithSize;
    virtual bool initWithWaves(int32_t waves, float amplitude, bool horizontal, bool vertical, ccGridSize gridSize,
                               ccTime d);
    void update(ccTime t) override;
    CCWaves* copy() const override;

    float amplitude() const { return amplitude_; }
    void setAmplitude(float amplitude) { amplitude_ = amplitude; }
    float amplitudeRate() const { return amplitudeRate_; }
    void setAmplitudeRate(float rate) override { amplitudeRate_ = rate; }

protected:
    ~CCWaves() override = default;

private:
    int32_t waves_ = 0;
    float amplitude_ = 0;
    float amplitudeRate_ = 0;
    bool vertical_ = false;
    bool horizontal_ = false;
};

// Turns the sheet about a centre, more the farther a vertex lies from the
// grid's middle.
class CCTwirl : public CCGrid3DAction {
    CC_ACTION_CLASS(CCTwirl)
public:
    template <class T = CCTwirl>
    static T* actionWithPosition(CGPoint position, int32_t twirls, float amplitude, ccGridSize gridSize, ccTime d) {
        return lqCreate<T>([&](T* a) { return a->initWithPosition(position, twirls, amplitude, gridSize, d); });
    }

    using CCGridAction::initWithSize;
    virtual bool initWithPosition(CGPoint position, int32_t twirls, float amplitude, ccGridSize gridSize, ccTime d);
    void setPosition(CGPoint position);
    CGPoint position() const { return position_; }
    void update(ccTime t) override;
    CCTwirl* copy() const override;

    float amplitude() const { return amplitude_; }
    void setAmplitude(float amplitude) { amplitude_ = amplitude; }
    float amplitudeRate() const { return amplitudeRate_; }
    void setAmplitudeRate(float rate) override { amplitudeRate_ = rate; }

protected:
    ~CCTwirl() override = default;

private:
    CGPoint position_;
    CGPoint positionInPixels_;
    int32_t twirls_ = 0;
    float amplitude_ = 0;
    float amplitudeRate_ = 0;
};
