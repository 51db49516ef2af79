// Pixels as the host passes them around: RGBA8 with straight (not
// premultiplied) alpha, rows top first, no padding between rows.
// Image files decode into it, view layers hold it, the compositor fills one
// per screen and the backends show or save that one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct lqImageBuffer {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes

    lqImageBuffer() = default;
    // Transparent black of the given size (negative sizes give an empty buffer).
    lqImageBuffer(int w, int h);

    bool empty() const { return width <= 0 || height <= 0; }
    size_t stride() const { return static_cast<size_t>(width) * 4; }
    uint8_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * stride(); }
    const uint8_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * stride(); }
    uint8_t* at(int x, int y) { return row(y) + static_cast<size_t>(x) * 4; }
    const uint8_t* at(int x, int y) const { return row(y) + static_cast<size_t>(x) * 4; }

    // Resizes (contents undefined after a size change) and keeps the storage.
    void resize(int w, int h);
    void fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    // A copy of width * height RGBA pixels; with bottomUp the source rows run
    // bottom first (as GL reads them back) and are turned over.
    static lqImageBuffer fromRGBA(const uint8_t* rgba, int w, int h, bool bottomUp = false);

    bool operator==(const lqImageBuffer& o) const {
        return width == o.width && height == o.height && pixels == o.pixels;
    }
    bool operator!=(const lqImageBuffer& o) const { return !(*this == o); }
};

// Image files. Decoders answer false (with a reason in *error when given) on
// anything they cannot read; they never abort the process.
bool lqDecodePNG(const uint8_t* data, size_t size, lqImageBuffer& out, bool* hasAlpha = nullptr,
                 std::string* error = nullptr);
bool lqDecodeJPEG(const uint8_t* data, size_t size, lqImageBuffer& out, std::string* error = nullptr);
// PNG or JPEG, told apart by their signatures.
bool lqDecodeImage(const uint8_t* data, size_t size, lqImageBuffer& out, bool* hasAlpha = nullptr,
                   std::string* error = nullptr);

bool lqEncodePNG(const lqImageBuffer& image, std::vector<uint8_t>& out, std::string* error = nullptr);
// quality 0..1; alpha is dropped (JPEG has none).
bool lqEncodeJPEG(const lqImageBuffer& image, float quality, std::vector<uint8_t>& out, std::string* error = nullptr);

bool lqReadFileBytes(const std::string& path, std::vector<uint8_t>& out, std::string* error = nullptr);
// Written to a temporary name beside the target, then renamed over it.
bool lqWriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error = nullptr);
bool lqWritePNGFile(const lqImageBuffer& image, const std::string& path, std::string* error = nullptr);
