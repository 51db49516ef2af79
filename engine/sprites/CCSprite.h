// The textured rectangle: a node showing one region of a texture as one quad.
// It draws itself (self-render), or, under a sprite batch node, keeps its quad
// in the batch's atlas in the batch node's space and rewrites it only when
// something that moves it changed (batch render).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/CCNode.h"
#include "engine/core/CCProtocols.h"
#include "engine/core/ccTypes.h"
#include "engine/textures/CCTexture2D.h"
#include "host/foundation/NSDictionary.h"
#include "host/quartz/CGGeometry.h"

class CCTextureAtlas;
class CCSpriteBatchNode;
class CCSpriteFrame;
class CCAnimation;
struct lqImageBuffer;

// Atlas index of a sprite without a slot.
inline constexpr uint32_t kCCSpriteNotInAtlas = 0xFFFFFFFFu;

// Which components of its parent's transform a batched sprite takes on.
inline constexpr int32_t kCCHonorTranslate = 1;
inline constexpr int32_t kCCHonorRotate = 2;
inline constexpr int32_t kCCHonorScale = 4;
inline constexpr int32_t kCCHonorSkew = 8;
inline constexpr int32_t kCCHonorAll = 15;

// What the batch-mode walk reads of each node on the way up.
struct transformValues_ {
    CGPoint positionInPixels;
    CGPoint scale;
    float rotation = 0;
    CGPoint skew;
    CGPoint anchorPointInPixels;
    bool visible = false;
};

// Aligned to a cache line so the hot fields below fall on as few lines as
// the layout allows.
class alignas(64) CCSprite : public CCNode, public CCRGBAProtocol, public CCTextureProtocol {
public:
    // --- Factories (autoreleased; null when the initialiser refuses) --------
    template <class T = CCSprite>
    static T* node() {
        return CCNode::node<T>();
    }
    template <class T = CCSprite>
    static T* spriteWithTexture(CCTexture2D* texture) {
        return lqCreate<T>([&](T* s) { return s->initWithTexture(texture); });
    }
    // Rect in points.
    template <class T = CCSprite>
    static T* spriteWithTexture(CCTexture2D* texture, CGRect rect) {
        return lqCreate<T>([&](T* s) { return s->initWithTexture(texture, rect); });
    }
    template <class T = CCSprite>
    static T* spriteWithFile(const std::string& file) {
        return lqCreate<T>([&](T* s) { return s->initWithFile(file); });
    }
    template <class T = CCSprite>
    static T* spriteWithFile(const std::string& file, CGRect rect) {
        return lqCreate<T>([&](T* s) { return s->initWithFile(file, rect); });
    }
    template <class T = CCSprite>
    static T* spriteWithSpriteFrame(CCSpriteFrame* frame) {
        return lqCreate<T>([&](T* s) { return s->initWithSpriteFrame(frame); });
    }
    // The frame from the shared frame cache.
    template <class T = CCSprite>
    static T* spriteWithSpriteFrameName(const std::string& name) {
        return spriteWithSpriteFrame<T>(frameFromSharedCache(name));
    }
    // Image pixels as the texture cache takes them (straight alpha, top row first).
    template <class T = CCSprite>
    static T* spriteWithCGImage(const lqImageBuffer& image, const std::string& key) {
        return lqCreate<T>([&](T* s) { return s->initWithCGImage(image, key); });
    }
    template <class T = CCSprite>
    static T* spriteWithBatchNode(CCSpriteBatchNode* batchNode, CGRect rect) {
        return lqCreate<T>([&](T* s) { return s->initWithBatchNode(batchNode, rect); });
    }

    // --- Initialisers -------------------------------------------------------
    bool init() override;
    virtual bool initWithTexture(CCTexture2D* texture, CGRect rect);
    virtual bool initWithTexture(CCTexture2D* texture);
    // False when the texture cache gives no texture.
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithFile(const std::string& file, CGRect rect);
    virtual bool initWithSpriteFrame(CCSpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const std::string& name);
    // Not cached (an image has no lasting name of its own).
    virtual bool initWithCGImage(const lqImageBuffer& image);
    // Cached under the key.
    virtual bool initWithCGImage(const lqImageBuffer& image, const std::string& key);
    virtual bool initWithBatchNode(CCSpriteBatchNode* batchNode, CGRect rect);
    virtual bool initWithBatchNodeRectInPixels(CCSpriteBatchNode* batchNode, CGRect rect);

