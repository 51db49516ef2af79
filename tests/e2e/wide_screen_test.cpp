// The 568-point-wide phone: every screen's art reaches both edges, with no
// letterbox bands beside the 480-point design.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "host/uikit/lqImageBuffer.h"
#include "support/temp_dir.h"

namespace {

int run(const std::string& args, const std::string& configDir, std::string& output) {
    std::string cmd = "env -u DISPLAY XDG_CONFIG_HOME=" + configDir + " " + LQ_BINARY + " " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) output.append(buf, n);
    int st = ::pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Columns (in pixels) that hold a single colour from top to bottom: what a
// band beside the art looks like.
std::vector<int> flatColumns(const lqImageBuffer& img) {
    std::vector<int> flat;
    for (int x = 0; x < img.width; ++x) {
        std::set<uint32_t> colours;
        for (int y = 0; y < img.height && colours.size() < 2; ++y) {
            const uint8_t* p = img.at(x, y);
            colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
        if (colours.size() < 2) flat.push_back(x);
    }
    return flat;
}

TEST(WideScreen, EveryScreenFillsTheWidthWithArt) {
    TempDir dir, config;
    ASSERT_FALSE(dir.path().empty());
    // Close the launch advertisement, open the settings and come back (the
    // menu shows its advertisement again), then start a tournament game from
    // the dashboard. Points are the wide phone's.
    const char* script =
        "30 began 0 520 22\n32 ended 0 520 22\n"       // advertisement: Close
        "100 began 0 40 285\n102 ended 0 40 285\n"     // menu: settings
        "200 began 0 49 286\n202 ended 0 49 286\n"     // settings: back
        "270 began 0 520 22\n272 ended 0 520 22\n"     // advertisement: Close
        "320 began 0 142 160\n322 ended 0 142 160\n"   // menu: Roll opens the dashboard
        "350 began 0 520 116\n352 ended 0 520 116\n";  // dashboard: Play
    FILE* f = std::fopen(dir.file("touch.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script, f);
    std::fclose(f);
    std::string out;
    ASSERT_EQ(run("--backend=headless --device=phone-wide --frames=480 --capture=90,180,480 --capture-dir=" +
                      dir.path() + " --touch-script=" + dir.file("touch.txt"),
                  config.path(), out),
              0)
        << out;

    struct Shot {
        const char* file;
        const char* screen;
    };
    for (const Shot& s : {Shot{"frame-000090.png", "main menu"}, Shot{"frame-000180.png", "settings"},
                          Shot{"frame-000480.png", "rolling"}}) {
        SCOPED_TRACE(s.screen);
        std::vector<uint8_t> bytes;
        lqImageBuffer img;
        ASSERT_TRUE(lqReadFileBytes(dir.file(s.file), bytes)) << s.file;
        ASSERT_TRUE(lqDecodePNG(bytes.data(), bytes.size(), img)) << s.file;
        ASSERT_EQ(img.width, 1136);
        ASSERT_EQ(img.height, 640);
        std::vector<int> flat = flatColumns(img);
        EXPECT_TRUE(flat.empty()) << flat.size() << " flat columns, the first at x " << flat.front();
    }
}

}  // namespace
