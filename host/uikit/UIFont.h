// System fonts. The platform's font names map through a fixed table to the
// faces installed here: "Arial" to Liberation Sans, "Arial-BoldMT" to
// Liberation Sans Bold, "Courier New" to Liberation Mono, the other names the
// system knows to DejaVu Sans. A name the system does not know gives no font.
//
// Sizes are in points, drawn at one pixel per point (the bitmap contexts
// text is drawn into are in pixels). Measuring and drawing share one glyph
// advance table per font, so text measured for a box never wraps out of it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "host/foundation/NSObject.h"

class UIFont : public NSObject {
public:
    // Autoreleased; null for a name the system lacks, a size that is not
    // positive, or a face file that cannot be read.
    static UIFont* fontWithName(const std::string& name, float pointSize);
    // The face file a platform font name maps to; empty for an unknown name.
    static std::string faceFileForName(const std::string& name);

    const std::string& fontName() const { return name_; }
    float pointSize() const { return size_; }
    // Whole pixels: ascender above the baseline, descender below it (negative),
    // and the distance between baselines.
    int ascender() const { return ascender_; }
    int descender() const { return descender_; }
    int lineHeight() const { return lineHeight_; }

    // Advance of a code point in 1/64 pixel.
    long advance(uint32_t codepoint) const;

    // A rendered glyph: 8-bit coverage rows, placed relative to the pen on the baseline.
    struct GlyphImage {
        const uint8_t* rows;
        int pitch, width, height;
        int left, top;  // bitmap origin: pixels right of the pen, above the baseline
    };
    void renderGlyph(uint32_t codepoint, const std::function<void(const GlyphImage&)>& use) const;

    std::string description() const override;

protected:
    ~UIFont() override;
    // Opens the face at `path` at the size; false when it is not a font.
    bool initWithFile(const std::string& name, const std::string& path, float pointSize);

private:
    std::string name_;
    std::string path_;
    float size_ = 0;
    void* face_ = nullptr;  // FT_Face, shared by every font of the same file
    int ascender_ = 0, descender_ = 0, lineHeight_ = 0;
    mutable std::unordered_map<uint32_t, long> advances_;
};

// The text-drawing package for fonts shipped as TrueType files: the font named
// N is the file "N.ttf" among the application's resources. Used only when the
// system has no font of the name. Measured and drawn by the same code as the
// system fonts.
class lqTrueTypeFont : public UIFont {
public:
    // Autoreleased; null when no such file exists or it is not a font.
    static lqTrueTypeFont* fontWithName(const std::string& name, float pointSize);

protected:
    ~lqTrueTypeFont() override = default;
};
