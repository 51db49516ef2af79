#include "engine/sprites/CCSpriteBatchNode.h"

#include <GLES/gl.h>

#include <algorithm>

#include "engine/sprites/CCSprite.h"
#include "engine/textures/CCTexture2D.h"
#include "engine/textures/CCTextureAtlas.h"
#include "engine/textures/CCTextureCache.h"
#include "host/foundation/NSLog.h"

const CCNode* CCSpriteBatchNode::firstNodeNotASprite(const CCNode* node) {
    if (!dynamic_cast<const CCSprite*>(node)) return node;
    if (CCArray* children = node->children()) {
        for (const CCNode* child : children->as<CCNode>())
            if (const CCNode* found = firstNodeNotASprite(child)) return found;
    }
    return nullptr;
}

bool CCSpriteBatchNode::initWithTexture(CCTexture2D* texture, uint32_t capacity) {
    if (!CCNode::init()) return false;
    blendFunc_ = {CC_BLEND_SRC, CC_BLEND_DST};
    textureAtlas_ = Ref<CCTextureAtlas>::adopt(
        lqAllocInit<CCTextureAtlas>([&](CCTextureAtlas* a) { return a->initWithTexture(texture, capacity); }));
    if (!textureAtlas_) return false;
    updateBlendFunc();
    // The children array exists from the start, sized like the atlas.
    children_ = Ref<CCArray>::adopt(CCArray::alloc_initWithCapacity(capacity));
    descendants_ = Ref<CCArray>::adopt(CCArray::alloc_initWithCapacity(capacity));
    return true;
}

bool CCSpriteBatchNode::initWithFile(const std::string& file, uint32_t capacity) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(file);
    return initWithTexture(texture, capacity);
}

CCSpriteBatchNode::~CCSpriteBatchNode() {
    // Sprites that outlive us must not keep writing into our atlas.
    if (descendants_) {
        for (CCSprite* sprite : descendants_->as<CCSprite>()) sprite->useSelfRender();
    }
}

std::string CCSpriteBatchNode::description() const {
    return lqFormat("<%s = %p | Tag = %i>", className().c_str(), static_cast<const void*>(this), tag_);
}

// --- Drawing ----------------------------------------------------------------------

void CCSpriteBatchNode::visit() {
    if (!visible_) return;

    glPushMatrix();
    bool gridActive = grid_ && grid_->active();
    if (gridActive) {
        grid_->beforeDraw();
        transformAncestors();
    }
    transform();
    draw();
    if (gridActive) grid_->afterDraw(this);
    glPopMatrix();
}

void CCSpriteBatchNode::updateQuads() {
    // Clean sprites return at once; dirty ones rewrite their slot. With many
    // sprites the walk waits on memory, so it asks for each sprite's fields
    // kAhead sprites ahead.
    ccArray* arr = descendants_->data;
    constexpr uint32_t kAhead = 32;
    for (uint32_t i = 0; i < arr->count; ++i) {
        if (i + kAhead < arr->count) static_cast<CCSprite*>(arr->items[i + kAhead])->prefetchForUpdate();
        static_cast<CCSprite*>(arr->items[i])->updateTransform();
    }
}

void CCSpriteBatchNode::draw() {
    if (!textureAtlas_ || textureAtlas_->totalQuads() == 0) return;

    updateQuads();

    bool newBlend = !(blendFunc_.src == CC_BLEND_SRC && blendFunc_.dst == CC_BLEND_DST);
    if (newBlend) glBlendFunc(blendFunc_.src, blendFunc_.dst);
    textureAtlas_->drawQuads();
    if (newBlend) glBlendFunc(CC_BLEND_SRC, CC_BLEND_DST);
}

// --- Sprites made for this batch ----------------------------------------------------

CCSprite* CCSpriteBatchNode::createSpriteWithRect(CGRect rect) {
    CCSprite* sprite = CCSprite::spriteWithTexture(texture(), rect);
    if (sprite) sprite->useBatchNode(this);
    return sprite;
}

