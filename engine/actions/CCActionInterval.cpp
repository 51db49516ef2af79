/*
 * Runs the actions that last over time. CCActionInterval turns each frame step into a normalised
 * time from 0 to 1 and passes it to update. The composite actions (sequence, repeat, spawn,
 * reverse time) hold child actions by Ref and forward start, update and stop to them, treating a
 * null child as a zero-length action with no effect. The property actions read the target's value
 * in startWithTarget and set start plus delta times t in update. The expected order is an init
 * call, then startWithTarget, then steps or updates, then stop. copy rebuilds an unstarted action
 * from the stored init arguments; reverse builds one with inverted arguments, or returns null
 * where none exists.
 */
#include "engine/actions/CCActionInterval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/CCArray.h"
#include "engine/core/CCProtocols.h"
#include "engine/support/CGPointExtension.h"

namespace {

// Null children take part as nil would: duration 0, no effect.
float durationOf(const CCFiniteTimeAction* a) { return a ? a->duration() : 0; }
void startOn(CCFiniteTimeAction* a, CCNode* target) {
    if (a) a->startWithTarget(target);
}
void updateWith(CCFiniteTimeAction* a, ccTime t) {
    if (a) a->update(t);
}
void stopIt(CCFiniteTimeAction* a) {
    if (a) a->stop();
}
CCFiniteTimeAction* reverseOf(const CCFiniteTimeAction* a) { return a ? a->reverse() : nullptr; }
// An owned copy, or null.
Ref<CCFiniteTimeAction> copyOf(const CCFiniteTimeAction* a) {
    return Ref<CCFiniteTimeAction>::adopt(a ? a->copy() : nullptr);
}

// dynamic_cast gives null both for a null node and for a node that does not adopt the protocol, so
// each caller's single if-test skips both cases.
CCRGBAProtocol* rgbaOf(CCNode* node) { return dynamic_cast<CCRGBAProtocol*>(node); }

// Folds an angle so that the turn from it goes the short way.
float shortestTurn(float diff) {
    // One fold each way: 270 becomes -90, -200 becomes 160, and exactly 180 or -180 is left as it
    // is.
    if (diff > 180) diff -= 360;
    if (diff < -180) diff += 360;
    return diff;
}

}  // namespace

GLubyte ccOpacityFromFloat(float value) {
    // NaN fails both comparisons, so NaN and anything outside the int32 range give 0; this keeps
    // the float-to-integer conversion below defined.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
    // Truncates to int32, then keeps the low 8 bits: 256.7 gives 256 and then 0, and -1.5 gives -1
    // and then 255.
    return static_cast<GLubyte>(static_cast<uint32_t>(static_cast<int32_t>(value)));
}

GLubyte ccColorChannelFromFloat(float value) {
    // Written as !(value > 0) so NaN also gives 0; 127.9 truncates to 127.
    if (!(value > 0)) return 0;
    if (value >= 255) return 255;
    return static_cast<GLubyte>(static_cast<int>(value));
}

// Folds to the left: [a, b, c] gives pair(pair(a, b), c). This form does not stop at a null.
CCFiniteTimeAction* ccFoldActionArray(CCArray* array,
                                      CCFiniteTimeAction* (*pair)(CCFiniteTimeAction*, CCFiniteTimeAction*)) {
    // An empty array has no first action to start from.
    if (!array || array->count() == 0) return nullptr;
    // Any element that is not a CCFiniteTimeAction is cast to null and passed on to pair as a null
    // child.
    auto* prev = dynamic_cast<CCFiniteTimeAction*>(array->objectAtIndex(0));
    for (uint32_t i = 1; i < array->count(); ++i)
        prev = pair(prev, dynamic_cast<CCFiniteTimeAction*>(array->objectAtIndex(i)));
    return prev;
}

// ---------------------------------------------------------------------------
// CCActionInterval

bool CCActionInterval::init() { return false; }

bool CCActionInterval::initWithDuration(ccTime d) {
    if (!CCFiniteTimeAction::init()) return false;
    // A duration of 0 would divide by zero at every step.
    duration_ = d == 0 ? FLT_EPSILON : d;
    // Starting from zero elapsed time with firstTick set lets the first step begin at t = 0 even
    // before any startWithTarget.
    elapsed_ = 0;
    firstTick_ = true;
    return true;
}

