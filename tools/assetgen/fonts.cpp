// Pinned font files and the frame-rate digit map.
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>

#include "art.h"

namespace assetgen {

namespace {

// The build passes the exact files, so every machine draws the same glyphs.
constexpr const char* kFontFiles[] = {LQ_FONT_SANS, LQ_FONT_SANS_BOLD};
constexpr int kFontCount = sizeof(kFontFiles) / sizeof(kFontFiles[0]);

FT_Library g_ft = nullptr;
cairo_font_face_t* g_faces[kFontCount] = {};
cairo_font_options_t* g_options = nullptr;
const cairo_user_data_key_t kFaceKey{};

void doneFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

}  // namespace

bool initFonts() {
    if (FT_Init_FreeType(&g_ft) != 0) {
        std::fprintf(stderr, "assetgen: cannot start FreeType\n");
        return false;
    }
    for (int i = 0; i < kFontCount; ++i) {
        FT_Face face = nullptr;
        if (FT_New_Face(g_ft, kFontFiles[i], 0, &face) != 0) {
            std::fprintf(stderr, "assetgen: cannot load font %s\n", kFontFiles[i]);
            return false;
        }
        g_faces[i] = cairo_ft_font_face_create_for_ft_face(face, 0);
        if (cairo_font_face_set_user_data(g_faces[i], &kFaceKey, face, doneFace) != CAIRO_STATUS_SUCCESS) {
            FT_Done_Face(face);
            return false;
        }
    }
    // No hinting: the glyph outlines scale exactly between 1x and 2x, and the
    // result does not depend on any desktop font configuration.
    g_options = cairo_font_options_create();
    cairo_font_options_set_antialias(g_options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(g_options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(g_options, CAIRO_HINT_METRICS_OFF);
    return true;
}

void shutdownFonts() {
    for (auto*& f : g_faces) {
        if (f) cairo_font_face_destroy(f);
        f = nullptr;
    }
    if (g_options) cairo_font_options_destroy(g_options);
    g_options = nullptr;
    // Drops cairo's font caches, which hold the last references to the faces.
    cairo_debug_reset_static_data();
    if (g_ft) FT_Done_FreeType(g_ft);
    g_ft = nullptr;
}

void setFont(cairo_t* cr, Font f, double size) {
    cairo_set_font_face(cr, g_faces[static_cast<int>(f)]);
    cairo_set_font_size(cr, size);
    cairo_set_font_options(cr, g_options);
}

// ---------------------------------------------------------------- frame-rate digits

namespace {

// Cells of 16 x 24 points in character order from '.': ". / 0 1 ... 9".
constexpr int kCellW = 16, kCellH = 24;
constexpr const char* kChars = "./0123456789";

void drawDigits(cairo_t* cr, const Area&) {
    TextStyle st;
    st.font = Font::SansBold;
    st.size = 20;
    st.fill = {1, 1, 1};
    st.outline = 1.4;
    st.outlineColor = hex(0x1a0e08);
    for (int i = 0; kChars[i]; ++i) {
        double cx = i * kCellW + kCellW / 2.0;
        // Same baseline for every cell, so the point sits low as in running text.
        drawText(cr, std::string(1, kChars[i]), cx, kCellH / 2.0, st);
    }
}

}  // namespace

void addDigits(std::vector<ImageJob>& jobs) {
    ImageJob j;
    j.name = "fps_images";
    j.w = kCellW * 12;
    j.h = kCellH;
    j.draw = drawDigits;
    jobs.push_back(j);
}

}  // namespace assetgen
