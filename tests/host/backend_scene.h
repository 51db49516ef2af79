// A small application for the backend tests: a landscape root view whose
// layer a display link repaints every refresh (as the GL view does), two image
// views over it, and a record of what the application heard.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/foundation/NSDate.h"
#include "host/foundation/NSRunLoop.h"
#include "host/foundation/NSSet.h"
#include "host/quartz/CADisplayLink.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIEvent.h"
#include "host/uikit/UIImage.h"
#include "host/uikit/UIImageView.h"
#include "host/uikit/UIScreen.h"
#include "host/uikit/UITouch.h"
#include "host/uikit/UIViewController.h"
#include "host/uikit/UIWindow.h"
#include "support/landscape_window.h"

namespace scene {

// Null unless a test points it at a log; note then drops every entry, so the scene also runs with
// no log.
inline std::vector<std::string>* gLog = nullptr;
// Counts display-link callbacks. Launch resets it to 0, so the first callback is tick 1.
inline int gTicks = 0;

inline void note(const std::string& s) {
    if (gLog) gLog->push_back(s);
}

inline std::string pt(CGPoint p) {
    char buf[48];
    // %g drops trailing zeros, giving entries like "(10,20)" and "(380.5,160)".
    std::snprintf(buf, sizeof buf, "(%g,%g)", p.x, p.y);
    return buf;
}

class GLLikeView : public UIView {
public:
    // Logs the bounds width as a whole number, e.g. "layout 480" on a landscape phone.
    void layoutSubviews() override { note("layout " + std::to_string(static_cast<int>(bounds().size.width))); }
    void touchesBegan(NSSet* t, UIEvent* e) override { record("began", t, e); }
    void touchesMoved(NSSet* t, UIEvent* e) override { record("moved", t, e); }
    void touchesEnded(NSSet* t, UIEvent* e) override { record("ended", t, e); }
    void touchesCancelled(NSSet* t, UIEvent* e) override { record("cancelled", t, e); }

    // Repaints the layer as a GL present would: a gradient whose red channel
    // counts the refreshes, at the view's pixel size.
    void paint(int tick) {
        // Paints at pixel size (bounds times scale, truncated), so at scale 2 the layer matches
        // the screen pixel for pixel.
        float s = contentScaleFactor();
        int w = static_cast<int>(bounds().size.width * s), h = static_cast<int>(bounds().size.height * s);
        lqImageBuffer b(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = b.at(x, y);
                // Red is the tick number cut to a byte, so it wraps back to 0 after tick 255.
                p[0] = static_cast<uint8_t>(tick);
                // The w > 1 guard stops a division by zero on a one-pixel-wide layer. Otherwise x
                // = w - 1 gives exactly 255.
                p[1] = static_cast<uint8_t>(x * 255 / (w > 1 ? w - 1 : 1));
                p[2] = static_cast<uint8_t>(y * 255 / (h > 1 ? h - 1 : 1));
                p[3] = 255;
            }
        setLayerContents(std::move(b));
    }

private:
    void record(const char* phase, NSSet* touches, UIEvent* event) {
        std::string s = "tick " + std::to_string(gTicks) + " " + phase;
        // Touch locations are in this view's coordinates, which here match the screen's.
        for (NSObject* o : *touches) s += " " + pt(static_cast<UITouch*>(o)->locationInView(this));
        char t[32];
        std::snprintf(t, sizeof t, " t=%.4f", event->timestamp());
        note(s + t);
    }

protected:
    ~GLLikeView() override = default;
};

using lqtest::LandscapeController;

inline lqImageBuffer checker(int w, int h, uint8_t alpha) {
    lqImageBuffer b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = b.at(x, y);
            // Squares are 3 by 3 pixels and "on" where the square row plus column is even. Pixel
            // (0, 0) is on, so red 250 and green 200.
            bool on = ((x / 3) + (y / 3)) % 2 == 0;
            p[0] = on ? 250 : 20;
            p[1] = on ? 200 : 40;
            // Blue is x * 7 cut to a byte, so it wraps past x = 36.
            p[2] = static_cast<uint8_t>(x * 7);
            p[3] = alpha;
        }
    return b;
}

