// Text in a bitmap font: one image holding every glyph and a definition file
// (.fnt) giving each glyph's rectangle, offsets and advance, the line height
// and kerning pairs. The label is a sprite batch node with one child sprite
// per character; parsed definition files are kept per file name.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/core/CCProtocols.h"
#include "engine/sprites/CCSpriteBatchNode.h"
#include "engine/textures/CCTextureAtlas.h"  // complete for the batch node's owned atlas
#include "host/foundation/NSObject.h"
#include "host/quartz/CGGeometry.h"

// Glyph slots: character codes 0 .. 2047.
inline constexpr uint32_t kCCBMFontCharLimit = 2048;

// One glyph; sizes in pixels.
struct _BMFontDef {
    uint32_t charID = 0;
    CGRect rect;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    int32_t xAdvance = 0;
};

struct _BMFontPadding {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The parsed form of one definition file. A file that cannot be read gives an
// empty configuration (no glyphs, no image, line height 0).
class CCBMFontConfiguration : public NSObject {
public:
    // Autoreleased.
    static CCBMFontConfiguration* configurationWithFNTFile(const std::string& fntFile);

    virtual bool initWithFNTfile(const std::string& fntFile);
    // Class name, address, kerning pairs and image path.
    std::string description() const override;

    void purgeKerningDictionary();
    void parseConfigFile(const std::string& fntFile);
    void parseImageFileName(const std::string& line, const std::string& fntFile);
    // Not called by the parser.
    void parseInfoArguments(const std::string& line);
    void parseCommonArguments(const std::string& line);
    // False (and nothing stored) for a line that does not hold a whole glyph.
    bool parseCharacterDefinition(const std::string& line, _BMFontDef* characterDefinition);
    void parseKerningCapacity(const std::string& line) { (void)line; }
    void parseKerningEntry(const std::string& line);

    // The glyph of a character; an all-zero glyph for codes the file does not
    // define and for codes past kCCBMFontCharLimit.
    const _BMFontDef& glyph(uint32_t charID) const;
    uint32_t commonHeight() const { return commonHeight_; }
    const _BMFontPadding& padding() const { return padding_; }
    const std::string& atlasName() const { return atlasName_; }
    // The amount of the pair added last; 0 without one.
    int32_t kerningAmount(int32_t key) const;
    // Pairs read, those given twice counted twice.
    uint32_t kerningCount() const { return kerningCount_; }

protected:
    ~CCBMFontConfiguration() override = default;

    std::array<_BMFontDef, kCCBMFontCharLimit> BMFontArray_{};
    uint32_t commonHeight_ = 0;
    _BMFontPadding padding_;
    std::string atlasName_;
    std::unordered_map<int32_t, int32_t> kerningDictionary_;
    uint32_t kerningCount_ = 0;
};

// The configuration of a file, parsed on first use and kept until
// CCLabelBMFont::purgeCachedData.
CCBMFontConfiguration* FNTConfigLoadFile(const std::string& file);

class CCLabelBMFont : public CCSpriteBatchNode, public CCLabelProtocol, public CCRGBAProtocol {
public:
    // Autoreleased; null when the font's image cannot be loaded.
    template <class T = CCLabelBMFont>
    static T* labelWithString(const std::string& string, const std::string& fntFile) {
        return lqCreate<T>([&](T* l) { return l->initWithString(string, fntFile); });
    }
    // The same factory under its older name.
    template <class T = CCLabelBMFont>
    static T* bitmapFontAtlasWithString(const std::string& string, const std::string& fntFile) {
        return labelWithString<T>(string, fntFile);
    }
    // Empties the definition cache; labels keep the configurations they hold.
    static void purgeCachedData();

    virtual bool initWithString(const std::string& string, const std::string& fntFile);

    // Pixels by which the pair is drawn closer (negative) or apart.
    int32_t kerningAmountForFirst(uint16_t first, uint16_t second) const;
    // Lays the text out on the children, reusing them by index.
    void createFontChars();

    // CCLabelProtocol. Children of characters past the new text are hidden.
    void setString(const std::string& string) override;
    const std::string& string() const override { return string_; }
    void setCString(const char* string);

    // CCRGBAProtocol: stored and handed to every character.
    void setColor(_ccColor3B color) override;
    _ccColor3B color() const override { return color_; }
    void setOpacity(GLubyte opacity) override;
    GLubyte opacity() const override { return opacity_; }
    void setOpacityModifyRGB(bool modify) override;
    bool doesOpacityModifyRGB() const override { return opacityModifyRGB_; }

    // Lays the text out again when the point changes.
    void setAnchorPoint(CGPoint point) override;

    CCBMFontConfiguration* configuration() const { return configuration_; }

protected:
    ~CCLabelBMFont() override = default;

    std::string string_;
    Ref<CCBMFontConfiguration> configuration_;
    GLubyte opacity_ = 0;
    _ccColor3B color_;
    bool opacityModifyRGB_ = false;
};
