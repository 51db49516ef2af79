/*
 * Runs an application refresh by refresh for any backend: open loads the touch script, makes the
 * capture directory and opens the subclass's output, and run launches the application, calls
 * refreshOnce until a stop and then terminates and prints a summary. Each refresh feeds scripted
 * and live input, lays out windows, runs the main run loop once, then composes, captures and
 * presents the screen through subclass hooks. A process-wide flag set by SIGINT or SIGTERM is read
 * by the run loop, and lqMakeBackend chooses the subclass, using a failed output open to fall back
 * to headless.
 */
#include "host/backends/lqBackend.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/backends/lqCompositor.h"
#include "host/backends/lqHeadlessBackend.h"
#include "host/backends/lqSDLBackend.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSDate.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSRunLoop.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIScreen.h"
#include "host/uikit/UIWindow.h"

namespace {

// mkdir -p; true when the directory exists afterwards.
bool makeDirectories(const std::string& path, std::string* error) {
    // Every prefix ending at a slash is made in turn: "out/shots" makes "out", then "out/shots".
    std::string sofar;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        sofar = path.substr(0, slash);
        pos = slash + 1;
        // The empty prefix before a leading slash of an absolute path is skipped.
        if (sofar.empty()) continue;
        // EEXIST is accepted here, but it also comes back for an existing plain file, which the
        // stat below catches.
        if (::mkdir(sofar.c_str(), 0755) != 0 && errno != EEXIST) {
            if (error) *error = "cannot make capture directory " + sofar + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error) *error = "capture directory " + path + " is not a directory";
        return false;
    }
    return true;
}

// Set by the handler, read by the loop: the only thing a handler may touch.
volatile std::sig_atomic_t gStopSignal = 0;

// Stores the signal number, so the run's summary can name which one stopped it.
extern "C" void onStopSignal(int sig) { gStopSignal = sig; }

