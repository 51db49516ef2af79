// The 91 rolling pictures and the hint overlays shown over them.
//
// A picture is 480 x 272 points and stands with its top at y 48 of the 480 x
// 320 screen (centre 240, 184). The scene is drawn in screen coordinates
// (y down) and shifted up by 48, so the places the player touches in each
// stage are where the picture shows the work:
//   pinch (1-8)    fingers at the tobacco's ends, x 16-160 and 320-464, y 132-280
//   slide (9-27)   two fingers on the log, moving it down inside x 51-426, y 97-281
//   roll (28-51)   the same fingers rolling it up to y 130
//   lick (52-74)   the gum strip along y 100-115, left half then right half
//   twist (75-91)  the paper ends, x 12-71 and 422-481, around y 130
// The tablet shows the "@2x" picture in the middle of its screen, and every
// screen has the top row above it: whatever a picture draws (hands, tongue,
// things on the table) ends inside it, with bare table along its edges, so
// nothing is seen cut flat. The wide phone's variants add only table.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "art.h"

namespace assetgen {

namespace {

constexpr double kTop = 48;                    // picture top on the screen
constexpr double kPaperL = 15, kPaperR = 465;  // paper sheet
constexpr double kPaperT = 100, kPaperB = 270;
constexpr double kGum = 12;                  // gum strip height at the top edge
constexpr double kFillL = 68, kFillR = 412;  // tobacco inside the paper
constexpr double kRollY = 130;               // where the rolled cigarette ends up
constexpr double kRadius = 15.5;

// Everything about one picture, derived from its number.
struct Scene {
    int frame = 1;
    // Tobacco pile (stages 0 and 1).
    double pileL = 0, pileR = 0, pileY = 0, pileH = 0, loose = 0;
    double paperBottom = kPaperB;
    double flap = 0;  // how far the lower flap covers the log, 0..1
    // Roll (stage 2 on).
    bool rolled = false;
    double rollY = 0, turn = 0;
    double sealed = kPaperL;  // gum strip sealed left of this x
    bool licking = false;
    double twistL = 0, twistR = 0;
    // Fingers.
    int stage = 0;
    double fingerAlpha = 1;
    double pinchT = 0;
};

Scene sceneFor(int f) {
    Scene s;
    s.frame = f;
    if (f <= 8) {
        double u = (f - 1) / 7.0;
        s.stage = 0;
        s.pileL = lerp(48, kFillL, u);
        s.pileR = lerp(432, kFillR, u);
        s.pileY = 200;
        s.pileH = lerp(26, 15, u);
        s.loose = lerp(1, 0.15, u);
    } else if (f <= 27) {
        double u = (f - 9) / 18.0;
        s.stage = 1;
        s.pileL = kFillL;
        s.pileR = kFillR;
        s.pileY = lerp(200, 236, u);
        s.pileH = 15;
        s.loose = 0.15 * (1 - u);
        double below = kPaperB - (s.pileY + 15);
        s.paperBottom = s.pileY + 15 + below * (1 - u);
        s.flap = 0.6 * u;
    } else {
        s.rolled = true;
        if (f <= 51) {
            double u = (f - 28) / 23.0;
            s.stage = 2;
            s.rollY = lerp(236, kRollY, u);
        } else {
            s.rollY = kRollY;
        }
        s.turn = (236 - s.rollY) / kRadius;
        if (f >= 52 && f <= 62) {
            s.stage = 3;
            s.licking = true;
            s.sealed = kPaperL + (240 - kPaperL) * (f - 51) / 11.0;
        } else if (f >= 63 && f <= 74) {
            s.stage = 4;
            s.licking = true;
            s.sealed = 240 + (kPaperR - 240) * (f - 62) / 12.0;
        } else if (f >= 75) {
            s.sealed = kPaperR + 1;
        }
        if (f >= 75) {
            s.stage = 5;
            s.twistL = std::min(1.0, (f - 74) / 7.0);
            s.pinchT = s.twistL;
        }
        if (f >= 82) {
            s.stage = 6;
            s.twistR = (f - 81) / 10.0;
            s.pinchT = s.twistR;
            s.fingerAlpha = f >= 90 ? (91 - f) / 2.0 : 1.0;
        }
    }
    return s;
}

// ---------------------------------------------------------------- tobacco

struct Strand {
    double u, v, ang, len, bend, w;
    Rgb c;
    double jx, jy;
};

const std::vector<Strand>& strands() {
    static const std::vector<Strand> all = [] {
        std::vector<Strand> v;
        Rng rng(4242);
        const Rgb cols[] = {hex(0x9a6330), hex(0x7b4a22), hex(0xb98245), hex(0x5e3718), hex(0xa8743a), hex(0x6e4420)};
        for (int i = 0; i < 1100; ++i) {
            Strand s;
            s.u = rng.uniform();
            s.v = rng.range(-1, 1);
            s.ang = rng.range(-M_PI, M_PI);
            s.len = rng.range(4, 11);
            s.bend = rng.range(-2.5, 2.5);
            s.w = rng.range(0.7, 1.5);
            s.c = cols[rng.below(6)];
            s.jx = rng.range(-1, 1);
            s.jy = rng.range(-1, 1);
            v.push_back(s);
        }
        return v;
    }();
    return all;
}

// The pile narrows towards its ends.
double profile(double u) { return std::sqrt(std::max(0.0, 1 - std::pow(2 * u - 1, 6))); }

void pileBody(cairo_t* cr, double l, double r, double cy, double h, double loose) {
    cairo_new_path(cr);
    const int n = 96;
    for (int i = 0; i <= n; ++i) {
        double u = double(i) / n;
        double x = lerp(l, r, u);
        double y = cy - h * profile(u) * (1 + 0.22 * loose * std::sin(u * 17) + 0.12 * loose * std::sin(u * 31 + 2));
        if (i == 0) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
    }
    for (int i = n; i >= 0; --i) {
        double u = double(i) / n;
        double x = lerp(l, r, u);
        double y = cy + h * profile(u) * (1 + 0.2 * loose * std::sin(u * 13 + 1) + 0.1 * loose * std::sin(u * 29));
        cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

void drawStrands(cairo_t* cr, double l, double r, double cy, double h, double loose, double alpha) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const Strand& s : strands()) {
        double x = lerp(l, r, s.u) + loose * s.jx * 18;
        double y = cy + s.v * h * 0.85 * profile(s.u) + loose * s.jy * 12;
        // Loose strands point every way; packed ones lie along the log.
        double along = s.ang * 0.18;
        double a = lerp(along, s.ang, loose);
        double dx = std::cos(a) * s.len / 2, dy = std::sin(a) * s.len / 2;
        double nx = -dy / s.len * 2 * s.bend, ny = dx / s.len * 2 * s.bend;
        cairo_move_to(cr, x - dx, y - dy);
        cairo_curve_to(cr, x - dx / 3 + nx, y - dy / 3 + ny, x + dx / 3 + nx, y + dy / 3 + ny, x + dx, y + dy);
        setColor(cr, s.c, alpha);
        cairo_set_line_width(cr, s.w);
        cairo_stroke(cr);
    }
}

void drawPile(cairo_t* cr, const Scene& s) {
    // Shadow on the paper, the dark body, the strands, then soft light.
    cairo_save(cr);
    cairo_translate(cr, 2, 3);
    pileBody(cr, s.pileL - 4, s.pileR + 4, s.pileY, s.pileH + 3, s.loose);
    setColor(cr, hex(0x3a2410), 0.25);
    cairo_fill(cr);
    cairo_restore(cr);
    pileBody(cr, s.pileL, s.pileR, s.pileY, s.pileH, s.loose);
    setColor(cr, hex(0x5a3418));
    cairo_fill(cr);
    drawStrands(cr, s.pileL, s.pileR, s.pileY, s.pileH, s.loose, 1.0);
    pileBody(cr, s.pileL, s.pileR, s.pileY, s.pileH, s.loose);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, s.pileY - s.pileH, 0, s.pileY + s.pileH);
    addStop(g, 0, hex(0xffd090), 0.22);
    addStop(g, 0.5, hex(0xffd090), 0.0);
    addStop(g, 1, hex(0x000000), 0.25);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// ---------------------------------------------------------------- paper

void paperFibres(cairo_t* cr, double x0, double y0, double x1, double y1) {
    Rng rng(99);
    cairo_set_line_width(cr, 0.5);
    for (int i = 0; i < 260; ++i) {
        double x = rng.range(kPaperL, kPaperR), y = rng.range(kPaperT, kPaperB);
        double a = rng.range(-0.5, 0.5), l = rng.range(3, 9);
        if (x < x0 || x > x1 || y < y0 || y > y1) continue;
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + std::cos(a) * l, y + std::sin(a) * l);
        setColor(cr, hex(0x9c8a68), 0.12);
        cairo_stroke(cr);
    }
}

// The flat part of the sheet: from the top edge down to `bottom`, from `left`.
void drawSheet(cairo_t* cr, double left, double bottom, const Scene& s) {
    if (bottom <= kPaperT + 0.5 || left >= kPaperR) return;
    double w = kPaperR - left, h = bottom - kPaperT;
    // Soft shadow.
    for (int i = 3; i >= 1; --i) {
        cairo_rectangle(cr, left + 1 + i, kPaperT + 1 + i, w, h);
        setColor(cr, hex(0x000000), 0.09);
        cairo_fill(cr);
    }
    cairo_rectangle(cr, left, kPaperT, w, h);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, kPaperT, 0, kPaperB);
    addStop(g, 0, shade(pal::paper, 1.03));
    addStop(g, 1, shade(pal::paper, 0.95));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    paperFibres(cr, left, kPaperT, kPaperR, bottom);
    // The curl of the sheet around the tobacco while it is shaped.
    if (!s.rolled) {
        cairo_save(cr);
        cairo_rectangle(cr, left, kPaperT, w, h);
        cairo_clip(cr);
        cairo_pattern_t* c = cairo_pattern_create_linear(0, s.pileY - 50, 0, s.pileY + 50);
        addStop(c, 0, pal::paperShade, 0);
        addStop(c, 0.5, pal::paperShade, 0.45);
        addStop(c, 1, pal::paperShade, 0);
        cairo_set_source(cr, c);
        cairo_paint(cr);
        cairo_pattern_destroy(c);
        cairo_restore(cr);
    }
    // Gum strip along the top edge.
    double gh = std::min(kGum, h);
    cairo_rectangle(cr, left, kPaperT, w, gh);
    setColor(cr, hex(0xe8d49a), 0.55);
    cairo_fill(cr);
    if (h > kGum) {
        cairo_move_to(cr, left, kPaperT + kGum + 0.5);
        cairo_line_to(cr, kPaperR, kPaperT + kGum + 0.5);
        setColor(cr, hex(0xb89c5a), 0.45);
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
    }
    cairo_rectangle(cr, left + 0.5, kPaperT + 0.5, w - 1, h - 1);
    setColor(cr, hex(0xbba880), 0.8);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// The lower flap folded up over the log during the slide: a curved band of
// paper whose edge climbs the log.
void drawFlap(cairo_t* cr, const Scene& s) {
    if (s.flap <= 0) return;
    double h = s.pileH + 1.5;
    double bottom = s.pileY + h;
    double edge = bottom - s.flap * 2 * h;
    auto edgeY = [&](double x) { return edge + 0.7 * std::sin(x * 0.045) + 0.4 * std::sin(x * 0.13); };
    cairo_new_path(cr);
    cairo_move_to(cr, kPaperL, edgeY(kPaperL));
    for (double x = kPaperL; x <= kPaperR; x += 3) cairo_line_to(cr, x, edgeY(x));
    cairo_line_to(cr, kPaperR, bottom + 2);
    cairo_line_to(cr, kPaperL, bottom + 2);
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, edge, 0, bottom + 2);
    addStop(g, 0, shade(pal::paper, 1.05));
    addStop(g, 0.45, pal::paper);
    addStop(g, 1, shade(pal::paperShade, 0.9));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Tobacco bulging under the paper.
    cairo_save(cr);
    cairo_rectangle(cr, kPaperL, edge, kPaperR - kPaperL, bottom + 2 - edge);
    cairo_clip(cr);
    drawStrands(cr, s.pileL, s.pileR, s.pileY, s.pileH, 0, 0.1);
    cairo_restore(cr);
    // The paper's cut edge.
    cairo_new_path(cr);
    for (double x = kPaperL; x <= kPaperR; x += 3) {
        if (x == kPaperL) cairo_move_to(cr, x, edgeY(x) + 0.5);
        else cairo_line_to(cr, x, edgeY(x) + 0.5);
    }
    setColor(cr, hex(0x8c7a58), 0.9);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// ---------------------------------------------------------------- roll

// Half thickness of the roll at x: full over the tobacco, tapering into the
// twisted ends.
double rollRadius(double x, const Scene& s) {
    double r = kRadius;
    if (x < kFillL) {
        double t = (kFillL - x) / (kFillL - kPaperL);  // 0 at the tobacco, 1 at the tip
        double taper = s.twistL * std::pow(t, 0.8);
        return r * (1 - 0.82 * taper) * (1 - 0.05 * t);
    }
    if (x > kFillR) {
        double t = (x - kFillR) / (kPaperR - kFillR);
        double taper = s.twistR * std::pow(t, 0.8);
        return r * (1 - 0.82 * taper) * (1 - 0.05 * t);
    }
    return r;
}

void rollPath(cairo_t* cr, const Scene& s, double dy, double grow) {
    double l = kPaperL + 9 * s.twistL, r = kPaperR - 9 * s.twistR;
    cairo_new_path(cr);
    for (double x = l; x <= r + 0.01; x += 1.5) {
        double y = s.rollY + dy - rollRadius(x, s) - grow;
        if (x == l) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
    }
    for (double x = r; x >= l - 0.01; x -= 1.5) cairo_line_to(cr, x, s.rollY + dy + rollRadius(x, s) + grow);
    cairo_close_path(cr);
}

void twistLines(cairo_t* cr, const Scene& s, bool left) {
    double t = left ? s.twistL : s.twistR;
    if (t <= 0) return;
    int n = 1 + static_cast<int>(std::round(6 * t));
    double x0 = left ? kPaperL + 9 * t : kFillR;
    double x1 = left ? kFillL : kPaperR - 9 * t;
    double phase = t * 0.9;
    cairo_set_line_width(cr, 0.9);
    for (int i = 0; i < n; ++i) {
        double f = (i + 0.5 + phase) / (n + 1.0);
        double x = lerp(x0, x1, f);
        double rr = rollRadius(x, s);
        double slant = 0.55 * rr;
        cairo_move_to(cr, x - slant, s.rollY - rr + 0.5);
        cairo_curve_to(cr, x - slant * 0.2, s.rollY - rr * 0.3, x + slant * 0.2, s.rollY + rr * 0.3, x + slant,
                       s.rollY + rr - 0.5);
        setColor(cr, hex(0x8c7850), 0.35 + 0.4 * t);
        cairo_stroke(cr);
    }
}

void drawRoll(cairo_t* cr, const Scene& s) {
    // Shadow on the table.
    cairo_save(cr);
    cairo_translate(cr, 4, kRadius * 0.55 + 2);
    for (int i = 0; i < 3; ++i) {
        rollPath(cr, s, 0, 1.5 * i);
        setColor(cr, hex(0x000000), 0.12);
        cairo_fill(cr);
    }
    cairo_restore(cr);

    rollPath(cr, s, 0, 0);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, s.rollY - kRadius, 0, s.rollY + kRadius);
    addStop(g, 0, pal::paperShade);
    addStop(g, 0.3, shade(pal::paper, 1.05));
    addStop(g, 0.45, hex(0xffffff));
    addStop(g, 1, shade(pal::paperShade, 0.85));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Tobacco shows faintly through the paper.
    cairo_rectangle(cr, kFillL, s.rollY - kRadius, kFillR - kFillL, 2 * kRadius);
    cairo_clip(cr);
    drawStrands(cr, kFillL, kFillR, s.rollY, kRadius * 0.75, 0, 0.09);
    cairo_restore(cr);

