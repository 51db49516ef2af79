#include "engine/sprites/CCSprite.h"

#include <GLES/gl.h>

#include <cmath>
#include <cstddef>
#include <utility>

#include "engine/core/ccMacros.h"
#include "engine/sprites/CCAnimation.h"
#include "engine/sprites/CCAnimationCache.h"
#include "engine/sprites/CCSpriteBatchNode.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/support/CGPointExtension.h"
#include "engine/textures/CCTextureAtlas.h"
#include "engine/textures/CCTextureCache.h"
#include "host/foundation/NSLog.h"
#include "host/uikit/lqImageBuffer.h"

namespace {

// pi/180 as a 32-bit float: the batch walk's angles use exactly this factor.
constexpr float kDegreesToRadians = 0.017453292f;

GLuint nameOf(const CCTexture2D* t) { return t ? t->name() : 0; }

void setCornerPositions(_ccV3F_C4B_T2F_Quad& q, float x1, float y1, float x2, float y2, float z) {
    q.bl.vertices = {x1, y1, z};
    q.br.vertices = {x2, y1, z};
    q.tl.vertices = {x1, y2, z};
    q.tr.vertices = {x2, y2, z};
}

void copyCorners(const _ccV3F_C4B_T2F_Quad& from, _ccV3F_C4B_T2F_Quad& to) {
    to.bl.vertices = from.bl.vertices;
    to.br.vertices = from.br.vertices;
    to.tl.vertices = from.tl.vertices;
    to.tr.vertices = from.tr.vertices;
}

// Skew as the node tree applies it: x' = x + tan(skewX) y, y' = tan(skewY) x + y.
CGAffineTransform skewTransform(float skewX, float skewY) {
    return CGAffineTransformMake(1.0f, tanf(skewY * kDegreesToRadians), tanf(skewX * kDegreesToRadians), 1.0f, 0.0f,
                                 0.0f);
}

// The walk reads the same values of any node; only sprites carry honour bits.
void transformValuesOf(const CCNode* n, transformValues_* tv) {
    tv->positionInPixels = n->positionInPixels();
    tv->scale = ccp(n->scaleX(), n->scaleY());
    tv->rotation = n->rotation();
    tv->skew = ccp(n->skewX(), n->skewY());
    tv->anchorPointInPixels = n->anchorPointInPixels();
    tv->visible = n->visible();
}

}  // namespace

// --- Initialisers -------------------------------------------------------------

bool CCSprite::init() {
    if (!CCNode::init()) return false;
    dirty_ = recursiveDirty_ = false;
    useSelfRender();

    opacityModifyRGB_ = true;
    opacity_ = 255;
    color_ = colorUnmodified_ = ccWHITE;
    blendFunc_ = {CC_BLEND_SRC, CC_BLEND_DST};
    setTexture(nullptr);

    quad_ = _ccV3F_C4B_T2F_Quad{};
    flipX_ = flipY_ = false;
    animations_ = nullptr;
    // Stored directly: the anchor in pixels follows at the next content-size change.
    anchorPoint_ = ccp(0.5f, 0.5f);
    offsetPositionInPixels_ = CGPointZero;
    honorParentTransform_ = kCCHonorAll;
    hasChildren_ = false;

    const _ccColor4B white{255, 255, 255, 255};
    quad_.bl.colors = quad_.br.colors = quad_.tl.colors = quad_.tr.colors = white;

    setTextureRectInPixels(CGRectZero, false, CGSizeZero);
    return true;
}

bool CCSprite::initWithTexture(CCTexture2D* texture, CGRect rect) {
    if (!init()) return false;
    setTexture(texture);
    setTextureRect(rect);
    return true;
}

bool CCSprite::initWithTexture(CCTexture2D* texture) {
    CGRect rect = CGRectZero;
    if (texture) rect.size = texture->contentSize();
    return initWithTexture(texture, rect);
}

bool CCSprite::initWithFile(const std::string& file) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(file);
    if (!texture) return false;
    CGRect rect = CGRectZero;
    rect.size = texture->contentSize();
    return initWithTexture(texture, rect);
}

