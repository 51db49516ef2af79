/*
 * Keeps one CGPointObject per child in parallaxArray_, holding that child's ratio and offset. On
 * each visit it recomputes every child's position from the node's absolute position, but only when
 * that position changed. Children enter only through the ratio and offset form of addChild.
 * Removal drops the entry before the node tree removes the child.
 */
#include "engine/particles/CCParallaxNode.h"

#include "engine/support/CGPointExtension.h"

CGPointObject* CGPointObject::pointWithCGPoint(CGPoint ratio, CGPoint offset) {
    return lqCreate<CGPointObject>([&](CGPointObject* p) { return p->initWithCGPoint(ratio, offset); });
}

bool CGPointObject::initWithCGPoint(CGPoint ratio, CGPoint offset) {
    ratio_ = ratio;
    offset_ = offset;
    child_ = nullptr;
    return true;
}

bool CCParallaxNode::init() {
    if (!CCNode::init()) return false;
    // Starts with room for 5 entries; appending grows it.
    parallaxArray_ = ccArrayNew(5);
    lastPosition_ = ccp(-100, -100);
    return true;
}

CCParallaxNode::~CCParallaxNode() {
    ccArrayFree(parallaxArray_);
    parallaxArray_ = nullptr;
}

void CCParallaxNode::addChild(CCNode* child, int z, int tag) {
    (void)child;
    (void)z;
    (void)tag;
}

void CCParallaxNode::addChild(CCNode* child, int z, CGPoint ratio, CGPoint offset) {
    if (!child) return;
    // A refused child (this node or one above it) gets no entry either.
    if (!attachChild(child, z, child->tag())) return;
    // The entry does not retain the child; the node tree keeps it.
    CGPointObject* entry = CGPointObject::pointWithCGPoint(ratio, offset);
    entry->setChild(child);
    ccArrayAppendObjectWithResize(parallaxArray_, entry);

    CGPoint pos = position_;
    // This first placing uses only this node's own position, without the -pos term of visit. The
    // first visit recomputes it anyway, because placed_ is still false.
    child->setPosition(ccp(pos.x * ratio.x + offset.x, pos.y * ratio.y + offset.y));
    enterChild(child);
}

void CCParallaxNode::removeChild(CCNode* child, bool cleanup) {
    // A linear search that drops only the first entry for that child.
    for (uint32_t i = 0; i < parallaxArray_->count; ++i) {
        if (static_cast<CGPointObject*>(parallaxArray_->items[i])->child() == child) {
            ccArrayRemoveObjectAtIndex(parallaxArray_, i);
            break;
        }
    }
    CCNode::removeChild(child, cleanup);
}

void CCParallaxNode::removeAllChildrenWithCleanup(bool cleanup) {
    ccArrayRemoveAllObjects(parallaxArray_);
    CCNode::removeAllChildrenWithCleanup(cleanup);
}

CGPoint CCParallaxNode::absolutePosition_() const {
    CGPoint ret = position_;
    // Sums positions only; ancestors' scale and rotation are not taken into account.
    for (const CCNode* cn = parent(); cn; cn = cn->parent()) ret = ccpAdd(ret, cn->position());
    return ret;
}

void CCParallaxNode::visit() {
    CGPoint pos = absolutePosition_();
    // The first visit places the children wherever the node is: no position
    // stands for "never placed".
    if (!placed_ || pos.x != lastPosition_.x || pos.y != lastPosition_.y) {
        for (uint32_t i = 0; i < parallaxArray_->count; ++i) {
            auto* point = static_cast<CGPointObject*>(parallaxArray_->items[i]);
            // The -pos term cancels this node's own translation, so the child ends up at
            // pos*ratio+offset. Example: pos (100,0), ratio (0.5,1), offset (10,0) gives x =
            // -100+50+10 = -40, which puts the child at 60.
            float x = -pos.x + pos.x * point->ratio().x + point->offset().x;
            float y = -pos.y + pos.y * point->ratio().y + point->offset().y;
            point->child()->setPosition(ccp(x, y));
        }
        lastPosition_ = pos;
        placed_ = true;
    }
    CCNode::visit();
}
