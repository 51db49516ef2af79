/*
 * Keeps a CPU array of quads and a matching array of 16-bit indices, mirrored in two GL buffers
 * that init creates. The index buffer is filled once per capacity, while the vertex buffer is
 * refreshed lazily. Inserting, moving, updating or removing a quad edits the CPU array and widens
 * a single dirty range through markDirty. The next draw uploads that range with glBufferSubData
 * and then draws a run of quads through the index buffer. resizeCapacity reallocates both arrays
 * and re-uploads both buffers whole through initIndices.
 */
#include "engine/textures/CCTextureAtlas.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/textures/CCTexture2D.h"
#include "engine/textures/CCTextureCache.h"
#include "host/foundation/NSLog.h"

// The draw code gives GL the quad array with a stride of one vertex and fixed offsets into it, so
// the layout must stay exactly as checked here: four vertices of 24 bytes each, with the four
// colour bytes right after the three position floats and the texture coordinates right after the
// colours.
static_assert(sizeof(_ccV3F_C4B_T2F_Quad) == 96);
static_assert(offsetof(_ccV3F_C4B_T2F, colors) == 12 && offsetof(_ccV3F_C4B_T2F, texCoords) == 16);

CCTextureAtlas* CCTextureAtlas::textureAtlasWithFile(const std::string& file, uint32_t capacity) {
    return lqCreate<CCTextureAtlas>([&](CCTextureAtlas* a) { return a->initWithFile(file, capacity); });
}

CCTextureAtlas* CCTextureAtlas::textureAtlasWithTexture(CCTexture2D* texture, uint32_t capacity) {
    return lqCreate<CCTextureAtlas>([&](CCTextureAtlas* a) { return a->initWithTexture(texture, capacity); });
}

bool CCTextureAtlas::initWithFile(const std::string& file, uint32_t capacity) {
    // The texture comes from the shared cache, so atlases built from the same file share one
    // texture; a file that cannot be found or decoded makes init fail here.
    CCTexture2D* tex = CCTextureCache::sharedTextureCache()->addImage(file);
    if (!tex) return false;
    return initWithTexture(tex, capacity);
}

bool CCTextureAtlas::initWithTexture(CCTexture2D* texture, uint32_t capacity) {
    // The limit keeps every vertex number 4i+3 within a GLushort: at 16384 quads the last vertex
    // is 65535.
    if (capacity > kCCTextureAtlasMaxQuads) {
        NSLog("CCTextureAtlas: %u quads do not fit 16-bit indices", capacity);
        return false;
    }
    capacity_ = capacity;
    totalQuads_ = 0;
    texture_ = texture;
    // At least one slot each, so an empty atlas still has arrays to grow from.
    quads_ = static_cast<_ccV3F_C4B_T2F_Quad*>(std::calloc(capacity ? capacity : 1, sizeof(_ccV3F_C4B_T2F_Quad)));
    // Six indices per quad, two triangles; the count is widened to size_t before the multiply.
    indices_ = static_cast<GLushort*>(std::calloc(static_cast<size_t>(capacity ? capacity : 1) * 6, sizeof(GLushort)));
    // Both pointers are freed and nulled, so the destructor's frees find nothing; the buffer names
    // are still zero, so it skips glDeleteBuffers too.
    if (!quads_ || !indices_) {
        std::free(quads_);
        std::free(indices_);
        quads_ = nullptr;
        indices_ = nullptr;
        return false;
    }
    // The names must exist before initIndices, which binds and fills both buffers.
    glGenBuffers(2, buffersVBO_);
    // With the whole capacity marked dirty, the first draw uploads every slot; a capacity of 0
    // marks nothing.
    markDirty(0, capacity_);
    initIndices();
    return true;
}

CCTextureAtlas::~CCTextureAtlas() {
    std::free(quads_);
    std::free(indices_);
    // The names are zero only when init returned before glGenBuffers.
    if (buffersVBO_[0] || buffersVBO_[1]) glDeleteBuffers(2, buffersVBO_);
}

std::string CCTextureAtlas::description() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "<%s = %p | totalQuads =  %u>", className().c_str(), static_cast<const void*>(this),
                  totalQuads_);
    return buf;
}

void CCTextureAtlas::setTexture(CCTexture2D* texture) { texture_ = texture; }

// Quad i uses vertices 4i to 4i+3 as triangles (4i, 4i+1, 4i+2) and (4i+3, 4i+2, 4i+1); for
// example, quad 2 gives 8, 9, 10, 11, 10, 9. The indices depend only on the capacity, so they go
// up as static data and are rebuilt only when it changes.
void CCTextureAtlas::initIndices() {
    for (uint32_t i = 0; i < capacity_; ++i) {
        auto base = static_cast<GLushort>(i * 4);
        GLushort* idx = indices_ + i * 6;
        idx[0] = base;
        idx[1] = static_cast<GLushort>(base + 1);
        idx[2] = static_cast<GLushort>(base + 2);
        idx[3] = static_cast<GLushort>(base + 3);
        idx[4] = static_cast<GLushort>(base + 2);
        idx[5] = static_cast<GLushort>(base + 1);
    }
    // The vertex buffer is reallocated at full capacity from the current quads, which replaces any
    // earlier GPU contents; both bindings are cleared afterwards so later GL code does not inherit
    // them.
    glBindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(_ccV3F_C4B_T2F_Quad) * capacity_), quads_,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffersVBO_[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort) * 6 * capacity_), indices_,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void CCTextureAtlas::insertQuad(const _ccV3F_C4B_T2F_Quad* quad, uint32_t index) {
    ++totalQuads_;
    // The count is raised first, so after counts the quads at index and beyond: with 3 quads and
    // index 1, the total becomes 4 and after is 2, and slots 1 and 2 move to 2 and 3.
    uint32_t after = totalQuads_ - 1 - index;
    if (after > 0) std::memmove(&quads_[index + 1], &quads_[index], sizeof(quads_[0]) * after);
    quads_[index] = *quad;
    // Every slot from index to the new end has shifted, so all of them are dirty.
    markDirty(index, totalQuads_);
}

