// Faders: drive one float property of a sound object from a start value to an
// end value along a curve. The caller supplies the elapsed fraction (elapsed
// time over duration, say) to modify() as often as it wants the property
// updated; the modifier keeps no time of its own.
#pragma once

#include <typeinfo>

#include "host/foundation/NSObject.h"
#include "sound/CDConfig.h"

class CDFloatInterpolator : public NSObject {
public:
    bool init(int type, float startVal, float endVal);
    // The value at fraction t: `end` from 1 on; t below 0 is not clamped.
    float interpolate(float t) const;

    float start() const { return start_; }
    void setStart(float v) { start_ = v; }
    float end() const { return end_; }
    void setEnd(float v) { end_ = v; }
    int interpolationType() const { return interpolationType_; }
    void setInterpolationType(int t) { interpolationType_ = t; }

protected:
    ~CDFloatInterpolator() override = default;

private:
    float start_ = 0;
    float end_ = 0;
    float lastValue_ = 0;  // unused
    int interpolationType_ = CDInterpolationLinear;
};

class CDPropertyModifier : public NSObject {
public:
    // Retains the target.
    bool init(NSObject* target, int interpolationType, float startVal, float endVal);
    // Below 1: the interpolated value; from 1 on: the end value, then the
    // target is stopped when stopTargetWhenComplete is set.
    void modify(float t);

    float startValue() const { return startValue_; }
    void setStartValue(float v);
    float endValue() const { return endValue_; }
    void setEndValue(float v);
    int interpolationType() const;
    void setInterpolationType(int type);
    bool stopTargetWhenComplete() const { return stopTargetWhenComplete_; }
    void setStopTargetWhenComplete(bool v) { stopTargetWhenComplete_ = v; }
    NSObject* target() const { return target_.get(); }

    // What the fader drives. A target of another class than the fader's is
    // left alone (and reads as 0).
    virtual void _setTargetProperty(float value) { (void)value; }
    virtual float _getTargetProperty() { return 0.0f; }
    virtual void _stopTarget() {}
    virtual const std::type_info& _allowableType() const { return typeid(NSObject); }

protected:
    ~CDPropertyModifier() override = default;

    Ref<CDFloatInterpolator> interpolator_;
    float startValue_ = 0;
    float endValue_ = 0;
    Ref<NSObject> target_;
    bool stopTargetWhenComplete_ = false;
};

// CDLongAudioSource volume; stops by pausing.
class CDLongAudioSourceFader : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const std::type_info& _allowableType() const override;

protected:
    ~CDLongAudioSourceFader() override = default;
};

// CDSoundSource gain.
class CDSoundSourceFader : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const std::type_info& _allowableType() const override;

protected:
    ~CDSoundSourceFader() override = default;
};

// CDSoundSource pan.
class CDSoundSourcePanner : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const std::type_info& _allowableType() const override;

protected:
    ~CDSoundSourcePanner() override = default;
};

// CDSoundSource pitch.
class CDSoundSourcePitchBender : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const std::type_info& _allowableType() const override;

protected:
    ~CDSoundSourcePitchBender() override = default;
};

// CDSoundEngine master gain; stops every sound.
class CDSoundEngineFader : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const std::type_info& _allowableType() const override;

protected:
    ~CDSoundEngineFader() override = default;
};