CCActionInterval* CCActionInterval::copy() const {
    return ccNewLike<CCActionInterval>(this, [&](CCActionInterval* a) { return a->initWithDuration(duration_); });
}

// With the epsilon duration, the first step still leaves elapsed at 0, so even a zero-length
// action needs a second step before it is done.
bool CCActionInterval::isDone() const { return elapsed_ >= duration_; }

void CCActionInterval::step(ccTime dt) {
    // The first step drops its dt. With a duration of 2 and steps of 0.5, update sees 0, 0.25,
    // 0.5, 0.75 and then 1: five steps in all.
    if (firstTick_) {
        firstTick_ = false;
        elapsed_ = 0;
    } else {
        elapsed_ += dt;
    }
    // setDuration(0) would make 0 / 0 of the first step.
    update(std::min(1.0f, elapsed_ / std::max(duration_, FLT_EPSILON)));
}

// Calling this again rewinds the action, because elapsed is reset and the next step counts as a
// first step again.
void CCActionInterval::startWithTarget(CCNode* target) {
    CCFiniteTimeAction::startWithTarget(target);
    elapsed_ = 0;
    firstTick_ = true;
}

CCActionInterval* CCActionInterval::reverse() const { return nullptr; }

// ---------------------------------------------------------------------------
// CCSequence

bool CCSequence::initOne(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
    // Null children count as 0. When both are null or both have zero length, the sum is 0 and is
    // stored as epsilon.
    if (!CCActionInterval::initWithDuration(durationOf(one) + durationOf(two))) return false;
    actions_[0] = one;
    actions_[1] = two;
    return true;
}

CCSequence* CCSequence::copy() const {
    // The children are copied first, so the new sequence never shares a child with this one; null
    // children stay null.
    Ref<CCFiniteTimeAction> a = copyOf(actions_[0]), b = copyOf(actions_[1]);
    return ccNewLike<CCSequence>(this, [&](CCSequence* s) { return s->initOne(a, b); });
}

void CCSequence::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // The share of the sequence's time that belongs to the first action. Durations 1 and 3 give a
    // total of 4 and a split of 0.25; a zero-length second action gives 1. A last_ of -1 marks
    // that no child has started yet.
    split_ = durationOf(actions_[0]) / duration_;
    last_ = -1;
}

void CCSequence::stop() {
    stopIt(actions_[0]);
    stopIt(actions_[1]);
    CCActionInterval::stop();
}

void CCSequence::update(ccTime t) {
    int found;
    ccTime newT;
    if (t >= split_) {
        found = 1;
        // Rescales into the second action's own time: with a split of 0.25, t = 0.5 gives 0.25 /
        // 0.75 = 1/3. A split of 1 leaves the second action no time, so it gets 1 directly instead
        // of a division by zero.
        newT = split_ == 1 ? 1 : (t - split_) / (1 - split_);
        if (last_ == -1) {
            // The first action never ran: it runs whole now.
            startOn(actions_[0], target_);
            updateWith(actions_[0], 1);
            stopIt(actions_[0]);
        }
    } else {
        found = 0;
        newT = split_ == 0 ? 1 : t / split_;
    }

    // On a switch, the previous child is first driven to 1 and stopped, so a frame that crosses
    // the split still leaves it at its end. If t moves backwards, the second child is finished the
    // same way and the first is started again.
    if (last_ != found) {
        if (last_ != -1) {
            updateWith(actions_[last_], 1);
            stopIt(actions_[last_]);
        }
        startOn(actions_[found], target_);
    }
    // The chosen child gets its local time on every call, including the call that starts it.
    updateWith(actions_[found], newT);
    last_ = found;
}

CCActionInterval* CCSequence::reverse() const {
    // The order is swapped as well as reversed: (a then b) becomes (reverse b then reverse a). A
    // child with no reverse becomes null and counts as zero length.
    CCFiniteTimeAction* a = reverseOf(actions_[1]);
    CCFiniteTimeAction* b = reverseOf(actions_[0]);
    return ccAutoNewLike<CCSequence>(this, [&](CCSequence* s) { return s->initOne(a, b); });
}

// ---------------------------------------------------------------------------
// CCRepeat

