// The base of everything the engine draws. A node has a 2D transform relative
// to its parent, a content size, children ordered by z order, a tag and a
// running state. Geometry is kept in points (what callers use) and in pixels
// (what GL uses); the content scale factor converts.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/CCArray.h"
#include "engine/core/CCCamera.h"
#include "engine/core/ccTypes.h"
#include "engine/effects/CCGrid.h"
#include "host/foundation/NSObject.h"
#include "host/foundation/SEL.h"
#include "host/quartz/CGGeometry.h"

class CCAction;
class UITouch;

inline constexpr int kCCNodeTagInvalid = -1;

class CCNode : public NSObject {
public:
    // A new autoreleased node of the caller's class: `CCNode::node<MyNode>()`.
    template <class T = CCNode>
    static T* node() {
        return lqCreate<T>([](T* n) { return n->init(); });
    }

    virtual bool init();
    // Class name, address and tag.
    std::string description() const override;

    // --- Properties ---------------------------------------------------------
    int zOrder() const { return zOrder_; }
    // Reads back what setVertexZ was given, whatever the scale factor.
    float vertexZ() const;
    virtual void setVertexZ(float z);
    float skewX() const { return skewX_; }
    virtual void setSkewX(float x);
    float skewY() const { return skewY_; }
    virtual void setSkewY(float y);
    float rotation() const { return rotation_; }
    virtual void setRotation(float degrees);
    float scale() const { return scaleX_; }
    virtual void setScale(float s);
    float scaleX() const { return scaleX_; }
    virtual void setScaleX(float s);
    float scaleY() const { return scaleY_; }
    virtual void setScaleY(float s);
    CGPoint position() const { return position_; }
    virtual void setPosition(CGPoint p);
    CGPoint positionInPixels() const { return positionInPixels_; }
    virtual void setPositionInPixels(CGPoint p);
    // Made on the first request.
    CCCamera* camera();
    CCArray* children() const { return children_; }
    CCGridBase* grid() const { return grid_; }
    void setGrid(CCGridBase* grid);
    bool visible() const { return visible_; }
    virtual void setVisible(bool visible);
    CGPoint anchorPoint() const { return anchorPoint_; }
    virtual void setAnchorPoint(CGPoint p);
    CGPoint anchorPointInPixels() const { return anchorPointInPixels_; }
    CGSize contentSize() const { return contentSize_; }
    virtual void setContentSize(CGSize size);
    CGSize contentSizeInPixels() const { return contentSizeInPixels_; }
    virtual void setContentSizeInPixels(CGSize size);
    bool isRunning() const { return isRunning_; }
    // Inside its onEnter: some of its children have entered, it has not yet.
    bool isEntering() const { return isEntering_; }
    CCNode* parent() const { return parent_; }
    virtual void setParent(CCNode* parent) { parent_ = parent; }
    bool isRelativeAnchorPoint() const { return isRelativeAnchorPoint_; }
    virtual void setIsRelativeAnchorPoint(bool relative);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    void* userData() const { return userData_; }
    void setUserData(void* data) { userData_ = data; }

    CGRect boundingBox();
    CGRect boundingBoxInPixels();

    // --- Children -----------------------------------------------------------
    void childrenAlloc();
    // The first child in drawing order with the tag.
    CCNode* getChildByTag(int tag) const;
    // Subclasses overriding the three-argument form add `using CCNode::addChild;`.
    void addChild(CCNode* child);
    void addChild(CCNode* child, int z);
    virtual void addChild(CCNode* child, int z, int tag);
    void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(CCNode* child, bool cleanup);
    void removeChildByTag(int tag, bool cleanup);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(CCNode* child, int z);
    // Stores the z order only; does not re-sort.
    void _setZOrder(int z) { zOrder_ = z; }

    // --- Drawing ------------------------------------------------------------
    // Draws in the node's own space; empty here.
    virtual void draw() {}
    virtual void visit();
    void transformAncestors();
    virtual void transform();

    // --- Running state ------------------------------------------------------
    virtual void onEnter();
    // onEnter, sent by whoever puts this node on stage (its parent, the
    // director, a transition). Taken off stage again (removed, exited, its
    // run ended) from its own onEnter before that calls its base, the node
    // stays off: the base entry neither runs it nor registers it anywhere.
    void enterStage();
    // Inside an onEnter that enterStage sent, before its base entry ran.
    bool isEnterPending() const { return entry_ == Entry::Pending; }
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    // Drops actions and scheduled callbacks of the whole subtree.
    virtual void cleanup();

