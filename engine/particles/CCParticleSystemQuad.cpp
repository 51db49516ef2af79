/*
 * Draws particles as textured squares. Each pool slot owns an 80-byte quad of four corners in a
 * calloc'd array mirrored in a GL array buffer, plus six fixed 16-bit indices in client memory.
 * initWithTotalParticles refuses pools whose corner indices would not fit 16 bits, allocates both
 * arrays, fills in the texture coordinates and indices once, and creates the buffer. After that,
 * updateQuadWithParticle rewrites corners and colours of slot particleIdx_, postStep uploads the
 * first particleCount_ quads, and draw renders particleIdx_ quads as triangles. The setTexture
 * overloads and setDisplayFrame recompute texture coordinates for every slot.
 */
#include "engine/particles/CCParticleSystemQuad.h"

#include <GLES/gl.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "engine/core/ccMacros.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "host/foundation/NSLog.h"

static_assert(sizeof(_ccV2F_C4B_T2F_Quad) == 80, "quad records are 80 bytes");
// One corner is 8 bytes of position, 4 of colour and 8 of texture coordinates, 20 in all. A quad
// of four corners is 80 bytes, which draw's stride and offsets rely on.
static_assert(offsetof(_ccV2F_C4B_T2F, colors) == 8 && offsetof(_ccV2F_C4B_T2F, texCoords) == 12);

namespace {

// component x 255, truncated, low 8 bits (a value that is not a number gives 0).
inline GLubyte colourByte(float c) {
    float v = c * 255.0f;
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
    return static_cast<GLubyte>(static_cast<int32_t>(v));
}

inline GLuint nameOf(const CCTexture2D* t) { return t ? t->name() : 0; }

}  // namespace

