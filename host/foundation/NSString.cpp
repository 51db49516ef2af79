/*
 * Builds NSString objects and reads numbers and booleans from their text. Each factory returns an
 * autoreleased object holding the text, and the numeric readers parse from the start with the C
 * library, ignoring trailing text.
 */
#include "host/foundation/NSString.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

NSString::~NSString() = default;

NSString* NSString::string() { return lqAutorelease(new NSString()); }

NSString* NSString::stringWithString(const std::string& s) {
    NSString* o = string();
    o->s_ = s;
    return o;
}

// A null pointer answers null, not an empty string.
NSString* NSString::stringWithUTF8String(const char* s) { return s ? stringWithString(s) : nullptr; }

long long NSString::longLongValue() const {
    errno = 0;
    long long v = std::strtoll(s_.c_str(), nullptr, 10);
    // strtoll pins out-of-range values at the limits, which is what we want.
    return v;
}

int NSString::intValue() const {
    long long v = longLongValue();
    // Clamped to int range, so "3000000000" gives INT_MAX.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

double NSString::doubleValue() const { return std::strtod(s_.c_str(), nullptr); }

bool NSString::boolValue() const {
    size_t i = 0;
    while (i < s_.size() && std::isspace(static_cast<unsigned char>(s_[i]))) ++i;
    if (i < s_.size() && (s_[i] == '+' || s_[i] == '-')) ++i;
    while (i < s_.size() && s_[i] == '0') ++i;
    // Only zeros or nothing after whitespace and sign answer NO: "-000" and "" are NO, "007" is
    // YES, "0x" is NO.
    if (i >= s_.size()) return false;
    char c = s_[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}
