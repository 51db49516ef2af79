// The window backend under a virtual X server (Xvfb): it must show exactly
// the pixels the headless backend captures, and turn mouse and window events
// into fingers and lifecycle calls. If Xvfb cannot start the tests fail.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "backend_scene.h"
#include "host/backends/lqBackend.h"
#include "host/backends/lqSDLBackend.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/uikit/UIDevice.h"
#include "host/uikit/lqResources.h"
#include "support/sdl_events.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;

// Fixture for the window backend tests. Each test gets its own X server, a log that the scene
// writes into, and a temporary directory for captured frames.
class SDLTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // Xvfb starts before anything touches SDL, and a failure stops the test with the reason
        // `start` gives. DISPLAY is then pointed at this server, WAYLAND_DISPLAY is removed and
        // SDL_VIDEODRIVER is forced to x11, so SDL cannot choose a display from the surrounding
        // session.
        ASSERT_TRUE(xvfb_.start(&why)) << "cannot start Xvfb (needed for the window backend tests; "
                                          "scripts/install-deps.sh installs it): "
                                       << why;
        ::setenv("DISPLAY", xvfb_.display().c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        // The scene appends its lines to log_, and the tests filter those lines. TearDown clears
        // the pointer again so that no later code writes into a vector that no longer exists.
        scene::gLog = &log_;
        dir_ = tmp_.path();
        // The test stops here if the temporary directory has no path.
        ASSERT_FALSE(dir_.empty());
    }
    // setDelegate was given a raw pointer from game_. The delegate is therefore cleared and the
    // shared application destroyed before the last reference to the game goes. The profile returns
    // to "phone" because the pixel test switches profiles.
    void TearDown() override {
        scene::gLog = nullptr;
        UIApplication::sharedApplication()->setDelegate(nullptr);
        UIApplication::lqDestroySharedApplication();
        game_ = nullptr;
        lqSelectDeviceProfile("phone");
        xvfb_.stop();
    }
    // Each run gets a fresh Game and a freshly created shared application. game_ keeps the game
    // alive while the application holds only its raw pointer.
    void useNewGame() {
        game_ = Ref<scene::Game>::adopt(new scene::Game());
        UIApplication::lqDestroySharedApplication();
        UIApplication::sharedApplication()->setDelegate(game_.get());
    }

    lqtest::Xvfb xvfb_;
    // Members are destroyed in reverse order: game_ goes first, then the log and the pool, and the
    // X server goes last.
    NSAutoreleasePool pool_;
    std::vector<std::string> log_;
    TempDir tmp_;
    std::string dir_;
    Ref<scene::Game> game_;
};

// Queues one window event of the given SDL_WINDOWEVENT_* kind on SDL's queue. The backend's run
// loop takes it as if it had come from the window manager.
void pushWindowEvent(Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    SDL_PushEvent(&e);
}

// For each profile, one frame is rendered headless and captured to PNG, then one frame is rendered
// in a real window. The window's read-back pixels must equal the decoded capture.
TEST_F(SDLTest, WindowShowsExactlyTheHeadlessPixels) {
    for (const char* profile : {"phone", "phone-retina"}) {
        SCOPED_TRACE(profile);
        // The profile is selected once, before both runs, so both render at the same screen scale.
        ASSERT_TRUE(lqSelectDeviceProfile(profile));

        useNewGame();
        lqCommandLine h;
        h.backend = "headless";
        h.frames = 1;
        // Capturing frame 1 of a one-frame run writes frame-000001.png, with the number padded to
        // six digits, into dir_.
        h.captureFrames = {1};
        h.captureDir = dir_;
        auto headless = lqMakeBackend(h, nullptr);
        ASSERT_EQ(headless->run(UIApplication::sharedApplication()), 0);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(lqReadFileBytes(dir_ + "/frame-000001.png", bytes));
        lqImageBuffer captured;
        ASSERT_TRUE(lqDecodePNG(bytes.data(), bytes.size(), captured));

        useNewGame();
        lqCommandLine s;
        s.backend = "sdl";
        s.frames = 1;
        lqSDLBackend sdl(s);
        // Read-back is switched on so that lastWindowPixels() holds the window's contents after
        // the run.
        sdl.setReadBackWindow(true);
        std::string why;
        ASSERT_TRUE(sdl.open(&why)) << why;
        // The comparison is made pixel for pixel, so the window must not be scaled by the desktop.
        ASSERT_EQ(sdl.displayScale(), 1.0f);
        ASSERT_EQ(sdl.run(UIApplication::sharedApplication()), 0);

        ASSERT_FALSE(captured.empty());
        // Width is 480 points times the screen scale: 480 on "phone" and 960 on "phone-retina".
        EXPECT_EQ(captured.width, 480 * static_cast<int>(UIScreen::mainScreen()->scale()));
        // First the presented image is compared as a whole. Then every channel of the read-back
        // window is counted, so a mismatch reports how many values differ.
        EXPECT_TRUE(sdl.lastScreen() == captured) << "presented screen differs from the headless capture";
        const lqImageBuffer& shown = sdl.lastWindowPixels();
        ASSERT_EQ(shown.width, captured.width);
        ASSERT_EQ(shown.height, captured.height);
        // Channels are counted, not pixels, so one wrong pixel can add up to 4.
        int differing = 0;
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x)
                for (int c = 0; c < 4; ++c)
                    if (shown.at(x, y)[c] != captured.at(x, y)[c]) ++differing;
        EXPECT_EQ(differing, 0) << "window pixels differ from the headless capture";
    }
}

