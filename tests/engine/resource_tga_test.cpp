/*
 * Exercises the TGA reader on uncompressed and run-length pixel data. It checks the swap from
 * stored BGR to RGB, the row turnover for top-first images, grey and 32-bit depths, and the status
 * codes left in the record when a file is refused, cut short or claims more pixels than it can
 * hold. Each test writes a header and body built by the fixture helpers to a temporary file, then
 * loads it through a small owner that destroys the record on scope exit. Memory-limit cases run in
 * a child process, so an oversized allocation ends only that process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/support/TGAlib.h"
#include "resource_fixture.h"
#include "support/memory_limit.h"
#include "support/regression_inputs.h"

using namespace lqtest;

namespace {

// Owns one loaded record; it is destroyed on scope exit whether the load succeeded or not.
struct TGA {
    sImageTGA* info;
    explicit TGA(const std::string& path) : info(tgaLoad(path.c_str())) {}
    ~TGA() { tgaDestroy(info); }
    Bytes pixels() const {
        // Pixel count times bytes per pixel, e.g. 2 * 2 * 3 = 12 for a 2 by 2 image at 24 bits;
        // width is widened first so the product is computed in size_t.
        size_t n = static_cast<size_t>(info->width) * info->height * (info->bitsPerPixel / 8);
        // A refused load has no pixels, so an empty vector is returned instead of reading through
        // null.
        return info->pixels ? Bytes(info->pixels, info->pixels + n) : Bytes();
    }
};

class ResourceTGATest : public ::testing::Test {
protected:
    // Every test reuses the name t.tga, so each write replaces the previous file.
    std::string write(const TGAFields& fields, const Bytes& body) { return dir.write("t.tga", tgaBytes(fields, body)); }
    TempDir dir;
};

// Rows as stored: B, G, R per pixel.
const Bytes kBGR2x2 = {1, 2, 3, 4,  5,  6,  //
                       7, 8, 9, 10, 11, 12};

TEST_F(ResourceTGATest, TrueColourPixelsComeBackAsRGB) {
    // Default fields describe a 2 by 2, 24-bit, type 2 image, as the checks below confirm.
    TGA t(write({}, kBGR2x2));
    ASSERT_NE(t.info, nullptr);
    EXPECT_EQ(t.info->status, kTGAStatusOK);
    EXPECT_EQ(t.info->imageType, 2);
    EXPECT_EQ(t.info->bitsPerPixel, 24);
    EXPECT_EQ(t.info->width, 2);
    EXPECT_EQ(t.info->height, 2);
    // needsFlip stays 0 here and in the top-first case, so any turnover happens inside the loader.
    EXPECT_EQ(t.info->needsFlip, 0);
    // Each stored B, G, R triple is reversed: 1, 2, 3 becomes 3, 2, 1.
    EXPECT_EQ(t.pixels(), (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
}

TEST_F(ResourceTGATest, TopFirstRowsAreTurnedOver) {
    TGAFields fields;
    fields.height = 3;
    fields.width = 1;
    // Descriptor bit 0x20 marks the first stored row as the top one.
    fields.descriptor = 0x20;
    TGA t(write(fields, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(t.info->status, kTGAStatusOK);
    EXPECT_EQ(t.info->needsFlip, 0);
    // The first row in the file is the last row of the buffer.
    EXPECT_EQ(t.pixels(), (Bytes{9, 8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST_F(ResourceTGATest, GreyAndAlphaDepths) {
    TGAFields grey;
    grey.type = 3;
    grey.bitsPerPixel = 8;
    // Four 8-bit grey values at the default 2 by 2 size come back exactly as stored, with no
    // channel swap.
    TGA g(write(grey, {10, 20, 30, 40}));
    EXPECT_EQ(g.info->status, kTGAStatusOK);
    EXPECT_EQ(g.pixels(), (Bytes{10, 20, 30, 40}));

    TGAFields rgba;
    rgba.width = 1;
    rgba.height = 1;
    rgba.bitsPerPixel = 32;
    TGA a(write(rgba, {1, 2, 3, 4}));
    // In a 32-bit pixel only the first three bytes are reversed and alpha stays last: 1, 2, 3, 4
    // becomes 3, 2, 1, 4.
    EXPECT_EQ(a.pixels(), (Bytes{3, 2, 1, 4}));
}

TEST_F(ResourceTGATest, RunLengthPacketsExpand) {
    TGAFields fields;
    fields.type = 10;
    fields.width = 3;
    fields.height = 2;
    // A repeat packet of 4 (0x83), then a raw packet of 2 (0x01).
    Bytes body = {0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9};
    TGA t(write(fields, body));
    EXPECT_EQ(t.info->status, kTGAStatusOK);
    // The repeat packet writes 3, 2, 1 four times and the raw packet copies two more pixels, six
    // in all for 3 by 2.
    EXPECT_EQ(t.pixels(), (Bytes{3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7}));
}

TEST_F(ResourceTGATest, TheImageIdFieldIsNotReadAsPixels) {
    TGAFields fields;
    // The 5-byte id field sits between header and pixels and must be skipped; the result matches
    // the case without it.
    fields.idLength = 5;
    TGA t(write(fields, kBGR2x2));
    EXPECT_EQ(t.info->status, kTGAStatusOK);
    EXPECT_EQ(t.pixels(), (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
}

TEST_F(ResourceTGATest, RefusedFilesCarryAStatusAndNoPixels) {
    LogCapture log;
    auto header = [](uint8_t type, int16_t w, int16_t h, uint8_t bpp) {
        TGAFields s;
        s.type = type;
        s.width = w;
        s.height = h;
        s.bitsPerPixel = bpp;
        return s;
    };
    struct Case {
        const char* what;
        TGAFields fields;
        int32_t status;
    } cases[] = {
        {"colour-mapped", header(1, 2, 2, 8), kTGAStatusIndexedColor},
        {"unknown type", header(9, 2, 2, 8), kTGAStatusUnsupportedType},
        {"odd depth", header(2, 2, 2, 15), kTGAStatusUnsupportedType},
        {"depth above 32", header(2, 2, 2, 40), kTGAStatusUnsupportedType},
        {"zero depth", header(2, 2, 2, 0), kTGAStatusUnsupportedType},
        {"negative width", header(2, -2, 2, 24), kTGAStatusUnsupportedType},
        {"zero height", header(2, 2, 0, 24), kTGAStatusUnsupportedType},
    };
    for (const Case& c : cases) {
        // A zeroed 64-byte body is large enough for every case, so each refusal comes from the
        // header and not from a short file.
        TGA t(write(c.fields, Bytes(64, 0)));
        ASSERT_NE(t.info, nullptr);
        EXPECT_EQ(t.info->status, c.status) << c.what;
        EXPECT_EQ(t.info->pixels, nullptr) << c.what;
    }
    TGA missing(dir.file("missing.tga"));
    EXPECT_EQ(missing.info->status, kTGAStatusOpenFailed);
    EXPECT_EQ(missing.info->pixels, nullptr);
    // tgaDestroy is expected to accept a null record.
    tgaDestroy(nullptr);
}

// Loads in a child process allowed 64 MB more data; exits with the status.
void loadWithLittleMemory(const std::string& path) {
    // 64 shifted left by 20 is 64 MiB: enough for the 256 by 256 image below, far too little for
    // the requests these headers make.
    limitDataGrowth(size_t(64) << 20);
    sImageTGA* info = tgaLoad(path.c_str());
    // _Exit ends the child at once without running destructors; 99 marks a null record, a value no
    // expected status has.
    std::_Exit(info ? info->status : 99);
}

// The header's size is weighed against what the file can hold before any
// allocation: a 49-byte file once asked for 2.8 GB, and run-length data
// filled a buffer far beyond what its packets could ever cover.
TEST_F(ResourceTGATest, HeadersPromisingMoreThanTheFileHoldsAllocateNothing) {
    // The threadsafe style re-runs the test binary for each death test instead of forking the
    // running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LogCapture log;
    TGAFields huge;
    huge.width = 32767;
    // 32767 * 22000 * 4 bytes is about 2.9 GB, against a body of 31 bytes.
    huge.height = 22000;
    huge.bitsPerPixel = 32;
    TGAFields hugeRLE = huge;
    hugeRLE.type = 10;
    hugeRLE.height = 32767;
    Bytes runs;
    // 200000 packets of 128 pixels cover 25.6 million pixels, far below the 32767 by 32767 the
    // header claims.
    for (int i = 0; i < 200000; ++i) runs.insert(runs.end(), {0xFF, 1, 2, 3, 4});  // 1 MB of 128-pixel runs
    struct Case {
        const char* what;
        Bytes file;
        int32_t status;
    } cases[] = {
        {"stored pixels", tgaBytes(huge, Bytes(31, 0)), kTGAStatusReadFailed},
        {"run-length packets", tgaBytes(hugeRLE, runs), kTGAStatusReadFailed},
    };
    for (const Case& c : cases) {
        std::string path = dir.write("big.tga", c.file);
        EXPECT_EXIT(loadWithLittleMemory(path), ::testing::ExitedWithCode(c.status), "") << c.what;
    }
    // Every stored regression input for this reader must be refused as a read failure under the
    // same limit.
    for (const auto& [name, bytes] : lqtest::regressionInputs("tga")) {
        std::string path = dir.write("kept.tga", bytes);
        EXPECT_EXIT(loadWithLittleMemory(path), ::testing::ExitedWithCode(kTGAStatusReadFailed), "") << name;
    }
    // At least two stored inputs must exist, so the loop above cannot pass without checking
    // anything.
    EXPECT_GE(lqtest::regressionInputs("tga").size(), 2u);

    // Exactly as many pixels as the packets can give still load.
    TGAFields full;
    full.type = 10;
    full.width = 256;
    full.height = 256;
    full.bitsPerPixel = 32;
    Bytes packets;
    // 512 packets of 128 pixels give 65536 pixels, exactly 256 * 256, so the image is fully
    // covered.
    for (int i = 0; i < 512; ++i) packets.insert(packets.end(), {0xFF, 1, 2, 3, 4});
    TGA t(write(full, packets));
    EXPECT_EQ(t.info->status, kTGAStatusOK);
    EXPECT_EQ(t.pixels().size(), size_t(256) * 256 * 4);
}

TEST_F(ResourceTGATest, EveryTruncationIsAReadFailure) {
    LogCapture log;
    TGAFields rle;
    rle.type = 10;
    rle.width = 3;
    rle.height = 2;
    const Bytes files[] = {tgaBytes({}, kBGR2x2), tgaBytes(rle, {0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9})};
    for (const Bytes& full : files) {
        // Every prefix, from zero bytes to one short of the whole file, must fail; this covers
        // cuts in the header and in the pixel data.
        for (size_t len = 0; len < full.size(); ++len) {
            TGA t(dir.write("cut.tga", Bytes(full.begin(), full.begin() + static_cast<long>(len))));
            EXPECT_EQ(t.info->status, kTGAStatusReadFailed) << "length " << len;
            EXPECT_EQ(t.info->pixels, nullptr) << "length " << len;
        }
    }
    // At least one of these failures is logged with the phrase "cut short".
    EXPECT_TRUE(log.contains("cut short"));
}

}  // namespace
