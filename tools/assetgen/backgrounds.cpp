// Full-screen backgrounds: the play table and the three menu screens.
//
// Everything is drawn as a function of the 480 x 320 design plane, so a canvas
// that shows more of it (the tablet variant) simply shows more of the same
// scene, and the rolling pictures can repeat the table pixel for pixel.
#include <cmath>
#include <mutex>

#include "art.h"

namespace assetgen {

namespace {

constexpr double kPlankH = 58;
constexpr double kPlankY0 = -26;  // top of plank 0

void plank(cairo_t* cr, int k, const Area& a) {
    double y0 = kPlankY0 + k * kPlankH;
    double y1 = y0 + kPlankH;
    Rng rng(static_cast<uint64_t>(k + 1000));
    Rgb base = mix(pal::wood, pal::woodLight, rng.range(0.0, 0.45));
    base = mix(base, pal::woodDark, rng.range(0.0, 0.25));

    cairo_save(cr);
    cairo_rectangle(cr, a.x - 1, y0, a.w + 2, kPlankH);
    cairo_clip(cr);

    // Body: a gentle vertical gradient, lighter in the middle of the board.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    addStop(g, 0, shade(base, 0.82));
    addStop(g, 0.45, shade(base, 1.06));
    addStop(g, 1, shade(base, 0.78));
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);

    // Grain: long wavy lines; sampled on a fixed x grid so any two canvases
    // that share a region draw it identically.
    double xs = std::floor((a.x - 24) / 6) * 6, xe = a.x + a.w + 24;
    int lines = 26;
    for (int i = 0; i < lines; ++i) {
        double gy = y0 + rng.range(2, kPlankH - 2);
        double amp = rng.range(0.6, 3.2);
        double f1 = rng.range(0.004, 0.012), f2 = rng.range(0.02, 0.05);
        double p1 = rng.range(0, 6.283), p2 = rng.range(0, 6.283);
        bool dark = rng.uniform() < 0.7;
        double w = rng.range(0.35, 1.3);
        double alpha = rng.range(0.10, 0.32);
        cairo_new_path(cr);
        for (double x = xs; x <= xe; x += 6) {
            double y = gy + amp * std::sin(x * f1 + p1) + 0.6 * std::sin(x * f2 + p2);
            if (x == xs) cairo_move_to(cr, x, y);
            else cairo_line_to(cr, x, y);
        }
        setColor(cr, dark ? pal::woodDark : shade(pal::woodLight, 1.25), alpha);
        cairo_set_line_width(cr, w);
        cairo_stroke(cr);
    }

    // One or two knots per board, with rings.
    int knots = 1 + rng.below(2);
    for (int i = 0; i < knots; ++i) {
        double kx = rng.range(-40, 520), ky = y0 + rng.range(14, kPlankH - 14);
        double rx = rng.range(7, 12), ry = rng.range(3, 5);
        for (int r = 4; r >= 0; --r) {
            cairo_save(cr);
            cairo_translate(cr, kx, ky);
            cairo_scale(cr, rx * (1 + r * 0.55), ry * (1 + r * 0.5));
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
            cairo_restore(cr);
            if (r == 0) {
                setColor(cr, pal::woodDark, 0.75);
                cairo_fill(cr);
            } else {
                setColor(cr, pal::woodDark, 0.18);
                cairo_set_line_width(cr, 0.8);
                cairo_stroke(cr);
            }
        }
    }
    cairo_restore(cr);
}

// The seam below board k: a dark gap with a lit lip below it.
void seam(cairo_t* cr, int k, const Area& a) {
    double y1 = kPlankY0 + (k + 1) * kPlankH;
    setColor(cr, hex(0x140a05), 0.85);
    cairo_rectangle(cr, a.x - 1, y1 - 1.2, a.w + 2, 1.6);
    cairo_fill(cr);
    setColor(cr, shade(pal::woodLight, 1.2), 0.22);
    cairo_rectangle(cr, a.x - 1, y1 + 0.4, a.w + 2, 0.8);
    cairo_fill(cr);
}

// A warm lamp above the table, and a soft vignette towards the edges.
void lampLight(cairo_t* cr, double cx, double cy, double r, double strength) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    addStop(p, 0, hex(0xffc070), strength);
    addStop(p, 0.5, hex(0xff9a40), strength * 0.35);
    addStop(p, 1, hex(0xff9a40), 0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

void vignette(cairo_t* cr, double strength) {
    cairo_pattern_t* p = cairo_pattern_create_radial(240, 170, 150, 240, 170, 430);
    addStop(p, 0, hex(0x000000), 0);
    addStop(p, 1, hex(0x000000), strength);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

// Night sky of the menus: dark gradient, the lantern's glow, drifting sparks.
void menuBase(cairo_t* cr, double glowX, double glowY, uint64_t seed) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, -40, 0, 360);
    addStop(g, 0, hex(0x120a08));
    addStop(g, 0.6, hex(0x24140d));
    addStop(g, 1, hex(0x301a10));
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);