bool CCSprite::initWithFile(const std::string& file, CGRect rect) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(file);
    if (!texture) return false;
    return initWithTexture(texture, rect);
}

bool CCSprite::initWithSpriteFrame(CCSpriteFrame* frame) {
    if (!initWithTexture(frame ? frame->texture() : nullptr, frame ? frame->rect() : CGRectZero)) return false;
    setDisplayFrame(frame);
    return true;
}

bool CCSprite::initWithSpriteFrameName(const std::string& name) {
    return initWithSpriteFrame(frameFromSharedCache(name));
}

// An image has no lasting identity here (its address is reused once it is
// freed), so an unnamed image is not cached: a later image at the same address
// must not be shown this one's texture.
bool CCSprite::initWithCGImage(const lqImageBuffer& image) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addCGImage(image, nullptr);
    return initWithTexture(texture);
}

bool CCSprite::initWithCGImage(const lqImageBuffer& image, const std::string& key) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addCGImage(image, key.c_str());
    return initWithTexture(texture);
}

bool CCSprite::initWithBatchNode(CCSpriteBatchNode* batchNode, CGRect rect) {
    if (!initWithTexture(batchNode ? batchNode->texture() : nullptr, rect)) return false;
    useBatchNode(batchNode);
    return true;
}

bool CCSprite::initWithBatchNodeRectInPixels(CCSpriteBatchNode* batchNode, CGRect rect) {
    if (!initWithTexture(batchNode ? batchNode->texture() : nullptr)) return false;
    setTextureRectInPixels(rect, false, rect.size);
    useBatchNode(batchNode);
    return true;
}

std::string CCSprite::description() const {
    return lqFormat("<%s = %p | Rect = (%.2f,%.2f,%.2f,%.2f) | tag = %i | atlasIndex = %u>", className().c_str(),
                    static_cast<const void*>(this), rect_.origin.x, rect_.origin.y, rect_.size.width, rect_.size.height,
                    tag_, atlasIndex_);
}

CCSpriteFrame* CCSprite::frameFromSharedCache(const std::string& name) {
    return CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
}

// --- Render mode ----------------------------------------------------------------

void CCSprite::useSelfRender() {
    slotHoldsQuad_ = false;  // the corners are made again just below
    atlasIndex_ = kCCSpriteNotInAtlas;
    usesBatchNode_ = false;
    textureAtlas_ = nullptr;
    batchNode_ = nullptr;
    noteParentAndBatch();
    dirty_ = recursiveDirty_ = false;
    setSelfRenderCorners();
}

void CCSprite::useBatchNode(CCSpriteBatchNode* batchNode) {
    leaveSlot();
    usesBatchNode_ = true;
    textureAtlas_ = batchNode ? batchNode->textureAtlas() : nullptr;
    batchNode_ = batchNode;
    noteParentAndBatch();
}

void CCSprite::setBatchNode(CCSpriteBatchNode* batchNode) {
    batchNode_ = batchNode;
    noteParentAndBatch();
}

void CCSprite::setParent(CCNode* parent) {
    CCNode::setParent(parent);
    noteParentAndBatch();
}

void CCSprite::noteParentAndBatch() { parentIsBatch_ = !parent_ || parent_ == static_cast<CCNode*>(batchNode_); }

void CCSprite::initAnimationDictionary() { animations_ = NSMutableDictionary::dictionaryWithCapacity(2); }

void CCSprite::setSelfRenderCorners() {
    float x1 = offsetPositionInPixels_.x;
    float y1 = offsetPositionInPixels_.y;
    setCornerPositions(quad_, x1, y1, x1 + rectInPixels_.size.width, y1 + rectInPixels_.size.height, 0);
}

// --- Geometry -------------------------------------------------------------------

void CCSprite::setTextureRect(CGRect rect) {
    CGRect rectInPixels = CC_RECT_POINTS_TO_PIXELS(rect);
    setTextureRectInPixels(rectInPixels, false, rectInPixels.size);
}

