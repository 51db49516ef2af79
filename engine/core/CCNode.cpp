#include "engine/core/CCNode.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/actions/CCActionManager.h"
#include "engine/core/CCDirector.h"
#include "engine/core/CCScheduler.h"
#include "engine/core/ccMacros.h"
#include "engine/support/CGPointExtension.h"
#include "host/foundation/NSLog.h"
#include "host/uikit/UITouch.h"

namespace {

// Points are mapped in double precision and rounded once to single.
CGPoint applyTransform(CGPoint p, const CGAffineTransform& t) {
    double x = static_cast<double>(t.a) * p.x + static_cast<double>(t.c) * p.y + t.tx;
    double y = static_cast<double>(t.b) * p.x + static_cast<double>(t.d) * p.y + t.ty;
    return {static_cast<float>(x), static_cast<float>(y)};
}

bool isZero(CGPoint p) { return p.x == 0.0f && p.y == 0.0f; }

// The children a walk began with, each kept alive until the walk ends, so
// that callbacks may change the child list under it. Every walk takes its
// stretch of one shared stack (nested walks above it), which stops growing
// once a tree has been walked: a warm tree walks without allocating.
class ChildWalk {
public:
    explicit ChildWalk(const CCArray* children) : begin_(stack().size()) {
        std::vector<CCNode*>& s = stack();
        uint32_t n = children ? children->count() : 0;
        if (s.size() + n > s.capacity()) s.reserve(std::max(s.size() + n, 2 * s.capacity()));
        for (uint32_t i = 0; i < n; ++i) {
            CCNode* child = children->objectAtIndexAs<CCNode>(i);
            child->retain();
            s.push_back(child);
        }
        end_ = s.size();
    }
    ~ChildWalk() {
        // Off the stack before the release: a child freed here may walk too.
        std::vector<CCNode*>& s = stack();
        while (s.size() > begin_) {
            CCNode* child = s.back();
            s.pop_back();
            child->release();
        }
    }
    ChildWalk(const ChildWalk&) = delete;
    ChildWalk& operator=(const ChildWalk&) = delete;

    size_t size() const { return end_ - begin_; }
    CCNode* operator[](size_t i) const { return stack()[begin_ + i]; }

private:
    // Main thread only, as the tree; never freed, so late walks stay safe.
    static std::vector<CCNode*>& stack() {
        static auto* s = new std::vector<CCNode*>();
        return *s;
    }
    size_t begin_;
    size_t end_;
};

}  // namespace

bool CCNode::init() {
    isRunning_ = false;
    skewX_ = skewY_ = 0.0f;
    rotation_ = 0.0f;
    scaleX_ = scaleY_ = 1.0f;
    positionInPixels_ = position_ = CGPointZero;
    anchorPointInPixels_ = anchorPoint_ = CGPointZero;
    contentSizeInPixels_ = contentSize_ = CGSizeZero;
    isRelativeAnchorPoint_ = true;
    setDirtyBits();
    vertexZ_ = 0;
    grid_ = nullptr;
    visible_ = true;
    tag_ = kCCNodeTagInvalid;
    zOrder_ = 0;
    camera_ = nullptr;
    children_ = nullptr;
    parent_ = nullptr;
    userData_ = nullptr;
    return true;
}

std::string CCNode::description() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%p | Tag = %d", static_cast<const void*>(this), tag_);
    return "<" + className() + " = " + buf + ">";
}

CCNode::~CCNode() {
    camera_ = nullptr;
    grid_ = nullptr;
    // Children outlive us only through other owners; they get no onExit or cleanup.
    if (children_) {
        for (CCNode* child : children_->as<CCNode>()) child->setParent(nullptr);
    }
    children_ = nullptr;
}

// --- Properties -------------------------------------------------------------

float CCNode::vertexZ() const { return vertexZ_ / CC_CONTENT_SCALE_FACTOR(); }

void CCNode::setVertexZ(float z) { vertexZ_ = z * CC_CONTENT_SCALE_FACTOR(); }

void CCNode::setSkewX(float x) {
    skewX_ = x;
    setDirtyBits();
}

void CCNode::setSkewY(float y) {
    skewY_ = y;
    setDirtyBits();
}

void CCNode::setRotation(float degrees) {
    rotation_ = degrees;
    setDirtyBits();
}

void CCNode::setScale(float s) {
    scaleX_ = scaleY_ = s;
    setDirtyBits();
}

void CCNode::setScaleX(float s) {
    scaleX_ = s;
    setDirtyBits();
}

