// Sprite frames and the shared frame cache: the four sheet formats, aliases,
// where the sheet's image is looked for, and the ways frames leave the cache.
#include <gtest/gtest.h>

#include <string>

#include "director_fixture.h"
#include "engine/sprites/CCAnimation.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/textures/CCTextureCache.h"
#include "gl_fixture.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSPropertyList.h"
#include "resource_fixture.h"
#include "sprite_fixture.h"

using namespace lqtest;

namespace {

// A sheet's property list: the frame entries (already as XML) and optional metadata.
std::string sheetXML(const std::string& frames, const std::string& metadata = "") {
    // Builds the list as a root dict holding a frames dict, adding a metadata dict only when
    // metadata is non-empty. Called with no metadata, it gives a list with no metadata key at all,
    // which the cache reads as format 0.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    xml += "<key>frames</key><dict>" + frames + "</dict>";
    if (!metadata.empty()) xml += "<key>metadata</key><dict>" + metadata + "</dict>";
    return xml + "</dict></plist>\n";
}

// formatKey(3) yields "<key>format</key><integer>3</integer>", which callers pass as the metadata
// argument of sheetXML.
std::string formatKey(int format) { return "<key>format</key><integer>" + std::to_string(format) + "</integer>"; }

// What a frame should read back as, every field in pixels, since expectFrame compares only the
// pixel accessors.
struct FrameWant {
    CGRect rect;
    bool rotated;
    CGPoint offset;
    CGSize original;
};

// The ASSERT on a null frame returns from this helper only; the calling test goes on to its next
// check. The texture is compared by pointer, so the frame must share the very texture object, not
// an equal one.
void expectFrame(CCSpriteFrame* f, const FrameWant& w, CCTexture2D* texture) {
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->rectInPixels(), w.rect);
    EXPECT_EQ(f->rotated(), w.rotated);
    EXPECT_EQ(f->offsetInPixels(), w.offset);
    EXPECT_EQ(f->originalSizeInPixels(), w.original);
    EXPECT_EQ(f->texture(), texture);
}

// Each test starts from the shared cache and its own 64 x 64 white texture, which addSheet
// attaches to every sheet it reads.
class FrameCache : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        cache = CCSpriteFrameCache::sharedSpriteFrameCache();
        texture = solidTexture(64, 64, kWhite);
    }
    void TearDown() override {
        // Both shared caches are purged so the next test starts with a fresh frame cache whose
        // count is zero.
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        // Draining releases whatever the test autoreleased, before the GL base fixture tears down.
        pool.drain();
        GLTest::TearDown();
    }

    // Reads a sheet written as XML into the cache on `texture`.
    void addSheet(const std::string& xml) {
        // The counter gives every sheet its own file, sheet-1.plist, sheet-2.plist and so on, so
        // several sheets in one test never overwrite each other. Passing `texture` means no image
        // file is looked up.
        std::string path = dir.write("sheet-" + std::to_string(++sheets) + ".plist", bytesOf(xml));
        cache->addSpriteFramesWithFile(path, texture);
    }

    // Writes a solid blue w x h PNG under the temp directory and returns its path. EXPECT rather
    // than ASSERT, because gtest's ASSERT cannot be used in a function that returns a value.
    std::string writePNG(const std::string& name, int w, int h) {
        std::vector<uint8_t> png;
        EXPECT_TRUE(lqEncodePNG(patternBuffer(w, h, [](int, int) { return kBlue; }), png));
        return dir.write(name, png);
    }

    // Tests drain this pool to leave the cache as a frame's only holder.
    NSAutoreleasePool pool;
    TempDir dir;
    CCSpriteFrameCache* cache = nullptr;
    CCTexture2D* texture = nullptr;
    // Numbers the files addSheet writes.
    int sheets = 0;
};

