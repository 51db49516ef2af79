/*
 * Loads textures from PVR files that start with a 52-byte header, either plain or inflated from
 * .gz or .ccz. initWithContentsOfFile reads the whole file into a buffer. unpackPVRData checks the
 * header, finds the pixel type in the format table and records a pointer and length for each
 * mipmap level inside that buffer. createGLTexture then uploads each level, after which the buffer
 * is freed. Each refusal carries a reason, reported against the file or logged.
 */
#include "engine/textures/CCTexturePVR.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/platform/CCConfiguration.h"
#include "engine/support/CGPointExtension.h"
#include "engine/support/ZipUtils.h"
#include "host/eagl/glext.h"
#include "host/foundation/NSLog.h"
#include "host/uikit/lqResources.h"

namespace {

// Header fields are read at fixed byte offsets: height at 4, width at 8, flags at 16, data length
// at 20, alpha mask at 40 and the tag at 44.
constexpr size_t kHeaderSize = 52;
constexpr uint32_t kPVRTag = 0x21525650;  // "PVR!" little-endian
constexpr uint32_t kPixelTypeMask = 0xFF;
constexpr uint32_t kPVRTC2 = 24;
constexpr uint32_t kPVRTC4 = 25;
constexpr uint32_t kBGRA8888 = 26;

// Each row maps a PVR pixel type to GL upload parameters; bpp is bits per pixel.
struct FormatRow {
    uint32_t pixelType;
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    uint32_t bpp;
    bool compressed;
    CCPixelFormatCode ccFormat;
};

// Searched in this order by pixel type. PVRTC always goes up as its RGBA variant.
const FormatRow kTableFormats[] = {
    {16, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, kCCPixelFormatRGBA4444},
    {17, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, kCCPixelFormatRGB5A1},
    {18, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, kCCPixelFormatRGBA8888},
    {19, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, kCCPixelFormatRGB565},
    {27, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, kCCPixelFormatA8},
    {22, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, kCCPixelFormatI8},
    {23, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, kCCPixelFormatAI88},
    {kPVRTC2, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, 2, true, kCCPixelFormatPVRTC2},
    {kPVRTC4, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, 4, true, kCCPixelFormatPVRTC4},
    {kBGRA8888, GL_RGBA, 0x80E1 /* BGRA */, GL_UNSIGNED_BYTE, 32, false, kCCPixelFormatRGBA8888},
};
constexpr uint32_t kFormatCount = sizeof kTableFormats / sizeof kTableFormats[0];

uint32_t readLE32(const unsigned char* p) {
    // Assembles the value byte by byte, so neither host byte order nor alignment matters.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string lowercase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Block layout of one level of a pixel type: pixels per block across and down.
void blockShape(uint32_t pixelType, uint32_t& blockW, uint32_t& blockH) {
    if (pixelType == kPVRTC2) {
        blockW = 8;
        blockH = 4;
    } else if (pixelType == kPVRTC4) {
        blockW = 4;
        blockH = 4;
    } else {
        // Uncompressed types count each pixel as a 1 × 1 block.
        blockW = blockH = 1;
    }
}

// Bytes a level of w x h takes in the file: whole blocks, at least 2 x 2 of them.
uint64_t levelSize(const FormatRow& row, uint32_t w, uint32_t h) {
    uint32_t bw, bh;
    blockShape(row.pixelType, bw, bh);
    // For example, PVRTC4 at 16 × 16 is 4 × 4 blocks of 8 bytes, or 128; PVRTC2 at 8 × 8 has 1 × 2
    // blocks, which are raised to 2 × 2 for 32 bytes.
    uint64_t across = std::max<uint64_t>(w / bw, 2);
    uint64_t down = std::max<uint64_t>(h / bh, 2);
    uint64_t blockBytes = static_cast<uint64_t>(bw) * bh * row.bpp / 8;
    uint64_t perRow = down * blockBytes;  // fits: down < 2^32, blockBytes <= 16
    // An overflowing size becomes UINT64_MAX, which the caller clips to the bytes left.
    if (across > UINT64_MAX / perRow) return UINT64_MAX;
    return across * perRow;
}

}  // namespace

CCTexturePVR* CCTexturePVR::pvrTextureWithContentsOfFile(const std::string& path) {
    return lqCreate<CCTexturePVR>([&](CCTexturePVR* t) { return t->initWithContentsOfFile(path); });
}

CCTexturePVR* CCTexturePVR::pvrTextureWithContentsOfURL(const std::string& url) {
    return lqCreate<CCTexturePVR>([&](CCTexturePVR* t) { return t->initWithContentsOfURL(url); });
}

bool CCTexturePVR::unpackPVRData(const unsigned char* data, size_t length, std::string* why) {
    // Reset first, so any refusal leaves no levels behind.
    numberOfMipmaps_ = 0;
    auto refuse = [why](const std::string& reason) {
        // The reason goes to the caller when why is given; otherwise it is logged.
        if (why) *why = reason;
        else NSLog("CCTexturePVR: %s", reason.c_str());
        return false;
    };
    if (!data || length < kHeaderSize) {
        return refuse(std::to_string(length) + " bytes are too few for a PVR header");
    }
    if (readLE32(data + 44) != kPVRTag) return refuse("not a PVR texture");

    uint32_t height = readLE32(data + 4);
    uint32_t width = readLE32(data + 8);
    uint32_t flags = readLE32(data + 16);
    uint32_t dataLength = readLE32(data + 20);
    uint32_t alphaMask = readLE32(data + 40);

    CCConfiguration* conf = CCConfiguration::sharedConfiguration();
    if (!conf->supportsNPOT() && (width != ccNextPOT(width) || height != ccNextPOT(height)))
        return refuse("sides not powers of two, which this GL needs");

    uint32_t pixelType = flags & kPixelTypeMask;
    uint32_t index = 0;
    while (index < kFormatCount && kTableFormats[index].pixelType != pixelType) ++index;
    if (index == kFormatCount) return refuse("pixel type " + std::to_string(pixelType) + " not supported");
    const FormatRow& row = kTableFormats[index];

    // These are set before the data checks, so a file with only a header still fills in size and
    // format.
    tableFormatIndex_ = index;
    width_ = width;
    height_ = height;
    hasAlpha_ = alphaMask != 0;
    format_ = row.ccFormat;
    // No data is a success with no levels; initWithContentsOfFile turns it into a refusal.
    if (dataLength == 0) return true;

    // The header's data length is believed only as far as the file goes.
    if (dataLength > length - kHeaderSize) {
        return refuse("header promises " + std::to_string(dataLength) + " bytes of data, the file holds " +
                      std::to_string(length - kHeaderSize));
    }
    if (width == 0 || height == 0) {
        return refuse("data for an empty " + std::to_string(width) + " x " + std::to_string(height) + " texture");
    }
    if (pixelType == kBGRA8888 && !conf->supportsBGRA8888()) return refuse("BGRA8888 not supported by this GL");

    const unsigned char* bytes = data + kHeaderSize;
    uint32_t offset = 0;
    uint32_t w = width, h = height;
    // Each level takes its levelSize, clipped to what is left; for example, 64 × 64 PVRTC4 with
    // 2600 bytes gives levels of 2048 and 512, then a short third level of 40 bytes.
    while (offset < dataLength) {
        if (numberOfMipmaps_ == kCCPVRLevelSlots) {
            numberOfMipmaps_ = 0;
            return refuse("more data than " + std::to_string(kCCPVRLevelSlots) + " levels hold");
        }
        uint64_t size = levelSize(row, w, h);
        uint32_t left = dataLength - offset;
        uint32_t len = size < left ? static_cast<uint32_t>(size) : left;
        mipmaps_[numberOfMipmaps_].address = bytes + offset;
        mipmaps_[numberOfMipmaps_].len = len;
        ++numberOfMipmaps_;
        offset += len;
        // Each side halves but never drops below 1.
        w = std::max<uint32_t>(w >> 1, 1);
        h = std::max<uint32_t>(h >> 1, 1);
    }
    return true;
}

bool CCTexturePVR::createGLTexture() {
    // With no levels there is nothing to upload, and no texture name is made.
    if (numberOfMipmaps_ == 0) return true;
    const FormatRow& row = kTableFormats[tableFormatIndex_];
    CCConfiguration* conf = CCConfiguration::sharedConfiguration();

    // Any earlier texture name is deleted before a new one is made.
    if (name_) glDeleteTextures(1, &name_);
    // An alignment of 1 lets rows of 8- and 16-bit formats start at any byte.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    CHECK_GL_ERROR_DEBUG("-[CCTexturePVR createGLTexture]");

    uint32_t w = width_, h = height_;
    for (int i = 0; i < numberOfMipmaps_; ++i) {
        const CCPVRMipmap& level = mipmaps_[i];
        // A level cut short by the end of the data would make GL read past it.
        uint64_t needed = row.compressed ? levelSize(row, w, h) : static_cast<uint64_t>(w) * h * row.bpp / 8;
        if (level.len < needed) {
            NSLog("CCTexturePVR: level %d holds %u of its %llu bytes", i, level.len,
                  static_cast<unsigned long long>(needed));
            return false;
        }
        if (row.compressed) {
            // This check runs after the texture name has been made.
            if (!conf->supportsPVRTC()) return false;
            glCompressedTexImage2D(GL_TEXTURE_2D, i, row.internalFormat, static_cast<GLsizei>(w),
                                   static_cast<GLsizei>(h), 0, static_cast<GLsizei>(level.len), level.address);
        } else {
            glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(row.internalFormat), static_cast<GLsizei>(w),
                         static_cast<GLsizei>(h), 0, row.format, row.type, level.address);
        }
        // Any GL error ends the upload, and the levels after it are not sent.
        if (glGetError() != GL_NO_ERROR) return false;
        w = std::max<uint32_t>(w >> 1, 1);
        h = std::max<uint32_t>(h >> 1, 1);
    }
    return true;
}