class Game : public NSObject, public UIApplicationDelegate {
public:
    // 0 means never quit. Otherwise tick asks the application to quit when gTicks reaches this
    // value.
    int quitAtTick = 0;  // asks the backend to stop at this tick
    // The host time read at the latest tick. Under the headless backend that is virtual time.
    double tickTime = 0;

    void applicationDidFinishLaunching(UIApplication*) override {
        note("didFinishLaunching");
        // Resetting here makes every launch count ticks from 1, even when tests run one after
        // another.
        gTicks = 0;
        CGRect screen = UIScreen::mainScreen()->bounds();
        window_ = Ref<UIWindow>::adopt(UIWindow::alloc_initWithFrame(screen));
        controller_ = Ref<LandscapeController>::adopt(
            lqAllocInit<LandscapeController>([](LandscapeController* c) { return c->init(); }));
        view_ =
            Ref<GLLikeView>::adopt(lqAllocInit<GLLikeView>([&](GLLikeView* v) { return v->initWithFrame(screen); }));
        view_->setMultipleTouchEnabled(true);
        // An opaque layer is composed with its alpha ignored.
        view_->setLayerOpaque(true);
        // paint multiplies by this scale, so the layer is painted at the screen's pixel size.
        view_->setContentScaleFactor(UIScreen::mainScreen()->scale());
        controller_->setView(view_);

        // An image view at its natural size and a half-transparent stretched one.
        float s = UIScreen::mainScreen()->scale();
        // Built at 40 * s by 30 * s pixels with scale s, so the image is 40 by 30 points on any
        // profile.
        UIImage* a = UIImage::imageWithBuffer(checker(static_cast<int>(40 * s), static_cast<int>(30 * s), 255), s);
        // A 10 by 10 pixel image at scale 1, stretched to 64 by 48 points at a half-point origin.
        // Its pixel alpha of 160 is further scaled by the view alpha of 0.75.
        UIImage* b = UIImage::imageWithBuffer(checker(10, 10, 160), 1);
        Ref<UIImageView> av = Ref<UIImageView>::adopt(UIImageView::alloc_initWithImage(a));
        av->setCenter({100, 80});
        Ref<UIImageView> bv = Ref<UIImageView>::adopt(UIImageView::alloc_initWithImage(b));
        bv->setFrame({{200.5f, 150}, {64, 48}});
        bv->setAlpha(0.75f);
        view_->addSubview(av);
        view_->addSubview(bv);

        window_->addSubview(view_);
        window_->setRootViewController(controller_);
        window_->makeKeyAndVisible();

        // The display link calls tick once per refresh. link_ keeps it alive until willTerminate
        // invalidates it.
        CADisplayLink* link = CADisplayLink::displayLinkWithTarget(this, SEL("tick", &Game::tick));
        link->addToRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
        link_ = link;
    }
    void tick(CADisplayLink*) {
        ++gTicks;
        tickTime = lqHostTime();
        view_->paint(gTicks);
        // Only asks to quit; the backend ends the run at this tick and still sends willTerminate.
        if (quitAtTick && gTicks == quitAtTick) UIApplication::sharedApplication()->lqRequestQuit();
    }
    void applicationWillResignActive(UIApplication*) override { note("willResignActive"); }
    void applicationDidBecomeActive(UIApplication*) override { note("didBecomeActive"); }
    void applicationDidEnterBackground(UIApplication*) override { note("didEnterBackground"); }
    void applicationWillEnterForeground(UIApplication*) override { note("willEnterForeground"); }
    void applicationWillTerminate(UIApplication*) override {
        note("willTerminate at tick " + std::to_string(gTicks));
        // Invalidating the link first stops further ticks, then all held views and the window are
        // dropped.
        if (link_) link_->invalidate();
        link_ = nullptr;
        view_ = nullptr;
        controller_ = nullptr;
        window_ = nullptr;
    }

    // Returns a plain pointer; view_ keeps the view alive until willTerminate clears it.
    GLLikeView* view() const { return view_; }

protected:
    ~Game() override = default;

private:
    Ref<UIWindow> window_;
    Ref<LandscapeController> controller_;
    Ref<GLLikeView> view_;
    Ref<CADisplayLink> link_;
};

}  // namespace scene
