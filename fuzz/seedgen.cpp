// Writes the fuzz targets' starting corpora: small, valid files of every kind
// each reader takes, made with the project's own encoders (and two sounds
// from the asset generator's output), one directory per reader.
//
//   lq_fuzz_seedgen OUT_DIR [RESOURCE_DIR]
#include <sndfile.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSPropertyList.h"
#include "host/uikit/lqImageBuffer.h"
#include "tests/support/file_bytes.h"

namespace fs = std::filesystem;
using lqtest::Bytes;
using lqtest::bytesOf;
using lqtest::deflateBytes;
using lqtest::putBE16;
using lqtest::putBE32;
using lqtest::putLE16;
using lqtest::putLE32;

namespace {

// Root of the output tree. main sets it before any seed is written, because put and encodeTone
// build every path under it.
fs::path gOut;
// Set by any failed write or encode. The run carries on so every other seed is still written, and
// main returns 1 at the end.
bool gFailed = false;

// Creates the reader's directory on every call, so the generators need no setup order among
// themselves. trunc lets a rerun overwrite old seeds.
void put(const std::string& reader, const std::string& name, const Bytes& bytes) {
    fs::create_directories(gOut / reader);
    std::ofstream f(gOut / reader / name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Checking the state after the write also catches a file that failed to open, since writing to
    // an unopened stream sets its fail bit.
    if (!f) {
        std::fprintf(stderr, "seedgen: cannot write %s/%s\n", reader.c_str(), name.c_str());
        gFailed = true;
    }
}

void put(const std::string& reader, const std::string& name, const std::string& text) {
    put(reader, name, Bytes(text.begin(), text.end()));
}

// Red grows 16 per column and green 16 per row, and blue comes from x xor y. The uint8_t casts
// wrap, so x = 16 gives red 0. Alpha falls 8 per column, so at x = 7 it is 199.
lqImageBuffer picture(int w, int h, bool alpha) {
    lqImageBuffer img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.at(x, y);
            p[0] = static_cast<uint8_t>(x * 16);
            p[1] = static_cast<uint8_t>(y * 16);
            p[2] = static_cast<uint8_t>((x ^ y) * 8);
            p[3] = alpha ? static_cast<uint8_t>(255 - x * 8) : 255;
        }
    return img;
}

// Alpha varies per column by default; pass false for a fully opaque picture.
Bytes png(int w, int h, bool alpha = true) {
    Bytes out;
    lqEncodePNG(picture(w, h, alpha), out);
    return out;
}

// --- Readers ---------------------------------------------------------------

void images() {
    put("image", "rgba.png", png(8, 6));
    put("image", "opaque.png", png(3, 5, false));
    Bytes jpeg;
    // Quality 0.8 on an opaque picture, since JPEG keeps no alpha channel.
    lqEncodeJPEG(picture(16, 8, false), 0.8f, jpeg);
    put("image", "photo.jpg", jpeg);
}

// The header is 13 little-endian fields, followed by every level's bytes. Each level halves width
// and height but never goes below 1. Level size is w*h*bpp/8, so 8 x 8 at 4 bpp is 32 bytes and
// the next level, 4 x 4, is 8.
Bytes pvrFile(uint32_t w, uint32_t h, uint32_t pixelType, uint32_t bpp, int levels) {
    Bytes data;
    uint32_t lw = w, lh = h;
    for (int i = 0; i < levels; ++i) {
        size_t n = static_cast<size_t>(lw) * lh * bpp / 8;
        // For pixel types 24 and 25 each level holds at least 32 bytes. In the two-level 8 x 8
        // seed, the 8-byte second level is therefore padded to 32.
        if (pixelType == 24 || pixelType == 25) n = std::max<size_t>(n, 32);
        // The fill depends on both position and level index, so no two levels are byte-identical.
        for (size_t k = 0; k < n; ++k) data.push_back(static_cast<uint8_t>(k * 7 + i));
        lw = std::max(lw / 2, 1u);
        lh = std::max(lh / 2, 1u);
    }
    Bytes b;
    // 52 is the length of this header: the thirteen 4-byte fields written here.
    putLE32(b, 52);
    putLE32(b, h);
    putLE32(b, w);
    // Stores the number of levels beyond the first. The 0x100 bit on the next field is set only
    // when there is more than one level.
    putLE32(b, static_cast<uint32_t>(levels - 1));
    putLE32(b, pixelType | (levels > 1 ? 0x100 : 0));
    // Byte count of all levels' pixel data together.
    putLE32(b, static_cast<uint32_t>(data.size()));
    putLE32(b, bpp);
    putLE32(b, 0xFF);
    putLE32(b, 0xFF00);
    putLE32(b, 0xFF0000);
    // The fourth mask is nonzero only for 32 bpp or pixel type 16.
    putLE32(b, bpp == 32 || pixelType == 16 ? 0xFF000000u : 0);
    putLE32(b, 0x21525650);  // "PVR!"
    putLE32(b, 1);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

void pvr() {
    put("pvr", "rgba8888.pvr", pvrFile(4, 4, 18, 32, 3));
    put("pvr", "rgb565.pvr", pvrFile(8, 4, 19, 16, 1));
    put("pvr", "a8.pvr", pvrFile(4, 4, 27, 8, 1));
    put("pvr", "pvrtc4.pvr", pvrFile(8, 8, 25, 4, 2));
    // The compressed seeds wrap a whole PVR file: gzip here, and the test helper's ccz container
    // on the next line.
    put("pvr", "rgba4444.pvr.gz", deflateBytes(pvrFile(4, 4, 16, 16, 2), 31));
    put("pvr", "ai88.pvr.ccz", lqtest::cczBytes(pvrFile(4, 2, 23, 16, 1)));
}

// The same repetitive text in three containers, plus an empty gzip stream as the zero-length case.
void zlibs() {
    Bytes text = bytesOf("the lantern swings; the lantern swings; the lantern swings back\n");
    // Following zlib's windowBits convention, 15 asks for a zlib-wrapped stream and 31 (15 + 16)
    // for a gzip one, matching the file names.
    put("zlib", "data.zlib", deflateBytes(text, 15));
    put("zlib", "data.gz", deflateBytes(text, 31));
    put("zlib", "data.ccz", lqtest::cczBytes(text));
    put("zlib", "empty.gz", deflateBytes(Bytes(), 31));
}

void base64s() {
    // Seeds cover a trailing newline, text split across two lines, and a four-character input
    // ending in two padding characters.
    put("base64", "text.b64", lqtest::base64Encode(bytesOf("lantern quest")) + "\n");
    put("base64", "lines.b64", "AQAAAAIAAAAD\nAAAABAAAAA==\n");
    put("base64", "padding.b64", "YQ==");
}

// The 12-byte fixed header is zero apart from the image type at index 2. It is followed by 16-bit
// width and height, bits per pixel, and a descriptor byte whose 0x20 bit is set for top-first
// rows. Types other than 10 get w*h*depth raw bytes cycling 0 to 4.
Bytes tga(uint8_t type, int w, int h, uint8_t bits, bool topFirst = false) {
    Bytes b = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    putLE16(b, static_cast<uint16_t>(w));
    putLE16(b, static_cast<uint16_t>(h));
    b.push_back(bits);
    b.push_back(topFirst ? 0x20 : 0);
    // Bytes per pixel, so 24 bits gives 3.
    int depth = bits / 8;
    if (type == 10) {
        // One run and one raw packet a row.
        for (int y = 0; y < h; ++y) {
            // Each row is a run packet of w/2 copies of one pixel, then a raw packet holding the
            // rest. Each packet header is a count minus one, with the top bit marking a run. For w
            // = 6 the headers are 0x82 and 0x02. A width of 1 leaves no run, so only the raw
            // packet is written.
            int run = w / 2, raw = w - run;
            if (run) {
                b.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
                for (int c = 0; c < depth; ++c) b.push_back(static_cast<uint8_t>(y * 40 + c));
            }
            b.push_back(static_cast<uint8_t>(raw - 1));
            for (int x = 0; x < raw; ++x)
                for (int c = 0; c < depth; ++c) b.push_back(static_cast<uint8_t>(x * 30 + c + 1));
        }
    } else {
        for (int i = 0; i < w * h * depth; ++i) b.push_back(static_cast<uint8_t>(i % 5));
    }
    return b;
}

// The tilemap reader gets its own seeds in both raw and RLE form.
void tgas() {
    put("tga", "rgb24.tga", tga(2, 4, 3, 24));
    put("tga", "rgba32-top.tga", tga(2, 3, 2, 32, true));
    put("tga", "grey8.tga", tga(3, 5, 2, 8));
    put("tga", "rle24.tga", tga(10, 6, 3, 24));
    put("tga", "rle32.tga", tga(10, 4, 4, 32));
    put("tilemap", "map24.tga", tga(2, 5, 4, 24));
    put("tilemap", "rle24.tga", tga(10, 8, 3, 24));
}

void fnts() {
    // Text layout with one page and five chars. The page names font.png, which this program does
    // not write.
    std::string fnt =
        "info face=\"Seed\" size=14 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=0 aa=1 "
        "padding=0,0,0,0 spacing=1,1\n"
        "common lineHeight=16 base=13 scaleW=128 scaleH=32 pages=1 packed=0\n"
        "page id=0 file=\"font.png\"\n"
        "chars count=5\n";
    const char* chars = "0A9 V";
    // Each id is the character's code, and glyphs sit 12 pixels apart: 'A' at index 1 becomes id
    // 65 at x 12.
    for (int i = 0; chars[i]; ++i)
        fnt += "char id=" + std::to_string(static_cast<int>(chars[i])) + " x=" + std::to_string(i * 12) +
               " y=1 width=10 height=14 xoffset=1 yoffset=2 xadvance=12 page=0 chnl=15\n";
    // Both kerning pairs use ids 65 and 86, which are among the chars above, once in each order.
    std::string kerned = fnt +
                         "kernings count=2\nkerning first=65 second=86 amount=-2\n"
                         "kerning first=86 second=65 amount=-1\n";
    put("fnt", "font.fnt", fnt);
    put("fnt", "kerning.fnt", kerned);
}

// w*h ids cycling 0..tiles, comma-separated with no trailing comma. For 4 x 3 with 16 tiles the
// ids run 0 through 11.
std::string gidData(int w, int h, int tiles) {
    std::string csv;
    for (int i = 0; i < w * h; ++i) csv += std::to_string(i % (tiles + 1)) + (i + 1 < w * h ? "," : "");
    return csv;
}

// The same ids as little-endian 32-bit words, 4 bytes per tile, so 4 x 3 gives 48 bytes.
Bytes gidBytes(int w, int h, int tiles) {
    Bytes b;
    for (int i = 0; i < w * h; ++i) putLE32(b, static_cast<uint32_t>(i % (tiles + 1)));
    return b;
}

// Only the orientation, the size and the layer's data element vary. The layer repeats the map
// size, so a data element must hold w*h tiles.
std::string tmxMap(const std::string& orientation, const std::string& dataElement, int w = 4, int h = 3) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<map version=\"1.0\" orientation=\"" +
           orientation + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\" tilewidth=\"16\" tileheight=\"16\">\n"
           " <properties><property name=\"level\" value=\"1\"/></properties>\n"
           " <tileset name=\"t\" firstgid=\"1\" tilewidth=\"16\" tileheight=\"16\" spacing=\"0\" margin=\"0\">\n"
           "  <image source=\"tiles.png\" width=\"64\" height=\"64\"/>\n"
           "  <tile id=\"1\"><properties><property name=\"kind\" value=\"lava\"/></properties></tile>\n"
           " </tileset>\n"
           " <layer name=\"background\" width=\"" +
           std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\" opacity=\"0.5\">\n"
           "  <properties><property name=\"cc_vertexz\" value=\"automatic\"/></properties>\n"
           "  " +
           dataElement +
           "\n"
           " </layer>\n"
           " <objectgroup name=\"things\" x=\"0\" y=\"0\">\n"
           "  <object name=\"door\" type=\"exit\" x=\"16\" y=\"32\" width=\"16\" height=\"16\">\n"
           "   <properties><property name=\"to\" value=\"2\"/></properties>\n"
           "  </object>\n"
           " </objectgroup>\n"
           "</map>\n";
}

void tmxs() {
    // One id array feeds the plain, zlib and gzip base64 seeds, so all three decode to the same
    // layer.
    Bytes gids = gidBytes(4, 3, 16);
    put("tmx", "base64.tmx",
        tmxMap("orthogonal", "<data encoding=\"base64\">" + lqtest::base64Encode(gids) + "</data>"));
    put("tmx", "zlib.tmx",
        tmxMap("isometric", "<data encoding=\"base64\" compression=\"zlib\">" +
                                lqtest::base64Encode(deflateBytes(gids, 15)) + "</data>"));
    put("tmx", "gzip.tmx",
        tmxMap("hexagonal", "<data encoding=\"base64\" compression=\"gzip\">" +
                                lqtest::base64Encode(deflateBytes(gids, 31)) + "</data>"));
    put("tmx", "csv.tmx", tmxMap("orthogonal", "<data encoding=\"csv\">" + gidData(4, 3, 16) + "</data>"));
    std::string tiles;
    // Six tile elements fill the 3 x 2 map below, with gids cycling 0 to 3.
    for (int i = 0; i < 6; ++i) tiles += "<tile gid=\"" + std::to_string(i % 4) + "\"/>";
    put("tmx", "xml.tmx", tmxMap("orthogonal", "<data>" + tiles + "</data>", 3, 2));
}

std::string plistDoc(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// keys and values are parallel arrays of 33 entries paired by index. The loop counts keys, so
// every key needs a value at the same position. emitterType and the blend integers follow, and the
// caller's texture entries come last inside the dict.
std::string particleDict(const std::string& textureEntries, int emitterType) {
    const char* keys[] = {"maxParticles",
                          "angle",
                          "angleVariance",
                          "duration",
                          "startColorRed",
                          "startColorGreen",
                          "startColorBlue",
                          "startColorAlpha",
                          "startColorVarianceAlpha",
                          "finishColorRed",
                          "finishColorAlpha",
                          "startParticleSize",
                          "startParticleSizeVariance",
                          "finishParticleSize",
                          "finishParticleSizeVariance",
                          "sourcePositionx",
                          "sourcePositiony",
                          "sourcePositionVariancex",
                          "sourcePositionVariancey",
                          "rotationStart",
                          "rotationEnd",
                          "maxRadius",
                          "maxRadiusVariance",
                          "minRadius",
                          "rotatePerSecond",
                          "gravityx",
                          "gravityy",
                          "speed",
                          "speedVariance",
                          "radialAcceleration",
                          "tangentialAcceleration",
                          "particleLifespan",
                          "particleLifespanVariance"};
    const char* values[] = {
        "<integer>50</integer>", "<real>90</real>",   "<real>10</real>", "<real>-1</real>",  "<real>1</real>",
        "<real>0.5</real>",      "<real>0.25</real>", "<real>1</real>",  "<real>0.5</real>", "<real>0</real>",
        "<real>0</real>",        "<real>16</real>",   "<real>4</real>",  "<real>4</real>",   "<real>1</real>",
        "<real>160</real>",      "<real>100</real>",  "<real>10</real>", "<real>5</real>",   "<real>0</real>",
        "<real>180</real>",      "<real>80</real>",   "<real>5</real>",  "<real>2</real>",   "<real>45</real>",
        "<real>0</real>",        "<real>-30</real>",  "<real>60</real>", "<real>10</real>",  "<real>5</real>",
        "<real>3</real>",        "<real>1.5</real>",  "<real>0.5</real>"};
    std::string body = "<dict>\n";
    for (size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i)
        body += std::string("<key>") + keys[i] + "</key>" + values[i] + "\n";
    body += "<key>emitterType</key><integer>" + std::to_string(emitterType) + "</integer>\n";
    body += "<key>blendFuncSource</key><integer>770</integer><key>blendFuncDestination</key><integer>1</integer>\n";
    return plistDoc(body + textureEntries + "</dict>");
}

void particles() {
    // The texture is a PNG, deflated and then base64-encoded. The first seed also names a file;
    // the second carries only inline data, wrapped with 15 instead of 31.
    std::string imageData = lqtest::base64Encode(deflateBytes(png(4, 4), 31));
    put("particle", "gravity-inline.plist",
        particleDict("<key>textureFileName</key><string>spark.png</string>\n"
                     "<key>textureImageData</key><string>" +
                         imageData + "</string>\n",
                     0));
    put("particle", "radius-zlib.plist",
        particleDict(
            "<key>textureImageData</key><string>" + lqtest::base64Encode(deflateBytes(png(2, 2), 15)) + "</string>\n",
            1));
}

void spritesheets() {
    // Builds one frame dict: a rect string, fixed offset {1,-1}, a rotation flag and source size
    // {18,18}.
    auto frame0 = [](const char* name, const char* rect, bool rotated) {
        return std::string("<key>") + name + "</key><dict><key>frame</key><string>" + rect +
               "</string><key>offset</key><string>{1,-1}</string><key>rotated</key>" +
               (rotated ? "<true/>" : "<false/>") + "<key>sourceSize</key><string>{18,18}</string></dict>\n";
    };
    // Format 2 uses rect strings and has one rotated frame. Format 0 uses separate numeric keys.
    // Format 1 reuses the string form, with no texture name in its metadata.
    put("spritesheet", "format2.plist",
        plistDoc("<dict><key>frames</key><dict>\n" + frame0("a.png", "{{0,0},{16,16}}", false) +
                 frame0("b.png", "{{16,0},{16,8}}", true) +
                 "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
                 "<key>textureFileName</key><string>sheet.png</string></dict></dict>"));
    put("spritesheet", "format0.plist",
        plistDoc("<dict><key>frames</key><dict><key>c.png</key><dict>"
                 "<key>x</key><real>2</real><key>y</key><real>4</real><key>width</key><real>8</real>"
                 "<key>height</key><real>8</real><key>offsetX</key><real>0.5</real><key>offsetY</key><real>0</real>"
                 "<key>originalWidth</key><integer>-10</integer><key>originalHeight</key><integer>10</integer>"
                 "</dict></dict><key>metadata</key><dict><key>format</key><integer>0</integer></dict></dict>"));
    put("spritesheet", "format1.plist",
        plistDoc("<dict><key>frames</key><dict>\n" + frame0("a.png", "{{32,16},{8,8}}", false) +
                 "</dict><key>metadata</key><dict><key>format</key><integer>1</integer></dict></dict>"));
}

// The XML text and its binary form.
void plistPair(const std::string& reader, const std::string& name, const std::string& xml) {
    // The XML is written first, so if parsing or binary encoding fails only the XML seed exists
    // and gFailed is set.
    put(reader, name + ".plist", xml);
    // The pool stays in scope until return, spanning both the parse and the encode.
    NSAutoreleasePool pool;
    std::string error;
    NSObject* root = lqPropertyListFromBytes(reinterpret_cast<const uint8_t*>(xml.data()), xml.size(), nullptr, &error);
    Bytes binary;
    if (!root || !lqPropertyListToBytes(root, NSPropertyListBinaryFormat_v1_0, binary, &error)) {
        std::fprintf(stderr, "seedgen: %s/%s: %s\n", reader.c_str(), name.c_str(), error.c_str());
        gFailed = true;
        return;
    }
    put(reader, name + "-binary.plist", binary);
}

void plists() {
    // Covers each value kind: an escaped string, a negative integer and the largest signed 64-bit
    // integer, a real, both booleans, data and a date. The array holds an empty array, an empty
    // dict and an empty string.
    plistPair("plist", "kinds",
              plistDoc("<dict><key>s</key><string>l\xC3\xA4mp &amp; &lt;wick&gt;</string>"
                       "<key>i</key><integer>-42</integer><key>big</key><integer>9223372036854775807</integer>"
                       "<key>r</key><real>2.5</real><key>t</key><true/><key>f</key><false/>"
                       "<key>d</key><data>AAEC/w==</data><key>when</key><date>2020-01-02T03:04:05Z</date>"
                       "<key>a</key><array><integer>1</integer><array/><dict/><string></string></array></dict>"));
    plistPair("plist", "array", plistDoc("<array><real>-0.125</real><string>x</string></array>"));
    // Mixes an integer, a boolean, the string YES, a plain string, an array and a dict keyed by a
    // numeric string.
    plistPair("settings", "defaults",
              plistDoc("<dict><key>highScore</key><integer>1200</integer><key>sound</key><true/>"
                       "<key>music</key><string>YES</string><key>name</key><string>Ada</string>"
                       "<key>levels</key><array><integer>3</integer></array>"
                       "<key>times</key><dict><key>1</key><real>12.5</real></dict></dict>"));
}

// The fmt chunk is 16 bytes, the LIST chunk holds only INFO, and the data chunk is
// frames*channels*bits/8 bytes. The RIFF size is data + 36 + 12: 4 for WAVE, 24 for fmt, 8 for the
// data header, and 12 for LIST. mono16.wav has 64 frames of 2 bytes, giving 128 + 48 = 176.
Bytes wave(uint16_t formatTag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames, bool rifx = false) {
    Bytes b;
    // Every numeric field goes through these two helpers, so the RIFX flag flips all of them to
    // big-endian. Four-letter tags are written byte by byte either way.
    auto u16 = [&](uint16_t v) { rifx ? putBE16(b, v) : putLE16(b, v); };
    auto u32 = [&](uint32_t v) { rifx ? putBE32(b, v) : putLE32(b, v); };
    uint32_t dataBytes = frames * channels * bits / 8;
    b = bytesOf(rifx ? "RIFX" : "RIFF");
    u32(36 + dataBytes + 12);
    for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
    u32(16);
    u16(formatTag);
    u16(channels);
    u32(rate);
    // Byte rate, then block align on the next line: 22050 Hz mono 16-bit gives 44100 and 2.
    u32(rate * channels * bits / 8);
    u16(static_cast<uint16_t>(channels * bits / 8));
    u16(bits);
    for (char c : std::string("LIST")) b.push_back(static_cast<uint8_t>(c));
    // A LIST chunk of size 4 holding its INFO type and no sub-chunks.
    u32(4);
    for (char c : std::string("INFO")) b.push_back(static_cast<uint8_t>(c));
    for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
    u32(dataBytes);
    for (uint32_t i = 0; i < dataBytes; ++i) b.push_back(static_cast<uint8_t>(i * 37));
    return b;
}

// A short tone in a container the decoding library writes.
Bytes encodeTone(int format, int channels) {
    // The tone is encoded into gOut/.tone, read back, and the file removed. gOut must already
    // exist, which main ensures.
    fs::path tmp = gOut / ".tone";
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = channels;
    info.format = format;
    SNDFILE* sf = sf_open(tmp.c_str(), SFM_WRITE, &info);
    // Returns no bytes and sets gFailed; the caller still writes an empty seed.
    if (!sf) {
        std::fprintf(stderr, "seedgen: cannot encode %x: %s\n", format, sf_strerror(nullptr));
        gFailed = true;
        return {};
    }
    // 400 frames per channel, interleaved, because sf_write_short counts samples rather than
    // frames. An amplitude of 8000 stays well inside 16 bits.
    std::vector<short> samples(400 * channels);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<short>(8000 * std::sin(i * 0.2));
    sf_write_short(sf, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(sf);
    std::ifstream f(tmp, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    fs::remove(tmp);
    return b;
}

void sounds(const fs::path& resources) {
    // The wav seeds vary format tag, channel count, sample size and byte order. The sound seeds
    // below vary the container.
    put("wav", "mono16.wav", wave(1, 1, 22050, 16, 64));
    put("wav", "stereo8.wav", wave(1, 2, 8000, 8, 40));
    put("wav", "rifx16.wav", wave(1, 2, 11025, 16, 16, true));
    put("wav", "float32.wav", wave(3, 1, 44100, 32, 8));

    put("sound", "tone.wav", wave(1, 1, 8000, 16, 200));
    put("sound", "tone.aiff", encodeTone(SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1));
    put("sound", "tone.flac", encodeTone(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2));
    put("sound", "tone.ogg", encodeTone(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1));
    put("sound", "tone.caf", encodeTone(SF_FORMAT_CAF | SF_FORMAT_PCM_16, 2));
    // The game's own MP3s, from the asset generator (the front of the
    // longer one: MP3 is a run of frames, so any cut is still a stream).
    if (!resources.empty()) {
        // A missing or empty MP3 sets gFailed but the other is still tried. Without a resource
        // directory both are skipped, with no failure.
        for (const char* name : {"slidemove.mp3", "succes.mp3"}) {
            std::ifstream f(resources / name, std::ios::binary);
            Bytes b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            if (b.empty()) {
                std::fprintf(stderr, "seedgen: no %s in %s\n", name, resources.c_str());
                gFailed = true;
                continue;
            }
            if (b.size() > 8192) b.resize(8192);
            put("sound", name, b);
        }
    }
}

void touchscripts() {
    // two.txt adds a blank line, a trailing comment, an exponent, a negative number and a second
    // id.
    put("touchscript", "tap.txt", "# a tap\n30 began 1 100 160\n31 moved 1 110.5 160\n40 ended 1 110.5 160\n");
    put("touchscript", "two.txt",
        "1 began 1 0 0\n1 began 2 479 319\n2 moved 1 -1e2 3.25\n2 cancelled 2 479 319\n\n5 ended 1 1 1 # done\n");
}

}  // namespace

// Returns 2 without arguments, 1 if any seed failed, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR [RESOURCE_DIR]\n", argv[0]);
        return 2;
    }
    gOut = argv[1];
    fs::path resources = argc > 2 ? fs::path(argv[2]) : fs::path();
    // encodeTone opens its temporary file directly in gOut, so the directory is made here rather
    // than relying on an earlier put.
    fs::create_directories(gOut);
    images();
    pvr();
    zlibs();
    base64s();
    tgas();
    fnts();
    tmxs();
    particles();
    spritesheets();
    plists();
    sounds(resources);
    touchscripts();
    return gFailed ? 1 : 0;
}
