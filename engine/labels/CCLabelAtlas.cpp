#include "engine/labels/CCLabelAtlas.h"

#include <algorithm>

#include "engine/textures/CCTexture2D.h"
#include "engine/textures/CCTextureAtlas.h"
#include "host/foundation/NSLog.h"

namespace {

// The text's length as the platform counts it: UTF-16 units. A byte that
// does not start a valid sequence counts as one unit.
uint32_t utf16Length(const std::string& s) {
    uint32_t n = 0;
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        if (i + len > s.size()) len = 1;
        for (size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                len = 1;
                break;
            }
        }
        n += len == 4 ? 2 : 1;
        i += len;
    }
    return n;
}

}  // namespace

bool CCLabelAtlas::initWithString(const std::string& string, const std::string& charMapFile, uint32_t itemWidth,
                                  uint32_t itemHeight, uint8_t startCharMap) {
    // The atlas's 16-bit indices cap its size; a longer text shows its start.
    const uint32_t quads = std::min(utf16Length(string), kCCTextureAtlasMaxQuads);
    if (!CCAtlasNode::initWithTileFile(charMapFile, itemWidth, itemHeight, quads)) return false;
    if (itemsPerRow_ == 0 || itemsPerColumn_ == 0) {
        NSLog("CCLabelAtlas: \"%s\" holds no cell of %u x %u pixels", charMapFile.c_str(), itemWidth_, itemHeight_);
        return false;
    }
    mapStartChar_ = startCharMap;
    setString(string);
    return true;
}

void CCLabelAtlas::updateAtlasValues() {
    CCTexture2D* tex = textureAtlas_->texture();
    const float W = static_cast<float>(tex->pixelsWide());
    const float H = static_cast<float>(tex->pixelsHigh());
    const uint32_t cells = itemsPerRow_ * itemsPerColumn_;
    // Never more quads than the atlas holds, nor characters than the text has bytes.
    const uint32_t n =
        std::min({utf16Length(string_), textureAtlas_->capacity(), static_cast<uint32_t>(string_.size())});
    const auto w = static_cast<float>(itemWidth_);
    const auto h = static_cast<float>(itemHeight_);

    for (uint32_t i = 0; i < n; ++i) {
        const auto c = static_cast<uint8_t>(string_[i]);
        const auto cell = static_cast<uint8_t>(c - mapStartChar_);
        const uint32_t row = cell / itemsPerRow_;
        const uint32_t col = cell % itemsPerRow_;

        _ccV3F_C4B_T2F_Quad quad{};
        const float x = static_cast<float>(i) * w;
        if (cell < cells) {
            const float left = static_cast<float>(col) * w / W;
            const float right = left + w / W;
            const float top = static_cast<float>(row) * h / H;
            const float bottom = top + h / H;
            quad.tl.texCoords = {left, top};
            quad.tr.texCoords = {right, top};
            quad.bl.texCoords = {left, bottom};
            quad.br.texCoords = {right, bottom};
            quad.bl.vertices = {x, 0, 0};
            quad.br.vertices = {x + w, 0, 0};
            quad.tl.vertices = {x, h, 0};
            quad.tr.vertices = {x + w, h, 0};
        } else {
            // Past the map's cells: drawing there would show whatever the
            // texture's edge holds, so the character's quad is left empty.
            quad.bl.vertices = quad.br.vertices = quad.tl.vertices = quad.tr.vertices = {x, 0, 0};
        }
        textureAtlas_->updateQuad(&quad, i);
    }
}

void CCLabelAtlas::setString(const std::string& string) {
    const uint32_t n = utf16Length(string);
    if (n > textureAtlas_->capacity() && !textureAtlas_->resizeCapacity(n)) {
        NSLog("CCLabelAtlas: no room for %u characters; %u are shown", n, textureAtlas_->capacity());
    }
    string_ = string;
    updateAtlasValues();
    setContentSizeInPixels(CGSizeMake(static_cast<float>(n * itemWidth_), static_cast<float>(itemHeight_)));
    quadsToDraw_ = std::min(n, textureAtlas_->capacity());
}
