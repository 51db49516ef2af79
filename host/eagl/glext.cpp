#include "host/eagl/glext.h"

#include <EGL/egl.h>

#define LQ_GL_DEFINE(type, name) type lq_##name = nullptr;
LQ_GL_EXT_FUNCTIONS(LQ_GL_DEFINE)
#undef LQ_GL_DEFINE

void lqLoadGLExtensions() {
#define LQ_GL_LOAD(type, name) lq_##name = reinterpret_cast<type>(eglGetProcAddress(#name));
    LQ_GL_EXT_FUNCTIONS(LQ_GL_LOAD)
#undef LQ_GL_LOAD
}
