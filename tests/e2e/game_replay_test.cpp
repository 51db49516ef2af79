// The demo's whole game (demo/game.touch), played by the real program:
// launch advertisement closed, a tournament rolled and smoked to its end,
// back at the main menu.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/demo_files.h"
#include "host/uikit/lqImageBuffer.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using e2e::Script;

std::string framePath(const std::string& dir, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
    return dir + name;
}

bool loadPNG(const std::string& path, lqImageBuffer& img) {
    std::vector<uint8_t> bytes;
    return lqReadFileBytes(path, bytes) && lqDecodePNG(bytes.data(), bytes.size(), img);
}

class GameReplay : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = tmp_.path();
        ASSERT_FALSE(dir_.empty());
        script_ = e2e::readScript(std::string(LQ_DEMO_DIR) + "/" + scriptName());
        ASSERT_GT(script_.frames, 0);
        ASSERT_FALSE(script_.captures.empty());
        ASSERT_EQ(script_.expected.size(), 6u);
    }
    virtual std::string scriptName() const { return "game.touch"; }
    // One headless run of the whole game, with its own settings folder.
    CommandOutcome play(const std::string& name, const std::string& captures) {
        return runCommand("env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" + dir_ + "/" + name + "-config " +
                          LQ_BINARY + " --backend=headless --device=phone --touch-script=" + LQ_DEMO_DIR +
                          "/game.touch --frames=" + std::to_string(script_.frames) + " --capture=" + captures +
                          " --capture-dir=" + dir_ + "/" + name);
    }
    TempDir tmp_;
    std::string dir_;
    Script script_;
};

// What `make run` does without a display, run as the README runs it: from
// another folder, with a relative out folder, for a player who has settings
// of their own. The demo plays the game, keeps the telling frames and a
// contact sheet, and stores the times its rules give for those touches in
// its own settings folder; the player's are left as they were.
TEST_F(GameReplay, TheDemoPlaysAWholeGameAndStoresTheTimesTheRulesGive) {
    const std::string home = dir_ + "/home", work = dir_ + "/work", out = work + "/out/run";
    const std::string playerDir = home + "/.config/lanternquest";
    fs::create_directories(playerDir);
    fs::create_directories(work);
    const std::string player =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>High Roll Score</key>\n\t<integer>4242</integer>\n"
        "\t<key>Sound Enable</key>\n\t<false/>\n</dict>\n</plist>\n";
    std::ofstream(playerDir + "/defaults.plist") << player;

    CommandOutcome r =
        runCommand("cd " + work + " && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME HOME=" + home + " bash " +
                   std::string(LQ_DEMO_DIR) + "/play.sh " + fs::path(LQ_BINARY).parent_path().string());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Contact sheet: out/run/contact-sheet.png"), std::string::npos) << r.output;

    std::ifstream kept(playerDir + "/defaults.plist");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), player);
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(playerDir)) beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"defaults.plist"});

    for (const auto& [frame, name] : script_.captures) {
        lqImageBuffer img;
        EXPECT_TRUE(loadPNG(framePath(out, frame), img)) << name;
        EXPECT_EQ(img.width, 480) << name;
    }
    lqImageBuffer sheet;
    ASSERT_TRUE(loadPNG(out + "/contact-sheet.png", sheet));
    const int rows = (static_cast<int>(script_.captures.size()) + 3) / 4;
    EXPECT_EQ(sheet.width, 8 + 4 * (240 + 8));
    EXPECT_EQ(sheet.height, 8 + rows * (160 + 22 + 8));

    // The last frame is the main menu again, its advertisement closed: the
    // orange Roll button, where the advertisement's card would be blue.
    lqImageBuffer menu;
    ASSERT_TRUE(loadPNG(framePath(out, script_.captures.back().first), menu));
    const uint8_t* roll = menu.at(190, 150);
    EXPECT_GT(roll[0], roll[2] + 80) << int(roll[0]) << "," << int(roll[1]) << "," << int(roll[2]);

    // The demo keeps its settings beside its frames, never in the player's.
    EXPECT_EQ(e2e::missedExpectations(script_.expected, e2e::readSettings(out + "/config/lanternquest/defaults.plist")),
              "");
}