void CCSprite::setTextureRectInPixels(CGRect rect, bool rotated, CGSize untrimmedSize) {
    rectInPixels_ = rect;
    rect_ = CC_RECT_PIXELS_TO_POINTS(rect);
    rectRotated_ = rotated;

    setContentSizeInPixels(untrimmedSize);
    updateTextureCoords(rectInPixels_);

    CGPoint offset = unflippedOffsetPositionFromCenter_;
    if (flipX_) offset.x = -offset.x;
    if (flipY_) offset.y = -offset.y;
    offsetPositionInPixels_.x = offset.x + (contentSizeInPixels_.width - rectInPixels_.size.width) / 2;
    offsetPositionInPixels_.y = offset.y + (contentSizeInPixels_.height - rectInPixels_.size.height) / 2;

    if (usesBatchNode_) dirty_ = true;
    else setSelfRenderCorners();
}

void CCSprite::updateTextureCoords(CGRect rect) {
    CCTexture2D* texture = usesBatchNode_ ? (textureAtlas_ ? textureAtlas_->texture() : nullptr) : texture_.get();
    if (!texture) return;

    // The storage size, not the content size: the image sits in its top-left corner.
    float width = static_cast<float>(texture->pixelsWide());
    float height = static_cast<float>(texture->pixelsHigh());
    float left = rect.origin.x / width;
    float top = rect.origin.y / height;

    if (rectRotated_) {
        float right = left + rect.size.height / width;
        float bottom = top + rect.size.width / height;
        if (flipX_) std::swap(top, bottom);
        if (flipY_) std::swap(left, right);
        quad_.bl.texCoords = {left, top};
        quad_.br.texCoords = {left, bottom};
        quad_.tl.texCoords = {right, top};
        quad_.tr.texCoords = {right, bottom};
    } else {
        float right = left + rect.size.width / width;
        float bottom = top + rect.size.height / height;
        if (flipX_) std::swap(left, right);
        if (flipY_) std::swap(top, bottom);
        quad_.bl.texCoords = {left, bottom};
        quad_.br.texCoords = {right, bottom};
        quad_.tl.texCoords = {left, top};
        quad_.tr.texCoords = {right, top};
    }
    // A slot that keeps the corners is not rewritten whole: it takes the new
    // coordinates now.
    if (_ccV3F_C4B_T2F_Quad* s = slotHoldsQuad_ ? slot() : nullptr) {
        s->bl.texCoords = quad_.bl.texCoords;
        s->br.texCoords = quad_.br.texCoords;
        s->tl.texCoords = quad_.tl.texCoords;
        s->tr.texCoords = quad_.tr.texCoords;
        textureAtlas_->quadChanged(atlasIndex_);
    }
}

void CCSprite::getTransformValues(transformValues_* tv) const { transformValuesOf(this, tv); }

_ccV3F_C4B_T2F_Quad* CCSprite::slot() const {
    if (!textureAtlas_ || atlasIndex_ >= textureAtlas_->capacity()) return nullptr;
    return textureAtlas_->quads() + atlasIndex_;
}

void CCSprite::leaveSlot() {
    if (!slotHoldsQuad_) return;
    slotHoldsQuad_ = false;
    if (const _ccV3F_C4B_T2F_Quad* s = slot()) copyCorners(*s, quad_);
}

_ccV3F_C4B_T2F_Quad CCSprite::quad() const {
    _ccV3F_C4B_T2F_Quad q = quad_;
    if (slotHoldsQuad_)
        if (const _ccV3F_C4B_T2F_Quad* s = slot()) copyCorners(*s, q);
    return q;
}

_ccV3F_C4B_T2F_Quad& CCSprite::cornersTarget(_ccV3F_C4B_T2F_Quad* s) { return s && slotHoldsQuad_ ? *s : quad_; }

void CCSprite::cornersWritten(_ccV3F_C4B_T2F_Quad* s) {
    if (!s) return;
    if (!slotHoldsQuad_) {
        *s = quad_;
        slotHoldsQuad_ = true;
    }
    textureAtlas_->quadChanged(atlasIndex_);
}

void CCSprite::writeHiddenQuad() {
    _ccV3F_C4B_T2F_Quad* s = slot();
    setCornerPositions(cornersTarget(s), 0, 0, 0, 0, 0);
    cornersWritten(s);
    dirty_ = recursiveDirty_ = false;
}

