// A landscape GL view of a device's screen (the phone unless a test picks
// another) on the virtual 60 Hz clock, the game state for that device on a
// temporary store, the generated art, and fingers fed straight to the touch
// dispatcher in view coordinates (origin top left).
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "Classes/Common/GameUtils.h"
#include "Classes/Views/GameSceneCalls.h"
#include "engine/core/CCScene.h"
#include "engine/core/CCTouchDispatcher.h"
#include "engine/director_fixture.h"
#include "host/foundation/NSSet.h"
#include "host/foundation/NSUserDefaults.h"
#include "host/gamekit/lqGameKit.h"
#include "host/uikit/UIAlertView.h"
#include "host/uikit/UIDevice.h"
#include "host/uikit/UIEvent.h"
#include "host/uikit/UIImage.h"
#include "host/uikit/UIScreen.h"
#include "host/uikit/UITouch.h"
#include "host/uikit/UIWindow.h"
#include "host/uikit/lqResources.h"
#include "support/game_network.h"
#include "support/temp_dir.h"

// A device profile and the layout the game must give it: a design point
// (X, Y) stands at (X*s + oX, Y*s + oY), a design length L is L*s.
struct PlayDevice {
    const char* profile;
    float s, oX, oY;
};
inline void PrintTo(const PlayDevice& d, std::ostream* os) { *os << d.profile; }

inline const PlayDevice kPhone = {"phone", 1, 0, 0};
inline const PlayDevice kPlayDevices[] = {
    kPhone, {"phone-retina", 1, 0, 0}, {"phone-wide", 1, 0, 0}, {"tablet", 2, 32, 64}};

// For INSTANTIATE_TEST_SUITE_P: "phone_wide" and so on.
inline std::string playDeviceName(const ::testing::TestParamInfo<PlayDevice>& info) {
    std::string n = info.param.profile;
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
}

class PlaySceneFixture : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        ASSERT_TRUE(lqSelectDeviceProfile(device.profile));
        const CGRect screen = UIScreen::mainScreen()->bounds();  // portrait
        const float scale = UIScreen::mainScreen()->scale();
        makeView(CGSizeMake(screen.size.height, screen.size.width), scale);
        director->setContentScaleFactor(scale);
        lqSetResourceDirectory(LQ_RESOURCE_DIR);
        useFreshGameState(dir.path());
        GameSoundCalls sc;
        sc.playEffect = [this](const std::string& f) { sounds.push_back(f); };
        setGameSoundCalls(std::move(sc));
        GameSceneCalls calls;
        calls.reportForfeit = [this] { ++forfeits; };
        calls.pushToPlayers = [this](const std::string& t) { pushed.push_back(t); };
        calls.reportTournamentOver = [this](int score) { scores.push_back(score); };
        setGameSceneCalls(std::move(calls));
        game = Ref<GameUtils>::adopt(GameUtils::alloc_init());
        g_GameUtils = game;
        game->setSound(true);
        game->setBGuide(false);
        game->setBClock(true);
    }

    void TearDown() override {
        if (window) UIAlertView::lqDropShownAlerts();
        window = nullptr;
        fingers.clear();
        DirectorFixture::TearDown();
        settleGameNetwork();
        g_GameUtils = nullptr;
        game = nullptr;
        setGameSceneCalls({});
        setGameSoundCalls({});
        NSUserDefaults::resetStandardUserDefaults();
        lqSetConfigDirectory("");
        lqSetResourceDirectory("");
        lqGameKitReset();
        UIImage::clearNamedImageCache();
        lqSelectDeviceProfile("phone");
    }

    // A design point in view coordinates, where a finger touches it: `viewAt`
    // for the design's view axes (y down, as the rolling scene's regions),
    // `touchAt` for its engine axes (y up, as the smoking scene's nodes).
    CGPoint viewAt(float x, float y) const { return CGPointMake(x * device.s + device.oX, y * device.s + device.oY); }
    CGPoint touchAt(float x, float y) const {
        const CGPoint p = enginePoint(x, y);
        return CGPointMake(p.x, UIScreen::mainScreen()->bounds().size.width - p.y);
    }
    CGPoint enginePoint(float x, float y) const { return viewAt(x, y); }
    float len(float l) const { return l * device.s; }

    // Runs a scene holding the layer and draws one frame.
    template <class T>
    T* start() {
        CCScene* scene = CCScene::node();
        T* layer = T::node();
        scene->addChild(layer);
        director->runWithScene(scene);
        refresh(1);
        return layer;
    }

    // A key window of the screen's size, where the scenes' alerts show.
    void openWindow() {
        window = Ref<UIWindow>::adopt(UIWindow::alloc_initWithFrame(UIScreen::mainScreen()->bounds()));
        window->makeKeyAndVisible();
    }
    // The alerts shown over it, oldest first.
    std::vector<UIAlertView*> shownAlerts() const {
        std::vector<UIAlertView*> alerts;
        if (window)
            for (const Ref<UIView>& sub : window->subviewList())
                if (auto* a = dynamic_cast<UIAlertView*>(sub.get())) alerts.push_back(a);
        return alerts;
    }

    struct Step {
        int finger;
        CGPoint at;
    };

    void begin(const std::vector<Step>& steps) { send(steps, UITouchPhaseBegan); }
    void move(const std::vector<Step>& steps) { send(steps, UITouchPhaseMoved); }
    void end(const std::vector<Step>& steps) { send(steps, UITouchPhaseEnded); }
    void cancel(const std::vector<Step>& steps) { send(steps, UITouchPhaseCancelled); }

    void send(const std::vector<Step>& steps, UITouchPhase phase) {
        NSAutoreleasePool eventPool;
        t_ += 1.0 / 60;
        NSMutableSet* set = NSMutableSet::set();
        std::vector<UITouch*> touches;
        for (const Step& s : steps) {
            Ref<UITouch>& touch = fingers[s.finger];
            if (phase != UITouchPhaseBegan && !touch) {
                ADD_FAILURE() << "finger " << s.finger << " is not down";
                fingers.erase(s.finger);
                return;
            }
            if (phase == UITouchPhaseBegan) {
                touch = Ref<UITouch>::adopt(UITouch::lqMake());
                touch->lqBegin(nullptr, s.at, t_, 1);
                touch->lqSetView(view);
            } else if (phase == UITouchPhaseMoved) {
                touch->lqMove(s.at, t_);
            } else {
                touch->lqEnd(s.at, t_, phase == UITouchPhaseCancelled);
            }
            set->addObject(touch);
            touches.push_back(touch);
        }
        Ref<UIEvent> event = Ref<UIEvent>::adopt(UIEvent::lqMake());
        event->lqSetTouches(touches, t_);
        CCTouchDispatcher* d = CCTouchDispatcher::sharedDispatcher();
        if (phase == UITouchPhaseBegan) d->touchesBegan(set, event);
        else if (phase == UITouchPhaseMoved) d->touchesMoved(set, event);
        else if (phase == UITouchPhaseEnded) d->touchesEnded(set, event);
        else d->touchesCancelled(set, event);
        if (phase == UITouchPhaseEnded || phase == UITouchPhaseCancelled)
            for (const Step& s : steps) fingers.erase(s.finger);
    }

    PlayDevice device = kPhone;  // set before SetUp
    Ref<UIWindow> window;
    TempDir dir;
    Ref<GameUtils> game;
    std::vector<std::string> sounds;
    std::vector<std::string> pushed;
    std::vector<int> scores;
    int forfeits = 0;
    std::map<int, Ref<UITouch>> fingers;
    double t_ = 1.0;
};
