/*
 * Checks how bitmap-font definition files are parsed, cached by name and laid out as one child
 * sprite per character, first without drawing and then by reading rendered frames.
 * FNTConfigLoadFile hands back a shared configuration per name until purgeCachedData empties that
 * cache, and labels keep a reference to the configuration they were built from. LabelBMFontTest
 * covers parsing and layout through the label's sprites and quads. fontFile writes throwaway
 * definition files next to a copy of the test image. LabelBMFontFrameTest runs the director, finds
 * lit pixels with inkBox, and restores projection and caches in its teardown so later tests start
 * clean.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "director_fixture.h"
#include "engine/core/CCScene.h"
#include "engine/labels/CCLabelBMFont.h"
#include "engine/sprites/CCSprite.h"
#include "engine/textures/CCTextureCache.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "resource_fixture.h"
#include "sprite_fixture.h"
#include "texture_fixture.h"

using namespace lqtest;

namespace {

// LQ_TEST_DATA_DIR is set at build time; the fonts live in its fonts folder.
const std::string kFonts = std::string(LQ_TEST_DATA_DIR) + "/fonts";

// testfont.fnt: line height 20; every letter and digit a 10 x 14 glyph at
// offset (1, 3) advancing 12; a kerning of -2 for A then V.
class LabelBMFontTest : public GLTest {
protected:
    // Clears the font cache, drains the pool, then purges textures, so no configuration or texture
    // carries over into the next test.
    void TearDown() override {
        CCLabelBMFont::purgeCachedData();
        pool.drain();
        CCTextureCache::purgeSharedTextureCache();
        GLTest::TearDown();
    }
    // The child sprite of a character index, or null.
    CCSprite* glyph(CCLabelBMFont* label, int index) { return dynamic_cast<CCSprite*>(label->getChildByTag(index)); }
    // A definition file of the given lines beside the test font's image.
    std::string fontFile(const std::string& name, const std::vector<std::string>& lines) {
        // Every line ends in a newline, including the last one.
        std::string text;
        for (const std::string& l : lines) text += l + "\n";
        // The test image is copied next to the new file so its page line can find testfont.png in
        // the same folder.
        scratch.write(name, bytesOf(text));
        std::vector<uint8_t> png;
        lqReadFileBytes(kFonts + "/testfont.png", png);
        scratch.write("testfont.png", png);
        // Returns a full path, which FNTConfigLoadFile and labelWithString accept just like a bare
        // name.
        return scratch.file(name);
    }

    NSAutoreleasePool pool;
    // Bare names such as "testfont.fnt" are looked up in the fonts folder.
    ResourceDir resources{kFonts};
    TempDir scratch;
};

TEST_F(LabelBMFontTest, TheDefinitionFileIsReadByPosition) {
    CCBMFontConfiguration* config = FNTConfigLoadFile("testfont.fnt");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->commonHeight(), 20u);
    EXPECT_EQ(config->atlasName(), "testfont.png");
    const _BMFontDef& zero = config->glyph('0');
    EXPECT_EQ(zero.charID, static_cast<uint32_t>('0'));
    EXPECT_EQ(zero.rect, CGRectMake(1, 1, 10, 14));
    EXPECT_EQ(zero.xOffset, 1);
    EXPECT_EQ(zero.yOffset, 3);
    EXPECT_EQ(zero.xAdvance, 12);
    // Glyphs are read from their own char lines by position, so 'V' gets its own rectangle,
    // unrelated to '0'.
    EXPECT_EQ(config->glyph('V').rect, CGRectMake(37, 17, 10, 14));
    EXPECT_EQ(config->glyph(' ').xAdvance, 8);
    // A character that appears in no char line reads as a zero glyph.
    EXPECT_EQ(config->glyph('Z').rect, CGRectZero);  // not in the file
    EXPECT_EQ(config->glyph(70000).xAdvance, 0);     // past the glyph table
    EXPECT_EQ(config->kerningCount(), 1u);

    std::string d = config->description();
    // rfind with start 0 only matches at position 0, which makes this a prefix check.
    EXPECT_EQ(d.rfind("<CCBMFontConfiguration = 0x", 0), 0u) << d;
    EXPECT_NE(d.find("Kernings:1"), std::string::npos) << d;
    EXPECT_NE(d.find("testfont.png"), std::string::npos) << d;

    // The image lies beside the definition file, as named.
    EXPECT_EQ(FNTConfigLoadFile(kFonts + "/testfont.fnt")->atlasName(), kFonts + "/testfont.png");

    // The padding parser reads the info line's eleventh field (nothing calls it).
    config->parseInfoArguments(
        "info face=\"F\" size=1 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 "
        "smooth=0 aa=1 padding=1,2,3,4 spacing=1,1");
    // The four padding numbers are read as top, right, bottom, left.
    EXPECT_EQ(config->padding().top, 1);
    EXPECT_EQ(config->padding().right, 2);
    EXPECT_EQ(config->padding().bottom, 3);
    EXPECT_EQ(config->padding().left, 4);
}

TEST_F(LabelBMFontTest, DefinitionsAreParsedOncePerNameUntilPurged) {
    // Holding a Ref keeps the first configuration alive through the purge, so the new
    // configuration cannot reuse its address and the pointer comparisons stay meaningful.
    Ref<CCBMFontConfiguration> first = FNTConfigLoadFile("testfont.fnt");
    // A second load of the same name returns the cached object.
    EXPECT_EQ(FNTConfigLoadFile("testfont.fnt"), first.get());
    CCLabelBMFont* label = CCLabelBMFont::labelWithString("1", "testfont.fnt");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->configuration(), first.get());

    CCLabelBMFont::purgeCachedData();
    CCBMFontConfiguration* again = FNTConfigLoadFile("testfont.fnt");
    EXPECT_NE(again, first.get());
    EXPECT_EQ(label->configuration(), first.get());  // the label keeps its own

    // An unreadable file gives an empty configuration, and no label.
    LogCapture log;
    // Even an unreadable file gives a non-null configuration, so callers must check its fields.
    CCBMFontConfiguration* missing = FNTConfigLoadFile("missing.fnt");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->commonHeight(), 0u);
    EXPECT_EQ(missing->atlasName(), "");
    // A label cannot be built from an empty configuration.
    EXPECT_EQ(CCLabelBMFont::labelWithString("1", "missing.fnt"), nullptr);
    EXPECT_TRUE(log.contains("missing.fnt"));
}

TEST_F(LabelBMFontTest, CharactersAreLaidOutLineByLineFromTheTop) {
    CCLabelBMFont* label = CCLabelBMFont::labelWithString("AB\nC", "testfont.fnt");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->anchorPoint(), CGPointMake(0.5f, 0.5f));
    EXPECT_TRUE(label->doesOpacityModifyRGB());  // the image has premultiplied alpha
    // Width 24 is two advances of 12 on the longer line; height 40 is two lines of 20.
    EXPECT_EQ(label->contentSizeInPixels(), CGSizeMake(24, 40));
    // x + xOffset + width / 2, y + (line height - yOffset) - height / 2.
    ASSERT_NE(glyph(label, 0), nullptr);
    // For 'A' on the top line (line y 20): 0 + 1 + 10 / 2 = 6, and 20 + (20 - 3) - 14 / 2 = 30.
    // 'C' on the second line (y 0) ends up at y 10.
    EXPECT_EQ(glyph(label, 0)->positionInPixels(), CGPointMake(6, 30));
    // 'B' starts one advance later: 12 + 1 + 5 = 18.
    EXPECT_EQ(glyph(label, 1)->positionInPixels(), CGPointMake(18, 30));
    EXPECT_EQ(glyph(label, 2), nullptr);  // the line break has no sprite
    EXPECT_EQ(glyph(label, 3)->positionInPixels(), CGPointMake(6, 10));
    EXPECT_EQ(glyph(label, 3)->textureRectInPixels(), CGRectMake(25, 17, 10, 14));
    // Three visible characters give three quads; the line break has none.
    EXPECT_EQ(label->textureAtlas()->totalQuads(), 3u);

    // A final line break adds no line.
    label->setString("A\n");
    // A single line: one advance of 12 by one line of 20.
    EXPECT_EQ(label->contentSizeInPixels(), CGSizeMake(12, 20));
    EXPECT_EQ(glyph(label, 0)->positionInPixels(), CGPointMake(6, 10));

    // An empty text changes nothing but hides everything.
    label->setString("");
    // The empty string keeps the previous size and only hides the sprite.
    EXPECT_EQ(label->contentSizeInPixels(), CGSizeMake(12, 20));
    EXPECT_FALSE(glyph(label, 0)->visible());
}

TEST_F(LabelBMFontTest, KerningTightensOnlyItsPairInItsOrder) {
    CCLabelBMFont* av = CCLabelBMFont::labelWithString("AV", "testfont.fnt");
    CCLabelBMFont* va = CCLabelBMFont::labelWithString("VA", "testfont.fnt");
    ASSERT_TRUE(av && va);
    EXPECT_EQ(av->kerningAmountForFirst('A', 'V'), -2);
    EXPECT_EQ(av->kerningAmountForFirst('V', 'A'), 0);
    // Kerning pulls 'V' back from 12 to 10, which puts its centre at 10 + 1 + 5 = 16.
    EXPECT_EQ(glyph(av, 1)->positionInPixels().x, 16);
    // For "VA" no kerning applies, so 'A' sits a full advance later at 18.
    EXPECT_EQ(glyph(va, 1)->positionInPixels().x, 18);
    EXPECT_EQ(av->contentSizeInPixels().width, 22);
    // The kerned label is 2 pixels narrower: 24 - 2 = 22.
    EXPECT_EQ(va->contentSizeInPixels().width, 24);
}

TEST_F(LabelBMFontTest, AShorterTextHidesTheCharactersPastIt) {
    CCLabelBMFont* label = CCLabelBMFont::labelWithString("12345", "testfont.fnt");
    ASSERT_NE(label, nullptr);
    CCSprite* first = glyph(label, 0);
    label->setString("67");
    // The same sprite object is reused and given the new glyph.
    EXPECT_EQ(glyph(label, 0), first);  // reused
    // The rectangle of '6' from the test font.
    EXPECT_EQ(glyph(label, 0)->textureRectInPixels(), CGRectMake(73, 1, 10, 14));
    std::string shown;
    for (int i = 0; i < 5; ++i) shown += glyph(label, i)->visible() ? '1' : '0';
    EXPECT_EQ(shown, "11000");
    // The hidden sprites are kept as children, not removed.
    EXPECT_EQ(label->children()->count(), 5u);
    // Width 24 is two advances of 12; the height is one line of 20.
    EXPECT_EQ(label->contentSizeInPixels(), CGSizeMake(24, 20));
    // setCString sets the text from a C string, like setString.
    label->setCString("8");
    EXPECT_EQ(label->string(), "8");
}

TEST_F(LabelBMFontTest, TheAnchorPointLaysOutAgainOnlyWhenItChanges) {
    CCLabelBMFont* label = CCLabelBMFont::labelWithString("12", "testfont.fnt");
    ASSERT_NE(label, nullptr);
    // The glyph is moved by hand so that a new layout would show.
    glyph(label, 0)->setPositionInPixels(CGPointMake(99, 99));
    label->setAnchorPoint(CGPointMake(0.5f, 0.5f));
    // Setting the anchor point it already has does not lay the label out again.
    EXPECT_EQ(glyph(label, 0)->positionInPixels(), CGPointMake(99, 99));
    label->setAnchorPoint(CGPointZero);
    // A real change relays out the text: one line with line y 0 gives 0 + 17 - 7 = 10.
    EXPECT_EQ(glyph(label, 0)->positionInPixels(), CGPointMake(6, 10));
    EXPECT_EQ(label->anchorPointInPixels(), CGPointZero);
}

TEST_F(LabelBMFontTest, ColourAndOpacityReachEveryCharacter) {
    CCLabelBMFont* label = CCLabelBMFont::labelWithString("12", "testfont.fnt");
    ASSERT_NE(label, nullptr);
    // Colour and opacity set on the label are passed on to each character sprite.
    label->setColor(ccc3(200, 100, 50));
    label->setOpacity(128);
    EXPECT_EQ(label->color(), ccc3(200, 100, 50));
    EXPECT_EQ(label->opacity(), 128);
    EXPECT_EQ(glyph(label, 1)->color(), ccc3(200, 100, 50));
    EXPECT_EQ(glyph(label, 1)->opacity(), 128);
    // New characters take them too.
    label->setString("123");
    // A sprite created later by setString also takes the label's colour and opacity.
    EXPECT_EQ(glyph(label, 2)->color(), ccc3(200, 100, 50));
    EXPECT_EQ(glyph(label, 2)->opacity(), 128);
    label->setOpacityModifyRGB(false);
    // setOpacityModifyRGB is passed on to the characters as well.
    EXPECT_FALSE(glyph(label, 2)->doesOpacityModifyRGB());
}

TEST_F(LabelBMFontTest, APairGivenTwiceKeepsBothAndFindsTheLast) {
    std::string file =
        fontFile("twice.fnt", {"common lineHeight=20 base=17", "page id=0 file=\"testfont.png\"", "kernings count=2",
                               "kerning first=65  second=86  amount=-2", "kerning first=65  second=86  amount=-5"});
    CCBMFontConfiguration* config = FNTConfigLoadFile(file);
    // Both kerning lines are stored, even though they name the same pair.
    EXPECT_EQ(config->kerningCount(), 2u);
    CCLabelBMFont* label = CCLabelBMFont::labelWithString("AV", file);
    ASSERT_NE(label, nullptr);
    // Lookup returns the amount from the later line, -5.
    EXPECT_EQ(label->kerningAmountForFirst('A', 'V'), -5);
}

TEST_F(LabelBMFontTest, FileFaultsAreSkippedNotFollowed) {
    // Each faulty line is skipped on its own, and lines after it are still read, as the 'A' line
    // at the end shows.
    std::string file = fontFile(
        "faulty.fnt",
        {"common lineHeight=-20 base=17", "page id=0 file=\"testfont.png\"",
         "char id=5000 x=1 y=1 width=10 height=14 xoffset=1 yoffset=3 xadvance=12 page=0 chnl=15",
         "char id=-3   x=1 y=1 width=10 height=14 xoffset=1 yoffset=3 xadvance=12 page=0 chnl=15", "char id=66   x=1",
         "char id=67   x=1 y=1 width=-10 height=14 xoffset=1 yoffset=3 xadvance=12 page=0 chnl=15",
         "char id=48   x=120 y=1 width=10 height=14 xoffset=1 yoffset=3 xadvance=12 page=0 chnl=15",
         "char id=49   x=13 y=1 width=10 height=14 xoffset=1 yoffset=3 xadvance=2147483647 page=0 chnl=15",
         "kerning first=65",
         "char id=65   x=1 y=17 width=10 height=14 xoffset=1 yoffset=3 xadvance=12 page=0 chnl=15"});
    CCBMFontConfiguration* config = FNTConfigLoadFile(file);
    // The negative line height reads as 0.
    EXPECT_EQ(config->commonHeight(), 0u);
    // 'B' has only x=1 and 'C' has a negative width; neither gets a glyph.
    EXPECT_EQ(config->glyph('B').xAdvance, 0);
    EXPECT_EQ(config->glyph('C').xAdvance, 0);
    EXPECT_EQ(config->glyph('A').rect, CGRectMake(1, 17, 10, 14));
    // The incomplete kerning line adds no kerning.
    EXPECT_EQ(config->kerningCount(), 0u);

    // '0' reaches past the 128-pixel image: it keeps its place and shows nothing.
    // Characters past the glyph table (the euro sign, an emoji) are empty glyphs.
    CCLabelBMFont* label = CCLabelBMFont::labelWithString(
        "0A\xE2\x82\xAC\xF0\x9F\x98\x80"
        "11",
        file);
    ASSERT_NE(label, nullptr);
    // x 120 plus width 10 goes past the 128-pixel image, so the glyph is given an empty rectangle.
    EXPECT_EQ(glyph(label, 0)->textureRectInPixels(), CGRectZero);
    // 'A' follows the '0' advance of 12, so its centre is at 12 + 1 + 5.
    EXPECT_EQ(glyph(label, 1)->positionInPixels().x, 12 + 1 + 5);
    EXPECT_EQ(glyph(label, 2)->textureRectInPixels(), CGRectZero);
    // The children are 0, A, the euro sign, the emoji as two units, and the two 1s: 7 in all.
    EXPECT_EQ(label->children()->count(), 7u);            // the emoji takes two units
    // The two '1' advances of 2147483647 sum to about 4.29e9, which is beyond the 32-bit int
    // range.
    EXPECT_GT(label->contentSizeInPixels().width, 4e9f);  // huge, but computed without overflow

    // No image named: refused.
    std::string noImage = fontFile("noimage.fnt", {"common lineHeight=20", "page id=0 file=testfont.png"});
    // A file name without quotes reads as no image at all.
    EXPECT_EQ(FNTConfigLoadFile(noImage)->atlasName(), "");
    EXPECT_EQ(CCLabelBMFont::labelWithString("1", noImage), nullptr);
    // An image that is not there: refused.
    std::string lost = fontFile("lost.fnt", {"common lineHeight=20", "page id=0 file=\"lost.png\""});
    // The image is named in quotes, but no such file exists.
    EXPECT_EQ(CCLabelBMFont::labelWithString("1", lost), nullptr);
}

TEST_F(LabelBMFontTest, AFileThatIsNotUTF8TextReadsAsNothing) {
    // These lines contain non-ASCII text that is still well-formed UTF-8.
    const std::vector<std::string> good = {
        "info face=\"Caf\xC3\xA9 \xF0\x9F\x98\x80\" size=16",
        "common lineHeight=20 base=17",
        "page id=0 file=\"testfont.png\"",
        "char id=65   x=1 y=17 width=10 height=14 xoffset=1 yoffset=3 xadvance=12 page=0 chnl=15",
        "kerning first=65 second=86 amount=-2",
    };
    // Well-formed text, non-ASCII included, is read whole.
    CCBMFontConfiguration* config = FNTConfigLoadFile(fontFile("good.fnt", good));
    EXPECT_EQ(config->commonHeight(), 20u);
    EXPECT_EQ(config->glyph('A').xAdvance, 12);

    // One malformed sequence anywhere, even after every line the label needs,
    // and the file is not text: nothing of it is taken.
    for (const char* bad : {"\xFF", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"}) {
        std::vector<std::string> lines = good;
        lines.push_back(std::string("info face=\"") + bad + "\"");
        // Builds a different file name for each case from the first byte's value and the
        // sequence's length.
        std::string name = "bad" + std::to_string(static_cast<unsigned char>(bad[0])) +
                           std::to_string(std::string(bad).size()) + ".fnt";
        CCBMFontConfiguration* c = FNTConfigLoadFile(fontFile(name, lines));
        EXPECT_EQ(c->commonHeight(), 0u) << name;
        EXPECT_EQ(c->atlasName(), "") << name;
        EXPECT_EQ(c->glyph('A').xAdvance, 0) << name;
        EXPECT_EQ(c->kerningCount(), 0u) << name;
        // fontFile rewrites the same file and returns its path, and the label is refused.
        EXPECT_EQ(CCLabelBMFont::labelWithString("A", fontFile(name, lines)), nullptr) << name;
    }
}

// --- Whole frames ---

class LabelBMFontFrameTest : public DirectorFixture {
protected:
    void TearDown() override {
        // Restores the default projection before the fixture tears down the director; the font and
        // texture caches are then emptied.
        director->setProjection(kCCProjectionDefault);
        DirectorFixture::TearDown();
        CCLabelBMFont::purgeCachedData();
        CCTextureCache::purgeSharedTextureCache();
    }
    ResourceDir resources{kFonts};
};

// The box of every lit pixel of the frame, in window pixels with y upward.
CGRect inkBox(const lqImageBuffer& frame) {
    // The bounds start inverted so the first lit pixel sets all four. If nothing is lit, x1 stays
    // -1 and the result is CGRectZero.
    int x0 = frame.width, y0 = frame.height, x1 = -1, y1 = -1;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t* p = frame.at(x, y);
            // Only pure black counts as unlit; alpha is ignored.
            if (!p[0] && !p[1] && !p[2]) continue;
            // Converts the row to y counted upward from the bottom of the window.
            int up = frame.height - 1 - y;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, up);
            y1 = std::max(y1, up);
        }
    return x1 < 0 ? CGRectZero : CGRectMake(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

TEST_F(LabelBMFontFrameTest, GlyphsDrawFromTheirRectanglesWhereTheLabelIs) {
    director->setProjection(kCCProjection2D);  // texels on pixels, for exact edges
    CCLabelBMFont* label = CCLabelBMFont::labelWithString("00", "testfont.fnt");
    ASSERT_NE(label, nullptr);
    // With the anchor at zero, position (100, 100) is the label's bottom-left corner.
    label->setAnchorPoint(CGPointZero);
    label->setPosition(CGPointMake(100, 100));
    label->setColor(ccc3(255, 0, 0));
    CCScene* scene = CCScene::node();
    scene->addChild(label);
    director->runWithScene(scene);
    refresh(1);
    saveShot(view->layerContents(), "label_bmfont");

    // Two 10 x 14 zeros from (101, 103), 12 apart.
    EXPECT_EQ(inkBox(view->layerContents()), CGRectMake(101, 103, 22, 14));
    const lqImageBuffer& frame = view->layerContents();
    auto at = [&](int x, int yUp) { return frame.at(x, frame.height - 1 - yUp); };
    // Sampled at x 101, x 105 and x 113 = 101 + 12, all on row 108.
    EXPECT_TRUE(colourNear(at(101, 108), RGBA{255, 0, 0, 255}));  // the left stroke of the first zero
    EXPECT_TRUE(colourNear(at(105, 108), RGBA{0, 0, 0, 255}));    // its hollow
    EXPECT_TRUE(colourNear(at(113, 108), RGBA{255, 0, 0, 255}));  // the second zero

    label->setString("1");
    refresh(1);
    // '1' has no ink in its rectangle's outer columns; the second zero is hidden.
    CGRect one = inkBox(view->layerContents());
    // Whatever ink remains must lie within the first glyph's 10-pixel column, from x 101 up to
    // 111.
    EXPECT_GE(one.origin.x, 101);
    EXPECT_LE(one.origin.x + one.size.width, 111);
}

TEST_F(LabelBMFontFrameTest, TheDirectorEmptiesTheCache) {
    // The Ref keeps the old configuration alive, so a new one cannot take its address.
    Ref<CCBMFontConfiguration> before = FNTConfigLoadFile("testfont.fnt");
    // The director's purgeCachedData also empties the font cache.
    director->purgeCachedData();
    EXPECT_NE(FNTConfigLoadFile("testfont.fnt"), before.get());
    before = FNTConfigLoadFile("testfont.fnt");
    // Ending the director and running one more frame also empties the font cache.
    director->end();
    refresh(1);
    EXPECT_NE(FNTConfigLoadFile("testfont.fnt"), before.get());
}

}  // namespace