void CCSprite::updateTransform() {
    if (!dirty_) return;

    if (!visible_) {
        writeHiddenQuad();
        return;
    }

    CGAffineTransform m;
    if (parentIsBatch_) {
        // A child of the batch node: its own transform, built directly.
        float radians = -rotation_ * kDegreesToRadians;
        // Unturned sprites skip the trigonometry: for a zero angle these are
        // exactly what cosf and sinf give (the sign of zero included).
        float c = 1, s = radians;
        if (radians != 0) {
            c = cosf(radians);
            s = sinf(radians);
        }
        m = CGAffineTransformMake(c * scaleX_, s * scaleX_, -s * scaleY_, c * scaleY_, positionInPixels_.x,
                                  positionInPixels_.y);
        if (skewX_ != 0 || skewY_ != 0) m = CGAffineTransformConcat(skewTransform(skewX_, skewY_), m);
        m = CGAffineTransformConcat(CGAffineTransformMake(1, 0, 0, 1, -anchorPointInPixels_.x, -anchorPointInPixels_.y),
                                    m);
    } else {
        // Deeper: each node's own part, then its parent's, up to the batch node.
        m = CGAffineTransformIdentity;
        int32_t honor = kCCHonorAll;
        for (CCNode* n = this; n && n != static_cast<CCNode*>(batchNode_); n = n->parent()) {
            transformValues_ tv;
            transformValuesOf(n, &tv);
            if (!tv.visible) {
                writeHiddenQuad();
                return;
            }
            CGAffineTransform own = CGAffineTransformIdentity;
            if (honor & kCCHonorTranslate)
                own = CGAffineTransformTranslate(own, tv.positionInPixels.x, tv.positionInPixels.y);
            if (honor & kCCHonorRotate) own = CGAffineTransformRotate(own, -tv.rotation * kDegreesToRadians);
            if (honor & kCCHonorSkew) own = CGAffineTransformConcat(skewTransform(tv.skew.x, tv.skew.y), own);
            if (honor & kCCHonorScale) own = CGAffineTransformScale(own, tv.scale.x, tv.scale.y);
            own = CGAffineTransformTranslate(own, -tv.anchorPointInPixels.x, -tv.anchorPointInPixels.y);
            m = CGAffineTransformConcat(m, own);

            const CCSprite* sprite = dynamic_cast<const CCSprite*>(n);
            honor = sprite ? sprite->honorParentTransform_ : kCCHonorAll;
        }
    }

    float x1 = offsetPositionInPixels_.x;
    float y1 = offsetPositionInPixels_.y;
    float x2 = x1 + rectInPixels_.size.width;
    float y2 = y1 + rectInPixels_.size.height;
    float z = vertexZ_;
    // A sprite switched to a batch node but not given a slot has nowhere to write.
    _ccV3F_C4B_T2F_Quad* s = slot();
    _ccV3F_C4B_T2F_Quad& q = cornersTarget(s);
    q.bl.vertices = {m.a * x1 + m.c * y1 + m.tx, m.b * x1 + m.d * y1 + m.ty, z};
    q.br.vertices = {m.a * x2 + m.c * y1 + m.tx, m.b * x2 + m.d * y1 + m.ty, z};
    q.tl.vertices = {m.a * x1 + m.c * y2 + m.tx, m.b * x1 + m.d * y2 + m.ty, z};
    q.tr.vertices = {m.a * x2 + m.c * y2 + m.tx, m.b * x2 + m.d * y2 + m.ty, z};
    cornersWritten(s);
    dirty_ = recursiveDirty_ = false;
}