    std::string description() const override;

    // --- Render mode --------------------------------------------------------
    void useSelfRender();
    void useBatchNode(CCSpriteBatchNode* batchNode);
    void initAnimationDictionary();

    // --- Geometry -----------------------------------------------------------
    // Rect in points; not rotated, untrimmed size = the rect's size.
    void setTextureRect(CGRect rect);
    void setTextureRectInPixels(CGRect rect, bool rotated, CGSize untrimmedSize);
    void updateTextureCoords(CGRect rectInPixels);
    // Batch mode: recomputes the quad and writes it to the atlas when dirty.
    virtual void updateTransform();
    void getTransformValues(transformValues_* tv) const;
    // Asks the cache for what updateTransform reads: a batch node calls it
    // ahead of its walk, so that a frame of many moving sprites does not wait
    // on memory sprite by sprite.
    void prefetchForUpdate() const {
        __builtin_prefetch(this, 1, 2);
        __builtin_prefetch(&textureAtlas_, 0, 2);
    }

    void draw() override;

    // --- Children -----------------------------------------------------------
    using CCNode::addChild;
    void addChild(CCNode* child, int z, int tag) override;
    void reorderChild(CCNode* child, int z) override;
    void removeChild(CCNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void setDirtyRecursively(bool dirty);

    // --- Node setters that move the batched quad ----------------------------
    void setPosition(CGPoint p) override;
    void setPositionInPixels(CGPoint p) override;
    void setRotation(float degrees) override;
    void setSkewX(float x) override;
    void setSkewY(float y) override;
    void setScaleX(float s) override;
    void setScaleY(float s) override;
    void setScale(float s) override;
    void setVertexZ(float z) override;
    void setAnchorPoint(CGPoint p) override;
    // A new size moves the anchor in pixels, which places the subtree.
    void setContentSize(CGSize size) override;
    void setContentSizeInPixels(CGSize size) override;
    void setVisible(bool visible) override;
    void setIsRelativeAnchorPoint(bool relative) override;

    // --- Mirroring ----------------------------------------------------------
    void setFlipX(bool flip);
    bool flipX() const { return flipX_; }
    void setFlipY(bool flip);
    bool flipY() const { return flipY_; }

    // --- Colour and opacity (CCRGBAProtocol) --------------------------------
    void updateColor();
    GLubyte opacity() const override { return opacity_; }
    void setOpacity(GLubyte opacity) override;
    _ccColor3B color() const override;
    void setColor(_ccColor3B color) override;
    void setOpacityModifyRGB(bool modify) override;
    bool doesOpacityModifyRGB() const override { return opacityModifyRGB_; }

    // --- Display frames -----------------------------------------------------
    // A null frame changes nothing.
    void setDisplayFrame(CCSpriteFrame* frame);
    // The frame at the index of an animation the sprite holds by name.
    void setDisplayFrame(const std::string& animationName, uint32_t frameIndex);
    // The same with an animation from the shared animation cache.
    void setDisplayFrameWithAnimationName(const std::string& animationName, uint32_t frameIndex);
    bool isFrameDisplayed(CCSpriteFrame* frame) const;
    // A new autoreleased frame describing what the sprite shows.
    CCSpriteFrame* displayedFrame() const;
    void addAnimation(CCAnimation* animation);
    CCAnimation* animationByName(const std::string& name) const;

    // --- Texture and blending (CCTextureProtocol) ---------------------------
    void updateBlendFunc();
    void setTexture(CCTexture2D* texture) override;
    CCTexture2D* texture() const override { return texture_; }
    _ccBlendFunc blendFunc() const override { return blendFunc_; }
    void setBlendFunc(_ccBlendFunc blendFunc) override { blendFunc_ = blendFunc; }

    // --- Plain accessors ----------------------------------------------------
    bool dirty() const { return dirty_; }
    // Marking a sprite dirty asks for its whole quad to be written again.
    void setDirty(bool dirty) {
        dirty_ = dirty;
        if (dirty) slotHoldsQuad_ = false;
    }
    // Under a batch node, the corners as last written to the slot.
    _ccV3F_C4B_T2F_Quad quad() const;
    uint32_t atlasIndex() const { return atlasIndex_; }
    // The sprite's quad moves with it (the atlas moved it there), as when
    // slots shift around an insertion or a removal.
    void setAtlasIndex(uint32_t index) { atlasIndex_ = index; }
    // Brings the corners kept in the slot back into quad_: before the sprite
    // is pointed at another slot its quad was not moved to, another atlas, or
    // out of batch mode.
    void leaveSlot();
    CGRect textureRect() const { return rect_; }
    CGRect textureRectInPixels() const { return rectInPixels_; }
    bool textureRectRotated() const { return rectRotated_; }
    bool usesBatchNode() const { return usesBatchNode_; }
    void setUsesBatchNode(bool uses) {
        leaveSlot();
        usesBatchNode_ = uses;
    }
    CCTextureAtlas* textureAtlas() const { return textureAtlas_; }
    void setTextureAtlas(CCTextureAtlas* atlas) {
        leaveSlot();
        textureAtlas_ = atlas;
    }
    CCSpriteBatchNode* batchNode() const { return batchNode_; }
    void setBatchNode(CCSpriteBatchNode* batchNode);
    void setParent(CCNode* parent) override;
    int32_t honorParentTransform() const { return honorParentTransform_; }
    void setHonorParentTransform(int32_t honor);
    CGPoint offsetPositionInPixels() const { return offsetPositionInPixels_; }

protected:
    ~CCSprite() override = default;

    void detachChild(CCNode* child, bool cleanup) override;
    // hasChildren_ from the children as they are now.
    void noteChildren() { hasChildren_ = children_ && children_->count() > 0; }
    // Batch mode: marks this sprite and its subtree for a new quad, once.
    void setDirtyIfBatched();
    // Self-render corners from the offset and the rect, z 0.
    void setSelfRenderCorners();
    // Zero-size corners written to the slot, for an invisible sprite or ancestor.
    void writeHiddenQuad();
    void noteParentAndBatch();
    // The slot quad_ goes to, or null without one.
    _ccV3F_C4B_T2F_Quad* slot() const;
    // Where new corners go: the slot itself when it keeps them, else quad_,
    // which cornersWritten then copies to the slot whole.
    _ccV3F_C4B_T2F_Quad& cornersTarget(_ccV3F_C4B_T2F_Quad* slot);
    void cornersWritten(_ccV3F_C4B_T2F_Quad* slot);

    static CCSpriteFrame* frameFromSharedCache(const std::string& name);

    // What rewriting a batched sprite's corners reads besides the node's
    // first line comes first. The sprite's flags live in that line (CCNode):
    //   dirty_, recursiveDirty_   the quad (and the subtree's) wants rewriting
    //   hasChildren_, usesBatchNode_
    //   slotHoldsQuad_            the slot holds this sprite's colours and
    //                             texture coordinates as quad_ has them, and
    //                             its corners, which then are kept there
    //                             only: a sprite that only moved rewrites its
    //                             corners and touches nothing else.
    //   parentIsBatch_            no parent, or the batch node as parent:
    //                             the sprite's own transform alone places
    //                             its quad
    CCTextureAtlas* textureAtlas_ = nullptr;  // not owned: the batch node's
    CCSpriteBatchNode* batchNode_ = nullptr;  // not owned
    uint32_t atlasIndex_ = 0;
    CGPoint offsetPositionInPixels_;
    CGRect rectInPixels_;
    _ccV3F_C4B_T2F_Quad quad_;
    int32_t honorParentTransform_ = 0;
    _ccBlendFunc blendFunc_;
    Ref<CCTexture2D> texture_;
    CGRect rect_;
    bool rectRotated_ = false;
    CGPoint unflippedOffsetPositionFromCenter_;
    GLubyte opacity_ = 0;
    _ccColor3B color_;
    _ccColor3B colorUnmodified_;
    bool opacityModifyRGB_ = false;
    bool flipX_ = false, flipY_ = false;
    Ref<NSMutableDictionary> animations_;
};
