// The smoking scene: the cigarette, the glow at its tip, the mark the player
// drags, the smoke puffs, and the engine's default particle.
//
// The cigarette image is 379 x 39: the scene shows columns 34 + E to 379 for a
// burnt length E (0 to 306), its right edge fixed, so the last 39 points (the
// twisted mouth end) never burn. The glow is centred 19 points left of the
// visible cut, at the roll's middle height.
#include <cmath>
#include <cstdio>

#include "art.h"

namespace assetgen {

namespace {

constexpr double kCigW = 379, kCigH = 39;
constexpr double kMid = 19.5, kR = 15.5;
constexpr double kButt = kCigW - 39;  // where the mouth end starts

double cigRadius(double x) {
    if (x <= kButt) return kR;
    double t = (x - kButt) / (kCigW - kButt);
    return kR * (1 - 0.8 * std::pow(t, 0.8)) * (1 - 0.05 * t);
}

void cigPath(cairo_t* cr, double dy) {
    cairo_new_path(cr);
    const double end = kCigW - 2;
    cairo_move_to(cr, -1, kMid + dy - kR);
    for (double x = 0; x <= end; x += 1) cairo_line_to(cr, x, kMid + dy - cigRadius(x));
    for (double x = end; x >= 0; x -= 1) cairo_line_to(cr, x, kMid + dy + cigRadius(x));
    cairo_line_to(cr, -1, kMid + dy + kR);
    cairo_close_path(cr);
}

void drawCigarette(cairo_t* cr, const Area&) {
    // Soft shadow underneath.
    for (int i = 0; i < 3; ++i) {
        cairo_save(cr);
        cairo_translate(cr, 0, 2.0 + i);
        cigPath(cr, 0);
        cairo_restore(cr);
        setColor(cr, hex(0x000000), 0.1);
        cairo_fill(cr);
    }
    cigPath(cr, 0);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, kMid - kR, 0, kMid + kR);
    addStop(g, 0, pal::paperShade);
    addStop(g, 0.3, shade(pal::paper, 1.05));
    addStop(g, 0.45, hex(0xffffff));
    addStop(g, 1, shade(pal::paperShade, 0.85));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);

    // Tobacco faintly through the paper, as in the rolled picture.
    Rng rng(515);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 520; ++i) {
        double x = rng.range(0, kButt), y = kMid + rng.range(-13, 13);
        double a = rng.range(-0.5, 0.5), l = rng.range(4, 10);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + std::cos(a) * l, y + std::sin(a) * l);
        setColor(cr, rng.uniform() < 0.5 ? hex(0x8a5a2a) : hex(0x5e3718), 0.08);
        cairo_set_line_width(cr, rng.range(0.8, 1.4));
        cairo_stroke(cr);
    }
    cairo_restore(cr);

    // Seam along the top and the twist of the mouth end.
    cairo_move_to(cr, 0, kMid - kR * 0.45);
    cairo_line_to(cr, kButt, kMid - kR * 0.45);
    setColor(cr, hex(0xb09a70), 0.8);
    cairo_set_line_width(cr, 1.1);
    cairo_stroke(cr);
    for (int i = 0; i < 7; ++i) {
        double x = lerp(kButt + 2, kCigW - 6, (i + 0.5) / 7.0);
        double rr = cigRadius(x), slant = 0.55 * rr;
        cairo_move_to(cr, x - slant, kMid - rr + 0.5);
        cairo_curve_to(cr, x - slant * 0.2, kMid - rr * 0.3, x + slant * 0.2, kMid + rr * 0.3, x + slant,
                       kMid + rr - 0.5);
        setColor(cr, hex(0x8c7850), 0.75);
        cairo_set_line_width(cr, 0.9);
        cairo_stroke(cr);
    }
    cigPath(cr, 0);
    setColor(cr, hex(0xa0906c));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// Fire images are 96 x 56, centred on the glow point; the cut end of the
