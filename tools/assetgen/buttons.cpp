// Buttons, switches, the title, the finish dialog and the popup boxes.
#include <cmath>

#include "art.h"

namespace assetgen {

namespace {

// Each tone picks one fixed colour set in toneBody, and Amber also gets the thicker, browner label
// outline in labelStyle.
enum class Tone { Amber, Dark, Red };

// The two ends of the face's vertical gradient, plus the rim colour painted as a solid shape
// beneath it.
struct Body {
    Rgb top, bottom, rim;
};

// Pressed faces pass the top colour through shade with 0.78 and the bottom with 0.82, so the
// pressed image differs from the normal one in fill as well as position; the rim is left as it is.
Body toneBody(Tone t, bool pressed) {
    Body b{};
    switch (t) {
        case Tone::Amber: b = {hex(0xffc25a), hex(0xd96d1c), pal::ink}; break;
        case Tone::Dark: b = {hex(0x5a3826), hex(0x2c180e), pal::ink}; break;
        case Tone::Red: b = {hex(0xd8663e), hex(0x8e2a14), pal::ink}; break;
    }
    if (pressed) {
        b.top = shade(b.top, 0.78);
        b.bottom = shade(b.bottom, 0.82);
    }
    return b;
}

// A raised, rounded button face filling the canvas. Pressed faces sit 2
// points lower with no shadow, so the swap between the two reads as a push.
// Returns the vertical shift to apply to the face's content.
double buttonFace(cairo_t* cr, double w, double h, double radius, Tone tone, bool pressed) {
    const double shadow = 3;
    // Worked for h = 52: shadow is 3, so bh = 47. Unpressed, the face spans y 1 to 48 and its
    // shadow copy spans y 4 to 51. Pressed, by = 3, so the same 47-point face spans y 3 to 50 with
    // no shadow, a 2-point drop.
    double bx = 1, by = pressed ? 1 + shadow - 1 : 1, bw = w - 2, bh = h - 2 - shadow;
    Body b = toneBody(tone, pressed);
    // The shadow is filled first so the face drawn next covers all of it except the strip below.
    if (!pressed) {
        roundedRect(cr, bx, by + shadow, bw, bh, radius);
        setColor(cr, hex(0x000000), 0.45);
        cairo_fill(cr);
    }
    // The rim is the full face shape; the gradient face drawn inset by 1.6 leaves a 1.6-point ring
    // of rim showing, with the inner radius reduced by the same inset so the corners stay
    // concentric.
    roundedRect(cr, bx, by, bw, bh, radius);
    setColor(cr, b.rim);
    cairo_fill(cr);

    double in = 1.6;
    roundedRect(cr, bx + in, by + in, bw - 2 * in, bh - 2 * in, radius - in);
    // The gradient spans the outer face height, not the inset one, so its two end colours fall
    // partly under the rim.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, by, 0, by + bh);
    addStop(g, 0, b.top);
    addStop(g, 1, b.bottom);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);

