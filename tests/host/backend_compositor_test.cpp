/*
 * Tests lqComposeScreen, which draws the view trees of non-hidden windows into an RGBA buffer over
 * opaque black. Each test hangs views under the 8 by 8 window made visible in SetUp, gives them
 * solid or patterned layer contents, composes at a chosen scale and reads pixels back with at. The
 * cases cover frame placement and tree order, bounds scrolling, alpha multiplied down the tree,
 * hidden subtrees, straight-alpha blending against opaque layers, nearest-pixel scaling with
 * half-point origins, double-resolution output and window stacking. TearDown drops the window and
 * destroys the shared application, so no window carries over into the next test.
 */
#include <gtest/gtest.h>

#include <array>

#include "host/backends/lqCompositor.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIImage.h"
#include "host/uikit/UIImageView.h"
#include "host/uikit/UIWindow.h"

namespace {

using Px = std::array<int, 4>;

// Copies the four channel bytes at (x, y) into an array, so whole pixels can be compared with
// EXPECT_EQ and printed on failure.
Px at(const lqImageBuffer& b, int x, int y) {
    const uint8_t* p = b.at(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// Alpha defaults to 255, fully opaque.
lqImageBuffer solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    lqImageBuffer buf(w, h);
    buf.fill(r, g, b, a);
    return buf;
}

class CompositorTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = Ref<UIWindow>::adopt(UIWindow::alloc_initWithFrame({{0, 0}, {8, 8}}));
        // A window that stays hidden is not composed, as the last test shows, so it must be shown
        // before any pixels appear.
        window_->setHidden(false);
    }
    void TearDown() override {
        window_ = nullptr;
        UIApplication::lqDestroySharedApplication();
    }
    // Adopts the alloc reference, so the returned Ref is the test's own hold on the view.
    Ref<UIView> view(UIView* parent, CGRect frame) {
        Ref<UIView> v = Ref<UIView>::adopt(UIView::alloc_initWithFrame(frame));
        parent->addSubview(v);
        return v;
    }
    lqImageBuffer compose(float scale = 1) {
        lqImageBuffer screen;
        // The buffer is 8 * scale pixels square, matching the 8-point window: 8 by 8 at scale 1,
        // 16 by 16 at scale 2.
        lqComposeScreen(screen, static_cast<int>(8 * scale), static_cast<int>(8 * scale), scale);
        return screen;
    }

    NSAutoreleasePool pool_;
    Ref<UIWindow> window_;
};

TEST_F(CompositorTest, ContentsLandInTheirFramesOverBlackInTreeOrder) {
    Ref<UIView> a = view(window_, {{1, 1}, {4, 4}});
    a->setLayerContents(solid(4, 4, 255, 0, 0));
    Ref<UIView> b = view(a, {{2, 2}, {4, 4}});  // at (3, 3) on the screen, drawn over a
    b->setLayerContents(solid(4, 4, 0, 255, 0));
    lqImageBuffer s = compose();
    // Pixels no view covers are opaque black.
    EXPECT_EQ(at(s, 0, 0), (Px{0, 0, 0, 255}));
    EXPECT_EQ(at(s, 1, 1), (Px{255, 0, 0, 255}));
    EXPECT_EQ(at(s, 2, 2), (Px{255, 0, 0, 255}));
    // b's frame (2, 2) inside a, which sits at (1, 1), puts b's top-left at (3, 3) on the screen.
    EXPECT_EQ(at(s, 3, 3), (Px{0, 255, 0, 255}));
    EXPECT_EQ(at(s, 6, 6), (Px{0, 255, 0, 255}));  // subviews are not clipped to their parent
    EXPECT_EQ(at(s, 7, 7), (Px{0, 0, 0, 255}));

    // A scrolled parent moves its subviews.
    a->setBounds({{1, 0}, {4, 4}});
    // A bounds origin of (1, 0) moves a's subviews 1 point left, so b now starts at (2, 3).
    s = compose();
    EXPECT_EQ(at(s, 2, 3), (Px{0, 255, 0, 255}));
    EXPECT_EQ(at(s, 1, 2), (Px{255, 0, 0, 255}));  // the parent's own contents stay at its frame
    EXPECT_EQ(at(s, 2, 2), (Px{255, 0, 0, 255}));
}

TEST_F(CompositorTest, AlphaMultipliesDownTheTreeAndHiddenHidesTheSubtree) {
    Ref<UIView> parent = view(window_, {{0, 0}, {8, 8}});
    parent->setAlpha(0.5f);
    Ref<UIView> child = view(parent, {{0, 0}, {2, 2}});
    child->setLayerContents(solid(2, 2, 255, 255, 255));
    Ref<UIView> grand = view(child, {{4, 0}, {2, 2}});
    grand->setAlpha(0.5f);
    grand->setLayerContents(solid(2, 2, 255, 255, 255));
    lqImageBuffer s = compose();
    // White 255 times the parent's 0.5 and the child's 1 gives 127.5, stored as 128.
    EXPECT_EQ(at(s, 0, 0), (Px{128, 128, 128, 255}));
    // grand is at (4, 0) in child, which is at (0, 0), and its alpha is 0.5 * 0.5 = 0.25 of 255,
    // which is 63.75, stored as 64.
    EXPECT_EQ(at(s, 4, 0), (Px{64, 64, 64, 255}));

    child->setHidden(true);
    s = compose();
    // Hiding child also hides grand, though grand itself is not hidden.
    EXPECT_EQ(at(s, 0, 0), (Px{0, 0, 0, 255}));
    EXPECT_EQ(at(s, 4, 0), (Px{0, 0, 0, 255}));
    child->setHidden(false);
    parent->setAlpha(0);
    s = compose();
    // A parent alpha of 0 removes the whole subtree's contribution.
    EXPECT_EQ(at(s, 4, 0), (Px{0, 0, 0, 255}));
}