bool CCRepeat::initWithAction(CCFiniteTimeAction* action, uint32_t times) {
    // Three repeats of a 2-second action last 6. Zero repeats or a null inner action give 0, which
    // is stored as epsilon. total_ counts finished repeats.
    if (!CCActionInterval::initWithDuration(durationOf(action) * static_cast<float>(times))) return false;
    times_ = times;
    innerAction_ = action;
    total_ = 0;
    return true;
}

CCRepeat* CCRepeat::copy() const {
    Ref<CCFiniteTimeAction> inner = copyOf(innerAction_);
    return ccNewLike<CCRepeat>(this, [&](CCRepeat* r) { return r->initWithAction(inner, times_); });
}

void CCRepeat::startWithTarget(CCNode* target) {
    // The inner action is started once here; update restarts it for each repeat after the first.
    total_ = 0;
    CCActionInterval::startWithTarget(target);
    startOn(innerAction_, target);
}

void CCRepeat::stop() {
    stopIt(innerAction_);
    CCActionInterval::stop();
}

void CCRepeat::update(ccTime t) {
    // Held for the call: a callback inside may replace the inner action.
    Ref<CCFiniteTimeAction> inner = innerAction_;
    // T is counted in repeats: with 3 repeats, t = 0.5 gives T = 1.5.
    ccTime T = t * static_cast<float>(times_);
    // T past the next whole number means the current run is over. With 3 repeats, total 0 and t =
    // 0.4, T is 1.2: the inner action is finished at 1, counted, restarted and then set to 0.2.
    if (T > static_cast<float>(total_ + 1)) {
        updateWith(inner, 1);
        total_++;
        stopIt(inner);
        startOn(inner, target_);
        // A frame that jumps over several whole numbers counts only one of
        // them; the rest of its time must not carry the inner action past
        // its end.
        if (total_ == times_) updateWith(inner, 0);
        else updateWith(inner, std::min(T - static_cast<float>(total_), 1.0f));
    } else {
        // Inside a run, the fraction of T is the inner action's time.
        float r = fmodf(T, 1.0f);
        // At t = 1 with 3 repeats, T is 3 and fmodf gives 0, which would leave the inner action at
        // its start; forcing 1 ends it and counts the last repeat.
        if (t == 1.0f) {
            r = 1.0f;
            total_++;
        }
        updateWith(inner, std::min(r, 1.0f));
    }
}

// Counts repeats rather than time. With zero repeats this is true before any step.
bool CCRepeat::isDone() const { return total_ == times_; }

CCActionInterval* CCRepeat::reverse() const {
    CCFiniteTimeAction* inner = reverseOf(innerAction_);
    return ccAutoNewLike<CCRepeat>(this, [&](CCRepeat* r) { return r->initWithAction(inner, times_); });
}

// ---------------------------------------------------------------------------
// CCSpawn

bool CCSpawn::initOne(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
    float d1 = durationOf(one), d2 = durationOf(two);
    // The spawn lasts as long as its longer child: durations 1 and 3 give 3, and the first child
    // becomes (one, then a 2-second delay).
    if (!CCActionInterval::initWithDuration(std::max(d1, d2))) return false;
    one_ = one;
    two_ = two;
    // The shorter one waits out the difference, so both see the spawn's time.
    if (d1 > d2) two_ = CCSequence::actionOne(two, CCDelayTime::actionWithDuration(d1 - d2));
    else if (d1 < d2) one_ = CCSequence::actionOne(one, CCDelayTime::actionWithDuration(d2 - d1));
    return true;
}

CCSpawn* CCSpawn::copy() const {
    Ref<CCFiniteTimeAction> a = copyOf(one_), b = copyOf(two_);
    return ccNewLike<CCSpawn>(this, [&](CCSpawn* s) { return s->initOne(a, b); });
}

void CCSpawn::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    startOn(one_, target);
    startOn(two_, target);
}

void CCSpawn::stop() {
    stopIt(one_);
    stopIt(two_);
    CCActionInterval::stop();
}

void CCSpawn::update(ccTime t) {
    // Both children get the same t; this works only because the padding gave them equal durations.
    updateWith(one_, t);
    updateWith(two_, t);
}

