// Render textures through the director's GL view: sizes, the framebuffer and
// GL state around begin/end, read-back in every form, saving, and the child
// sprite showing the picture upright. Set LQ_TEST_SHOTS to a directory to
// look at the pictures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "director_fixture.h"
#include "engine/core/CCLayer.h"
#include "engine/core/CCScene.h"
#include "engine/render/CCRenderTexture.h"
#include "engine/sprites/CCSprite.h"
#include "engine/support/CGPointExtension.h"
#include "host/eagl/glext.h"
#include "host/foundation/NSData.h"
#include "host/foundation/NSException.h"
#include "host/foundation/NSUserDefaults.h"
#include "host/uikit/UIImage.h"
#include "resource_fixture.h"
#include "sprite_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace lqtest;
namespace fs = std::filesystem;

// A fully clear pixel. The raw and PNG read-backs keep alpha 0 for the undrawn top half of
// halfRed.
const RGBA kTransparent{0, 0, 0, 0};

// Each test gets its own scratch directory. The engine's config directory points at its "saves"
// subfolder, which SetUp names but never creates, so tests can check that saving leaves it absent.
class RenderTextureTest : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        dir_ = tmp_.path();
        // A fatal failure here keeps the test body from running on an empty path.
        ASSERT_FALSE(dir_.empty());
        saveDir_ = dir_ + "/saves";
        lqSetConfigDirectory(saveDir_);
    }
    void TearDown() override {
        // Cleared before the director is torn down, so the setting does not carry into later tests
        // in the same process.
        lqSetConfigDirectory("");
        DirectorFixture::TearDown();
    }

    // A 64 x 32 point render texture holding a red bottom half and a
    // transparent top half.
    CCRenderTexture* halfRed() {
        // The layer is 64 x 16 at the origin. In GL's y-up space it fills the bottom 16 of the 32
        // rows. Read back top row first, rows 16..31 are red and rows 0..15 keep the transparent
        // clear.
        CCRenderTexture* rt = CCRenderTexture::renderTextureWithWidth(64, 32);
        rt->clear(0, 0, 0, 0);
        // visit must come between begin and end so the layer draws into the texture's framebuffer
        // and not the window.
        rt->begin();
        CCLayerColor::layerWithColor(ccc4(255, 0, 0, 255), 64, 16)->visit();
        rt->end();
        return rt;
    }

    static GLint boundFramebuffer() {
        // A start value of -1 shows whether the query wrote anything. Tests compare the result
        // against the binding seen before a render texture existed.
        GLint fbo = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &fbo);
        return fbo;
    }

    TempDir tmp_;
    std::string dir_, saveDir_;
};

// The pixel size is points times the scale. Storage is the next power of two at or above each
// pixel side. For example, 100 x 50 at scale 2 gives 200 x 100 pixels stored in 256 x 128, and 64
// x 64 stays as it is.
TEST_F(RenderTextureTest, PixelSizeFollowsTheContentScaleAndStorageIsAPowerOfTwo) {
    const struct {
        float scale;
        int w, h, pixelsW, pixelsH, storeW, storeH;
    } cases[] = {{1, 100, 50, 100, 50, 128, 64}, {2, 100, 50, 200, 100, 256, 128}, {1, 64, 64, 64, 64, 64, 64}};
    for (const auto& c : cases) {
        // Each case gets a new view, and the director's factor is set to match, so each size is
        // computed under that case's scale alone.
        makeView(CGSizeMake(320, 480), c.scale);
        director->setContentScaleFactor(c.scale);
        CCRenderTexture* rt = CCRenderTexture::renderTextureWithWidth(c.w, c.h);
        ASSERT_NE(rt, nullptr);
        CCTexture2D* tex = rt->sprite()->texture();
        EXPECT_EQ(tex->contentSizeInPixels().width, c.pixelsW);
        EXPECT_EQ(tex->contentSizeInPixels().height, c.pixelsH);
        EXPECT_EQ(tex->pixelsWide(), static_cast<uint32_t>(c.storeW));
        EXPECT_EQ(tex->pixelsHigh(), static_cast<uint32_t>(c.storeH));
        EXPECT_EQ(rt->pixelFormat(), kCCPixelFormatRGBA8888);
    }
}

