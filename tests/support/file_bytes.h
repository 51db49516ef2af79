// Files built byte by byte (compressed streams, image and container headers,
// base64 text), for the tests and the fuzz seed generator alike.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lqtest {

using Bytes = std::vector<uint8_t>;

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

inline void putBE16(Bytes& b, uint16_t v) {
    b.push_back(v >> 8);
    b.push_back(v & 0xFF);
}
inline void putBE32(Bytes& b, uint32_t v) {
    putBE16(b, v >> 16);
    putBE16(b, v & 0xFFFF);
}
inline void putBE64(Bytes& b, uint64_t v) {
    putBE32(b, static_cast<uint32_t>(v >> 32));
    putBE32(b, static_cast<uint32_t>(v));
}
inline void putTag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }
inline void putLE16(Bytes& b, uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
}
inline void putLE32(Bytes& b, uint32_t v) {
    putLE16(b, v & 0xFFFF);
    putLE16(b, v >> 16);
}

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
    uint32_t tag = 0x21525650;      // "PVR!"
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
    putLE32(b, 0);
    putLE32(b, 0);
    putLE32(b, 0);
    putLE32(b, s.alphaMask);
    putLE32(b, s.tag);
    putLE32(b, 1);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

struct CAFFields {
    double sampleRate = 22050;
    uint32_t channels = 1;
    uint32_t bitsPerChannel = 16;
};

// A linear-PCM CAF file of big-endian integer samples: the description chunk,
// then the given body as the data chunk's samples.
inline Bytes cafBytes(const CAFFields& s, const Bytes& body) {
    Bytes b;
    putTag(b, "caff");
    putBE16(b, 1);  // version
    putBE16(b, 0);
    putTag(b, "desc");
    putBE64(b, 32);
    uint64_t rate = 0;
    std::memcpy(&rate, &s.sampleRate, sizeof rate);
    putBE64(b, rate);
    putTag(b, "lpcm");
    putBE32(b, 0);  // flags: integer, big-endian
    putBE32(b, s.channels * s.bitsPerChannel / 8);
    putBE32(b, 1);  // frames per packet
    putBE32(b, s.channels);
    putBE32(b, s.bitsPerChannel);
    putTag(b, "data");
    putBE64(b, 4 + body.size());
    putBE32(b, 0);  // edit count
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// One PNG chunk: length, type, data and the checksum of type and data.
inline void putPNGChunk(Bytes& b, const char type[4], const Bytes& data) {
    putBE32(b, static_cast<uint32_t>(data.size()));
    size_t typeAt = b.size();
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), data.begin(), data.end());
    putBE32(b, static_cast<uint32_t>(crc32(0, b.data() + typeAt, static_cast<uInt>(4 + data.size()))));
}

// A PNG of the given header (not interlaced) whose one IDAT chunk holds
// `idat` as given: a zlib stream of filtered rows, whole or cut short.
inline Bytes pngBytes(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, const Bytes& idat) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    putBE32(header, width);
    putBE32(header, height);
    header.insert(header.end(), {depth, colourType, 0, 0, 0});
    putPNGChunk(b, "IHDR", header);
    putPNGChunk(b, "IDAT", idat);
    putPNGChunk(b, "IEND", {});
    return b;
}

// Standard base64 with padding.
inline std::string base64Encode(const Bytes& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = static_cast<uint32_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= bytes[i + 2];
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
    }
    return out;
}

}  // namespace lqtest
