// OpenGL ES 1.1 with the OES/EXT/APPLE entry points the engine uses. The
// extension functions are resolved through eglGetProcAddress once a context
// exists, and only for the extensions the driver's extension string names:
// eglGetProcAddress answers a stub for any name, so asking it alone would
// hand out functions the driver does not have. An entry the driver lacks
// stays null (check before calling those that are optional: the APPLE
// multisample pair, the discard call, mipmap generation and buffer mapping).
#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

// Each entry with the extension that brings it.
#define LQ_GL_EXT_FUNCTIONS(X)                                                                              \
    X(PFNGLGENFRAMEBUFFERSOESPROC, glGenFramebuffersOES, "GL_OES_framebuffer_object")                       \
    X(PFNGLDELETEFRAMEBUFFERSOESPROC, glDeleteFramebuffersOES, "GL_OES_framebuffer_object")                 \
    X(PFNGLBINDFRAMEBUFFEROESPROC, glBindFramebufferOES, "GL_OES_framebuffer_object")                       \
    X(PFNGLGENRENDERBUFFERSOESPROC, glGenRenderbuffersOES, "GL_OES_framebuffer_object")                     \
    X(PFNGLDELETERENDERBUFFERSOESPROC, glDeleteRenderbuffersOES, "GL_OES_framebuffer_object")               \
    X(PFNGLBINDRENDERBUFFEROESPROC, glBindRenderbufferOES, "GL_OES_framebuffer_object")                     \
    X(PFNGLRENDERBUFFERSTORAGEOESPROC, glRenderbufferStorageOES, "GL_OES_framebuffer_object")               \
    X(PFNGLGETRENDERBUFFERPARAMETERIVOESPROC, glGetRenderbufferParameterivOES, "GL_OES_framebuffer_object") \
    X(PFNGLFRAMEBUFFERRENDERBUFFEROESPROC, glFramebufferRenderbufferOES, "GL_OES_framebuffer_object")       \
    X(PFNGLFRAMEBUFFERTEXTURE2DOESPROC, glFramebufferTexture2DOES, "GL_OES_framebuffer_object")             \
    X(PFNGLCHECKFRAMEBUFFERSTATUSOESPROC, glCheckFramebufferStatusOES, "GL_OES_framebuffer_object")         \
    X(PFNGLGENERATEMIPMAPOESPROC, glGenerateMipmapOES, "GL_OES_framebuffer_object")                         \
    X(PFNGLDISCARDFRAMEBUFFEREXTPROC, glDiscardFramebufferEXT, "GL_EXT_discard_framebuffer")                \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLEPROC, glRenderbufferStorageMultisampleAPPLE,                  \
      "GL_APPLE_framebuffer_multisample")                                                                   \
    X(PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC, glResolveMultisampleFramebufferAPPLE,                    \
      "GL_APPLE_framebuffer_multisample")                                                                   \
    X(PFNGLMAPBUFFEROESPROC, glMapBufferOES, "GL_OES_mapbuffer")                                            \
    X(PFNGLUNMAPBUFFEROESPROC, glUnmapBufferOES, "GL_OES_mapbuffer")

#define LQ_GL_DECLARE(type, name, extension) extern type lq_##name;
LQ_GL_EXT_FUNCTIONS(LQ_GL_DECLARE)
#undef LQ_GL_DECLARE

#define glGenFramebuffersOES lq_glGenFramebuffersOES
#define glDeleteFramebuffersOES lq_glDeleteFramebuffersOES
#define glBindFramebufferOES lq_glBindFramebufferOES
#define glGenRenderbuffersOES lq_glGenRenderbuffersOES
#define glDeleteRenderbuffersOES lq_glDeleteRenderbuffersOES
#define glBindRenderbufferOES lq_glBindRenderbufferOES
#define glRenderbufferStorageOES lq_glRenderbufferStorageOES
#define glGetRenderbufferParameterivOES lq_glGetRenderbufferParameterivOES
#define glFramebufferRenderbufferOES lq_glFramebufferRenderbufferOES
#define glFramebufferTexture2DOES lq_glFramebufferTexture2DOES
#define glCheckFramebufferStatusOES lq_glCheckFramebufferStatusOES
#define glGenerateMipmapOES lq_glGenerateMipmapOES
#define glDiscardFramebufferEXT lq_glDiscardFramebufferEXT
#define glRenderbufferStorageMultisampleAPPLE lq_glRenderbufferStorageMultisampleAPPLE
#define glResolveMultisampleFramebufferAPPLE lq_glResolveMultisampleFramebufferAPPLE
#define glMapBufferOES lq_glMapBufferOES
#define glUnmapBufferOES lq_glUnmapBufferOES

// The APPLE multisample names the engine uses; the framebuffer targets match
// the desktop read/draw framebuffer enums.
#ifndef GL_READ_FRAMEBUFFER_APPLE
#define GL_READ_FRAMEBUFFER_APPLE 0x8CA8
#define GL_DRAW_FRAMEBUFFER_APPLE 0x8CA9
#define GL_MAX_SAMPLES_APPLE 0x8D57
#endif

// Resolves every entry from the current context's extension string; called by
// the first context made current. Safe to repeat.
void lqLoadGLExtensions();
// The same for a given extension string (space-separated names); null names none.
void lqLoadGLExtensions(const char* extensions);
// True when every GL_OES_framebuffer_object entry was resolved: drawing into
// a drawable, a render texture or a grid needs them.
bool lqGLHasFramebufferObjects();