TEST_F(RenderTextureTest, ChildSpriteHoldsTheTextureAndShowsItUpsideDown) {
    CCRenderTexture* rt = CCRenderTexture::renderTextureWithWidth(32, 32);
    ASSERT_EQ(rt->children()->count(), 1u);
    EXPECT_EQ(rt->children()->objectAtIndex(0), rt->sprite());
    // A Y scale of -1 flips the sprite to make up for the framebuffer's bottom-up rows. The
    // captured-scene test checks that it comes out upright on screen.
    EXPECT_EQ(rt->sprite()->scaleY(), -1);
    // This is premultiplied-alpha blending, matching the premultiplied colours the engine draws
    // into the texture.
    EXPECT_EQ(rt->sprite()->blendFunc(), (_ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(rt->sprite()->texture()->retainCount(), 1u);
    EXPECT_NE(rt->fbo(), 0u);
}

TEST_F(RenderTextureTest, BeginAndEndPutTheFramebufferViewportAndClearColourBack) {
    GLint before = boundFramebuffer();
    // A distinctive clear colour, so if clear() left its own colour set, the GL_COLOR_CLEAR_VALUE
    // check below would catch it.
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    CCRenderTexture* rt = CCRenderTexture::renderTextureWithWidth(40, 20);
    EXPECT_EQ(boundFramebuffer(), before);

    rt->begin();
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(rt->fbo()));
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    // Between begin and end the viewport is the texture's pixel size, 40 x 20, not the 320 x 480
    // window.
    EXPECT_EQ(vp[2], 40);
    EXPECT_EQ(vp[3], 20);
    rt->end();

    // clear() is called outside begin/end, so it must bind, clear and unbind on its own.
    rt->clear(1, 0, 1, 1);
    EXPECT_EQ(boundFramebuffer(), before);
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 320);
    EXPECT_EQ(vp[3], 480);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.25f);
    EXPECT_FLOAT_EQ(clear[1], 0.5f);
    EXPECT_FLOAT_EQ(clear[2], 0.75f);
    // The clear reached the texture.
    NSData* raw = rt->getUIImageAsDataFromBuffer(kCCSaveFormatRaw);
    ASSERT_NE(raw, nullptr);
    // A tolerance of 0: the clear colour (1, 0, 1, 1) must read back as exactly 255, 0, 255, 255.
    EXPECT_TRUE(colourNear(raw->bytes(), {255, 0, 255, 255}, 0));
}

TEST_F(RenderTextureTest, RawReadBackIsExactlyTheContentTopRowFirst) {
    CCRenderTexture* rt = halfRed();
    NSData* raw = rt->getUIImageAsDataFromBuffer(kCCSaveFormatRaw);
    ASSERT_NE(raw, nullptr);
    // 64 * 32 pixels at 4 bytes each is 8192 bytes, with no padding or header.
    ASSERT_EQ(raw->length(), 64u * 32u * 4u);
    // Row y counts from the top, at byte offset (y*64 + x)*4. For example, (63, 31) is the last
    // pixel, in the red half.
    auto at = [&](int x, int y) { return raw->bytes() + (static_cast<size_t>(y) * 64 + x) * 4; };
    EXPECT_TRUE(colourNear(at(0, 0), kTransparent, 0));
    EXPECT_TRUE(colourNear(at(63, 15), kTransparent, 0));
    EXPECT_TRUE(colourNear(at(0, 16), kRed, 0));
    EXPECT_TRUE(colourNear(at(63, 31), kRed, 0));
}