void CCNode::setScaleY(float s) {
    scaleY_ = s;
    setDirtyBits();
}

void CCNode::setPosition(CGPoint p) {
    position_ = p;
    if (CC_CONTENT_SCALE_FACTOR() == 1) positionInPixels_ = position_;
    else positionInPixels_ = ccpMult(p, CC_CONTENT_SCALE_FACTOR());
    setDirtyBits();
}

void CCNode::setPositionInPixels(CGPoint p) {
    positionInPixels_ = p;
    if (CC_CONTENT_SCALE_FACTOR() == 1) position_ = p;
    else position_ = CC_POINT_PIXELS_TO_POINTS(p);
    setDirtyBits();
}

CCCamera* CCNode::camera() {
    if (!camera_) camera_ = Ref<CCCamera>::adopt(lqAllocInit<CCCamera>([](CCCamera* c) { return c->init(); }));
    return camera_;
}

void CCNode::setGrid(CCGridBase* grid) { grid_ = grid; }

void CCNode::setVisible(bool visible) { visible_ = visible; }

void CCNode::setAnchorPoint(CGPoint p) {
    if (p == anchorPoint_) return;
    anchorPoint_ = p;
    anchorPointInPixels_ =
        ccp(contentSizeInPixels_.width * anchorPoint_.x, contentSizeInPixels_.height * anchorPoint_.y);
    setDirtyBits();
}

void CCNode::setContentSize(CGSize size) {
    if (size == contentSize_) return;
    contentSize_ = size;
    if (CC_CONTENT_SCALE_FACTOR() == 1) contentSizeInPixels_ = contentSize_;
    else contentSizeInPixels_ = CC_SIZE_POINTS_TO_PIXELS(size);
    anchorPointInPixels_ =
        ccp(contentSizeInPixels_.width * anchorPoint_.x, contentSizeInPixels_.height * anchorPoint_.y);
    setDirtyBits();
}

void CCNode::setContentSizeInPixels(CGSize size) {
    if (size == contentSizeInPixels_) return;
    contentSizeInPixels_ = size;
    if (CC_CONTENT_SCALE_FACTOR() == 1) contentSize_ = contentSizeInPixels_;
    else contentSize_ = CC_SIZE_PIXELS_TO_POINTS(size);
    anchorPointInPixels_ =
        ccp(contentSizeInPixels_.width * anchorPoint_.x, contentSizeInPixels_.height * anchorPoint_.y);
    setDirtyBits();
}

void CCNode::setIsRelativeAnchorPoint(bool relative) {
    isRelativeAnchorPoint_ = relative;
    setDirtyBits();
}

CGRect CCNode::boundingBox() {
    CGRect r = boundingBoxInPixels();
    return CC_RECT_PIXELS_TO_POINTS(r);
}

CGRect CCNode::boundingBoxInPixels() {
    CGRect rect = CGRectMake(0, 0, contentSizeInPixels_.width, contentSizeInPixels_.height);
    return CGRectApplyAffineTransform(rect, nodeToParentTransform());
}

// --- Children ---------------------------------------------------------------

void CCNode::childrenAlloc() { children_ = Ref<CCArray>::adopt(CCArray::alloc_initWithCapacity(4)); }

CCNode* CCNode::getChildByTag(int tag) const {
    if (!children_) return nullptr;
    for (CCNode* child : children_->as<CCNode>())
        if (child->tag_ == tag) return child;
    return nullptr;
}

void CCNode::addChild(CCNode* child) {
    if (!child) return;
    addChild(child, child->zOrder_, child->tag_);
}

void CCNode::addChild(CCNode* child, int z) {
    if (!child) return;
    addChild(child, z, child->tag_);
}

// A null child is ignored (it would otherwise be stored and crash every walk).
void CCNode::addChild(CCNode* child, int z, int tag) {
    if (!child) return;
    if (!attachChild(child, z, tag)) return;
    enterChild(child);
}

bool CCNode::attachChild(CCNode* child, int z, int tag) {
    // Under itself a node would make every walk of the tree endless.
    for (const CCNode* n = this; n; n = n->parent_) {
        if (n == child) {
            NSLog("CCNode: addChild refused: the child is this node or one of its ancestors");
            return false;
        }
    }
    if (!children_) childrenAlloc();
    insertChild(child, z);
    child->tag_ = tag;
    child->setParent(this);
    return true;
}