CCActionInterval* CCSpawn::reverse() const {
    // A padded child is a sequence ending in a delay, so its reverse puts the delay first: in the
    // reversed spawn the shorter action ends together with the longer one instead of starting with
    // it.
    CCFiniteTimeAction* a = reverseOf(one_);
    CCFiniteTimeAction* b = reverseOf(two_);
    return ccAutoNewLike<CCSpawn>(this, [&](CCSpawn* s) { return s->initOne(a, b); });
}

// ---------------------------------------------------------------------------
// CCDelayTime

void CCDelayTime::update(ccTime t) { (void)t; }

CCActionInterval* CCDelayTime::reverse() const {
    // Waiting is symmetric in time, so the reverse is just another delay of the same length.
    return ccAutoNewLike<CCDelayTime>(this, [&](CCDelayTime* d) { return d->initWithDuration(duration_); });
}

// ---------------------------------------------------------------------------
// CCReverseTime

bool CCReverseTime::initWithAction(CCFiniteTimeAction* action) {
    if (!CCActionInterval::initWithDuration(durationOf(action))) return false;
    other_ = action;
    return true;
}

CCReverseTime* CCReverseTime::copy() const {
    Ref<CCFiniteTimeAction> inner = copyOf(other_);
    return ccNewLike<CCReverseTime>(this, [&](CCReverseTime* r) { return r->initWithAction(inner); });
}

void CCReverseTime::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    startOn(other_, target);
}

void CCReverseTime::stop() {
    stopIt(other_);
    CCActionInterval::stop();
}

// Plays the inner action from its end back to its start: t = 0.25 gives the inner action 0.75.
void CCReverseTime::update(ccTime t) { updateWith(other_, 1 - t); }

CCActionInterval* CCReverseTime::reverse() const {
    // Undoing a time reversal gives the action itself, as a copy, so this action keeps its own
    // child.
    Ref<CCFiniteTimeAction> copy = copyOf(other_);
    if (!copy) return nullptr;
    if (auto* interval = dynamic_cast<CCActionInterval*>(copy.get())) return lqAutorelease(lqRetain(interval));
    // An instant action reversed in time is itself; a sequence with nothing
    // after it carries it where an interval action is expected.
    return CCSequence::actionOne(copy, nullptr);
}

// ---------------------------------------------------------------------------
// CCRotateTo / CCRotateBy

bool CCRotateTo::initWithDuration(ccTime d, float angle) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    dstAngle_ = angle;
    return true;
}

CCRotateTo* CCRotateTo::copy() const {
    return ccNewLike<CCRotateTo>(this, [&](CCRotateTo* a) { return a->initWithDuration(duration_, dstAngle_); });
}

void CCRotateTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // With no target, the start and difference angles keep whatever values they had; update also
    // checks for a target.
    if (!target) return;  // started on nothing: nothing to read
    // fmodf keeps the sign: -350 stays -350.
    startAngle_ = fmodf(target->rotation(), 360.0f);
    // A rotation of 350 and a target of 10 give a start of 350 and a raw difference of -340,
    // folded to 20, so the node turns from 350 to 370.
    diffAngle_ = shortestTurn(dstAngle_ - startAngle_);
}

void CCRotateTo::update(ccTime t) {
    // t is not clamped, so an easing that overshoots 1 also overshoots the angle.
    if (target_) target_->setRotation(startAngle_ + diffAngle_ * t);
}

bool CCRotateBy::initWithDuration(ccTime d, float angle) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    angle_ = angle;
    return true;
}

CCRotateBy* CCRotateBy::copy() const {
    return ccNewLike<CCRotateBy>(this, [&](CCRotateBy* a) { return a->initWithDuration(duration_, angle_); });
}

void CCRotateBy::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (!target) return;  // started on nothing: nothing to read
    // Unlike rotate-to, the start angle is not folded, so the turn adds to any number of full
    // turns already made.
    startAngle_ = target->rotation();
}

void CCRotateBy::update(ccTime t) {
    if (target_) target_->setRotation(startAngle_ + angle_ * t);
}

CCActionInterval* CCRotateBy::reverse() const {
    return ccAutoNewLike<CCRotateBy>(this, [&](CCRotateBy* a) { return a->initWithDuration(duration_, -angle_); });
}