void CCSprite::draw() {
    bool newBlend = !(blendFunc_.src == CC_BLEND_SRC && blendFunc_.dst == CC_BLEND_DST);
    if (newBlend) glBlendFunc(blendFunc_.src, blendFunc_.dst);

    glBindTexture(GL_TEXTURE_2D, nameOf(texture_));

    // Every sprite draws from the same client memory, so from one sprite to
    // the next the arrays already point where they should: they are set only
    // when another draw step has pointed them elsewhere (nothing else knows
    // this block, so a pointer into it was set here, with these formats).
    // Client arrays are read during the draw call; the block is free again
    // when it returns.
    static _ccV3F_C4B_T2F_Quad shared;
    shared = quad_;
    auto* base = reinterpret_cast<uint8_t*>(&shared);
    void* vertices = base + offsetof(_ccV3F_C4B_T2F, vertices);
    void* colors = base + offsetof(_ccV3F_C4B_T2F, colors);
    void* texCoords = base + offsetof(_ccV3F_C4B_T2F, texCoords);
    constexpr GLsizei stride = sizeof(_ccV3F_C4B_T2F);
    void* bound = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &bound);
    if (bound != vertices) glVertexPointer(3, GL_FLOAT, stride, vertices);
    glGetPointerv(GL_COLOR_ARRAY_POINTER, &bound);
    if (bound != colors) glColorPointer(4, GL_UNSIGNED_BYTE, stride, colors);
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &bound);
    if (bound != texCoords) glTexCoordPointer(2, GL_FLOAT, stride, texCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    if (newBlend) glBlendFunc(CC_BLEND_SRC, CC_BLEND_DST);
}

// --- Children -------------------------------------------------------------------

void CCSprite::addChild(CCNode* child, int z, int tag) {
    if (!child) return;
    // Only sprites can hold a slot: anything else under a batched sprite, or
    // under a sprite added to it, would never be drawn.
    const bool inAtlas = usesBatchNode_ && batchNode_ && atlasIndex_ != kCCSpriteNotInAtlas;
    if (inAtlas) {
        if (const CCNode* other = CCSpriteBatchNode::firstNodeNotASprite(child)) {
            if (other == child)
                NSLog("CCSprite: addChild refused: %s is not a sprite and this sprite is batched",
                      child->className().c_str());
            else
                NSLog("CCSprite: addChild refused: %s holds a %s, which is not a sprite, and this sprite is batched",
                      child->className().c_str(), other->className().c_str());
            return;
        }
    }
    Ref<CCNode> self(this);  // the child's entry may let go of this sprite
    // The child has its slot before its entry calls out. Without a slot of
    // its own this sprite is not in the atlas yet; its children get theirs
    // when it is inserted.
    if (!attachChild(child, z, tag)) return;
    hasChildren_ = true;
    if (inAtlas) {
        auto* sprite = static_cast<CCSprite*>(child);
        batchNode_->insertChildInAtlasAtIndex(sprite, batchNode_->atlasIndexForChild(sprite, z));
    }
    enterChild(child);
    // The entry may have taken it (or others) away again.
    noteChildren();
}

void CCSprite::reorderChild(CCNode* child, int z) {
    if (!child || z == child->zOrder()) return;
    // Not ours: taking its quads out of the atlas would shift other sprites' slots.
    if (!children_ || !children_->containsObject(child)) return;
    if (usesBatchNode_) {
        child->retain();
        removeChild(child, false);
        addChild(child, z, child->tag());
        child->release();
    } else {
        CCNode::reorderChild(child, z);
    }
}

void CCSprite::removeChild(CCNode* child, bool cleanup) {
    if (!child || !children_ || !children_->containsObject(child)) return;
    if (usesBatchNode_ && batchNode_) {
        if (CCSprite* sprite = dynamic_cast<CCSprite*>(child)) batchNode_->removeSpriteFromAtlas(sprite);
    }
    Ref<CCNode> self(this);  // the child's exit may let go of this sprite
    CCNode::removeChild(child, cleanup);
}

void CCSprite::removeAllChildrenWithCleanup(bool cleanup) {
    Ref<CCNode> self(this);  // a child's exit may let go of this sprite
    // Every child's slots go at once, before any child is called: a sprite a
    // callback adds meets the atlas without them.
    if (usesBatchNode_ && batchNode_ && children_) {
        for (uint32_t i = 0; i < children_->count(); ++i) {
            if (CCSprite* sprite = dynamic_cast<CCSprite*>(children_->objectAtIndex(i)))
                batchNode_->removeSpriteFromAtlas(sprite);
        }
    }
    // Each child leaves through detachChild, which keeps hasChildren_ true
    // while any remains (a callback may add children meanwhile).
    CCNode::removeAllChildrenWithCleanup(cleanup);
}

