// The base of nodes that draw a grid of equal cells cut from one image
// (character-map labels, the frame-rate label, TGA tile maps). It owns one
// texture atlas; subclasses fill its quads in updateAtlasValues.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/CCNode.h"
#include "engine/core/CCProtocols.h"
#include "engine/core/ccTypes.h"

class CCTexture2D;
class CCTextureAtlas;

class CCAtlasNode : public CCNode, public CCRGBAProtocol, public CCTextureProtocol {
public:
    // Autoreleased node of the caller's class; null when the tile file cannot be loaded.
    template <class T = CCAtlasNode>
    static T* atlasWithTileFile(const std::string& tile, uint32_t tileWidth, uint32_t tileHeight,
                                uint32_t itemsToRender) {
        return lqCreate<T>([&](T* n) { return n->initWithTileFile(tile, tileWidth, tileHeight, itemsToRender); });
    }

    // Designated. Tile sizes in points.
    virtual bool initWithTileFile(const std::string& tile, uint32_t tileWidth, uint32_t tileHeight,
                                  uint32_t itemsToRender);

    // Cells across and down the texture's content.
    void calculateMaxItems();
    // Abstract: raises "CCAtlasNode:Abstract".
    virtual void updateAtlasValues();
    void draw() override;

    // CCRGBAProtocol
    _ccColor3B color() const override;
    void setColor(_ccColor3B color) override;
    GLubyte opacity() const override { return opacity_; }
    void setOpacity(GLubyte opacity) override;
    void setOpacityModifyRGB(bool modify) override;
    bool doesOpacityModifyRGB() const override { return opacityModifyRGB_; }

    // CCTextureProtocol
    CCTexture2D* texture() const override;
    void setTexture(CCTexture2D* texture) override;
    _ccBlendFunc blendFunc() const override { return blendFunc_; }
    void setBlendFunc(_ccBlendFunc blendFunc) override { blendFunc_ = blendFunc; }

    CCTextureAtlas* textureAtlas() const { return textureAtlas_; }
    void setTextureAtlas(CCTextureAtlas* atlas);
    uint32_t quadsToDraw() const { return quadsToDraw_; }
    void setQuadsToDraw(uint32_t n) { quadsToDraw_ = n; }

protected:
    ~CCAtlasNode() override;
    void updateOpacityModifyRGB();
    void updateBlendFunc();

    Ref<CCTextureAtlas> textureAtlas_;
    uint32_t itemsPerRow_ = 0;
    uint32_t itemsPerColumn_ = 0;
    uint32_t itemWidth_ = 0;
    uint32_t itemHeight_ = 0;
    uint32_t quadsToDraw_ = 0;
    _ccBlendFunc blendFunc_;
    GLubyte opacity_ = 0;
    _ccColor3B color_;
    _ccColor3B colorUnmodified_;
    bool opacityModifyRGB_ = false;
};