void CCTextureAtlas::insertQuadFromIndex(uint32_t oldIndex, uint32_t newIndex) {
    if (oldIndex == newIndex) return;
    // The quad is copied out before the memmove overwrites its slot.
    _ccV3F_C4B_T2F_Quad kept = quads_[oldIndex];
    // For example, moving from 5 to 2 shifts slots 2 to 4 up into 3 to 5, then puts the kept quad
    // in 2; moving the other way shifts the span down by one.
    if (newIndex < oldIndex) {
        std::memmove(&quads_[newIndex + 1], &quads_[newIndex], sizeof(quads_[0]) * (oldIndex - newIndex));
    } else {
        std::memmove(&quads_[oldIndex], &quads_[oldIndex + 1], sizeof(quads_[0]) * (newIndex - oldIndex));
    }
    quads_[newIndex] = kept;
    markDirty(std::min(oldIndex, newIndex), std::max(oldIndex, newIndex) + 1);
}

void CCTextureAtlas::removeQuadAtIndex(uint32_t index) {
    // For example, removing index 1 of 4 quads gives after = 2, and slots 2 and 3 move down to 1
    // and 2.
    uint32_t after = totalQuads_ - 1 - index;
    if (after > 0) std::memmove(&quads_[index], &quads_[index + 1], sizeof(quads_[0]) * after);
    --totalQuads_;
    // The range reaches the old count, so the vacated last slot is re-sent as well.
    markDirty(index, totalQuads_ + 1);
}

bool CCTextureAtlas::resizeCapacity(uint32_t capacity) {
    if (capacity == capacity_) return true;
    if (capacity > kCCTextureAtlasMaxQuads) {
        NSLog("CCTextureAtlas: %u quads do not fit 16-bit indices", capacity);
        return false;
    }
    uint32_t old = capacity_;
    size_t slots = capacity ? capacity : 1;
    // Each realloc result is stored as soon as it succeeds, so a moved block is not lost if the
    // second one fails.
    auto* quads = static_cast<_ccV3F_C4B_T2F_Quad*>(std::realloc(quads_, slots * sizeof(_ccV3F_C4B_T2F_Quad)));
    if (quads) quads_ = quads;
    auto* indices = static_cast<GLushort*>(std::realloc(indices_, slots * 6 * sizeof(GLushort)));
    if (indices) indices_ = indices;
    if (!quads || !indices) {
        std::free(quads_);
        std::free(indices_);
        quads_ = nullptr;
        indices_ = nullptr;
        capacity_ = totalQuads_ = 0;
        return false;
    }
    // Shrinking drops from the count any quads past the new capacity.
    if (totalQuads_ > capacity) totalQuads_ = capacity;
    capacity_ = capacity;
    // The new slots start cleared, so the buffer never takes undefined bytes.
    for (uint32_t i = old; i < capacity; ++i) quads_[i] = _ccV3F_C4B_T2F_Quad{};
    initIndices();
    // The old range may reach past the new capacity; an empty range makes markDirty start fresh
    // instead of merging with it.
    dirtyFrom_ = dirtyTo_ = 0;
    markDirty(0, capacity_);
    return true;
}

void CCTextureAtlas::drawQuads() { drawNumberOfQuads(totalQuads_, 0); }

void CCTextureAtlas::drawNumberOfQuads(uint32_t n) { drawNumberOfQuads(n, 0); }

void CCTextureAtlas::drawNumberOfQuads(uint32_t n, uint32_t start) {
    // Quads past the arrays do not exist; GL must not be asked to read them.
    if (start >= capacity_) return;
    // Clamped to the capacity, not the count: with capacity 10, start 8 and n 5, two quads are
    // drawn.
    if (n > capacity_ - start) n = capacity_ - start;
    if (n == 0) return;

    glBindTexture(GL_TEXTURE_2D, texture_ ? texture_->name() : 0);
    glBindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
    if (dirty_) {
        // Everything changed goes up, not only the drawn run: a later draw of
        // other quads must not find them stale.
        uint32_t to = std::min(dirtyTo_, capacity_);
        // The range is clipped to the buffer's size, and an empty range uploads nothing.
        if (dirtyFrom_ < to)
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(sizeof(quads_[0]) * dirtyFrom_),
                            static_cast<GLsizeiptr>(sizeof(quads_[0]) * (to - dirtyFrom_)), &quads_[dirtyFrom_]);
        dirty_ = false;
        dirtyFrom_ = dirtyTo_ = 0;
    }
    constexpr GLsizei kStride = sizeof(_ccV3F_C4B_T2F);
    glVertexPointer(3, GL_FLOAT, kStride, reinterpret_cast<const GLvoid*>(offsetof(_ccV3F_C4B_T2F, vertices)));
    glColorPointer(4, GL_UNSIGNED_BYTE, kStride, reinterpret_cast<const GLvoid*>(offsetof(_ccV3F_C4B_T2F, colors)));
    glTexCoordPointer(2, GL_FLOAT, kStride, reinterpret_cast<const GLvoid*>(offsetof(_ccV3F_C4B_T2F, texCoords)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffersVBO_[1]);
    // The byte offset into the index buffer is start × 6 indices × 2 bytes, so start 3 begins 36
    // bytes in.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const GLvoid*>(sizeof(indices_[0]) * start * 6));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}