// At scale 2 a rect given in points, (1, 2, 3, 4), is held as pixels (2, 4, 6, 8), and the
// untrimmed size defaults to the pixel rect's size, 6 x 8.
TEST_F(FrameCache, FrameInPointsIsScaledToPixelsAndCopiesKeepEverything) {
    ContentScale scale(2);
    CCSpriteFrame* f = CCSpriteFrame::frameWithTexture(texture, CGRectMake(1, 2, 3, 4));
    EXPECT_EQ(f->rectInPixels(), CGRectMake(2, 4, 6, 8));
    EXPECT_EQ(f->rect(), CGRectMake(1, 2, 3, 4));
    EXPECT_EQ(f->offsetInPixels(), CGPointZero);
    EXPECT_EQ(f->originalSizeInPixels(), CGSizeMake(6, 8));
    EXPECT_FALSE(f->rotated());

    // Both setters keep points and pixels in step: pixels (10, 10, 4, 2) read back as points (5,
    // 5, 2, 1), and points (1, 1, 1, 1) as pixels (2, 2, 2, 2).
    f->setRectInPixels(CGRectMake(10, 10, 4, 2));
    EXPECT_EQ(f->rect(), CGRectMake(5, 5, 2, 1));
    f->setRect(CGRectMake(1, 1, 1, 1));
    EXPECT_EQ(f->rectInPixels(), CGRectMake(2, 2, 2, 2));

    // This five-argument form takes its rect in pixels: (8, 6, 4, 2) reads back as points (4, 3,
    // 2, 1) at scale 2.
    CCSpriteFrame* g =
        CCSpriteFrame::frameWithTexture(texture, CGRectMake(8, 6, 4, 2), true, CGPointMake(1, -1), CGSizeMake(10, 10));
    CCSpriteFrame* copy = g->copy();
    ASSERT_NE(copy, nullptr);
    expectFrame(copy, {CGRectMake(8, 6, 4, 2), true, CGPointMake(1, -1), CGSizeMake(10, 10)}, texture);
    EXPECT_EQ(copy->rect(), CGRectMake(4, 3, 2, 1));
    // The copy is released by hand; the frames made by the factories go with the pool.
    copy->release();
    // The description shows the rect in points with two decimals and rotation as 0 or 1.
    EXPECT_EQ(g->description(),
              lqFormat("<CCSpriteFrame = %p | TextureName=%u, Rect = (4.00,3.00,2.00,1.00)> rotated:1",
                       static_cast<void*>(g), texture->name()));
}

// Format 0 worked through: originalWidth -40 becomes 40 and originalHeight 20.7 becomes 20, while
// x keeps its 1.5.
TEST_F(FrameCache, EachSheetFormatGivesRectRotationOffsetAndUntrimmedSize) {
    // Format 0: numbers; the untrimmed size is taken as whole, non-negative numbers.
    addSheet(
        sheetXML("<key>f0</key><dict><key>x</key><real>1.5</real><key>y</key><integer>2</integer>"
                 "<key>width</key><integer>10</integer><key>height</key><integer>12</integer>"
                 "<key>offsetX</key><real>-1.5</real><key>offsetY</key><integer>3</integer>"
                 "<key>originalWidth</key><integer>-40</integer><key>originalHeight</key><real>20.7</real></dict>",
                 formatKey(0)));
    // Format 1 never rotates, whatever the entry says.
    addSheet(
        sheetXML("<key>f1</key><dict><key>frame</key><string>{{4,5},{6,7}}</string>"
                 "<key>offset</key><string>{1,-2}</string><key>rotated</key><true/>"
                 "<key>sourceSize</key><string>{8,9}</string></dict>",
                 formatKey(1)));
    // Format 2 reads the same keys as format 1 but keeps the rotated flag, and its strings may
    // carry spaces after commas.
    addSheet(
        sheetXML("<key>f2</key><dict><key>frame</key><string>{{0, 16}, {16, 8}}</string>"
                 "<key>offset</key><string>{0.5, 0}</string><key>rotated</key><true/>"
                 "<key>sourceSize</key><string>{20, 10}</string></dict>",
                 formatKey(2)));
    // Format 3: the texture rect gives only the origin; the size is spriteSize.
    addSheet(
        sheetXML("<key>f3</key><dict><key>spriteSize</key><string>{5,6}</string>"
                 "<key>spriteOffset</key><string>{-1,1}</string>"
                 "<key>spriteSourceSize</key><string>{9,9}</string>"
                 "<key>textureRect</key><string>{{30,31},{99,99}}</string>"
                 "<key>textureRotated</key><false/></dict>",
                 formatKey(3)));

    expectFrame(cache->spriteFrameByName("f0"),
                {CGRectMake(1.5f, 2, 10, 12), false, CGPointMake(-1.5f, 3), CGSizeMake(40, 20)}, texture);
    expectFrame(cache->spriteFrameByName("f1"), {CGRectMake(4, 5, 6, 7), false, CGPointMake(1, -2), CGSizeMake(8, 9)},
                texture);
    expectFrame(cache->spriteFrameByName("f2"),
                {CGRectMake(0, 16, 16, 8), true, CGPointMake(0.5f, 0), CGSizeMake(20, 10)}, texture);
    // The origin (30, 31) comes from textureRect and the size (5, 6) from spriteSize; the 99 x 99
    // in textureRect is ignored.
    expectFrame(cache->spriteFrameByName("f3"), {CGRectMake(30, 31, 5, 6), false, CGPointMake(-1, 1), CGSizeMake(9, 9)},
                texture);
    // One frame per sheet gives four; an unknown name gives null rather than failing.
    EXPECT_EQ(cache->count(), 4u);
    EXPECT_EQ(cache->spriteFrameByName("f4"), nullptr);
    EXPECT_EQ(cache->description(),
              lqFormat("<CCSpriteFrameCache = %p | num of sprite frames = 4>", static_cast<void*>(cache)));
}

