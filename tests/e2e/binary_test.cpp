// The real program, run the way a player or CI runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/uikit/lqImageBuffer.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;

CommandOutcome runProgram(const std::string& args, const std::string& env = "") {
    // Settings go to a scratch directory of this test program's own, never the
    // real home (unless the caller names one): runs side by side must not
    // write each other's files.
    static const TempDir scratch;
    std::string config =
        env.find("XDG_CONFIG_HOME=") == std::string::npos ? " XDG_CONFIG_HOME=" + scratch.path() : std::string();
    std::string cmd = (env.empty() ? std::string("env") : env) + config + " " + LQ_BINARY + " " + args;
    return runCommand(cmd);
}

class BinaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = tmp_.path();
        ASSERT_FALSE(dir_.empty());
    }
    lqImageBuffer load(const std::string& path) {
        std::vector<uint8_t> bytes;
        lqImageBuffer img;
        EXPECT_TRUE(lqReadFileBytes(path, bytes)) << path;
        EXPECT_TRUE(lqDecodePNG(bytes.data(), bytes.size(), img)) << path;
        return img;
    }
    TempDir tmp_;
    std::string dir_;
};

TEST_F(BinaryTest, WindowShowsExactlyTheHeadlessPixels) {
    lqtest::Xvfb xvfb;
    std::string why;
    ASSERT_TRUE(xvfb.start(&why)) << "cannot start Xvfb: " << why;
    std::string common = " --frames=40 --capture=1,40 --device=phone";
    CommandOutcome headless =
        runProgram("--backend=headless --capture-dir=" + dir_ + "/headless" + common, "env -u DISPLAY");
    ASSERT_EQ(headless.status, 0) << headless.output;
    // Game time follows the refresh count in the window too: on real time a
    // slow refresh moves the menu's smoke further, and it shows faintly
    // through the advertisement's backdrop.
    CommandOutcome window =
        runProgram("--backend=sdl --capture-dir=" + dir_ + "/sdl" + common,
                   "env DISPLAY=" + xvfb.display() + " SDL_VIDEODRIVER=x11 LQ_TEST_REFRESH_CLOCK=1");
    ASSERT_EQ(window.status, 0) << window.output;
    for (const char* f : {"frame-000001.png", "frame-000040.png"}) {
        lqImageBuffer a = load(dir_ + "/headless/" + f), b = load(dir_ + "/sdl/" + f);
        ASSERT_EQ(a.width, 480);
        ASSERT_EQ(a.height, 320);
        EXPECT_TRUE(a == b) << f << " differs between the backends";
    }
}

TEST_F(BinaryTest, HeadlessRunSaysWhereItsScreenshotsAre) {
    CommandOutcome r = runProgram("--backend=headless --frames=3 --capture=3 --capture-dir=" + dir_, "env -u DISPLAY");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("headless: 3 frames"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("1 screenshot in " + dir_), std::string::npos) << r.output;
    lqImageBuffer img = load(dir_ + "/frame-000003.png");
    EXPECT_EQ(img.width, 480);
}

TEST_F(BinaryTest, ScriptedTouchReachesTheSceneThroughTheDispatcher) {
    std::string script = dir_ + "/touch.txt";
    FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The launch advertisement covers the main menu; tap its Close button.
    std::fputs(
        "# one finger on Close\n"
        "45 began 0 432 22\n"
        "47 ended 0 432 22\n",
        f);
    std::fclose(f);
    CommandOutcome r =
        runProgram("--backend=headless --frames=90 --capture=40,90 --device=phone --capture-dir=" + dir_ +
                       " --touch-script=" + script,
                   "env -u DISPLAY");
    ASSERT_EQ(r.status, 0) << r.output;
    // The same point lies on the advertisement's blue card, then on the menu's orange Roll button.
    lqImageBuffer ad = load(dir_ + "/frame-000040.png");
    const uint8_t* card = ad.at(190, 150);
    EXPECT_GT(card[2], card[0] + 60) << int(card[0]) << "," << int(card[1]) << "," << int(card[2]);
    lqImageBuffer menu = load(dir_ + "/frame-000090.png");
    const uint8_t* roll = menu.at(190, 150);
    EXPECT_GT(roll[0], 180) << int(roll[0]) << "," << int(roll[1]) << "," << int(roll[2]);
    EXPECT_GT(roll[0], roll[2] + 80) << int(roll[0]) << "," << int(roll[1]) << "," << int(roll[2]);
}

// A settings file whose key holds a NUL once aborted every launch.
TEST_F(BinaryTest, ADamagedSettingsFileIsKeptAsideAndTheGameStarts) {
    fs::create_directories(dir_ + "/lanternquest");
    fs::copy_file(std::string(LQ_TEST_DATA_DIR) + "/../../fuzz/regressions/plist/nul-in-utf16-key.bplist",
                  dir_ + "/lanternquest/defaults.plist");
    CommandOutcome r = runProgram("--backend=headless --frames=5", "env -u DISPLAY XDG_CONFIG_HOME=" + dir_);
    EXPECT_EQ(r.status, 0) << r.output;
    size_t at = r.output.find("defaults.plist.corrupt");
    ASSERT_NE(at, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("defaults.plist.corrupt", at + 1), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(dir_ + "/lanternquest/defaults.plist.corrupt"));
}

