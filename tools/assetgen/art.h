// Shared drawing helpers and the job types of the asset generator.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace assetgen {

// ---------------------------------------------------------------- colours

struct Rgb {
    double r, g, b;
};

constexpr Rgb hex(uint32_t v) { return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0}; }
Rgb mix(Rgb a, Rgb b, double t);
Rgb shade(Rgb c, double f);  // f < 1 darkens, f > 1 lightens towards white
void setColor(cairo_t* cr, Rgb c, double a = 1.0);
void addStop(cairo_pattern_t* p, double off, Rgb c, double a = 1.0);

// One palette for everything, so the screens read as one game.
namespace pal {
inline constexpr Rgb woodDark = hex(0x2e1b10);
inline constexpr Rgb wood = hex(0x5a3722);
inline constexpr Rgb woodLight = hex(0x7d5433);
inline constexpr Rgb night = hex(0x1a100c);
inline constexpr Rgb ink = hex(0x3a1c0e);    // outlines
inline constexpr Rgb cream = hex(0xfff3dc);  // light text
inline constexpr Rgb amber = hex(0xf2a03a);
inline constexpr Rgb amberDeep = hex(0xc8621a);
inline constexpr Rgb ember = hex(0xff7a1a);
inline constexpr Rgb emberRed = hex(0xd8321a);
inline constexpr Rgb gold = hex(0xffd46a);
inline constexpr Rgb paper = hex(0xf7f0de);
inline constexpr Rgb paperShade = hex(0xd8caa8);
inline constexpr Rgb tobacco = hex(0x8f5a2a);
inline constexpr Rgb skin = hex(0xecb892);
inline constexpr Rgb skinShade = hex(0xc98a64);
inline constexpr Rgb skinLine = hex(0x8c5236);
inline constexpr Rgb smoke = hex(0xe9e6e2);
}  // namespace pal

// ---------------------------------------------------------------- randomness

// Small seeded generator: the art must come out the same on every run.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed * 0x9e3779b97f4a7c15ull + 0x632be59bd9b4e019ull) {}
    uint64_t next() {
        uint64_t z = (s_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    double uniform() { return (next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double a, double b) { return a + (b - a) * uniform(); }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }

private:
    uint64_t s_;
};

// ---------------------------------------------------------------- shapes

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
// A capsule from a base point to a rounded tip: the shape of a finger.
void capsule(cairo_t* cr, double x0, double y0, double x1, double y1, double width);
// Soft round blob: a radial gradient from colour at alpha a to transparent.
void softDot(cairo_t* cr, double x, double y, double radius, Rgb c, double a);
void arrowHead(cairo_t* cr, double tipX, double tipY, double dirX, double dirY, double len, double width);
double lerp(double a, double b, double t);
double clamp01(double t);
double smoothstep(double t);

// ---------------------------------------------------------------- fonts and text

// Liberation Sans and Liberation Sans Bold: the project's Arial faces.
enum class Font { Sans, SansBold };

// Loads the pinned font files; false with a message on stderr when one is missing.
bool initFonts();
void shutdownFonts();
void setFont(cairo_t* cr, Font f, double size);

struct TextStyle {
    Font font = Font::SansBold;
    double size = 16;
    Rgb fill = pal::cream;
    double fillAlpha = 1.0;
    double outline = 0;  // stroke width around the glyphs, 0 for none
    Rgb outlineColor = pal::ink;
    double shadowDy = 0;  // drop shadow offset, 0 for none
    double shadowAlpha = 0.5;
    double tracking = 0;  // extra space between letters
};
double textWidth(cairo_t* cr, const std::string& s, const TextStyle& st);
// Draws one line centred on (cx, cy): cy is the middle of the capital height.
void drawText(cairo_t* cr, const std::string& s, double cx, double cy, const TextStyle& st);
// Left-aligned variant (x is the left edge).
void drawTextLeft(cairo_t* cr, const std::string& s, double x, double cy, const TextStyle& st);

// ---------------------------------------------------------------- jobs

// The part of the design plane (points, y down) a canvas shows.
struct Area {
    double x, y, w, h;
};

// kWide and kWideHd are the 568-point-wide phone's "_wide" and "_wide@2x":
// the same 480-point design in the middle, kWideMargin more on each side.
enum Variant : unsigned { kPhone = 1, kHd = 2, kIpad = 4, kWide = 8, kWideHd = 16 };
inline constexpr double kWideMargin = 44;
inline bool isWideArea(const Area& a) { return a.x == -kWideMargin && a.y == 0; }

struct ImageJob {
    std::string name;  // file stem
    int w = 0, h = 0;  // size in points
    unsigned variants = kPhone | kHd;
    bool opaque = false;
    // The wide variants show the narrow one, copied, in their middle; a job
    // whose wide screen places things elsewhere draws its wide variants whole.
    bool wideDrawnWhole = false;
    std::function<void(cairo_t*, const Area&)> draw;  // draws in points
};

struct SoundJob {
    std::string file;
    std::function<std::vector<uint8_t>()> make;  // the encoded bytes
};

void addBackgrounds(std::vector<ImageJob>& jobs);
void addButtons(std::vector<ImageJob>& jobs);
void addRolling(std::vector<ImageJob>& jobs);
void addSmoking(std::vector<ImageJob>& jobs);
void addDigits(std::vector<ImageJob>& jobs);
void addSounds(std::vector<SoundJob>& jobs);

// The tabletop shared by the play background and the rolling pictures, so the
// pictures sit seamlessly on it. Fills the given area of the 480 x 320 plane.
void drawTable(cairo_t* cr, const Area& a);
// The same table over the whole 480 x 320 screen (with wide, also the wide
// phone's margins), drawn once per scale and copied onto the canvas (whose
// transform must be a whole-pixel offset).
void paintScreenTable(cairo_t* cr, bool wide = false);
void releaseTableCache();

}  // namespace assetgen
