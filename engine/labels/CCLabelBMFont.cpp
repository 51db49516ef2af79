/*
 * Parses bitmap-font definition files into configurations and lays a label's text out as one
 * sprite per UTF-16 unit inside a sprite batch node. FNTConfigLoadFile parses a file on its first
 * request and caches the result by the name it was given. initWithString loads that configuration,
 * sets up the batch node from its image and calls setString. setString hides every child and then
 * createFontChars reuses, places and shows children by index tag. Colour, opacity and the
 * opacity-modifies-RGB flag are stored on the label, pushed to existing children by their setters,
 * and applied to each placed child by createFontChars.
 */
#include "engine/labels/CCLabelBMFont.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "engine/sprites/CCSprite.h"
#include "engine/support/CCFileUtils.h"
#include "engine/support/CGPointExtension.h"
#include "engine/textures/CCTexture2D.h"
#include "host/foundation/NSLog.h"
#include "host/uikit/lqImageBuffer.h"
#include "host/uikit/lqResources.h"

namespace {

// Parsed definition files by the name they were asked for.
std::unordered_map<std::string, Ref<CCBMFontConfiguration>>* gConfigurations = nullptr;

// Empty pieces are kept and the result always has at least one element: "a==b" split on '=' gives
// "a", "", "b", and text with no separator gives itself.
std::vector<std::string> split(const std::string& s, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(separator, start);
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// rfind starting at position 0 can only match at the start, so this tests for a prefix without
// searching the rest of the line.
bool hasPrefix(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The integer at the start of the text (after blanks), clamped to int; 0 for none.
int32_t intValue(const std::string& s) {
    // strtoll sets errno only on a range error, so it is cleared first. Otherwise a stale ERANGE
    // would clamp an ordinary value.
    errno = 0;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE) v = v < 0 ? LLONG_MIN : LLONG_MAX;
    // Parsing stops at the first non-digit, so a field such as "32 base" gives 32 and "3000000000"
    // gives INT_MAX.
    return static_cast<int32_t>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// Whether the bytes are well-formed UTF-8: no stray or missing continuation
// bytes, no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUTF8(const std::vector<uint8_t>& b) {
    size_t i = 0;
    while (i < b.size()) {
        uint8_t c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp, min;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
            min = 0x10000;
        } else return false;
        // A lead byte whose sequence runs past the end is rejected.
        if (i + len > b.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((b[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b[i + k] & 0x3F);
        }
        // Overlong forms decode below their minimum: C0 80 gives 0, which is below 0x80, so it is
        // rejected.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

// UTF-16 units of UTF-8 text, as the platform's strings hold it. Bytes that
// do not form a character become U+FFFD.
std::u16string utf16(const std::string& s) {
    std::u16string out;
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0xFFFD;
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // Continuation bytes, leads from F8 up and truncated sequences each consume one byte and
        // become U+FFFD.
        if (len == 0 || i + len > s.size()) {
            len = 1;
        } else {
            cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
            for (size_t k = 1; k < len; ++k) {
                auto b = static_cast<unsigned char>(s[i + k]);
                // Only the lead byte is consumed here, so the byte that broke the sequence is
                // examined again as a new start.
                if ((b & 0xC0) != 0x80) {
                    cp = 0xFFFD;
                    len = 1;
                    break;
                }
                cp = (cp << 6) | (b & 0x3F);
            }
        }
        // For example, U+1F600 minus 0x10000 is 0xF600, which gives the pair D83D DE00.
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            // Values above 0x10FFFF, which can come from F5 to F7 leads, become U+FFFD.
            out.push_back(static_cast<char16_t>(cp > 0xFFFF ? 0xFFFD : cp));
        }
        i += len;
    }
    return out;
}

// Whether a glyph's rectangle (sizes never negative) lies within the image.
bool insideImage(const CGRect& r, CGSize image) {
    return r.origin.x >= 0 && r.origin.y >= 0 && r.origin.x + r.size.width <= image.width &&
           r.origin.y + r.size.height <= image.height;
}

// The first code goes in the high 16 bits and the second in the low 16 bits: the pair (65, 86)
// gives 0x00410056. Bits of first above 16 are shifted out.
int32_t kerningKey(uint32_t first, uint32_t second) { return static_cast<int32_t>((first << 16) | (second & 0xFFFF)); }

}  // namespace

// --- CCBMFontConfiguration ------------------------------------------------------

CCBMFontConfiguration* CCBMFontConfiguration::configurationWithFNTFile(const std::string& fntFile) {
    return lqCreate<CCBMFontConfiguration>([&](CCBMFontConfiguration* c) { return c->initWithFNTfile(fntFile); });
}

// Init always succeeds. A file that is missing or unreadable leaves an empty configuration rather
// than failing.
bool CCBMFontConfiguration::initWithFNTfile(const std::string& fntFile) {
    purgeKerningDictionary();
    parseConfigFile(fntFile);
    return true;
}

std::string CCBMFontConfiguration::description() const {
    std::string base = NSObject::description();
    // Drops the last character of the base description; the text appended here supplies its own
    // closing '>'.
    base.pop_back();
    return base + lqFormat(" | Kernings:%u | Image = %s>", kerningCount_, atlasName_.c_str());
}

void CCBMFontConfiguration::purgeKerningDictionary() {
    kerningDictionary_.clear();
    kerningCount_ = 0;
}

void CCBMFontConfiguration::parseConfigFile(const std::string& fntFile) {
    std::vector<uint8_t> bytes;
    const std::string path = CCFileUtils::fullPathFromRelativePath(fntFile);
    // The file is read as UTF-8 text: one that is not text at all reads as
    // nothing, never as a part of it. A missing file was named where its path
    // was resolved.
    if (!lqReadFileBytes(path, bytes)) {
        if (ccFileExists(path)) lqReportDamagedResource(path, "cannot be read");
        return;
    }
    if (!isUTF8(bytes)) {
        lqReportDamagedResource(path, "not UTF-8 text");
        return;
    }
    const std::string contents(bytes.begin(), bytes.end());
    // Prefixes are checked in this order so that "chars c" lines are caught before the broader
    // "char" test. A later definition of the same id overwrites the earlier one.
    for (const std::string& line : split(contents, '\n')) {
        if (hasPrefix(line, "info face")) {
            // Not used.
        } else if (hasPrefix(line, "common lineHeight")) {
            parseCommonArguments(line);
        } else if (hasPrefix(line, "page id")) {
            parseImageFileName(line, fntFile);
        } else if (hasPrefix(line, "chars c")) {
            // The count is not needed.
        } else if (hasPrefix(line, "char")) {
            _BMFontDef def;
            if (parseCharacterDefinition(line, &def)) BMFontArray_[def.charID] = def;
        } else if (hasPrefix(line, "kernings count")) {
            parseKerningCapacity(line);
        } else if (hasPrefix(line, "kerning first")) {
            parseKerningEntry(line);
        }
    }
}

void CCBMFontConfiguration::parseImageFileName(const std::string& line, const std::string& fntFile) {
    // page id=0 file="name.png": the quoted name after the second "=".
    std::vector<std::string> values = split(line, '=');
    // For page id=0 file="a.png", the '=' pieces are "page id", "0 file" and "\"a.png\"".
    // Splitting the third piece on '"' leaves "a.png" at index 1.
    if (values.size() < 3) return;
    std::vector<std::string> quoted = split(values[2], '"');
    if (quoted.size() < 2 || quoted[1].empty()) return;
    std::string dir = ccDeletingLastPathComponent(fntFile);
    // The image path is relative to the definition file's directory: "fonts/x.fnt" with "a.png"
    // gives "fonts/a.png".
    atlasName_ = dir.empty() ? quoted[1] : dir + "/" + quoted[1];
}

void CCBMFontConfiguration::parseInfoArguments(const std::string& line) {
    // The eleventh field holds the padding as top,right,bottom,left.
    std::vector<std::string> values = split(line, '=');
    if (values.size() < 11) return;
    // Each comma piece goes through intValue, so a last piece such as "4 spacing" reads as 4.
    std::vector<std::string> padding = split(values[10], ',');
    if (padding.size() < 4) return;
    padding_.top = intValue(padding[0]);
    padding_.right = intValue(padding[1]);
    padding_.bottom = intValue(padding[2]);
    padding_.left = intValue(padding[3]);
}

void CCBMFontConfiguration::parseCommonArguments(const std::string& line) {
    std::vector<std::string> values = split(line, '=');
    if (values.size() < 2) return;
    // A negative line height is no height.
    commonHeight_ = static_cast<uint32_t>(std::max(0, intValue(values[1])));
}

bool CCBMFontConfiguration::parseCharacterDefinition(const std::string& line, _BMFontDef* def) {
    // char id=N x= y= width= height= xoffset= yoffset= xadvance= ...: fields by position.
    std::vector<std::string> values = split(line, '=');
    // Fields are taken by position, not by name. values[1] is "65 x" for id=65, so it is cut at
    // its first space.
    if (values.size() < 9) return false;
    int32_t id = intValue(values[1].substr(0, values[1].find(' ')));
    // The id indexes BMFontArray_, so ids outside 0 to 2047 are dropped. Negative x and y are kept
    // here; createFontChars blanks any rectangle that lies outside the image.
    if (id < 0 || static_cast<uint32_t>(id) >= kCCBMFontCharLimit) return false;
    int32_t width = intValue(values[4]);
    int32_t height = intValue(values[5]);
    if (width < 0 || height < 0) return false;
    def->charID = static_cast<uint32_t>(id);
    def->rect = CGRectMake(static_cast<float>(intValue(values[2])), static_cast<float>(intValue(values[3])),
                           static_cast<float>(width), static_cast<float>(height));
    def->xOffset = intValue(values[6]);
    def->yOffset = intValue(values[7]);
    def->xAdvance = intValue(values[8]);
    return true;
}

void CCBMFontConfiguration::parseKerningEntry(const std::string& line) {
    std::vector<std::string> values = split(line, '=');
    if (values.size() < 4) return;
    // For "kerning first=65 second=86 amount=-2", the pieces "65 second", "86 amount" and "-2"
    // read as 65, 86 and -2.
    int32_t first = intValue(values[1]);
    int32_t second = intValue(values[2]);
    // A pair given again replaces the earlier one in lookups; both are counted.
    kerningDictionary_[kerningKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second))] = intValue(values[3]);
    ++kerningCount_;
}

