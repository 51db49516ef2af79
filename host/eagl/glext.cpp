/*
 * Defines the extension function pointers, all null at first, and fills them from
 * eglGetProcAddress only for extensions that the extension string names exactly. It can also
 * report whether every framebuffer-object entry was resolved.
 */
#include "host/eagl/glext.h"

#include <EGL/egl.h>

#include <cstring>

#define LQ_GL_DEFINE(type, name, extension) type lq_##name = nullptr;
LQ_GL_EXT_FUNCTIONS(LQ_GL_DEFINE)
#undef LQ_GL_DEFINE

namespace {

// Whole names only: "GL_OES_mapbuffer" must not match "GL_OES_mapbuffer_range".
bool namesExtension(const char* extensions, const char* name) {
    if (!extensions) return false;
    size_t n = std::strlen(name);
    // Stepping past each match finds later ones: in "GL_OES_mapbuffer_range GL_OES_mapbuffer" the
    // first match is followed by '_' and fails, and the second succeeds.
    for (const char* p = extensions; (p = std::strstr(p, name)) != nullptr; p += n) {
        bool starts = p == extensions || p[-1] == ' ';
        bool ends = p[n] == ' ' || p[n] == '\0';
        if (starts && ends) return true;
    }
    return false;
}

}  // namespace

void lqLoadGLExtensions(const char* extensions) {
#define LQ_GL_LOAD(type, name, extension) \
    lq_##name = namesExtension(extensions, extension) ? reinterpret_cast<type>(eglGetProcAddress(#name)) : nullptr;
    LQ_GL_EXT_FUNCTIONS(LQ_GL_LOAD)
#undef LQ_GL_LOAD
}

void lqLoadGLExtensions() { lqLoadGLExtensions(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS))); }

bool lqGLHasFramebufferObjects() {
    bool all = true;
#define LQ_GL_PRESENT(type, name, extension) \
    if (std::strcmp(extension, "GL_OES_framebuffer_object") == 0 && !lq_##name) all = false;
    LQ_GL_EXT_FUNCTIONS(LQ_GL_PRESENT)
#undef LQ_GL_PRESENT
    return all;
}
