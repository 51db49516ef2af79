/*
 * Keeps one 16-byte point record (position, colour, size) per pool slot in a calloc'd array that
 * is mirrored in a GL array buffer, and draws the live records as point sprites.
 * initWithTotalParticles allocates the array and the buffer after the base class has set up the
 * pool. updateQuadWithParticle writes slot particleIdx_, postStep copies the first particleCount_
 * records into the buffer, and draw renders particleIdx_ points from that buffer. Records must
 * therefore be written and uploaded before draw. The destructor frees the array and deletes the
 * buffer.
 */
#include "engine/particles/CCParticleSystemPoint.h"

#include <GLES/gl.h>

#include <cstddef>
#include <cstdlib>

#include "host/foundation/NSLog.h"

static_assert(sizeof(_ccPointSprite) == 16, "point records are 16 bytes");

namespace {

// component x 255, truncated, low 8 bits (a value that is not a number gives 0).
inline GLubyte colourByte(float c) {
    float v = c * 255.0f;
    // Converting a float outside the int32 range is undefined, so such values give 0; NaN fails
    // both comparisons and also gives 0. For example, 0.5 becomes 127.5, which truncates to 127,
    // and 2.0 becomes 510, whose low byte is 254.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
    return static_cast<GLubyte>(static_cast<int32_t>(v));
}

}  // namespace

bool CCParticleSystemPoint::initWithTotalParticles(uint32_t numberOfParticles) {
    if (!CCParticleSystem::initWithTotalParticles(numberOfParticles)) return false;

    // At least one element is requested, so a pool of 0 still gets a non-null pointer and is not
    // mistaken for running out of memory. The records start zeroed.
    vertices_ =
        static_cast<_ccPointSprite*>(std::calloc(totalParticles_ ? totalParticles_ : 1, sizeof(_ccPointSprite)));
    if (!vertices_) {
        NSLog("Particle system: not enough memory");
        // The scheduler holds us through the update: let go, or we never die.
        unscheduleUpdate();
        return false;
    }

    glGenBuffers(1, &verticesID_);
    glBindBuffer(GL_ARRAY_BUFFER, verticesID_);
    // The buffer holds totalParticles_ records and starts as a copy of the zeroed array. It is
    // dynamic because every step rewrites it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(_ccPointSprite) * totalParticles_), vertices_,
                 GL_DYNAMIC_DRAW);
    // Unbinding keeps later draws that pass client-memory pointers from having those pointers read
    // as offsets into this buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

CCParticleSystemPoint::~CCParticleSystemPoint() {
    std::free(vertices_);
    vertices_ = nullptr;
    // verticesID_ stays 0 when init never reached glGenBuffers, so no buffer is deleted in that
    // case.
    if (verticesID_) glDeleteBuffers(1, &verticesID_);
}

void CCParticleSystemPoint::updateQuadWithParticle(sCCParticle* p, CGPoint newPosition) {
    // No bounds check is made: particleIdx_ must be below the allocated record count.
    _ccPointSprite& v = vertices_[particleIdx_];
    v.pos.x = newPosition.x;
    v.pos.y = newPosition.y;
    v.size = p->size;
    v.color = {colourByte(p->color.r), colourByte(p->color.g), colourByte(p->color.b), colourByte(p->color.a)};
}

void CCParticleSystemPoint::postStep() {
    glBindBuffer(GL_ARRAY_BUFFER, verticesID_);
    // The upload always starts at offset 0 and covers particleCount_ records.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(_ccPointSprite) * particleCount_), vertices_);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CCParticleSystemPoint::draw() {
    CCParticleSystem::draw();
    // When particleIdx_ is 0, no record was written, so there are no points to draw.
    if (particleIdx_ == 0) return;

    // Point sprites make their own texture coordinates.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, texture_ ? texture_->name() : 0);
    glEnable(GL_POINT_SPRITE_OES);
    glTexEnvi(GL_POINT_SPRITE_OES, GL_COORD_REPLACE_OES, GL_TRUE);

    // With the buffer bound, the pointers below are byte offsets into it. The stride of 16 steps
    // from one record's field to the next record's.
    constexpr GLsizei kStride = sizeof(_ccPointSprite);
    glBindBuffer(GL_ARRAY_BUFFER, verticesID_);
    glVertexPointer(2, GL_FLOAT, kStride, reinterpret_cast<const GLvoid*>(offsetof(_ccPointSprite, pos)));
    glColorPointer(4, GL_UNSIGNED_BYTE, kStride, reinterpret_cast<const GLvoid*>(offsetof(_ccPointSprite, color)));
    glEnableClientState(GL_POINT_SIZE_ARRAY_OES);
    glPointSizePointerOES(GL_FLOAT, kStride, reinterpret_cast<const GLvoid*>(offsetof(_ccPointSprite, size)));

    // The blend function changes only when it differs from the default, and it is put back right
    // after the draw.
    bool newBlend = !(blendFunc_.src == CC_BLEND_SRC && blendFunc_.dst == CC_BLEND_DST);
    if (newBlend) glBlendFunc(blendFunc_.src, blendFunc_.dst);

    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(particleIdx_));

    if (newBlend) glBlendFunc(CC_BLEND_SRC, CC_BLEND_DST);

    // Every state changed above is restored, so the next drawer finds the texture-coordinate array
    // enabled and point sprites off.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_POINT_SIZE_ARRAY_OES);
    glDisable(GL_POINT_SPRITE_OES);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}
