#include "host/backends/lqSDLBackend.h"

#include <SDL.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/foundation/NSDate.h"
#include "host/uikit/UIApplication.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// The display libraries under SDL (X11, D-Bus) keep allocations for the life
// of the process, some in libraries SDL unloads again; they are not ours to
// free, so the leak checker is told to look away while SDL works.
using LibraryAllocations = __lsan::ScopedDisabler;
#else
struct [[maybe_unused]] LibraryAllocations {
    LibraryAllocations() {}
    ~LibraryAllocations() {}
};
#endif

lqSDLBackend::lqSDLBackend(const lqCommandLine& options) : lqBackend(options) {}

lqSDLBackend::~lqSDLBackend() { closeOutput(); }

bool lqSDLBackend::openOutput(std::string* error) {
    LibraryAllocations quiet;
    // Touch screens come as finger events; the mouse events SDL would make
    // from them (and touches made from the mouse) would double the fingers.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The window's framebuffer must stay plain memory: an accelerated one
    // makes a GL context of SDL's own, after which the game's EGL context can
    // no longer be made current on this thread.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SIGINT and SIGTERM end the run through the backend's own handler, the
    // same way for both backends: SDL must not put its own in their place.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Only a real display will do: without one SDL would fall back to an
    // invisible offscreen window. SDL_VIDEODRIVER, when set, is obeyed.
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    bool userChose = chosen && *chosen;
    if (!userChose) {
        const char* x = std::getenv("DISPLAY");
        const char* wl = std::getenv("WAYLAND_DISPLAY");
        const char* driver = x && *x ? "x11" : (wl && *wl ? "wayland" : nullptr);
        if (!driver) {
            if (error) *error = "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)";
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("cannot initialise SDL video: ") + SDL_GetError();
        return false;
    }
    videoUp_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!userChose && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        if (error) *error = std::string("no display to open a window on (SDL offers only '") + driver + "')";
        closeOutput();
        return false;
    }

    CGSize pts = screenPoints();
    float scale = screenScale();
    int w = static_cast<int>(std::lround(pts.width * scale));
    int h = static_cast<int>(std::lround(pts.height * scale));
    displayScale_ = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 && (w > usable.w || h > usable.h)) {
        // Leave room for the window's frame.
        displayScale_ = 0.9f * std::min(static_cast<float>(usable.w) / w, static_cast<float>(usable.h) / h);
    }
    int ww = std::max(1, static_cast<int>(std::lround(w * displayScale_)));
    int wh = std::max(1, static_cast<int>(std::lround(h * displayScale_)));
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, displayScale_ < 1 ? "linear" : "nearest");
    window_ = SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh,
                               SDL_WINDOW_SHOWN);
    if (!window_) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        closeOutput();
        return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        if (error) *error = std::string("cannot make a renderer: ") + SDL_GetError();
        closeOutput();
        return false;
    }
    SDL_RenderSetLogicalSize(renderer_, w, h);
    mods_ = static_cast<uint16_t>(SDL_GetModState());
    return true;
}

void lqSDLBackend::closeOutput() {
    LibraryAllocations quiet;
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    textureW_ = textureH_ = 0;
    if (videoUp_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        videoUp_ = false;
    }
    mouseDown_ = false;
    touchFingers_.clear();
    paced_ = false;
}

void lqSDLBackend::beginRun() {
    const char* v = std::getenv("LQ_TEST_REFRESH_CLOCK");
    if (v && std::strcmp(v, "1") == 0) clock_ = std::make_unique<VirtualClock>();
}

void lqSDLBackend::endRun() { clock_.reset(); }

void lqSDLBackend::waitForRefresh(int64_t n) {
    // Game time follows the refresh count, whatever the wait below took.
    if (clock_) clock_->advanceTo(VirtualClock::kStartHostTime + static_cast<double>(n) / 60.0);
    using namespace std::chrono;
    const auto period = duration_cast<steady_clock::duration>(duration<double>(1.0 / 60.0));
    auto now = steady_clock::now();
    if (!paced_) {
        paced_ = true;
        epoch_ = now;
        epochFrame_ = n;
        return;
    }
    auto due = epoch_ + period * (n - epochFrame_);
    if (now < due) {
        std::this_thread::sleep_until(due);
    } else if (now - due > period * 4) {
        // Far behind (a stall, a debugger): start counting again rather
        // than rushing through the missed refreshes.
        epoch_ = now;
        epochFrame_ = n;
    }
}

CGPoint lqSDLBackend::toPoints(int x, int y) const {
    // With a logical size set, SDL reports mouse positions in screen pixels.
    float scale = screenScale();
    return {static_cast<float>(x) / scale, static_cast<float>(y) / scale};
}

// The game's two-finger stages stand side by side, so the second finger is
// mirrored across the vertical centre line and keeps the first one's height.
CGPoint lqSDLBackend::secondPoint(CGPoint p) const {
    const float width = screenPoints().width;
    if (second_ != Second::Parallel) return {width - p.x, p.y};
    return {width - mouseStart_.x + (p.x - mouseStart_.x), p.y};
}

// Moves of a finger within one refresh fold into the latest position, so each
// refresh sends at most one moved event per finger (the script's events,
// before firstLive, are kept as written).
void lqSDLBackend::add(std::vector<lqFingerEvent>& events, size_t firstLive, lqFingerEvent e) {
    if (e.phase == UITouchPhaseMoved) {
        for (size_t i = events.size(); i-- > firstLive;) {
            if (events[i].finger != e.finger) continue;
            if (events[i].phase == UITouchPhaseMoved) {
                events.erase(events.begin() + static_cast<std::ptrdiff_t>(i));
            }
            break;
        }
    }
    events.push_back(e);
}

