#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSData.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIDevice.h"
#include "host/uikit/UIImage.h"
#include "host/uikit/lqImageBuffer.h"
#include "host/uikit/lqResources.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "support/memory_limit.h"
#include "support/regression_inputs.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A small image whose every pixel differs, with varied alpha.
lqImageBuffer pattern(int w, int h, bool opaque) {
    lqImageBuffer b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = b.at(x, y);
            p[0] = static_cast<uint8_t>(x * 37 + y);
            p[1] = static_cast<uint8_t>(y * 53 + 7);
            p[2] = static_cast<uint8_t>((x ^ y) * 11);
            p[3] = opaque ? 255 : static_cast<uint8_t>(40 + x * 20);
        }
    return b;
}

std::vector<uint8_t> encodeWithLibpng(const std::vector<uint8_t>& pixels, int w, int h, png_uint_32 format) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = format;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
    std::vector<uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
    out.resize(size);
    return out;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(lqWriteFileBytes(path, bytes));
}

TEST(ImageCodec, PngRoundTripKeepsEveryPixelAndStraightAlpha) {
    lqImageBuffer src = pattern(7, 5, false);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(lqEncodePNG(src, bytes));
    lqImageBuffer back;
    bool alpha = false;
    ASSERT_TRUE(lqDecodePNG(bytes.data(), bytes.size(), back, &alpha));
    EXPECT_TRUE(alpha);
    EXPECT_EQ(back, src);
}

TEST(ImageCodec, PngColourTypesDecodeToRgbaAndReportAlpha) {
    // Grey without alpha, grey with alpha and RGB: all come out as RGBA8.
    std::vector<uint8_t> grey = {0, 128, 255, 64};
    std::vector<uint8_t> greyAlpha = {10, 0, 200, 128, 30, 255, 90, 77};
    std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 250, 251, 252};
    struct Case {
        std::vector<uint8_t> bytes;
        bool alpha;
        std::vector<uint8_t> expect;
    };
    Case cases[] = {
        {encodeWithLibpng(grey, 2, 2, PNG_FORMAT_GRAY),
         false,
         {0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255, 64, 64, 64, 255}},
        {encodeWithLibpng(greyAlpha, 2, 2, PNG_FORMAT_GA),
         true,
         {10, 10, 10, 0, 200, 200, 200, 128, 30, 30, 30, 255, 90, 90, 90, 77}},
        {encodeWithLibpng(rgb, 2, 2, PNG_FORMAT_RGB),
         false,
         {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 250, 251, 252, 255}},
    };
    for (const Case& c : cases) {
        lqImageBuffer out;
        bool alpha = !c.alpha;
        ASSERT_TRUE(lqDecodeImage(c.bytes.data(), c.bytes.size(), out, &alpha));
        EXPECT_EQ(alpha, c.alpha);
        ASSERT_EQ(out.width, 2);
        ASSERT_EQ(out.height, 2);
        EXPECT_EQ(out.pixels, c.expect);
    }
}

TEST(ImageCodec, JpegDecodesOpaqueAndCloseToTheSource) {
    lqImageBuffer src(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = src.at(x, y);
            p[0] = x < 8 ? 220 : 20;  // two flat halves survive JPEG well
            p[1] = 90;
            p[2] = x < 8 ? 30 : 200;
            p[3] = 255;
        }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(lqEncodeJPEG(src, 0.95f, bytes));
    lqImageBuffer out;
    bool alpha = true;
    ASSERT_TRUE(lqDecodeImage(bytes.data(), bytes.size(), out, &alpha));
    EXPECT_FALSE(alpha);
    ASSERT_EQ(out.width, 16);
    ASSERT_EQ(out.height, 8);
    for (int y = 0; y < 8; ++y)
        for (int x : {2, 13}) {
            const uint8_t* a = src.at(x, y);
            const uint8_t* b = out.at(x, y);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 12) << x << "," << y;
            EXPECT_EQ(b[3], 255);
        }
}