const _BMFontDef& CCBMFontConfiguration::glyph(uint32_t charID) const {
    static const _BMFontDef kNone{};
    // Codes that are in range but undefined hold value-initialized, all-zero entries. Codes past
    // the limit share one static zero glyph.
    return charID < kCCBMFontCharLimit ? BMFontArray_[charID] : kNone;
}

int32_t CCBMFontConfiguration::kerningAmount(int32_t key) const {
    auto it = kerningDictionary_.find(key);
    return it == kerningDictionary_.end() ? 0 : it->second;
}

CCBMFontConfiguration* FNTConfigLoadFile(const std::string& file) {
    // The cache is created on first use and is never deleted. Different spellings of one path are
    // parsed and cached separately.
    if (!gConfigurations) {
        gConfigurations = new std::unordered_map<std::string, Ref<CCBMFontConfiguration>>();
        gConfigurations->reserve(3);
    }
    auto it = gConfigurations->find(file);
    if (it != gConfigurations->end()) return it->second;
    auto config = Ref<CCBMFontConfiguration>::adopt(
        lqAllocInit<CCBMFontConfiguration>([&](CCBMFontConfiguration* c) { return c->initWithFNTfile(file); }));
    // A null result is not cached, so a later call tries to load the file again.
    if (config) (*gConfigurations)[file] = config;
    return config;
}