TEST_F(CompositorTest, StraightAlphaBlendsAndOpaqueLayersIgnoreIt) {
    Ref<UIView> base = view(window_, {{0, 0}, {8, 8}});
    base->setLayerContents(solid(1, 1, 0, 0, 255));
    Ref<UIView> glass = view(window_, {{0, 0}, {2, 2}});
    glass->setLayerContents(solid(2, 2, 255, 0, 0, 128));
    Ref<UIView> gl = view(window_, {{4, 4}, {2, 2}});
    gl->setLayerContents(solid(2, 2, 10, 20, 30, 0));
    gl->setLayerOpaque(true);
    lqImageBuffer s = compose();
    // Red 255 at alpha 128 over opaque blue gives red 255 * 128 / 255 = 128 and blue 255 * 127 /
    // 255 = 127.
    EXPECT_EQ(at(s, 0, 0), (Px{128, 0, 127, 255}));
    // An opaque layer is drawn as its colour channels, so alpha 0 still shows (10, 20, 30).
    EXPECT_EQ(at(s, 4, 4), (Px{10, 20, 30, 255}));
    EXPECT_EQ(at(s, 7, 7), (Px{0, 0, 255, 255}));  // 1 x 1 contents stretched over 8 x 8
}

TEST_F(CompositorTest, ImagesScaleToTheFrameByNearestPixel) {
    lqImageBuffer img(2, 2);
    img.fill(0, 0, 0, 255);
    img.at(1, 0)[0] = 255;  // top right red
    img.at(0, 1)[1] = 255;  // bottom left green
    Ref<UIImageView> iv = Ref<UIImageView>::adopt(UIImageView::alloc_initWithImage(UIImage::imageWithBuffer(img)));
    iv->setFrame({{0, 0}, {4, 4}});
    window_->addSubview(iv);
    lqImageBuffer s = compose();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Each source pixel covers a 2 by 2 block: red in the top-right block (x >= 2, y < 2),
            // green in the bottom-left block (x < 2, y >= 2).
            Px expect = {x >= 2 && y < 2 ? 255 : 0, x < 2 && y >= 2 ? 255 : 0, 0, 255};
            EXPECT_EQ(at(s, x, y), expect) << x << "," << y;
        }
    // Half-point origins: pixels whose centres lie inside are covered.
    iv->setFrame({{4.5f, 0}, {2, 2}});
    // The frame spans x 4.5 to 6.5, so pixel centres 4.5 and 5.5 fall inside and take the left and
    // right columns. Pixel 6's centre, 6.5, is on the right edge and is left out.
    s = compose();
    EXPECT_EQ(at(s, 4, 0), (Px{0, 0, 0, 255}));    // image's left column
    EXPECT_EQ(at(s, 5, 0), (Px{255, 0, 0, 255}));  // its right column
    EXPECT_EQ(at(s, 6, 0), (Px{0, 0, 0, 255}));    // background
}

TEST_F(CompositorTest, HighResolutionScreensMapPointsToTwoPixels) {
    // Contents of a view's size times 2 land pixel for pixel at scale 2.
    lqImageBuffer px(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            // Gives each pixel its own red value, 50x + 10y, so any shift or stretch shows up.
            px.at(x, y)[0] = static_cast<uint8_t>(50 * x + 10 * y);
            px.at(x, y)[3] = 255;
        }
    Ref<UIView> v = view(window_, {{1, 1}, {2, 1}});
    v->setContentScaleFactor(2);
    v->setLayerContents(px);
    // The view's origin (1, 1) and size 2 by 1 points become pixels (2, 2) and 4 by 2 at scale 2.
    lqImageBuffer s = compose(2);
    ASSERT_EQ(s.width, 16);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(at(s, 2 + x, 2 + y)[0], 50 * x + 10 * y);
    // Just past the view's right and bottom edges nothing was drawn, so red is 0.
    EXPECT_EQ(at(s, 6, 2)[0], 0);
    EXPECT_EQ(at(s, 2, 4)[0], 0);
}

TEST_F(CompositorTest, HiddenWindowsAreNotDrawnAndLaterWindowsLieOnTop) {
    Ref<UIView> a = view(window_, {{0, 0}, {8, 8}});
    a->setLayerContents(solid(1, 1, 255, 0, 0));
    // The window starts hidden, which the first compose checks: the red view still shows at (2,
    // 2).
    Ref<UIWindow> top = Ref<UIWindow>::adopt(UIWindow::alloc_initWithFrame({{2, 2}, {2, 2}}));
    top->setLayerContents(solid(1, 1, 0, 0, 255));
    EXPECT_EQ(at(compose(), 2, 2), (Px{255, 0, 0, 255}));
    top->setHidden(false);
    lqImageBuffer s = compose();
    // Once shown, the window created later is drawn over window_ inside its own 2 by 2 frame only.
    // (4, 4) lies outside that frame and still shows red.
    EXPECT_EQ(at(s, 2, 2), (Px{0, 0, 255, 255}));
    EXPECT_EQ(at(s, 4, 4), (Px{255, 0, 0, 255}));
}

}  // namespace