void CCNode::enterChild(CCNode* child) {
    if (!isRunning_ && !isEntering_) return;
    if (child->parent_ != this) return;
    // Its entry may take it away again, or let go of this node: both are held.
    Ref<CCNode> self(this);
    Ref<CCNode> held(child);
    child->enterStage();
    // Under a node still entering it finishes with that node; one that left
    // as it entered hears nothing more.
    if (isRunning_ && child->parent_ == this && child->isRunning_) child->onEnterTransitionDidFinish();
}

void CCNode::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void CCNode::removeChild(CCNode* child, bool cleanup) {
    if (!child || !children_) return;
    if (!children_->containsObject(child)) return;
    // The child's exit may let go of this node (remove it from its own parent).
    Ref<CCNode> self(this);
    detachChild(child, cleanup);
}

void CCNode::removeChildByTag(int tag, bool cleanup) {
    CCNode* child = getChildByTag(tag);
    if (child) removeChild(child, cleanup);
}

// Each child is taken out at its turn, so one that a callback took out or
// moved already is not taken out twice, and one added meanwhile stays.
void CCNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (!children_) return;
    Ref<CCNode> self(this);  // a child's exit may let go of this node
    ChildWalk walk(children_);
    for (size_t i = 0; i < walk.size(); ++i) {
        CCNode* child = walk[i];
        if (child->parent_ == this) detachChild(child, cleanup);
    }
}

void CCNode::detachChild(CCNode* child, bool cleanup) {
    // Kept alive through its own callbacks even if one of them removes it.
    Ref<CCNode> held(child);
    // By the child's own state: under a parent that is itself entering or
    // leaving, some children have entered and some have not.
    if (child->isRunning_ || child->isEntering_) child->onExit();
    else child->withdrawEntry();
    // Its exit may have taken it out (or to another parent) already.
    if (child->parent_ != this) return;
    if (cleanup) child->cleanup();
    if (child->parent_ != this) return;
    child->setParent(nullptr);
    children_->removeObject(child);
}

void CCNode::insertChild(CCNode* child, int z) {
    ccArray* a = children_->data;
    if (a->count == 0 || static_cast<CCNode*>(a->items[a->count - 1])->zOrder_ <= z) {
        children_->addObject(child);
    } else {
        uint32_t index = 0;
        while (static_cast<CCNode*>(a->items[index])->zOrder_ <= z) ++index;
        children_->insertObject(child, index);
    }
    child->_setZOrder(z);
}

// Only a current child is moved: anything else would end up in two arrays.
void CCNode::reorderChild(CCNode* child, int z) {
    if (!child || !children_ || !children_->containsObject(child)) return;
    child->retain();
    children_->removeObject(child);
    insertChild(child, z);
    child->release();
}

// --- Drawing ----------------------------------------------------------------

void CCNode::visit() {
    if (!visible_) return;

    glPushMatrix();

    if (grid_ && grid_->active()) {
        grid_->beforeDraw();
        transformAncestors();
    }

    transform();

    if (children_) {
        ccArray* arr = children_->data;
        uint32_t i = 0;
        // Children behind the node (negative z) first, then the node, then the rest.
        for (; i < arr->count; ++i) {
            CCNode* child = static_cast<CCNode*>(arr->items[i]);
            if (child->zOrder_ >= 0) break;
            child->retain();
            child->visit();
            child->release();
        }
        draw();
        for (; i < arr->count; ++i) {
            CCNode* child = static_cast<CCNode*>(arr->items[i]);
            child->retain();
            child->visit();
            child->release();
        }
    } else {
        draw();
    }

    if (grid_ && grid_->active()) grid_->afterDraw(this);

    glPopMatrix();
}

void CCNode::transformAncestors() {
    if (parent_) {
        parent_->transformAncestors();
        parent_->transform();
    }
}

void CCNode::transform() {
    if (isTransformGLDirty_) {
        CGAffineTransform t = nodeToParentTransform();
        CGAffineToGL(&t, transformGL_);
        isTransformGLDirty_ = false;
    }
    // A node that is only moved (most sprites): the same product as the full
    // multiply, which the driver then knows to be a translation.
    if (transformGL_[0] == 1 && transformGL_[1] == 0 && transformGL_[4] == 0 && transformGL_[5] == 1)
        glTranslatef(transformGL_[12], transformGL_[13], 0);
    else glMultMatrixf(transformGL_);

    if (vertexZ_ != 0) glTranslatef(0, 0, vertexZ_);

    // A camera is applied about the anchor, and not while a grid draws the node.
    if (camera_ && !(grid_ && grid_->active())) {
        bool translate = !isZero(anchorPointInPixels_);
        if (translate) glTranslatef(anchorPointInPixels_.x, anchorPointInPixels_.y, 0);
        camera_->locate();
        if (translate) glTranslatef(-anchorPointInPixels_.x, -anchorPointInPixels_.y, 0);
    }
}

