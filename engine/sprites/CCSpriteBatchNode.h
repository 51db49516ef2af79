// Draws many sprites that share one texture with a single call. Every sprite
// of its subtree owns one quad slot in the batch node's atlas; slots follow the
// drawing order (a sprite's negative-z children, the sprite, its other
// children). Children are never visited: at each draw the dirty sprites
// rewrite their own quads and the atlas is drawn at once.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/CCArray.h"
#include "engine/core/CCNode.h"
#include "engine/core/CCProtocols.h"
#include "engine/core/ccTypes.h"
#include "engine/textures/CCTextureAtlas.h"
#include "host/quartz/CGGeometry.h"

class CCSprite;
class CCTexture2D;

// Quad capacity of batch nodes made without one.
inline constexpr uint32_t kCCBatchNodeInitialCapacity = 29;

class CCSpriteBatchNode : public CCNode, public CCTextureProtocol {
public:
    // --- Factories (autoreleased) --------------------------------------------
    template <class T = CCSpriteBatchNode>
    static T* batchNodeWithTexture(CCTexture2D* texture, uint32_t capacity = kCCBatchNodeInitialCapacity) {
        return lqCreate<T>([&](T* b) { return b->initWithTexture(texture, capacity); });
    }
    template <class T = CCSpriteBatchNode>
    static T* batchNodeWithFile(const std::string& file, uint32_t capacity = kCCBatchNodeInitialCapacity) {
        return lqCreate<T>([&](T* b) { return b->initWithFile(file, capacity); });
    }
    // Older names of the same factories.
    template <class T = CCSpriteBatchNode>
    static T* spriteSheetWithTexture(CCTexture2D* texture, uint32_t capacity = kCCBatchNodeInitialCapacity) {
        return batchNodeWithTexture<T>(texture, capacity);
    }
    template <class T = CCSpriteBatchNode>
    static T* spriteSheetWithFile(const std::string& file, uint32_t capacity = kCCBatchNodeInitialCapacity) {
        return batchNodeWithFile<T>(file, capacity);
    }

    virtual bool initWithTexture(CCTexture2D* texture, uint32_t capacity);
    // A missing image gives an atlas without texture.
    virtual bool initWithFile(const std::string& file, uint32_t capacity);

    std::string description() const override;

    // Draws the atlas in the node's place; children are not visited.
    void visit() override;
    void draw() override;
    // Rewrites the atlas slot of every sprite that moved or changed; the first
    // step of draw.
    void updateQuads();

    // A sprite on this batch's texture, switched to batch mode here but not added.
    CCSprite* createSpriteWithRect(CGRect rect);
    // Initialises an allocated sprite on this batch's texture, in batch mode.
    void initSprite(CCSprite* sprite, CGRect rect);

    // --- Children (sprites only) --------------------------------------------
    using CCNode::addChild;
    void addChild(CCNode* child, int z, int tag) override;
    void reorderChild(CCNode* child, int z) override;
    void removeChild(CCNode* child, bool cleanup) override;
    // The position must lie within the child list.
    void removeChildAtIndex(uint32_t index, bool cleanup);
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // The node itself or the first node under it that is not a sprite; null
    // when the whole subtree is sprites (what a batch can draw).
    static const CCNode* firstNodeNotASprite(const CCNode* node);

    // --- Slots ----------------------------------------------------------------
    void increaseAtlasCapacity();
    // Renumbers a subtree (a sprite or the batch node itself) in drawing order
    // from `index`; answers the next free index.
    uint32_t rebuildIndexInOrder(CCNode* node, uint32_t index);
    uint32_t highestAtlasIndexInChild(CCSprite* sprite);
    uint32_t lowestAtlasIndexInChild(CCSprite* sprite);
    // Where a sprite already placed among its parent's children goes.
    uint32_t atlasIndexForChild(CCSprite* sprite, int z);
    // Gives the sprite and its subtree their slots from `index`.
    void insertChildInAtlasAtIndex(CCSprite* sprite, uint32_t index);
    // Frees the slots of the sprite and its subtree; they return to self-render.
    void removeSpriteFromAtlas(CCSprite* sprite);

    // --- Tile-map extension (defined with CCTMXLayer) -------------------------
    // Puts the sprite's quad into the atlas at `index` (later quads move up)
    // without making the sprite a child or a descendant; false when the atlas
    // could not grow to hold it.
    bool addQuadFromSprite(CCSprite* sprite, uint32_t index);
    // Makes the sprite a child that owns slot `z` without adding a quad.
    CCSpriteBatchNode* addSpriteWithoutQuad(CCSprite* sprite, uint32_t z, int tag);

    // --- Texture and blending (CCTextureProtocol) ---------------------------
    void updateBlendFunc();
    CCTexture2D* texture() const override;
    void setTexture(CCTexture2D* texture) override;
    _ccBlendFunc blendFunc() const override { return blendFunc_; }
    void setBlendFunc(_ccBlendFunc blendFunc) override { blendFunc_ = blendFunc; }

    CCTextureAtlas* textureAtlas() const { return textureAtlas_; }
    void setTextureAtlas(CCTextureAtlas* atlas);
    CCArray* descendants() const { return descendants_; }

protected:
    ~CCSpriteBatchNode() override;

    void detachChild(CCNode* child, bool cleanup) override;
    // Every slot at once: the subtree returns to self-render.
    void dropAllSlots();
    // The node as a sprite when it holds a slot here, else null.
    CCSprite* spriteWithSlot(CCNode* node) const;

    Ref<CCTextureAtlas> textureAtlas_;
    _ccBlendFunc blendFunc_;
    Ref<CCArray> descendants_;
};
