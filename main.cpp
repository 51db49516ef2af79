// Entry function. Until the game's own scenes are in, the application shows
// an engine session: colour and gradient layers under the director, moved by
// a scheduled update and by touches.
#include <cmath>
#include <cstdio>

#include "engine/CCDirector.h"
#include "engine/CCLayer.h"
#include "engine/CCScene.h"
#include "engine/platform/EAGLView.h"
#include "engine/support/CGPointExtension.h"
#include "host/foundation/NSSet.h"
#include "host/foundation/NSLog.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIEvent.h"
#include "host/uikit/UIScreen.h"
#include "host/uikit/UITouch.h"
#include "host/uikit/UIViewController.h"
#include "host/uikit/UIWindow.h"

namespace {

int gExitStatus = 0;

class DemoLayer : public CCLayer {
public:
    bool init() override {
        if (!CCLayer::init()) return false;
        CGSize s = CCDirector::sharedDirector()->winSize();
        addChild(CCLayerGradient::layerWithColor(ccc4(40, 26, 18, 255), ccc4(120, 70, 30, 255)), -1);
        for (int i = 0; i < 3; ++i) {
            CCLayerColor* tile = CCLayerColor::layerWithColor(ccc4(250, 190 - 50 * i, 60 + 40 * i, 230), 60, 60);
            tile->setIsRelativeAnchorPoint(true);
            tile->setPosition(ccp(s.width * (i + 1) / 4, s.height / 2));
            addChild(tile, 0, i);
        }
        finger_ = CCLayerColor::layerWithColor(ccc4(255, 255, 255, 200), 24, 24);
        finger_->setIsRelativeAnchorPoint(true);
        finger_->setVisible(false);
        addChild(finger_, 1);
        setIsTouchEnabled(true);
        scheduleUpdate();
        return true;
    }

    // Steps per update rather than per second, so every run shows the same
    // picture on the same refresh whatever the clock.
    void update(ccTime) override {
        t_ += 1.0f / 60;
        for (int i = 0; i < 3; ++i) {
            CCNode* tile = getChildByTag(i);
            tile->setRotation(t_ * 60 * (i + 1));
            tile->setScale(1.0f + 0.25f * sinf(t_ * 2 + i));
        }
    }

    void ccTouchesBegan(NSSet* touches, UIEvent* event) override { follow(touches, event, true); }
    void ccTouchesMoved(NSSet* touches, UIEvent* event) override { follow(touches, event, true); }
    void ccTouchesEnded(NSSet* touches, UIEvent* event) override { follow(touches, event, false); }
    void ccTouchesCancelled(NSSet* touches, UIEvent* event) override { follow(touches, event, false); }

private:
    void follow(NSSet* touches, UIEvent*, bool down) {
        UITouch* touch = static_cast<UITouch*>(touches->anyObject());
        if (!touch) return;
        CGPoint p = CCDirector::sharedDirector()->convertToGL(touch->locationInView(touch->view()));
        finger_->setPosition(p);
        finger_->setVisible(down);
    }

    CCLayerColor* finger_ = nullptr;  // a child
    float t_ = 0;
};

class LandscapeController : public UIViewController {
public:
    unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskLandscape; }
};

class AppDelegate : public NSObject, public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication* app) override {
        window_ = Ref<UIWindow>::adopt(UIWindow::alloc_initWithFrame(UIScreen::mainScreen()->bounds()));
        if (!CCDirector::setDirectorType(kCCDirectorLoopDisplayLink)) CCDirector::setDirectorType(kCCDirectorLoopTimer);
        CCDirectorIOS* director = static_cast<CCDirectorIOS*>(CCDirector::sharedDirector());

        controller_ = Ref<LandscapeController>::adopt(new LandscapeController());
        controller_->init();
        CGRect landscape = CGRectMake(0, 0, window_->bounds().size.height, window_->bounds().size.width);
        EAGLView* view = EAGLView::viewWithFrame(landscape, kEAGLColorFormatRGB565, 0);
        if (!view) {
            std::fprintf(stderr, "lanternquest: cannot draw: %s\n", EAGLContext::lastError().c_str());
            gExitStatus = 1;
            app->lqRequestQuit();
            return;
        }
        view->setMultipleTouchEnabled(true);
        director->setOpenGLView(view);
        director->enableRetinaDisplay(true);
        director->setDeviceOrientation(kCCDeviceOrientationPortrait);
        director->setAnimationInterval(1.0 / 60);
        controller_->setView(view);
        window_->setRootViewController(controller_);
        window_->makeKeyAndVisible();

        CCScene* scene = CCScene::node();
        scene->addChild(DemoLayer::node<DemoLayer>());
        director->runWithScene(scene);
    }
    void applicationWillResignActive(UIApplication*) override { director()->pause(); }
    void applicationDidBecomeActive(UIApplication*) override { director()->resume(); }
    void applicationDidEnterBackground(UIApplication*) override { director()->stopAnimation(); }
    void applicationWillEnterForeground(UIApplication*) override { director()->startAnimation(); }
    void applicationWillTerminate(UIApplication*) override {
        if (CCDirector::existingDirector()) director()->end();
    }
    void applicationSignificantTimeChange(UIApplication*) override { director()->setNextDeltaTimeZero(true); }

private:
    static CCDirector* director() { return CCDirector::sharedDirector(); }
    Ref<UIWindow> window_;
    Ref<LandscapeController> controller_;
};

}  // namespace

int main(int argc, char** argv) {
    lqRegisterApplicationDelegateClass<AppDelegate>("AppDelegate");
    int status = UIApplicationMain(argc, argv, nullptr, "AppDelegate");
    return status != 0 ? status : gExitStatus;
}
