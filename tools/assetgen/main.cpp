// Lanternquest asset generator: draws every image and synthesises every sound
// the game and the engine load by name, into one resource directory.
//
//   lq_assetgen --out DIR [--contact-sheet FILE] [--threads N]
//
// Images come in "name.png" (phones, size in points) and "name@2x.png" (twice
// the size: tablets and high-resolution phones); the backgrounds also come in
// "name_ipad.png", 1024 x 768, the doubled 480 x 320 design centred with 32
// and 64 pixels to spare on each side. The backgrounds and the rolling
// pictures (which carry the table) also come in "name_wide.png" and
// "name_wide@2x.png" for the 568-point-wide phone: 44 points more of the
// same scene on each side, the middle 480 points as in "name.png". Same input, same bytes: nothing depends
// on the clock or on unseeded randomness.
//
// Sizes, in points of the 480 x 320 screen, chosen so each image fits where
// the game places it:
//
//   background, main_back,        480 x 320  full screen (+ _ipad 1024 x 768,
//                                            _wide 568 x 320)
//     set_back, score_back
//   main_title                    360 x 96   centre (240, 240), above the buttons
//   roll/smoke/score _nor _sel    176 x 52   two columns at x 120 / 360, rows 160 and
//                                            95: 13 points apart vertically
//   setting/more _nor _sel        72 x 44    (40, 35) and (440, 35), below the columns
//   back _nor _sel                80 x 44    (49, 34)
//   house _nor _sel               48 x 40    (440, 294), clear of the top edge
//   yes/no _nor _sel              96 x 40    (183, 116) and (300, 116): 21 apart
//   dia_box                       288 x 160  centre (240, 155): x 96-384, y 75-235,
//                                            holds both answers with the text above
//   on/off _nor _sel              56 x 36    x 313 and 376 (63 apart), rows 184 / 114
//   more                          64 x 28    face under the "More" title at (40, 290)
//   avrounded                     104 x 30   face under "More Apps" at (60, 296)
//   1-001 ... 1-091               480 x 272  centre (240, 184) from the top: covers
//                                            y 48-320 under the home/More row
//                                            (+ _wide 568 x 272)
//   rect_up                       376 x 184  the slide/roll touch area
//   left_drag                     228 x 56   each half of the licking line
//   turn                          58 x 98    each twisting area
//   scroll                        44 x 44    the mark; its grab square is 40 x 40
//   cigarett-1                    379 x 39   texture rectangle x 34-379, 306 to burn
//                                            plus a 39-point mouth end
//   fire_nor, fire_red            96 x 56    centred 19 points left of the cut end,
//                                            room for the halo
//   ac0000 ... ac0019             48 x 48    smoke puff frames, scaled up as they rise
//   bsselectbox                   300 x 320  sheet box: title then 40-high buttons
//   bslongbutton, bslongbuttonf   260 x 40
//   bsmessagebox                  256 x 480  alert box: message at 340, buttons at 440
//   bsshortbutton, bsshortbuttonf 100 x 40   at x 70 and 186 of the alert box
//   fps_images                    192 x 24   12 cells of 16 x 24, '.' to '9'
//   fire                          32 x 32    the particle systems' default texture
//   succes.mp3                    0.85 s     success chime
//   slidemove.mp3                 0.38 s     swish
#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "art.h"

using namespace assetgen;
namespace fs = std::filesystem;

