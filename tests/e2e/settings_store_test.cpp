// The settings store (times, bests, scores, settings) as a player's run
// meets it: written as the results come, not only at a quit, and never by
// a frame.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "e2e/demo_files.h"
#include "support/child_process.h"
#include "support/file_io.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/x_input.h"
#include "support/xvfb.h"

namespace {

// How the run ends once its result is in: no quit, no chance to save.
enum class End { Killed, DisplayLost };

struct EndCase {
    const char* name;
    const char* device;
    const char* script;
    End end;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndedWithoutAQuit : public ::testing::TestWithParam<EndCase> {
protected:
    TempDir tmp_;
};

// A whole game from its touch script; as soon as the tournament's record
// holds the score, the run ends as a power cut or a lost display would end
// it. The times were on their way to the disk before the score was, so the
// settings store holds them.
TEST_P(EndedWithoutAQuit, TheSettingsStoreHoldsTheRunsTimes) {
    const EndCase& c = GetParam();
    const e2e::Script script = e2e::readScript(std::string(LQ_DEMO_DIR) + "/" + c.script);
    ASSERT_EQ(script.expected.size(), 6u);
    const std::string store = tmp_.path() + "/config/lanternquest";

    lqtest::Xvfb xvfb;
    lqtest::XInput x;
    std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY", backend = "headless";
    if (c.end == End::DisplayLost) {
        std::string why;
        ASSERT_TRUE(xvfb.start(&why)) << "cannot start Xvfb: " << why;
        ASSERT_TRUE(x.open(xvfb.display(), &why)) << why;
        env = "env DISPLAY=" + xvfb.display() + " SDL_VIDEODRIVER=x11 LQ_TEST_REFRESH_CLOCK=1";
        backend = "sdl";
    }
    ChildProcess game;
    ASSERT_TRUE(game.start(env + " XDG_CONFIG_HOME=" + tmp_.path() + "/config " + LQ_BINARY + " --backend=" + backend +
                               " --device=" + c.device + " --touch-script=" + LQ_DEMO_DIR + "/" + c.script +
                               " --frames=100000000",
                           tmp_.path() + "/output"));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (e2e::readTournaments(store + "/tournaments.plist").scores.empty() && game.running() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(e2e::readTournaments(store + "/tournaments.plist").scores,
              std::vector<long long>{script.expected.at("Roll Smoke Score") / 60})
        << game.output();

    if (c.end == End::Killed) {
        game.kill(SIGKILL);
        const int status = game.wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << game.output();
    } else {
        const unsigned long window = x.topLevelWindow();
        ASSERT_NE(window, 0ul);
        x.killClientOf(window);
        const int status = game.wait();
        // Not a quit: Xlib ends the program when its connection breaks.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << game.output();
        x.close();
    }
    EXPECT_EQ(e2e::missedExpectations(script.expected, e2e::readSettings(store + "/defaults.plist")), "")
        << game.output();
}

INSTANTIATE_TEST_SUITE_P(
    Runs, EndedWithoutAQuit,
    ::testing::Values(EndCase{"phone_killed", "phone", "game.touch", End::Killed},
                      EndCase{"phone_retina_killed", "phone-retina", "game.touch", End::Killed},
                      EndCase{"phone_wide_killed", "phone-wide", "game-phone-wide.touch", End::Killed},
                      EndCase{"tablet_killed", "tablet", "game-tablet.touch", End::Killed},
                      EndCase{"phone_window_display_lost", "phone", "game.touch", End::DisplayLost}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// The disk holds every write of the settings store until the frame that
// ends the game has been drawn and captured: the roll's times, written as
// the dialog is answered, are still on their way through the whole smoke.
// The frames go on regardless, and the run's end waits for the writes.
TEST(SettingsOnASlowDisk, TheFramesGoOnWhileTheStoreIsWrittenAndTheEndWaitsForIt) {
    TempDir tmp;
    const e2e::Script script = e2e::readScript(std::string(LQ_DEMO_DIR) + "/game.touch");
    ASSERT_GT(script.frames, 0);
    const std::string config = tmp.path() + "/config", frames = tmp.path() + "/frames", mark = tmp.path() + "/mark";
    char last[64];
    std::snprintf(last, sizeof last, "/frame-%06d.png", script.frames);
    // Bounded, so a frame that waits for the disk fails the test rather than hanging it.
    const std::string slowDisk =
        e2e::slowDisk("defaults.plist.tmp-",
                      "LQ_SLOW_FSYNC_SECONDS=120 LQ_SLOW_FSYNC_MARK=" + mark + " LQ_SLOW_FSYNC_UNTIL=" + frames + last);
    CommandOutcome r =
        runCommand("timeout -s KILL 600 env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" + config + slowDisk + " " +
                   LQ_BINARY + " --backend=headless --device=phone --touch-script=" + LQ_DEMO_DIR +
                   "/game.touch --frames=" + std::to_string(script.frames) +
                   " --capture=" + std::to_string(script.frames) + " --capture-dir=" + frames);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string held = readFile(mark);
    ASSERT_NE(held.find("released"), std::string::npos) << "the slow disk was never met\n" << r.output;
    EXPECT_EQ(held.find("timed out"), std::string::npos) << "a frame waited for the disk\n" << r.output;
    EXPECT_EQ(e2e::missedExpectations(script.expected, e2e::readSettings(config + "/lanternquest/defaults.plist")), "");
    EXPECT_EQ(e2e::temporaryFilesIn(config + "/lanternquest"), std::vector<std::string>{});
}

}  // namespace