// Two runs of the whole game draw the same pixels, the main menu after the
// tournament included: every random draw goes through the host's seeded
// generators and the clock is virtual.
TEST_F(GameReplay, EveryRunDrawsTheSameFrames) {
    std::vector<int> frames;
    for (int f = 1; f <= script_.frames; f += 20) frames.push_back(f);
    for (const auto& c : script_.captures) frames.push_back(c.first);
    std::string list;
    for (int f : frames) list += (list.empty() ? "" : ",") + std::to_string(f);

    for (const char* name : {"a", "b"}) {
        CommandOutcome r = play(name, list);
        ASSERT_EQ(r.status, 0) << r.output;
    }
    int differing = 0;
    for (int f : frames) {
        lqImageBuffer a, b;
        ASSERT_TRUE(loadPNG(framePath(dir_ + "/a", f), a)) << f;
        ASSERT_TRUE(loadPNG(framePath(dir_ + "/b", f), b)) << f;
        if (a != b && ++differing <= 5) ADD_FAILURE() << "frame " << f << " differs between two runs";
    }
    EXPECT_EQ(differing, 0);
}

// Every profile's demo plays a whole game, its touches placed for that
// screen: the launch advertisement closed, the game rolled and smoked to the
// score notice (the times stored, the tournament's score recorded) and the
// main menu back. The phone's is the test above; the high-resolution phone
// has the phone's points and plays the same script.
struct DemoProfile {
    const char* name;
    const char* script;
    float w, h, s, oY;  // screen in points, layout scale and vertical offset
    int pixels;         // width of a frame in pixels
};
void PrintTo(const DemoProfile& p, std::ostream* os) { *os << p.name; }

class DemoOnEveryProfile : public GameReplay, public ::testing::WithParamInterface<DemoProfile> {
protected:
    std::string scriptName() const override { return GetParam().script; }
};

TEST_P(DemoOnEveryProfile, PlaysAWholeGameToTheScoreNotice) {
    const DemoProfile& p = GetParam();
    const std::string out = dir_ + "/out";
    CommandOutcome r = runCommand("env -u DISPLAY -u WAYLAND_DISPLAY bash " + std::string(LQ_DEMO_DIR) + "/play.sh " +
                                  fs::path(LQ_BINARY).parent_path().string() + " " + out + " --device=" + p.name);
    ASSERT_EQ(r.status, 0) << r.output;

    EXPECT_EQ(e2e::missedExpectations(script_.expected, e2e::readSettings(out + "/config/lanternquest/defaults.plist")),
              "");
    // The smoke's end reports the game's score (whole seconds) to the tournament.
    EXPECT_EQ(e2e::readTournaments(out + "/config/lanternquest/tournaments.plist").scores,
              std::vector<long long>{script_.expected.at("Roll Smoke Score") / 60});

    for (const auto& [frame, name] : script_.captures) {
        lqImageBuffer img;
        EXPECT_TRUE(loadPNG(framePath(out, frame), img)) << name;
        EXPECT_EQ(img.width, p.pixels) << name;
    }
    // The last frame is the main menu, its advertisement closed again: the
    // orange Roll button (design point 70, 10 right of and above its centre).
    lqImageBuffer menu;
    ASSERT_TRUE(loadPNG(framePath(out, script_.captures.back().first), menu));
    const float px = p.pixels / p.w;
    const uint8_t* roll = menu.at(static_cast<int>((p.w / 4 + 70 * p.s) * px),
                                  static_cast<int>((p.h - (160 * p.s + p.oY) - 10 * p.s) * px));
    EXPECT_GT(roll[0], roll[2] + 80) << int(roll[0]) << "," << int(roll[1]) << "," << int(roll[2]);
}

INSTANTIATE_TEST_SUITE_P(Profiles, DemoOnEveryProfile,
                         ::testing::Values(DemoProfile{"phone-retina", "game.touch", 480, 320, 1, 0, 960},
                                           DemoProfile{"phone-wide", "game-phone-wide.touch", 568, 320, 1, 0, 1136},
                                           DemoProfile{"tablet", "game-tablet.touch", 1024, 768, 2, 64, 1024}),
                         [](const ::testing::TestParamInfo<DemoProfile>& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
