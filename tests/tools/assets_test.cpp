// The generated art and sounds: every file the game and the engine load by
// name, in every variant, at the size its place on screen calls for.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRes = LQ_RESOURCE_DIR;

// ---------------------------------------------------------------- the list

struct Expect {
    std::string name;
    int w, h;             // points; "@2x" is twice this
    bool tablet = false;  // backgrounds also have "_ipad", 1024 x 768
    bool wide = false;    // also "_wide": 44 points more on each side
};

std::vector<Expect> expectedImages() {
    std::vector<Expect> v = {
        {"background", 480, 320, true, true},
        {"main_back", 480, 320, true, true},
        {"set_back", 480, 320, true, true},
        {"score_back", 480, 320, true, true},
        {"main_title", 360, 96},
        {"more", 64, 28},
        {"avrounded", 104, 30},
        {"dia_box", 288, 160},
        {"rect_up", 376, 184},
        {"left_drag", 228, 56},
        {"turn", 58, 98},
        {"scroll", 44, 44},
        {"cigarett-1", 379, 39},
        {"fire_nor", 96, 56},
        {"fire_red", 96, 56},
        {"bsselectbox", 300, 320},
        {"bslongbutton", 260, 40},
        {"bslongbuttonf", 260, 40},
        {"bsmessagebox", 256, 480},
        {"bsshortbutton", 100, 40},
        {"bsshortbuttonf", 100, 40},
        {"fps_images", 192, 24},
        {"fire", 32, 32},
    };
    const std::pair<const char*, std::pair<int, int>> buttons[] = {
        {"roll", {176, 52}}, {"smoke", {176, 52}}, {"score", {176, 52}}, {"setting", {72, 44}},
        {"more", {72, 44}},  {"back", {80, 44}},   {"house", {48, 40}},  {"yes", {96, 40}},
        {"no", {96, 40}},    {"on", {56, 36}},     {"off", {56, 36}},
    };
    for (const auto& [stem, size] : buttons)
        for (const char* look : {"_nor", "_sel"}) v.push_back({std::string(stem) + look, size.first, size.second});
    char name[16];
    for (int i = 1; i <= 91; ++i) {
        std::snprintf(name, sizeof name, "1-0%02d", i);
        v.push_back({name, 480, 272, false, true});
    }
    for (int i = 0; i < 20; ++i) {
        std::snprintf(name, sizeof name, "ac00%02d", i);
        v.push_back({name, 48, 48});
    }
    return v;
}

// ---------------------------------------------------------------- image access

bool pngSize(const fs::path& p, int& w, int& h) {
    std::ifstream f(p, std::ios::binary);
    unsigned char b[24];
    if (!f.read(reinterpret_cast<char*>(b), sizeof b)) return false;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(sig, sig + 8, b) || std::string(reinterpret_cast<char*>(b + 12), 4) != "IHDR") return false;
    w = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
    h = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
    return true;
}

struct Image {
    int w = 0, h = 0;
    std::vector<uint32_t> px;  // premultiplied ARGB, opaque images with alpha 255
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    static int ch(uint32_t v, int shift) { return (v >> shift) & 0xff; }
};

Image load(const fs::path& p) {
    Image img;
    cairo_surface_t* s = cairo_image_surface_create_from_png(p.string().c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        img.w = cairo_image_surface_get_width(s);
        img.h = cairo_image_surface_get_height(s);
        int stride = cairo_image_surface_get_stride(s);
        bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
        const unsigned char* d = cairo_image_surface_get_data(s);
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                uint32_t v = reinterpret_cast<const uint32_t*>(d + static_cast<size_t>(y) * stride)[x];
                img.px.push_back(alpha ? v : (v | 0xff000000u));
            }
    }
    cairo_surface_destroy(s);
    return img;
}

// Mean absolute difference per channel (0..255) between a w x h region of a
// (at ax, ay) and of b (at bx, by), b sampled with a box filter of `factor`.
double meanDiff(const Image& a, int ax, int ay, const Image& b, int bx, int by, int w, int h, int factor) {
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t va = a.at(ax + x, ay + y);
            for (int shift : {0, 8, 16, 24}) {
                double acc = 0;
                for (int j = 0; j < factor; ++j)
                    for (int i = 0; i < factor; ++i)
                        acc += Image::ch(b.at(bx + (x * factor) + i, by + (y * factor) + j), shift);
                sum += std::fabs(Image::ch(va, shift) - acc / (factor * factor));
            }
        }
    return sum / (4.0 * w * h);
}