// Ctrl does what Alt does, for desktops whose window manager keeps Alt and a
// button for itself. One key a case: each case has an X server of its own.
class SDLSecondFinger : public SDLTest, public ::testing::WithParamInterface<Uint16> {};

// Left Alt and right Ctrl are the two parameter values. The name generator turns them into the
// test suffixes "alt" and "ctrl".
INSTANTIATE_TEST_SUITE_P(Keys, SDLSecondFinger, ::testing::Values(KMOD_LALT, KMOD_RCTRL),
                         [](const ::testing::TestParamInfo<Uint16>& info) {
                             return std::string(info.param == KMOD_LALT ? "alt" : "ctrl");
                         });

// The second finger is the first one mirrored across the 480-wide window's vertical centre line,
// x' = 480 - x, with y kept. For example, 100 becomes 380 and 110 becomes 370.
TEST_P(SDLSecondFinger, MouseIsOneFingerAndTheKeyAddsOneMirroredAcrossTheCentreLine) {
    useNewGame();
    lqCommandLine s;
    s.backend = "sdl";
    s.frames = 3;
    lqSDLBackend sdl(s);
    std::string why;
    ASSERT_TRUE(sdl.open(&why)) << why;
    // Queued before the run: all arrive in refresh 1, the moves folding into one.
    pushModifiers(GetParam());
    // The button goes down while the key is held, so "began" carries both points.
    pushMouse(SDL_MOUSEBUTTONDOWN, 100, 100);
    pushMouse(SDL_MOUSEMOTION, 105, 100);
    pushModifiers(KMOD_NONE);  // letting go of the key mid-drag keeps the second finger
    pushMouse(SDL_MOUSEMOTION, 110, 102);
    pushMouse(SDL_MOUSEBUTTONUP, 110, 102);
    ASSERT_EQ(sdl.run(UIApplication::sharedApplication()), 0);
    std::vector<std::string> touches;
    for (const std::string& l : log_)
        if (l.rfind("tick", 0) == 0) touches.push_back(l.substr(0, l.find(" t=")));
    EXPECT_EQ(touches, (std::vector<std::string>{
                           "tick 0 began (100,100) (380,100)",
                           "tick 0 moved (110,102) (370,102)",
                           "tick 0 ended (110,102) (370,102)",
                       }));
}

