// The point and quad renderers: the vertex records they fill, their texture
// coordinates and indices, and what they draw into a real framebuffer.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/particles/CCParticleSystemPoint.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "node_draw.h"
#include "particle_fixture.h"
#include "resource_fixture.h"
#include "sprite_fixture.h"
#include "texture_fixture.h"

namespace {

using lqtest::kGLTestSize;

// Works like the shared particle fixture, but on a GL context. Every emitter made through make()
// is cleaned up and the pool drained before GLTest's own teardown runs.
class ParticleRenderer : public lqtest::GLTest {
protected:
    void TearDown() override {
        for (auto& e : made_) e->cleanup();
        made_.clear();
        pool.drain();
        lqtest::GLTest::TearDown();
    }

    template <class T>
    T* make(uint32_t capacity) {
        // Only emitters whose init succeeded are kept for cleanup. A failed init yields null and
        // nothing is stored.
        T* e = lqCreate<T>([&](T* x) { return x->initWithTotalParticles(capacity); });
        if (e) made_.push_back(e);
        return e;
    }

    // A white texture and still particles of the colour and size, born at (x, y).
    template <class T>
    T* emitter(uint32_t capacity, _ccColor4F colour, float size, CGPoint at) {
        // A white texture lets the particle colour alone decide the drawn colour. A life of 10
        // keeps the particle alive through update(0), while update(20) outlives it.
        T* e = make<T>(capacity);
        if (!e) return nullptr;
        e->setTexture(lqtest::solidTexture(8, 8, lqtest::kWhite));
        e->setLife(10);
        e->setDuration(kCCParticleForever);
        e->setStartColor(colour);
        e->setEndColor(colour);
        e->setStartSize(size);
        e->setEndSize(kCCParticleSizeUnchanged);
        e->setSourcePosition(at);
        return e;
    }

    // Also checks that the draw gives back the director's state.
    lqImageBuffer drawNode(CCNode* node) {
        // The callback reads GL state after the node has drawn. It checks that the blend function
        // is (ONE, ONE_MINUS_SRC_ALPHA), that no array buffer is bound, that the texture
        // coordinate array is left enabled, that point-size arrays and point sprites are off, and
        // that no GL error is pending.
        return lqtest::drawNodeToImage(node, [] {
            GLint src = 0, dst = 0, buffer = -1;
            glGetIntegerv(GL_BLEND_SRC, &src);
            glGetIntegerv(GL_BLEND_DST, &dst);
            glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
            EXPECT_EQ(src, GL_ONE);
            EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
            EXPECT_EQ(buffer, 0);
            EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
            EXPECT_FALSE(glIsEnabled(GL_POINT_SIZE_ARRAY_OES));
            EXPECT_FALSE(glIsEnabled(GL_POINT_SPRITE_OES));
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        });
    }

    static const uint8_t* at(const lqImageBuffer& img, int x, int y) { return lqtest::pixelUp(img, x, y); }