// ---------------------------------------------------------------- tests

TEST(GeneratedAssets, EveryImageComesInEveryVariantAtItsSize) {
    for (const Expect& e : expectedImages()) {
        SCOPED_TRACE(e.name);
        struct Variant {
            std::string file;
            int w, h;
        };
        std::vector<Variant> variants = {{e.name + ".png", e.w, e.h}, {e.name + "@2x.png", e.w * 2, e.h * 2}};
        if (e.tablet) variants.push_back({e.name + "_ipad.png", 1024, 768});
        if (e.wide) {
            variants.push_back({e.name + "_wide.png", e.w + 88, e.h});
            variants.push_back({e.name + "_wide@2x.png", (e.w + 88) * 2, e.h * 2});
        }
        for (const Variant& v : variants) {
            int w = 0, h = 0;
            ASSERT_TRUE(pngSize(kRes / v.file, w, h)) << v.file << " missing or not a PNG";
            EXPECT_EQ(w, v.w) << v.file;
            EXPECT_EQ(h, v.h) << v.file;
        }
    }
}

TEST(GeneratedAssets, ImagesHaveVisibleVariedContent) {
    for (const Expect& e : expectedImages()) {
        SCOPED_TRACE(e.name);
        Image img = load(kRes / (e.name + ".png"));
        ASSERT_EQ(img.w, e.w);
        size_t visible = 0;
        std::map<uint32_t, int> colours;
        for (uint32_t v : img.px) {
            if ((v >> 24) > 8) ++visible;
            if (colours.size() < 64) colours[v]++;
        }
        EXPECT_GT(visible, img.px.size() / 50) << "almost nothing drawn";
        EXPECT_GE(colours.size(), 16u) << "flat colour: looks like a placeholder";
    }
}

TEST(GeneratedAssets, DoubleSizeVariantsShowTheSamePicture) {
    for (const Expect& e : expectedImages()) {
        SCOPED_TRACE(e.name);
        Image one = load(kRes / (e.name + ".png"));
        Image two = load(kRes / (e.name + "@2x.png"));
        ASSERT_EQ(two.w, one.w * 2);
        EXPECT_LT(meanDiff(one, 0, 0, two, 0, 0, one.w, one.h, 2), 4.0);
        if (e.tablet && e.name != "score_back") {
            // The tablet background centres the doubled design on 1024 x 768.
            Image tab = load(kRes / (e.name + "_ipad.png"));
            ASSERT_EQ(tab.w, 1024);
            EXPECT_LT(meanDiff(one, 0, 0, tab, 32, 64, one.w, one.h, 2), 4.0);
        }
    }
}

// What the other screens show stays as it is on the wide phone: its variant
// only adds to the sides, and adds art there, not a flat band.
TEST(GeneratedAssets, WideVariantsAddOnlyOutsideTheNarrowPicture) {
    for (const Expect& e : expectedImages()) {
        if (!e.wide) continue;
        for (const char* suffix : {"", "@2x"}) {
            SCOPED_TRACE(e.name + suffix);
            Image narrow = load(kRes / (e.name + suffix + ".png"));
            Image wide = load(kRes / (e.name + "_wide" + suffix + ".png"));
            const int m = 44 * narrow.w / e.w;
            ASSERT_EQ(wide.w, narrow.w + 2 * m);
            ASSERT_EQ(wide.h, narrow.h);
            // The score screen's is drawn whole: its slots stand where the
            // game puts the labels (the test below).
            const bool drawnWhole = e.name == "score_back";
            for (int y = 0; y < narrow.h && !drawnWhole; ++y)
                for (int x = 0; x < narrow.w; ++x) ASSERT_EQ(wide.at(m + x, y), narrow.at(x, y)) << x << "," << y;
            // Each side column is art: it varies down the screen.
            for (int x : {0, m / 2, m - 1, m + narrow.w, wide.w - 1}) {
                std::map<uint32_t, int> colours;
                for (int y = 0; y < wide.h; ++y) colours[wide.at(x, y)]++;
                EXPECT_GT(colours.size(), 8u) << "column " << x << " is a flat band";
            }
        }
    }
}