// --- Running state ----------------------------------------------------------

// The walks below reach each child that was a child when they began and is
// still one at its turn, once: one added meanwhile was entered (or not) by
// addChild, one taken out was exited by removeChild.

void CCNode::enterStage() {
    struct Restore {
        Entry& entry;
        Entry was;
        ~Restore() { entry = was; }
    } restore{entry_, entry_};
    entry_ = Entry::Pending;
    onEnter();
}

void CCNode::onEnter() {
    // Taken off stage by its own onEnter before this ran: it stays off.
    if (!entryStands()) return;
    entry_ = Entry::None;
    isEntering_ = true;
    {
        ChildWalk walk(children_);
        // Stops if an exit ended the entry; one re-added meanwhile has entered already.
        for (size_t i = 0; i < walk.size() && isEntering_; ++i) {
            CCNode* child = walk[i];
            if (child->parent_ == this && !child->isRunning_ && !child->isEntering_) child->enterStage();
        }
    }
    // Left while its children entered: the exit stands.
    if (!isEntering_) return;
    isEntering_ = false;
    resumeSchedulerAndActions();
    isRunning_ = true;
}

void CCNode::onEnterTransitionDidFinish() {
    ChildWalk walk(children_);
    for (size_t i = 0; i < walk.size(); ++i) {
        CCNode* child = walk[i];
        if (child->parent_ == this) child->onEnterTransitionDidFinish();
    }
}

void CCNode::onExit() {
    isEntering_ = false;  // an exit during the entry ends it
    withdrawEntry();      // as does one before it
    pauseSchedulerAndActions();
    isRunning_ = false;
    ChildWalk walk(children_);
    // Stops if a callback entered this node again; a child that never entered
    // gets no exit, and one whose own onEnter is under way stays off stage.
    for (size_t i = 0; i < walk.size() && !isRunning_ && !isEntering_; ++i) {
        CCNode* child = walk[i];
        if (child->parent_ != this) continue;
        if (child->isRunning_ || child->isEntering_) child->onExit();
        else child->withdrawEntry();
    }
}

void CCNode::cleanup() {
    stopAllActions();
    unscheduleAllSelectors();
    ChildWalk walk(children_);
    for (size_t i = 0; i < walk.size(); ++i) {
        CCNode* child = walk[i];
        if (child->parent_ == this) child->cleanup();
    }
}

// --- Actions ----------------------------------------------------------------

CCAction* CCNode::runAction(CCAction* action) {
    CCActionManager::sharedManager()->addAction(action, this, !isRunning_);
    return action;
}

void CCNode::stopAllActions() { CCActionManager::sharedManager()->removeAllActionsFromTarget(this); }

void CCNode::stopAction(CCAction* action) { CCActionManager::sharedManager()->removeAction(action); }

void CCNode::stopActionByTag(int tag) { CCActionManager::sharedManager()->removeActionByTag(tag, this); }

CCAction* CCNode::getActionByTag(int tag) { return CCActionManager::sharedManager()->getActionByTag(tag, this); }

uint32_t CCNode::numberOfRunningActions() {
    return CCActionManager::sharedManager()->numberOfRunningActionsInTarget(this);
}

// --- Scheduling -------------------------------------------------------------

void CCNode::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void CCNode::scheduleUpdateWithPriority(int priority) {
    CCScheduler::sharedScheduler()->scheduleUpdateForTarget(this, priority, !isRunning_);
}

void CCNode::unscheduleUpdate() { CCScheduler::sharedScheduler()->unscheduleUpdateForTarget(this); }

void CCNode::schedule(const SEL& selector) { schedule(selector, 0); }

void CCNode::schedule(const SEL& selector, ccTime interval) {
    CCScheduler::sharedScheduler()->scheduleSelector(selector, this, interval, !isRunning_);
}

void CCNode::unschedule(const SEL& selector) {
    if (!selector) return;
    CCScheduler::sharedScheduler()->unscheduleSelector(selector, this);
}

void CCNode::unscheduleAllSelectors() { CCScheduler::sharedScheduler()->unscheduleAllSelectorsForTarget(this); }

void CCNode::resumeSchedulerAndActions() {
    CCScheduler::sharedScheduler()->resumeTarget(this);
    CCActionManager::sharedManager()->resumeTarget(this);
}

void CCNode::pauseSchedulerAndActions() {
    CCScheduler::sharedScheduler()->pauseTarget(this);
    CCActionManager::sharedManager()->pauseTarget(this);
}

