/*
 * Implements the ease actions, each of which wraps one inner interval action. Start and stop are
 * forwarded to the inner action, and each update reshapes the elapsed fraction t with a curve
 * before passing it on. Rate, elastic and bounce forms share helpers or a parameter through
 * intermediate classes. Copy rebuilds the same class around a copy of the inner action. Reverse
 * rebuilds around the inner action's reverse, swapping the in and out forms where both exist.
 * Every path checks for a null inner action.
 */
#include "engine/actions/CCActionEase.h"

#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
// The back curves' overshoot, and the larger one of the in-out form.
constexpr float kBack = 1.70158f;
// About 2.595; used only by the in-out back curve.
constexpr float kBackInOut = kBack * 1.525f;

// Tolerates null, so an ease built without an inner action still reverses, into an ease with no
// inner action.
CCActionInterval* reverseOf(const CCActionInterval* a) { return a ? a->reverse() : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// CCActionEase

bool CCActionEase::initWithAction(CCActionInterval* action) {
    // A null action still initializes, with duration 0; start, stop and update then skip the inner
    // calls.
    if (!CCActionInterval::initWithDuration(action ? action->duration() : 0)) return false;
    // Stored only after the base init succeeds, so a failed init leaves other_ as it was.
    other_ = action;
    return true;
}

CCActionEase* CCActionEase::copy() const {
    // copy() hands back a new object that adopt takes over; inner keeps it alive until
    // initWithAction has stored it in the new ease.
    Ref<CCActionInterval> inner = Ref<CCActionInterval>::adopt(other_ ? other_->copy() : nullptr);
    return ccNewLike<CCActionEase>(this, [&](CCActionEase* e) { return e->initWithAction(inner); });
}

void CCActionEase::startWithTarget(CCNode* target) {
    // The ease starts first, then the inner action on the same target.
    CCActionInterval::startWithTarget(target);
    if (other_) other_->startWithTarget(target);
}

void CCActionEase::stop() {
    // The inner action stops before the ease, the reverse of the start order.
    if (other_) other_->stop();
    CCActionInterval::stop();
}

void CCActionEase::update(ccTime t) {
    // Passes t unchanged, which makes the plain ease linear; the curve subclasses call this with
    // their reshaped value.
    if (other_) other_->update(t);
}

CCActionInterval* CCActionEase::reverse() const {
    // The reverse is passed straight in, not adopted as in copy.
    CCActionInterval* inner = reverseOf(other_);
    return ccAutoNewLike<CCActionEase>(this, [&](CCActionEase* e) { return e->initWithAction(inner); });
}

// ---------------------------------------------------------------------------
// Rate eases

bool CCEaseRateAction::initWithAction(CCActionInterval* action, float rate) {
    if (!CCActionEase::initWithAction(action)) return false;
    rate_ = rate;
    return true;
}

CCEaseRateAction* CCEaseRateAction::copy() const {
    Ref<CCActionInterval> inner = Ref<CCActionInterval>::adopt(other_ ? other_->copy() : nullptr);
    // The copy keeps rate_.
    return ccNewLike<CCEaseRateAction>(this, [&](CCEaseRateAction* e) { return e->initWithAction(inner, rate_); });
}

CCActionInterval* CCEaseRateAction::reverse() const {
    CCActionInterval* inner = reverseOf(other_);
    // Rate 2 becomes 0.5, so an ease-in sending t^2 reverses to one sending t^0.5.
    return ccAutoNewLike<CCEaseRateAction>(this,
                                           [&](CCEaseRateAction* e) { return e->initWithAction(inner, 1 / rate_); });
}

// t = 0.5, rate 2 sends 0.25.
void CCEaseIn::update(ccTime t) { CCActionEase::update(powf(t, rate_)); }

// t = 0.25, rate 2 sends 0.5.
void CCEaseOut::update(ccTime t) { CCActionEase::update(powf(t, 1 / rate_)); }

void CCEaseInOut::update(ccTime t) {
    // u runs over 0..2, so each half of the action gets a full 0..1 curve.
    float u = t * 2;
    // t = 0.25, rate 2: u = 0.5, giving 0.5 · 0.25 = 0.125.
    if (u < 1) return CCActionEase::update(0.5f * powf(u, rate_));
    if (std::isfinite(rate_) && rate_ == truncf(rate_)) {
        // +1 for an odd rate, -1 for an even one.
        float sign = fmodf(rate_, 2.0f) != 0 ? 1.0f : -1.0f;
        // t = 0.75: for rate 2, u − 2 = −0.5, so −0.5 · (0.25 − 2) = 0.875; for rate 3, 0.5 ·
        // (−0.125 + 2) = 0.9375, the same as 1 − 0.5 · 0.5^3.
        return CCActionEase::update(sign * 0.5f * (powf(u - 2, rate_) + sign * 2));
    }
    // A negative base has no real power of a fractional rate: the mirror of
    // the first half, which is what the whole-rate forms come to.
    CCActionEase::update(1 - 0.5f * powf(2 - u, rate_));
}

CCActionInterval* CCEaseInOut::reverse() const {
    CCActionInterval* inner = reverseOf(other_);
    // Keeps the rate instead of inverting it as the rate base does, because the in-out curve is
    // its own mirror.
    return ccAutoNewLike<CCEaseInOut>(this, [&](CCEaseInOut* e) { return e->initWithAction(inner, rate_); });
}

// ---------------------------------------------------------------------------
// Exponential and sine

void CCEaseExponentialIn::update(ccTime t) { CCActionEase::update(t == 0 ? 0 : exp2f(10 * (t - 1)) - 0.001f); }

// The in curve reverses to the out curve around the inner action's reverse.
CCActionInterval* CCEaseExponentialIn::reverse() const {
    return CCEaseExponentialOut::actionWithAction(reverseOf(other_));
}

// t = 0.5 sends 1 − 2^-5 = 0.96875; without the check, t = 1 would send 1 − 2^-10, about 0.99902.
void CCEaseExponentialOut::update(ccTime t) { CCActionEase::update(t == 1 ? 1 : 1 - exp2f(-10 * t)); }

CCActionInterval* CCEaseExponentialOut::reverse() const {
    return CCEaseExponentialIn::actionWithAction(reverseOf(other_));
}

void CCEaseExponentialInOut::update(ccTime t) {
    float u = t * 2;
    // t = 0.25 gives u = 0.5 and 0.5 · 2^-5 = 0.015625; t = 0.75 gives 0.5 · (2 − 2^-5) =
    // 0.984375.
    if (u < 1) CCActionEase::update(0.5f * exp2f(10 * (u - 1)));
    else CCActionEase::update(0.5f * (2 - exp2f(-10 * (u - 1))));
}

// t = 0.5 sends 1 − cos(π/4), about 0.293.
void CCEaseSineIn::update(ccTime t) { CCActionEase::update(1 - cosf(t * kHalfPi)); }

CCActionInterval* CCEaseSineIn::reverse() const { return CCEaseSineOut::actionWithAction(reverseOf(other_)); }

// t = 0.5 sends sin(π/4), about 0.707.
void CCEaseSineOut::update(ccTime t) { CCActionEase::update(sinf(t * kHalfPi)); }

CCActionInterval* CCEaseSineOut::reverse() const { return CCEaseSineIn::actionWithAction(reverseOf(other_)); }

// t = 0.5 sends −0.5 · (0 − 1) = 0.5.
void CCEaseSineInOut::update(ccTime t) { CCActionEase::update(-0.5f * (cosf(kPi * t) - 1)); }

// ---------------------------------------------------------------------------
// Elastic

bool CCEaseElastic::initWithAction(CCActionInterval* action) { return initWithAction(action, 0.3f); }

bool CCEaseElastic::initWithAction(CCActionInterval* action, float period) {
    if (!CCActionEase::initWithAction(action)) return false;
    period_ = period;
    return true;
}

CCEaseElastic* CCEaseElastic::copy() const {
    Ref<CCActionInterval> inner = Ref<CCActionInterval>::adopt(other_ ? other_->copy() : nullptr);
    // The copy keeps period_.
    return ccNewLike<CCEaseElastic>(this, [&](CCEaseElastic* e) { return e->initWithAction(inner, period_); });
}

// The base elastic has no reverse and returns null.
CCActionInterval* CCEaseElastic::reverse() const { return nullptr; }

void CCEaseElasticIn::update(ccTime t) {
    // Pins both ends exactly; the formula alone would leave an offset of about 2^-10 at t = 0.
    if (t == 0 || t == 1) return CCActionEase::update(t);
    // A quarter period puts the sine at sin(−π/2) = −1 when u = 0, so the formula reaches 1 there.
    float s = period_ / 4;
    float u = t - 1;
    // t = 0.9, period 0.3: u = −0.1, 2^-1 = 0.5, and the sine argument is −0.175 · 2π/0.3 ≈
    // −3.665, whose sine is 0.5, giving −0.25.
    CCActionEase::update(-(powf(2, 10 * u) * sinf((u - s) * kPi * 2 / period_)));
}

CCActionInterval* CCEaseElasticIn::reverse() const {
    return CCEaseElasticOut::actionWithAction(reverseOf(other_), period_);
}

void CCEaseElasticOut::update(ccTime t) {
    if (t == 0 || t == 1) return CCActionEase::update(t);
    float s = period_ / 4;
    // t = 0.1, period 0.3: 0.5 · sin(0.025 · 2π/0.3) = 0.5 · sin(π/6) = 0.25, giving 1.25, past
    // the end value.
    CCActionEase::update(powf(2, -10 * t) * sinf((t - s) * kPi * 2 / period_) + 1);
}

CCActionInterval* CCEaseElasticOut::reverse() const {
    // Out reverses to in with the same period.
    return CCEaseElasticIn::actionWithAction(reverseOf(other_), period_);
}

void CCEaseElasticInOut::update(ccTime t) {
    if (t == 0 || t == 1) return CCActionEase::update(t);
    // Written back into period_, so later updates, period() and later copies all see 0.45.
    if (period_ == 0) period_ = 0.3f * 1.5f;
    // u runs over −1..1, so the negative half is the in curve and the rest is the out curve.
    float u = t * 2 - 1;
    float s = period_ / 4;
    // At t = 0.5, u = 0 takes the second branch: sin(−π/2) = −1 gives 0.5.
    if (u < 0) CCActionEase::update(-0.5f * powf(2, 10 * u) * sinf((u - s) * kPi * 2 / period_));
    else CCActionEase::update(powf(2, -10 * u) * sinf((u - s) * kPi * 2 / period_) * 0.5f + 1);
}

CCActionInterval* CCEaseElasticInOut::reverse() const {
    // The curve is symmetric, so it reverses to its own class with the same period.
    return CCEaseElasticInOut::actionWithAction(reverseOf(other_), period_);
}

// ---------------------------------------------------------------------------
// Bounce

float CCEaseBounce::bounceTime(float t) const {
    // The thresholds are compared in double precision, the rest in floats.
    if (t < 1 / 2.75) return 7.5625f * t * t;
    // 7.5625 is 2.75², so each arc equals exactly 1 at its bounds; at t = 2/2.75 this arc gives
    // 0.25 + 0.75.
    if (t < 2 / 2.75) {
        // t = 0.6 gives 0.6 − 0.5455 = 0.0545, then 7.5625 · 0.00297 + 0.75, about 0.7725.
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    // Third arc, bottoming at 0.9375.
    if (t < 2.5 / 2.75) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    // At t = 1: (0.0455)² · 7.5625 = 0.015625, plus 0.984375, is exactly 1.
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// Mirrors the out curve: t = 0.4 sends 1 − bounceTime(0.6), about 0.2275.
void CCEaseBounceIn::update(ccTime t) { CCActionEase::update(1 - bounceTime(1 - t)); }

// In reverses to out around the inner action's reverse.
CCActionInterval* CCEaseBounceIn::reverse() const { return CCEaseBounceOut::actionWithAction(reverseOf(other_)); }

void CCEaseBounceOut::update(ccTime t) { CCActionEase::update(bounceTime(t)); }

// Out reverses to in.
CCActionInterval* CCEaseBounceOut::reverse() const { return CCEaseBounceIn::actionWithAction(reverseOf(other_)); }

void CCEaseBounceInOut::update(ccTime t) {
    // t = 0.2 sends (1 − 0.7725) · 0.5, about 0.114; the second half is the out curve scaled into
    // 0.5..1.
    if (t < 0.5f) CCActionEase::update((1 - bounceTime(1 - t * 2)) * 0.5f);
    else CCActionEase::update(bounceTime(t * 2 - 1) * 0.5f + 0.5f);
}

// ---------------------------------------------------------------------------
// Back

void CCEaseBackIn::update(ccTime t) { CCActionEase::update(t * t * ((kBack + 1) * t - kBack)); }

// Back in reverses to back out.
CCActionInterval* CCEaseBackIn::reverse() const { return CCEaseBackOut::actionWithAction(reverseOf(other_)); }

void CCEaseBackOut::update(ccTime t) {
    float u = t - 1;
    // t = 0.5: u = −0.5, so 0.25 · (−1.3508 + 1.7016) + 1 ≈ 1.088, past the end value.
    CCActionEase::update(u * u * ((kBack + 1) * u + kBack) + 1);
}

// Back out reverses to back in.
CCActionInterval* CCEaseBackOut::reverse() const { return CCEaseBackIn::actionWithAction(reverseOf(other_)); }

void CCEaseBackInOut::update(ccTime t) {
    float u = t * 2;
    if (u < 1) {
        // t = 0.25: u = 0.5, so 0.25 · (1.797 − 2.595) · 0.5 ≈ −0.0997, below the start.
        CCActionEase::update(u * u * ((kBackInOut + 1) * u - kBackInOut) * 0.5f);
    } else {
        // v runs over −1..0, mirroring the first half into 0.5..1.
        float v = u - 2;
        CCActionEase::update(v * v * ((kBackInOut + 1) * v + kBackInOut) * 0.5f + 1);
    }
}