void lqSDLBackend::cancelFingers() {
    touches_.cancelAll(lqHostTime());
    mouseDown_ = false;
    second_ = Second::None;
    touchFingers_.clear();
}

// Delivers the events gathered so far, so they reach the views before the
// fingers are cancelled.
void lqSDLBackend::flush(std::vector<lqFingerEvent>& events, size_t& firstLive) {
    if (!events.empty()) touches_.deliver(events, lqHostTime());
    events.clear();
    firstLive = 0;
}

void lqSDLBackend::windowEvent(const SDL_Event& e, UIApplication* app, std::vector<lqFingerEvent>& events,
                               size_t& firstLive) {
    switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            flush(events, firstLive);
            cancelFingers();
            mods_ = 0;
            app->lqResignActive();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            mods_ = static_cast<uint16_t>(SDL_GetModState());
            app->lqBecomeActive();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            flush(events, firstLive);
            cancelFingers();
            app->lqEnterBackground();
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (app->applicationState() == UIApplicationStateBackground) {
                app->lqEnterForeground();
                if (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) app->lqBecomeActive();
            }
            break;
        case SDL_WINDOWEVENT_CLOSE: requestQuit(); break;
        default: break;
    }
}

// SDL's mouse events made from touches are skipped: the finger events carry those.
void lqSDLBackend::mouseEvent(const SDL_Event& e, std::vector<lqFingerEvent>& events, size_t firstLive) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || mouseDown_) break;
            {
                CGPoint p = toPoints(e.button.x, e.button.y);
                // Ctrl does what Alt does: many window managers take Alt and a
                // button for moving windows, so those players never see the press.
                unsigned mods = mods_;
                second_ = !(mods & (KMOD_ALT | KMOD_CTRL)) ? Second::None
                                                           : ((mods & KMOD_SHIFT) ? Second::Parallel : Second::Mirror);
                mouseDown_ = true;
                mouseStart_ = p;
                add(events, firstLive, {kMouseFinger, UITouchPhaseBegan, p});
                if (second_ != Second::None)
                    add(events, firstLive, {kSecondMouseFinger, UITouchPhaseBegan, secondPoint(p)});
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            {
                CGPoint p = toPoints(e.motion.x, e.motion.y);
                add(events, firstLive, {kMouseFinger, UITouchPhaseMoved, p});
                if (second_ != Second::None)
                    add(events, firstLive, {kSecondMouseFinger, UITouchPhaseMoved, secondPoint(p)});
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
            {
                CGPoint p = toPoints(e.button.x, e.button.y);
                add(events, firstLive, {kMouseFinger, UITouchPhaseEnded, p});
                if (second_ != Second::None)
                    add(events, firstLive, {kSecondMouseFinger, UITouchPhaseEnded, secondPoint(p)});
                mouseDown_ = false;
                second_ = Second::None;
            }
            break;
        default: break;
    }
}

void lqSDLBackend::fingerEvent(const SDL_Event& e, CGSize screen, std::vector<lqFingerEvent>& events,
                               size_t firstLive) {
    auto key = std::make_pair(static_cast<int64_t>(e.tfinger.touchId), static_cast<int64_t>(e.tfinger.fingerId));
    // Positions come normalised to the window, which shows the whole screen.
    CGPoint p{e.tfinger.x * screen.width, e.tfinger.y * screen.height};
    if (e.type == SDL_FINGERDOWN) {
        if (touchFingers_.count(key)) return;
        int64_t id = nextTouchFinger_++;
        touchFingers_[key] = id;
        add(events, firstLive, {id, UITouchPhaseBegan, p});
        return;
    }
    auto it = touchFingers_.find(key);
    if (it == touchFingers_.end()) return;
    add(events, firstLive, {it->second, e.type == SDL_FINGERUP ? UITouchPhaseEnded : UITouchPhaseMoved, p});
    if (e.type == SDL_FINGERUP) touchFingers_.erase(it);
}

void lqSDLBackend::gatherInput(std::vector<lqFingerEvent>& events) {
    if (!window_) return;
    UIApplication* app = UIApplication::sharedApplication();
    size_t firstLive = events.size();
    CGSize screen = screenPoints();
    SDL_Event e;
    while ([&] {
        LibraryAllocations quiet;
        return SDL_PollEvent(&e);
    }()) {
        switch (e.type) {
            case SDL_QUIT: requestQuit(); break;
            case SDL_WINDOWEVENT: windowEvent(e, app, events, firstLive); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: mods_ = e.key.keysym.mod; break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEMOTION:
            case SDL_MOUSEBUTTONUP: mouseEvent(e, events, firstLive); break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: fingerEvent(e, screen, events, firstLive); break;
            default: break;
        }
    }
}

void lqSDLBackend::present(const lqImageBuffer& screen) {
    if (!renderer_ || screen.empty()) return;
    LibraryAllocations quiet;
    if (!texture_ || textureW_ != screen.width || textureH_ != screen.height) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, screen.width,
                                     screen.height);
        if (!texture_) return;
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        textureW_ = screen.width;
        textureH_ = screen.height;
        SDL_RenderSetLogicalSize(renderer_, screen.width, screen.height);
    }
    SDL_UpdateTexture(texture_, nullptr, screen.pixels.data(), static_cast<int>(screen.stride()));
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    if (readBack_) {
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(renderer_, &ow, &oh);
        windowPixels_.resize(ow, oh);
        if (windowPixels_.empty() ||
            SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, windowPixels_.pixels.data(),
                                 static_cast<int>(windowPixels_.stride())) != 0)
            windowPixels_ = lqImageBuffer();
    }
    SDL_RenderPresent(renderer_);
}