void CCSprite::detachChild(CCNode* child, bool cleanup) {
    // One a callback added again since its slot went gives it up before it leaves.
    CCSprite* sprite = dynamic_cast<CCSprite*>(child);
    if (sprite && sprite->batchNode_ && sprite->atlasIndex_ != kCCSpriteNotInAtlas)
        sprite->batchNode_->removeSpriteFromAtlas(sprite);
    CCNode::detachChild(child, cleanup);
    noteChildren();
}

void CCSprite::setDirtyRecursively(bool dirty) {
    dirty_ = recursiveDirty_ = dirty;
    if (hasChildren_ && children_) {
        for (uint32_t i = 0; i < children_->count(); ++i) {
            if (CCSprite* sprite = dynamic_cast<CCSprite*>(children_->objectAtIndex(i)))
                sprite->setDirtyRecursively(true);
        }
    }
}

// A descendant's quad depends on its ancestors' transforms, so the whole
// subtree is marked; once marked it is not walked again until redrawn.
void CCSprite::setDirtyIfBatched() {
    if (usesBatchNode_ && !recursiveDirty_) {
        dirty_ = recursiveDirty_ = true;
        if (hasChildren_) setDirtyRecursively(true);
    }
}

// --- Node setters ---------------------------------------------------------------

void CCSprite::setPosition(CGPoint p) {
    CCNode::setPosition(p);
    setDirtyIfBatched();
}

void CCSprite::setPositionInPixels(CGPoint p) {
    CCNode::setPositionInPixels(p);
    setDirtyIfBatched();
}

void CCSprite::setRotation(float degrees) {
    CCNode::setRotation(degrees);
    setDirtyIfBatched();
}

void CCSprite::setSkewX(float x) {
    CCNode::setSkewX(x);
    setDirtyIfBatched();
}

void CCSprite::setSkewY(float y) {
    CCNode::setSkewY(y);
    setDirtyIfBatched();
}

void CCSprite::setScaleX(float s) {
    CCNode::setScaleX(s);
    setDirtyIfBatched();
}

void CCSprite::setScaleY(float s) {
    CCNode::setScaleY(s);
    setDirtyIfBatched();
}

void CCSprite::setScale(float s) {
    CCNode::setScale(s);
    setDirtyIfBatched();
}

void CCSprite::setVertexZ(float z) {
    CCNode::setVertexZ(z);
    setDirtyIfBatched();
}

void CCSprite::setAnchorPoint(CGPoint p) {
    CCNode::setAnchorPoint(p);
    setDirtyIfBatched();
}

void CCSprite::setContentSize(CGSize size) {
    if (size == contentSize_) return;
    CCNode::setContentSize(size);
    setDirtyIfBatched();
}

void CCSprite::setContentSizeInPixels(CGSize size) {
    if (size == contentSizeInPixels_) return;
    CCNode::setContentSizeInPixels(size);
    setDirtyIfBatched();
}

void CCSprite::setVisible(bool visible) {
    CCNode::setVisible(visible);
    setDirtyIfBatched();
}

void CCSprite::setIsRelativeAnchorPoint(bool relative) { CCNode::setIsRelativeAnchorPoint(relative); }

// The bits choose how the parent places this sprite, and with it its subtree.
void CCSprite::setHonorParentTransform(int32_t honor) {
    if (honor == honorParentTransform_) return;
    honorParentTransform_ = honor;
    setDirtyIfBatched();
}

// --- Mirroring ------------------------------------------------------------------

void CCSprite::setFlipX(bool flip) {
    if (flipX_ == flip) return;
    flipX_ = flip;
    setTextureRectInPixels(rectInPixels_, rectRotated_, contentSizeInPixels_);
}

void CCSprite::setFlipY(bool flip) {
    if (flipY_ == flip) return;
    flipY_ = flip;
    setTextureRectInPixels(rectInPixels_, rectRotated_, contentSizeInPixels_);
}

// --- Colour and opacity ---------------------------------------------------------

