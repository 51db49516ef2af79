// The device's GL limits and extensions, read once with the first context current.
#pragma once

#include <cstdint>
#include <string>

#include "host/foundation/NSObject.h"

class CCConfiguration : public NSObject {
public:
    static CCConfiguration* sharedConfiguration();

    bool init();
    bool checkForGLExtension(const std::string& name) const;

    int32_t maxTextureSize() const { return maxTextureSize_; }
    int32_t maxModelviewStackDepth() const { return maxModelviewStackDepth_; }
    bool supportsPVRTC() const { return supportsPVRTC_; }
    bool supportsNPOT() const { return supportsNPOT_; }
    bool supportsBGRA8888() const { return supportsBGRA8888_; }
    bool supportsDiscardFramebuffer() const { return supportsDiscardFramebuffer_; }
    uint32_t OSVersion() const { return OSVersion_; }
    int32_t maxSamplesAllowed() const { return maxSamplesAllowed_; }

    // "4.3.1" -> 4 << 24 | 3 << 16 | 1 << 8; components past the fourth add nothing.
    static uint32_t packVersion(const std::string& version);

    std::string description() const override;

private:
    int32_t maxTextureSize_ = 0;
    int32_t maxModelviewStackDepth_ = 0;
    bool supportsPVRTC_ = false;
    bool supportsNPOT_ = false;
    bool supportsBGRA8888_ = false;
    bool supportsDiscardFramebuffer_ = false;
    uint32_t OSVersion_ = 0;
    int32_t maxSamplesAllowed_ = 0;
    std::string glExtensions_;
};

// Prints "OpenGL error 0x%04X in %s\n" to standard output when GL has one pending.
void CHECK_GL_ERROR_DEBUG(const char* where);
