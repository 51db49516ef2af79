/*
 * Builds autoreleased byte buffers from memory, from a moved vector or from a file, and prints
 * them as hex in groups of four bytes.
 */
#include "host/foundation/NSData.h"

#include <cstdio>
#include <memory>

#include "host/foundation/NSLog.h"

NSData::~NSData() = default;

NSData* NSData::data() { return lqAutorelease(new NSData()); }

NSData* NSData::dataWithBytes(const void* bytes, NSUInteger length) {
    NSData* d = data();
    // A null pointer or a zero length leaves the data empty instead of copying.
    if (bytes && length) {
        const auto* p = static_cast<const uint8_t*>(bytes);
        d->bytes_.assign(p, p + length);
    }
    return d;
}

NSData* NSData::dataWithVector(std::vector<uint8_t> bytes) {
    NSData* d = data();
    d->bytes_ = std::move(bytes);
    return d;
}

NSData* NSData::dataWithContentsOfFile(const std::string& path) {
    // The unique_ptr closes the file on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return nullptr;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) bytes.insert(bytes.end(), buf, buf + n);
    // A read error returns null instead of partial contents. Reaching the end of the file just
    // ends the loop.
    if (std::ferror(f.get())) return nullptr;
    return dataWithVector(std::move(bytes));
}

std::string NSData::description() const {
    std::string s = "<";
    for (size_t i = 0; i < bytes_.size(); ++i) {
        // Puts a space before every fourth byte after the first, so 5 bytes print as <01020304
        // 05>.
        if (i && i % 4 == 0) s += ' ';
        s += lqFormat("%02x", bytes_[i]);
    }
    return s + ">";
}
