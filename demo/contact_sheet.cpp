// Lays PNG frames out on one sheet, each shrunk by a whole factor with a
// caption under it:
//
//     lq_contact_sheet OUT.png COLUMNS SHRINK FILE[=CAPTION] ...
//
// Frames of different sizes each take the largest one's cell.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/uikit/lqImageBuffer.h"
#include "host/uikit/lqOverlayPainter.h"

namespace {

// Outer margin and spacing between cells, in pixels. The sheet is kGap + cols * (cellW + kGap)
// wide, so each column carries the gap to its right.
constexpr int kGap = 8;
// Height of the caption strip under each cell. It is added to every row's height, whatever the
// frame sizes.
constexpr int kCaption = 22;

struct Tile {
    lqImageBuffer image;
    std::string caption;
};

// The mean of each shrink x shrink block: a plain box filter is enough for a preview.
lqImageBuffer shrink(const lqImageBuffer& in, int by) {
    // Integer division drops the leftover edge. A 101x50 frame shrunk by 4 gives 25x12, so the
    // last column and the last two rows of the source are never read.
    lqImageBuffer out(in.width / by, in.height / by);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Each channel sums by*by bytes, so the total is up to 255*by*by before the division.
            unsigned sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < by; ++dy)
                for (int dx = 0; dx < by; ++dx) {
                    const uint8_t* p = in.at(x * by + dx, y * by + dy);
                    // The four bytes at each pixel are summed channel by channel, so the averaging
                    // works the same for every channel order.
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                }
            uint8_t* q = out.at(x, y);
            for (int c = 0; c < 4; ++c) q[c] = static_cast<uint8_t>(sum[c] / static_cast<unsigned>(by * by));
            // The averaged alpha is overwritten, so every tile is drawn fully opaque.
            q[3] = 255;
        }
    return out;
}

int usage() {
    std::fprintf(stderr, "usage: lq_contact_sheet OUT.png COLUMNS SHRINK FILE[=CAPTION] ...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Needs the output path, columns, shrink and at least one file, so the minimum argc is 5.
    if (argc < 5) return usage();
    const std::string outPath = argv[1];
    // atoi gives 0 for text that is not a number, and the check below then rejects it.
    const int columns = std::atoi(argv[2]);
    const int by = std::atoi(argv[3]);
    if (columns < 1 || by < 1) return usage();

    std::vector<Tile> tiles;
    int cellW = 0, cellH = 0;
    for (int i = 4; i < argc; ++i) {
        std::string arg = argv[i];
        // Only the first '=' splits the argument. A path cannot contain '=', but the caption can.
        size_t eq = arg.find('=');
        std::string path = arg.substr(0, eq);
        Tile t;
        // "shots/a.png" gives the caption "a.png". With no slash, npos + 1 wraps to 0 and the
        // whole path is the caption. "a.png=Intro" gives path "a.png" and caption "Intro".
        t.caption = eq == std::string::npos ? path.substr(path.find_last_of('/') + 1) : arg.substr(eq + 1);
        std::vector<uint8_t> bytes;
        std::string error;
        lqImageBuffer full;
        // A single unreadable or undecodable file ends the run with status 1 before any sheet is
        // written.
        if (!lqReadFileBytes(path, bytes, &error) || !lqDecodePNG(bytes.data(), bytes.size(), full, nullptr, &error)) {
            std::fprintf(stderr, "lq_contact_sheet: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
        t.image = shrink(full, by);
        // Width and height are maximised separately. Tiles of 40x30 and 30x50 give a 40x50 cell.
        cellW = std::max(cellW, t.image.width);
        cellH = std::max(cellH, t.image.height);
        tiles.push_back(std::move(t));
    }

    const int n = static_cast<int>(tiles.size());
    // Fewer frames than columns shrinks the sheet to the frame count, so no empty columns are
    // drawn.
    const int cols = std::min(columns, n);
    // Ceiling division: 5 tiles in 2 columns give 3 rows.
    const int rows = (n + cols - 1) / cols;
    // With 3 columns and a 100x80 cell, the sheet is 8 + 3*108 = 332 wide, and each row takes 80 +
    // 22 + 8 = 110 pixels of height.
    lqImageBuffer sheet(kGap + cols * (cellW + kGap), kGap + rows * (cellH + kCaption + kGap));
    // This colour shows in the gaps and around any tile smaller than the cell.
    sheet.fill(32, 32, 36, 255);
    for (int i = 0; i < n; ++i) {
        const int x0 = kGap + (i % cols) * (cellW + kGap);
        const int y0 = kGap + (i / cols) * (cellH + kCaption + kGap);
        const lqImageBuffer& img = tiles[static_cast<size_t>(i)].image;
        // Each source row is copied to the cell's top-left corner, so a smaller tile sits in the
        // upper left of its cell.
        for (int y = 0; y < img.height; ++y) std::copy(img.row(y), img.row(y) + img.stride(), sheet.at(x0, y0 + y));
        // The caption goes in a cellW by kCaption strip directly below the cell, centred, at size
        // 13, whatever the tile's own size.
        lqOverlayDrawTextInRect(sheet, tiles[static_cast<size_t>(i)].caption, x0, y0 + cellH, cellW, kCaption, 13,
                                false, {230, 230, 230, 255}, lqTextAlign::Center);
    }
    std::string error;
    // Exit codes are 2 for usage, 1 for a read, decode or write failure, and 0 for success.
    if (!lqWritePNGFile(sheet, outPath, &error)) {
        std::fprintf(stderr, "lq_contact_sheet: %s: %s\n", outPath.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