    // The wrapped edge turns round the roll as it rolls.
    cairo_save(cr);
    rollPath(cr, s, 0, 0);
    cairo_clip(cr);
    for (int j = 0; j < 2; ++j) {
        double a = s.turn + j * 2.6 + 0.4;
        double sn = std::sin(a);
        if (sn <= 0.05) continue;
        double y = s.rollY - kRadius * std::cos(a);
        cairo_move_to(cr, kPaperL, y);
        cairo_line_to(cr, kPaperR, y);
        setColor(cr, hex(0x9c8860), 0.45 * sn);
        cairo_set_line_width(cr, 0.9);
        cairo_stroke(cr);
    }
    cairo_restore(cr);

    // Open ends of the tube until they are twisted shut.
    for (bool left : {true, false}) {
        double t = left ? s.twistL : s.twistR;
        if (t >= 0.5) continue;
        double x = left ? kPaperL + 9 * t : kPaperR - 9 * t;
        double rr = rollRadius(x, s);
        cairo_save(cr);
        cairo_translate(cr, x, s.rollY);
        cairo_scale(cr, rr * 0.32, rr * 0.92);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        setColor(cr, hex(0x6c5a40), 0.75 * (1 - 2 * t));
        cairo_fill(cr);
    }
    twistLines(cr, s, true);
    twistLines(cr, s, false);