// No metadata means format 0; with offsetX and offsetY absent the offset is zero.
TEST_F(FrameCache, AListWithoutMetadataIsFormatZero) {
    addSheet(
        sheetXML("<key>plain</key><dict><key>x</key><integer>3</integer><key>y</key><integer>4</integer>"
                 "<key>width</key><integer>5</integer><key>height</key><integer>6</integer>"
                 "<key>originalWidth</key><integer>5</integer><key>originalHeight</key><integer>6</integer></dict>"));
    expectFrame(cache->spriteFrameByName("plain"), {CGRectMake(3, 4, 5, 6), false, CGPointZero, CGSizeMake(5, 6)},
                texture);
}

// A sheet of unknown format is skipped whole: "other" is never added, and the frame already under
// "same" is not replaced. The log names the format it refused.
TEST_F(FrameCache, AnUnknownFormatAddsNothingAndLeavesFramesOfTheSameNameAlone) {
    CCSpriteFrame* kept = CCSpriteFrame::frameWithTexture(texture, CGRectMake(0, 0, 2, 2));
    cache->addSpriteFrame(kept, "same");
    LogCapture log;
    addSheet(
        sheetXML("<key>same</key><dict><key>frame</key><string>{{1,1},{1,1}}</string></dict>"
                 "<key>other</key><dict><key>frame</key><string>{{1,1},{1,1}}</string></dict>",
                 formatKey(7)));
    EXPECT_EQ(cache->spriteFrameByName("same"), kept);
    EXPECT_EQ(cache->spriteFrameByName("other"), nullptr);
    EXPECT_TRUE(log.contains("format 7"));
}

