// An immutable run of bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"

// Only the factories set the bytes, and no method changes them afterwards.
class NSData : public NSObject {
public:
    static NSData* data();
    static NSData* dataWithBytes(const void* bytes, NSUInteger length);
    static NSData* dataWithVector(std::vector<uint8_t> bytes);
    // Null when the file cannot be read.
    static NSData* dataWithContentsOfFile(const std::string& path);

    // Points into the vector and stays valid while this object lives. It may be null when the data
    // is empty.
    const uint8_t* bytes() const { return bytes_.data(); }
    NSUInteger length() const { return static_cast<NSUInteger>(bytes_.size()); }
    const std::vector<uint8_t>& vector() const { return bytes_; }
    // Compares contents byte by byte. A null other is unequal.
    bool isEqualToData(const NSData* other) const { return other && other->bytes_ == bytes_; }

    std::string description() const override;

protected:
    ~NSData() override;

private:
    std::vector<uint8_t> bytes_;
};