    rollPath(cr, s, 0, 0);
    setColor(cr, hex(0xa0906c));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// The strip not yet stuck down (right of the sealed part), and the wet seam.
void drawSeal(cairo_t* cr, const Scene& s) {
    double top = s.rollY - kRadius;
    if (s.frame < 52) return;  // still rolling: the sheet itself is drawn
    if (s.sealed < kPaperR) {
        double left = std::max(kPaperL, s.sealed);
        cairo_rectangle(cr, left + 2, kPaperT + 2, kPaperR - left, top - kPaperT + 1);
        setColor(cr, hex(0x000000), 0.15);
        cairo_fill(cr);
        cairo_rectangle(cr, left, kPaperT, kPaperR - left, top - kPaperT + 2);
        setColor(cr, shade(pal::paper, 1.02));
        cairo_fill(cr);
        cairo_rectangle(cr, left, kPaperT, kPaperR - left, kGum);
        setColor(cr, hex(0xe8d49a), 0.55);
        cairo_fill(cr);
        cairo_rectangle(cr, left + 0.5, kPaperT + 0.5, kPaperR - left - 1, top - kPaperT + 1);
        setColor(cr, hex(0xbba880), 0.8);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    double end = std::min(s.sealed, kPaperR - 9 * s.twistR);
    double start = kPaperL + 9 * s.twistL;
    if (end <= start) return;
    // Sealed seam along the top of the roll, glossy while wet.
    double y = s.rollY - kRadius * 0.45;
    cairo_move_to(cr, start + 2, y);
    cairo_line_to(cr, end, y);
    setColor(cr, hex(0xb09a70), 0.8);
    cairo_set_line_width(cr, 1.1);
    cairo_stroke(cr);
    if (s.licking) {
        cairo_pattern_t* wet = cairo_pattern_create_linear(end - 90, 0, end, 0);
        addStop(wet, 0, hex(0xffffff), 0);
        addStop(wet, 1, hex(0xffffff), 0.85);
        cairo_set_source(cr, wet);
        cairo_rectangle(cr, std::max(start, end - 90), y - 5, std::min(90.0, end - start), 3);
        cairo_fill(cr);
        cairo_pattern_t* dark = cairo_pattern_create_linear(end - 120, 0, end, 0);
        addStop(dark, 0, hex(0xc8b48a), 0);
        addStop(dark, 1, hex(0xc8b48a), 0.5);
        cairo_set_source(cr, dark);
        cairo_rectangle(cr, std::max(start, end - 120), y - 1, std::min(120.0, end - start), 6);
        cairo_fill(cr);
        cairo_pattern_destroy(wet);
        cairo_pattern_destroy(dark);
    }
}

void drawTongue(cairo_t* cr, const Scene& s) {
    if (!s.licking) return;
    // The tip licks the strip where it is being sealed. Near the ends of the
    // paper the head stays inside the picture and leans towards the tip; the
    // broad tongue licks the paper's last points with its side.
    const double sealX = std::min(s.sealed, 450.0), sealY = kPaperT + 10;
    const double mouthX = std::clamp(s.sealed, 40.0, 436.0), mouthY = kTop + 26;
    const double lean = std::atan2(mouthX - sealX, sealY - mouthY);
    // Drawn upright round the mouth's middle, the tongue hanging down.
    const double x = 0, my = 0, tipY = std::hypot(sealX - mouthX, sealY - mouthY);
    // Shadow of mouth and tongue on the paper and the table.
    cairo_save(cr);
    cairo_translate(cr, mouthX + 5, mouthY + 6);
    cairo_rotate(cr, lean);
    capsule(cr, x, my, x, tipY, 36);
    cairo_save(cr);
    cairo_translate(cr, x, my);
    cairo_scale(cr, 32, 13);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    setColor(cr, hex(0x000000), 0.2);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, mouthX, mouthY);
    cairo_rotate(cr, lean);
    // Lips round a dark open mouth: upper lip with its bow, full lower lip.
    cairo_new_path(cr);
    cairo_move_to(cr, x - 32, my);
    cairo_curve_to(cr, x - 24, my - 12, x - 10, my - 14, x - 4, my - 10);
    cairo_curve_to(cr, x - 2, my - 12, x + 2, my - 12, x + 4, my - 10);
    cairo_curve_to(cr, x + 10, my - 14, x + 24, my - 12, x + 32, my);
    cairo_curve_to(cr, x + 24, my + 14, x - 24, my + 14, x - 32, my);
    cairo_close_path(cr);
    cairo_pattern_t* lip = cairo_pattern_create_linear(0, my - 13, 0, my + 12);
    addStop(lip, 0, hex(0xc85664));
    addStop(lip, 0.5, hex(0xb04454));
    addStop(lip, 1, hex(0x8e3040));
    cairo_set_source(cr, lip);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(lip);
    setColor(cr, hex(0x6a2030));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, x, my);
    cairo_scale(cr, 24, 4.5);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    setColor(cr, hex(0x3a1018));
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, x - 12, my + 8);
    cairo_scale(cr, 7, 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    setColor(cr, hex(0xffffff), 0.3);
    cairo_fill(cr);
    // The tongue, broad with a rounded tip and a groove down its middle.
    cairo_new_path(cr);
    cairo_move_to(cr, x - 15, my);
    cairo_curve_to(cr, x - 19, my + 20, x - 20, tipY - 6, x, tipY);
    cairo_curve_to(cr, x + 20, tipY - 6, x + 19, my + 20, x + 15, my);
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(x - 19, 0, x + 19, 0);
    addStop(g, 0, hex(0xc0465a));
    addStop(g, 0.42, hex(0xf28494));
    addStop(g, 1, hex(0xb03c50));
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    setColor(cr, hex(0x7a2030));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_move_to(cr, x, my + 4);
    cairo_curve_to(cr, x - 1, my + 18, x + 1, tipY - 22, x, tipY - 14);
    setColor(cr, hex(0x9a3446), 0.75);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, x - 8, my + 22);
    cairo_scale(cr, 3.2, 8);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    setColor(cr, hex(0xffffff), 0.45);
    cairo_fill(cr);
    cairo_restore(cr);

    // Drops left on the strip.
    Rng rng(static_cast<uint64_t>(s.frame) * 31 + 7);
    for (int i = 0; i < 3; ++i) {
        double dx = s.sealed - rng.range(8, 40), dy = s.rollY - kRadius * 0.45 + rng.range(-4, 2);
        if (dx < kPaperL + 4) continue;
        cairo_arc(cr, dx, dy, rng.range(1.2, 2.2), 0, 2 * M_PI);
        setColor(cr, hex(0xffffff), 0.8);
        cairo_fill(cr);
    }
}