bool CCTexturePVR::initWithContentsOfFile(const std::string& path) {
    unsigned char* data = nullptr;
    std::string lower = lowercase(path);
    int length;
    if (endsWith(lower, ".ccz")) {
        length = ccInflateCCZFile(path.c_str(), &data);
    } else if (endsWith(lower, ".gz")) {
        length = ccInflateGZipFile(path.c_str(), &data);
    } else {
        length = ccLoadFileIntoMemory(path.c_str(), &data);
    }
    // A negative length is how the loaders signal failure.
    if (length < 0) {
        // A missing file was named where it was looked up.
        if (::access(path.c_str(), F_OK) == 0) lqReportDamagedResource(path, "cannot be read or inflated");
        return false;
    }

    numberOfMipmaps_ = 0;
    name_ = 0;
    width_ = height_ = 0;
    // All ones marks that no table row has been chosen yet.
    tableFormatIndex_ = static_cast<uint32_t>(-1);
    hasAlpha_ = false;
    retainName_ = false;
    format_ = 0;

    // A file without pixel data (a header alone) makes no GL texture; as a
    // texture it would draw as a plain box, so it is refused like any fault.
    std::string why;
    bool unpacked = unpackPVRData(data, static_cast<size_t>(length), &why);
    if (unpacked && numberOfMipmaps_ == 0) why = "a header without pixel data";
    if (!why.empty()) lqReportDamagedResource(path, why);
    // Upload is tried only when unpacking succeeded and found at least one level.
    bool ok = unpacked && numberOfMipmaps_ > 0 && createGLTexture();
    std::free(data);
    // The levels pointed into the buffer just freed.
    for (CCPVRMipmap& m : mipmaps_) m.address = nullptr;
    return ok;
}

bool CCTexturePVR::initWithContentsOfURL(const std::string& url) {
    static const std::string kFileScheme = "file://";
    if (url.compare(0, kFileScheme.size(), kFileScheme) != 0) return false;
    return initWithContentsOfFile(url.substr(kFileScheme.size()));
}

CCTexturePVR::~CCTexturePVR() {
    // retainName_ leaves the GL texture alive for whoever took its name.
    if (name_ && !retainName_) glDeleteTextures(1, &name_);
}
