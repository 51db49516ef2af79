// Builders for the files the resource and texture readers take (zlib, gzip,
// CCZ, TGA, PVR), written into a scratch directory that goes with the test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/ccMacros.h"
#include "host/foundation/NSLog.h"
#include "host/uikit/lqResources.h"

namespace lqtest {

using Bytes = std::vector<uint8_t>;

// A fresh directory, removed with everything in it at the end of the scope.
class ScratchDir {
public:
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "lqres-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) path_ = buf.data();
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Writes bytes under the directory (making subdirectories) and answers the full path.
    std::string write(const std::string& name, const Bytes& bytes) const {
        std::string full = file(name);
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        FILE* f = std::fopen(full.c_str(), "wb");
        if (!f) return full;
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return full;
    }

private:
    std::string path_;
};

// Sets the content scale factor for a scope.
class ContentScale {
public:
    explicit ContentScale(float f) : saved_(__ccContentScaleFactor) { __ccContentScaleFactor = f; }
    ~ContentScale() { __ccContentScaleFactor = saved_; }

private:
    float saved_;
};

// Points the bundle's resource directory somewhere for a scope.
class ResourceDir {
public:
    explicit ResourceDir(const std::string& dir) { lqSetResourceDirectory(dir); }
    ~ResourceDir() { lqSetResourceDirectory(""); }
};

// Collects NSLog lines for a scope instead of printing them.
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        lqSetLogSink([](const std::string& line) { lines().push_back(line); });
    }
    ~LogCapture() { lqSetLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    size_t count() const { return lines().size(); }
    bool contains(const std::string& text) const {
        for (const std::string& l : lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    void clear() { lines().clear(); }

private:
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
};

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Deterministic bytes that still compress (a repeating ramp with noise).
inline Bytes sampleBytes(size_t n, uint32_t seed = 1) {
    Bytes b(n);
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = static_cast<uint8_t>((i % 251) ^ ((x >> 16) & 0x07));
    }
    return b;
}

// windowBits 15: zlib header; 31: gzip header.
inline Bytes deflateBytes(const Bytes& in, int windowBits) {
    z_stream s{};
    deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&s, in.size()) + 32);
    s.next_in = const_cast<Bytes::value_type*>(in.data());
    s.avail_in = static_cast<uInt>(in.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}
inline Bytes zlibBytes(const Bytes& in) { return deflateBytes(in, 15); }
inline Bytes gzipBytes(const Bytes& in) { return deflateBytes(in, 31); }

inline void putBE16(Bytes& b, uint16_t v) { b.push_back(v >> 8); b.push_back(v & 0xFF); }
inline void putBE32(Bytes& b, uint32_t v) { putBE16(b, v >> 16); putBE16(b, v & 0xFFFF); }
inline void putLE16(Bytes& b, uint16_t v) { b.push_back(v & 0xFF); b.push_back(v >> 8); }
inline void putLE32(Bytes& b, uint32_t v) { putLE16(b, v & 0xFFFF); putLE16(b, v >> 16); }

inline Bytes cczBytes(const Bytes& content, uint16_t version = 2, uint16_t type = 0, int64_t statedLength = -1) {
    Bytes b = {'C', 'C', 'Z', '!'};
    putBE16(b, type);
    putBE16(b, version);
    putBE32(b, 0);
    putBE32(b, statedLength < 0 ? static_cast<uint32_t>(content.size()) : static_cast<uint32_t>(statedLength));
    Bytes z = zlibBytes(content);
    b.insert(b.end(), z.begin(), z.end());
    return b;
}

struct TGAFields {
    uint8_t type = 2;
    int16_t width = 2, height = 2;
    uint8_t bitsPerPixel = 24;
    uint8_t descriptor = 0;
    uint8_t idLength = 0;
};

// The tile-map tests' name for it, until they move to TGAFields.
using TGASpec = TGAFields;

// The header and the given body (pixels or run-length packets) as stored.
inline Bytes tgaBytes(const TGAFields& s, const Bytes& body) {
    Bytes b;
    b.reserve(18 + s.idLength + body.size());
    b.assign(18, 0);
    b[0] = s.idLength;
    b[2] = s.type;
    b[12] = static_cast<uint8_t>(s.width & 0xFF);
    b[13] = static_cast<uint8_t>((s.width >> 8) & 0xFF);
    b[14] = static_cast<uint8_t>(s.height & 0xFF);
    b[15] = static_cast<uint8_t>((s.height >> 8) & 0xFF);
    b[16] = s.bitsPerPixel;
    b[17] = s.descriptor;
    for (int i = 0; i < s.idLength; ++i) b.push_back(static_cast<uint8_t>(0xA0 + i));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

struct PVRFields {
    uint32_t width = 4, height = 4;
    uint32_t mipmapCount = 0;
    uint32_t pixelType = 18;
    uint32_t alphaMask = 0xFF;
    uint32_t tag = 0x21525650;  // "PVR!"
    int64_t statedDataLength = -1;  // -1: the body's length
};

inline Bytes pvrBytes(const PVRFields& s, const Bytes& body) {
    Bytes b;
    putLE32(b, 52);
    putLE32(b, s.height);
    putLE32(b, s.width);
    putLE32(b, s.mipmapCount);
    putLE32(b, s.pixelType);
    putLE32(b, s.statedDataLength < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(s.statedDataLength));
    putLE32(b, 32);
    putLE32(b, 0); putLE32(b, 0); putLE32(b, 0);
    putLE32(b, s.alphaMask);
    putLE32(b, s.tag);
    putLE32(b, 1);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

}  // namespace lqtest
