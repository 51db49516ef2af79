// Boxed scalars and geometry, for collections and property lists.
#pragma once

#include <cstdint>
#include <string>

#include "host/foundation/NSObject.h"
#include "host/quartz/CGGeometry.h"

class NSNumber : public NSObject {
public:
    // What the number was made from; property lists write booleans, integers and reals apart.
    enum class Kind { Bool, Integer, Float, Double };

    static NSNumber* numberWithBool(bool v);
    static NSNumber* numberWithInt(int v);
    static NSNumber* numberWithLongLong(long long v);
    static NSNumber* numberWithFloat(float v);
    static NSNumber* numberWithDouble(double v);

    Kind kind() const { return kind_; }
    bool boolValue() const;
    int intValue() const;
    long long longLongValue() const;
    float floatValue() const { return static_cast<float>(doubleValue()); }
    double doubleValue() const;

    // Equal values compare equal whatever the kind (1 == 1.0 == YES).
    bool isEqualToNumber(const NSNumber* other) const;
    std::string description() const override;

protected:
    ~NSNumber() override;

private:
    static NSNumber* make(Kind k, long long i, double d);
    Kind kind_ = Kind::Integer;
    long long i_ = 0;
    double d_ = 0;
};

class NSValue : public NSObject {
public:
    static NSValue* valueWithCGPoint(CGPoint p);
    static NSValue* valueWithCGSize(CGSize s);
    static NSValue* valueWithCGRect(CGRect r);
    static NSValue* valueWithPointer(const void* p);

    // Each answers the stored value when it is of that type, else zero.
    CGPoint CGPointValue() const { return kind_ == Kind::Point ? rect_.origin : CGPoint{0, 0}; }
    CGSize CGSizeValue() const { return kind_ == Kind::Size ? rect_.size : CGSize{0, 0}; }
    CGRect CGRectValue() const { return kind_ == Kind::Rect ? rect_ : CGRect{{0, 0}, {0, 0}}; }
    void* pointerValue() const { return kind_ == Kind::Pointer ? const_cast<void*>(ptr_) : nullptr; }

    std::string description() const override;

protected:
    ~NSValue() override;

private:
    enum class Kind { Point, Size, Rect, Pointer };
    Kind kind_ = Kind::Pointer;
    CGRect rect_ = {{0, 0}, {0, 0}};
    const void* ptr_ = nullptr;
};