// ---------------------------------------------------------------------------
// CCMoveTo / CCMoveBy

bool CCMoveTo::initWithDuration(ccTime d, CGPoint position) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    endPosition_ = position;
    return true;
}

CCMoveTo* CCMoveTo::copy() const {
    return ccNewLike<CCMoveTo>(this, [&](CCMoveTo* a) { return a->initWithDuration(duration_, endPosition_); });
}

void CCMoveTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (!target) return;  // started on nothing: nothing to read
    startPosition_ = target->position();
    // The offset is fixed at start: from (10, 0) to (30, 40) it is (20, 40), so t = 0.5 puts the
    // node at (20, 20).
    delta_ = ccpSub(endPosition_, startPosition_);
}

void CCMoveTo::update(ccTime t) {
    if (target_) target_->setPosition(ccp(startPosition_.x + delta_.x * t, startPosition_.y + delta_.y * t));
}

bool CCMoveBy::initWithDuration(ccTime d, CGPoint delta) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    delta_ = delta;
    return true;
}

CCMoveBy* CCMoveBy::copy() const {
    return ccNewLike<CCMoveBy>(this, [&](CCMoveBy* a) { return a->initWithDuration(duration_, delta_); });
}

void CCMoveBy::startWithTarget(CCNode* target) {
    // The move-to start would overwrite the displacement.
    CGPoint delta = delta_;
    CCMoveTo::startWithTarget(target);
    // update reads only the start and the offset, so the end point, which a move-by never sets,
    // plays no part.
    delta_ = delta;
}

CCActionInterval* CCMoveBy::reverse() const {
    return ccAutoNewLike<CCMoveBy>(this, [&](CCMoveBy* a) { return a->initWithDuration(duration_, ccpNeg(delta_)); });
}

// ---------------------------------------------------------------------------
// CCSkewTo / CCSkewBy

bool CCSkewTo::initWithDuration(ccTime d, float sx, float sy) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    endSkewX_ = sx;
    endSkewY_ = sy;
    return true;
}

CCSkewTo* CCSkewTo::copy() const {
    return ccNewLike<CCSkewTo>(this, [&](CCSkewTo* a) { return a->initWithDuration(duration_, endSkewX_, endSkewY_); });
}

void CCSkewTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (!target) return;  // started on nothing: nothing to read
    // A skew X of 200 folds to 20; with a target of 0 the difference is -20.
    startSkewX_ = fmodf(target->skewX(), 180.0f);
    deltaX_ = shortestTurn(endSkewX_ - startSkewX_);
    startSkewY_ = fmodf(target->skewY(), 360.0f);
    deltaY_ = shortestTurn(endSkewY_ - startSkewY_);
}

void CCSkewTo::update(ccTime t) {
    if (!target_) return;
    target_->setSkewX(startSkewX_ + deltaX_ * t);
    target_->setSkewY(startSkewY_ + deltaY_ * t);
}

bool CCSkewBy::initWithDuration(ccTime d, float sx, float sy) {
    // The skew-to init also stores the amounts as end skews; the start below replaces them.
    if (!CCSkewTo::initWithDuration(d, sx, sy)) return false;
    skewX_ = sx;
    skewY_ = sy;
    return true;
}

CCSkewBy* CCSkewBy::copy() const {
    return ccNewLike<CCSkewBy>(this, [&](CCSkewBy* a) { return a->initWithDuration(duration_, skewX_, skewY_); });
}

void CCSkewBy::startWithTarget(CCNode* target) {
    CCSkewTo::startWithTarget(target);
    // The amounts are used as they are, with no short-way fold, and the end is the folded start
    // plus the amount: a skew X of 190 starts from 10 and, with an amount of 30, ends at 40.
    deltaX_ = skewX_;
    deltaY_ = skewY_;
    endSkewX_ = startSkewX_ + deltaX_;
    endSkewY_ = startSkewY_ + deltaY_;
}

CCActionInterval* CCSkewBy::reverse() const {
    return ccAutoNewLike<CCSkewBy>(this, [&](CCSkewBy* a) { return a->initWithDuration(duration_, -skewX_, -skewY_); });
}

// ---------------------------------------------------------------------------
// CCJumpBy / CCJumpTo

