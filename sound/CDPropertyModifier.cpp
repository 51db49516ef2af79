/*
 * Drives one float property of a sound object along a curve: CDFloatInterpolator maps a fraction t
 * to a value between a start and an end, and CDPropertyModifier feeds that value to its target
 * through four virtual hooks. Each fader subclass overrides the hooks for one class and one
 * property, reaching the target through dynamic_cast. Its hooks do nothing, or read 0, when the
 * target is of another class. The caller calls modify(t) with a rising fraction, and the modifier
 * sets the end value once t reaches 1. It then stops the target if asked to.
 */
#include "sound/CDPropertyModifier.h"

#include <algorithm>
#include <cmath>

#include "sound/CDAudioManager.h"
#include "sound/CDSoundEngine.h"
#include "sound/CDSoundSource.h"

// ---- CDFloatInterpolator ----

bool CDFloatInterpolator::init(int type, float startVal, float endVal) {
    start_ = startVal;
    end_ = endVal;
    interpolationType_ = type;
    return true;
}

float CDFloatInterpolator::interpolate(float t) const {
    // Any t from 1 on gives exactly `end_`, so every curve lands on the end value whatever its
    // formula gives at 1.
    if (t >= 1.0f) return end_;
    const float delta = end_ - start_;
    switch (interpolationType_) {
        case CDInterpolationLinear: return start_ + delta * t;
        // Smoothstep 3t² − 2t³, worked in double: t = 0.25 gives 0.15625 of the span, and t = 0.5
        // gives 0.5.
        case CDInterpolationSCurve: {
            const double td = t;
            return start_ + delta * static_cast<float>(td * td * (3.0 - 2.0 * td));
        }
        case CDInterpolationExponential:
            if (end_ > start_) {
                // Rising: 2^(10(t−1)) − 0.001. At t = 0.5 this is 0.03125 − 0.001 = 0.03025 of the
                // span. Just above 0, 2^−10 ≈ 0.000977 is below 0.001, so the result goes slightly
                // negative. t = 0 is special-cased to give `start_` exactly.
                const float e = t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f;
                return start_ + delta * e;
            }
            // Falling, and also used when start equals end: 1 − 2^(−10t). At t = 0.5 this covers 1
            // − 0.03125 = 0.96875 of the span quickly.
            return start_ + delta * (1.0f - std::pow(2.0f, -10.0f * t));
        // An unknown type yields 0 rather than any value between the ends.
        default: return 0.0f;
    }
}

// ---- CDPropertyModifier ----

bool CDPropertyModifier::init(NSObject* target, int interpolationType, float startVal, float endVal) {
    target_ = target;
    startValue_ = startVal;
    endValue_ = endVal;
    // Each init makes a fresh interpolator, replacing any earlier one. The setters below assume
    // `interpolator_` is set, so init must come first.
    interpolator_ = Ref<CDFloatInterpolator>::adopt(new CDFloatInterpolator());
    interpolator_->init(interpolationType, startVal, endVal);
    stopTargetWhenComplete_ = false;
    return true;
}

void CDPropertyModifier::modify(float t) {
    if (t < 1.0f) {
        // The exponential rise dips below its start near t = 0 (a gain just
        // under 0 when fading in from silence): the target only ever gets
        // values between the two ends.
        const float lo = std::min(interpolator_->start(), interpolator_->end());
        const float hi = std::max(interpolator_->start(), interpolator_->end());
        _setTargetProperty(std::min(std::max(interpolator_->interpolate(t), lo), hi));
        return;
    }
    // The end value is set unclamped from `endValue_`, which the setters keep equal to the
    // interpolator's end.
    _setTargetProperty(endValue_);
    if (stopTargetWhenComplete_) _stopTarget();
}

void CDPropertyModifier::setStartValue(float v) {
    startValue_ = v;
    interpolator_->setStart(v);
}

void CDPropertyModifier::setEndValue(float v) {
    endValue_ = v;
    interpolator_->setEnd(v);
}

int CDPropertyModifier::interpolationType() const { return interpolator_->interpolationType(); }
void CDPropertyModifier::setInterpolationType(int type) { interpolator_->setInterpolationType(type); }

// ---- Faders ----

namespace {
// Null when the target is missing or of another class; each hook below then does nothing, or reads
// 0.
template <class T>
T* as(NSObject* target) {
    return dynamic_cast<T*>(target);
}
}  // namespace

void CDLongAudioSourceFader::_setTargetProperty(float value) {
    if (auto* t = as<CDLongAudioSource>(target_)) t->setVolume(value);
}
float CDLongAudioSourceFader::_getTargetProperty() {
    auto* t = as<CDLongAudioSource>(target_);
    return t ? t->volume() : 0.0f;
}
void CDLongAudioSourceFader::_stopTarget() {
    // Stopping a long audio source pauses it rather than stopping it.
    if (auto* t = as<CDLongAudioSource>(target_)) t->pause();
}
const std::type_info& CDLongAudioSourceFader::_allowableType() const { return typeid(CDLongAudioSource); }

void CDSoundSourceFader::_setTargetProperty(float value) {
    if (auto* t = as<CDSoundSource>(target_)) t->setGain(value);
}
float CDSoundSourceFader::_getTargetProperty() {
    auto* t = as<CDSoundSource>(target_);
    return t ? t->gain() : 0.0f;
}
void CDSoundSourceFader::_stopTarget() {
    if (auto* t = as<CDSoundSource>(target_)) t->stop();
}
const std::type_info& CDSoundSourceFader::_allowableType() const { return typeid(CDSoundSource); }

void CDSoundSourcePanner::_setTargetProperty(float value) {
    if (auto* t = as<CDSoundSource>(target_)) t->setPan(value);
}
float CDSoundSourcePanner::_getTargetProperty() {
    auto* t = as<CDSoundSource>(target_);
    return t ? t->pan() : 0.0f;
}
void CDSoundSourcePanner::_stopTarget() {
    if (auto* t = as<CDSoundSource>(target_)) t->stop();
}
const std::type_info& CDSoundSourcePanner::_allowableType() const { return typeid(CDSoundSource); }

void CDSoundSourcePitchBender::_setTargetProperty(float value) {
    if (auto* t = as<CDSoundSource>(target_)) t->setPitch(value);
}
float CDSoundSourcePitchBender::_getTargetProperty() {
    auto* t = as<CDSoundSource>(target_);
    return t ? t->pitch() : 0.0f;
}
void CDSoundSourcePitchBender::_stopTarget() {
    if (auto* t = as<CDSoundSource>(target_)) t->stop();
}
const std::type_info& CDSoundSourcePitchBender::_allowableType() const { return typeid(CDSoundSource); }

void CDSoundEngineFader::_setTargetProperty(float value) {
    if (auto* t = as<CDSoundEngine>(target_)) t->setMasterGain(value);
}
float CDSoundEngineFader::_getTargetProperty() {
    auto* t = as<CDSoundEngine>(target_);
    return t ? t->masterGain() : 0.0f;
}
void CDSoundEngineFader::_stopTarget() {
    if (auto* t = as<CDSoundEngine>(target_)) t->stopAllSounds();
}
const std::type_info& CDSoundEngineFader::_allowableType() const { return typeid(CDSoundEngine); }
