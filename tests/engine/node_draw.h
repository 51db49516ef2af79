// One node drawn into the GL fixture's framebuffer as the director draws it
// (pixel projection, its client arrays, texturing and blending), for tests
// that look at what a node paints and at the state it leaves.
#pragma once

#include <GLES/gl.h>

#include <cstdint>
#include <functional>

#include "engine/core/CCNode.h"
#include "texture_fixture.h"

namespace lqtest {

// What the director leaves enabled while nodes draw.
inline void enableNodeDrawState() {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

inline void disableNodeDrawState() {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

// Clears the framebuffer, draws the node over it in pixel coordinates and
// answers the picture. `checkState` runs right after the draw, while the state
// the node left is still in place.
inline lqImageBuffer drawNodeToImage(CCNode* node, const std::function<void()>& checkState = {}) {
    clearFramebuffer();
    pushPixelProjection();
    glLoadIdentity();
    enableNodeDrawState();

    node->draw();
    lqImageBuffer img = readFramebuffer();
    if (checkState) checkState();

    disableNodeDrawState();
    popPixelProjection();
    return img;
}

// A pixel of such a picture by GL coordinates (y up).
inline const uint8_t* pixelUp(const lqImageBuffer& img, int x, int y) { return img.at(x, kGLTestSize - 1 - y); }

}  // namespace lqtest
