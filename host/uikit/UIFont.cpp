/*
 * Resolves platform font names to installed face files and serves metrics, advances and rendered
 * glyphs through FreeType. Every FreeType call runs under gMutex. The FT_Face for a path is opened
 * once, cached for the process and shared by every UIFont of that file, so each glyph load first
 * reapplies the calling font's own size. lqTrueTypeFont differs only in taking its file from the
 * application's resources.
 */
#include "host/uikit/UIFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "host/uikit/lqResources.h"

namespace {

const char* const kLiberation = "/usr/share/fonts/truetype/liberation/";
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/";

struct FaceName {
    const char* name;
    const char* dir;
    const char* file;
};

// The platform's font names; everything not mapped to a metric-compatible
// face is drawn with DejaVu Sans.
const FaceName kSystemFonts[] = {
    {"Arial", kLiberation, "LiberationSans-Regular.ttf"},
    {"ArialMT", kLiberation, "LiberationSans-Regular.ttf"},
    {"Arial-BoldMT", kLiberation, "LiberationSans-Bold.ttf"},
    {"Courier New", kLiberation, "LiberationMono-Regular.ttf"},
    {"CourierNewPSMT", kLiberation, "LiberationMono-Regular.ttf"},
};
const char* const kOtherSystemFonts[] = {
    "Helvetica",
    "Helvetica-Bold",
    "Helvetica-Oblique",
    "Helvetica-BoldOblique",
    "HelveticaNeue",
    "HelveticaNeue-Bold",
    "Marker Felt",
    "MarkerFelt-Thin",
    "MarkerFelt-Wide",
    "Arial-ItalicMT",
    "Arial-BoldItalicMT",
    "Arial Rounded MT Bold",
    "ArialRoundedMTBold",
    "Courier",
    "Courier-Bold",
    "Courier-Oblique",
    "Courier-BoldOblique",
    "CourierNewPS-BoldMT",
    "Georgia",
    "Georgia-Bold",
    "Georgia-Italic",
    "Verdana",
    "Verdana-Bold",
    "Verdana-Italic",
    "Times New Roman",
    "TimesNewRomanPSMT",
    "TimesNewRomanPS-BoldMT",
    "Trebuchet MS",
    "TrebuchetMS",
    "TrebuchetMS-Bold",
    "American Typewriter",
    "AmericanTypewriter",
    "AmericanTypewriter-Bold",
    "Zapfino",
    "Chalkduster",
    "Cochin",
    "Baskerville",
    "Palatino",
    "Palatino-Roman",
    "Optima",
    "Optima-Regular",
    "Futura",
    "Futura-Medium",
    "Gill Sans",
    "GillSans",
    "Didot",
    "Papyrus",
    "AppleGothic",
    "Thonburi",
    "Thonburi-Bold",
    "Noteworthy",
    "Snell Roundhand",
    "Hoefler Text",
    "Bodoni 72",
};

// Compares ASCII case-insensitively and needs equal lengths, so "arial" matches "Arial" but "Arial
// " does not.
bool sameName(const std::string& a, const char* b) {
    size_t n = std::char_traits<char>::length(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// FreeType is not thread-safe across one library; every call goes through this lock.
std::mutex gMutex;
FT_Library gLibrary = nullptr;
std::map<std::string, FT_Face>* gFaces = nullptr;  // kept for the process

FT_Face faceForFile(const std::string& path) {
    if (!gLibrary && FT_Init_FreeType(&gLibrary) != 0) {
        gLibrary = nullptr;
        return nullptr;
    }
    if (!gFaces) gFaces = new std::map<std::string, FT_Face>();
    auto it = gFaces->find(path);
    if (it != gFaces->end()) return it->second;
    FT_Face face = nullptr;
    // A face that opens but is not scalable is closed again. Neither it nor an unreadable file is
    // cached, so every request tries the open again.
    if (FT_New_Face(gLibrary, path.c_str(), 0, &face) != 0 || !FT_IS_SCALABLE(face)) {
        if (face) FT_Done_Face(face);
        return nullptr;
    }
    (*gFaces)[path] = face;
    return face;
}

bool setSize(FT_Face face, float size) {
    // The size is given in 26.6 fixed point at 72 dpi, one pixel per point: 12 pt becomes 768, a
    // 12-pixel em.
    return FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64.0f)), 72, 72) == 0;
}

// Both measuring and drawing load glyphs this way, so they agree on advances.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

}  // namespace