// ---------------------------------------------------------------- fingers

// The part of the scene a picture shows. On the tablet every edge of it lies
// inside the screen, and on every screen its top edge does (below the top
// row): nothing may be cut flat there, so what is drawn keeps this far inside.
constexpr double kPicL = 0, kPicR = 480, kPicT = kTop, kPicB = 320;
constexpr double kEdgeClear = 4;
constexpr double kShadowDx = 5, kShadowDy = 6;  // fingers' shadows on the table

bool clearOfEdges(double x, double y, double r) {
    return x - r >= kPicL + kEdgeClear && x + r <= kPicR - kEdgeClear && y - r >= kPicT + kEdgeClear &&
           y + r <= kPicB - kEdgeClear;
}

// A finger from its tip (tx, ty) back towards (hx, hy), where its hand is.
// It fades out along its length before it (or its shadow) comes near the
// picture's edge, so the hand melts into the table instead of being cut;
// `reach` can end it sooner.
void finger(cairo_t* cr, double tx, double ty, double hx, double hy, double width, double alpha, double reach = 1e9) {
    if (alpha <= 0) return;
    const double dl = std::hypot(hx - tx, hy - ty);
    const double bx = (hx - tx) / dl, by = (hy - ty) / dl;  // from the tip towards the hand
    // How far along the finger it may be seen: the finger's outline and the
    // shadow of that part both stay clear of the edges. The shadow is offset,
    // so the part of it that is seen lies (offset . direction) further along.
    const double shadowAlong = kShadowDx * bx + kShadowDy * by;
    double seen = 0;
    for (double t = 0; t < std::min(reach, 600.0); t += 0.25) {
        const double ts = std::max(0.0, t - shadowAlong);
        if (!clearOfEdges(tx + bx * t, ty + by * t, width / 2 + 1.5) ||
            !clearOfEdges(tx + bx * ts + kShadowDx, ty + by * ts + kShadowDy, width / 2 + 2.5))
            break;
        seen = t;
    }
    if (seen <= width) return;
    const double fade = std::min(34.0, seen * 0.45);
    const double far = seen + width;  // the base's rounded end lies where nothing is seen
    const double baseX = tx + bx * far, baseY = ty + by * far;

    cairo_push_group(cr);
    // Shadow first, then the finger, so the finger hides its own shadow.
    cairo_save(cr);
    cairo_translate(cr, kShadowDx, kShadowDy);
    capsule(cr, baseX, baseY, tx, ty, width + 2);
    setColor(cr, hex(0x000000), 0.28);
    cairo_fill(cr);
    cairo_restore(cr);

    const double ux = -bx, uy = -by, px = -uy, py = ux;  // towards the tip, and across
    capsule(cr, baseX, baseY, tx, ty, width);
    cairo_pattern_t* g =
        cairo_pattern_create_linear(tx - px * width / 2, ty - py * width / 2, tx + px * width / 2, ty + py * width / 2);
    addStop(g, 0, pal::skinShade);
    addStop(g, 0.35, pal::skin);
    addStop(g, 0.55, shade(pal::skin, 1.12));
    addStop(g, 1, shade(pal::skinShade, 0.92));
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    setColor(cr, pal::skinLine);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);

    // Nail near the tip.
    double nl = width * 0.9, nw = width * 0.58;
    double ncx = tx - ux * (width * 0.62), ncy = ty - uy * (width * 0.62);
    cairo_save(cr);
    cairo_translate(cr, ncx, ncy);
    cairo_rotate(cr, std::atan2(uy, ux));
    roundedRect(cr, -nl / 2, -nw / 2, nl, nw, nw * 0.45);
    setColor(cr, hex(0xf8dccc));
    cairo_fill_preserve(cr);
    setColor(cr, pal::skinShade, 0.9);
    cairo_set_line_width(cr, 0.9);
    cairo_stroke(cr);
    roundedRect(cr, -nl / 2 + 2, -nw / 2 + 1.5, nl * 0.5, nw * 0.3, 1.5);
    setColor(cr, hex(0xffffff), 0.55);
    cairo_fill(cr);
    cairo_restore(cr);

    // Knuckle creases.
    for (double k : {2.1, 2.35}) {
        double cx = tx - ux * width * k, cy = ty - uy * width * k;
        cairo_move_to(cr, cx - px * width * 0.28, cy - py * width * 0.28);
        cairo_line_to(cr, cx + px * width * 0.28, cy + py * width * 0.28);
    }
    setColor(cr, pal::skinLine, 0.45);
    cairo_set_line_width(cr, 0.9);
    cairo_stroke(cr);
    cairo_pop_group_to_source(cr);

    // Solid up to where the fade begins, gone where the finger may no longer
    // be seen; eased, so the fade shows no line where it starts.
    cairo_pattern_t* m =
        cairo_pattern_create_linear(tx + bx * (seen - fade), ty + by * (seen - fade), tx + bx * seen, ty + by * seen);
    for (double u : {0.0, 0.25, 0.5, 0.75, 1.0}) addStop(m, u, hex(0x000000), alpha * (1 - smoothstep(u)));
    cairo_mask(cr, m);
    cairo_pattern_destroy(m);
}

