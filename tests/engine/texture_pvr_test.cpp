/*
 * Checks how CCTexturePVR reads PVR file images: which mipmap levels it cuts from the data, which
 * headers and truncations it refuses, which pixel formats it uploads with which texels, and when
 * the GL texture outlives the object. Headers are built with header() and serialized by pvrBytes.
 * They are then either given straight to unpackPVRData through levels(), which makes no GL upload,
 * or written to a temporary directory and opened through load(), which goes through the file
 * loader. Cases that depend on the device compare the result with the shared CCConfiguration
 * instead of expecting a fixed answer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/CCConfiguration.h"
#include "engine/textures/CCTexturePVR.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "resource_fixture.h"
#include "texture_fixture.h"

using namespace lqtest;

namespace {

// Builds on GLTest, whose SetUp runs first here, so the configuration is fetched only after the
// base set-up.
class TexturePVRTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        conf = CCConfiguration::sharedConfiguration();
    }

    // Levels cut from a file image, without GL.
    std::vector<uint32_t> levels(const PVRFields& fields, const Bytes& body, bool* ok = nullptr) {
        // The init lambda does nothing and reports success, so the object starts with no texture.
        // unpackPVRData alone then fills its level table, and the level lengths are copied out
        // before release frees the object.
        Bytes file = pvrBytes(fields, body);
        CCTexturePVR* pvr = lqAllocInit<CCTexturePVR>([](CCTexturePVR*) { return true; });
        bool unpacked = pvr->unpackPVRData(file.data(), file.size());
        // ok is written only when the caller passes a pointer; the lengths are returned either
        // way.
        if (ok) *ok = unpacked;
        std::vector<uint32_t> lens;
        for (int i = 0; i < pvr->numberOfMipmaps(); ++i) lens.push_back(pvr->mipmap(i).len);
        pvr->release();
        return lens;
    }

    CCTexturePVR* load(const std::string& name, const Bytes& bytes) {
        // Writes the bytes under name in the temporary directory and opens the written path, so
        // the extension in name decides how the loader treats the file, as the .gz and .ccz cases
        // show.
        return CCTexturePVR::pvrTextureWithContentsOfFile(dir.write(name, bytes));
    }

    // Holds autoreleased results, such as the textures returned by load, which the tests never
    // release themselves.
    NSAutoreleasePool pool;
    TempDir dir;
    // Queried by the tests whose outcome depends on device support for NPOT, PVRTC or BGRA.
    CCConfiguration* conf = nullptr;
};

// Only size and pixel type are set; every other field keeps its PVRFields default, and tests
// override those one at a time.
PVRFields header(uint32_t w, uint32_t h, uint32_t type) {
    PVRFields s;
    s.width = w;
    s.height = h;
    s.pixelType = type;
    return s;
}

// For PVRTC 4 bits each 4 x 4 block takes 8 bytes, so 256 x 256 is 64 x 64 blocks, or 32768 bytes.
// From 8 x 8 down the count is held at 2 x 2 blocks, or 32 bytes, and 32768+8192+2048+512+128+4*32
// = 43776. RGBA8888 64 x 32 is 64*32*4 = 8192 bytes, and 32 x 16 is 2048.
TEST_F(TexturePVRTest, LevelsFollowTheDataLength) {
    // PVRTC 4 bits, 256 x 256, full chain: block counts stop at 2 x 2.
    EXPECT_EQ(levels(header(256, 256, 25), Bytes(43776)),
              (std::vector<uint32_t>{32768, 8192, 2048, 512, 128, 32, 32, 32, 32}));
    // PVRTC 2 bits: 8 x 4 blocks.
    EXPECT_EQ(levels(header(64, 64, 24), Bytes(1024 + 256 + 64)), (std::vector<uint32_t>{1024, 256, 64}));
    // RGBA8888 64 x 32, two levels.
    EXPECT_EQ(levels(header(64, 32, 18), Bytes(8192 + 2048)), (std::vector<uint32_t>{8192, 2048}));
    // Data ending inside a level gives a last level of the bytes left.
    EXPECT_EQ(levels(header(64, 32, 18), Bytes(8192 + 100)), (std::vector<uint32_t>{8192, 100}));
    // The mipmap count word is not consulted.
    PVRFields counted = header(64, 32, 18);
    // Asks for more levels than the data holds; only one comes back, so the data length alone ends
    // the chain.
    counted.mipmapCount = 6;
    EXPECT_EQ(levels(counted, Bytes(8192)), (std::vector<uint32_t>{8192}));
    // No data: accepted, no levels.
    bool ok = false;
    // An empty body unpacks with ok set, so having no levels counts as success here, unlike the
    // refusals below.
    EXPECT_TRUE(levels(header(64, 32, 18), {}, &ok).empty());
    EXPECT_TRUE(ok);
}

// Each case builds one bad header that unpackPVRData must reject. Two of the cases must also leave
// their own message in the log.
TEST_F(TexturePVRTest, RefusesWhatTheHeaderGetsWrong) {
    LogCapture log;
    struct Case {
        const char* what;
        PVRFields fields;
        size_t body;
    } cases[] = {
        {"unknown pixel type", header(4, 4, 20), 64},
        {"data length beyond the file",
         [] {
             PVRFields s = header(4, 4, 18);
             // One byte more than the 64-byte body, so the stated length runs past the end of the
             // file.
             s.statedDataLength = 65;
             return s;
         }(),
         64},
        {"empty size with data", header(0, 4, 18), 64},
        // 1 x 1 levels take 16 bytes each: 17 of them overflow the level slots.
        {"more than 16 levels", header(1, 1, 18), 16 * 17},
    };
    // ok starts true, so only a false written by the unpack passes.
    for (const Case& c : cases) {
        bool ok = true;
        levels(c.fields, Bytes(c.body), &ok);
        EXPECT_FALSE(ok) << c.what;
    }
    // Each of the four tag bytes is altered on its own, so every byte of the tag has to be
    // checked.
    for (int byte = 0; byte < 4; ++byte) {
        PVRFields s = header(4, 4, 18);
        s.tag ^= 0x20u << (8 * byte);
        bool ok = true;
        levels(s, Bytes(64), &ok);
        EXPECT_FALSE(ok) << "tag byte " << byte;
    }
    EXPECT_TRUE(log.contains("header promises 65 bytes"));
    EXPECT_TRUE(log.contains("more data than 16 levels"));

    // Too short for a header at all.
    CCTexturePVR* pvr = lqAllocInit<CCTexturePVR>([](CCTexturePVR*) { return true; });
    Bytes shortFile = pvrBytes(header(4, 4, 18), {});
    // The size argument sets the limit, not the buffer: the buffer holds a whole header image, yet
    // only 51 bytes of it may be read.
    EXPECT_FALSE(pvr->unpackPVRData(shortFile.data(), 51));
    pvr->release();
}

// 100 x 100 is not a power of two, so acceptance follows conf->supportsNPOT(). 128 x 64 has
// power-of-two sides and must be accepted on any device.
TEST_F(TexturePVRTest, NonPowerOfTwoNeedsDeviceSupport) {
    bool ok = false;
    levels(header(100, 100, 18), Bytes(100 * 100 * 4), &ok);
    EXPECT_EQ(ok, conf->supportsNPOT());
    levels(header(128, 64, 18), Bytes(128 * 64 * 4), &ok);
    EXPECT_TRUE(ok);
}

// Each uncompressed type is loaded as a 2 x 2 texture, drawn, and its four texels are read back.
// The 16-bit bodies are little-endian; for example, RGBA4444 0xF00F splits into the nibbles
// F,0,0,F, which widen to 255,0,0,255.
TEST_F(TexturePVRTest, EveryUncompressedFormatUploadsItsPixels) {
    auto le16 = [](std::initializer_list<uint16_t> v) {
        Bytes b;
        for (uint16_t x : v) putLE16(b, x);
        return b;
    };
    struct Case {
        const char* what;
        uint32_t type;
        CCPixelFormatCode format;
        Bytes body;
        const char* texels[4];  // top-left, top-right, bottom-left, bottom-right
    } cases[] = {
        {"RGBA8888",
         18,
         kCCPixelFormatRGBA8888,
         {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 9, 8, 7, 0},
         {"255,0,0,255", "0,255,0,128", "0,0,255,255", "9,8,7,0"}},
        {"RGBA4444",
         16,
         kCCPixelFormatRGBA4444,
         le16({0xF00F, 0x0F0F, 0x00FF, 0xFFF0}),
         {"255,0,0,255", "0,255,0,255", "0,0,255,255", "255,255,255,0"}},
        {"RGB5A1",
         17,
         kCCPixelFormatRGB5A1,
         le16({0xF801, 0x07C1, 0x003F, 0xFFFE}),
         {"255,0,0,255", "0,255,0,255", "0,0,255,255", "255,255,255,0"}},
        {"RGB565",
         19,
         kCCPixelFormatRGB565,
         le16({0xF800, 0x07E0, 0x001F, 0xFFFF}),
         {"255,0,0,255", "0,255,0,255", "0,0,255,255", "255,255,255,255"}},
        {"A8",
         27,
         kCCPixelFormatA8,
         {0, 85, 170, 255},
         {"255,255,255,0", "255,255,255,85", "255,255,255,170", "255,255,255,255"}},
        {"I8",
         22,
         kCCPixelFormatI8,
         {0, 85, 170, 255},
         {"0,0,0,255", "85,85,85,255", "170,170,170,255", "255,255,255,255"}},
        {"AI88",
         23,
         kCCPixelFormatAI88,
         {255, 0, 0, 255, 128, 128, 64, 192},
         {"255,255,255,0", "0,0,0,255", "128,128,128,128", "64,64,64,192"}},
    };
    for (const Case& c : cases) {
        PVRFields s = header(2, 2, c.type);
        // Types 19 and 22 (RGB565 and I8) get no alpha mask, so hasAlpha must be false for them
        // and true for the rest.
        s.alphaMask = c.type == 19 || c.type == 22 ? 0 : 1;
        CCTexturePVR* pvr = load("t.pvr", pvrBytes(s, c.body));
        ASSERT_NE(pvr, nullptr) << c.what;
        EXPECT_NE(pvr->name(), 0u);
        EXPECT_EQ(pvr->format(), c.format) << c.what;
        EXPECT_EQ(pvr->hasAlpha(), s.alphaMask != 0) << c.what;
        EXPECT_EQ(pvr->width(), 2u);
        EXPECT_EQ(pvr->height(), 2u);
        // The current colour is opaque white, so the drawn texels come back as stored.
        glColor4f(1, 1, 1, 1);
        lqImageBuffer img = drawTextureFull(pvr->name(), 1, 1);
        // i % 2 is the column and i / 2 the row: i = 0..3 gives (0,0), (1,0), (0,1), (1,1), the
        // order of texels.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(texelAt(img, 2, 2, i % 2, i / 2), c.texels[i]) << c.what << " texel " << i;
    }
}

// The same 2 x 2 RGBA8888 image is stored raw, gzipped or in a ccz container, chosen by the file
// name. The upper-case name checks that the extension is matched without regard to case.
TEST_F(TexturePVRTest, CompressedContainersAndUrls) {
    Bytes body = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 1, 2, 3, 255};
    Bytes file = pvrBytes(header(2, 2, 18), body);
    for (const char* name : {"a.pvr", "a.pvr.gz", "a.pvr.ccz", "A.PVR.CCZ"}) {
        std::string n = name;
        Bytes stored = file;
        if (n.find(".gz") != std::string::npos) stored = gzipBytes(file);
        if (n.find(".ccz") != std::string::npos || n.find(".CCZ") != std::string::npos) stored = cczBytes(file);
        CCTexturePVR* pvr = load(name, stored);
        ASSERT_NE(pvr, nullptr) << name;
        lqImageBuffer img = drawTextureFull(pvr->name(), 1, 1);
        EXPECT_EQ(texelAt(img, 2, 2, 0, 0), "10,20,30,255") << name;
        EXPECT_EQ(texelAt(img, 2, 2, 1, 1), "1,2,3,255") << name;
    }
    std::string path = dir.write("u.pvr", file);
    EXPECT_NE(CCTexturePVR::pvrTextureWithContentsOfURL("file://" + path), nullptr);
    // Only file URLs are opened: an http URL to the same path gives nullptr, as does a path that
    // does not exist.
    EXPECT_EQ(CCTexturePVR::pvrTextureWithContentsOfURL("http://example.invalid" + path), nullptr);
    EXPECT_EQ(CCTexturePVR::pvrTextureWithContentsOfFile(dir.file("missing.pvr")), nullptr);
}

TEST_F(TexturePVRTest, AFileWithoutDataIsRefused) {
    // A header alone unpacks to no levels, and so makes nothing to draw.
    EXPECT_EQ(load("e.pvr", pvrBytes(header(8, 8, 18), {})), nullptr);
    EXPECT_EQ(load("e.pvr.ccz", cczBytes(pvrBytes(header(8, 8, 25), {}))), nullptr);
    // Bytes after the header that its data length does not claim change nothing.
    PVRFields unclaimed = header(2, 2, 18);
    unclaimed.statedDataLength = 0;
    // The stated length is 0 while 16 bytes follow the header. The loader goes by the header,
    // finds no levels and refuses the file.
    EXPECT_EQ(load("t.pvr", pvrBytes(unclaimed, Bytes(16, 7))), nullptr);
}

TEST_F(TexturePVRTest, PVRTCNeedsDeviceSupport) {
    // 8 x 8 PVRTC 4 bits is 2 x 2 blocks of 8 bytes, 32 bytes in all. The texture exists only
    // where the device supports PVRTC.
    CCTexturePVR* pvr = load("c.pvr", pvrBytes(header(8, 8, 25), Bytes(32)));
    EXPECT_EQ(pvr != nullptr, conf->supportsPVRTC());
}

TEST_F(TexturePVRTest, BGRANeedsDeviceSupport) {
    CCTexturePVR* pvr = load("b.pvr", pvrBytes(header(2, 2, 26), Bytes(16)));
    EXPECT_EQ(pvr != nullptr, conf->supportsBGRA8888());
}

TEST_F(TexturePVRTest, ALevelCutShortIsNotUploaded) {
    LogCapture log;
    // The header's length ends 100 bytes into the second level.
    EXPECT_EQ(load("s.pvr", pvrBytes(header(64, 32, 18), Bytes(8192 + 100))), nullptr);
    // The 8192 bytes fill level 0. Level 1, at 32 x 16, needs 2048 bytes but gets 100, so the load
    // is refused with this log message instead of uploading a short level.
    EXPECT_TRUE(log.contains("level 1 holds 100 of its 2048 bytes"));
    // A huge size with a little data cannot make GL read past it.
    EXPECT_EQ(load("h.pvr", pvrBytes(header(1u << 14, 1u << 14, 18), Bytes(64))), nullptr);
}

TEST_F(TexturePVRTest, EveryTruncationIsRefused) {
    LogCapture log;
    // The 8 x 8 RGBA8888 body has room for the whole chain. Because the uncut file must load,
    // every refusal in the loop comes from the cut alone.
    Bytes full = pvrBytes(header(8, 8, 18), sampleBytes(256 + 64 + 16 + 16));
    ASSERT_NE(load("full.pvr", full), nullptr);
    // Tries every prefix, from 0 bytes up to one byte short of the whole file, both raw and inside
    // a ccz container.
    for (size_t len = 0; len < full.size(); ++len) {
        Bytes cut(full.begin(), full.begin() + static_cast<long>(len));
        EXPECT_EQ(load("cut.pvr", cut), nullptr) << "length " << len;
        EXPECT_EQ(load("cut.pvr.ccz", cczBytes(cut)), nullptr) << "ccz length " << len;
    }
}

// Release deletes the GL texture together with the object. After setRetainName(true) the name
// survives release, so the test has to delete it itself.
TEST_F(TexturePVRTest, TheGLTextureGoesWithTheObjectUnlessRetained) {
    Bytes file = pvrBytes(header(2, 2, 18), Bytes(16, 7));
    std::string path = dir.write("r.pvr", file);
    CCTexturePVR* a = lqAllocInit<CCTexturePVR>([&](CCTexturePVR* t) { return t->initWithContentsOfFile(path); });
    ASSERT_NE(a, nullptr);
    GLuint nameA = a->name();
    a->release();
    EXPECT_FALSE(glIsTexture(nameA));

    CCTexturePVR* b = lqAllocInit<CCTexturePVR>([&](CCTexturePVR* t) { return t->initWithContentsOfFile(path); });
    ASSERT_NE(b, nullptr);
    GLuint nameB = b->name();
    b->setRetainName(true);
    b->release();
    EXPECT_TRUE(glIsTexture(nameB));
    glDeleteTextures(1, &nameB);
}

}  // namespace