// --- CCLabelBMFont ----------------------------------------------------------------

void CCLabelBMFont::purgeCachedData() {
    if (gConfigurations) gConfigurations->clear();
}

bool CCLabelBMFont::initWithString(const std::string& string, const std::string& fntFile) {
    CCBMFontConfiguration* config = FNTConfigLoadFile(fntFile);
    if (!config) return false;
    // The configuration is kept even when the check below fails.
    configuration_ = config;
    if (config->atlasName().empty()) {
        NSLog("CCLabelBMFont: \"%s\" names no glyph image", fntFile.c_str());
        return false;
    }
    // The capacity counts UTF-16 units, the same units that createFontChars uses for child tags,
    // and is capped at the atlas's quad limit.
    const auto capacity = static_cast<uint32_t>(std::min<size_t>(utf16(string).size(), kCCTextureAtlasMaxQuads));
    if (!CCSpriteBatchNode::initWithFile(config->atlasName(), capacity)) return false;
    // Glyphs from an image that is not there would draw as nothing at all.
    if (!texture()) {
        NSLog("CCLabelBMFont: cannot load the glyph image \"%s\"", config->atlasName().c_str());
        return false;
    }
    // These defaults must be set before setString, because createFontChars reads opacity_, color_
    // and opacityModifyRGB_ for each child.
    opacity_ = 255;
    color_ = ccWHITE;
    setContentSize(CGSizeZero);
    opacityModifyRGB_ = texture()->hasPremultipliedAlpha();
    anchorPoint_ = ccp(0.5f, 0.5f);
    setString(string);
    return true;
}

int32_t CCLabelBMFont::kerningAmountForFirst(uint16_t first, uint16_t second) const {
    // The first character is looked up with prev = 0xFFFF, so it gets kerning only if the file
    // defines a pair whose first code is 65535.
    return configuration_ ? configuration_->kerningAmount(kerningKey(first, second)) : 0;
}

