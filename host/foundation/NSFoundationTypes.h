// Scalar types and forward declarations shared by the foundation classes.
#pragma once

#include <cstdint>

class NSObject;

// The platform these stand in for was 32-bit: counts and indices are 32-bit.
using NSInteger = int32_t;
using NSUInteger = uint32_t;
// Seconds; absolute dates are on the host clock (lqHostTime).
using NSTimeInterval = double;

// Answered by index lookups that find nothing.
inline constexpr NSUInteger NSNotFound = 0x7fffffff;

// A run of indices: location and length.
struct NSRange {
    NSUInteger location;
    NSUInteger length;
};
inline NSRange NSMakeRange(NSUInteger location, NSUInteger length) { return {location, length}; }

enum NSComparisonResult : int { NSOrderedAscending = -1, NSOrderedSame = 0, NSOrderedDescending = 1 };

// Collections are typed by their element class; the plain names hold NSObject.
template <class T = NSObject>
class NSArrayOf;
template <class T = NSObject>
class NSMutableArrayOf;
template <class T = NSObject>
class NSSetOf;
template <class T = NSObject>
class NSMutableSetOf;
using NSArray = NSArrayOf<>;
using NSMutableArray = NSMutableArrayOf<>;
using NSSet = NSSetOf<>;
using NSMutableSet = NSMutableSetOf<>;
class NSDictionary;
class NSMutableDictionary;
class NSNumber;
class NSValue;
class NSData;