TEST_F(RenderTextureTest, EncodedReadBackDecodesUpright) {
    CCRenderTexture* rt = halfRed();
    // PNG keeps the transparency; JPEG (any value but PNG and raw) shows it as black.
    for (CCSaveFormat format : {kCCSaveFormatPNG, kCCSaveFormatJPEG, 7}) {
        NSData* data = rt->getUIImageAsDataFromBuffer(format);
        ASSERT_NE(data, nullptr) << format;
        // The format is told by the leading bytes: 0x89 'P' for PNG and FF D8 for JPEG. The length
        // checks keep the reads in bounds.
        bool png = data->length() > 4 && data->bytes()[0] == 0x89 && data->bytes()[1] == 'P';
        bool jpeg = data->length() > 2 && data->bytes()[0] == 0xFF && data->bytes()[1] == 0xD8;
        EXPECT_EQ(png, format == kCCSaveFormatPNG) << format;
        EXPECT_EQ(jpeg, format != kCCSaveFormatPNG) << format;
        lqImageBuffer img;
        ASSERT_TRUE(lqDecodeImage(data->bytes(), data->length(), img)) << format;
        EXPECT_EQ(img.width, 64);
        EXPECT_EQ(img.height, 32);
        // Decoded images are top row first, so y=28 lies in the red bottom half and y=4 in the
        // cleared top. JPEG is lossy, which is why it gets a tolerance of 6.
        EXPECT_TRUE(colourNear(img.at(32, 28), kRed, png ? 0 : 6)) << format;
        EXPECT_TRUE(colourNear(img.at(32, 4), png ? kTransparent : RGBA{0, 0, 0, 255}, png ? 0 : 6)) << format;
    }
    // The image form is not compressed, so exact colours are expected.
    UIImage* image = rt->getUIImageFromBuffer();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixelsWide(), 64);
    EXPECT_EQ(image->pixelsHigh(), 32);
    EXPECT_TRUE(colourNear(image->buffer().at(10, 30), kRed, 0));
    EXPECT_TRUE(colourNear(image->buffer().at(10, 1), kTransparent, 0));
}

TEST_F(RenderTextureTest, TranslucentContentIsSavedWithStraightColours) {
    CCRenderTexture* rt = CCRenderTexture::renderTextureWithWidth(16, 16);
    // Premultiplied, as the engine draws: (204, 102, 0) at half opacity.
    rt->clear(0.4f, 0.2f, 0, 0.5f);
    NSData* png = rt->getUIImageAsDataFromBuffer(kCCSaveFormatPNG);
    lqImageBuffer img;
    ASSERT_TRUE(lqDecodePNG(png->bytes(), png->length(), img));
    EXPECT_TRUE(colourNear(img.at(8, 8), {204, 102, 0, 128}, 2));
    UIImage* image = rt->getUIImageFromBuffer();
    EXPECT_TRUE(colourNear(image->buffer().at(8, 8), {204, 102, 0, 128}, 2));
    // JPEG shows it over black.
    NSData* jpeg = rt->getUIImageAsDataFromBuffer(kCCSaveFormatJPEG);
    ASSERT_TRUE(lqDecodeJPEG(jpeg->bytes(), jpeg->length(), img));
    // JPEG has no alpha, so the premultiplied values stand as seen over black: 102, 51, 0, opaque.
    EXPECT_TRUE(colourNear(img.at(8, 8), {102, 51, 0, 255}, 4));
}

TEST_F(RenderTextureTest, SavesPNGAndJPEGToAnAbsolutePathAsGiven) {
    CCRenderTexture* rt = halfRed();
    fs::create_directories(saveDir_);
    EXPECT_TRUE(rt->saveBuffer(saveDir_ + "/half.png", kCCSaveFormatPNG));
    // No format is given here, and the JPEG decode below confirms that the default writes JPEG.
    EXPECT_TRUE(rt->saveBuffer(saveDir_ + "/half.jpg"));
    lqImageBuffer png, jpg;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(lqReadFileBytes(saveDir_ + "/half.png", bytes));
    ASSERT_TRUE(lqDecodePNG(bytes.data(), bytes.size(), png));
    EXPECT_TRUE(colourNear(png.at(5, 30), kRed, 0));
    ASSERT_TRUE(lqReadFileBytes(saveDir_ + "/half.jpg", bytes));
    ASSERT_TRUE(lqDecodeJPEG(bytes.data(), bytes.size(), jpg));
    EXPECT_EQ(jpg.width, 64);
    // Nothing but the two files: the writes were atomic renames.
    EXPECT_EQ(std::distance(fs::directory_iterator(saveDir_), fs::directory_iterator()), 2);
}

