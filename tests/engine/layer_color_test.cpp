/*
 * Checks CCLayerColor and CCLayerGradient. Creation and every setter fill four-entry vertex and
 * corner-colour arrays in the order bottom-left, bottom-right, top-left, top-right. Resizing
 * rewrites the far vertices in pixels. Gradient corners follow the start and end colours, the
 * direction vector and the compressed-interpolation flag. Drawing fills the rectangle with the
 * right blending and then puts back the GL state the director expects. Corner colours are compared
 * as formatted text so failures print readable tuples. The drawing fixture sets a 64x64
 * orthographic projection where one unit is one pixel, so glReadPixels coordinates are layer
 * points.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>

#include "engine/core/CCDirector.h"
#include "engine/core/CCLayer.h"
#include "engine/core/ccMacros.h"
#include "gl_fixture.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "node_draw.h"

namespace {

using Corners = std::array<_ccColor4B, 4>;  // bottom-left, bottom-right, top-left, top-right

// Copies the four entries of squareColors into an array so whole sets of corners can be compared
// and indexed.
Corners cornersOf(const CCLayerColor* l) {
    const _ccColor4B* c = l->squareColors();
    return {c[0], c[1], c[2], c[3]};
}

// Formats a colour as "(r,g,b,a)" so that a mismatch prints all four channels at once.
std::string text(const _ccColor4B& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

void expectCorners(const CCLayerColor* l, const Corners& want) {
    Corners got = cornersOf(l);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(text(got[i]), text(want[i])) << "corner " << i;
}

void expectVertices(const CCLayerColor* l, float w, float h) {
    const _ccVertex2F* v = l->squareVertices();
    // The expected order is origin, bottom-right, top-left, top-right, matching the corner order.
    const float want[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, want[i][0]) << "vertex " << i;
        EXPECT_EQ(v[i].y, want[i][1]) << "vertex " << i;
    }
}

class LayerColorTest : public ::testing::Test {
protected:
    NSAutoreleasePool pool;
};

TEST_F(LayerColorTest, CreationSetsColourBlendAndGeometry) {
    CCLayerColor* l = CCLayerColor::layerWithColor(ccc4(10, 20, 30, 40), 100, 50);
    EXPECT_EQ(l->color(), ccc3(10, 20, 30));
    EXPECT_EQ(l->opacity(), 40);
    // A fresh layer blends with GL_ONE and GL_ONE_MINUS_SRC_ALPHA.
    EXPECT_EQ(l->blendFunc(), (_ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(l->contentSize(), CGSizeMake(100, 50));
    expectVertices(l, 100, 50);
    expectCorners(l, {ccc4(10, 20, 30, 40), ccc4(10, 20, 30, 40), ccc4(10, 20, 30, 40), ccc4(10, 20, 30, 40)});

    // Changing either the colour or the opacity must rewrite all four corners.
    l->setColor(ccc3(1, 2, 3));
    l->setOpacity(200);
    expectCorners(l, {ccc4(1, 2, 3, 200), ccc4(1, 2, 3, 200), ccc4(1, 2, 3, 200), ccc4(1, 2, 3, 200)});

    // The CCColorLayer factory yields a CCColorLayer, and when no size is passed the layer takes
    // the director's window size.
    CCLayerColor* full = CCColorLayer::layerWithColor(ccc4(0, 0, 0, 255));
    EXPECT_NE(dynamic_cast<CCColorLayer*>(full), nullptr);
    EXPECT_EQ(full->contentSize(), CCDirector::sharedDirector()->winSize());
}

TEST_F(LayerColorTest, ResizingRewritesTheFarVerticesInPixels) {
    CCLayerColor* l = CCLayerColor::layerWithColor(ccc4(0, 0, 0, 255), 100, 50);
    l->changeWidth(30);
    EXPECT_EQ(l->contentSize(), CGSizeMake(30, 50));
    l->changeHeight(20);
    EXPECT_EQ(l->contentSize(), CGSizeMake(30, 20));
    // Sets width and height together, so all four vertices are checked against 7x8.
    l->changeWidth(7, 8);
    expectVertices(l, 7, 8);

    // The same size again still rewrites them.
    auto* v = const_cast<_ccVertex2F*>(l->squareVertices());
    v[3] = {-1, -1};
    l->setContentSize(CGSizeMake(7, 8));
    expectVertices(l, 7, 8);

    // The scale factor is 2 only for the duration of this call and is restored before the checks.
    // The vertices remain 10*2=20 by 5*2=10, showing they are computed in pixels when the size is
    // set.
    const float saved = __ccContentScaleFactor;
    __ccContentScaleFactor = 2;
    l->setContentSize(CGSizeMake(10, 5));
    __ccContentScaleFactor = saved;
    expectVertices(l, 20, 10);
    EXPECT_EQ(l->contentSizeInPixels(), CGSizeMake(20, 10));
}

// --- gradient colours ----------------------------------------------------------

TEST_F(LayerColorTest, GradientCornerColours) {
    const _ccColor4B red = ccc4(255, 0, 0, 255), blue = ccc4(0, 0, 255, 255);
    // Full-strength channels are expected as 254 rather than 255 at the corners where one colour
    // is unmixed.
    const _ccColor4B r254 = ccc4(254, 0, 0, 255), b254 = ccc4(0, 0, 254, 255);
    struct Case {
        const char* name;
        _ccColor4B start, end;
        CGPoint vector;
        bool compressed;
        Corners want;
    };
    // With (0,-1) the start colour sits on the top corners, indices 2 and 3. With (1,0) it sits on
    // the left corners, indices 0 and 2. Without compression the ends never reach pure colour,
    // giving 217 and 37. A zero vector gives every corner the start RGB at alpha 255, whatever the
    // two alphas. The slanted (3,4) vector puts bottom-left nearest the start and top-right
    // nearest the end.
    const Case cases[] = {
        {"down, compressed", red, blue, {0, -1}, true, {b254, b254, r254, r254}},
        {"right, compressed", red, blue, {1, 0}, true, {r254, b254, r254, b254}},
        {"right, plain",
         red,
         blue,
         {1, 0},
         false,
         {ccc4(217, 0, 37, 255), ccc4(37, 0, 217, 255), ccc4(217, 0, 37, 255), ccc4(37, 0, 217, 255)}},
        {"no direction", ccc4(255, 0, 0, 10), ccc4(0, 0, 255, 20), {0, 0}, true, {red, red, red, red}},
        {"slanted",
         ccc4(10, 20, 30, 255),
         ccc4(250, 240, 230, 255),
         {3, 4},
         true,
         {ccc4(10, 20, 30, 255), ccc4(112, 114, 115, 255), ccc4(147, 145, 144, 255), ccc4(249, 239, 229, 255)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCLayerGradient* g = CCLayerGradient::layerWithColor(c.start, c.end, c.vector);
        // The setter runs after creation and must itself recompute the corners before they are
        // read.
        g->setCompressedInterpolation(c.compressed);
        expectCorners(g, c.want);
    }
}

TEST_F(LayerColorTest, GradientDefaultsAndOpacityScaleBothAlphas) {
    // With no vector given, the gradient runs downward, interpolation is compressed, opacity is
    // 255 and the size is the window's.
    CCLayerGradient* g = CCLayerGradient::layerWithColor(ccc4(255, 0, 0, 200), ccc4(0, 0, 255, 100));
    EXPECT_EQ(g->vector(), CGPointMake(0, -1));
    EXPECT_TRUE(g->compressedInterpolation());
    EXPECT_EQ(g->opacity(), 255);
    EXPECT_EQ(g->startColor(), ccc3(255, 0, 0));
    EXPECT_EQ(g->startOpacity(), 200);
    EXPECT_EQ(g->endOpacity(), 100);
    EXPECT_EQ(g->contentSize(), CCDirector::sharedDirector()->winSize());

    // Alphas 100 and 50 once halved, each within one truncation step.
    g->setOpacity(128);
    // The top corners carry the start colour (red, alpha 99) and the bottom corners the end colour
    // (blue, alpha 50), following the downward vector.
    expectCorners(g, {ccc4(0, 0, 254, 50), ccc4(0, 0, 254, 50), ccc4(254, 0, 0, 99), ccc4(254, 0, 0, 99)});

    // Every setter recomputes.
    g->setOpacity(255);
    g->setStartColor(ccc3(0, 255, 0));
    g->setEndColor(ccc3(0, 0, 0));
    g->setStartOpacity(255);
    g->setEndOpacity(255);
    // The vector (0,1) reverses the direction: the green start now lands on the bottom corners and
    // the black end on the top corners.
    g->setVector(CGPointMake(0, 1));
    expectCorners(g, {ccc4(0, 254, 0, 255), ccc4(0, 254, 0, 255), ccc4(0, 0, 0, 255), ccc4(0, 0, 0, 255)});
}

// --- drawing ---------------------------------------------------------------------

class LayerDrawTest : public lqtest::GLTest {
protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        lqtest::GLTest::SetUp();
        // Skips the GL setup if the base fixture already failed fatally.
        if (HasFatalFailure()) return;
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // An orthographic projection of 0 to 64 on both axes maps one unit to one pixel of the
        // 64x64 viewport.
        glOrthof(0, kSize, 0, kSize, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        lqtest::enableNodeDrawState();
        // With depth testing off, only draw order and blending decide each pixel.
        glDisable(GL_DEPTH_TEST);
    }

    void clearTo(float r, float g, float b) {
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    std::array<int, 4> pixel(int x, int y) {
        uint8_t p[4] = {};
        // Reads one RGBA pixel in window coordinates, with the origin at the bottom-left.
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }
    void expectNear(std::array<int, 4> got, std::array<int, 3> want) {
        // Allows a difference of one in each RGB channel to absorb rounding; alpha is not
        // compared.
        for (int i = 0; i < 3; ++i) EXPECT_LE(std::abs(got[i] - want[i]), 1) << "channel " << i << " got " << got[i];
    }
    std::array<GLint, 2> blendFunc() {
        GLint src = 0, dst = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        return {src, dst};
    }
    void expectDirectorStateRestored() {
        // After any draw the layer must leave blending at (ONE, ONE_MINUS_SRC_ALPHA) with 2D
        // texturing and texture-coordinate arrays enabled.
        EXPECT_EQ(blendFunc(), (std::array<GLint, 2>{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    }

    NSAutoreleasePool pool;
};

TEST_F(LayerDrawTest, OpaqueLayerFillsItsRectangleAndLeavesTheBlendAlone) {
    clearTo(0, 0, 0);
    CCLayerColor* l = CCLayerColor::layerWithColor(ccc4(255, 0, 0, 255), 32, 64);
    // Proof that the default case sets no blend function: a foreign one stays.
    glBlendFunc(GL_ZERO, GL_ONE);
    l->draw();
    EXPECT_EQ(blendFunc(), (std::array<GLint, 2>{GL_ZERO, GL_ONE}));
    expectNear(pixel(5, 5), {0, 0, 0});  // (ZERO, ONE) keeps the destination

    // Under the default function, opaque red covers the layer's 32x64 rectangle; pixel (31, 63) is
    // its top-right corner.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    l->draw();
    expectNear(pixel(5, 5), {255, 0, 0});
    expectNear(pixel(31, 63), {255, 0, 0});
    expectNear(pixel(40, 5), {0, 0, 0});  // outside its width
    expectDirectorStateRestored();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LayerDrawTest, TranslucentLayerBlendsWithItsOwnAlphaThenRestores) {
    clearTo(0, 0, 1);
    CCLayerColor* l = CCLayerColor::layerWithColor(ccc4(255, 0, 0, 128), kSize, kSize);
    // Alpha 128 makes the layer blend with its own alpha. Red becomes 255*128/255 = 128, and the
    // blue background keeps 255*(1-128/255) ≈ 127.
    l->draw();
    // Premultiplied blending would give (255, 0, 127).
    expectNear(pixel(10, 10), {128, 0, 127});
    expectDirectorStateRestored();
}

TEST_F(LayerDrawTest, CustomBlendFunctionIsUsedAndTheDefaultRestored) {
    clearTo(0, 0, 100 / 255.0f);
    CCLayerColor* l = CCLayerColor::layerWithColor(ccc4(100, 0, 0, 255), kSize, kSize);
    l->setBlendFunc({GL_ONE, GL_ONE});
    // (ONE, ONE) adds the source to the destination: red 100 plus a background of 0, blue 0 plus
    // 100, giving (100, 0, 100).
    l->draw();
    expectNear(pixel(10, 10), {100, 0, 100});
    expectDirectorStateRestored();
}

TEST_F(LayerDrawTest, GradientRunsFromStartAtTheTopToEndAtTheBottom) {
    clearTo(0, 0, 0);
    CCLayerGradient* g = CCLayerGradient::layerWithColor(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 255));
    g->setContentSize(CGSizeMake(kSize, kSize));
    // The default downward vector puts red at the top row and blue at the bottom row. The middle
    // row should be close to an even mix, within 6 of 128.
    g->draw();
    std::array<int, 4> top = pixel(32, kSize - 1), bottom = pixel(32, 0), middle = pixel(32, kSize / 2);
    EXPECT_GT(top[0], 245);
    EXPECT_LT(top[2], 10);
    EXPECT_GT(bottom[2], 245);
    EXPECT_LT(bottom[0], 10);
    EXPECT_NEAR(middle[0], 128, 6);
    EXPECT_NEAR(middle[2], 128, 6);
}

}  // namespace