bool CCJumpBy::initWithDuration(ccTime d, CGPoint position, float height, uint32_t jumps) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    delta_ = position;
    height_ = height;
    jumps_ = jumps;
    return true;
}

CCJumpBy* CCJumpBy::copy() const {
    return ccNewLike<CCJumpBy>(this,
                               [&](CCJumpBy* a) { return a->initWithDuration(duration_, delta_, height_, jumps_); });
}

void CCJumpBy::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (!target) return;  // started on nothing: nothing to read
    startPosition_ = target->position();
}

void CCJumpBy::update(ccTime t) {
    if (!target_) return;
    // frac is the position inside the current hop; 4 * frac * (1 - frac) is 0 at both ends of a
    // hop and 1 in its middle. With 2 jumps, t = 0.25 gives frac 0.5 and the full height. At t =
    // 1, frac is 0, so the node lands on the line. Zero jumps give a straight move.
    float frac = fmodf(t * static_cast<float>(jumps_), 1.0f);
    float y = height_ * 4 * frac * (1 - frac);
    target_->setPosition(ccp(startPosition_.x + delta_.x * t, startPosition_.y + delta_.y * t + y));
}

CCActionInterval* CCJumpBy::reverse() const {
    // Hops back along the negated offset with the same height and count.
    return ccAutoNewLike<CCJumpBy>(
        this, [&](CCJumpBy* a) { return a->initWithDuration(duration_, ccpNeg(delta_), height_, jumps_); });
}

bool CCJumpTo::initWithDuration(ccTime d, CGPoint position, float height, uint32_t jumps) {
    // The point first goes in as the offset; start replaces the offset with the end point minus
    // the current position.
    if (!CCJumpBy::initWithDuration(d, position, height, jumps)) return false;
    endPosition_ = position;
    return true;
}

CCJumpTo* CCJumpTo::copy() const {
    return ccNewLike<CCJumpTo>(
        this, [&](CCJumpTo* a) { return a->initWithDuration(duration_, endPosition_, height_, jumps_); });
}

void CCJumpTo::startWithTarget(CCNode* target) {
    CCJumpBy::startWithTarget(target);
    delta_ = ccpSub(endPosition_, startPosition_);
}

CCActionInterval* CCJumpTo::reverse() const { return nullptr; }

// ---------------------------------------------------------------------------
// CCBezierBy / CCBezierTo

namespace {
float bezierAt(float a, float b, float c, float d, ccTime t) {
    // Cubic Bernstein form: t = 0 gives a and t = 1 gives d; t = 0.5 gives 0.125a + 0.375b +
    // 0.375c + 0.125d.
    return powf(1 - t, 3) * a + 3 * t * powf(1 - t, 2) * b + 3 * powf(t, 2) * (1 - t) * c + powf(t, 3) * d;
}
}  // namespace

bool CCBezierBy::initWithDuration(ccTime d, _ccBezierConfig c) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    config_ = c;
    return true;
}

CCBezierBy* CCBezierBy::copy() const {
    return ccNewLike<CCBezierBy>(this, [&](CCBezierBy* a) { return a->initWithDuration(duration_, config_); });
}

void CCBezierBy::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (!target) return;  // started on nothing: nothing to read
    startPosition_ = target->position();
}

void CCBezierBy::update(ccTime t) {
    if (!target_) return;
    // The curve is run as an offset that starts at 0, so it begins at the start position and ends
    // at the start plus endPosition.
    float x = bezierAt(0, config_.controlPoint_1.x, config_.controlPoint_2.x, config_.endPosition.x, t);
    float y = bezierAt(0, config_.controlPoint_1.y, config_.controlPoint_2.y, config_.endPosition.y, t);
    target_->setPosition(ccpAdd(startPosition_, ccp(x, y)));
}

CCActionInterval* CCBezierBy::reverse() const {
    _ccBezierConfig r;
    // Runs the same curve backwards from the old end: each point is shifted by minus the end and
    // the two control points swap. End (100, 0), cp1 (0, 50) and cp2 (100, 50) become end (-100,
    // 0), cp1 (0, 50) and cp2 (-100, 50).
    r.endPosition = ccpNeg(config_.endPosition);
    r.controlPoint_1 = ccpAdd(config_.controlPoint_2, ccpNeg(config_.endPosition));
    r.controlPoint_2 = ccpAdd(config_.controlPoint_1, ccpNeg(config_.endPosition));
    return ccAutoNewLike<CCBezierBy>(this, [&](CCBezierBy* a) { return a->initWithDuration(duration_, r); });
}