// With Shift held, the second finger keeps its starting offset instead of mirroring. It starts at
// 480 - 150 = 330 and then moves by the mouse's delta (+10, +20) to (340, 170), not to the
// mirrored 320.
TEST_P(SDLSecondFinger, WithShiftTheSecondFingerMovesInParallel) {
    useNewGame();
    lqCommandLine s;
    s.backend = "sdl";
    s.frames = 2;
    lqSDLBackend sdl(s);
    std::string why;
    ASSERT_TRUE(sdl.open(&why)) << why;
    pushModifiers(GetParam() | KMOD_LSHIFT);
    pushMouse(SDL_MOUSEBUTTONDOWN, 150, 150);
    pushMouse(SDL_MOUSEMOTION, 160, 170);
    pushMouse(SDL_MOUSEBUTTONUP, 160, 170);
    // The key is released only after the button is up, so it cannot change the touch that has
    // already ended.
    pushModifiers(KMOD_NONE);
    ASSERT_EQ(sdl.run(UIApplication::sharedApplication()), 0);
    std::vector<std::string> touches;
    for (const std::string& l : log_)
        if (l.rfind("tick", 0) == 0) touches.push_back(l.substr(0, l.find(" t=")));
    EXPECT_EQ(touches, (std::vector<std::string>{
                           "tick 0 began (150,150) (330,150)",
                           "tick 0 moved (160,170) (340,170)",
                           "tick 0 ended (160,170) (340,170)",
                       }));
}

TEST_F(SDLTest, WindowEventsDriveTheLifecycleAndClosingEndsTheRun) {
    useNewGame();
    lqCommandLine s;
    s.backend = "sdl";
    s.frames = 600;  // a safety net: the close ends the run long before
    lqSDLBackend sdl(s);
    std::string why;
    ASSERT_TRUE(sdl.open(&why)) << why;
    // This button is never released. The focus loss cancels the touch instead.
    pushMouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    ASSERT_EQ(sdl.run(UIApplication::sharedApplication()), 0);
    std::vector<std::string> calls;
    for (const std::string& l : log_)
        if (l.rfind("layout", 0) != 0) calls.push_back(l.substr(0, l.find(" t=")));
    // Each event is traced: FOCUS_LOST resigns, and FOCUS_GAINED reactivates. MINIMIZED resigns
    // and enters the background. RESTORED only re-enters the foreground, and the FOCUS_GAINED
    // after it activates. CLOSE terminates.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "didFinishLaunching",
                         "didBecomeActive",
                         "tick 0 began (10,10)",
                         "tick 0 cancelled (10,10)",  // touches end with the focus
                         "willResignActive",
                         "didBecomeActive",
                         "willResignActive",
                         "didEnterBackground",
                         "willEnterForeground",
                         "didBecomeActive",
                         "willTerminate at tick 0",
                     }));
    // The close is handled before any frame is counted.
    EXPECT_EQ(sdl.frameCount(), 0);
}

}  // namespace

// Without a display: "sdl" fails with one line and status 1, "auto" runs headless.
namespace {

// All display variables are removed, so neither X11 nor Wayland is reachable. scene::Game is
// registered under a class name so that UIApplicationMain can create the delegate from that name.
class NoDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
        lqRegisterApplicationDelegateClass<scene::Game>("NoDisplayGame");
        lqSetResourceDirectory(LQ_TEST_DATA_DIR);  // must exist; these scenes load nothing from it
    }
    // Clears the resource directory so that later tests do not inherit it.
    void TearDown() override { lqSetResourceDirectory(""); }
    // Puts a program name in front as argv[0], as a real command line would have. The const_cast
    // only matches UIApplicationMain's char** parameter.
    int main(std::vector<const char*> args) {
        args.insert(args.begin(), "lanternquest");
        return UIApplicationMain(static_cast<int>(args.size()), const_cast<char**>(args.data()), nullptr,
                                 "NoDisplayGame");
    }
};

TEST_F(NoDisplayTest, SdlFailsCleanlyAndAutoFallsBackToHeadless) {
    std::vector<std::string> log;
    scene::gLog = &log;
    // stderr is captured to check that the failure is a single line starting with "sdl: ".
    testing::internal::CaptureStderr();
    EXPECT_EQ(main({"--backend=sdl", "--frames=2"}), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(log.empty()) << "the application must not launch";
    EXPECT_EQ(err.rfind("sdl: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    // Checked before the "auto" run, which runs in the same process after the failed one.
    EXPECT_FALSE(lqDisplayAnnounced());
    EXPECT_EQ(main({"--backend=auto", "--frames=2"}), 0);
    scene::gLog = nullptr;
    ASSERT_FALSE(log.empty());
    // The headless fallback runs both requested frames, so termination is reported at tick 2.
    EXPECT_EQ(log.back(), "willTerminate at tick 2");
}

}  // namespace