TEST_F(FrameCache, AliasesFindTheirFrameAndRemovingOneAliasDropsTheFrame) {
    addSheet(
        sheetXML("<key>a</key><dict><key>spriteSize</key><string>{2,2}</string>"
                 "<key>spriteOffset</key><string>{0,0}</string><key>spriteSourceSize</key><string>{2,2}</string>"
                 "<key>textureRect</key><string>{{0,0},{2,2}}</string><key>textureRotated</key><false/>"
                 "<key>aliases</key><array><string>b</string><string>c</string></array></dict>",
                 formatKey(3)));
    CCSpriteFrame* a = cache->spriteFrameByName("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cache->spriteFrameByName("b"), a);
    EXPECT_EQ(cache->spriteFrameByName("c"), a);
    // Making a sprite by name does not consult aliases.
    CCSprite* byAlias = cache->createSpriteWithFrameName("b");
    // The alias still yields a sprite, just one with no texture and a zero rect.
    ASSERT_NE(byAlias, nullptr);
    EXPECT_EQ(byAlias->texture(), nullptr);
    EXPECT_EQ(byAlias->textureRect(), CGRectZero);
    CCSprite* byName = cache->createSpriteWithFrameName("a");
    EXPECT_EQ(byName->texture(), texture);

    // Removing by an alias removes the frame it names, so "a" and both aliases stop resolving. The
    // alias "c" itself stays mapped to "a", while "b" is gone.
    cache->removeSpriteFrameByName("b");
    EXPECT_EQ(cache->spriteFrameByName("a"), nullptr);
    EXPECT_EQ(cache->spriteFrameByName("b"), nullptr);
    EXPECT_EQ(cache->spriteFrameByName("c"), nullptr);

    // The alias "c" survived: a new frame "a" is found through it again.
    cache->addSpriteFrame(CCSpriteFrame::frameWithTexture(texture, CGRectMake(0, 0, 1, 1)), "a");
    // "c" now resolves to the new "a"; "b" resolves to nothing.
    EXPECT_EQ(cache->spriteFrameByName("c"), cache->spriteFrameByName("a"));
    EXPECT_EQ(cache->spriteFrameByName("b"), nullptr);
}

TEST_F(FrameCache, TheSheetsImageIsNamedByItsMetadataOrAfterTheList) {
    // Named by metadata, relative to the list's directory.
    writePNG("art/atlas-image.png", 32, 16);
    // textureFileName is resolved against the list's own directory, art/, not the working
    // directory.
    std::string withMeta =
        dir.write("art/with-meta.plist",
                  bytesOf(sheetXML("<key>m</key><dict><key>frame</key><string>{{0,0},{4,4}}</string></dict>",
                                   formatKey(1) + "<key>textureFileName</key><string>atlas-image.png</string>")));
    cache->addSpriteFramesWithFile(withMeta);
    ASSERT_NE(cache->spriteFrameByName("m"), nullptr);
    EXPECT_EQ(cache->spriteFrameByName("m")->texture()->contentSizeInPixels(), CGSizeMake(32, 16));

    // Without metadata: the list's own name with "png".
    writePNG("art/bare.png", 8, 8);
    // With no metadata the image is the list's path with its extension swapped for png:
    // art/bare.plist looks for art/bare.png.
    std::string bare =
        dir.write("art/bare.plist", bytesOf(sheetXML("<key>n</key><dict><key>width</key><integer>4</integer></dict>")));
    cache->addSpriteFramesWithFile(bare);
    ASSERT_NE(cache->spriteFrameByName("n"), nullptr);
    EXPECT_EQ(cache->spriteFrameByName("n")->texture()->contentSizeInPixels(), CGSizeMake(8, 8));

    // No image: nothing is added.
    std::string orphan = dir.write("art/orphan.plist",
                                   bytesOf(sheetXML("<key>o</key><dict><key>width</key><integer>4</integer></dict>")));
    // Neither a missing default image nor an explicit path to a missing file adds frames.
    cache->addSpriteFramesWithFile(orphan);
    EXPECT_EQ(cache->spriteFrameByName("o"), nullptr);
    cache->addSpriteFramesWithFile(orphan, dir.file("art/none.png"));
    EXPECT_EQ(cache->spriteFrameByName("o"), nullptr);
    // An explicit image.
    cache->addSpriteFramesWithFile(orphan, dir.file("art/bare.png"));
    ASSERT_NE(cache->spriteFrameByName("o"), nullptr);

    // An unreadable list adds nothing.
    std::string broken = dir.write("art/broken.plist", bytesOf("<plist><dict><key>frames"));
    // A truncated list, with or without a texture given, and a list that does not exist all leave
    // the count where it was.
    uint32_t before = cache->count();
    cache->addSpriteFramesWithFile(broken);
    cache->addSpriteFramesWithFile(broken, texture);
    cache->addSpriteFramesWithFile(dir.file("art/missing.plist"));
    EXPECT_EQ(cache->count(), before);
}

// ResourceDir makes relative names resolve under the test data directory, and the texture cache
// keys the sheet's image by its relative path, "sprites/sheet.png".
TEST_F(FrameCache, ASheetInTheResourcesLoadsByRelativeName) {
    ResourceDir resources(LQ_TEST_DATA_DIR);
    cache->addSpriteFramesWithFile("sprites/sheet.plist");
    CCSpriteFrame* arrow = cache->spriteFrameByName("arrow.png");
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->rotated());
    EXPECT_EQ(arrow->rectInPixels(), CGRectMake(32, 0, 16, 8));
    EXPECT_EQ(arrow->texture(), CCTextureCache::sharedTextureCache()->textureForKey("sprites/sheet.png"));
    EXPECT_EQ(cache->count(), 8u);
}