namespace {

struct Task {
    const ImageJob* job;
    Variant variant;
};

std::string fileName(const ImageJob& j, Variant v) {
    switch (v) {
        case kPhone: return j.name + ".png";
        case kHd: return j.name + "@2x.png";
        case kIpad: return j.name + "_ipad.png";
        case kWide: return j.name + "_wide.png";
        case kWideHd: return j.name + "_wide@2x.png";
    }
    return j.name;
}

// PNG writer with a fast compression level: most of the generator's time is
// spent deflating, and these files only live in the build tree.
bool writePng(cairo_surface_t* s, const std::string& path, std::string& err) {
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
    const unsigned char* data = cairo_image_surface_get_data(s);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        err = path + ": cannot open for writing";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<unsigned char> row(static_cast<size_t>(w) * 4);
    bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    if (ok) {
        png_init_io(png, f);
        png_set_compression_level(png, 3);
        png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                     alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < h; ++y) {
            const uint32_t* px = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            unsigned char* o = row.data();
            for (int x = 0; x < w; ++x) {
                uint32_t v = px[x];
                unsigned a = alpha ? v >> 24 : 255;
                unsigned r = (v >> 16) & 0xff, g = (v >> 8) & 0xff, b = v & 0xff;
                if (a != 0 && a != 255) {  // cairo keeps colours premultiplied
                    r = (r * 255 + a / 2) / a;
                    g = (g * 255 + a / 2) / a;
                    b = (b * 255 + a / 2) / a;
                }
                *o++ = static_cast<unsigned char>(r);
                *o++ = static_cast<unsigned char>(g);
                *o++ = static_cast<unsigned char>(b);
                if (alpha) *o++ = static_cast<unsigned char>(a);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (std::fclose(f) != 0) ok = false;
    if (!ok) err = path + ": cannot write PNG";
    return ok;
}

// Draws one variant onto a new surface; nullptr with err set on failure. A
// wide variant is given its narrow one, which it shows in its middle.
cairo_surface_t* draw(const ImageJob& j, Variant v, cairo_surface_t* narrow, std::string& err) {
    int pw = j.w, ph = j.h;
    double scale = 1, ox = 0, oy = 0;
    Area area{0, 0, double(j.w), double(j.h)};
    if (v == kHd) {
        pw = j.w * 2;
        ph = j.h * 2;
        scale = 2;
    } else if (v == kIpad) {
        pw = 1024;
        ph = 768;
        scale = 2;
        ox = (1024 - j.w * 2) / 2.0;
        oy = (768 - j.h * 2) / 2.0;
        area = {-ox / 2, -oy / 2, 512, 384};
    } else if (v == kWide || v == kWideHd) {
        scale = v == kWideHd ? 2 : 1;
        pw = static_cast<int>((j.w + 2 * kWideMargin) * scale);
        ph = static_cast<int>(j.h * scale);
        ox = kWideMargin * scale;
        area = {-kWideMargin, 0, j.w + 2 * kWideMargin, double(j.h)};
    }
    cairo_surface_t* s = cairo_image_surface_create(j.opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = cairo_create(s);
    cairo_translate(cr, ox, oy);
    cairo_scale(cr, scale, scale);
    j.draw(cr, area);
    if (narrow) {
        // The middle is the narrow variant itself, copied: drawn in place it
        // could differ in the last bit, and the wide phone must show the same
        // picture as the others, only with more at the sides.
        cairo_identity_matrix(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, narrow, ox, 0);
        cairo_rectangle(cr, ox, 0, cairo_image_surface_get_width(narrow), ph);
        cairo_fill(cr);
    }
    cairo_status_t st = cairo_status(cr);
    cairo_destroy(cr);
    if (st != CAIRO_STATUS_SUCCESS) {
        err = fileName(j, v) + ": " + cairo_status_to_string(st);
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

// Writes one variant; the phone and "@2x" tasks of a job with wide variants
// write the matching wide one too, from the same narrow drawing.
bool render(const Task& t, const fs::path& dir, std::string& err) {
    const ImageJob& j = *t.job;
    cairo_surface_t* s = draw(j, t.variant, nullptr, err);
    if (!s) return false;
    bool ok = writePng(s, (dir / fileName(j, t.variant)).string(), err);
    Variant wide = t.variant == kPhone ? kWide : t.variant == kHd ? kWideHd : t.variant;
    if (ok && wide != t.variant && (j.variants & wide)) {
        cairo_surface_t* w = draw(j, wide, j.wideDrawnWhole ? nullptr : s, err);
        ok = w && writePng(w, (dir / fileName(j, wide)).string(), err);
        if (w) cairo_surface_destroy(w);
    }
    cairo_surface_destroy(s);
    return ok;
}

// ---------------------------------------------------------------- contact sheet

struct Section {
    std::string title;
    std::vector<std::string> files;
    double scale;
};

bool contactSheet(const std::vector<Section>& sections, const fs::path& dir, const std::string& out) {
    const double width = 1600, pad = 12, labelH = 14;
    // Load once, lay out, then draw.
    struct Item {
        cairo_surface_t* s;
        std::string name;
        double scale, x, y, w, h;
    };
    std::vector<std::vector<Item>> items(sections.size());
    bool ok = true;
    for (size_t i = 0; i < sections.size(); ++i) {
        for (const auto& f : sections[i].files) {
            cairo_surface_t* s = cairo_image_surface_create_from_png((dir / f).string().c_str());
            if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
                std::fprintf(stderr, "assetgen: cannot read back %s\n", f.c_str());
                cairo_surface_destroy(s);
                ok = false;
                continue;
            }
            items[i].push_back({s, f, sections[i].scale, 0, 0, 0, 0});
        }
    }
    double y = pad;
    std::vector<double> headerY;
    for (auto& sec : items) {
        headerY.push_back(y);
        y += 26;
        double x = pad, rowH = 0;
        for (auto& it : sec) {
            it.w = cairo_image_surface_get_width(it.s) * it.scale;
            it.h = cairo_image_surface_get_height(it.s) * it.scale;
            if (x + it.w > width - pad && x > pad) {
                x = pad;
                y += rowH + labelH + pad;
                rowH = 0;
            }
            it.x = x;
            it.y = y;
            x += std::max(it.w, 70.0) + pad;
            rowH = std::max(rowH, it.h);
        }
        y += rowH + labelH + pad * 2;
    }
    int H = static_cast<int>(std::ceil(y));
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width), H);
    cairo_t* cr = cairo_create(sheet);
    setColor(cr, hex(0x4a4a4e));
    cairo_paint(cr);
    TextStyle head;
    head.size = 16;
    head.fill = {1, 1, 1};
    TextStyle lab;
    lab.font = Font::Sans;
    lab.size = 9;
    lab.fill = hex(0xdddddd);
    for (size_t i = 0; i < items.size(); ++i) {
        drawTextLeft(cr, sections[i].title, pad, headerY[i] + 10, head);
        for (auto& it : items[i]) {
            // Checkerboard under each image shows its transparency.
            cairo_save(cr);
            cairo_rectangle(cr, it.x, it.y, it.w, it.h);
            cairo_clip(cr);
            for (double cy = it.y; cy < it.y + it.h; cy += 8)
                for (double cx = it.x; cx < it.x + it.w; cx += 8) {
                    bool dark = (static_cast<int>((cx - it.x) / 8) + static_cast<int>((cy - it.y) / 8)) % 2;
                    setColor(cr, dark ? hex(0x6c6c70) : hex(0x8a8a8e));
                    cairo_rectangle(cr, cx, cy, 8, 8);
                    cairo_fill(cr);
                }
            cairo_translate(cr, it.x, it.y);
            cairo_scale(cr, it.scale, it.scale);
            cairo_set_source_surface(cr, it.s, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_paint(cr);
            cairo_restore(cr);
            std::string name = it.name.substr(0, it.name.size() - 4);
            drawTextLeft(cr, name, it.x, it.y + it.h + 7, lab);
            cairo_surface_destroy(it.s);
        }
    }
    cairo_destroy(cr);
    std::string err;
    bool written = writePng(sheet, out, err);
    cairo_surface_destroy(sheet);
    if (!written) {
        std::fprintf(stderr, "assetgen: %s\n", err.c_str());
        return false;
    }
    return ok;
}

int usage() {
    std::fprintf(stderr, "usage: lq_assetgen --out DIR [--contact-sheet FILE] [--threads N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string outDir, sheetPath;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) outDir = argv[++i];
        else if (a == "--contact-sheet" && i + 1 < argc) sheetPath = argv[++i];
        else if (a == "--threads" && i + 1 < argc) threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        else return usage();
    }
    if (outDir.empty()) return usage();
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "assetgen: cannot create %s: %s\n", outDir.c_str(), ec.message().c_str());
        return 1;
    }
    if (!initFonts()) {
        shutdownFonts();
        return 1;
    }

    std::vector<ImageJob> jobs;
    addBackgrounds(jobs);
    size_t nBack = jobs.size();
    addButtons(jobs);
    size_t nButtons = jobs.size();
    addRolling(jobs);
    size_t nRolling = jobs.size();
    addSmoking(jobs);
    addDigits(jobs);
    std::vector<SoundJob> sounds;
    addSounds(sounds);

    std::vector<Task> tasks;
    for (const auto& j : jobs)
        for (Variant v : {kPhone, kHd, kIpad})  // the wide ones come with kPhone and kHd
            if (j.variants & v) tasks.push_back({&j, v});

    std::atomic<size_t> next{0};
    std::mutex errMutex;
    std::vector<std::string> errors;
    auto worker = [&] {
        for (size_t i; (i = next.fetch_add(1)) < tasks.size();) {
            std::string err;
            if (!render(tasks[i], outDir, err)) {
                std::lock_guard<std::mutex> lock(errMutex);
                errors.push_back(err);
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);

    // Sounds on this thread while the images render.
    for (const auto& s : sounds) {
        std::vector<uint8_t> bytes = s.make();
        fs::path p = fs::path(outDir) / s.file;
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (bytes.empty() || !f) {
            std::lock_guard<std::mutex> lock(errMutex);
            errors.push_back(p.string() + ": cannot encode or write");
        }
    }
    worker();
    for (auto& t : pool) t.join();

    bool ok = errors.empty();
    for (const auto& e : errors) std::fprintf(stderr, "assetgen: %s\n", e.c_str());

    if (ok && !sheetPath.empty()) {
        auto names = [&](size_t from, size_t to) {
            std::vector<std::string> v;
            for (size_t i = from; i < to; ++i) v.push_back(jobs[i].name + ".png");
            return v;
        };
        std::vector<Section> sections = {
            {"Backgrounds", names(0, nBack), 0.5},
            {"Buttons, title, dialog and popups", names(nBack, nButtons), 1.0},
            {"Rolling pictures 1-001 to 1-091", names(nButtons, nRolling - 3), 0.3},
            {"Hint overlays (shown at half alpha)", names(nRolling - 3, nRolling), 1.0},
            {"Smoking scene, particle and digits", names(nRolling, jobs.size()), 1.0},
        };
        // The tablet and wide-phone background variants too, small.
        for (size_t i = 0; i < nBack; ++i) sections[0].files.push_back(jobs[i].name + "_ipad.png");
        for (size_t i = 0; i < nBack; ++i) sections[0].files.push_back(jobs[i].name + "_wide.png");
        ok = contactSheet(sections, outDir, sheetPath) && ok;
    }
    releaseTableCache();
    shutdownFonts();
    return ok ? 0 : 1;
}