    lampLight(cr, glowX, glowY, 300, 0.42);

    // Faint rays from the glow.
    cairo_save(cr);
    for (int i = 0; i < 9; ++i) {
        double ang = -M_PI / 2 + (i - 4) * 0.33;
        cairo_move_to(cr, glowX, glowY);
        cairo_arc(cr, glowX, glowY, 420, ang - 0.06, ang + 0.06);
        cairo_close_path(cr);
    }
    cairo_pattern_t* rays = cairo_pattern_create_radial(glowX, glowY, 20, glowX, glowY, 380);
    addStop(rays, 0, hex(0xffb060), 0.10);
    addStop(rays, 1, hex(0xffb060), 0);
    cairo_set_source(cr, rays);
    cairo_fill(cr);
    cairo_pattern_destroy(rays);
    cairo_restore(cr);

    Rng rng(seed);
    for (int i = 0; i < 46; ++i) {
        double x = rng.range(-30, 510), y = rng.range(-50, 300);
        double r = rng.range(0.6, 1.8);
        double al = rng.range(0.25, 0.8);
        softDot(cr, x, y, r * 4, hex(0xff9a3a), al * 0.35);
        setColor(cr, hex(0xffd890), al);
        cairo_arc(cr, x, y, r * 0.6, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

// The table edge the menu buttons stand on.
void tableStrip(cairo_t* cr, const Area& a, double top) {
    cairo_save(cr);
    cairo_rectangle(cr, a.x - 1, top, a.w + 2, a.y + a.h - top + 1);
    cairo_clip(cr);
    drawTable(cr, {a.x, top, a.w, a.y + a.h - top});
    // Shade falling off towards the front edge.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, top, 0, top + 80);
    addStop(p, 0, hex(0x000000), 0);
    addStop(p, 1, hex(0x000000), 0.35);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
    // Back edge of the table catching the light.
    setColor(cr, hex(0xffc080), 0.35);
    cairo_rectangle(cr, a.x - 1, top, a.w + 2, 1.5);
    cairo_fill(cr);
    cairo_pattern_t* sh = cairo_pattern_create_linear(0, top - 14, 0, top);
    addStop(sh, 0, hex(0x000000), 0);
    addStop(sh, 1, hex(0x000000), 0.35);
    cairo_set_source(cr, sh);
    cairo_rectangle(cr, a.x - 1, top - 14, a.w + 2, 14);
    cairo_fill(cr);
    cairo_pattern_destroy(sh);
}

// A small brass ashtray with a resting cigarette; the menu's smoke rises from
// its tip at (230, 220).
void ashtray(cairo_t* cr) {
    const double cx = 238, cy = 250;
    // Shadow.
    cairo_save(cr);
    cairo_translate(cr, cx + 3, cy + 9);
    cairo_scale(cr, 40, 9);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    setColor(cr, hex(0x000000), 0.4);
    cairo_fill(cr);
    // Bowl.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, 36, 10);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_pattern_t* b = cairo_pattern_create_linear(cx - 36, 0, cx + 36, 0);
    addStop(b, 0, hex(0x6e4a1c));
    addStop(b, 0.35, hex(0xe0b060));
    addStop(b, 1, hex(0x5a3a14));
    cairo_set_source(cr, b);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(b);
    setColor(cr, pal::ink, 0.9);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    // Inner well.
    cairo_save(cr);
    cairo_translate(cr, cx, cy - 1.5);
    cairo_scale(cr, 26, 6);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    setColor(cr, hex(0x2a1a10));
    cairo_fill(cr);
    // Ash.
    Rng rng(77);
    for (int i = 0; i < 30; ++i) {
        setColor(cr, mix(hex(0x9a9690), hex(0x5a5652), rng.uniform()), 0.7);
        cairo_arc(cr, cx + rng.range(-18, 18), cy - 1.5 + rng.range(-2.5, 2.5), rng.range(0.6, 1.2), 0, 2 * M_PI);
        cairo_fill(cr);
    }
    // The resting cigarette, from the rim down to the glowing tip.
    const double tx = 230, ty = 220;  // tip
    double bx = 258, by = 243;
    capsule(cr, bx, by, tx, ty, 4.2);
    setColor(cr, pal::paper);
    cairo_fill_preserve(cr);
    setColor(cr, pal::paperShade, 1);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    softDot(cr, tx, ty, 9, pal::ember, 0.7);
    cairo_arc(cr, tx, ty, 2.6, 0, 2 * M_PI);
    setColor(cr, hex(0xffd070));
    cairo_fill(cr);
}

void titleText(cairo_t* cr, const std::string& s, double cx, double cy, double size) {
    TextStyle st;
    st.size = size;
    st.fill = pal::cream;
    st.outline = 2;
    st.outlineColor = pal::ink;
    st.shadowDy = 2.5;
    st.shadowAlpha = 0.6;
    drawText(cr, s, cx, cy, st);
}

void card(cairo_t* cr, double x, double y, double w, double h) {
    roundedRect(cr, x + 2, y + 4, w, h, 16);
    setColor(cr, hex(0x000000), 0.35);
    cairo_fill(cr);
    roundedRect(cr, x, y, w, h, 16);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
    addStop(p, 0, hex(0x3a2216), 0.92);
    addStop(p, 1, hex(0x24140c), 0.92);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    setColor(cr, pal::amber, 0.9);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    roundedRect(cr, x + 5, y + 5, w - 10, h - 10, 12);
    setColor(cr, pal::amber, 0.25);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void drawMainBack(cairo_t* cr, const Area& a) {
    menuBase(cr, 240, 96, 11);
    tableStrip(cr, a, 262);
    ashtray(cr);
    vignette(cr, 0.45);
}

void drawSetBack(cairo_t* cr, const Area& a) {
    menuBase(cr, 240, 40, 12);
    tableStrip(cr, a, 262);
    vignette(cr, 0.45);
    titleText(cr, "Settings", 240, 60, 28);
    card(cr, 56, 96, 368, 144);
    // Rows line up with the switches at y 136 and 206 (screen 184 and 114).
    TextStyle label;
    label.size = 22;
    label.shadowDy = 1.5;
    TextStyle note;
    note.font = Font::Sans;
    note.size = 11;
    note.fill = hex(0xd9b98c);
    drawTextLeft(cr, "Guide", 84, 128, label);
    drawTextLeft(cr, "Hints while you play", 84, 147, note);
    drawTextLeft(cr, "Clock", 84, 198, label);
    drawTextLeft(cr, "Show the timer", 84, 217, note);
    setColor(cr, pal::amber, 0.3);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, 76, 171.5);
    cairo_line_to(cr, 404, 171.5);
    cairo_stroke(cr);
}

// The six times are labels drawn by the game; the screen gives them slots.
// On the tablet the game moves every label by (6, -12) screen points more,
// so that variant moves the slots with them (3, 6 in design points, y down).
// On the wide phone the game places them as on the phone, with no offset:
// 44 points left of the wide art's middle, so that variant (drawn whole)
// moves the slots, and what goes with them, that far left.
void drawScoreBackShifted(cairo_t* cr, const Area& a, double sx, double sy) {
    menuBase(cr, 300, 30, 13);
    tableStrip(cr, a, 262);
    vignette(cr, 0.45);
    titleText(cr, "Your Times", 300, 42, 26);

    TextStyle head;
    head.size = 15;
    head.fill = pal::gold;
    head.tracking = 2;
    head.shadowDy = 1.2;
    drawText(cr, "LAST", 174 + sx, 80 + sy, head);
    drawText(cr, "BEST", 425 + sx, 80 + sy, head);

    const double rows[3] = {112, 162, 214};  // screen 208, 158, 106
    const char* names[3] = {"Roll", "Smoke", "Roll + Smoke"};
    TextStyle label;
    label.size = 17;
    label.shadowDy = 1.2;
    for (int i = 0; i < 3; ++i) {
        double y = rows[i] + sy;
        for (double x : {174.0, 425.0}) {
            double cx = x + sx;
            roundedRect(cr, cx - 50, y - 15, 100, 30, 9);
            setColor(cr, hex(0x120905), 0.8);
            cairo_fill_preserve(cr);
            setColor(cr, pal::amber, 0.85);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        }
        drawText(cr, names[i], 300 + sx, y, label);
        // Leaders from the name towards both slots.
        setColor(cr, pal::amber, 0.45);
        cairo_set_line_width(cr, 1.2);
        double dash[] = {1.5, 4};
        cairo_set_dash(cr, dash, 2, 0);
        double half = textWidth(cr, names[i], label) / 2;
        cairo_move_to(cr, 226 + sx, y + 0.5);
        cairo_line_to(cr, 300 + sx - half - 6, y + 0.5);
        cairo_move_to(cr, 300 + sx + half + 6, y + 0.5);
        cairo_line_to(cr, 373 + sx, y + 0.5);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }
}

void drawScoreBack(cairo_t* cr, const Area& a) {
    bool tablet = a.h > 320;
    drawScoreBackShifted(cr, a, tablet ? 3 : isWideArea(a) ? -kWideMargin : 0, tablet ? 6 : 0);
}

void drawPlayBack(cairo_t* cr, const Area& a) {
    if (a.x == 0 && a.y == 0 && a.w == 480 && a.h == 320) paintScreenTable(cr);
    else if (isWideArea(a)) paintScreenTable(cr, true);
    else drawTable(cr, a);
}

ImageJob background(const char* name, void (*fn)(cairo_t*, const Area&)) {
    ImageJob j;
    j.name = name;
    j.w = 480;
    j.h = 320;
    j.variants = kPhone | kHd | kIpad | kWide | kWideHd;
    j.opaque = true;
    j.draw = fn;
    return j;
}

}  // namespace

void drawTable(cairo_t* cr, const Area& a) {
    setColor(cr, pal::wood);
    cairo_rectangle(cr, a.x - 1, a.y - 1, a.w + 2, a.h + 2);
    cairo_fill(cr);
    int k0 = static_cast<int>(std::floor((a.y - kPlankY0) / kPlankH)) - 1;
    int k1 = static_cast<int>(std::floor((a.y + a.h - kPlankY0) / kPlankH)) + 1;
    for (int k = k0; k <= k1; ++k) plank(cr, k, a);
    for (int k = k0; k <= k1; ++k) seam(cr, k, a);
    lampLight(cr, 150, 40, 420, 0.22);
    vignette(cr, 0.5);
}

// The 480 x 320 table at 1x and 2x, drawn once: the play background and all
// 91 rolling pictures copy from it, which is faster and guarantees they match.
// The wide phone's variants copy the wider table the same way.
namespace {
std::once_flag g_tableOnce[2][2];
cairo_surface_t* g_table[2][2] = {};  // [wide][2x]
}  // namespace

void paintScreenTable(cairo_t* cr, bool wide) {
    double sx = 1, sy = 0;
    cairo_user_to_device_distance(cr, &sx, &sy);
    const int k = sx > 1.5 ? 1 : 0, w = wide ? 1 : 0;
    const double margin = wide ? kWideMargin : 0;
    std::call_once(g_tableOnce[w][k], [k, w, margin] {
        int s = k + 1;
        g_table[w][k] =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>((480 + 2 * margin) * s), 320 * s);
        cairo_t* c = cairo_create(g_table[w][k]);
        cairo_scale(c, s, s);
        cairo_translate(c, margin, 0);
        drawTable(c, {-margin, 0, 480 + 2 * margin, 320});
        cairo_destroy(c);
    });
    cairo_save(cr);
    double ox = 0, oy = 0;  // where the screen's origin lands on this canvas
    cairo_user_to_device(cr, &ox, &oy);
    cairo_identity_matrix(cr);
    // Whole-pixel offsets: a straight copy.
    cairo_set_source_surface(cr, g_table[w][k], std::round(ox - margin * (k + 1)), std::round(oy));
    cairo_paint(cr);
    cairo_restore(cr);
}

void releaseTableCache() {
    for (auto& row : g_table)
        for (auto*& t : row) {
            if (t) cairo_surface_destroy(t);
            t = nullptr;
        }
}

void addBackgrounds(std::vector<ImageJob>& jobs) {
    jobs.push_back(background("background", drawPlayBack));
    jobs.push_back(background("main_back", drawMainBack));
    jobs.push_back(background("set_back", drawSetBack));
    jobs.push_back(background("score_back", drawScoreBack));
    jobs.back().wideDrawnWhole = true;
}

}  // namespace assetgen
