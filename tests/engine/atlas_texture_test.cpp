/*
 * Tests CCTextureAtlas against a live GL context: index layout and capacity limits, quad editing
 * and resizing, drawing runs of quads from its buffers, upload of edited quads, and buffer
 * lifetime. Before each test the fixture makes a 2 x 2 white texture, so drawn pixels take the
 * quads' vertex colours. render() wraps a draw callback in GL state setup and returns the
 * framebuffer. quadAt, tagged and order let a sequence of edits be checked as a string of letters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/textures/CCTexture2D.h"
#include "engine/textures/CCTextureAtlas.h"
#include "engine/textures/CCTextureCache.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "resource_fixture.h"
#include "texture_fixture.h"

using namespace lqtest;

namespace {

// A quad covering the pixel rectangle, in one colour, over the whole texture.
_ccV3F_C4B_T2F_Quad quadAt(float x, float y, float w, float h, _ccColor4B c) {
    _ccV3F_C4B_T2F_Quad q;
    // Texture v is 0 at the top vertices and 1 at the bottom ones, so each quad spans the whole
    // texture once.
    q.tl = {{x, y + h, 0}, c, {0, 0}};
    q.bl = {{x, y, 0}, c, {0, 1}};
    q.tr = {{x + w, y + h, 0}, c, {1, 0}};
    q.br = {{x + w, y, 0}, c, {1, 1}};
    return q;
}

// Marks a quad by its first vertex's x.
_ccV3F_C4B_T2F_Quad tagged(float tag) { return quadAt(tag, 0, 1, 1, ccc4(0, 0, 0, 0)); }

// Turns each quad's top-left x into a letter counted from 'A', so tags 0 to 4 give "ABCDE". Only
// the first totalQuads slots are read.
std::string order(const CCTextureAtlas* a) {
    std::string s;
    for (uint32_t i = 0; i < a->totalQuads(); ++i)
        s += static_cast<char>('A' + static_cast<int>(a->quads()[i].tl.vertices.x));
    return s;
}

class AtlasTextureTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Sixteen bytes make four RGBA8888 pixels, which is the 2 x 2 size passed below.
        const uint8_t white[4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        texture = lqCreate<CCTexture2D>(
            [&](CCTexture2D* t) { return t->initWithData(white, kCCPixelFormatRGBA8888, 2, 2, CGSizeMake(2, 2)); });
    }

    CCTextureAtlas* atlas(uint32_t capacity) { return CCTextureAtlas::textureAtlasWithTexture(texture, capacity); }

    // Draws with the engine's default state over a 64 x 64 pixel projection.
    template <class F>
    lqImageBuffer render(F&& draw) {
        resetGLState();
        clearFramebuffer();
        pushPixelProjection();
        glEnable(GL_TEXTURE_2D);
        // Blending is off, so a covered pixel holds exactly the quad's colour and an uncovered one
        // keeps the cleared value.
        glDisable(GL_BLEND);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        draw();
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisable(GL_TEXTURE_2D);
        popPixelProjection();
        return readFramebuffer();
    }

    NSAutoreleasePool pool;
    CCTexture2D* texture = nullptr;
};

TEST_F(AtlasTextureTest, IndicesDescribeTwoTrianglesAQuad) {
    CCTextureAtlas* a = atlas(3);
    ASSERT_NE(a, nullptr);
    std::vector<GLushort> got(a->indices(), a->indices() + 18);
    // Quad i uses indices 4i, 4i+1, 4i+2 and 4i+3, 4i+2, 4i+1: two triangles sharing the edge
    // between vertices 4i+1 and 4i+2. For example, quad 1 gives 4, 5, 6, 7, 6, 5.
    EXPECT_EQ(got, (std::vector<GLushort>{0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5, 8, 9, 10, 11, 10, 9}));
    EXPECT_EQ(a->capacity(), 3u);
    EXPECT_EQ(a->totalQuads(), 0u);
    EXPECT_EQ(a->texture(), texture);
    EXPECT_TRUE(glIsBuffer(a->vertexBuffer()));
    EXPECT_TRUE(glIsBuffer(a->indexBuffer()));
    EXPECT_EQ(a->description(), lqFormat("<CCTextureAtlas = %p | totalQuads =  0>", static_cast<void*>(a)));
    // The most 16-bit indices can address.
    EXPECT_NE(atlas(16384), nullptr);
    LogCapture log;
    EXPECT_EQ(atlas(16385), nullptr);
    EXPECT_NE(atlas(0), nullptr);
}

TEST_F(AtlasTextureTest, EditingQuads) {
    CCTextureAtlas* a = atlas(10);
    _ccV3F_C4B_T2F_Quad q = tagged(0);
    // Updating slot 5 of an empty atlas raises totalQuads to 6.
    a->updateQuad(&q, 5);
    EXPECT_EQ(a->totalQuads(), 6u);
    a->removeAllQuads();
    EXPECT_EQ(a->totalQuads(), 0u);

    for (int i = 0; i < 5; ++i) {
        q = tagged(static_cast<float>(i));
        a->insertQuad(&q, static_cast<uint32_t>(i));
    }
    EXPECT_EQ(order(a), "ABCDE");
    // Moves the quad at slot 4 to slot 1 and shifts B, C and D up one.
    a->insertQuadFromIndex(4, 1);
    EXPECT_EQ(order(a), "AEBCD");
    a->insertQuadFromIndex(1, 4);
    EXPECT_EQ(order(a), "ABCDE");
    // B goes from slot 1 to slot 3, and C and D shift down to fill the gap.
    a->insertQuadFromIndex(1, 3);
    EXPECT_EQ(order(a), "ACDBE");
    // Moving a quad onto its own slot changes nothing.
    a->insertQuadFromIndex(2, 2);
    EXPECT_EQ(order(a), "ACDBE");
    q = tagged(25);  // 'Z'
    a->insertQuad(&q, 0);
    EXPECT_EQ(order(a), "ZACDBE");
    a->removeQuadAtIndex(2);
    EXPECT_EQ(order(a), "ZADBE");
    a->removeQuadAtIndex(4);
    EXPECT_EQ(order(a), "ZADB");
}

TEST_F(AtlasTextureTest, ResizingKeepsWhatFits) {
    CCTextureAtlas* a = atlas(4);
    for (int i = 0; i < 4; ++i) {
        _ccV3F_C4B_T2F_Quad q = tagged(static_cast<float>(i));
        a->updateQuad(&q, static_cast<uint32_t>(i));
    }
    EXPECT_TRUE(a->resizeCapacity(4));
    // Shrinking drops C and D and clamps totalQuads to the new capacity.
    EXPECT_TRUE(a->resizeCapacity(2));
    EXPECT_EQ(a->capacity(), 2u);
    EXPECT_EQ(a->totalQuads(), 2u);
    EXPECT_EQ(order(a), "AB");
    EXPECT_TRUE(a->resizeCapacity(6));
    EXPECT_EQ(a->totalQuads(), 2u);
    EXPECT_EQ(order(a), "AB");
    // Index 6 * 5 + 5 is quad 5's last index, 4 * 5 + 1 = 21. This shows the index array was
    // rebuilt for the grown capacity.
    EXPECT_EQ(a->indices()[6 * 5 + 5], 21);  // the last quad's indices exist
    // Slots added by growing read as zero.
    EXPECT_EQ(a->quads()[5].tl.vertices.x, 0.0f);
    LogCapture log;
    // 20000 is above the 16384 limit, so the resize is refused and the atlas is left as it was.
    EXPECT_FALSE(a->resizeCapacity(20000));
    EXPECT_EQ(a->capacity(), 6u);
    EXPECT_EQ(order(a), "AB");
}

TEST_F(AtlasTextureTest, DrawsRunsOfQuadsFromTheBuffer) {
    CCTextureAtlas* a = atlas(4);
    _ccV3F_C4B_T2F_Quad red = quadAt(0, 0, 16, 16, ccc4(255, 0, 0, 255));
    _ccV3F_C4B_T2F_Quad green = quadAt(32, 32, 16, 16, ccc4(0, 255, 0, 255));
    a->updateQuad(&red, 0);
    a->updateQuad(&green, 1);

    lqImageBuffer all = render([&] { a->drawQuads(); });
    // Pixels are read at row 63 - y, which maps a projection y onto the buffer's row.
    EXPECT_EQ(rgbaAt(all, 8, 63 - 8), "255,0,0,255");
    EXPECT_EQ(rgbaAt(all, 40, 63 - 40), "0,255,0,255");
    // Point 24 lies in the gap between the two quads.
    EXPECT_EQ(rgbaAt(all, 24, 63 - 24), "0,0,0,0");

    // One quad starting at slot 1: only green is drawn.
    lqImageBuffer second = render([&] { a->drawNumberOfQuads(1, 1); });
    EXPECT_EQ(rgbaAt(second, 8, 63 - 8), "0,0,0,0");
    EXPECT_EQ(rgbaAt(second, 40, 63 - 40), "0,255,0,255");

    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    // The draws leave both buffer bindings at zero.
    EXPECT_EQ(bound, 0);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    // Runs past the arrays draw only what exists.
    lqImageBuffer clipped = render([&] { a->drawNumberOfQuads(100, 1); });
    // Only slot 1 exists past the start, so the request for 100 quads draws just that one.
    EXPECT_EQ(rgbaAt(clipped, 40, 63 - 40), "0,255,0,255");
    render([&] { a->drawNumberOfQuads(1, 100); });
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(AtlasTextureTest, APartialDrawLeavesNoQuadStale) {
    CCTextureAtlas* a = atlas(10);
    _ccV3F_C4B_T2F_Quad first = quadAt(0, 0, 8, 8, ccc4(255, 0, 0, 255));
    _ccV3F_C4B_T2F_Quad last = quadAt(40, 40, 8, 8, ccc4(0, 0, 255, 255));
    a->updateQuad(&first, 0);
    a->updateQuad(&last, 9);
    EXPECT_TRUE(a->isDirty());
    render([&] { a->drawNumberOfQuads(5, 0); });
    // Even a draw that covers only slots 0 to 4 clears the dirty flag.
    EXPECT_FALSE(a->isDirty());

    // Quad 9 changed before the partial draw: it went up with it.
    lqImageBuffer later = render([&] { a->drawNumberOfQuads(1, 9); });
    EXPECT_EQ(rgbaAt(later, 44, 63 - 44), "0,0,255,255");

    // Edits of every kind, then a draw of one quad only: a full draw after it
    // shows the quads as they are now.
    a->removeAllQuads();
    for (int i = 0; i < 4; ++i) {
        _ccV3F_C4B_T2F_Quad q = quadAt(static_cast<float>(i * 16), 0, 8, 8, ccc4(0, 255, 0, 255));
        a->insertQuad(&q, static_cast<uint32_t>(i));
    }
    render([&] { a->drawQuads(); });
    _ccV3F_C4B_T2F_Quad red = quadAt(48, 32, 8, 8, ccc4(255, 0, 0, 255));
    a->updateQuad(&red, 3);
    a->insertQuadFromIndex(3, 1);  // red now in slot 1, the rest moved up
    a->removeQuadAtIndex(0);       // red in slot 0
    render([&] { a->drawNumberOfQuads(1, 0); });
    lqImageBuffer full = render([&] { a->drawQuads(); });
    // Green quads at x 0, 16, 32 and 48. Slot 3 turns red at (48, 32), moves to slot 1, and then
    // slot 0 (x 0) is removed. That leaves red, 16 and 32.
    EXPECT_EQ(a->totalQuads(), 3u);
    EXPECT_EQ(rgbaAt(full, 52, 63 - 36), "255,0,0,255");
    EXPECT_EQ(rgbaAt(full, 4, 63 - 4), "0,0,0,0");  // the removed quad
    EXPECT_EQ(rgbaAt(full, 20, 63 - 4), "0,255,0,255");
    EXPECT_EQ(rgbaAt(full, 36, 63 - 4), "0,255,0,255");
    EXPECT_EQ(rgbaAt(full, 52, 63 - 4), "0,0,0,0");  // the quad that became red
}

TEST_F(AtlasTextureTest, AtlasesFromFilesAndTheirBuffersGoWithThem) {
    TempDir dir;
    ResourceDir resources(dir.path());
    lqImageBuffer img(4, 4);
    img.fill(1, 2, 3, 255);
    std::vector<uint8_t> png;
    lqEncodePNG(img, png);
    dir.write("tiles.png", png);
    CCTextureAtlas* a = lqAllocInit<CCTextureAtlas>([](CCTextureAtlas* x) { return x->initWithFile("tiles.png", 8); });
    ASSERT_NE(a, nullptr);
    // The atlas takes its texture from the shared cache under the file's name.
    EXPECT_EQ(a->texture(), CCTextureCache::sharedTextureCache()->textureForKey("tiles.png"));
    GLuint vbo = a->vertexBuffer();
    a->release();
    // Releasing the only reference deletes the atlas's vertex buffer.
    EXPECT_FALSE(glIsBuffer(vbo));
    EXPECT_EQ(CCTextureAtlas::textureAtlasWithFile("none.png", 8), nullptr);
    // Purging the shared cache keeps this texture from carrying into later tests.
    CCTextureCache::purgeSharedTextureCache();
}

}  // namespace