// SIGINT and SIGTERM end a run the way a closed window does (the application
// terminates and saves, the summary is printed) instead of killing the
// process mid-frame. The handler goes after one signal, so a second one
// still stops a run that hangs on its way out; the earlier handlers come
// back when the run is over.
class StopSignals {
public:
    StopSignals() {
        gStopSignal = 0;
        struct sigaction sa {};
        sa.sa_handler = onStopSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        // A signal the run was started ignoring (nohup, a background job of
        // a script) stays ignored.
        for (auto [sig, old] : {std::pair{SIGINT, &oldInt_}, std::pair{SIGTERM, &oldTerm_}}) {
            ::sigaction(sig, nullptr, old);
            if (old->sa_handler != SIG_IGN) ::sigaction(sig, &sa, nullptr);
        }
    }
    // Both saved handlers are restored, including one left untouched because it was ignored.
    ~StopSignals() {
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

}  // namespace

lqBackend::lqBackend(const lqCommandLine& options) : options_(options), frameLimit_(options.frames) {}

lqBackend::~lqBackend() = default;

// Bounds are turned to landscape: 320 x 480 becomes 480 x 320; with no main screen 320 x 480 is
// assumed.
CGSize lqBackend::screenPoints() const {
    UIScreen* s = UIScreen::mainScreen();
    CGSize b = s ? s->bounds().size : CGSize{320, 480};
    return {std::max(b.width, b.height), std::min(b.width, b.height)};
}

float lqBackend::screenScale() const {
    UIScreen* s = UIScreen::mainScreen();
    return s ? s->scale() : 1.0f;
}

bool lqBackend::open(std::string* error) {
    // Opening twice does nothing, which lets run() open a backend that was already opened.
    if (open_) return true;
    // Reset on each try so that outputFailed_ describes only the latest open.
    outputFailed_ = false;
    if (!options_.touchScript.empty() && !lqLoadTouchScript(options_.touchScript, script_, error)) return false;
    if (!options_.captureFrames.empty() && !makeDirectories(options_.captureDir, error)) return false;
    // Only a failure here marks the output as failed; a bad script or capture directory does not.
    if (!openOutput(error)) {
        outputFailed_ = true;
        return false;
    }
    open_ = true;
    return true;
}

bool lqBackend::refreshOnce() {
    NSAutoreleasePool pool;
    // frames_ changes only at the end, so a refresh that stops early on quit is not counted.
    int64_t n = frames_ + 1;
    waitForRefresh(n);

    std::vector<lqFingerEvent> events;
    // Events for earlier refreshes are consumed without delivery; with script frames 3, 3, 5 and n
    // = 3, both 3s are delivered and the 5 waits.
    while (scriptNext_ < script_.events.size() && script_.events[scriptNext_].frame <= n) {
        const lqScriptedTouch& s = script_.events[scriptNext_++];
        if (s.frame == n) events.push_back({s.finger, s.phase, s.point});
    }
    gatherInput(events);
    if (!events.empty()) touches_.deliver(events, lqHostTime());
    // A quit from input, such as a closed window, ends before layout, run loop and screen work.
    if (quit_) return false;

    {
        // Layout of every window; layoutSubviews may make or drop windows.
        // The list's storage is kept from refresh to refresh.
        std::vector<Ref<UIWindow>> windows;
        // The list is copied, so windows made or dropped during layout leave the loop intact, and
        // the references keep each window alive while it is laid out.
        windows.swap(windowScratch_);
        windows.assign(UIApplication::lqLiveWindows().begin(), UIApplication::lqLiveWindows().end());
        for (const Ref<UIWindow>& w : windows) w->layoutIfNeeded();
        windows.clear();
        // Whichever vector has the larger capacity is kept for the next refresh.
        if (windows.capacity() > windowScratch_.capacity()) windowScratch_.swap(windows);
        pool.drain();
    }

    NSRunLoop::mainRunLoop()->runOneRefresh();

    while (captureNext_ < options_.captureFrames.size() && options_.captureFrames[captureNext_] < n) ++captureNext_;
    bool capture = captureNext_ < options_.captureFrames.size() && options_.captureFrames[captureNext_] == n;
    // The final refresh is always composed, so lastScreen holds the screen the run ended on.
    bool last = frameLimit_ > 0 && n >= frameLimit_;
    if (capture || last || showsScreen(n)) {
        CGSize pts = screenPoints();
        float scale = screenScale();
        // Points times scale give pixels: 480 x 320 at scale 2 is 960 x 640.
        lqComposeScreen(screen_, static_cast<int>(std::lround(pts.width * scale)),
                        static_cast<int>(std::lround(pts.height * scale)), scale);
    }
    if (capture) {
        char file[64];
        // Six-digit zero padding: refresh 42 writes frame-000042.png.
        std::snprintf(file, sizeof file, "frame-%06lld.png", static_cast<long long>(n));
        std::string path = options_.captureDir + "/" + file;
        std::string why;
        if (!lqWritePNGFile(screen_, path, &why)) {
            std::fprintf(stderr, "%s: capture of refresh %lld failed: %s\n", name(), static_cast<long long>(n),
                         why.c_str());
            // A failed capture does not stop the run; it turns the exit status to 1.
            captureFailed_ = true;
        } else {
            ++captured_;  // the summary counts files that are there
        }
        ++captureNext_;
    }
    if (showsScreen(n)) present(screen_);
    frames_ = n;
    pool.drain();
    // The run goes on unless quit was asked for during this refresh or the limit is reached; limit
    // 0 never stops it.
    return !quit_ && !(frameLimit_ > 0 && frames_ >= frameLimit_);
}

int lqBackend::run(UIApplication* app) {
    std::string why;
    if (!open(&why)) {
        std::fprintf(stderr, "%s: %s\n", name(), why.c_str());
        return 1;
    }
    // Handlers stay installed only for this run and are restored when run returns.
    StopSignals stopSignals;
    auto wallStart = std::chrono::steady_clock::now();
    app->lqSetRunningBackend(this);
    // Lets the run loop take live input between refreshes; the answer says whether any arrived.
    NSRunLoop::mainRunLoop()->setInputSource([this] {
        std::vector<lqFingerEvent> events;
        gatherInput(events);
        if (!events.empty()) touches_.deliver(events, lqHostTime());
        return !events.empty();
    });
    beginRun();
    {
        NSAutoreleasePool pool;
        app->lqLaunch();
    }
    // The stop flag is checked before each refresh, so a signal ends the run after the refresh
    // under way.
    while (!quit_ && !gStopSignal && refreshOnce()) {}
    const int stoppedBy = gStopSignal;
    {
        NSAutoreleasePool pool;
        // Touches still down are cancelled before the application hears that it terminates.
        touches_.cancelAll(lqHostTime());
        app->lqTerminate();
    }
    endRun();
    NSRunLoop::mainRunLoop()->setInputSource(nullptr);
    app->lqSetRunningBackend(nullptr);
    closeOutput();
    // A closed backend opens again on its next run.
    open_ = false;
    wallSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // Frames per wall second, for example 600 frames in 10 s gives 60.0; a zero duration prints 0.
    std::printf("%s: %lld frames in %.3f s (%.1f frames/s)%s\n", name(), static_cast<long long>(frames_), wallSeconds_,
                wallSeconds_ > 0 ? static_cast<double>(frames_) / wallSeconds_ : 0.0,
                stoppedBy == SIGINT    ? ", stopped by SIGINT"
                : stoppedBy == SIGTERM ? ", stopped by SIGTERM"
                                       : "");
    if (captured_ > 0)
        std::printf("%s: %d screenshot%s in %s/\n", name(), captured_, captured_ == 1 ? "" : "s",
                    options_.captureDir.c_str());
    std::fflush(stdout);
    return captureFailed_ ? 1 : 0;
}

bool lqDisplayAnnounced() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

std::unique_ptr<lqBackend> lqMakeBackend(const lqCommandLine& options, std::string* error) {
    if (options.backend == "headless") return std::make_unique<lqHeadlessBackend>(options);
    if (options.backend == "sdl") return std::make_unique<lqSDLBackend>(options);
    if (options.backend == "auto") {
        if (lqDisplayAnnounced()) {
            auto sdl = std::make_unique<lqSDLBackend>(options);
            std::string why;
            if (sdl->open(&why)) return sdl;
            // Only an output failure falls back; any other reason would fail headless too, so it
            // is returned.
            if (!sdl->outputFailed_) {
                if (error) *error = why;
                return nullptr;
            }
            std::fprintf(stderr, "auto: no window (%s); running headless\n", why.c_str());
        }
        return std::make_unique<lqHeadlessBackend>(options);
    }
    if (error) *error = "unknown backend '" + options.backend + "'";
    return nullptr;
}