bool CCBezierTo::initWithDuration(ccTime d, _ccBezierConfig c) {
    if (!CCBezierBy::initWithDuration(d, c)) return false;
    toConfig_ = c;
    return true;
}

CCBezierTo* CCBezierTo::copy() const {
    return ccNewLike<CCBezierTo>(this, [&](CCBezierTo* a) { return a->initWithDuration(duration_, toConfig_); });
}

void CCBezierTo::startWithTarget(CCNode* target) {
    CCBezierBy::startWithTarget(target);
    // The absolute points stay in toConfig_; each start turns them into offsets from the node's
    // current position.
    config_.controlPoint_1 = ccpSub(toConfig_.controlPoint_1, startPosition_);
    config_.controlPoint_2 = ccpSub(toConfig_.controlPoint_2, startPosition_);
    config_.endPosition = ccpSub(toConfig_.endPosition, startPosition_);
}

CCActionInterval* CCBezierTo::reverse() const { return nullptr; }

// ---------------------------------------------------------------------------
// CCScaleTo / CCScaleBy

bool CCScaleTo::initWithDuration(ccTime d, float s) { return CCScaleTo::initWithDuration(d, s, s); }

bool CCScaleTo::initWithDuration(ccTime d, float sx, float sy) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    endScaleX_ = sx;
    endScaleY_ = sy;
    return true;
}

CCScaleTo* CCScaleTo::copy() const {
    return ccNewLike<CCScaleTo>(this,
                                [&](CCScaleTo* a) { return a->initWithDuration(duration_, endScaleX_, endScaleY_); });
}

void CCScaleTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (!target) return;  // started on nothing: nothing to read
    startScaleX_ = target->scaleX();
    startScaleY_ = target->scaleY();
    // The deltas are fixed at start: from a scale of 1 to 3 the delta is 2, so t = 0.5 gives 2.
    deltaX_ = endScaleX_ - startScaleX_;
    deltaY_ = endScaleY_ - startScaleY_;
}

void CCScaleTo::update(ccTime t) {
    if (!target_) return;
    target_->setScaleX(startScaleX_ + deltaX_ * t);
    target_->setScaleY(startScaleY_ + deltaY_ * t);
}

void CCScaleBy::startWithTarget(CCNode* target) {
    CCScaleTo::startWithTarget(target);
    // The end scales hold factors: a start of 2 with a factor of 1.5 gives a delta of 1, ending at
    // 3.
    deltaX_ = startScaleX_ * endScaleX_ - startScaleX_;
    deltaY_ = startScaleY_ * endScaleY_ - startScaleY_;
}

CCActionInterval* CCScaleBy::reverse() const {
    // Dividing 1 by the factor undoes it: a factor of 2 reverses to 0.5.
    return ccAutoNewLike<CCScaleBy>(
        this, [&](CCScaleBy* a) { return a->initWithDuration(duration_, 1 / endScaleX_, 1 / endScaleY_); });
}

// ---------------------------------------------------------------------------
// CCBlink

bool CCBlink::initWithDuration(ccTime d, uint32_t blinks) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    times_ = blinks;
    return true;
}

CCBlink* CCBlink::copy() const {
    return ccNewLike<CCBlink>(this, [&](CCBlink* a) { return a->initWithDuration(duration_, times_); });
}

void CCBlink::update(ccTime t) {
    if (!target_ || isDone()) return;
    // With 4 blinks each slice is 0.25: t = 0.2 leaves 0.2, past half a slice, so the node is
    // visible; t = 0.3 leaves 0.05, so it is hidden.
    float slice = 1.0f / static_cast<float>(times_);
    float m = fmodf(t, slice);
    target_->setVisible(m > slice / 2);
}

CCActionInterval* CCBlink::reverse() const {
    return ccAutoNewLike<CCBlink>(this, [&](CCBlink* a) { return a->initWithDuration(duration_, times_); });
}

// ---------------------------------------------------------------------------
// Fades and tints

