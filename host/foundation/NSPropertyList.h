// Property lists: trees of dictionaries, arrays, strings, numbers, booleans
// and data, read from and written to the XML and binary file formats.
//
// Reading maps dictionaries to NSMutableDictionary, arrays to NSMutableArray,
// strings to NSString, booleans, integers and reals to NSNumber (of kind Bool,
// Integer and Double), data to NSData, and dates to an NSNumber of seconds
// since 2001-01-01 00:00:00 UTC (there is no date class here). Writing takes
// the same classes; NSNumber kinds Float and Double become reals. Anything
// else (an NSValue, a tree deeper than kPropertyListMaxDepth, which a
// collection holding itself would be) cannot be written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/foundation/NSFoundationTypes.h"

class NSObject;
class NSData;

enum NSPropertyListFormat : int {
    NSPropertyListXMLFormat_v1_0 = 100,
    NSPropertyListBinaryFormat_v1_0 = 200,
};

inline constexpr int kPropertyListMaxDepth = 512;

// Parses XML or binary, told apart by the binary signature. Autoreleased
// root (build it inside a pool); null with a reason in *error on anything
// that is not a whole property list.
NSObject* lqPropertyListFromBytes(const uint8_t* bytes, size_t length, NSPropertyListFormat* format = nullptr,
                                  std::string* error = nullptr);
NSObject* lqPropertyListFromData(const NSData* data, NSPropertyListFormat* format = nullptr,
                                 std::string* error = nullptr);

// Encodes a tree; false with a reason when it holds a value that has no
// property-list form.
bool lqPropertyListToBytes(const NSObject* plist, NSPropertyListFormat format, std::vector<uint8_t>& out,
                           std::string* error = nullptr);
// Autoreleased, or null.
NSData* lqPropertyListData(const NSObject* plist, NSPropertyListFormat format, std::string* error = nullptr);

// Files. Reading answers null when the file is missing or unreadable as a
// property list; writing is atomic (lqWriteFileAtomically).
NSObject* lqPropertyListWithContentsOfFile(const std::string& path, NSPropertyListFormat* format = nullptr,
                                           std::string* error = nullptr);
bool lqWritePropertyListToFile(const NSObject* plist, const std::string& path, NSPropertyListFormat format,
                               std::string* error = nullptr);
// dictionaryWithContentsOfFile: / arrayWithContentsOfFile: — null unless the
// file holds a property list whose root is of that class.
NSDictionary* lqDictionaryWithContentsOfFile(const std::string& path);
NSArray* lqArrayWithContentsOfFile(const std::string& path);

// Replaces the file at `path` so that a crash at any moment leaves either the
// old contents or the new ones: the bytes go to a temporary file in the same
// directory, are flushed to the disk (fsync), and the temporary file is
// renamed over the target; the directory is flushed too. Missing parent
// directories are made (mode 0700). False with a reason on any failure, in
// which case the target is untouched and no temporary file is left behind.
bool lqWriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error = nullptr);
// mkdir -p with the given mode for the directories it makes.
bool lqMakeDirectories(const std::string& path, unsigned mode, std::string* error = nullptr);