TEST(GeneratedAssets, TabletScoreSlotsFollowTheMovedLabels) {
    // On tablets the score labels stand (6, 12) pixels right of and below
    // their doubled design places; the slots in the background move with them.
    Image tab = load(kRes / "score_back_ipad.png");
    Image hd = load(kRes / "score_back@2x.png");
    ASSERT_EQ(tab.w, 1024);
    // A slot around the "last roll" label at design (174, 112) from the top.
    const int x = 174 * 2 - 110, y = 112 * 2 - 40, w = 220, h = 80;
    double moved = meanDiff(hd, x, y, tab, 32 + x + 6, 64 + y + 12, w, h, 1);
    double kept = meanDiff(hd, x, y, tab, 32 + x, 64 + y, w, h, 1);
    EXPECT_LT(moved, kept);
}

TEST(GeneratedAssets, WideScoreSlotsStandWhereThePhoneHasThem) {
    // On the wide phone the score labels stand at their design places, with
    // no offset: the slots of its background are there, not 44 points right
    // in the middle of the wider picture.
    for (const char* suffix : {"", "@2x"}) {
        SCOPED_TRACE(suffix);
        Image narrow = load(kRes / (std::string("score_back") + suffix + ".png"));
        Image wide = load(kRes / (std::string("score_back_wide") + suffix + ".png"));
        const int k = narrow.w / 480;
        // The "last roll" and "best roll" slots, design (174, 112) and (425, 112) from the top.
        for (int cx : {174, 425}) {
            const int x = (cx - 55) * k, y = (112 - 20) * k, w = 110 * k, h = 40 * k;
            double kept = meanDiff(narrow, x, y, wide, x, y, w, h, 1);
            double middle = meanDiff(narrow, x, y, wide, x + 44 * k, y, w, h, 1);
            EXPECT_LT(kept, middle) << cx;
        }
    }
}

// Touch regions of the rolling stages, in screen points (y down).
struct Region {
    double x, y, w, h;
};
const Region kPinchL{16, 132, 144, 148}, kPinchR{320, 132, 144, 148}, kSlideRoll{51, 97, 375, 184},
    kLickL{16, 102, 229, 57}, kLickR{239, 102, 229, 57}, kTwistL{12, 80, 59, 98}, kTwistR{422, 80, 59, 98};
constexpr int kPictureTop = 48;  // the pictures stand at (240, 184): y 48 to 320

std::string picture(int n, bool hd = false) {
    char name[24];
    std::snprintf(name, sizeof name, "1-0%02d%s.png", n, hd ? "@2x" : "");
    return name;
}

TEST(RollingPictures, SitSeamlesslyOnThePlayTable) {
    for (bool hd : {false, true}) {
        int s = hd ? 2 : 1;
        Image table = load(kRes / (hd ? "background@2x.png" : "background.png"));
        Image first = load(kRes / picture(1, hd));
        ASSERT_EQ(first.w, 480 * s);
        // Above the paper the picture is the table itself, pixel for pixel.
        for (int y = 0; y < 40 * s; ++y)
            for (int x = 0; x < first.w; ++x)
                ASSERT_EQ(first.at(x, y), table.at(x, y + kPictureTop * s)) << x << "," << y << " hd " << hd;
        // So are the wide phone's picture and table, margins included.
        Image wideTable = load(kRes / (hd ? "background_wide@2x.png" : "background_wide.png"));
        Image wideFirst = load(kRes / (hd ? "1-001_wide@2x.png" : "1-001_wide.png"));
        ASSERT_EQ(wideFirst.w, 568 * s);
        for (int y = 0; y < 40 * s; ++y)
            for (int x = 0; x < wideFirst.w; ++x)
                ASSERT_EQ(wideFirst.at(x, y), wideTable.at(x, y + kPictureTop * s)) << x << "," << y << " hd " << hd;
    }
}

