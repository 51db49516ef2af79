// The backend with a window (SDL2). The window shows the landscape screen at
// its pixel size (points times the profile's scale), scaled down to fit the
// display when it is larger. Each refresh uploads the composed screen to a
// streaming texture and presents it.
//
// Input: the left mouse button is one finger. Alt or Ctrl held when the
// button goes down adds a second finger mirrored across the window's vertical
// centre line at the same height (pinch: it moves the other way across, the
// same way up and down); with Shift as well the second finger starts at that
// mirrored point and then moves in parallel with the first (two-finger
// slide). Ctrl is there for desktops whose window manager keeps Alt and a
// mouse button for itself. Touch
// screens give real fingers (SDL finger events; the mouse events SDL makes
// from them are ignored). Focus lost / gained -> willResignActive /
// didBecomeActive (touches down are cancelled first); minimised / restored ->
// didEnterBackground / willEnterForeground; closing the window ->
// willTerminate and the run ends.
//
// Pacing: refreshes are 1/60 s apart; the loop sleeps until the next one
// (nothing waits on the display: the renderer is SDL's software renderer,
// because a GL-based one would make its own context current on this thread,
// where the game's GL context lives). The software renderer also makes the
// window's pixels exactly the screen's.
//
// Tests only: with LQ_TEST_REFRESH_CLOCK=1 in the environment, a VirtualClock
// moved to the refresh time (as headless does) replaces the real clocks for
// the run, so what a frame shows cannot depend on how busy the machine is.
// Pacing stays in real time.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "host/backends/lqBackend.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;
class VirtualClock;

class lqSDLBackend : public lqBackend {
public:
    // Mouse fingers; script fingers are the script's numbers, touch-screen
    // fingers get numbers from kFirstTouchFinger up.
    static constexpr int64_t kMouseFinger = -1;
    static constexpr int64_t kSecondMouseFinger = -2;
    static constexpr int64_t kFirstTouchFinger = int64_t(1) << 32;

    explicit lqSDLBackend(const lqCommandLine& options);
    ~lqSDLBackend() override;
    const char* name() const override { return "sdl"; }

    // Tests: read the window back (SDL_RenderReadPixels) on every present.
    void setReadBackWindow(bool on) { readBack_ = on; }
    // What the window showed at the last present, when read back.
    const lqImageBuffer& lastWindowPixels() const { return windowPixels_; }
    // Window size over screen size (1 unless the screen did not fit).
    float displayScale() const { return displayScale_; }

protected:
    bool openOutput(std::string* error) override;
    void closeOutput() override;
    void waitForRefresh(int64_t n) override;
    void gatherInput(std::vector<lqFingerEvent>& events) override;
    bool showsScreen(int64_t) const override { return true; }
    void present(const lqImageBuffer& screen) override;
    void beginRun() override;
    void endRun() override;

private:
    enum class Second { None, Mirror, Parallel };
    CGPoint toPoints(int x, int y) const;
    CGPoint secondPoint(CGPoint p) const;
    void add(std::vector<lqFingerEvent>& events, size_t firstLive, lqFingerEvent e);
    void cancelFingers();
    // Steps of gatherInput, one per kind of SDL event; firstLive is where this
    // refresh's own events start in events.
    void flush(std::vector<lqFingerEvent>& events, size_t& firstLive);
    void windowEvent(const SDL_Event& e, UIApplication* app, std::vector<lqFingerEvent>& events, size_t& firstLive);
    void mouseEvent(const SDL_Event& e, std::vector<lqFingerEvent>& events, size_t firstLive);
    void fingerEvent(const SDL_Event& e, CGSize screen, std::vector<lqFingerEvent>& events, size_t firstLive);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureW_ = 0, textureH_ = 0;
    bool videoUp_ = false;
    float displayScale_ = 1;
    bool readBack_ = false;
    lqImageBuffer windowPixels_;

    // Modifier keys as of the last key event, so a click reads them in event
    // order (the live state may already be ahead of the queue).
    uint16_t mods_ = 0;
    bool mouseDown_ = false;
    Second second_ = Second::None;
    CGPoint mouseStart_;
    std::map<std::pair<int64_t, int64_t>, int64_t> touchFingers_;
    int64_t nextTouchFinger_ = kFirstTouchFinger;

    bool paced_ = false;
    std::chrono::steady_clock::time_point epoch_;
    int64_t epochFrame_ = 0;
    std::unique_ptr<VirtualClock> clock_;  // tests only, see above
};
