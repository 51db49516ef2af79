/*
 * Converts between lqImageBuffer and PNG or JPEG bytes, using libpng's simplified API and libjpeg,
 * and reads and writes whole files. Before any pixel buffer is allocated, both decoders check the
 * claimed size against fixed limits and against how many pixels the file's byte count could encode
 * at most. JPEG errors come back from libjpeg by longjmp to a setjmp in a frame holding only plain
 * data; the public wrappers turn that message into a std::string. Decoders write to out only on
 * success, so a failed call leaves the caller's buffer untouched.
 */
#include "host/uikit/lqImageBuffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

namespace {

// Larger images are refused rather than risking a huge allocation from a
// corrupt header.
constexpr int kMaxSide = 32768;
// 2^28 pixels caps an RGBA buffer at 1 GiB; a 32768 x 32768 image passes both side checks but
// fails this one.
constexpr uint64_t kMaxPixels = uint64_t(1) << 28;

bool sizeAcceptable(uint64_t w, uint64_t h) {
    // A zero side is refused; 64-bit operands keep w * h from wrapping for any 32-bit sizes.
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
}

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Deflate turns one byte into at most 1032 (a 258-byte match coded in two
// bits); a PNG whose rows (filter byte included, at the header's own depth)
// need more than that from the whole file cannot be whole, so nothing is
// allocated for it. Interlacing only adds filter bytes.
bool pngFitsItsFile(const uint8_t* data, size_t size) {
    if (size < 33) return true;  // no header: the reader refuses it anyway
    auto be32 = [&](size_t at) {
        return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
    };
    // IHDR fields follow the 8-byte signature and the chunk's length and type: width at 16, height
    // at 20, bit depth at 24, colour type at 25.
    uint64_t w = be32(16), h = be32(20), depth = data[24];
    uint64_t channels = 1;
    // Colour type 2 is RGB, 4 grey with alpha, 6 RGBA; grey and palette images have one sample per
    // pixel.
    switch (data[25]) {
        case 2: channels = 3; break;
        case 4: channels = 2; break;
        case 6: channels = 4; break;
        default: channels = 1; break;
    }
    if (w > kMaxSide || h > kMaxSide) return true;  // refused by size alone
    // E.g. a 100-pixel RGBA row at depth 8 takes (100 * 4 * 8 + 7) / 8 = 400 bytes, 401 with its
    // filter byte; 1000 such rows need 401000 bytes, so a file needs at least 388 bytes.
    uint64_t rowBytes = (w * channels * depth + 7) / 8;
    return h * (1 + rowBytes) <= (uint64_t(size) + 1) * 1032;
}

}  // namespace

lqImageBuffer::lqImageBuffer(int w, int h) {
    resize(w, h);
    // resize leaves contents unspecified after a size change, so the zero fill is what makes the
    // buffer transparent black.
    std::fill(pixels.begin(), pixels.end(), 0);
}

void lqImageBuffer::resize(int w, int h) {
    // Any non-positive side collapses both to 0, so an empty buffer never keeps one nonzero
    // dimension.
    if (w <= 0 || h <= 0) {
        w = 0;
        h = 0;
    }
    width = w;
    height = h;
    pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
}

void lqImageBuffer::fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // The i + 3 bound stops at the last whole pixel even if the vector length is not a multiple of
    // 4.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = a;
    }
}

lqImageBuffer lqImageBuffer::fromRGBA(const uint8_t* rgba, int w, int h, bool bottomUp) {
    lqImageBuffer b;
    b.resize(w, h);
    // A null source still returns a buffer of the requested size, zeroed by the first resize of
    // its empty vector.
    if (b.empty() || !rgba) return b;
    for (int y = 0; y < b.height; ++y) {
        // With bottomUp, destination row y takes source row height - 1 - y: for height 3, rows 0,
        // 1, 2 come from 2, 1, 0.
        int src = bottomUp ? b.height - 1 - y : y;
        std::memcpy(b.row(y), rgba + static_cast<size_t>(src) * b.stride(), b.stride());
    }
    return b;
}