TEST_F(RenderTextureTest, ARelativeNameIsAResourcesPathOrTheNameItself) {
    CCRenderTexture* rt = halfRed();
    std::string resources = dir_ + "/res", work = dir_ + "/work";
    fs::create_directories(resources + "/shots");
    fs::create_directories(work);
    // These three bytes only need to exist so that the name resolves into the resource directory.
    ASSERT_TRUE(lqWriteFileBytes(resources + "/shots/old.png", {1, 2, 3}));
    ResourceDir res(resources);
    // Changes into work and restores the previous directory when the scope ends, even if an ASSERT
    // returns early.
    struct Cwd {
        std::string was = fs::current_path().string();
        explicit Cwd(const std::string& to) { fs::current_path(to); }
        ~Cwd() { fs::current_path(was); }
    } cwd(work);

    // A resource of that name is overwritten where it lies.
    EXPECT_EQ(CCRenderTexture::savePathForName("shots/old.png"), resources + "/shots/old.png");
    EXPECT_TRUE(rt->saveBuffer("shots/old.png", kCCSaveFormatPNG));
    lqImageBuffer png;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(lqReadFileBytes(resources + "/shots/old.png", bytes));
    ASSERT_TRUE(lqDecodePNG(bytes.data(), bytes.size(), png));
    EXPECT_TRUE(colourNear(png.at(5, 30), kRed, 0));

    // Any other name is used as it is, from the working directory.
    EXPECT_EQ(CCRenderTexture::savePathForName("new.png"), "new.png");
    EXPECT_TRUE(rt->saveBuffer("new.png", kCCSaveFormatPNG));
    EXPECT_TRUE(fs::exists(work + "/new.png"));
    EXPECT_FALSE(fs::exists(resources + "/new.png"));
    // saveDir_ is still absent, so neither save went through the config directory.
    EXPECT_FALSE(fs::exists(saveDir_));  // the settings folder is not involved
}

TEST_F(RenderTextureTest, AnEmptyNameOrAFailedWriteAnswersNo) {
    CCRenderTexture* rt = halfRed();
    LogCapture log;
    EXPECT_EQ(CCRenderTexture::savePathForName(""), "");
    EXPECT_FALSE(rt->saveBuffer("", kCCSaveFormatPNG));
    // The NUL sits at index 1 of the 7 characters. The name maps to an empty path rather than
    // being cut short to "a".
    EXPECT_EQ(CCRenderTexture::savePathForName(std::string("a\0b.png", 7)), "");
    // The length of 8 keeps the NUL inside the string. A write that stopped at the NUL would
    // create dir_/a, which the next check rules out.
    EXPECT_FALSE(rt->saveBuffer(dir_ + std::string("/a\0b.png", 8), kCCSaveFormatPNG));
    EXPECT_FALSE(fs::exists(dir_ + "/a"));
    // A directory that is not there is not made.
    EXPECT_FALSE(rt->saveBuffer(saveDir_ + "/x.png", kCCSaveFormatPNG));
    EXPECT_FALSE(fs::exists(saveDir_));
    // The place is taken by a directory.
    fs::create_directories(saveDir_ + "/x.png");
    EXPECT_FALSE(rt->saveBuffer(saveDir_ + "/x.png", kCCSaveFormatPNG));
}