// --- Transforms -------------------------------------------------------------

// Built on the identity, each step skipped when it would change nothing; every
// step applies before what is already there, so a point goes: minus the
// anchor, scaled, skewed, rotated, moved to the position (plus the anchor for
// a node whose anchor is not relative).
CGAffineTransform CCNode::nodeToParentTransform() {
    if (isTransformDirty_) {
        transform_ = CGAffineTransformIdentity;

        if (!isRelativeAnchorPoint_ && !isZero(anchorPointInPixels_))
            transform_ = CGAffineTransformTranslate(transform_, anchorPointInPixels_.x, anchorPointInPixels_.y);

        if (!isZero(positionInPixels_))
            transform_ = CGAffineTransformTranslate(transform_, positionInPixels_.x, positionInPixels_.y);

        if (rotation_ != 0) transform_ = CGAffineTransformRotate(transform_, -rotation_ * 0.017453292f);

        if (skewX_ != 0 || skewY_ != 0) {
            CGAffineTransform skew = CGAffineTransformMake(1.0f, tanf(CC_DEGREES_TO_RADIANS(skewY_)),
                                                           tanf(CC_DEGREES_TO_RADIANS(skewX_)), 1.0f, 0.0f, 0.0f);
            transform_ = CGAffineTransformConcat(skew, transform_);
        }

        if (scaleX_ != 1 || scaleY_ != 1) transform_ = CGAffineTransformScale(transform_, scaleX_, scaleY_);

        if (!isZero(anchorPointInPixels_))
            transform_ = CGAffineTransformTranslate(transform_, -anchorPointInPixels_.x, -anchorPointInPixels_.y);

        isTransformDirty_ = false;
    }
    return transform_;
}

CGAffineTransform CCNode::parentToNodeTransform() {
    if (isInverseDirty_) {
        inverse_ = CGAffineTransformInvert(nodeToParentTransform());
        isInverseDirty_ = false;
    }
    return inverse_;
}

CGAffineTransform CCNode::nodeToWorldTransform() {
    CGAffineTransform t = nodeToParentTransform();
    for (CCNode* p = parent_; p; p = p->parent_) t = CGAffineTransformConcat(t, p->nodeToParentTransform());
    return t;
}

CGAffineTransform CCNode::worldToNodeTransform() { return CGAffineTransformInvert(nodeToWorldTransform()); }

CGPoint CCNode::convertToNodeSpace(CGPoint worldPoint) {
    float factor = CC_CONTENT_SCALE_FACTOR();
    if (factor == 1) return applyTransform(worldPoint, worldToNodeTransform());
    CGPoint p = applyTransform(ccpMult(worldPoint, factor), worldToNodeTransform());
    return ccpMult(p, 1.0f / factor);
}

CGPoint CCNode::convertToWorldSpace(CGPoint nodePoint) {
    float factor = CC_CONTENT_SCALE_FACTOR();
    if (factor == 1) return applyTransform(nodePoint, nodeToWorldTransform());
    CGPoint p = applyTransform(ccpMult(nodePoint, factor), nodeToWorldTransform());
    return ccpMult(p, 1.0f / factor);
}

CGPoint CCNode::convertToNodeSpaceAR(CGPoint worldPoint) {
    CGPoint nodePoint = convertToNodeSpace(worldPoint);
    return ccpSub(nodePoint, CC_POINT_PIXELS_TO_POINTS(anchorPointInPixels_));
}

CGPoint CCNode::convertToWorldSpaceAR(CGPoint nodePoint) {
    nodePoint = ccpAdd(nodePoint, CC_POINT_PIXELS_TO_POINTS(anchorPointInPixels_));
    return convertToWorldSpace(nodePoint);
}

CGPoint CCNode::convertToWindowSpace(CGPoint nodePoint) {
    CGPoint worldPoint = convertToWorldSpace(nodePoint);
    return CCDirector::sharedDirector()->convertToUI(worldPoint);
}

CGPoint CCNode::convertTouchToNodeSpace(UITouch* touch) {
    CGPoint point = touch ? touch->locationInView(touch->view()) : CGPointZero;
    point = CCDirector::sharedDirector()->convertToGL(point);
    return convertToNodeSpace(point);
}

CGPoint CCNode::convertTouchToNodeSpaceAR(UITouch* touch) {
    CGPoint point = touch ? touch->locationInView(touch->view()) : CGPointZero;
    point = CCDirector::sharedDirector()->convertToGL(point);
    return convertToNodeSpaceAR(point);
}