    if (pressed) {
        // Inner shadow along the top edge.
        cairo_save(cr);
        roundedRect(cr, bx + in, by + in, bw - 2 * in, bh - 2 * in, radius - in);
        cairo_clip(cr);
        // Only the upper half carries the gradient. Past the last stop, cairo's default linear
        // extend repeats that stop's zero alpha, so the lower half is left untouched.
        cairo_pattern_t* s = cairo_pattern_create_linear(0, by, 0, by + bh * 0.5);
        addStop(s, 0, hex(0x000000), 0.35);
        addStop(s, 1, hex(0x000000), 0);
        cairo_set_source(cr, s);
        cairo_paint(cr);
        cairo_pattern_destroy(s);
        cairo_restore(cr);
    } else {
        // Gloss on the upper half.
        double gi = 3;
        // The gloss is inset 3 points and covers 48% of the face height, fading from 0.45 to 0.04
        // white.
        roundedRect(cr, bx + gi, by + gi, bw - 2 * gi, bh * 0.48, radius - gi);
        cairo_pattern_t* s = cairo_pattern_create_linear(0, by + gi, 0, by + gi + bh * 0.48);
        addStop(s, 0, hex(0xffffff), 0.45);
        addStop(s, 1, hex(0xffffff), 0.04);
        cairo_set_source(cr, s);
        cairo_fill(cr);
        cairo_pattern_destroy(s);
    }
    // A pressed face moves 2 points (by 3 instead of 1), and the returned shadow - 1 = 2 lets
    // addPair move the content by the same amount.
    return pressed ? shadow - 1 : 0;
}

// Amber faces get a 1.6 outline in a brown; every other tone gets 1.2 in ink.
TextStyle labelStyle(double size, Tone tone) {
    TextStyle st;
    st.size = size;
    st.fill = pal::cream;
    st.outline = tone == Tone::Amber ? 1.6 : 1.2;
    st.outlineColor = tone == Tone::Amber ? hex(0x6a2e0c) : pal::ink;
    st.shadowDy = 1.5;
    st.shadowAlpha = 0.45;
    return st;
}

// ---------------------------------------------------------------- icons

void iconStroke(cairo_t* cr, Rgb fill) {
    // The outline is stroked before the fill on the same path, so the fill covers the inner half
    // of the 2.6 line and about 1.3 points of outline show outside the shape. The path is
    // consumed.
    setColor(cr, hex(0x6a2e0c));
    cairo_set_line_width(cr, 2.6);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    setColor(cr, fill);
    cairo_fill(cr);
}

// 32 points are spaced 11.25 degrees apart, starting straight up. Points where i % 4 is 0 or 1 sit
// on r and the other two sit on 0.74 r, so every group of four forms one tooth, giving 8 teeth.
void gearIcon(cairo_t* cr, double cx, double cy, double r) {
    const int teeth = 8;
    cairo_new_path(cr);
    for (int i = 0; i < teeth * 4; ++i) {
        double a = i * M_PI * 2 / (teeth * 4) - M_PI / 2;
        double rr = (i % 4 == 0 || i % 4 == 1) ? r : r * 0.74;
        double x = cx + rr * std::cos(a), y = cy + rr * std::sin(a);
        if (i == 0) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    // The new sub-path stops a line joining the teeth to the hole. The even-odd rule keeps the
    // hole empty whatever its winding. The rule is then set back to winding, because it stays on
    // the context for later drawing.
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, cx, cy, r * 0.32, 0, -2 * M_PI);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    iconStroke(cr, pal::cream);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// s is half the height: peak at cy - s, eaves 1.05 s out, walls at plus or minus 0.72 s, floor at
// cy + 0.8 s. The door notch is part of the outline, 0.36 s wide and rising to cy + 0.3 s, so it
// shows as a gap in the fill.
void houseIcon(cairo_t* cr, double cx, double cy, double s) {
    cairo_new_path(cr);
    cairo_move_to(cr, cx, cy - s);                    // roof peak
    cairo_line_to(cr, cx + s * 1.05, cy - s * 0.05);  // right eave
    cairo_line_to(cr, cx + s * 0.72, cy - s * 0.05);
    cairo_line_to(cr, cx + s * 0.72, cy + s * 0.8);
    cairo_line_to(cr, cx + s * 0.18, cy + s * 0.8);
    cairo_line_to(cr, cx + s * 0.18, cy + s * 0.3);  // door
    cairo_line_to(cr, cx - s * 0.18, cy + s * 0.3);
    cairo_line_to(cr, cx - s * 0.18, cy + s * 0.8);
    cairo_line_to(cr, cx - s * 0.72, cy + s * 0.8);
    cairo_line_to(cr, cx - s * 0.72, cy - s * 0.05);
    cairo_line_to(cr, cx - s * 1.05, cy - s * 0.05);
    cairo_close_path(cr);
    iconStroke(cr, pal::cream);
}

// Ten points 36 degrees apart, starting straight up and alternating between r and 0.45 r, make a
// five-pointed star.
void starIcon(cairo_t* cr, double cx, double cy, double r) {
    cairo_new_path(cr);
    for (int i = 0; i < 10; ++i) {
        double a = -M_PI / 2 + i * M_PI / 5;
        double rr = i % 2 ? r * 0.45 : r;
        double x = cx + rr * std::cos(a), y = cy + rr * std::sin(a);
        if (i == 0) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    iconStroke(cr, hex(0xfff0a0));
}

// A freshly rolled cigarette: paper body, tobacco showing at the ends, the
// seam winding round it.
void rollIcon(cairo_t* cr, double cx, double cy) {
    // Everything is drawn in a frame turned by -0.42 radians about the icon centre. The end
    // ellipses are drawn after the body so they sit over its ends.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, -0.42);
    cairo_new_path(cr);
    roundedRect(cr, -15, -5.5, 30, 11, 3);
    iconStroke(cr, pal::paper);
    for (double x : {-15.0, 15.0}) {
        cairo_save(cr);
        cairo_translate(cr, x, 0);
        // The scale is undone before stroking, so the 1.4 line width is not stretched into an
        // ellipse.
        cairo_scale(cr, 2.6, 5);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        setColor(cr, hex(0x6a2e0c));
        cairo_set_line_width(cr, 1.4);
        cairo_stroke_preserve(cr);
        setColor(cr, hex(0x9a5a24));
        cairo_fill(cr);
    }
    // Both seam strokes are built into one path and stroked together at 1.2.
    for (double x : {-6.0, 3.0}) {
        cairo_move_to(cr, x - 2, -5);
        cairo_line_to(cr, x + 2, 5);
    }
    setColor(cr, hex(0xb89868));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void smokeIcon(cairo_t* cr, double cx, double cy) {
    // Three S-curves 7 points apart, each 22 tall. A 5.2 brown stroke under a 2.6 cream stroke on
    // the same path leaves a 1.3-point outline on each side. The round cap is left set on the
    // context.
    for (int i = -1; i <= 1; ++i) {
        double x = cx + i * 7;
        cairo_new_path(cr);
        cairo_move_to(cr, x, cy + 11);
        cairo_curve_to(cr, x - 6, cy + 4, x + 6, cy - 2, x, cy - 11);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        setColor(cr, hex(0x6a2e0c));
        cairo_set_line_width(cr, 5.2);
        cairo_stroke_preserve(cr);
        setColor(cr, pal::cream);
        cairo_set_line_width(cr, 2.6);
        cairo_stroke(cr);
    }
}

// The tip is at cx - s. The head reaches plus or minus 0.85 s and meets a shaft of half-thickness
// 0.35 s at cx + 0.2 s; the shaft ends at cx + s.
void backArrow(cairo_t* cr, double cx, double cy, double s) {
    cairo_new_path(cr);
    cairo_move_to(cr, cx - s, cy);
    cairo_line_to(cr, cx + s * 0.2, cy - s * 0.85);
    cairo_line_to(cr, cx + s * 0.2, cy - s * 0.35);
    cairo_line_to(cr, cx + s, cy - s * 0.35);
    cairo_line_to(cr, cx + s, cy + s * 0.35);
    cairo_line_to(cr, cx + s * 0.2, cy + s * 0.35);
    cairo_line_to(cr, cx + s * 0.2, cy + s * 0.85);
    cairo_close_path(cr);
    iconStroke(cr, pal::cream);
}

// ---------------------------------------------------------------- jobs

using Content = std::function<void(cairo_t*, double w, double h)>;

// Two jobs, stem_nor and stem_sel, are added. The draw lambda copies content, sizes, tone and
// pressed by value, so it can run after addPair returns.
void addPair(std::vector<ImageJob>& jobs, const std::string& stem, int w, int h, double radius, Tone tone,
             Content content) {
    for (bool pressed : {false, true}) {
        ImageJob j;
        j.name = stem + (pressed ? "_sel" : "_nor");
        j.w = w;
        j.h = h;
        j.draw = [=](cairo_t* cr, const Area&) {
            // The face is drawn first and the content is then moved down by the offset it returns:
            // 2 when pressed, 0 otherwise.
            double dy = buttonFace(cr, w, h, radius, tone, pressed);
            cairo_save(cr);
            cairo_translate(cr, 0, dy);
            // Content is laid out on the face, which is 3 points shorter than
            // the canvas (the drop shadow).
            content(cr, w, h - 3);
            cairo_restore(cr);
        };
        jobs.push_back(j);
    }
}

Content label(const std::string& text, double size, Tone tone) {
    // The text is centred on the face, using the height already reduced by the shadow.
    return [=](cairo_t* cr, double w, double h) { drawText(cr, text, w / 2, h / 2, labelStyle(size, tone)); };
}

// The switches: "_sel" is the lit look of the current value, "_nor" unlit.
void addSwitch(std::vector<ImageJob>& jobs, const std::string& stem, const std::string& text) {
    // The lit look reuses an unpressed amber face, so its label is centred on (h - 3) / 2 like the
    // face. The unlit look has no shadow and is drawn as a sunken well.
    const int w = 56, h = 36;
    for (bool lit : {false, true}) {
        ImageJob j;
        j.name = stem + (lit ? "_sel" : "_nor");
        j.w = w;
        j.h = h;
        j.draw = [=](cairo_t* cr, const Area&) {
            if (lit) {
                // The glow is painted before the face so the face hides its middle. Its radius,
                // 0.62 of the width (about 34.7), is larger than half the canvas, so the glow
                // reaches the edges.
                softDot(cr, w / 2.0, h / 2.0, w * 0.62, pal::ember, 0.35);
                buttonFace(cr, w, h, 10, Tone::Amber, false);
                drawText(cr, text, w / 2.0, (h - 3) / 2.0, labelStyle(15, Tone::Amber));
            } else {
                // Sunk into the panel, dim.
                roundedRect(cr, 1, 2, w - 2, h - 5, 10);
                setColor(cr, hex(0x120905), 0.9);
                cairo_fill(cr);
                roundedRect(cr, 2.5, 3.5, w - 5, h - 8, 8.5);
                cairo_pattern_t* g = cairo_pattern_create_linear(0, 3, 0, h - 4);
                addStop(g, 0, hex(0x24140c));
                addStop(g, 1, hex(0x3c2416));
                cairo_set_source(cr, g);
                cairo_fill(cr);
                cairo_pattern_destroy(g);
                // This is the Dark label style with its outline and shadow removed and a muted
                // fill, so the text sits flat in the well.
                TextStyle st = labelStyle(15, Tone::Dark);
                st.fill = hex(0x9c7a58);
                st.outline = 0;
                st.shadowDy = 0;
                drawText(cr, text, w / 2.0, (h - 2) / 2.0, st);
            }
        };
        jobs.push_back(j);
    }
}

// Plain faces for buttons whose title the game draws over them in white.
ImageJob plainFace(const std::string& name, int w, int h, double radius, bool focused) {
    // Unlike addPair, this adds one image and no label. The name "more" here is a separate image
    // from the more_nor and more_sel pair.
    ImageJob j;
    j.name = name;
    j.w = w;
    j.h = h;
    j.draw = [=](cairo_t* cr, const Area&) {
        // The shadow and the face are both h - 3 tall; the shadow starts one point lower, so one
        // point of it shows below the face.
        roundedRect(cr, 1, 2, w - 2, h - 3, radius);
        setColor(cr, hex(0x000000), 0.4);
        cairo_fill(cr);
        roundedRect(cr, 1, 1, w - 2, h - 3, radius);
        setColor(cr, focused ? pal::gold : pal::amber);
        cairo_fill(cr);
        roundedRect(cr, 2.5, 2.5, w - 5, h - 6, radius - 1.5);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 2, 0, h - 3);
        if (focused) {
            addStop(g, 0, hex(0xe0822a));
            addStop(g, 1, hex(0xa0440e));
        } else {
            addStop(g, 0, hex(0x5e3a24));
            addStop(g, 1, hex(0x2e1a0e));
        }
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        roundedRect(cr, 4, 3.5, w - 8, (h - 6) * 0.45, radius - 3);
        setColor(cr, hex(0xffffff), 0.12);
        cairo_fill(cr);
    };
    return j;
}

// The outer shape spans x 2 to w - 2, with its shadow 2 points lower. The inner 1-point border
// spans 7 to w - 7 across and 7 to h - 9 down. A positive header adds a tinted band and a divider
// line.
void panel(cairo_t* cr, double w, double h, double radius, double header) {
    roundedRect(cr, 2, 4, w - 4, h - 6, radius);
    setColor(cr, hex(0x000000), 0.45);
    cairo_fill(cr);
    roundedRect(cr, 2, 2, w - 4, h - 6, radius);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    addStop(p, 0, hex(0x4a2c1c));
    addStop(p, 1, hex(0x22120a));
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    setColor(cr, pal::amber);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    roundedRect(cr, 7, 7, w - 14, h - 16, radius - 4);
    setColor(cr, pal::amber, 0.3);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (header > 0) {
        cairo_save(cr);
        // Clipping to the inner border rounds the top corners of the header band, which is
        // otherwise a plain rectangle from 0 down to header.
        roundedRect(cr, 7, 7, w - 14, h - 16, radius - 4);
        cairo_clip(cr);
        cairo_rectangle(cr, 0, 0, w, header);
        setColor(cr, hex(0xffb060), 0.12);
        cairo_fill(cr);
        cairo_restore(cr);
        setColor(cr, pal::amber, 0.5);
        // The divider reuses the line width of 1 set for the inner border. The half-point offset
        // centres it on a pixel row at 1x.
        cairo_move_to(cr, 14, header + 0.5);
        cairo_line_to(cr, w - 14, header + 0.5);
        cairo_stroke(cr);
    }
}

void drawDialog(cairo_t* cr, const Area&) {
    // The Area is ignored; all coordinates assume the fixed 288 x 160 canvas set on the dia_box
    // job.
    const double w = 288, h = 160;
    panel(cr, w, h, 16, 0);
    softDot(cr, w / 2, 36, 120, hex(0xffa040), 0.18);
    TextStyle title;
    title.size = 23;
    title.outline = 1.6;
    title.shadowDy = 2;
    drawText(cr, "Nicely rolled!", w / 2, 34, title);
    TextStyle q;
    q.size = 16;
    q.fill = pal::gold;
    q.shadowDy = 1.2;
    drawText(cr, "Smoke it now?", w / 2, 64, q);
    // The answers stand below y 99 of the box.
    setColor(cr, pal::amber, 0.35);
    cairo_set_line_width(cr, 1);
    // The half-point y keeps the 1-point rule sharp at 1x.
    cairo_move_to(cr, 40, 84.5);
    cairo_line_to(cr, w - 40, 84.5);
    cairo_stroke(cr);
}

void drawTitle(cairo_t* cr, const Area&) {
    const double w = 360;
    const std::string name = "Lanternquest";
    double size = 48;
    setFont(cr, Font::SansBold, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, name.c_str(), &e);
    // The title must fit within w - 24 = 336. For example, an advance of 400 at size 48 gives a
    // size of 48 x 336 / 400 = 40.32. The text is then measured again so the centring uses the new
    // advance.
    if (e.x_advance > w - 24) {
        size *= (w - 24) / e.x_advance;
        setFont(cr, Font::SansBold, size);
        cairo_text_extents(cr, name.c_str(), &e);
    }
    double x = (w - e.x_advance) / 2, base = 54;

    softDot(cr, w / 2, 36, 170, hex(0xffa040), 0.25);

    // Shadow, thick outline, then a warm gradient fill with a thin highlight.
    cairo_move_to(cr, x + 2, base + 4);
    // The shadow copy is 2 points right and 4 down, stroked 7 wide and then filled, so it is a fat
    // dark silhouette behind the outlined text.
    cairo_text_path(cr, name.c_str());
    setColor(cr, hex(0x000000), 0.55);
    cairo_set_line_width(cr, 7);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, x, base);
    cairo_text_path(cr, name.c_str());
    setColor(cr, pal::ink);
    cairo_set_line_width(cr, 7);
    cairo_stroke_preserve(cr);
    // e.y_bearing is negative (the top of the glyphs above the baseline), so the gradient runs
    // from the glyph tops to the baseline.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, base + e.y_bearing, 0, base);
    addStop(g, 0, hex(0xfff2c0));
    addStop(g, 0.5, hex(0xffc35a));
    addStop(g, 1, hex(0xe0701e));
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    // The thin highlight is stroked over the kept fill path, inside the ink outline.
    setColor(cr, hex(0xffffff), 0.35);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);

    TextStyle sub;
    sub.size = 12.5;
    sub.fill = pal::gold;
    sub.tracking = 3.2;
    sub.shadowDy = 1.2;
    sub.shadowAlpha = 0.7;
    drawText(cr, "ROLL IT  \xC2\xB7  SMOKE IT", w / 2, 80, sub);
    // Small flourishes either side of the subtitle.
    double half = textWidth(cr, "ROLL IT  \xC2\xB7  SMOKE IT", sub) / 2;
    setColor(cr, pal::amber, 0.8);
    cairo_set_line_width(cr, 1.2);
    // On each side, a line runs from 8 to 48 points beyond the subtitle's half width, and a 1.8
    // dot sits 3 points past its outer end, all on y 80.5.
    for (int side : {-1, 1}) {
        double x0 = w / 2 + side * (half + 8), x1 = w / 2 + side * (half + 48);
        cairo_move_to(cr, x0, 80.5);
        cairo_line_to(cr, x1, 80.5);
        cairo_stroke(cr);
        cairo_arc(cr, x1 + side * 3, 80.5, 1.8, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

}  // namespace

// The big lambda captures jobs by reference, so it is only used inside this call. Each job's draw
// lambda copies the icon and text it needs.
void addButtons(std::vector<ImageJob>& jobs) {
    // Main menu: two columns of large buttons, two small ones at the bottom.
    auto big = [&](const std::string& stem, const std::string& text,
                   std::function<void(cairo_t*, double, double)> icon) {
        // Big buttons are 176 x 52. The icon is centred 32 points from the left, and the label is
        // moved 14 right of centre to clear it.
        addPair(jobs, stem, 176, 52, 16, Tone::Amber, [=](cairo_t* cr, double w, double h) {
            icon(cr, 32, h / 2);
            drawText(cr, text, w / 2 + 14, h / 2, labelStyle(23, Tone::Amber));
        });
    };
    big("roll", "Roll", [](cairo_t* cr, double x, double y) { rollIcon(cr, x, y); });
    big("smoke", "Smoke", [](cairo_t* cr, double x, double y) { smokeIcon(cr, x, y); });
    big("score", "Scores", [](cairo_t* cr, double x, double y) { starIcon(cr, x, y, 12); });
    addPair(jobs, "setting", 72, 44, 12, Tone::Amber,
            [](cairo_t* cr, double w, double h) { gearIcon(cr, w / 2, h / 2, 13); });
    // Plain text labels go through label, which centres the text on the face.
    addPair(jobs, "more", 72, 44, 12, Tone::Amber, label("More", 17, Tone::Amber));
    addPair(jobs, "back", 80, 44, 12, Tone::Amber, [](cairo_t* cr, double w, double h) {
        // The arrow's centre sits at x 19, and the "Back" text is pushed 9 right of centre to
        // leave room for it.
        backArrow(cr, 19, h / 2, 8);
        drawText(cr, "Back", w / 2 + 9, h / 2, labelStyle(16, Tone::Amber));
    });
    addPair(jobs, "house", 48, 40, 11, Tone::Amber,
            [](cairo_t* cr, double w, double h) { houseIcon(cr, w / 2, h / 2, 11); });
    addPair(jobs, "yes", 96, 40, 12, Tone::Amber, label("Yes", 19, Tone::Amber));
    // The dark tone gives "No" the brown face and the thinner ink outline, against the amber
    // "Yes".
    addPair(jobs, "no", 96, 40, 12, Tone::Dark, label("No", 19, Tone::Dark));
    addSwitch(jobs, "on", "ON");
    addSwitch(jobs, "off", "OFF");

    // Faces under the game's own white titles ("More", "More Apps").
    jobs.push_back(plainFace("more", 64, 28, 12, false));
    // Like the other plain faces, this is the unfocused look, with no text drawn.
    jobs.push_back(plainFace("avrounded", 104, 30, 13, false));

    ImageJob dia;
    dia.name = "dia_box";
    dia.w = 288;
    dia.h = 160;
    dia.draw = drawDialog;
    jobs.push_back(dia);

    ImageJob title;
    title.name = "main_title";
    title.w = 360;
    title.h = 96;
    title.draw = drawTitle;
    jobs.push_back(title);

    // The popups' boxes and their long and short buttons.
    ImageJob sheet;
    sheet.name = "bsselectbox";
    sheet.w = 300;
    sheet.h = 320;
    // The draw lambda repeats the job's 300 x 320 size and a 46-point header, since panel does not
    // read the Area.
    sheet.draw = [](cairo_t* cr, const Area&) { panel(cr, 300, 320, 18, 46); };
    jobs.push_back(sheet);
    ImageJob msg;
    msg.name = "bsmessagebox";
    msg.w = 256;
    msg.h = 480;
    // The message box is a 256 x 480 panel without a header band.
    msg.draw = [](cairo_t* cr, const Area&) { panel(cr, 256, 480, 18, 0); };
    jobs.push_back(msg);
    // Each popup button comes as a pair: the name ending in f is the focused look, with a gold rim
    // and a warmer gradient.
    jobs.push_back(plainFace("bslongbutton", 260, 40, 12, false));
    jobs.push_back(plainFace("bslongbuttonf", 260, 40, 12, true));
    jobs.push_back(plainFace("bsshortbutton", 100, 40, 12, false));
    jobs.push_back(plainFace("bsshortbuttonf", 100, 40, 12, true));
}

}  // namespace assetgen