    NSAutoreleasePool pool;

private:
    std::vector<Ref<CCParticleSystem>> made_;
};

TEST_F(ParticleRenderer, QuadCornersSurroundTheParticleAndTurnClockwiseWithItsRotation) {
    // Worked case: size 10 at (100, 50) gives a half-width of 5, so the unturned corners lie at x
    // 95 or 105 and y 45 or 55.
    struct Case {
        float rotation;
        _ccVertex2F bl, br, tl, tr;
    } cases[] = {
        {0, {95, 45}, {105, 45}, {95, 55}, {105, 55}},
        // A quarter turn clockwise: the bottom-right corner goes to the bottom left.
        {90, {95, 55}, {95, 45}, {105, 55}, {105, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        // The colour {1, 0.5, 0.25, 1} times 255 gives 255, 127.5 and 63.75. These truncate to the
        // 255, 127, 63 checked below.
        auto* e = emitter<CCParticleSystemQuad>(2, {1, 0.5f, 0.25f, 1}, 10, ccp(100, 50));
        e->setStartSpin(c.rotation);
        e->setEndSpin(c.rotation);
        ASSERT_TRUE(e->addParticle());
        // A zero-length update writes the new particle's quad without moving or ageing it.
        e->update(0);
        const _ccV2F_C4B_T2F_Quad& q = e->quads()[0];
        auto expectNear = [](_ccVertex2F got, _ccVertex2F want) {
            EXPECT_NEAR(got.x, want.x, 1e-4);
            EXPECT_NEAR(got.y, want.y, 1e-4);
        };
        expectNear(q.bl.vertices, c.bl);
        expectNear(q.br.vertices, c.br);
        expectNear(q.tl.vertices, c.tl);
        expectNear(q.tr.vertices, c.tr);
        for (const _ccV2F_C4B_T2F* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
            EXPECT_EQ(v->colors, ccc4(255, 127, 63, 255)) << "components x 255, truncated";
        }
    }
}

TEST_F(ParticleRenderer, QuadIndicesMakeTwoTrianglesPerSlotUpToTheSixteenBitLimit) {
    // Uses the largest capacity the quad renderer accepts.
    auto* e = make<CCParticleSystemQuad>(kCCParticleQuadMaxParticles);
    ASSERT_NE(e, nullptr);
    // Slot i uses vertices 4i..4i+3 as two triangles, (0, 1, 2) and (3, 2, 1), six indices per
    // slot.
    const GLushort first[] = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(e->indices()[i], first[i]) << i;
    const GLushort* last = e->indices() + (kCCParticleQuadMaxParticles - 1) * 6;
    // In the last slot, entry 3 is 4 × (slots − 1) + 3. Expecting 65535 means the top vertex index
    // is the largest GLushort.
    EXPECT_EQ(last[3], 65535);

    // Probe sets a flag from its destructor. This shows the object is destroyed, not leaked, when
    // its init fails.
    struct Probe : CCParticleSystemQuad {
        bool* destroyed = nullptr;
        ~Probe() override { *destroyed = true; }
    };
    bool destroyed = false;
    Probe* tooMany = lqCreate<Probe>([&](Probe* p) {
        p->destroyed = &destroyed;
        return p->initWithTotalParticles(kCCParticleQuadMaxParticles + 1);
    });
    // One particle over the limit makes init fail, so lqCreate hands back null.
    EXPECT_EQ(tooMany, nullptr);
    EXPECT_TRUE(destroyed);
}

// Texture coordinates are pixel positions over the 128 × 64 storage. The whole image gives right
// 100/128 = 0.78125 and bottom 60/64 = 0.9375. The rect (10, 20, 30, 40) gives left 10/128, right
// 40/128, top 20/64 and bottom 60/64. At scale 2, the point rect (5, 10, 15, 20) becomes those
// same pixels, so the coordinates match.
TEST_F(ParticleRenderer, TextureRectsBecomeUprightTextureCoordinatesOnEveryQuad) {
    // 100 x 60 pixels in storage of 128 x 64.
    CCTexture2D* tex = lqtest::solidTexture(100, 60, lqtest::kWhite);
    struct Case {
        float scale;
        bool whole;
        CGRect rect;  // points
        float left, right, top, bottom;
    } cases[] = {
        {1, true, {}, 0, 0.78125f, 0, 0.9375f},
        {1, false, {{10, 20}, {30, 40}}, 0.078125f, 0.3125f, 0.3125f, 0.9375f},
        {2, false, {{5, 10}, {15, 20}}, 0.078125f, 0.3125f, 0.3125f, 0.9375f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // The content scale in force while the emitter is made and textured turns the rect's
        // points into pixels.
        lqtest::ContentScale scale(c.scale);
        auto* e = make<CCParticleSystemQuad>(3);
        if (c.whole) e->setTexture(tex);
        else e->setTexture(tex, c.rect);
        EXPECT_EQ(e->texture(), tex);
        // Every slot gets the coordinates when the texture is set, not only slots holding a live
        // particle.
        for (int i = 0; i < 3; ++i) {
            const _ccV2F_C4B_T2F_Quad& q = e->quads()[i];
            EXPECT_FLOAT_EQ(q.bl.texCoords.u, c.left);
            EXPECT_FLOAT_EQ(q.bl.texCoords.v, c.bottom);
            EXPECT_FLOAT_EQ(q.br.texCoords.u, c.right);
            EXPECT_FLOAT_EQ(q.br.texCoords.v, c.bottom);
            EXPECT_FLOAT_EQ(q.tl.texCoords.u, c.left);
            EXPECT_FLOAT_EQ(q.tl.texCoords.v, c.top);
            EXPECT_FLOAT_EQ(q.tr.texCoords.u, c.right);
            EXPECT_FLOAT_EQ(q.tr.texCoords.v, c.top);
        }
    }
}

TEST_F(ParticleRenderer, DisplayFrameOfTheTextureInUseChangesNothing) {
    CCTexture2D* tex = lqtest::solidTexture(64, 64, lqtest::kWhite);
    CCTexture2D* other = lqtest::solidTexture(32, 32, lqtest::kRed);
    auto* e = make<CCParticleSystemQuad>(2);
    // A 16 × 16 sub-rect at (16, 16) of a 64-wide texture puts the right edge at 32/64 = 0.5.
    e->setTexture(tex, CGRectMake(16, 16, 16, 16));
    e->setDisplayFrame(CCSpriteFrame::frameWithTexture(tex, CGRectMake(0, 0, 64, 64)));
    EXPECT_EQ(e->texture(), tex);
    EXPECT_FLOAT_EQ(e->quads()[1].tr.texCoords.u, 0.5f) << "the sub-rect stays";

    // Another texture comes whole; the frame's rect is not used.
    e->setDisplayFrame(CCSpriteFrame::frameWithTexture(other, CGRectMake(0, 0, 8, 8)));
    EXPECT_EQ(e->texture(), other);
    // The 32 × 32 texture fills its power-of-two storage, so the whole image reaches u = 1 and v =
    // 1.
    EXPECT_FLOAT_EQ(e->quads()[1].tr.texCoords.u, 1);
    EXPECT_FLOAT_EQ(e->quads()[1].bl.texCoords.v, 1);
}

// The colour {0, 1, 0.2, 0.5} times 255 truncates to 0, 255, 51, 127. The record keeps the source
// position and the start size as they were set.
TEST_F(ParticleRenderer, PointRecordsCarryPositionSizeAndColourBytes) {
    auto* e = emitter<CCParticleSystemPoint>(4, {0, 1, 0.2f, 0.5f}, 12, ccp(7, 9));
    ASSERT_TRUE(e->addParticle());
    e->update(0);
    const _ccPointSprite& v = e->vertices()[0];
    EXPECT_EQ(v.pos.x, 7);
    EXPECT_EQ(v.pos.y, 9);
    EXPECT_EQ(v.size, 12);
    EXPECT_EQ(v.color, ccc4(0, 255, 51, 127));
    // A non-zero id shows the point renderer holds a GL buffer object for its vertices.
    EXPECT_NE(e->verticesID(), 0u);
}

TEST_F(ParticleRenderer, QuadAndPointParticlesDrawTheirSquareInTheirColour) {
    for (int renderer = 0; renderer < 2; ++renderer) {
        SCOPED_TRACE(renderer == 0 ? "quad" : "point");
        // The same checks run once with a quad emitter and once with a point emitter, each drawing
        // a 16-point red particle at (32, 32).
        CCParticleSystem* e =
            renderer == 0
                ? static_cast<CCParticleSystem*>(emitter<CCParticleSystemQuad>(4, {1, 0, 0, 1}, 16, ccp(32, 32)))
                : emitter<CCParticleSystemPoint>(4, {1, 0, 0, 1}, 16, ccp(32, 32));
        ASSERT_TRUE(e->addParticle());
        e->update(0);
        lqImageBuffer img = drawNode(e);
        lqtest::saveShot(img, renderer == 0 ? "particle-quad" : "particle-point");
        // The square covers 24..40 both ways.
        EXPECT_TRUE(lqtest::colourNear(at(img, 32, 32), lqtest::kRed));
        // Samples at 25 and 38 lie just inside the square's edges. Samples at 22 and 42 lie just
        // outside them.
        EXPECT_TRUE(lqtest::colourNear(at(img, 25, 25), lqtest::kRed));
        EXPECT_TRUE(lqtest::colourNear(at(img, 38, 38), lqtest::kRed));
        EXPECT_TRUE(lqtest::colourNear(at(img, 22, 32), lqtest::kClear));
        EXPECT_TRUE(lqtest::colourNear(at(img, 32, 42), lqtest::kClear));

        // Once the particle has died, nothing is drawn.
        e->update(20);
        // After a step longer than the particle's life, no particles remain, so nothing is left to
        // draw.
        ASSERT_EQ(e->particleIdx(), 0u);
        img = drawNode(e);
        EXPECT_TRUE(lqtest::colourNear(at(img, 32, 32), lqtest::kClear));
    }
}

TEST_F(ParticleRenderer, QuadRotationTurnsTheDrawnSquare) {
    auto* e = emitter<CCParticleSystemQuad>(4, {1, 1, 1, 1}, 16, ccp(32, 32));
    e->setStartSpin(45);
    e->setEndSpin(45);
    ASSERT_TRUE(e->addParticle());
    e->update(0);
    // At 45°, the square becomes a diamond where |dx| + |dy| ≤ 8√2 ≈ 11.3 from (32, 32). The point
    // (42, 32) is 10 away, so it is inside. The point (38, 38) is 12 away, so it is outside.
    lqImageBuffer img = drawNode(e);
    // A diamond: its tip reaches past the unturned square's edge, its sides fall short of the corners.
    EXPECT_TRUE(lqtest::colourNear(at(img, 42, 32), lqtest::kWhite));
    EXPECT_TRUE(lqtest::colourNear(at(img, 38, 38), lqtest::kClear));
}

// Two overlapping particles each carry red 0.5, which is 127 in bytes. Additive blending sums them
// to about 254. The normal blend with alpha 1 lets the second simply cover the first, leaving
// about 127.
TEST_F(ParticleRenderer, AdditiveParticlesAddUpWhereNormalOnesCover) {
    for (bool additive : {true, false}) {
        SCOPED_TRACE(additive);
        auto* e = emitter<CCParticleSystemQuad>(4, {0.5f, 0, 0, 1}, 16, ccp(32, 32));
        e->setBlendAdditive(additive);
        ASSERT_TRUE(e->addParticle());
        ASSERT_TRUE(e->addParticle());
        e->update(0);
        lqImageBuffer img = drawNode(e);
        int red = at(img, 32, 32)[0];
        if (additive) EXPECT_NEAR(red, 254, 2);
        else EXPECT_NEAR(red, 127, 2);
    }
}

}  // namespace