TEST(ImageCodec, DamagedOrForeignDataIsRefusedWithAReason) {
    std::vector<uint8_t> png;
    ASSERT_TRUE(lqEncodePNG(pattern(32, 32, false), png));
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(lqEncodeJPEG(pattern(32, 32, true), 0.8f, jpeg));
    std::vector<std::vector<uint8_t>> bad = {
        {},
        {'G', 'I', 'F', '8', '9', 'a'},
        std::vector<uint8_t>(png.begin(), png.begin() + 8),               // signature only
        std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2),  // cut short
        std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20),            // header cut short
    };
    // A PNG whose header claims an enormous size.
    std::vector<uint8_t> huge = png;
    huge[16] = 0x7f;  // width's high byte
    bad.push_back(huge);
    for (size_t i = 0; i < bad.size(); ++i) {
        lqImageBuffer out;
        std::string why;
        EXPECT_FALSE(lqDecodeImage(bad[i].data(), bad[i].size(), out, nullptr, &why)) << i;
        EXPECT_FALSE(why.empty()) << i;
        EXPECT_TRUE(out.empty()) << i;
    }
}

// A grey baseline JPEG whose Huffman tables hold one one-bit code each (DC
// difference 0, end of block): every 8x8 block costs two bits, so `entropy`
// zero bytes carry 4 blocks each. An end marker follows when asked.
std::vector<uint8_t> tinyJpeg(uint16_t w, uint16_t h, size_t entropy, bool end) {
    std::vector<uint8_t> j = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    j.insert(j.end(), 64, 1);
    j.insert(j.end(), {0xFF, 0xC0, 0x00, 0x0B, 0x08, uint8_t(h >> 8), uint8_t(h), uint8_t(w >> 8), uint8_t(w), 0x01,
                       0x01, 0x11, 0x00});
    for (uint8_t tableClass : {0x00, 0x10}) {
        j.insert(j.end(), {0xFF, 0xC4, 0x00, 0x14, tableClass, 1});
        j.insert(j.end(), 15, 0);
        j.push_back(0x00);
    }
    j.insert(j.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
    j.insert(j.end(), entropy, 0);
    if (end) j.insert(j.end(), {0xFF, 0xD9});
    return j;
}

// A real PNG with its header's size changed (and its checksum made right).
std::vector<uint8_t> pngClaiming(uint32_t w, uint32_t h) {
    std::vector<uint8_t> png;
    EXPECT_TRUE(lqEncodePNG(pattern(8, 8, false), png));
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = uint8_t(w >> (24 - 8 * i));
        png[20 + i] = uint8_t(h >> (24 - 8 * i));
    }
    uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i) png[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

// A file cannot promise more pixels than its bytes can carry: such headers are
// refused before anything is allocated for them (a 142-byte JPEG once came out
// as a 15112 x 11817 picture after seconds and 700 MB), and data that ends
// before the picture does fails the decode.
TEST(ImageCodec, PicturesTheirFileCannotHoldAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;  // null: decodes
    } cases[] = {
        {"jpeg claiming 15112 x 11817", tinyJpeg(15112, 11817, 4, false), "more pixels than its file can hold"},
        {"jpeg with half its data, no end", tinyJpeg(64, 64, 8, false), "JPEG"},
        {"jpeg with half its data, then its end", tinyJpeg(64, 64, 8, true), "JPEG"},
        {"jpeg with all its data", tinyJpeg(64, 64, 16, true), nullptr},
        {"flat jpeg near the bound", tinyJpeg(256, 256, 256, true), nullptr},
        {"png claiming 16000 x 16000", pngClaiming(16000, 16000), "more pixels than its file can hold"},
        // Arithmetic coding has no such bound (a progressive one asked for 512 MB from 25 bytes).
        {"arithmetic-coded jpeg",
         [] {
             auto j = tinyJpeg(64, 64, 16, true);
             j[72] = 0xC9;
             return j;
         }(),
         "arithmetic-coded JPEG is not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lqImageBuffer out;
        std::string why;
        bool ok = lqDecodeImage(c.bytes.data(), c.bytes.size(), out, nullptr, &why);
        if (!c.reason) {
            ASSERT_TRUE(ok) << why;
            EXPECT_EQ(out.at(out.width - 1, out.height - 1)[0], 128);  // DC 0 is mid grey
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_TRUE(out.empty());
    }

    // Flat pictures compress about as far as deflate can go; they still read.
    lqImageBuffer blank(2048, 2048);
    std::vector<uint8_t> png;
    ASSERT_TRUE(lqEncodePNG(blank, png));
    lqImageBuffer back;
    EXPECT_TRUE(lqDecodePNG(png.data(), png.size(), back)) << png.size();

    for (const auto& [name, bytes] : lqtest::regressionInputs("image")) {
        lqImageBuffer out;
        EXPECT_FALSE(lqDecodeImage(bytes.data(), bytes.size(), out)) << name;
    }
    EXPECT_GE(lqtest::regressionInputs("image").size(), 5u);
}

// Each side within its limit, more pixels than the total bound, and a file
// large enough for its rows (one bit a pixel): only the total bound stands
// between this header and a 1.6 GB picture.
lqtest::Bytes pngPastThePixelBound() {
    const uint32_t side = 20000;
    const size_t row = 1 + side / 8;  // the filter byte first
    lqtest::Bytes rows = lqtest::sampleBytes(24 * row);
    for (size_t at = 0; at < rows.size(); at += row) rows[at] = 0;
    return lqtest::pngBytes(side, side, 1, 0, lqtest::zlibBytes(rows));
}

TEST(ImageCodec, APictureOfTooManyPixelsIsRefusedBeforeAnythingIsAllocated) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const lqtest::Bytes built = pngPastThePixelBound();
    // Deflate gives at most 1032 bytes a byte: the file could carry every row.
    ASSERT_GE((built.size() + 1) * 1032, uint64_t(20000) * (1 + 20000 / 8));
    auto decodeWithLittleMemory = [](const lqtest::Bytes& png) {
        lqtest::limitDataGrowth(size_t(64) << 20);
        lqImageBuffer out;
        std::string why;
        bool ok = lqDecodeImage(png.data(), png.size(), out, nullptr, &why);
        std::_Exit(ok ? 2 : why.find("too large") == std::string::npos ? 1 : 0);
    };
    EXPECT_EXIT(decodeWithLittleMemory(built), ::testing::ExitedWithCode(0), "");
    // The same picture kept for the fuzz replays.
    for (const auto& [name, bytes] : lqtest::regressionInputs("image")) {
        if (name == "claims-20000x20000-within-its-file.png") {
            EXPECT_EXIT(decodeWithLittleMemory(bytes), ::testing::ExitedWithCode(0), "") << name;
        }
    }
}

// A flat colour (the best case for compression) written by libjpeg with the
// given luma sampling and, when asked, progressive scans and optimal tables.
std::vector<uint8_t> flatJpeg(int w, int h, int lumaH, int lumaV, bool progressive) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    c.comp_info[0].h_samp_factor = lumaH;
    c.comp_info[0].v_samp_factor = lumaV;
    c.optimize_coding = TRUE;
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3, 90);
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(mem, mem + size);
    std::free(mem);
    return out;
}

