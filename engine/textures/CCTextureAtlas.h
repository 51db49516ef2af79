// Textured, coloured quads sharing one texture, mirrored in a GL vertex buffer
// with a fixed index buffer; any run of them draws with one call.
#pragma once

#include <GLES/gl.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/ccTypes.h"
#include "host/foundation/NSObject.h"

class CCTexture2D;

// 16-bit indices: four vertices a quad.
inline constexpr uint32_t kCCTextureAtlasMaxQuads = 16384;

class CCTextureAtlas : public NSObject {
public:
    // Autoreleased; null when the texture cannot be had or the arrays allocated.
    static CCTextureAtlas* textureAtlasWithFile(const std::string& file, uint32_t capacity);
    static CCTextureAtlas* textureAtlasWithTexture(CCTexture2D* texture, uint32_t capacity);

    virtual bool initWithFile(const std::string& file, uint32_t capacity);
    // Designated. Capacities above kCCTextureAtlasMaxQuads are refused.
    virtual bool initWithTexture(CCTexture2D* texture, uint32_t capacity);

    std::string description() const override;

    // Fills the indices and uploads both buffers whole.
    void initIndices();

    // The caller keeps indexes in range (see each); the atlas does not check.
    void updateQuad(const _ccV3F_C4B_T2F_Quad* quad, uint32_t index) {  // index < capacity
        quads_[index] = *quad;
        quadChanged(index);
    }
    // For a caller that rewrote part of quads()[index] in place (index <
    // capacity): counted as in use and uploaded with the next draw. Inline:
    // batch nodes call it for every moving sprite every frame.
    void quadChanged(uint32_t index) {
        if (index + 1 > totalQuads_) totalQuads_ = index + 1;
        markDirty(index, index + 1);
    }
    void insertQuad(const _ccV3F_C4B_T2F_Quad* quad, uint32_t index);  // totalQuads < capacity, index <= totalQuads
    void insertQuadFromIndex(uint32_t oldIndex, uint32_t newIndex);    // both < capacity
    void removeQuadAtIndex(uint32_t index);                            // index < totalQuads
    void removeAllQuads() { totalQuads_ = 0; }
    // NO (and an empty atlas of capacity 0) when memory runs out; NO with the
    // atlas unchanged for more than kCCTextureAtlasMaxQuads.
    bool resizeCapacity(uint32_t capacity);

    void drawQuads();
    void drawNumberOfQuads(uint32_t n);
    // Uploads the quads changed since the last upload first, drawn or not.
    void drawNumberOfQuads(uint32_t n, uint32_t start);

    uint32_t totalQuads() const { return totalQuads_; }
    uint32_t capacity() const { return capacity_; }
    CCTexture2D* texture() const { return texture_; }
    void setTexture(CCTexture2D* texture);
    _ccV3F_C4B_T2F_Quad* quads() const { return quads_; }
    // Only replaces the pointer; the atlas frees what it holds (malloc'd) when it goes.
    void setQuads(_ccV3F_C4B_T2F_Quad* quads) { quads_ = quads; }
    const GLushort* indices() const { return indices_; }
    bool isDirty() const { return dirty_; }
    GLuint vertexBuffer() const { return buffersVBO_[0]; }
    GLuint indexBuffer() const { return buffersVBO_[1]; }

protected:
    ~CCTextureAtlas() override;

private:
    uint32_t totalQuads_ = 0;
    uint32_t capacity_ = 0;
    _ccV3F_C4B_T2F_Quad* quads_ = nullptr;
    GLushort* indices_ = nullptr;
    Ref<CCTexture2D> texture_;
    GLuint buffersVBO_[2] = {0, 0};
    bool dirty_ = false;
    // The slots changed since the last upload, [dirtyFrom_, dirtyTo_).
    uint32_t dirtyFrom_ = 0;
    uint32_t dirtyTo_ = 0;

    void markDirty(uint32_t from, uint32_t to) {
        if (from >= to) return;
        if (!dirty_ || dirtyFrom_ >= dirtyTo_) {
            dirtyFrom_ = from;
            dirtyTo_ = to;
        } else {
            dirtyFrom_ = std::min(dirtyFrom_, from);
            dirtyTo_ = std::max(dirtyTo_, to);
        }
        dirty_ = true;
    }
};