void drawFingers(cairo_t* cr, const Scene& s) {
    switch (s.stage) {
        case 0: {
            // Index finger from above and thumb from below pinch each end of
            // the tobacco and push it inwards; the finger shows about as much
            // as the thumb, whose length the picture's bottom edge sets.
            double l = s.pileL - 3, r = s.pileR + 3;
            finger(cr, l + 1, 190, l - 28, 60, 24, 1, 88);
            finger(cr, l + 4, 220, l - 36, 320, 27, 1);
            finger(cr, r - 1, 190, r + 28, 60, 24, 1, 88);
            finger(cr, r - 4, 220, r + 36, 320, 27, 1);
            break;
        }
        case 1:
        case 2: {
            // Two thumbs from below, on the log: they pull it down, then roll it up.
            double y = s.rolled ? s.rollY + 3 : s.pileY + 3;
            finger(cr, 165, y, 100, 360, 28, 1);
            finger(cr, 315, y, 380, 360, 28, 1);
            break;
        }
        case 5:
        case 6: {
            // Finger above and thumb below the end, turning it downwards. The
            // end lies near the picture's edges, so the hand keeps close to
            // it: the finger ends where the top edge allows, the thumb above
            // the things on the table.
            bool left = s.stage == 5;
            double x = left ? 40 : 440;
            double side = left ? -1 : 1;
            double t = s.pinchT;
            finger(cr, x, s.rollY - 14 + 8 * t, x - side * 25, 40, 22, s.fingerAlpha);
            finger(cr, x + side * 4, s.rollY + 16 + 4 * t, x - side * 20, 300, 25, s.fingerAlpha, 110);
            break;
        }
        default: break;
    }
}