void CCSprite::updateColor() {
    const _ccColor4B c{color_.r, color_.g, color_.b, opacity_};
    quad_.bl.colors = quad_.br.colors = quad_.tl.colors = quad_.tr.colors = c;
    if (usesBatchNode_) {
        if (_ccV3F_C4B_T2F_Quad* s = slot()) {
            // A slot that keeps the corners takes only the colours.
            if (slotHoldsQuad_) s->bl.colors = s->br.colors = s->tl.colors = s->tr.colors = c;
            else *s = quad_;
            textureAtlas_->quadChanged(atlasIndex_);
        } else {
            dirty_ = true;
        }
    }
}

void CCSprite::setOpacity(GLubyte opacity) {
    opacity_ = opacity;
    // The premultiplied colour follows the opacity.
    if (opacityModifyRGB_) setColor(colorUnmodified_);
    updateColor();
}

_ccColor3B CCSprite::color() const { return opacityModifyRGB_ ? colorUnmodified_ : color_; }

void CCSprite::setColor(_ccColor3B color) {
    colorUnmodified_ = color;
    color_ = color;
    if (opacityModifyRGB_) {
        color_.r = static_cast<GLubyte>(color.r * opacity_ / 255);
        color_.g = static_cast<GLubyte>(color.g * opacity_ / 255);
        color_.b = static_cast<GLubyte>(color.b * opacity_ / 255);
    }
    updateColor();
}

void CCSprite::setOpacityModifyRGB(bool modify) {
    _ccColor3B c = color();
    opacityModifyRGB_ = modify;
    setColor(c);
}

// --- Display frames -------------------------------------------------------------

void CCSprite::setDisplayFrame(CCSpriteFrame* frame) {
    if (!frame) return;
    unflippedOffsetPositionFromCenter_ = frame->offsetInPixels();
    CCTexture2D* texture = frame->texture();
    if (nameOf(texture) != nameOf(texture_)) setTexture(texture);
    rectRotated_ = frame->rotated();
    setTextureRectInPixels(frame->rectInPixels(), frame->rotated(), frame->originalSizeInPixels());
}

void CCSprite::setDisplayFrame(const std::string& animationName, uint32_t frameIndex) {
    if (!animations_) initAnimationDictionary();
    CCAnimation* animation = animationByName(animationName);
    if (!animation) return;
    setDisplayFrame(animation->frames()->objectAtIndex(frameIndex));
}

void CCSprite::setDisplayFrameWithAnimationName(const std::string& animationName, uint32_t frameIndex) {
    CCAnimation* animation = CCAnimationCache::sharedAnimationCache()->animationByName(animationName);
    if (!animation) return;
    setDisplayFrame(animation->frames()->objectAtIndex(frameIndex));
}

bool CCSprite::isFrameDisplayed(CCSpriteFrame* frame) const {
    if (!frame) return false;
    return frame->rect() == rect_ && nameOf(frame->texture()) == nameOf(texture_);
}

CCSpriteFrame* CCSprite::displayedFrame() const {
    return CCSpriteFrame::frameWithTexture(texture_, rectInPixels_, rectRotated_, unflippedOffsetPositionFromCenter_,
                                           contentSizeInPixels_);
}

void CCSprite::addAnimation(CCAnimation* animation) {
    if (!animation) return;
    if (!animations_) initAnimationDictionary();
    animations_->setObject(animation, animation->name());
}

CCAnimation* CCSprite::animationByName(const std::string& name) const {
    if (!animations_) return nullptr;
    return animations_->objectForKeyOfClass<CCAnimation>(name);
}

// --- Texture and blending -------------------------------------------------------

void CCSprite::updateBlendFunc() {
    // Premultiplied colours need ONE as the source factor, and vertex colours
    // premultiplied to match.
    if (texture_ && texture_->hasPremultipliedAlpha()) {
        blendFunc_ = {CC_BLEND_SRC, CC_BLEND_DST};
        setOpacityModifyRGB(true);
    } else {
        blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(false);
    }
}

void CCSprite::setTexture(CCTexture2D* texture) {
    texture_ = texture;  // retains the new one before releasing the old
    updateBlendFunc();
}
