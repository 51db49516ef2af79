// Where frames and input go. A backend runs the application one display
// refresh (1/60 s) at a time; both backends do the same work per refresh and
// differ only in the clock, the input and the output:
//
//   1. clock: headless moves its VirtualClock to the refresh time
//      (VirtualClock::kStartHostTime + n / 60); sdl waits for the refresh;
//   2. input: touch-script events of this refresh, then live input (sdl:
//      mouse, touch screen, window focus / minimise / close);
//   3. the touch events go to the application (lqTouchInput);
//   4. layout: layoutIfNeeded on every window;
//   5. the run loop's per-refresh entry (NSRunLoop::runOneRefresh: main
//      queue, timers, display links — the director draws here);
//   6. compose the screen (lqCompositor) when it is shown or captured;
//   7. present (sdl) and capture the refreshes asked for to
//      CAPTURE_DIR/frame-NNNNNN.png;
//   8. drain the autorelease pool.
// Refreshes are numbered from 1. The run ends after the frame limit, on
// requestQuit (from the application or a closed window) or on SIGINT or
// SIGTERM, and then the application hears willTerminate.
//
// The screen is landscape: the main screen's portrait bounds turned on their
// side, in pixels (times the screen scale), e.g. 480 x 320 for "phone" and
// 1136 x 640 for "phone-wide".
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/backends/lqCommandLine.h"
#include "host/backends/lqTouchInput.h"
#include "host/backends/lqTouchScript.h"
#include "host/quartz/CGGeometry.h"
#include "host/uikit/lqImageBuffer.h"

class UIApplication;
class UIWindow;

class lqBackend {
public:
    // Takes the touch script, captures, capture directory and frame limit
    // from the options.
    explicit lqBackend(const lqCommandLine& options);
    virtual ~lqBackend();
    lqBackend(const lqBackend&) = delete;
    lqBackend& operator=(const lqBackend&) = delete;

    virtual const char* name() const = 0;

    // Gets ready to run: loads the touch script, prepares the capture
    // directory, opens the output (sdl: the window). False with a one-line
    // reason when it cannot. run() opens when this was not called.
    bool open(std::string* error);
    bool isOpen() const { return open_; }

    // Opens if needed, launches the application (didFinishLaunching, then
    // didBecomeActive), runs refreshes until the frame limit or requestQuit,
    // cancels touches still down, terminates the application (willTerminate)
    // and prints a summary line on stdout (the screenshots written, and the
    // signal that stopped the run if one did). Returns the exit status: 0, or 1
    // when the backend could not open (one line on stderr) or a capture could
    // not be written.
    int run(UIApplication* app);
    // The run ends after the refresh under way.
    void requestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    // Refreshes completed so far.
    int64_t frameCount() const { return frames_; }
    // 0 when the run has no limit.
    int64_t frameLimit() const { return frameLimit_; }
    // The last composed screen (empty before the first).
    const lqImageBuffer& lastScreen() const { return screen_; }
    // Landscape screen size in points and pixels per point.
    CGSize screenPoints() const;
    float screenScale() const;
    // Wall time the last run took, in seconds.
    double wallSeconds() const { return wallSeconds_; }

    // Runs one refresh by hand (tests; run() uses it). Answers false when the
    // run should stop.
    bool refreshOnce();

protected:
    virtual bool openOutput(std::string* error) {
        (void)error;
        return true;
    }
    virtual void closeOutput() {}
    // Step 1 for refresh n.
    virtual void waitForRefresh(int64_t n) = 0;
    // Live input for step 2 (may also drive the application's lifecycle).
    virtual void gatherInput(std::vector<lqFingerEvent>& events) { (void)events; }
    // Whether refresh n composes the screen even without a capture.
    virtual bool showsScreen(int64_t n) const {
        (void)n;
        return false;
    }
    virtual void present(const lqImageBuffer& screen) { (void)screen; }
    // Around a run: before the application launches / after it terminated.
    virtual void beginRun() {}
    virtual void endRun() {}

    lqCommandLine options_;
    lqTouchInput touches_;
    lqTouchScript script_;
    int64_t frameLimit_ = 0;
    int64_t frames_ = 0;

private:
    size_t scriptNext_ = 0;
    size_t captureNext_ = 0;
    bool open_ = false;
    bool outputFailed_ = false;  // the last open failed at the output
    friend std::unique_ptr<lqBackend> lqMakeBackend(const lqCommandLine&, std::string*);
    bool quit_ = false;
    bool captureFailed_ = false;
    int captured_ = 0;
    double wallSeconds_ = 0;
    lqImageBuffer screen_;
    std::vector<Ref<UIWindow>> windowScratch_;
};

// "headless" or "sdl" as named; "auto" is sdl when a display is announced
// (DISPLAY or WAYLAND_DISPLAY) and SDL can open a window, else headless (the
// auto backend comes back already open). Null with a reason on failure.
std::unique_ptr<lqBackend> lqMakeBackend(const lqCommandLine& options, std::string* error);
// Whether DISPLAY or WAYLAND_DISPLAY is set and not empty.
bool lqDisplayAnnounced();