TEST_F(FrameCache, FramesLeaveByListByTextureWhenUnusedOrAllAtOnce) {
    CCTexture2D* other = solidTexture(8, 8, kRed);
    const std::string frames =
        "<key>x1</key><dict><key>width</key><integer>1</integer></dict>"
        "<key>x2</key><dict><key>width</key><integer>2</integer></dict>";
    std::string list = dir.write("x.plist", bytesOf(sheetXML(frames)));
    // x1 and x2 give only a width; with a texture passed, no image is looked up.
    cache->addSpriteFramesWithFile(list, texture);
    cache->addSpriteFrame(CCSpriteFrame::frameWithTexture(other, CGRectMake(0, 0, 1, 1)), "y1");
    cache->addSpriteFrame(CCSpriteFrame::frameWithTexture(other, CGRectMake(0, 0, 2, 2)), "y2");
    cache->addSpriteFrame(CCSpriteFrame::frameWithTexture(texture, CGRectMake(0, 0, 3, 3)), "z");
    ASSERT_EQ(cache->count(), 5u);

    // Removing by list drops just the names that list holds, x1 and x2: 5 frames become 3.
    cache->removeSpriteFramesFromFile(list);
    EXPECT_EQ(cache->spriteFrameByName("x1"), nullptr);
    EXPECT_EQ(cache->spriteFrameByName("x2"), nullptr);
    EXPECT_EQ(cache->count(), 3u);

    // Removing by texture drops y1 and y2, which use `other`, leaving only z.
    cache->removeSpriteFramesFromTexture(other);
    EXPECT_EQ(cache->count(), 1u);
    EXPECT_NE(cache->spriteFrameByName("z"), nullptr);

    // A frame an animation also holds survives the sweep of unused frames.
    cache->addSpriteFrame(CCSpriteFrame::frameWithTexture(texture, CGRectMake(0, 0, 4, 4)), "held");
    pool.drain();  // only the cache holds the frames now
    CCAnimation* anim = CCAnimation::animation();
    // The animation now holds the frame as well, so the cache is no longer its only holder.
    anim->addFrame(cache->spriteFrameByName("held"));
    CCSpriteFrame* held = cache->spriteFrameByName("held");
    // The sweep removes frames nothing but the cache holds: z goes, held stays.
    cache->removeUnusedSpriteFrames();
    EXPECT_EQ(cache->spriteFrameByName("held"), held);
    EXPECT_EQ(cache->spriteFrameByName("z"), nullptr);

    // Removing every frame empties the cache even of frames held elsewhere.
    cache->removeSpriteFrames();
    EXPECT_EQ(cache->count(), 0u);
    // The animation still has it.
    EXPECT_EQ(anim->frames()->objectAtIndex(0), held);
}

TEST_F(DirectorFixture, EndingTheDirectorDropsTheSharedFrameCache) {
    CCTexture2D* t = solidTexture(4, 4, kWhite);
    CCSpriteFrame* f = CCSpriteFrame::frameWithTexture(t, CGRectMake(0, 0, 4, 4));
    f->retain();
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(f, "kept-elsewhere");
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(CCSpriteFrame::frameWithTexture(t, CGRectZero),
                                                                 "only");
    pool.drain();
    // Two holders: the test's own retain and the cache.
    ASSERT_EQ(f->retainCount(), 2u);
    director->end();
    // Ending the director leaves the shared cache empty, and the frame's count drops back to the
    // test's single retain, which the test then releases.
    EXPECT_EQ(CCSpriteFrameCache::sharedSpriteFrameCache()->count(), 0u);
    // Held elsewhere, the frame outlives the cache.
    EXPECT_EQ(f->retainCount(), 1u);
    f->release();
}

}  // namespace