void CCSpriteBatchNode::initSprite(CCSprite* sprite, CGRect rect) {
    if (!sprite) return;
    sprite->initWithTexture(texture(), rect);
    sprite->useBatchNode(this);
}

// --- Children -------------------------------------------------------------------------

void CCSpriteBatchNode::addChild(CCNode* child, int z, int tag) {
    if (!child) return;
    // Only sprites have quads: anything else here, or under a sprite here,
    // would never be drawn, nor would the sprites under it follow it.
    if (const CCNode* other = firstNodeNotASprite(child)) {
        if (other == child)
            NSLog("CCSpriteBatchNode: addChild refused: %s is not a sprite", child->className().c_str());
        else
            NSLog("CCSpriteBatchNode: addChild refused: %s holds a %s, which is not a sprite",
                  child->className().c_str(), other->className().c_str());
        return;
    }
    CCSprite* sprite = static_cast<CCSprite*>(child);
    Ref<CCNode> self(this);  // the child's entry may let go of this node
    // The slots are given before the entry calls out, so that what a callback
    // adds or removes meets every sprite in its place.
    if (!attachChild(child, z, tag)) return;
    insertChildInAtlasAtIndex(sprite, atlasIndexForChild(sprite, z));
    enterChild(child);
}

void CCSpriteBatchNode::reorderChild(CCNode* child, int z) {
    if (!child || z == child->zOrder()) return;
    if (!children_ || !children_->containsObject(child)) return;
    child->retain();
    removeChild(child, false);
    addChild(child, z, child->tag());
    child->release();
}

void CCSpriteBatchNode::removeChild(CCNode* child, bool cleanup) {
    if (!child) return;
    // Not ours: removing its quads would shift other sprites' slots.
    if (!children_ || !children_->containsObject(child)) return;
    if (CCSprite* sprite = dynamic_cast<CCSprite*>(child)) removeSpriteFromAtlas(sprite);
    CCNode::removeChild(child, cleanup);
}

void CCSpriteBatchNode::removeChildAtIndex(uint32_t index, bool cleanup) {
    if (!children_ || index >= children_->count()) {
        NSLog("CCSpriteBatchNode: removeChildAtIndex refused: index %u beyond %u children", index,
              children_ ? children_->count() : 0);
        return;
    }
    removeChild(children_->objectAtIndexAs<CCNode>(index), cleanup);
}

void CCSpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    Ref<CCNode> self(this);  // a child's exit may let go of this node
    // Every slot goes at once, before any child is called: a sprite a callback
    // adds meets an empty atlas and keeps the slot it gets.
    dropAllSlots();
    CCNode::removeAllChildrenWithCleanup(cleanup);
}

void CCSpriteBatchNode::detachChild(CCNode* child, bool cleanup) {
    // One a callback added again since its slot went gives it up before it leaves.
    if (CCSprite* sprite = spriteWithSlot(child)) removeSpriteFromAtlas(sprite);
    CCNode::detachChild(child, cleanup);
}

// --- Slots ----------------------------------------------------------------------------

void CCSpriteBatchNode::increaseAtlasCapacity() {
    uint32_t capacity = textureAtlas_->capacity();
    // Quads are indexed with 16 bits: growth stops at the largest atlas there can be.
    uint32_t quantity = std::min((capacity + 1) * 4 / 3, kCCTextureAtlasMaxQuads);
    if (quantity <= capacity || !textureAtlas_->resizeCapacity(quantity)) {
        NSLog("CCSpriteBatchNode: the atlas cannot grow beyond %u quads", capacity);
        // A resize that ran out of memory leaves an empty atlas: no slot is left.
        if (textureAtlas_->capacity() < descendants_->count()) dropAllSlots();
    }
}

