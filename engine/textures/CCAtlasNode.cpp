/*
 * Sets up a node that draws a run of equal cells cut from one texture atlas, and keeps its colour,
 * opacity and blend function in step with that atlas's texture. initWithTileFile turns the cell
 * size into pixels and loads the atlas. It then sets the blend and premultiplied-colour modes from
 * the texture and counts the cells. draw sends the node's colour as one constant colour and draws
 * the first quadsToDraw_ quads. Colour is kept twice: colorUnmodified_ holds the colour as set,
 * and color_ holds what GL receives, darkened by opacity while opacityModifyRGB_ is on.
 */
#include "engine/textures/CCAtlasNode.h"

#include "engine/core/ccMacros.h"
#include "engine/textures/CCTexture2D.h"
#include "engine/textures/CCTextureAtlas.h"
#include "host/foundation/NSException.h"

bool CCAtlasNode::initWithTileFile(const std::string& tile, uint32_t tileWidth, uint32_t tileHeight,
                                   uint32_t itemsToRender) {
    if (!CCNode::init()) return false;
    // Cells are stored in pixels and truncated: a 16-point tile at scale factor 2 gives 32.
    itemWidth_ = static_cast<uint32_t>(static_cast<float>(tileWidth) * __ccContentScaleFactor);
    itemHeight_ = static_cast<uint32_t>(static_cast<float>(tileHeight) * __ccContentScaleFactor);
    opacity_ = 255;
    color_ = colorUnmodified_ = ccWHITE;
    opacityModifyRGB_ = true;
    blendFunc_ = {CC_BLEND_SRC, CC_BLEND_DST};

    CCTextureAtlas* atlas =
        lqAllocInit<CCTextureAtlas>([&](CCTextureAtlas* a) { return a->initWithFile(tile, itemsToRender); });
    if (!atlas) return false;
    textureAtlas_ = Ref<CCTextureAtlas>::adopt(atlas);

    // Both updates read the atlas texture, so they must come after the atlas is assigned;
    // calculateMaxItems dereferences it too.
    updateBlendFunc();
    updateOpacityModifyRGB();
    calculateMaxItems();
    quadsToDraw_ = itemsToRender;
    return true;
}

CCAtlasNode::~CCAtlasNode() = default;

void CCAtlasNode::calculateMaxItems() {
    CGSize s = textureAtlas_->texture()->contentSizeInPixels();
    // A zero cell size has no cells rather than dividing by zero.
    itemsPerColumn_ = itemHeight_ ? static_cast<uint32_t>(s.height / static_cast<float>(itemHeight_)) : 0;
    itemsPerRow_ = itemWidth_ ? static_cast<uint32_t>(s.width / static_cast<float>(itemWidth_)) : 0;
}

void CCAtlasNode::updateAtlasValues() { NSException::raise("CCAtlasNode:Abstract", "updateAtlasValue not overriden"); }

void CCAtlasNode::draw() {
    // One colour for every vertex: the node's.
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4ub(color_.r, color_.g, color_.b, opacity_);
    // Only a non-default blend function is set, and it is put back to the default afterwards, so
    // later nodes draw with the default.
    bool newBlend = blendFunc_.src != CC_BLEND_SRC || blendFunc_.dst != CC_BLEND_DST;
    if (newBlend) glBlendFunc(blendFunc_.src, blendFunc_.dst);
    textureAtlas_->drawNumberOfQuads(quadsToDraw_, 0);
    if (newBlend) glBlendFunc(CC_BLEND_SRC, CC_BLEND_DST);
    glEnableClientState(GL_COLOR_ARRAY);
}

// While opacity modifies RGB, color_ holds the darkened colour, so the colour as set is returned
// instead.
_ccColor3B CCAtlasNode::color() const { return opacityModifyRGB_ ? colorUnmodified_ : color_; }

void CCAtlasNode::setColor(_ccColor3B color) {
    color_ = colorUnmodified_ = color;
    if (opacityModifyRGB_) {
        // Integer scaling: red 200 at opacity 128 gives 25600 / 255 = 100.
        color_.r = static_cast<GLubyte>(color.r * opacity_ / 255);
        color_.g = static_cast<GLubyte>(color.g * opacity_ / 255);
        color_.b = static_cast<GLubyte>(color.b * opacity_ / 255);
    }
}

void CCAtlasNode::setOpacity(GLubyte opacity) {
    opacity_ = opacity;
    // The colour is rebuilt from the stored unmodified colour, so the darkening never compounds
    // across opacity changes.
    if (opacityModifyRGB_) setColor(colorUnmodified_);
}

void CCAtlasNode::setOpacityModifyRGB(bool modify) {
    // The colour is read as the caller sees it before the flag flips, so changing modes neither
    // loses it nor darkens it twice.
    _ccColor3B old = color();
    opacityModifyRGB_ = modify;
    setColor(old);
}

void CCAtlasNode::updateOpacityModifyRGB() {
    CCTexture2D* tex = textureAtlas_ ? textureAtlas_->texture() : nullptr;
    opacityModifyRGB_ = tex && tex->hasPremultipliedAlpha();
}

void CCAtlasNode::updateBlendFunc() {
    CCTexture2D* tex = textureAtlas_ ? textureAtlas_->texture() : nullptr;
    // A premultiplied texture keeps the current blend function (the default set in init).
    if (!tex || !tex->hasPremultipliedAlpha()) blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
}

CCTexture2D* CCAtlasNode::texture() const { return textureAtlas_ ? textureAtlas_->texture() : nullptr; }

void CCAtlasNode::setTexture(CCTexture2D* texture) {
    if (textureAtlas_) textureAtlas_->setTexture(texture);
    updateBlendFunc();
    updateOpacityModifyRGB();
}

void CCAtlasNode::setTextureAtlas(CCTextureAtlas* atlas) { textureAtlas_ = atlas; }