// Things lying on the table in every picture, clear of the working area and
// of the fingers, and whole inside the picture: a tobacco pouch lower left,
// between the paper and the picture's bottom edge, a lighter lower right.
void drawProps(cairo_t* cr) {
    // Pouch.
    cairo_save(cr);
    cairo_translate(cr, 62, 292);
    cairo_rotate(cr, 0.05);
    roundedRect(cr, -42 + 4, -15 + 5, 84, 32, 11);
    setColor(cr, hex(0x000000), 0.3);
    cairo_fill(cr);
    roundedRect(cr, -42, -15, 84, 32, 11);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, -15, 0, 17);
    addStop(g, 0, hex(0x7a4a2a));
    addStop(g, 1, hex(0x4a2a16));
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    setColor(cr, hex(0x2a160a));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    double dash[] = {3, 2.5};
    cairo_set_dash(cr, dash, 2, 0);
    roundedRect(cr, -37, -10, 74, 22, 7);
    setColor(cr, hex(0xd8b080), 0.6);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    // Flap.
    cairo_move_to(cr, -42, -4);
    cairo_curve_to(cr, -18, 6, 18, 6, 42, -4);
    setColor(cr, hex(0x2a160a), 0.7);
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
    cairo_restore(cr);
    // A few strands spilled beside it.
    Rng rng(606);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 16; ++i) {
        double x = rng.range(110, 134), y = rng.range(288, 302), a = rng.range(-M_PI, M_PI), l = rng.range(4, 9);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + std::cos(a) * l, y + std::sin(a) * l);
        setColor(cr, rng.uniform() < 0.5 ? hex(0x9a6330) : hex(0x6e4420));
        cairo_set_line_width(cr, rng.range(0.8, 1.3));
        cairo_stroke(cr);
    }

    // Lighter.
    cairo_save(cr);
    cairo_translate(cr, 430, 292);
    cairo_rotate(cr, -0.12);
    roundedRect(cr, -34 + 3, -11 + 4, 68, 22, 6);
    setColor(cr, hex(0x000000), 0.35);
    cairo_fill(cr);
    roundedRect(cr, -34, -11, 50, 22, 6);
    cairo_pattern_t* b = cairo_pattern_create_linear(0, -11, 0, 11);
    addStop(b, 0, hex(0xf2c060));
    addStop(b, 0.35, hex(0xfff0c0));
    addStop(b, 1, hex(0x9a6420));
    cairo_set_source(cr, b);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(b);
    setColor(cr, pal::ink);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    roundedRect(cr, 16, -10, 18, 20, 4);
    cairo_pattern_t* m = cairo_pattern_create_linear(0, -10, 0, 10);
    addStop(m, 0, hex(0xd8d8d8));
    addStop(m, 0.4, hex(0xffffff));
    addStop(m, 1, hex(0x7a7a7a));
    cairo_set_source(cr, m);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(m);
    setColor(cr, hex(0x3a3a3a));
    cairo_stroke(cr);
    for (int i = 0; i < 4; ++i) {
        cairo_move_to(cr, 19 + i * 4, -8);
        cairo_line_to(cr, 19 + i * 4, 8);
    }
    setColor(cr, hex(0x5a5a5a), 0.8);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void drawPicture(cairo_t* cr, int frame, bool wide) {
    Scene s = sceneFor(frame);
    cairo_translate(cr, 0, -kTop);
    paintScreenTable(cr, wide);
    drawProps(cr);
    if (!s.rolled) {
        drawSheet(cr, kPaperL, s.paperBottom, s);
        drawPile(cr, s);
        drawFlap(cr, s);
    } else {
        if (s.stage == 2) drawSheet(cr, kPaperL, s.rollY - kRadius + 2, s);
        drawRoll(cr, s);
        drawSeal(cr, s);
        drawTongue(cr, s);
    }
    drawFingers(cr, s);
}