// Each edge of a picture lies inside some screen: on the tablet all four (the
// "@2x" picture stands in the middle of it), on every phone the top one, under
// the top row. So along every edge every picture is the bare table, pixel for
// pixel: fingers, tongue, pouch and lighter end inside (the phone's picture
// too, the same picture at half the size). The wide phone's pictures reach
// the screen's sides and bottom; their top edge is inside.
TEST(RollingPictures, NothingDrawnReachesAnEdgeThatLiesInsideAScreen) {
    constexpr int kBand = 3;  // points along each edge
    for (bool hd : {false, true}) {
        const int s = hd ? 2 : 1, band = kBand * s, top = kPictureTop * s;
        Image table = load(kRes / (hd ? "background@2x.png" : "background.png"));
        Image wideTable = load(kRes / (hd ? "background_wide@2x.png" : "background_wide.png"));
        for (int n = 1; n <= 91; ++n) {
            SCOPED_TRACE(picture(n, hd));
            Image pic = load(kRes / picture(n, hd));
            ASSERT_EQ(pic.w, 480 * s);
            int differing = 0, firstX = -1, firstY = -1;
            for (int y = 0; y < pic.h; ++y)
                for (int x = 0; x < pic.w; ++x) {
                    if (x >= band && x < pic.w - band && y >= band && y < pic.h - band) continue;
                    if (pic.at(x, y) != table.at(x, y + top) && differing++ == 0) firstX = x, firstY = y;
                }
            EXPECT_EQ(differing, 0) << "the first at " << firstX << "," << firstY;

            char wideName[32];
            std::snprintf(wideName, sizeof wideName, "1-0%02d_wide%s.png", n, hd ? "@2x" : "");
            Image wide = load(kRes / wideName);
            ASSERT_EQ(wide.w, 568 * s);
            differing = 0;
            for (int y = 0; y < band; ++y)
                for (int x = 0; x < wide.w; ++x)
                    if (wide.at(x, y) != wideTable.at(x, y + top) && differing++ == 0) firstX = x, firstY = y;
            EXPECT_EQ(differing, 0) << wideName << ": the first at " << firstX << "," << firstY;
        }
    }
}

TEST(RollingPictures, EveryStepChangesThePictureUnderTheFingers) {
    struct Stage {
        int first, last;
        std::vector<Region> regions;  // changes must fall in each (pinch) or in the one
    };
    const Stage stages[] = {
        {1, 8, {kPinchL, kPinchR}}, {9, 27, {kSlideRoll}}, {28, 51, {kSlideRoll}}, {52, 62, {kLickL}},
        {63, 74, {kLickR}},         {75, 81, {kTwistL}},   {82, 91, {kTwistR}},
    };
    std::vector<Image> pics(92);
    for (int i = 1; i <= 91; ++i) pics[i] = load(kRes / picture(i));
    for (const Stage& st : stages) {
        for (int n = st.first; n < st.last; ++n) {
            SCOPED_TRACE(picture(n + 1));
            const Image &a = pics[n], &b = pics[n + 1];
            ASSERT_EQ(a.w, 480);
            std::vector<int> inRegion(st.regions.size(), 0);
            double cx = 0, cy = 0;
            int changed = 0;
            for (int y = 0; y < a.h; ++y)
                for (int x = 0; x < a.w; ++x) {
                    uint32_t u = a.at(x, y), v = b.at(x, y);
                    int d = 0;
                    for (int sh : {0, 8, 16}) d = std::max(d, std::abs(Image::ch(u, sh) - Image::ch(v, sh)));
                    if (d < 24) continue;
                    ++changed;
                    double sy = y + kPictureTop;
                    cx += x;
                    cy += sy;
                    for (size_t r = 0; r < st.regions.size(); ++r) {
                        const Region& g = st.regions[r];
                        if (x >= g.x && x < g.x + g.w && sy >= g.y && sy < g.y + g.h) ++inRegion[r];
                    }
                }
            ASSERT_GT(changed, 20) << "the step shows no change";
            for (size_t r = 0; r < st.regions.size(); ++r) EXPECT_GT(inRegion[r], 10) << "region " << r;
            if (st.regions.size() == 1) {
                // The change is centred where the finger works.
                const Region& g = st.regions[0];
                cx /= changed;
                cy /= changed;
                EXPECT_TRUE(cx >= g.x && cx < g.x + g.w) << "centre x " << cx;
                EXPECT_TRUE(cy >= g.y - 30 && cy < g.y + g.h + 30) << "centre y " << cy;
            }
        }
    }
}

