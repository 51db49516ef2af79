// OpenGL ES 1.1 with the OES/EXT/APPLE entry points the engine uses. The
// extension functions are resolved through eglGetProcAddress once a context
// exists; an entry the driver lacks stays null (check before calling those
// that are optional: the APPLE multisample pair and the discard call).
#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

#define LQ_GL_EXT_FUNCTIONS(X)                                                     \
    X(PFNGLGENFRAMEBUFFERSOESPROC, glGenFramebuffersOES)                           \
    X(PFNGLDELETEFRAMEBUFFERSOESPROC, glDeleteFramebuffersOES)                     \
    X(PFNGLBINDFRAMEBUFFEROESPROC, glBindFramebufferOES)                           \
    X(PFNGLGENRENDERBUFFERSOESPROC, glGenRenderbuffersOES)                         \
    X(PFNGLDELETERENDERBUFFERSOESPROC, glDeleteRenderbuffersOES)                   \
    X(PFNGLBINDRENDERBUFFEROESPROC, glBindRenderbufferOES)                         \
    X(PFNGLRENDERBUFFERSTORAGEOESPROC, glRenderbufferStorageOES)                   \
    X(PFNGLGETRENDERBUFFERPARAMETERIVOESPROC, glGetRenderbufferParameterivOES)     \
    X(PFNGLFRAMEBUFFERRENDERBUFFEROESPROC, glFramebufferRenderbufferOES)           \
    X(PFNGLFRAMEBUFFERTEXTURE2DOESPROC, glFramebufferTexture2DOES)                 \
    X(PFNGLCHECKFRAMEBUFFERSTATUSOESPROC, glCheckFramebufferStatusOES)             \
    X(PFNGLGENERATEMIPMAPOESPROC, glGenerateMipmapOES)                             \
    X(PFNGLDISCARDFRAMEBUFFEREXTPROC, glDiscardFramebufferEXT)                     \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLEPROC, glRenderbufferStorageMultisampleAPPLE) \
    X(PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC, glResolveMultisampleFramebufferAPPLE)   \
    X(PFNGLMAPBUFFEROESPROC, glMapBufferOES)                                       \
    X(PFNGLUNMAPBUFFEROESPROC, glUnmapBufferOES)

#define LQ_GL_DECLARE(type, name) extern type lq_##name;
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

// Resolves every entry; called by the first context made current. Safe to repeat.
void lqLoadGLExtensions();