// ---------------------------------------------------------------- hints

// Drawn fully opaque: the game shows them at half alpha.
void hintOutline(cairo_t* cr, double w, double h) {
    roundedRect(cr, 3, 3, w - 6, h - 6, 12);
    setColor(cr, pal::ink, 0.9);
    cairo_set_line_width(cr, 5);
    cairo_stroke_preserve(cr);
    double dash[] = {10, 6};
    cairo_set_dash(cr, dash, 2, 0);
    setColor(cr, hex(0xffffff));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    roundedRect(cr, 5, 5, w - 10, h - 10, 10);
    setColor(cr, hex(0xffffff), 0.12);
    cairo_fill(cr);
}

void strokeArrowPath(cairo_t* cr) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColor(cr, pal::ink);
    cairo_set_line_width(cr, 4);
    cairo_stroke_preserve(cr);
    setColor(cr, hex(0xffffff));
    cairo_fill(cr);
}

void fingerMark(cairo_t* cr, double x, double y) {
    cairo_arc(cr, x, y, 11, 0, 2 * M_PI);
    setColor(cr, pal::ink, 0.9);
    cairo_set_line_width(cr, 4);
    cairo_stroke_preserve(cr);
    setColor(cr, pal::amber);
    cairo_fill(cr);
    cairo_arc(cr, x - 3, y - 3, 3.5, 0, 2 * M_PI);
    setColor(cr, hex(0xffffff), 0.7);
    cairo_fill(cr);
}