void CCFadeIn::update(ccTime t) {
    // t = 1 gives 255; an eased t above 1 wraps by the low 8 bits in ccOpacityFromFloat.
    if (CCRGBAProtocol* rgba = rgbaOf(target_)) rgba->setOpacity(ccOpacityFromFloat(255 * t));
}

CCActionInterval* CCFadeIn::reverse() const { return CCFadeOut::actionWithDuration(duration_); }

void CCFadeOut::update(ccTime t) {
    if (CCRGBAProtocol* rgba = rgbaOf(target_)) rgba->setOpacity(ccOpacityFromFloat(255 * (1 - t)));
}

CCActionInterval* CCFadeOut::reverse() const { return CCFadeIn::actionWithDuration(duration_); }

bool CCFadeTo::initWithDuration(ccTime d, GLubyte opacity) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    toOpacity_ = opacity;
    return true;
}

CCFadeTo* CCFadeTo::copy() const {
    return ccNewLike<CCFadeTo>(this, [&](CCFadeTo* a) { return a->initWithDuration(duration_, toOpacity_); });
}

void CCFadeTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // A node without the protocol leaves fromOpacity_ as it was, and update then does nothing on
    // that node.
    if (CCRGBAProtocol* rgba = rgbaOf(target)) fromOpacity_ = rgba->opacity();
}

void CCFadeTo::update(ccTime t) {
    if (CCRGBAProtocol* rgba = rgbaOf(target_))
        rgba->setOpacity(ccOpacityFromFloat(fromOpacity_ + (toOpacity_ - fromOpacity_) * t));
}

bool CCTintTo::initWithDuration(ccTime d, GLubyte r, GLubyte g, GLubyte b) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    to_ = ccc3(r, g, b);
    return true;
}

CCTintTo* CCTintTo::copy() const {
    return ccNewLike<CCTintTo>(this, [&](CCTintTo* a) { return a->initWithDuration(duration_, to_.r, to_.g, to_.b); });
}

void CCTintTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (CCRGBAProtocol* rgba = rgbaOf(target)) from_ = rgba->color();
}

void CCTintTo::update(ccTime t) {
    CCRGBAProtocol* rgba = rgbaOf(target_);
    if (!rgba) return;
    // Each channel is computed in floats and then held to 0..255, so an overshooting ease cannot
    // wrap a channel.
    rgba->setColor(ccc3(ccColorChannelFromFloat(from_.r + (to_.r - from_.r) * t),
                        ccColorChannelFromFloat(from_.g + (to_.g - from_.g) * t),
                        ccColorChannelFromFloat(from_.b + (to_.b - from_.b) * t)));
}

bool CCTintBy::initWithDuration(ccTime d, int16_t r, int16_t g, int16_t b) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    deltaR_ = r;
    deltaG_ = g;
    deltaB_ = b;
    return true;
}

CCTintBy* CCTintBy::copy() const {
    return ccNewLike<CCTintBy>(this,
                               [&](CCTintBy* a) { return a->initWithDuration(duration_, deltaR_, deltaG_, deltaB_); });
}

void CCTintBy::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // The starting channels are widened to int16 so that adding a signed delta can go below 0 or
    // above 255 before clamping.
    if (CCRGBAProtocol* rgba = rgbaOf(target)) {
        _ccColor3B c = rgba->color();
        fromR_ = c.r;
        fromG_ = c.g;
        fromB_ = c.b;
    }
}

void CCTintBy::update(ccTime t) {
    CCRGBAProtocol* rgba = rgbaOf(target_);
    if (!rgba) return;
    // From 200 with a delta of +100, t = 1 gives 300, which is clamped to 255.
    rgba->setColor(ccc3(ccColorChannelFromFloat(fromR_ + deltaR_ * t), ccColorChannelFromFloat(fromG_ + deltaG_ * t),
                        ccColorChannelFromFloat(fromB_ + deltaB_ * t)));
}

CCActionInterval* CCTintBy::reverse() const {
    // Unary minus promotes to int, so each negated delta is cast back to the int16 parameter type.
    return CCTintBy::actionWithDuration(duration_, static_cast<int16_t>(-deltaR_), static_cast<int16_t>(-deltaG_),
                                        static_cast<int16_t>(-deltaB_));
}
