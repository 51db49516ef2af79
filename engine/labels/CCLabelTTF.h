// A text label in a system font (or a TrueType file among the resources): a
// sprite whose texture is the whole text rendered at once. Every new text
// renders a new texture. Sizes given in points are kept and rendered in pixels.
#pragma once

#include <string>

#include "engine/core/CCProtocols.h"
#include "engine/sprites/CCSprite.h"
#include "engine/textures/CCTexture2D.h"
#include "host/quartz/CGGeometry.h"

class CCLabelTTF : public CCSprite, public CCLabelProtocol {
public:
    // Factories: autoreleased labels of the caller's class. Box and font size in points.
    template <class T = CCLabelTTF>
    static T* labelWithString(const std::string& string, CGSize dimensions, CCTextAlignment alignment,
                              CCLineBreakMode lineBreakMode, const std::string& fontName, float fontSize) {
        return lqCreate<T>(
            [&](T* l) { return l->initWithString(string, dimensions, alignment, lineBreakMode, fontName, fontSize); });
    }
    template <class T = CCLabelTTF>
    static T* labelWithString(const std::string& string, CGSize dimensions, CCTextAlignment alignment,
                              const std::string& fontName, float fontSize) {
        return lqCreate<T>([&](T* l) { return l->initWithString(string, dimensions, alignment, fontName, fontSize); });
    }
    template <class T = CCLabelTTF>
    static T* labelWithString(const std::string& string, const std::string& fontName, float fontSize) {
        return lqCreate<T>([&](T* l) { return l->initWithString(string, fontName, fontSize); });
    }

    // Refused: a label needs its text and font.
    bool init() override;
    // A box of (0, 0) sizes the label to its text.
    virtual bool initWithString(const std::string& string, CGSize dimensions, CCTextAlignment alignment,
                                CCLineBreakMode lineBreakMode, const std::string& fontName, float fontSize);
    // Word wrap.
    virtual bool initWithString(const std::string& string, CGSize dimensions, CCTextAlignment alignment,
                                const std::string& fontName, float fontSize);
    // Sized to the text's single line, centred, word wrap.
    virtual bool initWithString(const std::string& string, const std::string& fontName, float fontSize);

    // CCLabelProtocol. Renders the text into a new texture, even when unchanged;
    // a font nobody knows leaves the label without texture and of zero size.
    void setString(const std::string& string) override;
    const std::string& string() const override { return string_; }

    std::string description() const override;

    // Box and font size in pixels.
    CGSize dimensions() const { return dimensions_; }
    CCTextAlignment alignment() const { return alignment_; }
    const std::string& fontName() const { return fontName_; }
    float fontSize() const { return fontSize_; }
    CCLineBreakMode lineBreakMode() const { return lineBreakMode_; }

protected:
    ~CCLabelTTF() override = default;

    CGSize dimensions_;
    CCTextAlignment alignment_ = CCTextAlignmentLeft;
    std::string fontName_;
    float fontSize_ = 0;
    CCLineBreakMode lineBreakMode_ = CCLineBreakModeWordWrap;
    std::string string_;
};