void drawRectUp(cairo_t* cr, const Area&) {
    const double w = 376, h = 184;
    hintOutline(cr, w, h);
    // Up-and-down arrow with a finger mark either side: two fingers, vertical.
    double cx = w / 2, top = 22, bot = h - 22;
    cairo_new_path(cr);
    cairo_move_to(cr, cx, top);
    cairo_line_to(cr, cx + 22, top + 28);
    cairo_line_to(cr, cx + 8, top + 28);
    cairo_line_to(cr, cx + 8, bot - 28);
    cairo_line_to(cr, cx + 22, bot - 28);
    cairo_line_to(cr, cx, bot);
    cairo_line_to(cr, cx - 22, bot - 28);
    cairo_line_to(cr, cx - 8, bot - 28);
    cairo_line_to(cr, cx - 8, top + 28);
    cairo_line_to(cr, cx - 22, top + 28);
    cairo_close_path(cr);
    strokeArrowPath(cr);
    fingerMark(cr, cx - 75, h / 2);
    fingerMark(cr, cx + 75, h / 2);
}

void drawLeftDrag(cairo_t* cr, const Area&) {
    const double w = 228, h = 56;
    hintOutline(cr, w, h);
    double y = h / 2;
    cairo_new_path(cr);
    cairo_move_to(cr, 40, y - 6);
    cairo_line_to(cr, w - 46, y - 6);
    cairo_line_to(cr, w - 46, y - 16);
    cairo_line_to(cr, w - 18, y);
    cairo_line_to(cr, w - 46, y + 16);
    cairo_line_to(cr, w - 46, y + 6);
    cairo_line_to(cr, 40, y + 6);
    cairo_close_path(cr);
    strokeArrowPath(cr);
    fingerMark(cr, 26, y);
}

void drawTurn(cairo_t* cr, const Area&) {
    const double w = 58, h = 98;
    hintOutline(cr, w, h);
    // A twisting stroke downwards: an S bend ending in an arrow head.
    cairo_new_path(cr);
    cairo_move_to(cr, w / 2 - 6, 18);
    cairo_curve_to(cr, w / 2 + 16, 32, w / 2 - 16, 50, w / 2, h - 34);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, pal::ink);
    cairo_set_line_width(cr, 11);
    cairo_stroke_preserve(cr);
    setColor(cr, hex(0xffffff));
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    arrowHead(cr, w / 2, h - 14, 0, 1, 22, 26);
    strokeArrowPath(cr);
}

}  // namespace

void addRolling(std::vector<ImageJob>& jobs) {
    for (int f = 1; f <= 91; ++f) {
        char name[16];
        std::snprintf(name, sizeof name, "1-0%02d", f);
        ImageJob j;
        j.name = name;
        j.w = 480;
        j.h = 272;
        j.opaque = true;
        j.variants = kPhone | kHd | kWide | kWideHd;
        j.draw = [f](cairo_t* cr, const Area& a) { drawPicture(cr, f, isWideArea(a)); };
        jobs.push_back(j);
    }
    ImageJob up;
    up.name = "rect_up";
    up.w = 376;
    up.h = 184;
    up.draw = drawRectUp;
    jobs.push_back(up);
    ImageJob drag;
    drag.name = "left_drag";
    drag.w = 228;
    drag.h = 56;
    drag.draw = drawLeftDrag;
    jobs.push_back(drag);
    ImageJob turn;
    turn.name = "turn";
    turn.w = 58;
    turn.h = 98;
    turn.draw = drawTurn;
    jobs.push_back(turn);
}

}  // namespace assetgen
