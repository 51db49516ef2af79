// Texture files in the PVR version 2 layout (52-byte header), plain or
// compressed as gzip or CCZ: split into mipmap levels and uploaded.
#pragma once

#include <GLES/gl.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/textures/CCTexture2D.h"
#include "host/foundation/NSObject.h"

inline constexpr int kCCPVRLevelSlots = 16;

struct CCPVRMipmap {
    const unsigned char* address = nullptr;
    uint32_t len = 0;
};

class CCTexturePVR : public NSObject {
public:
    // Autoreleased; null when the file cannot be read, is malformed or unsupported.
    static CCTexturePVR* pvrTextureWithContentsOfFile(const std::string& path);
    // "file://" URLs only; any other gives null.
    static CCTexturePVR* pvrTextureWithContentsOfURL(const std::string& url);

    // Checks the header and cuts the data into levels (pointing into `data`).
    // A refusal is logged, or, with `why`, described there instead.
    bool unpackPVRData(const unsigned char* data, size_t length, std::string* why = nullptr);
    // Uploads the levels found; with none, makes no texture.
    bool createGLTexture();
    virtual bool initWithContentsOfFile(const std::string& path);
    virtual bool initWithContentsOfURL(const std::string& url);

    GLuint name() const { return name_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    bool hasAlpha() const { return hasAlpha_; }
    // Set: the GL texture outlives this object (its new owner deletes it).
    bool retainName() const { return retainName_; }
    void setRetainName(bool retain) { retainName_ = retain; }
    CCPixelFormatCode format() const { return format_; }

    // The levels found by the last unpack (their addresses are valid only while
    // the unpacked buffer is).
    int numberOfMipmaps() const { return numberOfMipmaps_; }
    const CCPVRMipmap& mipmap(int i) const { return mipmaps_[i]; }

protected:
    ~CCTexturePVR() override;

private:
    CCPVRMipmap mipmaps_[kCCPVRLevelSlots];
    int numberOfMipmaps_ = 0;
    uint32_t tableFormatIndex_ = 0;
    uint32_t width_ = 0, height_ = 0;
    GLuint name_ = 0;
    bool hasAlpha_ = false;
    bool retainName_ = false;
    CCPixelFormatCode format_ = 0;
};
