// Bitmap-font definition files (.fnt) and the label layout that uses them.
// The font's image is a fixed PNG beside the file ("font.png").
#include <cstddef>
#include <cstdint>

#include "engine/labels/CCLabelBMFont.h"
#include "fuzz/fuzz_support.h"
#include "host/foundation/NSAutoreleasePool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lqfuzz::quietLog();
    lqfuzz::ensureGL();
    static const std::string image = lqfuzz::writeScratchPNG("font.png", 128, 32);
    (void)image;
    std::string fnt = lqfuzz::writeScratch("font.fnt", data, size);
    NSAutoreleasePool pool;
    CCLabelBMFont::purgeCachedData();
    CCLabelBMFont* label = CCLabelBMFont::labelWithString("AVAWAY 0123\n\n9 lives \xC3\xA9t\xC3\xA9!", fnt);
    if (label) {
        label->setString("");
        label->setString(std::string("x\0y", 3) + "\n \n\xFF\xFE" + "0 1 2 3 4 5 6 7 8 9 A B C D E F G");
        label->setAnchorPoint(CGPointMake(0, 1));
    }
    CCLabelBMFont::purgeCachedData();
    return 0;
}