TEST(RollingPictures, NeighboursDifferFarLessThanDistantPictures) {
    std::vector<Image> pics(92);
    for (int i = 1; i <= 91; ++i) pics[i] = load(kRes / picture(i));
    double worstStep = 0;
    for (int n = 1; n < 91; ++n)
        worstStep = std::max(worstStep, meanDiff(pics[n], 0, 0, pics[n + 1], 0, 0, 480, 272, 1));
    // Smooth: no step changes the picture as much as a third of the way
    // through the whole roll does.
    double span = meanDiff(pics[1], 0, 0, pics[51], 0, 0, 480, 272, 1);
    EXPECT_LT(worstStep, span / 2);
    EXPECT_LT(worstStep, 12.0);
}

TEST(GeneratedAssets, HintOverlaysCoverTheirTouchRegions) {
    // Overlay centres in screen points (y down) and the regions they mark.
    struct Hint {
        const char* file;
        double cx, cy;
        Region region;
    };
    const Hint hints[] = {
        {"rect_up.png", 240, 189, kSlideRoll}, {"left_drag.png", 130, 130, kLickL}, {"left_drag.png", 352, 130, kLickR},
        {"turn.png", 41, 129, kTwistL},        {"turn.png", 448, 129, kTwistR},
    };
    for (const Hint& h : hints) {
        SCOPED_TRACE(h.file);
        int w = 0, hh = 0;
        ASSERT_TRUE(pngSize(kRes / h.file, w, hh));
        double x0 = std::max(h.cx - w / 2.0, h.region.x), x1 = std::min(h.cx + w / 2.0, h.region.x + h.region.w);
        double y0 = std::max(h.cy - hh / 2.0, h.region.y), y1 = std::min(h.cy + hh / 2.0, h.region.y + h.region.h);
        double inter = std::max(0.0, x1 - x0) * std::max(0.0, y1 - y0);
        double uni = double(w) * hh + h.region.w * h.region.h - inter;
        EXPECT_GT(inter / uni, 0.85);
    }
}

// Where the screens place their images (centres, engine points, y up).
struct Placed {
    std::string file;
    double cx, cy;
};
struct Box {
    double l, b, r, t;
};

Box boxOf(const Placed& p) {
    int w = 0, h = 0;
    EXPECT_TRUE(pngSize(kRes / p.file, w, h)) << p.file;
    return {p.cx - w / 2.0, p.cy - h / 2.0, p.cx + w / 2.0, p.cy + h / 2.0};
}
bool overlap(const Box& a, const Box& b) { return a.l < b.r && b.l < a.r && a.b < b.t && b.b < a.t; }
bool inside(const Box& in, const Box& out) { return in.l >= out.l && in.r <= out.r && in.b >= out.b && in.t <= out.t; }

TEST(GeneratedAssets, ScreensFitTheirButtonsWithoutOverlap) {
    const Box screen{0, 0, 480, 320};
    const std::vector<std::vector<Placed>> screens = {
        // Main menu: title, four large and small buttons.
        {{"main_title.png", 240, 240},
         {"roll_nor.png", 120, 160},
         {"smoke_nor.png", 120, 95},
         {"score_nor.png", 360, 160},
         {"setting_nor.png", 40, 35},
         {"more_nor.png", 440, 35}},
        // Settings: back, the two switch pairs, "More Apps".
        {{"back_nor.png", 49, 34},
         {"on_nor.png", 312.96, 184},
         {"off_nor.png", 375.96, 184},
         {"on_nor.png", 312.96, 114},
         {"off_nor.png", 375.96, 114},
         {"avrounded.png", 60, 296}},
        // Play scenes: home, "More", the picture below them, the mark at both ends.
        {{"house_nor.png", 440, 294}, {"more.png", 40, 290}, {"1-001.png", 240, 136}},
        {{"house_nor.png", 440, 294}, {"more.png", 40, 290}, {"scroll.png", 132, 40}, {"scroll.png", 324, 40}},
        // The finish dialog's answers.
        {{"yes_nor.png", 183, 116}, {"no_nor.png", 300, 116}},
    };
    for (size_t s = 0; s < screens.size(); ++s) {
        std::vector<Box> boxes;
        for (const Placed& p : screens[s]) boxes.push_back(boxOf(p));
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_TRUE(inside(boxes[i], screen)) << screens[s][i].file << " leaves the screen";
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(overlap(boxes[i], boxes[j]))
                    << screens[s][i].file << " overlaps " << screens[s][j].file << " on screen " << s;
        }
    }
    Box dialog = boxOf({"dia_box.png", 240, 155});
    EXPECT_TRUE(inside(boxOf({"yes_nor.png", 183, 116}), dialog));
    EXPECT_TRUE(inside(boxOf({"no_nor.png", 300, 116}), dialog));
    EXPECT_FALSE(overlap(dialog, boxOf({"house_nor.png", 440, 294})));
}

