/*
 * Boxes scalars and geometry in autoreleased objects. NSNumber keeps its kind with one integer and
 * one double slot: integer-like kinds answer from the integer, floating kinds from the double, and
 * conversions between them truncate or pin rather than reach undefined behaviour. NSValue stores a
 * point, size, rect or pointer in one rect and pointer pair, tagged by kind.
 */
#include "host/foundation/NSNumber.h"

#include <cmath>

#include "host/foundation/NSLog.h"

NSNumber::~NSNumber() = default;
NSValue::~NSValue() = default;

NSNumber* NSNumber::make(Kind k, long long i, double d) {
    auto* n = new NSNumber();
    n->kind_ = k;
    n->i_ = i;
    n->d_ = d;
    return lqAutorelease(n);
}

// Bool and integer kinds fill both slots; floats leave the integer at zero, since every reader
// picks its slot by kind.
NSNumber* NSNumber::numberWithBool(bool v) { return make(Kind::Bool, v ? 1 : 0, v ? 1 : 0); }
NSNumber* NSNumber::numberWithInt(int v) { return make(Kind::Integer, v, v); }
NSNumber* NSNumber::numberWithLongLong(long long v) { return make(Kind::Integer, v, static_cast<double>(v)); }
NSNumber* NSNumber::numberWithFloat(float v) { return make(Kind::Float, 0, v); }
NSNumber* NSNumber::numberWithDouble(double v) { return make(Kind::Double, 0, v); }

bool NSNumber::boolValue() const { return kind_ == Kind::Bool || kind_ == Kind::Integer ? i_ != 0 : d_ != 0; }

long long NSNumber::longLongValue() const {
    if (kind_ == Kind::Bool || kind_ == Kind::Integer) return i_;
    // Out-of-range and NaN conversions are undefined in C++; pin them instead.
    if (std::isnan(d_)) return 0;
    // Pinned at the double nearest the int64 limits, so 1e19 answers INT64_MAX and -1e19 answers
    // INT64_MIN.
    if (d_ >= 9.2233720368547758e18) return INT64_MAX;
    if (d_ <= -9.2233720368547758e18) return INT64_MIN;
    return static_cast<long long>(d_);
}

int NSNumber::intValue() const {
    // Keeps the low 32 bits: 4294967297 answers 1 and 3000000000 answers -1294967296.
    if (kind_ == Kind::Bool || kind_ == Kind::Integer) return static_cast<int>(static_cast<uint32_t>(i_));
    long long v = longLongValue();
    return static_cast<int>(static_cast<uint32_t>(static_cast<unsigned long long>(v)));
}

double NSNumber::doubleValue() const {
    return kind_ == Kind::Bool || kind_ == Kind::Integer ? static_cast<double>(i_) : d_;
}

bool NSNumber::isEqualToNumber(const NSNumber* other) const {
    if (!other) return false;
    bool intLike = kind_ == Kind::Bool || kind_ == Kind::Integer;
    bool otherIntLike = other->kind_ == Kind::Bool || other->kind_ == Kind::Integer;
    // Two integer-like kinds compare exactly, so values above 2^53 that round to the same double
    // still differ; any other pair compares as doubles, where NaN never equals itself.
    if (intLike && otherIntLike) return i_ == other->i_;
    return doubleValue() == other->doubleValue();
}

std::string NSNumber::description() const {
    switch (kind_) {
        case Kind::Bool:
        case Kind::Integer: return lqFormat("%lld", i_);
        // Seven significant digits print a float as written: 0.1f shows 0.1, not its widened
        // double.
        case Kind::Float: return lqFormat("%.7g", d_);
        case Kind::Double: return lqFormat("%.16g", d_);
    }
    return {};
}

NSValue* NSValue::valueWithCGPoint(CGPoint p) {
    auto* v = new NSValue();
    v->kind_ = Kind::Point;
    v->rect_.origin = p;
    return lqAutorelease(v);
}

NSValue* NSValue::valueWithCGSize(CGSize s) {
    auto* v = new NSValue();
    v->kind_ = Kind::Size;
    v->rect_.size = s;
    return lqAutorelease(v);
}

NSValue* NSValue::valueWithCGRect(CGRect r) {
    auto* v = new NSValue();
    v->kind_ = Kind::Rect;
    v->rect_ = r;
    return lqAutorelease(v);
}

NSValue* NSValue::valueWithPointer(const void* p) {
    auto* v = new NSValue();
    v->kind_ = Kind::Pointer;
    v->ptr_ = p;
    return lqAutorelease(v);
}

std::string NSValue::description() const {
    const CGRect& r = rect_;
    switch (kind_) {
        case Kind::Point: return lqFormat("NSPoint: {%g, %g}", r.origin.x, r.origin.y);
        case Kind::Size: return lqFormat("NSSize: {%g, %g}", r.size.width, r.size.height);
        case Kind::Rect:
            return lqFormat("NSRect: {{%g, %g}, {%g, %g}}", r.origin.x, r.origin.y, r.size.width, r.size.height);
        case Kind::Pointer: return lqFormat("%p", ptr_);
    }
    return {};
}