void CCSpriteBatchNode::dropAllSlots() {
    for (CCSprite* sprite : descendants_->as<CCSprite>()) sprite->useSelfRender();
    descendants_->removeAllObjects();
    textureAtlas_->removeAllQuads();
}

uint32_t CCSpriteBatchNode::rebuildIndexInOrder(CCNode* node, uint32_t index) {
    if (!node) return index;
    CCArray* children = node->children();
    if (children) {
        for (uint32_t i = 0; i < children->count(); ++i) {
            CCNode* child = children->objectAtIndexAs<CCNode>(i);
            if (child->zOrder() < 0) index = rebuildIndexInOrder(child, index);
        }
    }
    // Only sprites take a number: nothing else has a quad.
    if (node != this) {
        if (CCSprite* sprite = dynamic_cast<CCSprite*>(node)) {
            // Only the numbers change here, not where the quads lie.
            sprite->leaveSlot();
            sprite->setAtlasIndex(index++);
        }
    }
    if (children) {
        for (uint32_t i = 0; i < children->count(); ++i) {
            CCNode* child = children->objectAtIndexAs<CCNode>(i);
            if (child->zOrder() >= 0) index = rebuildIndexInOrder(child, index);
        }
    }
    return index;
}

CCSprite* CCSpriteBatchNode::spriteWithSlot(CCNode* node) const {
    CCSprite* sprite = dynamic_cast<CCSprite*>(node);
    if (!sprite || sprite->batchNode() != this || sprite->atlasIndex() == kCCSpriteNotInAtlas) return nullptr;
    return sprite;
}

// Drawing order: negative-z children, the sprite, the rest. Only sprites that
// hold a slot count: one entering or leaving (or anything not a sprite) has
// none, and its "no slot" value must never be taken for an index.
uint32_t CCSpriteBatchNode::highestAtlasIndexInChild(CCSprite* sprite) {
    CCArray* children = sprite->children();
    for (uint32_t i = children ? children->count() : 0; i-- > 0;) {
        CCNode* child = children->objectAtIndexAs<CCNode>(i);
        if (child->zOrder() < 0) break;
        if (CCSprite* last = spriteWithSlot(child)) return highestAtlasIndexInChild(last);
    }
    return sprite->atlasIndex();
}

uint32_t CCSpriteBatchNode::lowestAtlasIndexInChild(CCSprite* sprite) {
    CCArray* children = sprite->children();
    uint32_t count = children ? children->count() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        CCNode* child = children->objectAtIndexAs<CCNode>(i);
        if (child->zOrder() >= 0) break;
        if (CCSprite* first = spriteWithSlot(child)) return lowestAtlasIndexInChild(first);
    }
    return sprite->atlasIndex();
}

uint32_t CCSpriteBatchNode::atlasIndexForChild(CCSprite* sprite, int z) {
    CCNode* parent = sprite->parent();
    CCArray* brothers = parent ? parent->children() : nullptr;
    uint32_t i = brothers ? brothers->indexOfObject(sprite) : CC_INVALID_INDEX;
    if (i == CC_INVALID_INDEX) {
        NSLog("CCSpriteBatchNode: the sprite is not among its parent's children; its slot goes last");
        return descendants_->count();
    }
    CCSprite* p = parent == this ? nullptr : spriteWithSlot(parent);
    if (parent != this && !p) {
        NSLog("CCSpriteBatchNode: the sprite's parent holds no slot here; its slot goes last");
        return descendants_->count();
    }

    // The nearest sibling drawn before it that holds a slot: the slot goes
    // right after that sibling's subtree.
    CCSprite* prev = nullptr;
    for (uint32_t j = i; j-- > 0 && !prev;) prev = spriteWithSlot(brothers->objectAtIndexAs<CCNode>(j));

    if (!p) return prev ? highestAtlasIndexInChild(prev) + 1 : 0;
    // A child of z >= 0 follows its parent and its siblings of z >= 0 before it.
    if (z >= 0) return prev && prev->zOrder() >= 0 ? highestAtlasIndexInChild(prev) + 1 : p->atlasIndex() + 1;
    // Of negative z: after the negative siblings before it, else first of the
    // parent's subtree, ahead of the negative siblings after it.
    return prev ? highestAtlasIndexInChild(prev) + 1 : lowestAtlasIndexInChild(p);
}