    // --- Actions ------------------------------------------------------------
    CCAction* runAction(CCAction* action);
    void stopAllActions();
    void stopAction(CCAction* action);
    void stopActionByTag(int tag);
    CCAction* getActionByTag(int tag);
    uint32_t numberOfRunningActions();

    // --- Scheduling (registered paused while the node is not running) -------
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void schedule(const SEL& selector);
    void schedule(const SEL& selector, ccTime interval);
    void unschedule(const SEL& selector);
    void unscheduleAllSelectors();
    void resumeSchedulerAndActions();
    void pauseSchedulerAndActions();
    virtual void update(ccTime dt) { (void)dt; }

    // --- Transforms and conversions (transforms in pixels, points in points) --
    CGAffineTransform nodeToParentTransform();
    CGAffineTransform parentToNodeTransform();
    CGAffineTransform nodeToWorldTransform();
    CGAffineTransform worldToNodeTransform();
    CGPoint convertToNodeSpace(CGPoint worldPoint);
    CGPoint convertToWorldSpace(CGPoint nodePoint);
    CGPoint convertToNodeSpaceAR(CGPoint worldPoint);
    CGPoint convertToWorldSpaceAR(CGPoint nodePoint);
    CGPoint convertToWindowSpace(CGPoint nodePoint);
    CGPoint convertTouchToNodeSpace(UITouch* touch);
    CGPoint convertTouchToNodeSpaceAR(UITouch* touch);

protected:
    ~CCNode() override;

    // addChild in two steps, for subclasses that must finish their own part of
    // an add before the child's entry calls out: the child takes its place,
    // tag and parent (false, logged, for this node or one of its ancestors);
    // then it enters when this node is running.
    bool attachChild(CCNode* child, int z, int tag);
    void enterChild(CCNode* child);
    // The child's exit and cleanup, then it leaves the children. Subclasses
    // that keep something of each child (a batch its slots) let it go first,
    // before the child is called.
    virtual void detachChild(CCNode* child, bool cleanup);
    void insertChild(CCNode* child, int z);
    void setDirtyBits() { isTransformDirty_ = isInverseDirty_ = isTransformGLDirty_ = true; }

    // What moving a node and rewriting a batched sprite's corners read and
    // write comes first, so that it shares one cache line with the object's
    // own pointer: a frame of many moving sprites is bound by memory, not by
    // work.
    float rotation_ = 0;
    float scaleX_ = 0, scaleY_ = 0;
    CGPoint position_;
    CGPoint positionInPixels_;
    float skewX_ = 0, skewY_ = 0;
    CGPoint anchorPointInPixels_;
    float vertexZ_ = 0;
    bool visible_ = false;
    bool isTransformDirty_ : 1 = false;
    bool isInverseDirty_ : 1 = false;
    bool isTransformGLDirty_ : 1 = false;
    // CCSprite's (see there): kept in this line for the same reason.
    bool dirty_ : 1 = false;
    bool recursiveDirty_ : 1 = false;
    bool hasChildren_ : 1 = false;
    bool usesBatchNode_ : 1 = false;
    bool slotHoldsQuad_ : 1 = false;
    bool parentIsBatch_ : 1 = false;
    CCNode* parent_ = nullptr;  // not owned
    CGPoint anchorPoint_;
    bool isRelativeAnchorPoint_ = false;
    bool isRunning_ = false;
    // Inside onEnter, before isRunning_ is set: children added now enter at
    // once, and an exit sent now ends the entry.
    bool isEntering_ = false;
    // Where an entry sent by enterStage stands until its base entry runs.
    enum class Entry : uint8_t { None, Pending, Withdrawn };
    Entry entry_ = Entry::None;
    // Read by a base onEnter before it does anything: false when the node
    // was taken off stage before it, and stays off.
    bool entryStands() const { return entry_ != Entry::Withdrawn; }
    // Taken off stage before its base entry ran.
    void withdrawEntry() {
        if (entry_ == Entry::Pending) entry_ = Entry::Withdrawn;
    }
    int zOrder_ = 0;
    CGSize contentSize_;
    CGSize contentSizeInPixels_;
    Ref<CCArray> children_;
    CGAffineTransform transform_{0, 0, 0, 0, 0, 0};
    CGAffineTransform inverse_{0, 0, 0, 0, 0, 0};
    float transformGL_[16] = {};
    Ref<CCCamera> camera_;
    Ref<CCGridBase> grid_;
    int tag_ = 0;
    void* userData_ = nullptr;  // not owned
};