TEST_F(BinaryTest, MissingResourcesAreNamed) {
    // No resource directory at all: a clear error at start.
    CommandOutcome none =
        runProgram("--backend=headless --frames=2 --resources=" + dir_ + "/nowhere", "env -u DISPLAY");
    EXPECT_NE(none.status, 0);
    EXPECT_NE(none.output.find(dir_ + "/nowhere"), std::string::npos) << none.output;

    // One picture gone: one line naming it, however often the game asks for it.
    fs::path res = fs::path(dir_) / "res";
    fs::create_directory(res);
    for (const auto& e : fs::directory_iterator(LQ_RESOURCE_DIR))
        if (e.path().filename() != "main_back.png") fs::create_symlink(e.path(), res / e.path().filename());
    CommandOutcome one =
        runProgram("--backend=headless --frames=60 --device=phone --resources=" + res.string(), "env -u DISPLAY");
    EXPECT_EQ(one.status, 0) << one.output;
    size_t first = one.output.find("main_back.png");
    ASSERT_NE(first, std::string::npos) << one.output;
    EXPECT_EQ(one.output.find("main_back.png", first + 1), std::string::npos) << one.output;

    // All there: nothing reported.
    CommandOutcome all = runProgram("--backend=headless --frames=60 --device=phone", "env -u DISPLAY");
    EXPECT_EQ(all.output.find("not found"), std::string::npos) << all.output;
}

// A picture cut short in copying: once the title and buttons just vanished.
TEST_F(BinaryTest, ADamagedPictureIsNamedOnceWithTheReason) {
    fs::path res = fs::path(dir_) / "res";
    fs::create_directory(res);
    for (const auto& e : fs::directory_iterator(LQ_RESOURCE_DIR))
        if (e.path().filename() != "main_title.png") fs::create_symlink(e.path(), res / e.path().filename());
    fs::copy_file(fs::path(LQ_RESOURCE_DIR) / "main_title.png", res / "main_title.png");
    fs::resize_file(res / "main_title.png", fs::file_size(res / "main_title.png") / 2);
    CommandOutcome r =
        runProgram("--backend=headless --frames=60 --device=phone --resources=" + res.string(), "env -u DISPLAY");
    EXPECT_EQ(r.status, 0) << r.output;
    size_t first = r.output.find("main_title.png: not a complete PNG");
    ASSERT_NE(first, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("main_title.png", first + 1), std::string::npos) << r.output;
}

// Stopped from outside, a headless run ends as a closed window does: the game
// saves, the summary is printed, the exit is clean.
TEST_F(BinaryTest, SIGTERMAndSIGINTEndTheRunAndTheGameSaves) {
    for (const char* sig : {"TERM", "INT"}) {
        SCOPED_TRACE(sig);
        const std::string config = dir_ + "/" + sig + "-config", shots = dir_ + "/" + sig + "-shots";
        // The run is far from its end once its second refresh is on disk. Job
        // control on, so the shell does not start the run ignoring SIGINT; a
        // run the signal did not end is killed, not waited for. The guard
        // writes nowhere, or its sleep would hold the output open for a minute.
        CommandOutcome r = runCommand(
            "bash -c 'set -m; env -u DISPLAY XDG_CONFIG_HOME=" + config + " " + LQ_BINARY +
            " --backend=headless --frames=100000000 --capture=2 --capture-dir=" + shots + " & pid=$!; " +
            "for i in $(seq 600); do [ -e " + shots + "/frame-000002.png ] && break; sleep 0.1; done; kill -" + sig +
            " $pid; (sleep 60; kill -KILL $pid) >/dev/null 2>&1 & guard=$!; wait $pid; echo exit=$?; kill $guard'");
        EXPECT_NE(r.output.find("exit=0"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(std::string("stopped by SIG") + sig), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("1 screenshot in " + shots), std::string::npos) << r.output;
        EXPECT_TRUE(fs::exists(config + "/lanternquest/defaults.plist")) << r.output;
    }
}

// What the summary and the start-up checks say must be so.
TEST_F(BinaryTest, TheSummaryCountsWrittenScreenshotsAndOptionsAreCheckedAtStart) {
    // The capture folder exists, but every write into it fails: a folder of
    // that name inside it, where the capture file would go.
    const std::string shots = dir_ + "/shots";
    fs::create_directories(shots + "/frame-000002.png");
    CommandOutcome failed =
        runProgram("--backend=headless --frames=3 --capture=2,3 --capture-dir=" + shots, "env -u DISPLAY");
    EXPECT_EQ(failed.status, 1) << failed.output;
    EXPECT_NE(failed.output.find("capture of refresh 2 failed"), std::string::npos) << failed.output;
    EXPECT_NE(failed.output.find("1 screenshot in " + shots), std::string::npos) << failed.output;

    const std::string file = dir_ + "/a-file";
    std::fclose(std::fopen(file.c_str(), "w"));
    struct Case {
        std::string args;
        std::string says;
    } cases[] = {
        {"--capture=20 --frames=10", "--capture=20 is past the run's end"},
        {"--resources=" + file, file + " is not a directory"},
    };
    for (const Case& c : cases) {
        CommandOutcome r = runProgram("--backend=headless " + c.args, "env -u DISPLAY");
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
}

TEST_F(BinaryTest, BadOptionsAndMissingGLFailWithOneLine) {
    CommandOutcome bad = runProgram("--bogus", "env -u DISPLAY");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.output.find("--bogus"), std::string::npos) << bad.output;

    // No usable EGL driver: a clear error and a non-zero exit, not a crash.
    CommandOutcome nogl =
        runProgram("--backend=headless --frames=2",
                   "env -u DISPLAY EGL_PLATFORM=surfaceless __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json");
    EXPECT_EQ(nogl.status, 1) << nogl.output;
    EXPECT_NE(nogl.output.find("cannot draw"), std::string::npos) << nogl.output;
}

}  // namespace
