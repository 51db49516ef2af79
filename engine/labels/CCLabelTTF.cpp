/*
 * Draws text in a system font by rendering the string into a new texture on each setString and
 * showing the whole texture as the sprite's image. Dimensions and font size are stored multiplied
 * by the content scale factor. A zero box sizes the texture to fit the text; any other box lays
 * the text out inside it using the alignment and line-break mode.
 */
#include "engine/labels/CCLabelTTF.h"

#include "engine/core/ccMacros.h"
#include "host/foundation/NSLog.h"

// A plain init makes no label; only the initWithString forms succeed.
bool CCLabelTTF::init() { return false; }

bool CCLabelTTF::initWithString(const std::string& string, CGSize dimensions, CCTextAlignment alignment,
                                CCLineBreakMode lineBreakMode, const std::string& fontName, float fontSize) {
    if (!CCSprite::init()) return false;
    const float scale = CC_CONTENT_SCALE_FACTOR();
    dimensions_ = CGSizeMake(dimensions.width * scale, dimensions.height * scale);
    alignment_ = alignment;
    fontName_ = fontName;
    fontSize_ = fontSize * scale;
    lineBreakMode_ = lineBreakMode;
    setString(string);
    return true;
}

bool CCLabelTTF::initWithString(const std::string& string, CGSize dimensions, CCTextAlignment alignment,
                                const std::string& fontName, float fontSize) {
    return initWithString(string, dimensions, alignment, CCLineBreakModeWordWrap, fontName, fontSize);
}

// Alignment and line-break mode are left unset. With zero dimensions, setString never reads them.
bool CCLabelTTF::initWithString(const std::string& string, const std::string& fontName, float fontSize) {
    if (!CCSprite::init()) return false;
    dimensions_ = CGSizeZero;
    fontName_ = fontName;
    fontSize_ = fontSize * CC_CONTENT_SCALE_FACTOR();
    setString(string);
    return true;
}

void CCLabelTTF::setString(const std::string& string) {
    string_ = string;
    CCTexture2D* tex;
    if (dimensions_.width == 0 && dimensions_.height == 0) {
        tex =
            lqAllocInit<CCTexture2D>([&](CCTexture2D* t) { return t->initWithString(string_, fontName_, fontSize_); });
    } else {
        tex = lqAllocInit<CCTexture2D>([&](CCTexture2D* t) {
            return t->initWithString(string_, dimensions_, alignment_, lineBreakMode_, fontName_, fontSize_);
        });
    }
    setTexture(tex);
    // Drops the reference from lqAllocInit after the texture has been handed to the sprite.
    lqRelease(tex);

    CGRect rect = CGRectZero;
    // If no texture could be made, the rectangle stays zero and the label shows nothing.
    if (tex) rect.size = tex->contentSize();
    setTextureRect(rect);
}

std::string CCLabelTTF::description() const {
    std::string base = NSObject::description();
    base.pop_back();
    return base + lqFormat(" | Label = %s, FontName = %s, FontSize = %.1f>", string_.c_str(), fontName_.c_str(),
                           static_cast<double>(fontSize_));
}
