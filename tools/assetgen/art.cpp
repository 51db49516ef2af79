// Colours, shapes and text shared by every kind of asset.
#include "art.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

Rgb shade(Rgb c, double f) {
    // Factors up to 1 scale each channel towards black; above 1, the colour moves towards white by
    // f - 1, capped at 1, so f = 1.25 goes a quarter of the way and any f of 2 or more gives pure
    // white.
    if (f <= 1.0) return {c.r * f, c.g * f, c.b * f};
    return mix(c, {1, 1, 1}, std::min(1.0, f - 1.0));
}

void setColor(cairo_t* cr, Rgb c, double a) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

void addStop(cairo_pattern_t* p, double off, Rgb c, double a) {
    cairo_pattern_add_color_stop_rgba(p, off, c.r, c.g, c.b, a);
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }
double clamp01(double t) { return std::clamp(t, 0.0, 1.0); }
// Clamps t to 0..1, then eases with 3t² - 2t³: 0.25 gives 0.15625, 0.5 gives 0.5.
double smoothstep(double t) {
    t = clamp01(t);
    return t * t * (3 - 2 * t);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Caps the radius at half the smaller side so opposite arcs cannot overlap: w = 10, h = 40, r
    // = 8 gives r = 5, making the short ends semicircles.
    r = std::min({r, w / 2, h / 2});
    // Starts a fresh sub-path so the first arc is not joined by a line to any earlier current
    // point; cairo_arc itself draws the straight edges between corners.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// In a frame rotated to point from base to tip, the straight sides stop at len - r, and a
// semicircle centred there reaches exactly len. A zero-length segment adds nothing.
void capsule(cairo_t* cr, double x0, double y0, double x1, double y1, double width) {
    double dx = x1 - x0, dy = y1 - y0;
    double len = std::hypot(dx, dy);
    if (len <= 0) return;
    double a = std::atan2(dy, dx);
    double r = width / 2;
    // The path is stored in device space as it is built, so restoring the matrix leaves the shape
    // in place and the caller's transform untouched.
    cairo_save(cr);
    cairo_translate(cr, x0, y0);
    cairo_rotate(cr, a);
    cairo_new_sub_path(cr);
    cairo_move_to(cr, 0, -r);
    cairo_line_to(cr, len - r, -r);
    cairo_arc(cr, len - r, 0, r, -M_PI / 2, M_PI / 2);
    cairo_line_to(cr, 0, r);
    cairo_close_path(cr);
    cairo_restore(cr);
}

// Fills at once and leaves the gradient as the current source.
void softDot(cairo_t* cr, double x, double y, double radius, Rgb c, double a) {
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, radius);
    addStop(p, 0, c, a);
    addStop(p, 0.5, c, a * 0.45);
    addStop(p, 1, c, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, x, y, radius, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void arrowHead(cairo_t* cr, double tipX, double tipY, double dirX, double dirY, double len, double width) {
    double n = std::hypot(dirX, dirY);
    // Normalising the direction makes len and width distances in points: tip (10, 0), dir (2, 0),
    // len 4, width 6 gives corners (6, 3) and (6, -3).
    dirX /= n;
    dirY /= n;
    double bx = tipX - dirX * len, by = tipY - dirY * len;
    double px = -dirY * width / 2, py = dirX * width / 2;
    cairo_move_to(cr, tipX, tipY);
    cairo_line_to(cr, bx + px, by + py);
    cairo_line_to(cr, bx - px, by - py);
    cairo_close_path(cr);
}

// ---------------------------------------------------------------- text

namespace {

struct Layout {
    std::vector<cairo_glyph_t> glyphs;
    double width = 0;
    double capHeight = 0;
};

Layout layoutText(cairo_t* cr, const std::string& s, const TextStyle& st, double x, double baseline) {
    setFont(cr, st.font, st.size);
    Layout out;
    cairo_scaled_font_t* sf = cairo_get_scaled_font(cr);
    cairo_glyph_t* glyphs = nullptr;
    int n = 0;
    if (cairo_scaled_font_text_to_glyphs(sf, x, baseline, s.c_str(), static_cast<int>(s.size()), &glyphs, &n, nullptr,
                                         nullptr, nullptr) != CAIRO_STATUS_SUCCESS) {
        // A shaping failure yields width 0 and no glyphs, so painting draws nothing.
        return out;
    }
    cairo_text_extents_t ext;
    // Extents are taken before tracking, which adds n - 1 gaps: 4 glyphs with tracking 2 add 6.
    cairo_scaled_font_glyph_extents(sf, glyphs, n, &ext);
    for (int i = 0; i < n; ++i) {
        glyphs[i].x += st.tracking * i;
        out.glyphs.push_back(glyphs[i]);
    }
    out.width = ext.x_advance + st.tracking * std::max(0, n - 1);
    cairo_glyph_free(glyphs);
    cairo_text_extents_t cap;
    // The height of "H" above the baseline is used for vertical centring.
    cairo_text_extents(cr, "H", &cap);
    out.capHeight = -cap.y_bearing;
    return out;
}

void paintGlyphs(cairo_t* cr, const Layout& l, const TextStyle& st, double dx) {
    if (l.glyphs.empty()) return;
    std::vector<cairo_glyph_t> g = l.glyphs;
    for (auto& x : g) x.x += dx;
    // Shadow, then outline, then fill are drawn in that order, so the fill covers the inner half
    // of the doubled-width stroke and the shadow includes the outline.
    if (st.shadowDy != 0) {
        cairo_save(cr);
        cairo_translate(cr, 0, st.shadowDy);
        cairo_glyph_path(cr, g.data(), static_cast<int>(g.size()));
        setColor(cr, hex(0x000000), st.shadowAlpha);
        if (st.outline > 0) {
            cairo_set_line_width(cr, st.outline * 2);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke_preserve(cr);
        }
        cairo_fill(cr);
        cairo_restore(cr);
    }
    if (st.outline > 0) {
        cairo_glyph_path(cr, g.data(), static_cast<int>(g.size()));
        setColor(cr, st.outlineColor);
        cairo_set_line_width(cr, st.outline * 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }
    cairo_glyph_path(cr, g.data(), static_cast<int>(g.size()));
    setColor(cr, st.fill, st.fillAlpha);
    cairo_fill(cr);
}

}  // namespace

double textWidth(cairo_t* cr, const std::string& s, const TextStyle& st) { return layoutText(cr, s, st, 0, 0).width; }

void drawText(cairo_t* cr, const std::string& s, double cx, double cy, const TextStyle& st) {
    Layout probe = layoutText(cr, s, st, 0, 0);
    // Two passes: the probe at the origin gives width and cap height. With width 60, cap height 12
    // and centre (100, 50), the glyphs start at x 70 on baseline 56.
    Layout l = layoutText(cr, s, st, cx - probe.width / 2, cy + probe.capHeight / 2);
    paintGlyphs(cr, l, st, 0);
}

void drawTextLeft(cairo_t* cr, const std::string& s, double x, double cy, const TextStyle& st) {
    Layout probe = layoutText(cr, s, st, 0, 0);
    // Only the vertical position needs the probe here.
    Layout l = layoutText(cr, s, st, x, cy + probe.capHeight / 2);
    paintGlyphs(cr, l, st, 0);
}

}  // namespace assetgen
