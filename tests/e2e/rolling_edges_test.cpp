// The rolling pictures on every screen, as the real program shows them: where
// a picture's edge lies inside the screen, nothing drawn in it is cut there,
// so the table runs on across the edge with no jump in colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/uikit/lqImageBuffer.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

struct Screen {
    const char* device;
    const char* script;
    int w, h;            // the capture, in pixels
    int x0, y0, x1, y1;  // the picture on it, in pixels (x1, y1 past its last)
};
void PrintTo(const Screen& s, std::ostream* os) { *os << s.device; }

// The picture is centred at (W/2, 184*s + oY) from the top: 480 x 272 points
// on the phones (568 wide on the wide phone), its "@2x" 960 x 544 pixels on
// the tablet (s 2, oY 64).
const Screen kScreens[] = {
    {"phone", "game.touch", 480, 320, 0, 48, 480, 320},
    {"phone-retina", "game.touch", 960, 640, 0, 96, 960, 640},
    {"phone-wide", "game-phone-wide.touch", 1136, 640, 0, 96, 1136, 640},
    {"tablet", "game-tablet.touch", 1024, 768, 32, 160, 992, 704},
};

// The demo's rolling: the guide answered by frame 196, the last picture
// passed and the dialog up (the pictures gone) by frame 460.
constexpr int kFirst = 196, kLast = 460, kEvery = 4;

// The bare table changes by at most 20 levels from one pixel to the next
// across these edges; a finger, the tongue or the pouch cut flat there jumps
// by 90 to 190.
constexpr int kJump = 40;

int jump(const lqImageBuffer& img, int xa, int ya, int xb, int yb) {
    const uint8_t *a = img.at(xa, ya), *b = img.at(xb, yb);
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(a[c] - b[c]));
    return d;
}

class RollingPictureEdges : public ::testing::TestWithParam<Screen> {};

TEST_P(RollingPictureEdges, NothingIsCutWhereAnEdgeLiesInsideTheScreen) {
    const Screen& s = GetParam();
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::vector<int> frames;
    std::string list;
    for (int f = kFirst; f <= kLast; f += kEvery) {
        frames.push_back(f);
        list += (list.empty() ? "" : ",") + std::to_string(f);
    }
    CommandOutcome r =
        runCommand("env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" + dir.path() + "/config " + LQ_BINARY +
                   " --backend=headless --device=" + s.device + " --touch-script=" + LQ_DEMO_DIR + "/" + s.script +
                   " --frames=" + std::to_string(kLast) + " --capture=" + list + " --capture-dir=" + dir.path());
    ASSERT_EQ(r.status, 0) << r.output;

    struct Edge {
        const char* name;
        bool inside;  // the edge lies inside the screen
        // Pixel i along the edge: the picture's outermost pixel there, and
        // the screen's pixel just beyond it.
        int ax, ay, bx, by, dx, dy, n;
    };
    const Edge edges[] = {
        {"top", s.y0 > 0, s.x0, s.y0, s.x0, s.y0 - 1, 1, 0, s.x1 - s.x0},
        {"bottom", s.y1 < s.h, s.x0, s.y1 - 1, s.x0, s.y1, 1, 0, s.x1 - s.x0},
        {"left", s.x0 > 0, s.x0, s.y0, s.x0 - 1, s.y0, 0, 1, s.y1 - s.y0},
        {"right", s.x1 < s.w, s.x1 - 1, s.y0, s.x1, s.y0, 0, 1, s.y1 - s.y0},
    };
    int checkedEdges = 0, cuts = 0;
    for (int f : frames) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06d.png", f);
        std::vector<uint8_t> bytes;
        lqImageBuffer img;
        ASSERT_TRUE(lqReadFileBytes(dir.path() + name, bytes) && lqDecodePNG(bytes.data(), bytes.size(), img)) << f;
        ASSERT_EQ(img.width, s.w);
        ASSERT_EQ(img.height, s.h);
        for (const Edge& e : edges) {
            if (!e.inside) continue;
            ++checkedEdges;
            int worst = 0, at = 0, count = 0;
            for (int i = 0; i < e.n; ++i) {
                int d = jump(img, e.ax + e.dx * i, e.ay + e.dy * i, e.bx + e.dx * i, e.by + e.dy * i);
                if (d > kJump) ++count;
                if (d > worst) worst = d, at = i;
            }
            if (count > 0 && ++cuts <= 8)
                ADD_FAILURE() << "frame " << f << ": " << count << " pixels jump across the " << e.name
                              << " edge, the largest by " << worst << " at " << at << " along it";
        }
    }
    EXPECT_GT(checkedEdges, 0);
    EXPECT_EQ(cuts, 0);
}

INSTANTIATE_TEST_SUITE_P(Profiles, RollingPictureEdges, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             std::string n = info.param.device;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

}  // namespace