// ---- PNG (the simplified libpng interface: no setjmp in our code) ----

bool lqDecodePNG(const uint8_t* data, size_t size, lqImageBuffer& out, bool* hasAlpha, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // For null or empty input begin_read is skipped and message is still zeroed by the memset, so
    // the reason reads "no data".
    if (!data || size == 0 || !png_image_begin_read_from_memory(&image, data, size)) {
        setError(error, std::string("not a readable PNG: ") + (image.message[0] ? image.message : "no data"));
        png_image_free(&image);
        return false;
    }
    if (!sizeAcceptable(image.width, image.height)) {
        setError(error, "PNG too large");
        png_image_free(&image);
        return false;
    }
    // Runs before result.resize, so a header claiming more than the file can hold never triggers
    // the allocation.
    if (!pngFitsItsFile(data, size)) {
        setError(error, "PNG claims more pixels than its file can hold");
        png_image_free(&image);
        return false;
    }
    // The file's own alpha flag is read before format is overwritten; setting PNG_FORMAT_RGBA
    // makes libpng convert any input to 8-bit RGBA.
    bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    lqImageBuffer result;
    result.resize(static_cast<int>(image.width), static_cast<int>(image.height));
    // The stride passed is the buffer's unpadded row length, matching the layout lqImageBuffer
    // promises.
    if (!png_image_finish_read(&image, nullptr, result.pixels.data(), static_cast<png_int_32>(result.stride()),
                               nullptr)) {
        // A file cut short is the common case (a copy or download that stopped).
        bool cut = std::strstr(image.message, "end of data") != nullptr;
        setError(error, cut ? std::string("not a complete PNG") : std::string("corrupt PNG: ") + image.message);
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    out = std::move(result);
    if (hasAlpha) *hasAlpha = alpha;
    return true;
}

bool lqEncodePNG(const lqImageBuffer& img, std::vector<uint8_t>& out, std::string* error) {
    // A pixel vector that disagrees with width and height is refused along with an empty image,
    // since libpng reads height rows of stride bytes.
    if (img.empty() || img.pixels.size() != img.stride() * static_cast<size_t>(img.height)) {
        setError(error, "empty image");
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(img.width);
    image.height = static_cast<png_uint_32>(img.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t bytes = 0;
    auto stride = static_cast<png_int_32>(img.stride());
    // With a null buffer this call only measures: libpng stores the encoded size in bytes. The
    // second call writes into a vector of that size and sets bytes to the length actually written.
    if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, img.pixels.data(), stride, nullptr)) {
        setError(error, std::string("PNG encoding failed: ") + image.message);
        png_image_free(&image);
        return false;
    }
    out.resize(bytes);
    bool ok = png_image_write_to_memory(&image, out.data(), &bytes, 0, img.pixels.data(), stride, nullptr);
    if (!ok) setError(error, std::string("PNG encoding failed: ") + image.message);
    // On failure out is emptied rather than left with partial data.
    out.resize(ok ? bytes : 0);
    png_image_free(&image);
    return ok;
}

// ---- JPEG ----

namespace {

// mgr must stay the first member: jpegErrorExit casts cinfo->err back to JpegError.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The message is formatted here, while cinfo still holds the error code, and copied out by the
// setjmp branch of the caller.
void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    cinfo->err->format_message(cinfo, err->message);
    longjmp(err->jump, 1);
}

// Warnings are not shown, but data that ends before the picture does fails
// the decode: libjpeg would fill the rest with grey and call it a picture.
void jpegWarning(j_common_ptr cinfo, int level) {
    // A negative level marks a warning; only premature end of data and an unexpected marker are
    // turned into errors, through error_exit and its longjmp.
    if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER))
        cinfo->err->error_exit(cinfo);
}

// Used by the encoder, which ignores every message.
void jpegQuiet(j_common_ptr, int) {}