bool CCParticleSystemQuad::initWithTotalParticles(uint32_t numberOfParticles) {
    // Checked before the emitter schedules itself: 16-bit indices reach no further.
    if (numberOfParticles > kCCParticleQuadMaxParticles) {
        NSLog("Particle system: %u particles do not fit 16-bit indices (at most %u)", numberOfParticles,
              kCCParticleQuadMaxParticles);
        return false;
    }
    if (!CCParticleSystem::initWithTotalParticles(numberOfParticles)) return false;

    // n is at least 1, so an empty pool still gets non-null arrays and is not taken for running
    // out of memory.
    size_t n = totalParticles_ ? totalParticles_ : 1;
    quads_ = static_cast<_ccV2F_C4B_T2F_Quad*>(std::calloc(n, sizeof(_ccV2F_C4B_T2F_Quad)));
    indices_ = static_cast<GLushort*>(std::calloc(n * 6, sizeof(GLushort)));
    if (!quads_ || !indices_) {
        NSLog("Particle system: not enough memory");
        // Either allocation may have succeeded alone; freeing a null pointer does nothing.
        std::free(quads_);
        std::free(indices_);
        quads_ = nullptr;
        indices_ = nullptr;
        // The scheduler holds us through the update: let go, or we never die.
        unscheduleUpdate();
        return false;
    }

    // Without a texture, the rect stays zero, and initTexCoordsWithRect returns before using it.
    CGRect whole = CGRectZero;
    if (texture_)
        whole =
            CGRectMake(0, 0, static_cast<float>(texture_->pixelsWide()), static_cast<float>(texture_->pixelsHigh()));
    initTexCoordsWithRect(whole);
    // The indices never change after this, because slot i always uses corners 4i to 4i+3.
    initIndices();

    glGenBuffers(1, &quadsID_);
    glBindBuffer(GL_ARRAY_BUFFER, quadsID_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(_ccV2F_C4B_T2F_Quad) * totalParticles_), quads_,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

CCParticleSystemQuad::~CCParticleSystemQuad() {
    std::free(quads_);
    std::free(indices_);
    quads_ = nullptr;
    indices_ = nullptr;
    if (quadsID_) glDeleteBuffers(1, &quadsID_);
}

void CCParticleSystemQuad::initTexCoordsWithRect(CGRect rect) {
    // quads_ is null before init, or after a failed allocation.
    if (!quads_) return;
    // Without a texture there is nothing to measure against; the coordinates
    // become valid when one is set.
    float wide = texture_ ? static_cast<float>(texture_->pixelsWide()) : 0;
    float high = texture_ ? static_cast<float>(texture_->pixelsHigh()) : 0;
    // A zero size would divide by zero below.
    if (wide == 0 || high == 0) return;

    // The rect is in points and the texture size in pixels, so the rect is scaled first. For a
    // 256x256 texture at scale 1, the rect (64, 0, 64, 128) gives left 0.25, right 0.5, top 0 and
    // bottom 0.5. The rect (32, 0, 32, 64) at scale 2 gives the same values.
    const float s = CC_CONTENT_SCALE_FACTOR();
    float left = rect.origin.x * s / wide;
    float right = left + rect.size.width * s / wide;
    float top = rect.origin.y * s / high;
    float bottom = top + rect.size.height * s / high;

    for (uint32_t i = 0; i < allocatedParticles_; ++i) {
        quads_[i].bl.texCoords = {left, bottom};
        quads_[i].br.texCoords = {right, bottom};
        quads_[i].tl.texCoords = {left, top};
        quads_[i].tr.texCoords = {right, top};
    }
}

void CCParticleSystemQuad::setTexture(CCTexture2D* texture, CGRect rect) {
    // GL names are compared, so the same texture, or none on both sides, skips the base call. The
    // coordinates are recomputed either way.
    if (nameOf(texture) != nameOf(texture_)) CCParticleSystem::setTexture(texture);
    initTexCoordsWithRect(rect);
}

void CCParticleSystemQuad::setTexture(CCTexture2D* texture) {
    CGRect rect = CGRectZero;
    if (texture) {
        // contentSize is in points, which matches the scaling in initTexCoordsWithRect.
        CGSize size = texture->contentSize();
        rect = CGRectMake(0, 0, size.width, size.height);
    }
    setTexture(texture, rect);
}

void CCParticleSystemQuad::setDisplayFrame(CCSpriteFrame* frame) {
    if (!frame) return;
    // Only the frame's texture is used, always whole; the frame's own rect plays no part.
    if (nameOf(frame->texture()) != nameOf(texture_)) setTexture(frame->texture());
}

void CCParticleSystemQuad::initIndices() {
    for (uint32_t i = 0; i < allocatedParticles_; ++i) {
        // For slot 2, base is 8 and the indices are 8 9 10 11 10 9. For the last slot, 16383, base
        // is 65532, which still fits.
        const GLushort base = static_cast<GLushort>(i * 4);
        GLushort* idx = &indices_[i * 6];
        // Triangles bl br tl and tr tl br.
        idx[0] = base;
        idx[1] = static_cast<GLushort>(base + 1);
        idx[2] = static_cast<GLushort>(base + 2);
        idx[3] = static_cast<GLushort>(base + 3);
        idx[4] = static_cast<GLushort>(base + 2);
        idx[5] = static_cast<GLushort>(base + 1);
    }
}

void CCParticleSystemQuad::updateQuadWithParticle(sCCParticle* p, CGPoint pos) {
    _ccV2F_C4B_T2F_Quad& quad = quads_[particleIdx_];
    _ccColor4B colour = {colourByte(p->color.r), colourByte(p->color.g), colourByte(p->color.b),
                         colourByte(p->color.a)};
    // All four corners share one colour.
    quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = colour;

    const float h = p->size / 2;
    if (p->rotation != 0) {
        // Degrees to radians, negated, so a positive rotation turns the quad clockwise. At 90
        // degrees, c is 0 and n is -1, and corner(h, -h) lands at (pos.x - h, pos.y - h), where
        // the bottom-left corner stood.
        const float r = -p->rotation * 0.017453292f;
        const float c = cosf(r), n = sinf(r);
        auto corner = [&](float dx, float dy) { return _ccVertex2F{pos.x + dx * c - dy * n, pos.y + dx * n + dy * c}; };
        quad.bl.vertices = corner(-h, -h);
        quad.br.vertices = corner(h, -h);
        quad.tl.vertices = corner(-h, h);
        quad.tr.vertices = corner(h, h);
    } else {
        quad.bl.vertices = {pos.x - h, pos.y - h};
        quad.br.vertices = {pos.x + h, pos.y - h};
        quad.tl.vertices = {pos.x - h, pos.y + h};
        quad.tr.vertices = {pos.x + h, pos.y + h};
    }
}

void CCParticleSystemQuad::postStep() {
    glBindBuffer(GL_ARRAY_BUFFER, quadsID_);
    // The first particleCount_ quads are copied into the buffer from offset 0.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(_ccV2F_C4B_T2F_Quad) * particleCount_), quads_);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CCParticleSystemQuad::draw() {
    CCParticleSystem::draw();

    glBindTexture(GL_TEXTURE_2D, nameOf(texture_));
    glBindBuffer(GL_ARRAY_BUFFER, quadsID_);

    // With the buffer bound, these are byte offsets 0, 8 and 12 within each 20-byte corner.
    constexpr GLsizei kStride = sizeof(_ccV2F_C4B_T2F);
    glVertexPointer(2, GL_FLOAT, kStride, reinterpret_cast<const GLvoid*>(offsetof(_ccV2F_C4B_T2F, vertices)));
    glColorPointer(4, GL_UNSIGNED_BYTE, kStride, reinterpret_cast<const GLvoid*>(offsetof(_ccV2F_C4B_T2F, colors)));
    glTexCoordPointer(2, GL_FLOAT, kStride, reinterpret_cast<const GLvoid*>(offsetof(_ccV2F_C4B_T2F, texCoords)));

    // The blend function changes only when it differs from the default, and it is put back after
    // the draw.
    bool newBlend = !(blendFunc_.src == CC_BLEND_SRC && blendFunc_.dst == CC_BLEND_DST);
    if (newBlend) glBlendFunc(blendFunc_.src, blendFunc_.dst);

    // Indices from client memory; only the vertices live in the buffer.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(particleIdx_ * 6), GL_UNSIGNED_SHORT, indices_);

    if (newBlend) glBlendFunc(CC_BLEND_SRC, CC_BLEND_DST);

    // Unbinding keeps later client-memory draws from being read as offsets into this buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}