TEST(GeneratedAssets, CigaretteSpansTheBurnLengthAndItsTextureRectangle) {
    // Columns 34 to 379 are shown; 306 of them burn, the last 39 stay.
    Image cig = load(kRes / "cigarett-1.png");
    ASSERT_EQ(cig.w, 379);
    ASSERT_EQ(cig.h, 39);
    for (int x : {34, 100, 200, 339, 345, 370}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(cig.at(x, 19) >> 24, 0xffu) << "the roll is solid across its middle";
    }
    EXPECT_EQ(cig.at(200, 0) >> 24, 0u) << "room above the roll";
}

TEST(GeneratedAssets, FrameRateDigitsFillTwelveCellsOfSixteenByTwentyFour) {
    for (int s : {1, 2}) {
        Image map = load(kRes / (s == 1 ? "fps_images.png" : "fps_images@2x.png"));
        ASSERT_EQ(map.w, 12 * 16 * s);
        ASSERT_EQ(map.h, 24 * s);
        for (int cell = 0; cell < 12; ++cell) {
            SCOPED_TRACE(cell);
            int ink = 0;
            for (int y = 0; y < map.h; ++y)
                for (int x = cell * 16 * s; x < (cell + 1) * 16 * s; ++x) {
                    bool solid = (map.at(x, y) >> 24) > 128;
                    ink += solid;
                    // No glyph runs into the neighbouring cell.
                    if (x == cell * 16 * s) {
                        EXPECT_FALSE(solid) << "at left edge, y " << y;
                    }
                }
            EXPECT_GT(ink, 4 * s * s);
        }
    }
}

TEST(GeneratedSounds, DecodeAndLastUnderASecond) {
    for (const char* f : {"succes.mp3", "slidemove.mp3"}) {
        SCOPED_TRACE(f);
        SF_INFO info{};
        SNDFILE* snd = sf_open((kRes / f).string().c_str(), SFM_READ, &info);
        ASSERT_NE(snd, nullptr) << sf_strerror(nullptr);
        ASSERT_GT(info.samplerate, 0);
        std::vector<float> pcm(static_cast<size_t>(info.frames) * info.channels);
        sf_count_t got = sf_readf_float(snd, pcm.data(), info.frames);
        sf_close(snd);
        double seconds = double(got) / info.samplerate;
        EXPECT_GT(seconds, 0.2);
        EXPECT_LT(seconds, 1.0);
        float peak = 0;
        for (float v : pcm) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.3f) << "audible";
        EXPECT_LE(peak, 1.0f) << "not clipped";
    }
}

// ---------------------------------------------------------------- determinism

std::map<std::string, std::string> readAll(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream f(e.path(), std::ios::binary);
        out[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(f), {});
    }
    return out;
}

TEST(Generator, WritesTheSameBytesOnEveryRun) {
    TempDir tmp;
    ASSERT_FALSE(tmp.path().empty());
    fs::path root = tmp.path();
    fs::path a = root / "a", b = root / "b";
    std::string gen = LQ_ASSETGEN;
    // One run spread over threads, one on a single thread.
    ASSERT_EQ(std::system((gen + " --out " + a.string()).c_str()), 0);
    ASSERT_EQ(std::system((gen + " --out " + b.string() + " --threads 1").c_str()), 0);
    auto ra = readAll(a), rb = readAll(b);
    EXPECT_EQ(ra.size(), rb.size());
    for (const auto& [name, bytes] : ra) {
        auto it = rb.find(name);
        ASSERT_NE(it, rb.end()) << name;
        EXPECT_TRUE(bytes == it->second) << name << " differs between runs";
        // The build's resource directory holds this same output.
        std::ifstream f(kRes / name, std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(f), {}) == bytes) << name << " differs from the build";
    }
}

TEST(Generator, RefusesToRunWithoutAnOutputDirectory) {
    std::string gen = LQ_ASSETGEN;
    EXPECT_NE(std::system((gen + " 2>/dev/null").c_str()), 0);
}

}  // namespace
