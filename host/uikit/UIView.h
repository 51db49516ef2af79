// A rectangle in a tree of views. Geometry is in points: `frame` in the
// superview's coordinates, `bounds` in the view's own (origin top left, y
// down). Frames are axis-aligned: views have no transform.
//
// What a view shows is its layer contents: an optional image buffer in pixels
// (its bounds size times its content scale factor, by convention) that the
// compositor scales into the view's frame. The GL view sets it on every
// present with the frame it read back; an image view shows its image instead.
// Visible views (not hidden, alpha > 0) draw their contents, then their
// subviews in order over them; a view's alpha multiplies into its subviews'.
// Nothing is clipped but to the screen.
//
// Layout: a view starts out needing layout, and a change of its size (frame
// or bounds) marks it again. The backends run layoutIfNeeded over every
// window once per refresh, before the timers and display links fire, so
// layoutSubviews runs on the main thread between refreshes as on the device.
#pragma once

#include <vector>

#include "host/foundation/NSArray.h"
#include "host/quartz/CGGeometry.h"
#include "host/uikit/UIResponder.h"
#include "host/uikit/lqImageBuffer.h"

class UIWindow;
class UIViewController;

class UIView : public UIResponder {
public:
    // Owned by the caller (alloc + initWithFrame).
    static UIView* alloc_initWithFrame(CGRect frame);
    virtual bool initWithFrame(CGRect frame);

    // Geometry.
    CGRect frame() const { return {origin_, bounds_.size}; }
    virtual void setFrame(CGRect frame);
    CGRect bounds() const { return bounds_; }
    virtual void setBounds(CGRect bounds);
    CGPoint center() const { return {origin_.x + bounds_.size.width / 2, origin_.y + bounds_.size.height / 2}; }
    void setCenter(CGPoint c);

    // Appearance.
    bool isHidden() const { return hidden_; }
    void setHidden(bool h) { hidden_ = h; }
    float alpha() const { return alpha_; }
    void setAlpha(float a) { alpha_ = a < 0 ? 0 : (a > 1 ? 1 : a); }
    // Points to pixels for this view's contents; 1 unless set.
    float contentScaleFactor() const { return contentScaleFactor_; }
    virtual void setContentScaleFactor(float f) {
        if (f > 0) contentScaleFactor_ = f;
    }

    // Layer contents (see the top of this file). An empty buffer shows nothing.
    const lqImageBuffer& layerContents() const {
        updateLayerContents();
        return contents_;
    }
    void setLayerContents(lqImageBuffer contents) { contents_ = std::move(contents); }
    void clearLayerContents() { contents_ = lqImageBuffer(); }
    // An opaque layer (the GL view's) shows its contents with alpha ignored.
    bool isLayerOpaque() const { return layerOpaque_; }
    void setLayerOpaque(bool o) { layerOpaque_ = o; }

    // Touch handling.
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool e) { userInteractionEnabled_ = e; }
    // Without it the view receives only the first of simultaneous touches.
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool e) { multipleTouchEnabled_ = e; }
    // The deepest visible, interaction-enabled view containing the point (in
    // this view's bounds coordinates), subviews tried front to back; null when
    // none, or when this view is hidden, has touches off or alpha below 0.01.
    virtual UIView* hitTest(CGPoint point, UIEvent* event);
    virtual bool pointInside(CGPoint point, UIEvent* event) const;

    // Tree.
    UIView* superview() const { return superview_; }
    // Autoreleased copy, back to front.
    NSArrayOf<UIView>* subviews() const;
    const std::vector<Ref<UIView>>& subviewList() const { return subviews_; }
    // Adding a subview again brings it to the front.
    void addSubview(UIView* view);
    void insertSubview(UIView* view, NSUInteger index);
    void bringSubviewToFront(UIView* view);
    void sendSubviewToBack(UIView* view);
    void removeFromSuperview();
    bool isDescendantOfView(const UIView* view) const;
    // The window this view is in, or null.
    virtual UIWindow* window() const;
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}

    // Coordinates. A null view means the window's coordinates (for a view in
    // no window: those of the root of its tree).
    CGPoint convertPointToView(CGPoint point, const UIView* view) const;
    CGPoint convertPointFromView(CGPoint point, const UIView* view) const;
    CGRect convertRectToView(CGRect rect, const UIView* view) const;
    CGRect convertRectFromView(CGRect rect, const UIView* view) const;

    // Layout.
    virtual void layoutSubviews() {}
    void setNeedsLayout() { needsLayout_ = true; }
    bool needsLayout() const { return needsLayout_; }
    // Lays out this view if marked, then its subviews, top down.
    void layoutIfNeeded();

    // What the compositor draws for this view: its layer contents, or null.
    virtual const lqImageBuffer* compositedContents() const {
        updateLayerContents();
        return contents_.empty() ? nullptr : &contents_;
    }

    UIResponder* nextResponder() const override;
    std::string description() const override;

protected:
    ~UIView() override;
    // Called before the contents are read: a layer whose pixels are made only
    // when wanted (the GL view's) makes them here, in layerContentsStorage().
    virtual void updateLayerContents() const {}
    lqImageBuffer& layerContentsStorage() const { return contents_; }

private:
    friend class UIViewController;
    void removeSubviewAt(size_t index);
    void moved(UIWindow* oldWindow);
    // The point in the coordinates of the root of this view's tree.
    CGPoint toRoot(CGPoint p) const;
    CGPoint fromRoot(CGPoint p) const;

    CGPoint origin_;
    CGRect bounds_;
    bool hidden_ = false;
    float alpha_ = 1;
    float contentScaleFactor_ = 1;
    bool layerOpaque_ = false;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    bool needsLayout_ = true;
    mutable lqImageBuffer contents_;
    UIView* superview_ = nullptr;                 // not owned
    UIViewController* viewController_ = nullptr;  // not owned; set while this is its view
    std::vector<Ref<UIView>> subviews_;
};
