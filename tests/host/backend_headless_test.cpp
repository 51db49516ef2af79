/*
 * Runs the headless backend end to end with scene::Game as the application delegate. The backend
 * drives refreshes on a virtual clock, feeds a touch script, writes PNG captures and stops at a
 * frame limit. Everything the application hears is logged through scene::gLog, so a test checks
 * the order of lifecycle calls, layout, touches and display-link ticks as one list. The
 * HeadlessTest fixture supplies the log, a temporary directory and the delegate. run forces the
 * headless backend and keeps it in backend_, so its frame count and last screen can be read after
 * the run. MainTest goes through UIApplicationMain with whole argument lists and checks the exit
 * codes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "backend_scene.h"
#include "host/backends/lqBackend.h"
#include "host/backends/lqCompositor.h"
#include "host/backends/lqHeadlessBackend.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/uikit/UIDevice.h"
#include "host/uikit/lqResources.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class HeadlessTest : public ::testing::Test {
protected:
    // gLog must point at log_ before the run, since Game only records while it is set.
    void SetUp() override {
        scene::gLog = &log_;
        dir_ = tmp_.path();
        ASSERT_FALSE(dir_.empty());
        game_ = Ref<scene::Game>::adopt(new scene::Game());
        UIApplication::sharedApplication()->setDelegate(game_.get());
    }
    void TearDown() override {
        scene::gLog = nullptr;
        // Detaching the delegate and destroying the shared application keeps one test's run from
        // reaching the next. The phone profile is restored because one test selects phone-wide.
        UIApplication::sharedApplication()->setDelegate(nullptr);
        UIApplication::lqDestroySharedApplication();
        lqSelectDeviceProfile("phone");
    }
    // Always the same file name in the temporary directory, so each call replaces the previous
    // script.
    std::string writeScript(const std::string& text) {
        std::string path = dir_ + "/touches.txt";
        EXPECT_TRUE(lqWriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end())));
        return path;
    }
    // The options arrive by value, so forcing "headless" never touches the caller's copy. The
    // backend is kept in backend_ for checks after the run, and the run's exit code is returned.
    int run(lqCommandLine options) {
        options.backend = "headless";
        backend_ = lqMakeBackend(options, nullptr);
        return backend_->run(UIApplication::sharedApplication());
    }

    NSAutoreleasePool pool_;
    std::vector<std::string> log_;
    TempDir tmp_;
    std::string dir_;
    Ref<scene::Game> game_;
    std::unique_ptr<lqBackend> backend_;
};

TEST_F(HeadlessTest, RefreshesRunOnAVirtualClockWithTouchesLayoutAndTheLifecycleInOrder) {
    lqCommandLine o;
    o.frames = 4;
    o.touchScript = writeScript(
        "2 began 1 10 20\n"
        "3 moved 1 30 40\n"
        "3 began 2 400 300\n"
        "3 moved 1 31 41\n"
        "4 ended 1 31 41\n");
    // Script frame n is refresh n. Its touches are delivered before that refresh's display-link
    // callback, so "2 began" is logged while gTicks is still 1. Its timestamp is n/60 seconds past
    // the start: 1000.0333 for refresh 2.
    EXPECT_EQ(run(o), 0);
    // Touches of refresh n arrive before its display-link callback (tick n);
    // the first layout comes before the first callback; time is virtual.
    EXPECT_EQ(log_, (std::vector<std::string>{
                        "didFinishLaunching",
                        "didBecomeActive",
                        "layout 480",
                        "tick 1 began (10,20) t=1000.0333",
                        "tick 2 began (400,300) t=1000.0500",
                        "tick 2 moved (30,40) t=1000.0500",
                        "tick 2 moved (31,41) t=1000.0500",
                        "tick 3 ended (31,41) t=1000.0667",
                        // Finger 2 is still down when the run ends.
                        "tick 4 cancelled (400,300) t=1000.0667",
                        "willTerminate at tick 4",
                    }));
    EXPECT_EQ(backend_->frameCount(), 4);
    // The last callback ran at refresh 4, four sixtieths of a second after the virtual start.
    EXPECT_DOUBLE_EQ(game_->tickTime, VirtualClock::kStartHostTime + 4.0 / 60.0);
    EXPECT_EQ(VirtualClock::current(), nullptr);  // the real clock is back
}

TEST_F(HeadlessTest, FingersStillDownAtTheEndAreCancelledBeforeTermination) {
    lqCommandLine o;
    o.touchScript = writeScript("2 began 7 50 60\n");
    EXPECT_EQ(run(o), 0);
    // With no --frames, the run ends at the script's last frame, 2. The cancel of finger 7 carries
    // refresh 2's time and comes just before willTerminate.
    EXPECT_EQ(backend_->frameCount(), 2);  // the script's last refresh is the default limit
    ASSERT_GE(log_.size(), 2u);
    EXPECT_EQ(log_[log_.size() - 2], "tick 2 cancelled (50,60) t=1000.0333");
    EXPECT_EQ(log_.back(), "willTerminate at tick 2");
}

TEST_F(HeadlessTest, CapturesAreThePngsOfTheComposedScreen) {
    lqCommandLine o;
    o.captureFrames = {1, 3};
    o.captureDir = dir_ + "/shots/deep";  // made as needed
    EXPECT_EQ(run(o), 0);
    // Without --frames, the run stops at the last capture, 3. Refresh 2 is not captured.
    EXPECT_EQ(backend_->frameCount(), 3);
    EXPECT_FALSE(fs::exists(o.captureDir + "/frame-000002.png"));
    for (int n : {1, 3}) {
        char name[32];
        // Capture names are the refresh number padded to six digits.
        std::snprintf(name, sizeof name, "/frame-%06d.png", n);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(lqReadFileBytes(o.captureDir + name, bytes)) << name;
        lqImageBuffer png;
        ASSERT_TRUE(lqDecodePNG(bytes.data(), bytes.size(), png));
        ASSERT_EQ(png.width, 480);
        ASSERT_EQ(png.height, 320);
        // The layer painted by this refresh's display link: red counts ticks.
        EXPECT_EQ(png.at(0, 0)[0], n);
        // paint's gradient gives green 255 at the last column and blue 255 at the last row.
        EXPECT_EQ(png.at(479, 0)[1], 255);
        EXPECT_EQ(png.at(0, 319)[2], 255);
        if (n == 3) {
            // After the run, lastScreen is the screen composed at refresh 3, the same image as
            // that capture.
            EXPECT_EQ(png, backend_->lastScreen());
        }
        // The image view centred at (100, 80): its top-left checker square.
        EXPECT_EQ(png.at(80, 65)[0], 250);
    }
}

TEST_F(HeadlessTest, HighResolutionProfilesCaptureAtPixelSize) {
    ASSERT_TRUE(lqSelectDeviceProfile("phone-wide"));
    lqCommandLine o;
    o.captureFrames = {1};
    o.captureDir = dir_;
    EXPECT_EQ(run(o), 0);
    // phone-wide composes at scale 2, so 568 by 320 points become 1136 by 640 pixels.
    EXPECT_EQ(backend_->lastScreen().width, 1136);
    EXPECT_EQ(backend_->lastScreen().height, 640);
    // The layer is painted at pixel size, so the last pixel column still reaches green 255.
    EXPECT_EQ(backend_->lastScreen().at(1135, 0)[1], 255);  // the layer fills the whole screen
}

TEST_F(HeadlessTest, TheApplicationCanEndTheRun) {
    game_->quitAtTick = 10;
    lqCommandLine o;
    o.frames = 100;
    // The quit request at tick 10 ends the run long before the 100-frame limit, and termination
    // still follows.
    EXPECT_EQ(run(o), 0);
    EXPECT_EQ(backend_->frameCount(), 10);
    EXPECT_EQ(log_.back(), "willTerminate at tick 10");
}

TEST_F(HeadlessTest, WithoutScriptOrCapturesTheRunIsTenVirtualSeconds) {
    EXPECT_EQ(run(lqCommandLine()), 0);
    EXPECT_EQ(backend_->frameCount(), lqHeadlessBackend::kDefaultFrames);
    // One display-link tick runs per refresh, so the default run gives 600 ticks.
    EXPECT_EQ(scene::gTicks, 600);
}

TEST_F(HeadlessTest, BadScriptOrCaptureDirectoryStopsBeforeLaunch) {
    lqCommandLine o;
    o.backend = "headless";
    o.touchScript = writeScript("1 began 1 0 0\n2 hop 1 0 0\n");
    auto backend = lqMakeBackend(o, nullptr);
    std::string error;
    EXPECT_FALSE(backend->open(&error));
    EXPECT_EQ(error, o.touchScript + ":2: phase must be began, moved, ended or cancelled, not 'hop'");
    // A backend that failed to open returns 1 from run, and the delegate is never called.
    EXPECT_EQ(backend->run(UIApplication::sharedApplication()), 1);
    EXPECT_TRUE(log_.empty());  // never launched

    lqCommandLine c;
    c.backend = "headless";
    c.captureFrames = {1};
    // The directory would sit under a regular file, so it can't be created and open fails.
    c.captureDir = writeScript("") + "/sub";  // under a file
    backend = lqMakeBackend(c, nullptr);
    EXPECT_FALSE(backend->open(&error));
    EXPECT_NE(error.find("capture directory"), std::string::npos);
}

}  // namespace

// The entry function, end to end.
namespace {

class MainTest : public ::testing::Test {
protected:
    // The program refuses to start without a resource directory; these scenes load none.
    void SetUp() override { lqSetResourceDirectory(LQ_TEST_DATA_DIR); }
    // The tablet profile chosen by --device stays in force after the run unless it is reset here.
    void TearDown() override {
        lqSelectDeviceProfile("phone");
        lqSetResourceDirectory("");
    }
    // Puts the program name in front of the arguments, as argv has it, and starts the delegate
    // class registered as "SceneGame".
    int main(std::vector<const char*> args) {
        args.insert(args.begin(), "lanternquest");
        return UIApplicationMain(static_cast<int>(args.size()), const_cast<char**>(args.data()), nullptr, "SceneGame");
    }
};

TEST_F(MainTest, RunsTheRegisteredDelegateAndReportsBadCommandLines) {
    // The class must be registered under the name main passes before UIApplicationMain can create
    // it.
    lqRegisterApplicationDelegateClass<scene::Game>("SceneGame");
    std::vector<std::string> log;
    scene::gLog = &log;
    EXPECT_EQ(main({"--backend=headless", "--frames=3", "--device=tablet"}), 0);
    scene::gLog = nullptr;
    EXPECT_EQ(log.front(), "didFinishLaunching");
    EXPECT_EQ(log.back(), "willTerminate at tick 3");
    // log[2] is the first layout, after didFinishLaunching and didBecomeActive. The tablet's
    // 1024-point width shows the --device option took effect.
    EXPECT_EQ(log[2], "layout 1024");  // the tablet profile was in force

    // Exit codes: 2 for a bad command line (a bad value or an unknown option), 0 for help without
    // running, 1 when the touch script can't be loaded or no delegate class has the given name.
    EXPECT_EQ(main({"--frames=x"}), 2);
    EXPECT_EQ(main({"--what"}), 2);
    EXPECT_EQ(main({"--help"}), 0);
    EXPECT_EQ(main({"--backend=headless", "--touch-script=/nonexistent.touches"}), 1);
    char prog[] = "lanternquest";
    char* argv[] = {prog, nullptr};
    EXPECT_EQ(UIApplicationMain(1, argv, nullptr, "NoSuchDelegate"), 1);
}

}  // namespace
