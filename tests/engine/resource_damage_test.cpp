// A resource that is there but cannot be used is named in the log once, with
// the reason, whichever reader met it; before, the picture or label just
// did not appear.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/labels/CCLabelBMFont.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/textures/CCTextureCache.h"
#include "engine/tilemaps/CCTMXXMLParser.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/uikit/UIFont.h"
#include "host/uikit/UIImage.h"
#include "resource_fixture.h"

using namespace lqtest;

namespace {

// Builds a valid PNG of one solid colour in memory. The first damage case keeps only half of its
// bytes so the file ends partway.
Bytes pngOf(int w, int h) {
    lqImageBuffer img(w, h);
    img.fill(200, 100, 50, 255);
    std::vector<uint8_t> out;
    lqEncodePNG(img, out);
    return out;
}

// Each case writes one damaged file and loads it twice through its own reader. It expects exactly
// one log line, holding "file: reason", so the second load must not report again.
TEST(ResourceDamage, EachDamagedFileIsNamedOnceWithTheReason) {
    TempDir dir;
    ResourceDir resources(dir.path());
    // The pool is declared after the directory guards, so it is destroyed first and the loaded
    // objects are released while the files still exist.
    NSAutoreleasePool pool;
    const Bytes png = pngOf(64, 64);
    struct Case {
        const char* file;
        Bytes bytes;
        const char* reason;
        std::function<void(const std::string&)> load;
    } cases[] = {
        {"title.png", Bytes(png.begin(), png.begin() + static_cast<long>(png.size() / 2)), "not a complete PNG",
         [](const std::string& f) { EXPECT_EQ(CCTextureCache::sharedTextureCache()->addImage(f), nullptr); }},
        {"button.png", Bytes(), "empty file", [](const std::string& f) { EXPECT_EQ(UIImage::imageNamed(f), nullptr); }},
        {"photo.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'}, "not a readable JPEG",
         [](const std::string& f) { EXPECT_EQ(CCTextureCache::sharedTextureCache()->addImage(f), nullptr); }},
        {"tiles.pvr", Bytes(64, 0x11), "not a PVR texture",
         [](const std::string& f) { EXPECT_EQ(CCTextureCache::sharedTextureCache()->addImage(f), nullptr); }},
        {"fire.plist", bytesOf("<?xml version=\"1.0\"?><plist><dict><key>a</key>"), "not a valid XML property list",
         [](const std::string& f) { EXPECT_EQ(CCParticleSystemQuad::particleWithFile(f), nullptr); }},
        {"list.plist", bytesOf("<?xml version=\"1.0\"?><plist><array/></plist>"),
         "a property list without a dictionary",
         [](const std::string& f) { EXPECT_EQ(CCParticleSystemQuad::particleWithFile(f), nullptr); }},
        {"sheet.plist", bytesOf("not a property list"), "not a valid XML property list",
         [](const std::string& f) { CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(f); }},
        {"digits.fnt", Bytes{'i', 'n', 'f', 'o', 0xFF, 0xFE, '\n'}, "not UTF-8 text",
         [](const std::string& f) { CCBMFontConfiguration::configurationWithFNTFile(f); }},
        {"level.tmx", bytesOf("<?xml version=\"1.0\"?>\n<map width=\"2\">\n <layer name=\"a\">\n</map>\n"),
         "cannot be parsed as XML: line 4, column 2: mismatched tag",
         [](const std::string& f) { EXPECT_EQ(CCTMXMapInfo::formatWithTMXFile(f)->mapSize(), CGSizeMake(2, 0)); }},
        {"empty.tmx", Bytes(), "cannot be parsed as XML",
         [](const std::string& f) { EXPECT_EQ(CCTMXMapInfo::formatWithTMXFile(f)->layers()->count(), 0u); }},
        {"Marker.ttf", bytesOf("no glyphs here"), "not a scalable font",
         [](const std::string&) { EXPECT_EQ(lqTrueTypeFont::fontWithName("Marker", 12), nullptr); }},
    };
    for (const Case& c : cases) {
        dir.write(c.file, c.bytes);
        LogCapture log;
        c.load(c.file);
        // A second load, so a repeated report would show as a second log line.
        c.load(c.file);
        EXPECT_EQ(log.count(), 1u) << c.file;
        EXPECT_TRUE(log.contains(std::string(c.file) + ": " + c.reason)) << c.file;
    }
    // Both shared caches are purged so entries made from this scratch directory do not reach other
    // tests.
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCTextureCache::purgeSharedTextureCache();
}

// A missing file gets its own "not found" line, while a readable file adds nothing to the log.
TEST(ResourceDamage, AMissingFileKeepsItsOwnLineAndAGoodOneSaysNothing) {
    TempDir dir;
    ResourceDir resources(dir.path());
    NSAutoreleasePool pool;
    dir.write("good.png", pngOf(4, 4));
    LogCapture log;
    EXPECT_NE(UIImage::imageNamed("good.png"), nullptr);
    // Loading the valid 4 x 4 PNG logs nothing.
    EXPECT_EQ(log.count(), 0u);
    EXPECT_EQ(UIImage::imageNamed("gone.png"), nullptr);
    EXPECT_EQ(log.count(), 1u);
    EXPECT_TRUE(log.contains("not found: gone.png"));
    // The named-image cache is emptied so entries from this scratch directory do not outlive it.
    UIImage::clearNamedImageCache();
}

}  // namespace