void CCSpriteBatchNode::insertChildInAtlasAtIndex(CCSprite* sprite, uint32_t index) {
    sprite->useBatchNode(this);
    sprite->setAtlasIndex(index);
    sprite->setDirty(true);

    if (textureAtlas_->totalQuads() == textureAtlas_->capacity()) increaseAtlasCapacity();
    // The atlas could not grow: the sprite stays without a slot (never past the capacity).
    if (textureAtlas_->totalQuads() >= textureAtlas_->capacity()) {
        sprite->useSelfRender();
        return;
    }
    // Slots stay consecutive whatever the caller computed.
    if (index > descendants_->count()) {
        NSLog("CCSpriteBatchNode: atlas index %u beyond %u sprites; the slot goes last", index, descendants_->count());
        index = descendants_->count();
        sprite->setAtlasIndex(index);
    }

    _ccV3F_C4B_T2F_Quad quad = sprite->quad();
    textureAtlas_->insertQuad(&quad, index);
    descendants_->insertObject(sprite, index);

    ccArray* arr = descendants_->data;
    for (uint32_t i = index + 1; i < arr->count; ++i) {
        CCSprite* later = static_cast<CCSprite*>(arr->items[i]);
        later->setAtlasIndex(later->atlasIndex() + 1);
    }

    CCArray* children = sprite->children();
    if (children) {
        for (uint32_t i = 0; i < children->count(); ++i) {
            CCSprite* child = dynamic_cast<CCSprite*>(children->objectAtIndex(i));
            if (child) insertChildInAtlasAtIndex(child, atlasIndexForChild(child, child->zOrder()));
        }
    }
}

void CCSpriteBatchNode::removeSpriteFromAtlas(CCSprite* sprite) {
    // Kept alive while its slot and its children's are taken out.
    Ref<CCSprite> keep(sprite);

    uint32_t index = sprite->atlasIndex();
    // A sprite without a slot (or one the atlas lost) has no quad to remove.
    if (index != kCCSpriteNotInAtlas && index < textureAtlas_->totalQuads()) textureAtlas_->removeQuadAtIndex(index);
    sprite->useSelfRender();

    uint32_t position = descendants_->indexOfObject(sprite);
    if (position != CC_INVALID_INDEX) {
        descendants_->removeObjectAtIndex(position);
        ccArray* arr = descendants_->data;
        for (uint32_t i = position; i < arr->count; ++i) {
            CCSprite* later = static_cast<CCSprite*>(arr->items[i]);
            later->setAtlasIndex(later->atlasIndex() - 1);
        }
    }

    CCArray* children = sprite->children();
    if (children) {
        for (uint32_t i = 0; i < children->count(); ++i) {
            if (CCSprite* child = dynamic_cast<CCSprite*>(children->objectAtIndex(i))) removeSpriteFromAtlas(child);
        }
    }
}

// --- Texture and blending -------------------------------------------------------------

void CCSpriteBatchNode::updateBlendFunc() {
    CCTexture2D* t = texture();
    if (!t || !t->hasPremultipliedAlpha()) blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
}

CCTexture2D* CCSpriteBatchNode::texture() const { return textureAtlas_ ? textureAtlas_->texture() : nullptr; }

void CCSpriteBatchNode::setTexture(CCTexture2D* texture) {
    textureAtlas_->setTexture(texture);
    updateBlendFunc();
}

void CCSpriteBatchNode::setTextureAtlas(CCTextureAtlas* atlas) { textureAtlas_ = atlas; }