// Every block of a Huffman-coded scan takes at least one bit, and a block of
// the least-sampled component stands for at most 64 * Hmax * Vmax / (h * v)
// pixels; so the bytes after the first scan header bound the picture before
// anything is allocated for it. (Arithmetic coding is refused before this:
// it can code a block in a tiny fraction of a bit, so no such bound exists.)
bool jpegFitsItsFile(const jpeg_decompress_struct& cinfo) {
    if (cinfo.num_components <= 0) return true;
    uint64_t hMax = 1, vMax = 1, minArea = UINT64_MAX;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        uint64_t h = c.h_samp_factor > 0 ? uint64_t(c.h_samp_factor) : 1;
        uint64_t v = c.v_samp_factor > 0 ? uint64_t(c.v_samp_factor) : 1;
        hMax = std::max(hMax, h);
        vMax = std::max(vMax, v);
        minArea = std::min(minArea, h * v);
    }
    // E.g. 4:2:0 YCbCr has Y at 2 x 2 and Cb, Cr at 1 x 1, so hMax = vMax = 2, minArea = 1, and
    // one bit stands for at most 64 * 2 * 2 / 1 = 256 pixels; 1024 remaining bytes allow 8192 *
    // 256 = 2097152 pixels.
    uint64_t pixelsPerBit = 64 * hMax * vMax / minArea;
    // After jpeg_read_header the memory source holds only the bytes not yet consumed, i.e. those
    // after the first scan header.
    uint64_t bits = uint64_t(cinfo.src->bytes_in_buffer) * 8;
    return uint64_t(cinfo.image_width) * cinfo.image_height <= bits * pixelsPerBit;
}