// cigarette is at x 67 and the roll's middle at y 28.5.
constexpr double kFireW = 96, kFireH = 56;
constexpr double kTipX = 67, kTipY = 28.5;

// The burnt cap left of the cut: half an ellipse.
void capPath(cairo_t* cr, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, kTipX + 1, kTipY);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, M_PI / 2, 3 * M_PI / 2);
    cairo_restore(cr);
    cairo_close_path(cr);
}

// A band just right of the cut, fading into the paper.
void band(cairo_t* cr, double width, Rgb c, double a) {
    cairo_rectangle(cr, kTipX, kTipY - kR, width, 2 * kR);
    cairo_pattern_t* p = cairo_pattern_create_linear(kTipX, 0, kTipX + width, 0);
    addStop(p, 0, c, a);
    addStop(p, 1, c, 0);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void drawFireNor(cairo_t* cr, const Area&) {
    // Smouldering: grey ash, a charred edge, a thin line of dull fire.
    softDot(cr, kTipX - 3, kTipY, 18, hex(0xff7020), 0.28);
    band(cr, 7, hex(0x2a1a10), 0.85);
    capPath(cr, 7.5, kR + 0.3);
    cairo_pattern_t* g = cairo_pattern_create_radial(kTipX - 3, kTipY - 5, 1, kTipX, kTipY, 16);
    addStop(g, 0, hex(0xb4aea6));
    addStop(g, 0.6, hex(0x7c766e));
    addStop(g, 1, hex(0x48423c));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    Rng rng(808);
    for (int i = 0; i < 30; ++i) {
        double a = rng.range(M_PI / 2, 3 * M_PI / 2);
        double rr = std::sqrt(rng.uniform());
        double x = kTipX + 1 + std::cos(a) * 6.5 * rr, y = kTipY + std::sin(a) * (kR - 1) * rr;
        cairo_arc(cr, x, y, rng.range(0.5, 1.3), 0, 2 * M_PI);
        setColor(cr, rng.uniform() < 0.25 ? hex(0xc8501a) : mix(hex(0x3a3430), hex(0xd0ccc4), rng.uniform()), 0.8);
        cairo_fill(cr);
    }
    band(cr, 2.5, hex(0xe8601a), 0.8);
}

void drawFireRed(cairo_t* cr, const Area&) {
    // Glowing: a wide halo, a bright core, the paper lit at the cut.
    softDot(cr, kTipX - 6, kTipY, 27, hex(0xff5a10), 0.7);
    softDot(cr, kTipX - 2, kTipY, 16, hex(0xffa030), 0.85);
    band(cr, 6, hex(0xff8a20), 0.9);
    capPath(cr, 8, kR + 0.6);
    cairo_pattern_t* g = cairo_pattern_create_radial(kTipX - 1, kTipY, 1, kTipX + 1, kTipY, 17);
    addStop(g, 0, hex(0xfff4b0));
    addStop(g, 0.35, hex(0xffc040));
    addStop(g, 0.75, hex(0xff6a12));
    addStop(g, 1, hex(0xc02a0a));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    Rng rng(909);
    for (int i = 0; i < 18; ++i) {
        double a = rng.range(M_PI / 2, 3 * M_PI / 2);
        double rr = rng.range(0.3, 1.0);
        double x = kTipX + 1 + std::cos(a) * 7 * rr, y = kTipY + std::sin(a) * (kR - 1) * rr;
        cairo_arc(cr, x, y, rng.range(0.5, 1.2), 0, 2 * M_PI);
        setColor(cr, hex(0xfff0a0), 0.85);
        cairo_fill(cr);
    }
}

// The mark: a brass knob with chevrons pointing the way to drag.
void drawMark(cairo_t* cr, const Area&) {
    const double c = 22, r = 17;
    softDot(cr, c, c, 22, pal::ember, 0.45);
    cairo_arc(cr, c + 1, c + 2.5, r, 0, 2 * M_PI);
    setColor(cr, hex(0x000000), 0.45);
    cairo_fill(cr);
    cairo_arc(cr, c, c, r, 0, 2 * M_PI);
    cairo_pattern_t* g = cairo_pattern_create_radial(c - 5, c - 6, 2, c, c, r);
    addStop(g, 0, hex(0xfff0c0));
    addStop(g, 0.45, hex(0xf6b24a));
    addStop(g, 1, hex(0xb0561a));
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    setColor(cr, pal::ink);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_arc(cr, c, c, r - 4, 0, 2 * M_PI);
    setColor(cr, hex(0x6a2e0c), 0.35);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (double dx : {-4.5, 4.5}) {
        cairo_new_path(cr);
        cairo_move_to(cr, c + dx - 4, c - 7);
        cairo_line_to(cr, c + dx + 3, c);
        cairo_line_to(cr, c + dx - 4, c + 7);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        setColor(cr, hex(0x6a2e0c));
        cairo_set_line_width(cr, 4.4);
        cairo_stroke_preserve(cr);
        setColor(cr, pal::cream);
        cairo_set_line_width(cr, 2.2);
        cairo_stroke(cr);
    }
}

// Smoke puff frame i of 20 (0.3 s each): a curling wisp that opens out and
// thins away. The game stretches the sprite as it rises.
void drawPuff(cairo_t* cr, int i) {
    const double w = 48, h = 48;
    double t = i / 19.0;
    Rng rng(2024);
    const int blobs = 16;
    double fade = 0.62 * std::pow(1 - t, 1.1) + 0.04;
    for (int k = 0; k < blobs; ++k) {
        double along = k / double(blobs - 1);  // 0 bottom, 1 top
        double jitter = rng.range(-1, 1), size = rng.range(0.8, 1.2), phase = rng.range(0, 6.283);
        double y = lerp(h - 12, 12, along);
        double curl = (3 + 9 * t) * std::sin(along * 5.5 + t * 4 + phase * 0.3);
        double x = w / 2 + curl + jitter * 2.5 * t;
        double r = (5 + 5 * t) * size * (0.8 + 0.35 * std::sin(along * 3.1));
        r = std::min(r, 11.5);
        Rgb c = mix(hex(0xf2f1ee), hex(0xc8ccd6), along * 0.6 + t * 0.3);
        softDot(cr, x, y, r, c, fade * (0.55 + 0.45 * std::sin(along * M_PI)));
    }
}

void drawParticle(cairo_t* cr, const Area&) {
    cairo_pattern_t* p = cairo_pattern_create_radial(16, 16, 0, 16, 16, 16);
    addStop(p, 0, hex(0xffffff), 1);
    addStop(p, 0.35, hex(0xffffff), 0.6);
    addStop(p, 1, hex(0xffffff), 0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

ImageJob job(const std::string& name, int w, int h, std::function<void(cairo_t*, const Area&)> fn) {
    ImageJob j;
    j.name = name;
    j.w = w;
    j.h = h;
    j.draw = std::move(fn);
    return j;
}

}  // namespace

void addSmoking(std::vector<ImageJob>& jobs) {
    jobs.push_back(job("cigarett-1", static_cast<int>(kCigW), static_cast<int>(kCigH), drawCigarette));
    jobs.push_back(job("fire_nor", static_cast<int>(kFireW), static_cast<int>(kFireH), drawFireNor));
    jobs.push_back(job("fire_red", static_cast<int>(kFireW), static_cast<int>(kFireH), drawFireRed));
    jobs.push_back(job("scroll", 44, 44, drawMark));
    for (int i = 0; i < 20; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "ac00%02d", i);
        jobs.push_back(job(name, 48, 48, [i](cairo_t* cr, const Area&) { drawPuff(cr, i); }));
    }
    jobs.push_back(job("fire", 32, 32, drawParticle));
}

}  // namespace assetgen