// The size bound must never refuse a whole file, however far it compresses.
TEST(ImageCodec, FlatJpegsOfEverySamplingAndScanLayoutStillRead) {
    const std::pair<int, int> samplings[] = {{1, 1}, {2, 1}, {2, 2}, {4, 2}};  // luma h x v; chroma 1 x 1
    for (auto [h, v] : samplings)
        for (bool progressive : {false, true}) {
            SCOPED_TRACE(testing::Message() << h << "x" << v << (progressive ? " progressive" : ""));
            std::vector<uint8_t> jpeg = flatJpeg(1024, 768, h, v, progressive);
            lqImageBuffer out;
            std::string why;
            ASSERT_TRUE(lqDecodeJPEG(jpeg.data(), jpeg.size(), out, &why)) << why << " (" << jpeg.size() << " bytes)";
            EXPECT_EQ(out.width, 1024);
            EXPECT_EQ(out.height, 768);
        }
}

TEST(ImageCodec, FromRgbaTurnsBottomUpRowsOver) {
    const uint8_t rows[] = {1, 1, 1, 1, 2, 2, 2, 2};  // 1 x 2, bottom row first
    lqImageBuffer top = lqImageBuffer::fromRGBA(rows, 1, 2, true);
    EXPECT_EQ(top.at(0, 0)[0], 2);
    EXPECT_EQ(top.at(0, 1)[0], 1);
    lqImageBuffer same = lqImageBuffer::fromRGBA(rows, 1, 2, false);
    EXPECT_EQ(same.at(0, 0)[0], 1);
}

class UIImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        lqSetResourceDirectory(dir_.path());
        UIImage::clearNamedImageCache();
    }
    void TearDown() override {
        lqSelectDeviceProfile("phone");
        lqSetResourceDirectory("");
        UIImage::clearNamedImageCache();
        UIImage::setNamedImageCacheBudget(UIImage::kDefaultNamedImageCacheBudget);
    }
    void writePng(const std::string& name, int w, int h) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(lqEncodePNG(pattern(w, h, false), bytes));
        writeFile(dir_.path() + "/" + name, bytes);
    }

    NSAutoreleasePool pool_;
    TempDir dir_;
};

TEST_F(UIImageTest, ScaleFollowsTheScreenAndTheHighResolutionMarker) {
    writePng("a.png", 8, 6);
    writePng("a@2x.png", 16, 12);
    writePng("b.png", 8, 6);  // no high-resolution variant
    struct Case {
        const char* profile;
        const char* file;
        int pixelsWide;
        float scale;
        CGSize points;
    };
    const Case cases[] = {
        {"phone", "a.png", 8, 1, {8, 6}},
        {"phone", "a@2x.png", 16, 1, {16, 12}},  // named explicitly on a scale-1 screen: its pixel size
        {"tablet", "a@2x.png", 16, 1, {16, 12}},
        {"phone-retina", "a.png", 16, 2, {8, 6}},  // the @2x variant is taken instead
        {"phone-retina", "a@2x.png", 16, 2, {8, 6}},
        {"phone-retina", "b.png", 8, 1, {8, 6}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(lqSelectDeviceProfile(c.profile));
        UIImage* img = UIImage::imageWithContentsOfFile(dir_.path() + "/" + c.file);
        ASSERT_NE(img, nullptr) << c.profile << " " << c.file;
        EXPECT_EQ(img->pixelsWide(), c.pixelsWide) << c.profile << " " << c.file;
        EXPECT_EQ(img->scale(), c.scale) << c.profile << " " << c.file;
        EXPECT_EQ(img->size(), c.points) << c.profile << " " << c.file;
        EXPECT_TRUE(img->hasAlpha());
    }
}

TEST_F(UIImageTest, NamedImagesFindTheHighResolutionFileAloneOnlyOnHighResolutionScreens) {
    writePng("only@2x.png", 8, 8);
    EXPECT_EQ(UIImage::imageNamed("only"), nullptr);
    ASSERT_TRUE(lqSelectDeviceProfile("phone-retina"));
    UIImage* img = UIImage::imageNamed("only");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->scale(), 2);
    EXPECT_EQ(img->size(), CGSizeMake(4, 4));
}

TEST_F(UIImageTest, MissingAndUndecodableFilesGiveNull) {
    writeFile(dir_.path() + "/junk.png", {'n', 'o', 'p', 'e'});
    EXPECT_EQ(UIImage::imageWithContentsOfFile(dir_.path() + "/absent.png"), nullptr);
    EXPECT_EQ(UIImage::imageWithContentsOfFile(dir_.path() + "/junk.png"), nullptr);
    EXPECT_EQ(UIImage::imageWithData(nullptr), nullptr);
    EXPECT_EQ(UIImage::imageNamed("absent"), nullptr);
    EXPECT_EQ(UIImage::imageNamed(""), nullptr);
}

TEST_F(UIImageTest, AMissingNamedImageIsLoggedOnce) {
    LogCapture log;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(UIImage::imageNamed("named-gone"), nullptr);
    EXPECT_EQ(log.count("named-gone.png"), 1u);
    EXPECT_EQ(log.all().size(), 1u);
}

