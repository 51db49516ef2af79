// A boxed, immutable text value: what property lists, user defaults and
// collections hold for strings. Code that only passes text around uses
// std::string; this exists so text can sit beside numbers and data in a
// dictionary or array.
#pragma once

#include <string>

#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"

class NSString : public NSObject {
public:
    // Autoreleased.
    static NSString* string();
    static NSString* stringWithString(const std::string& s);
    static NSString* stringWithUTF8String(const char* s);  // null gives null

    const std::string& str() const { return s_; }
    const char* UTF8String() const { return s_.c_str(); }
    // In bytes of UTF-8 (the platform counts UTF-16 units; nothing here relies on that).
    NSUInteger length() const { return static_cast<NSUInteger>(s_.size()); }

    bool isEqualToString(const NSString* other) const { return other && other->s_ == s_; }
    bool isEqualToString(const std::string& other) const { return s_ == other; }

    // Leading whitespace skipped, then an optional sign and digits; 0 when none.
    int intValue() const;
    long long longLongValue() const;
    double doubleValue() const;
    // YES for a leading "Y", "y", "T", "t" or a non-zero digit (after whitespace, sign and zeros).
    bool boolValue() const;

    // The text itself, as the platform prints strings.
    std::string description() const override { return s_; }

protected:
    ~NSString() override;

private:
    std::string s_;
};
