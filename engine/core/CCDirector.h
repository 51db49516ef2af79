// The director: owns the frame loop, the scene stack and the window geometry.
#pragma once

#include <sys/time.h>

#include <atomic>

#include "engine/core/ccMacros.h"
#include "engine/core/ccTypes.h"
#include "host/foundation/NSObject.h"
#include "host/foundation/SEL.h"

class CCNode;
class CCScene;
class CCLabelAtlas;
class CCArray;
class EAGLView;
class NSThread;
class NSTimer;
class CADisplayLink;

enum ccDirectorProjection : int {
    kCCProjection2D = 0,
    kCCProjection3D = 1,
    kCCProjectionCustom = 2,
    kCCProjectionDefault = kCCProjection3D,
};

enum ccDeviceOrientation : int {
    kCCDeviceOrientationPortrait = 1,
    kCCDeviceOrientationPortraitUpsideDown = 2,
    kCCDeviceOrientationLandscapeLeft = 3,
    kCCDeviceOrientationLandscapeRight = 4,
};
inline constexpr int kCCOrientationPortrait = 1;
inline constexpr int kCCOrientationPortraitUpsideDown = 2;
inline constexpr int kCCOrientationLandscapeLeft = 3;
inline constexpr int kCCOrientationLandscapeRight = 4;

enum CCDirectorLoopType : int {
    kCCDirectorLoopTimer = 0,
    kCCDirectorLoopFast = 1,
    kCCDirectorLoopFastThreaded = 2,
    kCCDirectorLoopDisplayLink = 3,
};
inline constexpr int CCDirectorTypeDefault = kCCDirectorLoopTimer;

// Answers updateProjection for the custom projection.
class CCProjectionProtocol {
public:
    virtual ~CCProjectionProtocol() = default;
    virtual void updateProjection() = 0;
};

class CCDirector : public NSObject {
public:
    // The one director; made on first use as a CCDirectorTimer.
    static CCDirector* sharedDirector();
    // The director if one exists, without making one.
    static CCDirector* existingDirector();
    // Makes a director of class T when none exists yet; answers the one in force.
    template <class T>
    static CCDirector* sharedDirectorOf();
    static bool setDirectorType(int type);

    // Out of line: the owned fields' types are complete only in the source.
    CCDirector();
    virtual bool init();

    // Frame.
    virtual void drawScene() {}
    void calculateDeltaTime();
    void purgeCachedData();
    virtual void setGLDefaultValues();
    void showFPS();
    void showProfilers() {}

    // Projection and GL state.
    int projection() const { return projection_; }
    virtual void setProjection(int projection) { (void)projection; }
    float getZEye() const;
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);
    NSObject* projectionDelegate() const { return projectionDelegate_; }
    // Owned; the object must also be a CCProjectionProtocol to be called.
    void setProjectionDelegate(NSObject* delegate);

    // View and geometry.
    EAGLView* openGLView() const { return openGLView_; }
    virtual void setOpenGLView(EAGLView* view);
    virtual CGPoint convertToGL(CGPoint p) const {
        (void)p;
        return CGPointZero;
    }
    virtual CGPoint convertToUI(CGPoint p) const {
        (void)p;
        return CGPointZero;
    }
    virtual CGSize winSize() const { return winSizeInPoints_; }
    virtual CGSize winSizeInPixels() const { return winSizeInPixels_; }
    CGSize displaySizeInPixels() const { return winSizeInPixels_; }
    virtual void reshapeProjection(CGSize newWindowSize);

    // Scenes. Switches take effect at the start of the next frame; end at once.
    void runWithScene(CCScene* scene);
    void replaceScene(CCScene* scene);
    void pushScene(CCScene* scene);
    void popScene();
    virtual void end();
    void setNextScene();
    CCScene* runningScene() const { return runningScene_; }
    CCScene* nextScene() const { return nextScene_; }
    unsigned sceneStackCount() const;
    bool sendCleanupToScene() const { return sendCleanupToScene_; }
    CCNode* notificationNode() const { return notificationNode_; }
    void setNotificationNode(CCNode* node);

    // Loop.
    void pause();
    void resume();
    bool isPaused() const { return isPaused_; }
    virtual void startAnimation() {}
    virtual void stopAnimation() {}
    virtual void setAnimationInterval(double interval) { (void)interval; }
    double animationInterval() const { return animationInterval_; }
    bool displayFPS() const { return displayFPS_; }
    void setDisplayFPS(bool on) { displayFPS_ = on; }
    bool nextDeltaTimeZero() const { return nextDeltaTimeZero_; }
    void setNextDeltaTimeZero(bool on) { nextDeltaTimeZero_ = on; }
    uint32_t frames() const { return frames_; }
    ccTime deltaTime() const { return dt; }
    float frameRate() const { return frameRate_; }
    NSThread* runningThread() const { return runningThread_; }

    std::string description() const override;