TEST_F(UIImageTest, NamedImagesAreCachedUntilAMemoryWarningFindsThemUnused) {
    writePng("hint.png", 4, 4);
    writePng("other.png", 2, 2);
    UIImage* first = UIImage::imageNamed("hint");  // ".png" is implied
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(UIImage::imageNamed("hint.png"), first);
    Ref<UIImage> held = UIImage::imageNamed("other.png");
    pool_.drain();  // now only the cache holds "hint"

    // A changed file is not seen while the cached image lives.
    writePng("hint.png", 9, 9);
    UIImage* again = UIImage::imageNamed("hint");
    EXPECT_EQ(again->pixelsWide(), 4);
    pool_.drain();

    UIApplication* app = UIApplication::sharedApplication();
    app->lqLaunch();
    app->lqReceiveMemoryWarning();
    EXPECT_EQ(UIImage::imageNamed("hint")->pixelsWide(), 9);  // reloaded
    EXPECT_EQ(UIImage::imageNamed("other"), held.get());      // in use: kept
    app->lqTerminate();
    UIApplication::lqDestroySharedApplication();
}

// Pictures "p<i>" are told apart by width. Rewriting the files with new widths
// then shows which were still cached (old width) and which were dropped (read
// again: new width).
class NamedImageBudgetTest : public UIImageTest {
protected:
    void writePictures(int count, int widthBase) {
        for (int i = 1; i <= count; ++i) writePng(name(i), widthBase + i, 1);
    }
    static std::string name(int i) { return "p" + std::to_string(i) + ".png"; }
    static int width(int i) {
        UIImage* img = UIImage::imageNamed(name(i));
        return img ? img->pixelsWide() : -1;
    }
};

TEST_F(NamedImageBudgetTest, PastTheBudgetTheLeastRecentlyUsedImagesNobodyHoldsGo) {
    UIImage::setNamedImageCacheBudget(2);
    writePictures(5, 0);
    Ref<UIImage> held = UIImage::imageNamed(name(1));  // the oldest, but in use
    UIImage::imageNamed(name(2));
    UIImage::imageNamed(name(3));
    pool_.drain();
    UIImage::imageNamed(name(2));  // used again: 3 is now the least recently used
    pool_.drain();
    UIImage::imageNamed(name(4));  // 2 and 3 unheld: within the budget
    pool_.drain();
    UIImage::imageNamed(name(5));  // 2, 3 and 4 unheld: 3 goes
    pool_.drain();

    writePictures(5, 10);
    EXPECT_EQ(width(1), 1);
    EXPECT_EQ(width(2), 2);
    EXPECT_EQ(width(4), 4);
    EXPECT_EQ(width(5), 5);
    EXPECT_EQ(width(3), 13);  // last: every image is held by the pool now, so this load drops none
}

// The rolling scene holds the picture shown and steps one picture either way.
TEST_F(NamedImageBudgetTest, AStepEitherWayFindsThePictureJustLeftAndAMemoryWarningStillEmptiesTheRest) {
    UIImage::setNamedImageCacheBudget(1);
    writePictures(4, 0);
    Ref<UIImage> shown;
    for (int i = 1; i <= 4; ++i) {
        shown = UIImage::imageNamed(name(i));
        pool_.drain();
    }
    writePictures(4, 10);
    shown = UIImage::imageNamed(name(3));
    EXPECT_EQ(shown->pixelsWide(), 3);
    pool_.drain();
    shown = UIImage::imageNamed(name(4));
    EXPECT_EQ(shown->pixelsWide(), 4);
    pool_.drain();

    UIApplication* app = UIApplication::sharedApplication();
    app->lqLaunch();
    app->lqReceiveMemoryWarning();
    EXPECT_EQ(width(3), 13);  // within the budget, but nobody held it
    EXPECT_EQ(width(4), 4);   // shown: kept
    app->lqTerminate();
    UIApplication::lqDestroySharedApplication();
}

TEST_F(UIImageTest, PngRepresentationDecodesToTheSamePixels) {
    lqImageBuffer src = pattern(5, 3, false);
    UIImage* img = UIImage::imageWithBuffer(src);
    NSData* png = UIImagePNGRepresentation(img);
    ASSERT_NE(png, nullptr);
    UIImage* back = UIImage::imageWithData(png);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->buffer(), src);
    EXPECT_NE(UIImageJPEGRepresentation(img, 0.5f), nullptr);
    EXPECT_EQ(UIImagePNGRepresentation(nullptr), nullptr);
}

}  // namespace
