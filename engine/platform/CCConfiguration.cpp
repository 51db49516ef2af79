/*
 * Collects the device's GL limits, supported extensions and OS version in one process-wide
 * instance, which sharedConfiguration creates on its first call. init reads everything through
 * glGetString and glGetIntegerv, so a GL context must be current on that first call.
 * checkForGLExtension matches whole space-separated names in the stored extension string.
 * packVersion turns a dotted version into one integer that can be compared with >=.
 */
#include "engine/platform/CCConfiguration.h"

#include <cstdio>
#include <cstdlib>

#include "host/eagl/glext.h"
#include "host/uikit/UIDevice.h"

namespace {
CCConfiguration* gShared = nullptr;  // kept for the life of the process
}

void CHECK_GL_ERROR_DEBUG(const char* where) {
    GLenum err = glGetError();
    // glGetError returns one pending flag per call, so only the first error is printed here.
    if (err) std::printf("OpenGL error 0x%04X in %s\n", err, where);
}

CCConfiguration* CCConfiguration::sharedConfiguration() {
    if (!gShared) gShared = lqAllocInit<CCConfiguration>([](CCConfiguration* c) { return c->init(); });
    return gShared;
}

uint32_t CCConfiguration::packVersion(const std::string& version) {
    uint32_t packed = 0;
    size_t start = 0;
    // "4.3.1" gives 0x04030100, and "5" gives 0x05000000. A part that is not a number adds 0
    // through atoi.
    for (int i = 0; i < 4 && start <= version.size(); ++i) {
        size_t dot = version.find('.', start);
        std::string part = version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        packed += static_cast<uint32_t>(std::atoi(part.c_str())) << (8 * (3 - i));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return packed;
}

bool CCConfiguration::init() {
    OSVersion_ = packVersion(UIDevice::currentDevice()->systemVersion());
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Without a current context, the string is null and kept empty, so every extension check
    // answers false.
    glExtensions_ = ext ? ext : "";
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &maxModelviewStackDepth_);
    // Only ask for the sample limit where the multisample extension exists;
    // elsewhere the query is an invalid enum and would print an error every launch.
    if (OSVersion_ >= 0x04000000 && checkForGLExtension("GL_APPLE_framebuffer_multisample"))
        glGetIntegerv(GL_MAX_SAMPLES_APPLE, &maxSamplesAllowed_);
    supportsPVRTC_ = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    supportsNPOT_ = checkForGLExtension("GL_APPLE_texture_2D_limited_npot");
    supportsBGRA8888_ = checkForGLExtension("GL_IMG_texture_format_BGRA8888") ||
                        checkForGLExtension("GL_APPLE_texture_format_BGRA8888");
    supportsDiscardFramebuffer_ = checkForGLExtension("GL_EXT_discard_framebuffer");
    CHECK_GL_ERROR_DEBUG("-[CCConfiguration init]");
    return true;
}

bool CCConfiguration::checkForGLExtension(const std::string& name) const {
    size_t start = 0;
    while (start <= glExtensions_.size()) {
        size_t sp = glExtensions_.find(' ', start);
        size_t end = sp == std::string::npos ? glExtensions_.size() : sp;
        // Only a whole token matches, so a name such as "GL_EXT_foo" does not match within
        // "GL_EXT_foobar".
        if (glExtensions_.compare(start, end - start, name) == 0 && end - start == name.size()) return true;
        if (sp == std::string::npos) break;
        start = sp + 1;
    }
    return false;
}

std::string CCConfiguration::description() const {
    char buf[160];
    std::snprintf(buf, sizeof buf, " | maxTextureSize = %d, NPOT = %d, PVRTC = %d, OS = 0x%08X>", maxTextureSize_,
                  supportsNPOT_, supportsPVRTC_, OSVersion_);
    std::string base = NSObject::description();
    // The base description's last character is dropped, so buf's closing ">" ends the combined
    // text.
    base.pop_back();
    return base + buf;
}
