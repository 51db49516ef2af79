// A node that moves its children by a per-child ratio of its own absolute
// position plus a per-child offset, so that layers scroll at different speeds.
#pragma once

#include "engine/core/CCNode.h"
#include "engine/support/ccCArray.h"

// One child's ratio, offset (points) and node (not retained).
class CGPointObject : public NSObject {
public:
    static CGPointObject* pointWithCGPoint(CGPoint ratio, CGPoint offset);
    virtual bool initWithCGPoint(CGPoint ratio, CGPoint offset);

    CGPoint ratio() const { return ratio_; }
    void setRatio(CGPoint r) { ratio_ = r; }
    CGPoint offset() const { return offset_; }
    void setOffset(CGPoint o) { offset_ = o; }
    CCNode* child() const { return child_; }
    void setChild(CCNode* c) { child_ = c; }

protected:
    ~CGPointObject() override = default;

    CGPoint ratio_;
    CGPoint offset_;
    CCNode* child_ = nullptr;  // not owned: the node tree keeps it
};

class CCParallaxNode : public CCNode {
public:
    bool init() override;

    using CCNode::addChild;
    // Adds nothing: children come only with a ratio and an offset.
    void addChild(CCNode* child, int z, int tag) override;
    // Places the child at once from this node's position, keeping its own tag.
    void addChild(CCNode* child, int z, CGPoint ratio, CGPoint offset);
    void removeChild(CCNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // Own position plus the positions of every ancestor.
    CGPoint absolutePosition_() const;
    // Repositions the children at the first visit and whenever the absolute
    // position changed since the last placing.
    void visit() override;

    ccArray* parallaxArray() const { return parallaxArray_; }
    void setParallaxArray(ccArray* array) { parallaxArray_ = array; }
    CGPoint lastPosition() const { return lastPosition_; }

protected:
    ~CCParallaxNode() override;

    ccArray* parallaxArray_ = nullptr;  // owned; retained CGPointObject entries in adding order
    CGPoint lastPosition_;
    bool placed_ = false;  // the children were placed by a visit at least once
};