// Only plain data lives in this frame, so the longjmp from libjpeg's error
// handler skips no destructor. `rows` is scratch space the caller owns.
bool decodeJpegInto(const uint8_t* data, size_t size, lqImageBuffer& out, std::vector<uint8_t>& rows, char* message) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegWarning;
    err.message[0] = 0;
    // setjmp returns nonzero when jpegErrorExit jumps back from inside any libjpeg call below.
    if (setjmp(err.jump)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    // With require_image TRUE, a bad header or a file without an image ends in error_exit, not a
    // return value.
    jpeg_read_header(&cinfo, TRUE);
    if (!sizeAcceptable(cinfo.image_width, cinfo.image_height)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "unsupported JPEG size or layout");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (cinfo.arith_code) {
        std::snprintf(message, JMSG_LENGTH_MAX, "arithmetic-coded JPEG is not supported");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (!jpegFitsItsFile(cinfo)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%u x %u claims more pixels than its file can hold", cinfo.image_width,
                      cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // CMYK and YCCK are decoded to CMYK and converted below; every other colour space asks libjpeg
    // for RGBA written directly into the output rows.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    // Output dimensions are only final after jpeg_start_decompress, so they are checked again; any
    // layout that is not four components per pixel is refused.
    if (!sizeAcceptable(cinfo.output_width, cinfo.output_height) || cinfo.output_components != 4) {
        std::snprintf(message, JMSG_LENGTH_MAX, "unsupported JPEG size or layout");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    out.resize(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
    // One scanline of scratch for the CMYK path; the RGBA path does not use it.
    rows.resize(out.stride());
    while (cinfo.output_scanline < cinfo.output_height) {
        int y = static_cast<int>(cinfo.output_scanline);
        // RGBA rows decode in place; CMYK rows go to scratch first.
        JSAMPROW row = cmyk ? rows.data() : out.row(y);
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk) {
            // Adobe writes CMYK inverted; the colour is then simply c * k.
            uint8_t* dst = out.row(y);
            for (int x = 0; x < out.width; ++x) {
                const uint8_t* s = rows.data() + x * 4;
                // E.g. s[0] = 200 and s[3] = 128 give 200 * 128 / 255 = 100.
                dst[x * 4 + 0] = static_cast<uint8_t>(s[0] * s[3] / 255);
                dst[x * 4 + 1] = static_cast<uint8_t>(s[1] * s[3] / 255);
                dst[x * 4 + 2] = static_cast<uint8_t>(s[2] * s[3] / 255);
                dst[x * 4 + 3] = 255;
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool encodeJpegInto(const lqImageBuffer& img, int quality, unsigned char** mem, unsigned long* memSize, char* message) {
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegQuiet;
    err.message[0] = 0;
    if (setjmp(err.jump)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, mem, memSize);
    cinfo.image_width = static_cast<JDIMENSION>(img.width);
    cinfo.image_height = static_cast<JDIMENSION>(img.height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_RGBA;
    // jpeg_set_defaults reads in_color_space, so it must follow it; set_quality with TRUE keeps
    // the quantisation tables baseline-compatible.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // JSAMPROW is a non-const pointer, so the const row is cast for jpeg_write_scanlines,
        // which only reads it.
        JSAMPROW row = const_cast<uint8_t*>(img.row(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

bool lqDecodeJPEG(const uint8_t* data, size_t size, lqImageBuffer& out, std::string* error) {
    if (!data || size == 0) {
        setError(error, "not a readable JPEG: no data");
        return false;
    }
    lqImageBuffer result;
    std::vector<uint8_t> rows;
    char message[JMSG_LENGTH_MAX] = {0};
    if (!decodeJpegInto(data, size, result, rows, message)) {
        setError(error, std::string("not a readable JPEG: ") + message);
        return false;
    }
    out = std::move(result);
    return true;
}

bool lqEncodeJPEG(const lqImageBuffer& img, float quality, std::vector<uint8_t>& out, std::string* error) {
    if (img.empty()) {
        setError(error, "empty image");
        return false;
    }
    // Rounds 0..1 to 1..100: 0.75 gives 75, 0 is raised to 1, 1.2 is lowered to 100.
    int q = static_cast<int>(quality * 100.0f + 0.5f);
    q = q < 1 ? 1 : (q > 100 ? 100 : q);
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    char message[JMSG_LENGTH_MAX] = {0};
    bool ok = encodeJpegInto(img, q, &mem, &memSize, message);
    // mem comes from jpeg_mem_dest's malloc, so it is released with free on both success and
    // failure.
    if (ok) out.assign(mem, mem + memSize);
    else setError(error, std::string("JPEG encoding failed: ") + message);
    std::free(mem);
    return ok;
}

bool lqDecodeImage(const uint8_t* data, size_t size, lqImageBuffer& out, bool* hasAlpha, std::string* error) {
    static const uint8_t pngSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Format is chosen by signature alone: the 8-byte PNG signature, or the JPEG start-of-image
    // marker followed by another marker byte.
    if (data && size >= 8 && std::memcmp(data, pngSig, 8) == 0) return lqDecodePNG(data, size, out, hasAlpha, error);
    if (data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        if (!lqDecodeJPEG(data, size, out, error)) return false;
        // JPEG has no alpha channel, so the flag is cleared rather than left as the caller set it.
        if (hasAlpha) *hasAlpha = false;
        return true;
    }
    // Null or zero-length input reports "empty file"; anything else unrecognised reports the
    // format error.
    setError(error, data && size ? "not a PNG or JPEG image" : "empty file");
    return false;
}

// ---- Files ----

bool lqReadFileBytes(const std::string& path, std::vector<uint8_t>& out, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        setError(error, path + ": " + std::strerror(errno));
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        setError(error, path + ": read error");
        return false;
    }
    out = std::move(bytes);
    return true;
}

bool lqWriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    // The pid suffix keeps two processes writing the same path from sharing one temporary file.
    std::string tmp = path + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        setError(error, path + ": " + std::strerror(errno));
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write interrupted by a signal is retried; any other error, or a write of 0 bytes,
        // removes the temporary file and fails.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            setError(error, path + ": " + std::strerror(errno));
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(w);
    }
    // close is checked because it can report a deferred write error; rename then replaces the
    // target in one step, and on either failure the temporary file is removed.
    if (::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
        setError(error, path + ": " + std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool lqWritePNGFile(const lqImageBuffer& image, const std::string& path, std::string* error) {
    std::vector<uint8_t> bytes;
    // The && stops before touching the file if encoding fails, leaving any existing file as it
    // was.
    return lqEncodePNG(image, bytes, error) && lqWriteFileBytes(path, bytes, error);
}