// Each case must throw the "Render Texture" exception and leave the framebuffer binding as it was.
// The cases cover zero and negative sizes, a height of 1 << 20, and the A8 format.
TEST_F(RenderTextureTest, SizesOrFormatsWithoutAFramebufferRaise) {
    GLint before = boundFramebuffer();
    const struct {
        int w, h;
        CCPixelFormatCode format;
    } cases[] = {{0, 10, kCCPixelFormatRGBA8888},
                 {-5, 10, kCCPixelFormatRGBA8888},
                 {10, 1 << 20, kCCPixelFormatRGBA8888},
                 {16, 16, kCCPixelFormatA8}};
    for (const auto& c : cases) {
        try {
            CCRenderTexture::renderTextureWithWidth(c.w, c.h, c.format);
            ADD_FAILURE() << c.w << "x" << c.h << " format " << c.format << " made a render texture";
        } catch (const NSException& e) {
            EXPECT_EQ(e.name(), "Render Texture");
            EXPECT_EQ(e.reason(), "Could not attach texture to framebuffer");
        }
        EXPECT_EQ(boundFramebuffer(), before);
    }
    // RGB565 can back a framebuffer, so it succeeds and keeps its format.
    CCRenderTexture* rgb565 = CCRenderTexture::renderTextureWithWidth(16, 16, kCCPixelFormatRGB565);
    ASSERT_NE(rgb565, nullptr);
    EXPECT_EQ(rgb565->pixelFormat(), kCCPixelFormatRGB565);
}

TEST_F(RenderTextureTest, CapturedSceneShowsUprightThroughTheChildSprite) {
    // The quadrant picture drawn into a 64 x 64 render texture...
    CCRenderTexture* rt = CCRenderTexture::renderTextureWithWidth(64, 64);
    CCSprite* picture = CCSprite::spriteWithTexture(quadrantTexture(64, 64));
    // A centre of (32, 32) puts the 64 x 64 sprite exactly over the texture.
    picture->setPosition(ccp(32, 32));
    // This clears to transparent as part of begin, so no separate clear() is needed.
    rt->beginWithClear(0, 0, 0, 0);
    picture->visit();
    rt->end();
    EXPECT_TRUE(rt->saveBuffer(dir_ + "/quadrants.png", kCCSaveFormatPNG));
    lqImageBuffer saved;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(lqReadFileBytes(dir_ + "/quadrants.png", bytes));
    ASSERT_TRUE(lqDecodePNG(bytes.data(), bytes.size(), saved));
    saveShot(saved, "render_texture_quadrants");
    // The saved PNG is top row first, so (16, 16) is the upper-left quadrant, red as in the source
    // picture.
    EXPECT_TRUE(colourNear(saved.at(16, 16), kRed));
    EXPECT_TRUE(colourNear(saved.at(48, 16), kGreen));
    EXPECT_TRUE(colourNear(saved.at(16, 48), kBlue));
    EXPECT_TRUE(colourNear(saved.at(48, 48), kWhite));

    // ...and shown in a scene at the window's centre the right way up.
    CCScene* scene = CCScene::node();
    // The node sits at the window's middle, where its flipped sprite draws the picture upright.
    rt->setPosition(ccp(160, 240));
    scene->addChild(rt);
    director->runWithScene(scene);
    refresh(1);
    saveShot(view->layerContents(), "render_texture_in_scene");
    // Offsets are in points with y up, turned into window rows counted from the top, so +16 in y
    // is above the centre.
    auto at = [&](float dx, float dy) { return pixel(static_cast<int>(160 + dx), static_cast<int>(240 - dy)); };
    EXPECT_TRUE(colourNear(at(-16, 16), kRed));
    EXPECT_TRUE(colourNear(at(16, 16), kGreen));
    EXPECT_TRUE(colourNear(at(-16, -16), kBlue));
    EXPECT_TRUE(colourNear(at(16, -16), kWhite));
    // 40 points right is past the 32-point half width, on the opaque black background.
    EXPECT_TRUE(colourNear(at(40, 0), {0, 0, 0, 255}));
}

}  // namespace