protected:
    ~CCDirector() override;
    static CCDirector*& sharedSlot();
    // For a loop class's startAnimation: true (having logged) when a source already runs.
    bool startWhileRunning(bool running);
    // Touch dispatch on: a plain scene runs, no transition plays.
    static void touchesBack();

    Ref<EAGLView> openGLView_;
    double animationInterval_ = 0;
    double oldAnimationInterval_ = 0;
    bool displayFPS_ = false;
    uint32_t frames_ = 0;
    ccTime accumDt_ = 0;
    ccTime frameRate_ = 0;
    Ref<CCLabelAtlas> FPSLabel_;
    // Read by the threaded director's loop thread.
    std::atomic<bool> isPaused_ = false;
    Ref<CCScene> runningScene_;
    Ref<CCNode> notificationNode_;
    CCScene* nextScene_ = nullptr;
    bool sendCleanupToScene_ = false;
    Ref<CCArray> scenesStack_;
    struct timeval lastUpdate_ = {0, 0};
    ccTime dt = 0;
    bool nextDeltaTimeZero_ = false;
    int projection_ = kCCProjectionDefault;
    Ref<NSObject> projectionDelegate_;
    CGSize winSizeInPoints_;
    CGSize winSizeInPixels_;
    NSThread* runningThread_ = nullptr;
    // The scene a switch is sending onExit (and cleanup); an end asked
    // meanwhile leaves both to the switch, which cleans the scene up.
    CCScene* exitingScene_ = nullptr;
    bool exitingSceneEnded_ = false;
};

class CCDirectorIOS : public CCDirector {
public:
    CCDirectorIOS();
    bool init() override;
    void drawScene() override;
    void setProjection(int projection) override;
    void setOpenGLView(EAGLView* view) override;
    float contentScaleFactor() const;
    void setContentScaleFactor(float factor);
    void updateContentScaleFactor();
    bool enableRetinaDisplay(bool enabled);
    void reshapeProjection(CGSize newWindowSize) override;
    CGPoint convertToGL(CGPoint p) const override;
    CGPoint convertToUI(CGPoint p) const override;
    CGSize winSize() const override;
    CGSize winSizeInPixels() const override;
    int deviceOrientation() const { return deviceOrientation_; }
    void setDeviceOrientation(int orientation);
    void applyOrientation();
    bool isContentScaleSupported() const { return isContentScaleSupported_; }
    void end() override;

protected:
    int deviceOrientation_ = kCCDeviceOrientationPortrait;
    bool isContentScaleSupported_ = false;
};

// Frames from a repeating run-loop timer at the frame interval.
class CCDirectorTimer : public CCDirectorIOS {
public:
    CCDirectorTimer();
    static CCDirector* sharedDirector();
    void startAnimation() override;
    void mainLoop(NSTimer* timer);
    void stopAnimation() override;
    void setAnimationInterval(double interval) override;

protected:
    ~CCDirectorTimer() override;
    NSTimer* animationTimer_ = nullptr;  // the run loop holds it
};

// Its own loop on the main thread, draining the run loop between frames.
class CCDirectorFast : public CCDirectorIOS {
public:
    CCDirectorFast();
    static CCDirector* sharedDirector();
    bool init() override;
    void startAnimation() override;
    void mainLoop();
    void stopAnimation() override;
    void setAnimationInterval(double interval) override;
    bool isRunning() const { return isRunning_; }

protected:
    bool isRunning_ = false;
    // Inside mainLoop: a start asked there keeps that loop.
    bool inLoop_ = false;
};

// A loop thread that asks the main thread to draw each frame and waits.
class CCDirectorFastThreaded : public CCDirectorIOS {
public:
    CCDirectorFastThreaded();
    static CCDirector* sharedDirector();
    bool init() override;
    void startAnimation() override;
    void stopAnimation() override;
    void setAnimationInterval(double interval) override;
    bool isRunning() const;
    bool hasLoopThread() const;

protected:
    ~CCDirectorFastThreaded() override;
    struct Loop;
    void mainLoop(Loop* loop);
    Loop* loop_ = nullptr;
};

// Frames from the display link, every floor(interval * 60) refreshes.
class CCDirectorDisplayLink : public CCDirectorIOS {
public:
    CCDirectorDisplayLink();
    static CCDirector* sharedDirector();
    void setAnimationInterval(double interval) override;
    void startAnimation() override;
    void mainLoop(CADisplayLink* sender);
    void stopAnimation() override;
    CADisplayLink* displayLink() const { return displayLink_; }

protected:
    ~CCDirectorDisplayLink() override;
    CADisplayLink* displayLink_ = nullptr;  // the run loop holds it
};
