// Drawing textures into the GL fixture's 64 x 64 framebuffer and reading the
// result back, top row first.
#pragma once

#include <GLES/gl.h>

#include <cstdint>
#include <string>

#include "gl_fixture.h"
#include "host/uikit/lqImageBuffer.h"

namespace lqtest {

// The framebuffer as an image, top row first.
inline lqImageBuffer readFramebuffer() {
    std::vector<uint8_t> rgba(static_cast<size_t>(kGLTestSize) * kGLTestSize * 4);
    glReadPixels(0, 0, kGLTestSize, kGLTestSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return lqImageBuffer::fromRGBA(rgba.data(), kGLTestSize, kGLTestSize, true);
}

// Other tests share the fixture's context: put back the state these draws assume
// (no client arrays, no buffer objects, no depth, scissor or blending, white colour).
inline void resetGLState() {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1, 1, 1, 1);
}

inline void clearFramebuffer(float r = 0, float g = 0, float b = 0, float a = 0) {
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Pixel coordinates over the framebuffer, as the director's 2D projection
// gives them; the pop puts back the projection there was.
inline void pushPixelProjection() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrthof(0, kGLTestSize, 0, kGLTestSize, -1, 1);
    glMatrixMode(GL_MODELVIEW);
}
inline void popPixelProjection() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// Draws texture coordinates (0, 0)-(maxS, maxT) over the whole framebuffer,
// the image's top edge (t = 0) at the top, sampled NEAREST, replacing what is
// there (no blending), and answers the framebuffer.
inline lqImageBuffer drawTextureFull(GLuint name, float maxS, float maxT) {
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    resetGLState();
    glColor4f(colour[0], colour[1], colour[2], colour[3]);
    clearFramebuffer();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const GLfloat vertices[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const GLfloat coords[] = {0, maxT, maxS, maxT, 0, 0, maxS, 0};
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    return readFramebuffer();
}

// "r,g,b,a" of a pixel, for readable failures.
inline std::string rgbaAt(const lqImageBuffer& img, int x, int y) {
    const uint8_t* p = img.at(x, y);
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}

// The centre of texel (i, j) of a w x h image drawn over the framebuffer.
inline std::string texelAt(const lqImageBuffer& img, int w, int h, int i, int j) {
    return rgbaAt(img, (2 * i + 1) * kGLTestSize / (2 * w), (2 * j + 1) * kGLTestSize / (2 * h));
}

}  // namespace lqtest
