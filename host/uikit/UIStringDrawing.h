// Measuring and drawing strings with a font, as the platform's string
// additions do. Text is UTF-8. Lines break at "\n"; within a width they wrap
// by the line-break mode. Measuring and drawing share one layout, so a box
// made from a measured size holds the text drawn into it.
#pragma once

#include <cstdint>
#include <string>

#include "host/quartz/CGGeometry.h"

class UIFont;

enum UILineBreakMode : int32_t {
    UILineBreakModeWordWrap = 0,        // at spaces; a word wider than the box breaks between characters
    UILineBreakModeCharacterWrap = 1,   // between any two characters
    UILineBreakModeClip = 2,            // word wrap; lines past the box are not drawn
    UILineBreakModeHeadTruncation = 3,  // word wrap; the last line that fits shows its end after "…"
    UILineBreakModeTailTruncation = 4,  // ... its start before "…"
    UILineBreakModeMiddleTruncation = 5,
};

enum UITextAlignment : int32_t {
    UITextAlignmentLeft = 0,
    UITextAlignmentCenter = 1,
    UITextAlignmentRight = 2,
};

// One line, unwrapped: the advance width rounded up to whole pixels and the
// font's line height; (0, 0) for empty text or no font.
CGSize lqStringSizeWithFont(const std::string& text, const UIFont* font);
// Wrapped into the width, as many lines as fit in the height (at least one).
CGSize lqStringSizeWithFont(const std::string& text, const UIFont* font, CGSize constrainedToSize,
                            UILineBreakMode lineBreakMode);
// Draws into the current graphics context (UIGraphics.h) in the rectangle:
// lines from its top, each aligned within its width; lines that do not fit
// its height are left out (the first line is always drawn). Answers the size
// of what was laid out; nothing is drawn without a context.
CGSize lqStringDrawInRect(const std::string& text, CGRect rect, const UIFont* font, UILineBreakMode lineBreakMode,
                          UITextAlignment alignment);
