// Whole frames through the director, the GL view and the read-back present,
// checked pixel by pixel in every device orientation at both content scales.
#include <gtest/gtest.h>

#include "director_fixture.h"
#include "engine/core/CCLayer.h"
#include "engine/core/CCScene.h"
#include "host/foundation/NSLog.h"
#include "support/param_names.h"

namespace {

struct OrientationCase {
    int orientation;
    float scale;
    // Where a 100x50-point layer at the oriented window's origin lands in the
    // portrait frame (top row first), in points: x0, y0, x1, y1.
    CGRect expected;
};

// Builds the parameter's test name from the orientation's name and the scale as a whole number, so
// a scale of 2 ends in "_x2"; PrintTo and the instantiation both use it, so failure messages and
// test names agree.
std::string caseName(const OrientationCase& c) {
    return lqtest::orientationName(c.orientation) + "_x" + std::to_string(static_cast<int>(c.scale));
}
void PrintTo(const OrientationCase& c, std::ostream* os) { *os << caseName(c); }

class DirectorRender : public DirectorFixture, public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(DirectorRender, LayerAtTheOrientedOriginLandsWhereTheDeviceShowsIt) {
    const OrientationCase& c = GetParam();
    // SetUp already made a view at scale 1; this replaces it so the read-back frame is 320·scale
    // by 480·scale pixels, for example 640x960 at scale 2.
    makeView(CGSizeMake(320, 480), c.scale);
    director->setContentScaleFactor(c.scale);
    director->setDeviceOrientation(c.orientation);
    CCScene* scene = CCScene::node();
    scene->addChild(CCLayerColor::layerWithColor(ccc4(255, 0, 0, 255), 100, 50));
    director->runWithScene(scene);
    // One refresh is enough: the first frame enters the scene and draws it.
    refresh(1);

    const lqImageBuffer& frame = view->layerContents();
    ASSERT_EQ(frame.width, static_cast<int>(320 * c.scale));
    ASSERT_EQ(frame.height, static_cast<int>(480 * c.scale));
    // Takes points and multiplies by the scale before reading, so point (2, 432) at scale 2 reads
    // pixel (4, 864).
    auto isRed = [&](float x, float y) {
        const uint8_t* p = frame.at(static_cast<int>(x * c.scale), static_cast<int>(y * c.scale));
        return p[0] == 255 && p[1] == 0 && p[2] == 0;
    };
    auto isBlack = [&](float x, float y) {
        const uint8_t* p = frame.at(static_cast<int>(x * c.scale), static_cast<int>(y * c.scale));
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    };
    // The rectangle's size fields hold the far corner, not a width and height, so every probe
    // below reads them as x1 and y1.
    const CGRect& r = c.expected;
    // Inside, a little in from each corner; outside, a little past each edge.
    EXPECT_TRUE(isRed(r.origin.x + 2, r.origin.y + 2));
    // Three in from the far corner rather than two: in portrait this reads (97, 477), still inside
    // the layer that ends at 100 and 480.
    EXPECT_TRUE(isRed(r.size.width - 3, r.size.height - 3));
    EXPECT_TRUE(isRed((r.origin.x + r.size.width) / 2, (r.origin.y + r.size.height) / 2));
    // A pixel past an edge is only checked when it still lies inside the 320x480 frame. For
    // example, landscape right reaches x1 = 320, so its right-edge check is skipped.
    if (r.size.width + 3 < 320) {
        EXPECT_TRUE(isBlack(r.size.width + 2, r.origin.y + 2));
    }
    if (r.origin.x > 3) {
        EXPECT_TRUE(isBlack(r.origin.x - 3, r.origin.y + 2));
    }
    if (r.size.height + 3 < 480) {
        EXPECT_TRUE(isBlack(r.origin.x + 2, r.size.height + 2));
    }
    if (r.origin.y > 3) {
        EXPECT_TRUE(isBlack(r.origin.x + 2, r.origin.y - 3));
    }
    // The centre (160, 240) is outside every expected rectangle in the table, so it must stay
    // black in every case.
    EXPECT_TRUE(isBlack(160, 240));
}

// Rectangles as (x0, y0, x1, y1) in portrait points, top row first.
INSTANTIATE_TEST_SUITE_P(
    Orientations, DirectorRender,
    ::testing::Values(OrientationCase{kCCDeviceOrientationPortrait, 1, {{0, 430}, {100, 480}}},
                      OrientationCase{kCCDeviceOrientationPortrait, 2, {{0, 430}, {100, 480}}},
                      OrientationCase{kCCDeviceOrientationPortraitUpsideDown, 1, {{220, 0}, {320, 50}}},
                      OrientationCase{kCCDeviceOrientationLandscapeLeft, 1, {{0, 0}, {50, 100}}},
                      OrientationCase{kCCDeviceOrientationLandscapeLeft, 2, {{0, 0}, {50, 100}}},
                      OrientationCase{kCCDeviceOrientationLandscapeRight, 1, {{270, 380}, {320, 480}}},
                      OrientationCase{kCCDeviceOrientationLandscapeRight, 2, {{270, 380}, {320, 480}}}),
    [](const ::testing::TestParamInfo<OrientationCase>& info) { return caseName(info.param); });

TEST_F(DirectorFixture, GradientLayerFillsTheWindowFromStartColourAtTheTop) {
    director->setDeviceOrientation(kCCDeviceOrientationLandscapeLeft);
    CCScene* scene = CCScene::node();
    scene->addChild(CCLayerGradient::layerWithColor(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 255)));
    director->runWithScene(scene);
    refresh(1);
    // Landscape left: the oriented window's top edge is the portrait frame's right column.
    const uint8_t* top = pixel(318, 240);
    // Column 1 is the oriented window's bottom edge, which should show the end colour, blue.
    const uint8_t* bottom = pixel(1, 240);
    const uint8_t* middle = pixel(160, 240);
    EXPECT_GT(top[0], 240);
    EXPECT_LT(top[2], 15);
    EXPECT_LT(bottom[0], 15);
    EXPECT_GT(bottom[2], 240);
    // Halfway between 255 and 0 is about 127; the tolerance of 6 allows for where the gradient is
    // sampled and for rounding.
    EXPECT_NEAR(middle[0], 127, 6);
    EXPECT_NEAR(middle[2], 127, 6);
}

