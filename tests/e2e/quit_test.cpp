// The real program ended right after a tournament result, on a disk slow to
// flush, and after a game that played a sound: whatever ends it, what was
// queued for the disk gets there and the sound device is closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/demo_files.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;

const std::string kGameScript = std::string(LQ_DEMO_DIR) + "/game.touch";
// The phone demo's smoke ends, and its score is reported, in this refresh.
constexpr int kSmokeEndFrame = 1202;

// The phone demo's game with its dialog answered No instead of Yes: the
// touches up to the answer, then a tap on No (design point 300, 116) in the
// refreshes of the script's Yes. Answers the refresh the forfeit is reported
// in (the tap's end), or 0 when the script has no Yes.
int writeForfeitScript(const std::string& path) {
    std::ifstream in(kGameScript);
    std::ofstream out(path);
    std::string line;
    bool answer = false;
    int taps = 0, ended = 0;
    while (std::getline(in, line)) {
        if (!answer) {
            if (line.rfind("# Yes", 0) == 0) {
                answer = true;
                out << "# No: the tournament forfeited\n";
            } else {
                out << line << "\n";
            }
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        int frame = 0, finger = 0;
        std::string phase;
        words >> frame >> phase >> finger;
        out << frame << " " << phase << " " << finger << " 300 204\n";
        if (phase == "ended") ended = frame;
        if (++taps == 2) break;
    }
    return taps == 2 ? ended : 0;
}

struct QuitCase {
    const char* name;
    bool forfeit;  // "No" at the dialog, else the whole game to the smoke's score
    bool signal;   // SIGTERM while the result's save is under way, else the frame limit 3 refreshes on
};
void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class QuitRightAfterAResult : public ::testing::TestWithParam<QuitCase> {
protected:
    TempDir tmp_;
};

// Every save is slowed by 1.5 s: the roll's message is still being written
// when the result comes, and the result is queued behind it. The run then
// ends at once, and still both are on the disk, with no temporary file
// beside them.
TEST_P(QuitRightAfterAResult, TheResultIsOnTheDiskAndNoTemporaryFileIsLeft) {
    const QuitCase& c = GetParam();
    const std::string dir = tmp_.path(), config = dir + "/config", mark = dir + "/slow-disk-met";
    std::string script = kGameScript;
    int resultFrame = kSmokeEndFrame;
    if (c.forfeit) {
        script = dir + "/forfeit.touch";
        resultFrame = writeForfeitScript(script);
        ASSERT_GT(resultFrame, 0) << "the demo's script has no Yes to answer No in place of";
    }
    // The second slowed save is the result's (the first is the roll's message).
    const std::string slowDisk = e2e::slowDisk(
        "tournaments.plist.tmp-", "LQ_SLOW_FSYNC_MARK=" + mark + (c.signal ? " LQ_SLOW_FSYNC_SIGNAL=2" : ""));
    const int frames = c.signal ? 100000000 : resultFrame + 3;
    CommandOutcome r = runCommand(
        "timeout -s KILL 600 env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" + config + slowDisk + " " + LQ_BINARY +
        " --backend=headless --device=phone --touch-script=" + script + " --frames=" + std::to_string(frames));
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(fs::exists(mark)) << "the slow disk was never met\n" << r.output;
    EXPECT_EQ(r.output.find("stopped by SIGTERM") != std::string::npos, c.signal) << r.output;

    e2e::Tournaments stored = e2e::readTournaments(config + "/lanternquest/tournaments.plist");
    EXPECT_EQ(stored.kinds, (std::vector<std::string>{"push", c.forfeit ? "forfeit" : "score"})) << r.output;
    EXPECT_EQ(stored.scores, c.forfeit ? std::vector<long long>{} : std::vector<long long>{841 / 60});
    EXPECT_EQ(e2e::temporaryFilesIn(config + "/lanternquest"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Ends, QuitRightAfterAResult,
                         ::testing::Values(QuitCase{"score_frame_limit", false, false},
                                           QuitCase{"forfeit_frame_limit", true, false},
                                           QuitCase{"score_SIGTERM", false, true},
                                           QuitCase{"forfeit_SIGTERM", true, true}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

// OpenAL names, as the process ends, every device left open. A game that
// played a sound (the roll's end) ends its sound system first; one that
// played none opens no device at all.
struct SoundCase {
    const char* name;
    bool window;
    const char* output;  // LQ_AUDIO_OUTPUT, or null for the backend's own choice
    int frames;          // the roll ends, with a sound, in refresh 431
    bool playsSound;
};
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class SoundAtTheEnd : public ::testing::TestWithParam<SoundCase> {
protected:
    TempDir tmp_;
};

TEST_P(SoundAtTheEnd, NoDeviceIsLeftOpen) {
    const SoundCase& c = GetParam();
    lqtest::Xvfb xvfb;
    std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY";
    if (c.window) {
        std::string why;
        ASSERT_TRUE(xvfb.start(&why)) << "cannot start Xvfb: " << why;
        env = "env DISPLAY=" + xvfb.display() + " SDL_VIDEODRIVER=x11 LQ_TEST_REFRESH_CLOCK=1";
    }
    if (c.output) env += std::string(" LQ_AUDIO_OUTPUT=") + c.output;
    // OpenAL's device that plays to nowhere, and its log of what it opens.
    env += " ALSOFT_DRIVERS=null ALSOFT_LOGLEVEL=3 XDG_CONFIG_HOME=" + tmp_.path();
    CommandOutcome r =
        runCommand("timeout -s KILL 600 " + env + " " + LQ_BINARY + " --backend=" + (c.window ? "sdl" : "headless") +
                   " --device=phone --touch-script=" + kGameScript + " --frames=" + std::to_string(c.frames));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("Created device") != std::string::npos, c.playsSound) << r.output;
    EXPECT_EQ(r.output.find("not closed"), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Runs, SoundAtTheEnd,
                         ::testing::Values(SoundCase{"headless_system", false, "system", 440, true},
                                           SoundCase{"headless_loopback", false, "loopback", 440, true},
                                           SoundCase{"window", true, nullptr, 440, true},
                                           SoundCase{"headless_silent", false, "system", 60, false}),
                         [](const ::testing::TestParamInfo<SoundCase>& info) { return std::string(info.param.name); });

}  // namespace