std::string UIFont::faceFileForName(const std::string& name) {
    for (const FaceName& f : kSystemFonts)
        if (sameName(name, f.name)) return std::string(f.dir) + f.file;
    for (const char* other : kOtherSystemFonts)
        if (sameName(name, other)) return std::string(kDejaVu) + "DejaVuSans.ttf";
    return {};
}

UIFont* UIFont::fontWithName(const std::string& name, float pointSize) {
    std::string path = faceFileForName(name);
    if (path.empty()) return nullptr;
    return lqCreate<UIFont>([&](UIFont* f) { return f->initWithFile(name, path, pointSize); });
}

bool UIFont::initWithFile(const std::string& name, const std::string& path, float pointSize) {
    // Rejects zero, negative, NaN and infinite sizes before any FreeType call; NaN fails the first
    // test because every comparison with it is false.
    if (!(pointSize > 0) || !std::isfinite(pointSize)) return false;
    std::lock_guard<std::mutex> lock(gMutex);
    FT_Face face = faceForFile(path);
    if (!face) {
        bool there = ::access(path.c_str(), F_OK) == 0;
        lqReportDamagedResource(
            path, std::string(there ? "not a scalable font face" : "not found") + " (wanted for \"" + name + "\")");
        return false;
    }
    if (!setSize(face, pointSize)) return false;
    name_ = name;
    path_ = path;
    size_ = pointSize;
    face_ = face;
    // Metrics are in 26.6, with the ascender rounded up and the descender rounded down. For
    // example, ascender 717 gives 12 and descender -150 gives -3, and a height of 900 (ceil 15) is
    // kept unless ascender minus descender is larger.
    const FT_Size_Metrics& m = face->size->metrics;
    ascender_ = static_cast<int>(std::ceil(m.ascender / 64.0));
    descender_ = static_cast<int>(std::floor(m.descender / 64.0));
    lineHeight_ = std::max(static_cast<int>(std::ceil(m.height / 64.0)), ascender_ - descender_);
    return true;
}

UIFont::~UIFont() = default;

long UIFont::advance(uint32_t codepoint) const {
    std::lock_guard<std::mutex> lock(gMutex);
    // Advances are cached per font by code point. A glyph that fails to load is stored as 0 and
    // never tried again. The lock also guards this mutable map.
    auto it = advances_.find(codepoint);
    if (it != advances_.end()) return it->second;
    auto face = static_cast<FT_Face>(face_);
    long adv = 0;
    // The size is set again because another font of the same file may have changed the shared
    // face's size in the meantime.
    if (face && setSize(face, size_) && FT_Load_Char(face, codepoint, kLoadFlags) == 0) adv = face->glyph->advance.x;
    advances_[codepoint] = adv;
    return adv;
}

// The bitmap lives in the face's glyph slot, which the next load overwrites, so `use` runs while
// the lock is held. Because that lock is not recursive, `use` must not call back into any UIFont.
void UIFont::renderGlyph(uint32_t codepoint, const std::function<void(const GlyphImage&)>& use) const {
    std::lock_guard<std::mutex> lock(gMutex);
    auto face = static_cast<FT_Face>(face_);
    if (!face || !setSize(face, size_)) return;
    if (FT_Load_Char(face, codepoint, kLoadFlags | FT_LOAD_RENDER) != 0) return;
    const FT_Bitmap& bm = face->glyph->bitmap;
    // Only 8-bit grey bitmaps with pixels are passed on; an empty glyph or any other pixel mode
    // calls nothing.
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return;
    GlyphImage g{bm.buffer,
                 bm.pitch,
                 static_cast<int>(bm.width),
                 static_cast<int>(bm.rows),
                 face->glyph->bitmap_left,
                 face->glyph->bitmap_top};
    use(g);
}

// Drops the last character of NSObject's description and appends family and size, with buf
// supplying the closing '>'; 12 pt shows as "font-size: 12.0pt>".
std::string UIFont::description() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, " font-size: %.1fpt>", size_);
    std::string base = NSObject::description();
    base.pop_back();
    return base + " font-family: \"" + name_ + "\";" + buf;
}

lqTrueTypeFont* lqTrueTypeFont::fontWithName(const std::string& name, float pointSize) {
    if (name.empty()) return nullptr;
    std::string path = lqResourcePath(name + ".ttf");
    if (path.empty()) return nullptr;
    return lqCreate<lqTrueTypeFont>([&](lqTrueTypeFont* f) { return f->initWithFile(name, path, pointSize); });
}