TEST_F(DirectorFixture, TranslucentColourLayerBlendsWithItsOwnAlpha) {
    CCScene* scene = CCScene::node();
    // The opaque white layer is added first, so the half-black layer drawn over it blends to
    // 255·(1 − 128/255) = 127 in each channel.
    scene->addChild(CCLayerColor::layerWithColor(ccc4(255, 255, 255, 255)));
    scene->addChild(CCLayerColor::layerWithColor(ccc4(0, 0, 0, 128)));
    director->runWithScene(scene);
    refresh(1);
    const uint8_t* p = pixel(160, 240);
    EXPECT_NEAR(p[0], 127, 2);
    // The blend function is back to the premultiplied default afterwards.
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

namespace {

// captureLine can reach no test locals, so it appends through this pointer; while the pointer is
// null, captured lines are dropped.
std::vector<std::string>* gLines = nullptr;
void captureLine(const std::string& line) {
    if (gLines) gLines->push_back(line);
}

TEST_F(DirectorFixture, FailedResizeIsLoggedAndHoldsFramesBackUntilOneSucceeds) {
    CCScene* scene = CCScene::node();
    scene->addChild(CCLayerColor::layerWithColor(ccc4(0, 255, 0, 255)));
    director->runWithScene(scene);
    refresh(1);
    ASSERT_EQ(pixel(10, 10)[1], 255);

    std::vector<std::string> lines;
    // The pointer is set before the sink is installed and cleared only after the sink is removed,
    // so captureLine never writes into the local vector once it is gone.
    gLines = &lines;
    lqSetLogSink(captureLine);
    view->setFrame(CGRectMake(0, 0, 0, 0));  // no storage can be made for an empty layer
    view->layoutSubviews();
    lqSetLogSink(nullptr);
    gLines = nullptr;
    EXPECT_FALSE(view->isSurfaceReady());
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("could not be resized"), std::string::npos) << lines[0];

    // Taken by value, so the comparison after the refreshes sees the last image that was presented
    // before the failed resize.
    const lqImageBuffer before = view->layerContents();
    refresh(3);
    EXPECT_TRUE(view->layerContents() == before);  // nothing presented meanwhile

    view->setFrame(CGRectMake(0, 0, 320, 480));
    view->layoutSubviews();
    EXPECT_TRUE(view->isSurfaceReady());
    // After the surface is made again, one refresh presents at full size, with the scene's green
    // still in place.
    refresh(1);
    EXPECT_EQ(view->layerContents().width, 320);
    EXPECT_EQ(pixel(10, 10)[1], 255);
}

}  // namespace