void CCLabelBMFont::createFontChars() {
    if (!configuration_) return;
    const std::u16string text = utf16(string_);
    if (text.empty()) return;

    // Wide integers: a definition file may give any sizes.
    const int64_t commonHeight = configuration_->commonHeight();
    // A trailing newline adds no line: "ab\n" counts 1 line and "a\nb" counts 2.
    int64_t lines = 1;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'\n') ++lines;
    }
    const int64_t totalHeight = commonHeight * lines;
    // Lines are stacked from the top down. With a height of 32 and 2 lines, the first line starts
    // at y = 32 and the second at 0.
    int64_t x = 0, y = commonHeight * (lines - 1), longest = 0;
    uint16_t prev = 0xFFFF;
    CCTexture2D* tex = texture();
    const CGSize image = tex ? tex->contentSizeInPixels() : CGSizeZero;

    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A newline makes no sprite, so a child that still holds its index stays hidden from
        // setString.
        if (c == u'\n') {
            x = 0;
            y -= commonHeight;
            continue;
        }
        const int32_t kerning = kerningAmountForFirst(prev, c);
        // Codes from 2048 up get the zero glyph: nothing is shown and the pen does not advance.
        const _BMFontDef& def = configuration_->glyph(c);
        CGRect rect = def.rect;
        // A rectangle reaching out of the image would show whatever the
        // texture holds beyond it: such a glyph keeps its place but shows nothing.
        if (!insideImage(rect, image)) rect = CGRectZero;

        const int tag = static_cast<int>(i);
        // Children are reused by tag, which is the position in UTF-16 units. A child under that
        // tag that is not a CCSprite is not reused; a new sprite is added under the same tag.
        auto* fontChar = dynamic_cast<CCSprite*>(getChildByTag(tag));
        if (fontChar) {
            fontChar->setTextureRectInPixels(rect, false, rect.size);
            fontChar->setVisible(true);
            // Opacity is reset to 255 here, and the label's opacity is applied further down only
            // when it differs from 255.
            fontChar->setOpacity(255);
        } else {
            fontChar = lqAllocInit<CCSprite>([&](CCSprite* s) { return s->initWithBatchNodeRectInPixels(this, rect); });
            // A sprite that cannot be created is skipped without advancing the pen or updating
            // prev.
            if (!fontChar) continue;
            addChild(fontChar, 0, tag);
            fontChar->release();
        }

        // Positions are sprite centres. With x = 0, xOffset = 1, kerning = -2 and width 10, px is
        // 4. With y = 0, height 32, yOffset 4 and glyph height 20, py is 18.
        const auto px = static_cast<float>(x + def.xOffset + kerning) + rect.size.width / 2;
        const auto py = static_cast<float>(y + (commonHeight - def.yOffset)) - rect.size.height / 2;
        fontChar->setPositionInPixels(ccp(px, py));
        x += def.xAdvance + kerning;
        prev = c;

        fontChar->setOpacityModifyRGB(opacityModifyRGB_);
        fontChar->setColor(color_);
        if (opacity_ != 255) fontChar->setOpacity(opacity_);
        // The width is measured at the pen position after each advance, not at the glyph's right
        // edge.
        longest = std::max(longest, x);
    }
    setContentSizeInPixels(CGSizeMake(static_cast<float>(longest), static_cast<float>(totalHeight)));
}

void CCLabelBMFont::setString(const std::string& string) {
    string_ = string;
    if (children_) {
        // Every child is hidden first. createFontChars shows only the ones it places, so children
        // left over from a longer text stay hidden; they are not removed.
        for (CCNode* child : ccArrayRange<CCNode>(children_->data)) child->setVisible(false);
    }
    createFontChars();
}

void CCLabelBMFont::setCString(const char* string) { setString(string ? string : ""); }

void CCLabelBMFont::setColor(_ccColor3B color) {
    color_ = color;
    if (!children_) return;
    for (CCNode* child : ccArrayRange<CCNode>(children_->data)) {
        // Only children implementing CCRGBAProtocol are updated, hidden ones included.
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(child)) rgba->setColor(color);
    }
}

void CCLabelBMFont::setOpacity(GLubyte opacity) {
    opacity_ = opacity;
    if (!children_) return;
    for (CCNode* child : ccArrayRange<CCNode>(children_->data)) {
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(child)) rgba->setOpacity(opacity);
    }
}

void CCLabelBMFont::setOpacityModifyRGB(bool modify) {
    opacityModifyRGB_ = modify;
    if (!children_) return;
    for (CCNode* child : ccArrayRange<CCNode>(children_->data)) {
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(child)) rgba->setOpacityModifyRGB(modify);
    }
}

void CCLabelBMFont::setAnchorPoint(CGPoint point) {
    // An unchanged point skips the relayout.
    if (point == anchorPoint_) return;
    CCSpriteBatchNode::setAnchorPoint(point);
    createFontChars();
}
