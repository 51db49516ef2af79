// The engine's plain value types, shared by every node type.
#pragma once

#include <GLES/gl.h>

#include <cstdint>

#include "host/quartz/CGGeometry.h"

struct _ccColor3B {
    GLubyte r = 0, g = 0, b = 0;
    // Compares every channel; ccColor4F defines no operator== at all, so float colors cannot be
    // compared this way.
    bool operator==(const _ccColor3B& o) const { return r == o.r && g == o.g && b == o.b; }
};
using ccColor3B = _ccColor3B;
inline _ccColor3B ccc3(GLubyte r, GLubyte g, GLubyte b) { return {r, g, b}; }

struct _ccColor4B {
    GLubyte r = 0, g = 0, b = 0, a = 0;
    bool operator==(const _ccColor4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
using ccColor4B = _ccColor4B;
inline _ccColor4B ccc4(GLubyte r, GLubyte g, GLubyte b, GLubyte a) { return {r, g, b, a}; }

struct _ccColor4F {
    GLfloat r = 0, g = 0, b = 0, a = 0;
};
using ccColor4F = _ccColor4F;

inline constexpr _ccColor3B ccWHITE{255, 255, 255};
inline constexpr _ccColor3B ccYELLOW{255, 255, 0};
inline constexpr _ccColor3B ccBLUE{0, 0, 255};
inline constexpr _ccColor3B ccGREEN{0, 255, 0};
inline constexpr _ccColor3B ccRED{255, 0, 0};
inline constexpr _ccColor3B ccMAGENTA{255, 0, 255};
inline constexpr _ccColor3B ccBLACK{0, 0, 0};
inline constexpr _ccColor3B ccORANGE{255, 127, 0};
inline constexpr _ccColor3B ccGRAY{166, 166, 166};

struct _ccVertex2F {
    GLfloat x = 0, y = 0;
};
struct _ccVertex3F {
    GLfloat x = 0, y = 0, z = 0;
};
struct _ccTex2F {
    GLfloat u = 0, v = 0;
};
using ccVertex2F = _ccVertex2F;
using ccVertex3F = _ccVertex3F;
using ccTex2F = _ccTex2F;

struct _ccPointSprite {
    _ccVertex2F pos;
    _ccColor4B color;
    GLfloat size = 0;
};

struct _ccQuad2 {
    _ccVertex2F tl, tr, bl, br;
};
// One grid tile: corners bl, br, tl, tr.
struct _ccQuad3 {
    _ccVertex3F bl, br, tl, tr;
};

struct _ccGridSize {
    int32_t x = 0, y = 0;
    // Compared as a pair when a grid action decides whether the grid already on a node has its
    // size.
    bool operator==(const _ccGridSize& o) const { return x == o.x && y == o.y; }
};
using ccGridSize = _ccGridSize;
inline _ccGridSize ccg(int32_t x, int32_t y) { return {x, y}; }

struct _ccV2F_C4B_T2F {
    _ccVertex2F vertices;
    _ccColor4B colors;
    _ccTex2F texCoords;
};
struct _ccV2F_C4F_T2F {
    _ccVertex2F vertices;
    _ccColor4F colors;
    _ccTex2F texCoords;
};
// 24 bytes: the stride of the interleaved arrays handed to GL.
struct _ccV3F_C4B_T2F {
    _ccVertex3F vertices;
    _ccColor4B colors;
    _ccTex2F texCoords;
};
// 12 bytes of position, 4 of color and 8 of texture coordinates with no padding; adding or
// widening a field breaks this check and every stride built on the 24.
static_assert(sizeof(_ccV3F_C4B_T2F) == 24);

// Corners bl, br, tl, tr (the 2D particle and progress-timer form).
struct _ccV2F_C4B_T2F_Quad {
    _ccV2F_C4B_T2F bl, br, tl, tr;
};
struct _ccV2F_C4F_T2F_Quad {
    _ccV2F_C4F_T2F bl, br, tl, tr;
};
// Corners tl, bl, tr, br: the unit of sprites and texture atlases.
struct _ccV3F_C4B_T2F_Quad {
    // The three quad types order their corners differently, so copying fields by position between
    // them swaps corners; convert them by name.
    _ccV3F_C4B_T2F tl, bl, tr, br;
};

struct _ccBlendFunc {
    // The defaults equal CC_BLEND_SRC and CC_BLEND_DST below: the source is taken as is and the
    // destination is scaled by one minus source alpha, the blend for premultiplied-alpha colors.
    GLenum src = GL_ONE, dst = GL_ONE_MINUS_SRC_ALPHA;
    bool operator==(const _ccBlendFunc& o) const { return src == o.src && dst == o.dst; }
};
using ccBlendFunc = _ccBlendFunc;

struct _ccTexParams {
    // All four start at zero, which matches no GL filter or wrap constant, so each must be set
    // before the struct is handed to GL.
    GLuint minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
};

struct _ccBezierConfig {
    CGPoint endPosition, controlPoint_1, controlPoint_2;
};

using ccTime = float;

inline constexpr GLenum CC_BLEND_SRC = GL_ONE;
inline constexpr GLenum CC_BLEND_DST = GL_ONE_MINUS_SRC_ALPHA;
