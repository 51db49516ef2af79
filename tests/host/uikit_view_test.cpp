/*
 * Tests the host view hierarchy: subview ownership and order, coordinate conversion, hit testing,
 * deferred layout, image views, view controller loading and window notifications. LoggingView
 * records layout passes, window moves and its own destruction through the global gLog. The fixture
 * points gLog at its own vector only while a test runs. Views are reference counted, so tests
 * either adopt the creating reference into a Ref or release it by hand once a parent holds the
 * view.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/foundation/NSAutoreleasePool.h"
#include "host/uikit/UIImageView.h"
#include "host/uikit/UIView.h"
#include "host/uikit/UIViewController.h"
#include "host/uikit/UIWindow.h"

namespace {

// Null outside a test, so views freed after TearDown log nothing.
std::vector<std::string>* gLog = nullptr;

class LoggingView : public UIView {
public:
    std::string name;
    int layouts = 0;
    // Returns the view still carrying its allocation reference, which the caller must release or
    // adopt.
    static LoggingView* make(const std::string& name, CGRect frame) {
        LoggingView* v = lqAllocInit<LoggingView>([&](LoggingView* o) { return o->initWithFrame(frame); });
        v->name = name;
        return v;
    }
    void layoutSubviews() override {
        ++layouts;
        if (gLog) gLog->push_back("layout " + name);
    }
    void didMoveToWindow() override {
        if (gLog) gLog->push_back("window " + name + (window() ? " in" : " out"));
    }

protected:
    // Protected so the view is destroyed only through its reference count; the log entry marks
    // when the last reference went.
    ~LoggingView() override {
        if (gLog) gLog->push_back("freed " + name);
    }
};

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override { gLog = &log_; }
    void TearDown() override { gLog = nullptr; }
    std::vector<std::string> log_;
    NSAutoreleasePool pool_;
};

TEST_F(ViewTest, SubviewsAreOwnedOrderedAndMovedToFrontWhenAddedAgain) {
    Ref<UIView> root = Ref<UIView>::adopt(UIView::alloc_initWithFrame({{0, 0}, {100, 100}}));
    LoggingView* a = LoggingView::make("a", {});
    LoggingView* b = LoggingView::make("b", {});
    LoggingView* c = LoggingView::make("c", {});
    root->addSubview(a);
    root->addSubview(b);
    // Index 0 puts c at the start of the list, which is the back; addSubview appends to the front
    // end.
    root->insertSubview(c, 0);
    // After these releases the root holds the only references to a, b and c.
    a->release();
    b->release();
    c->release();
    auto order = [&] {
        std::string s;
        for (const Ref<UIView>& v : root->subviewList()) s += static_cast<LoggingView*>(v.get())->name;
        return s;
    };
    EXPECT_EQ(order(), "cab");
    // Adding a view that is already a subview moves it to the end of the list.
    root->addSubview(c);
    EXPECT_EQ(order(), "abc");
    root->sendSubviewToBack(b);
    EXPECT_EQ(order(), "bac");
    EXPECT_EQ(a->superview(), root.get());
    EXPECT_EQ(root->subviews()->count(), 3u);

    // Moving a view to another parent takes it out of the first.
    Ref<UIView> other = Ref<UIView>::adopt(UIView::alloc_initWithFrame({}));
    other->addSubview(a);
    EXPECT_EQ(order(), "bc");
    EXPECT_EQ(a->superview(), other.get());

    // A view cannot become its own ancestor.
    a->addSubview(other);
    EXPECT_EQ(other->superview(), nullptr);

    // The parent held the last reference (once the copy from subviews() is
    // gone): removal frees the view.
    pool_.drain();
    b->removeFromSuperview();
    ASSERT_FALSE(log_.empty());
    EXPECT_EQ(log_.back(), "freed b");
    EXPECT_EQ(order(), "c");
}

TEST_F(ViewTest, PointsConvertThroughFramesAndBoundsOrigins) {
    Ref<UIView> root = Ref<UIView>::adopt(UIView::alloc_initWithFrame({{0, 0}, {400, 300}}));
    Ref<UIView> mid = Ref<UIView>::adopt(UIView::alloc_initWithFrame({{100, 50}, {200, 200}}));
    Ref<UIView> leaf = Ref<UIView>::adopt(UIView::alloc_initWithFrame({{10, 20}, {30, 30}}));
    root->addSubview(mid);
    mid->addSubview(leaf);
    mid->setBounds({{5, 5}, {200, 200}});  // scrolled by (5, 5)

    // Each step up adds the view's frame origin and subtracts the parent's bounds origin: 100 + 10
    // - 5 + 1 = 106 and 50 + 20 - 5 + 2 = 67.
    CGPoint inRoot = leaf->convertPointToView({1, 2}, root);
    EXPECT_EQ(inRoot, CGPointMake(100 + 10 - 5 + 1, 50 + 20 - 5 + 2));
    EXPECT_EQ(leaf->convertPointToView({1, 2}, nullptr), inRoot);  // no window: the root's space
    EXPECT_EQ(leaf->convertPointFromView(inRoot, root), CGPointMake(1, 2));
    EXPECT_EQ(root->convertPointToView(inRoot, leaf), CGPointMake(1, 2));
    // mid's bounds origin (5, 5) is subtracted from its frame origin (100, 50), giving (95, 45).
    EXPECT_EQ(mid->convertRectToView({{0, 0}, {4, 4}}, root), CGRectMake(95, 45, 4, 4));

    // Centre and frame stay consistent.
    leaf->setCenter({50, 60});
    // The size stays 30 by 30, so the origin is the centre minus 15 on each axis.
    EXPECT_EQ(leaf->frame(), CGRectMake(35, 45, 30, 30));
}

TEST_F(ViewTest, HitTestFindsTheFrontmostInteractiveView) {
    Ref<UIView> root = Ref<UIView>::adopt(UIView::alloc_initWithFrame({{0, 0}, {100, 100}}));
    Ref<UIView> back = Ref<UIView>::adopt(UIView::alloc_initWithFrame({{0, 0}, {60, 60}}));
    Ref<UIView> front = Ref<UIView>::adopt(UIView::alloc_initWithFrame({{20, 20}, {60, 60}}));
    Ref<UIImageView> picture = Ref<UIImageView>::adopt(UIImageView::alloc_initWithFrame({{0, 0}, {100, 100}}));
    root->addSubview(back);
    root->addSubview(front);
    root->addSubview(picture);  // on top, but image views take no touches

    // (30, 30) lies in both back and front; front was added later and wins. At (90, 10) no
    // interactive subview covers the point, so root itself is returned.
    EXPECT_EQ(root->hitTest({30, 30}, nullptr), front.get());
    EXPECT_EQ(root->hitTest({10, 10}, nullptr), back.get());
    EXPECT_EQ(root->hitTest({90, 10}, nullptr), root.get());
    EXPECT_EQ(root->hitTest({100, 50}, nullptr), nullptr);  // far edge is outside

    front->setHidden(true);
    EXPECT_EQ(root->hitTest({30, 30}, nullptr), back.get());
    front->setHidden(false);
    // A near-zero alpha excludes the view just as hiding does, and so does disabling interaction;
    // each lets the touch fall through to back.
    front->setAlpha(0.005f);
    EXPECT_EQ(root->hitTest({30, 30}, nullptr), back.get());
    front->setAlpha(1);
    front->setUserInteractionEnabled(false);
    EXPECT_EQ(root->hitTest({30, 30}, nullptr), back.get());
    // Once enabled, the image view is topmost and covers the point, so it wins.
    picture->setUserInteractionEnabled(true);
    EXPECT_EQ(root->hitTest({30, 30}, nullptr), picture.get());
}

TEST_F(ViewTest, LayoutRunsOnceForNewViewsAndAgainOnlyAfterASizeChange) {
    Ref<LoggingView> root = Ref<LoggingView>::adopt(LoggingView::make("root", {{0, 0}, {10, 10}}));
    Ref<LoggingView> child = Ref<LoggingView>::adopt(LoggingView::make("child", {{0, 0}, {5, 5}}));
    root->addSubview(child);
    // The first pass lays out the parent before its child, and a second call does nothing.
    root->layoutIfNeeded();
    EXPECT_EQ(log_, (std::vector<std::string>{"layout root", "layout child"}));
    root->layoutIfNeeded();
    EXPECT_EQ(child->layouts, 1);

    // Changing only the position, through frame or centre, does not request layout.
    child->setFrame({{3, 3}, {5, 5}});  // moved only
    child->setCenter({1, 1});
    root->layoutIfNeeded();
    EXPECT_EQ(child->layouts, 1);

    // A width change re-lays out only the resized child; the root keeps its single layout.
    child->setFrame({{3, 3}, {6, 5}});
    root->layoutIfNeeded();
    EXPECT_EQ(child->layouts, 2);
    EXPECT_EQ(root->layouts, 1);
    child->setBounds({{0, 0}, {8, 8}});
    EXPECT_TRUE(child->needsLayout());
}

TEST_F(ViewTest, ImageViewTakesItsImageSizeAndShowsTheImage) {
    // A 6 by 4 buffer at scale 2 gives a 3 by 2 point frame.
    lqImageBuffer px(6, 4);
    px.fill(1, 2, 3, 255);
    UIImage* img = UIImage::imageWithBuffer(px, 2);
    Ref<UIImageView> v = Ref<UIImageView>::adopt(UIImageView::alloc_initWithImage(img));
    EXPECT_EQ(v->frame(), CGRectMake(0, 0, 3, 2));
    EXPECT_FALSE(v->isUserInteractionEnabled());
    // Without layer contents, the composited contents equal the image's pixels. With the image
    // removed there is nothing, and explicit layer contents are used once set.
    ASSERT_NE(v->compositedContents(), nullptr);
    EXPECT_EQ(*v->compositedContents(), px);
    v->setImage(nullptr);
    EXPECT_EQ(v->compositedContents(), nullptr);
    v->setLayerContents(px);
    EXPECT_EQ(v->compositedContents(), &v->layerContents());
}

class CountingController : public UIViewController {
public:
    int loads = 0, didLoads = 0, unloads = 0;
    void loadView() override {
        ++loads;
        // The base implementation creates the default view.
        UIViewController::loadView();
    }
    void viewDidLoad() override { ++didLoads; }
    void viewDidUnload() override { ++unloads; }

protected:
    ~CountingController() override = default;
};

TEST_F(ViewTest, ControllerLoadsItsViewOnceAndDropsItOnAWarningWhenOffScreen) {
    Ref<CountingController> vc = Ref<CountingController>::adopt(
        lqAllocInit<CountingController>([](CountingController* c) { return c->init(); }));
    EXPECT_FALSE(vc->isViewLoaded());
    // The first access runs loadView and viewDidLoad once; later calls return the same view.
    UIView* v = vc->view();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(vc->view(), v);
    EXPECT_EQ(vc->loads, 1);
    EXPECT_EQ(vc->didLoads, 1);
    // The view's next responder is its controller.
    EXPECT_EQ(v->nextResponder(), vc.get());

    Ref<UIWindow> w = Ref<UIWindow>::adopt(UIWindow::alloc_initWithFrame({{0, 0}, {320, 480}}));
    w->addSubview(v);
    // A memory warning drops the view only when it is outside any window, and then calls
    // viewDidUnload.
    vc->didReceiveMemoryWarning();  // in a window: kept
    EXPECT_TRUE(vc->isViewLoaded());
    v->removeFromSuperview();
    vc->didReceiveMemoryWarning();
    EXPECT_FALSE(vc->isViewLoaded());
    EXPECT_EQ(vc->unloads, 1);

    // The default controller allows portrait only.
    EXPECT_EQ(vc->supportedInterfaceOrientations(), static_cast<unsigned>(UIInterfaceOrientationMaskPortrait));
}

TEST_F(ViewTest, MovingASubtreeIntoAWindowTellsEveryViewInIt) {
    Ref<UIWindow> w = Ref<UIWindow>::adopt(UIWindow::alloc_initWithFrame({{0, 0}, {320, 480}}));
    Ref<LoggingView> a = Ref<LoggingView>::adopt(LoggingView::make("a", {}));
    Ref<LoggingView> b = Ref<LoggingView>::adopt(LoggingView::make("b", {}));
    a->addSubview(b);
    // Cleared so only the entries from moving into the window are compared.
    log_.clear();
    w->addSubview(a);
    // The subtree root is told before its descendants, both on entering and on leaving.
    EXPECT_EQ(log_, (std::vector<std::string>{"window a in", "window b in"}));
    EXPECT_EQ(b->window(), w.get());
    log_.clear();
    a->removeFromSuperview();
    EXPECT_EQ(log_, (std::vector<std::string>{"window a out", "window b out"}));
}

}  // namespace
