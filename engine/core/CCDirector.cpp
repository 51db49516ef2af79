#include "engine/core/CCDirector.h"

#include <GLES/gl.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/actions/CCActionManager.h"
#include "engine/core/CCArray.h"
#include "engine/core/CCNode.h"
#include "engine/core/CCScene.h"
#include "engine/core/CCScheduler.h"
#include "engine/core/CCTouchDispatcher.h"
#include "engine/labels/CCLabelAtlas.h"
#include "engine/labels/CCLabelBMFont.h"
#include "engine/platform/EAGLView.h"
#include "engine/platform/glu.h"
#include "engine/sprites/CCAnimationCache.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/textures/CCTexture2D.h"
#include "engine/textures/CCTextureCache.h"
#include "host/foundation/NSDate.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSRunLoop.h"
#include "host/foundation/NSThread.h"
#include "host/foundation/NSTimer.h"
#include "host/quartz/CADisplayLink.h"
#include "host/uikit/UIDevice.h"
#include "host/uikit/UIScreen.h"

float __ccContentScaleFactor = 1.0f;

namespace {

CCDirector* gSharedDirector = nullptr;

// Drops the shared caches, scheduler and action manager; each is made afresh on next use.
void purgeSharedObjects() {
    CCLabelBMFont::purgeCachedData();
    CCAnimationCache::purgeSharedAnimationCache();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCScheduler::purgeSharedScheduler();
    CCActionManager::purgeSharedManager();
    CCTextureCache::purgeSharedTextureCache();
}

}  // namespace

// ---------------------------------------------------------------------------
// CCDirector

CCDirector*& CCDirector::sharedSlot() { return gSharedDirector; }

template <class T>
CCDirector* CCDirector::sharedDirectorOf() {
    if (!gSharedDirector) {
        T* d = new T();
        gSharedDirector = d;  // set before init so code reached from init sees it
        if (!d->init()) {
            gSharedDirector = nullptr;
            d->release();
        }
    }
    return gSharedDirector;
}

CCDirector* CCDirectorTimer::sharedDirector() { return sharedDirectorOf<CCDirectorTimer>(); }
CCDirector* CCDirectorFast::sharedDirector() { return sharedDirectorOf<CCDirectorFast>(); }
CCDirector* CCDirectorFastThreaded::sharedDirector() { return sharedDirectorOf<CCDirectorFastThreaded>(); }
CCDirector* CCDirectorDisplayLink::sharedDirector() { return sharedDirectorOf<CCDirectorDisplayLink>(); }

CCDirector* CCDirector::sharedDirector() { return sharedDirectorOf<CCDirectorTimer>(); }

CCDirector::CCDirector() = default;
CCDirectorIOS::CCDirectorIOS() = default;
CCDirectorTimer::CCDirectorTimer() = default;
CCDirectorFast::CCDirectorFast() = default;
CCDirectorFastThreaded::CCDirectorFastThreaded() = default;
CCDirectorDisplayLink::CCDirectorDisplayLink() = default;

CCDirector* CCDirector::existingDirector() { return gSharedDirector; }

bool CCDirector::setDirectorType(int type) {
    switch (type) {
        case kCCDirectorLoopTimer: CCDirectorTimer::sharedDirector(); return true;
        case kCCDirectorLoopFast: CCDirectorFast::sharedDirector(); return true;
        case kCCDirectorLoopFastThreaded: CCDirectorFastThreaded::sharedDirector(); return true;
        case kCCDirectorLoopDisplayLink:
            if (lqCompareVersions(UIDevice::currentDevice()->systemVersion(), "3.1") < 0) return false;
            CCDirectorDisplayLink::sharedDirector();
            return true;
        default: return true;
    }
}

bool CCDirector::init() {
    // No view yet: sizes stay (0, 0) until one is set.
    runningScene_ = nullptr;
    notificationNode_ = nullptr;
    oldAnimationInterval_ = animationInterval_ = 1.0 / 60;
    scenesStack_ = Ref<CCArray>::adopt(CCArray::alloc_initWithCapacity(10));
    projection_ = kCCProjectionDefault;
    projectionDelegate_ = nullptr;
    displayFPS_ = false;
    frames_ = 0;
    isPaused_ = false;
    runningThread_ = NSThread::currentThread();
    winSizeInPoints_ = winSizeInPixels_ = CGSizeZero;
    return true;
}

CCDirector::~CCDirector() {
    if (gSharedDirector == this) gSharedDirector = nullptr;
}

std::string CCDirector::description() const {
    std::string base = NSObject::description();
    base.pop_back();
    return base + lqFormat(" | interval = %.4f, paused = %d, scenes = %u>", animationInterval_, isPaused_.load(),
                           sceneStackCount());
}

void CCDirector::setGLDefaultValues() {
    setAlphaBlending(true);
    setDepthTest(true);
    setProjection(projection_);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    if (!FPSLabel_) {
        CCPixelFormatCode format = CCTexture2D::defaultAlphaPixelFormat();
        CCTexture2D::setDefaultAlphaPixelFormat(kCCPixelFormatRGBA4444);
        FPSLabel_ = CCLabelAtlas::labelWithString("00.0", "fps_images.png", 16, 24, '.');
        CCTexture2D::setDefaultAlphaPixelFormat(format);
    }
}

void CCDirector::calculateDeltaTime() {
    struct timeval now;
    if (lqGetTimeOfDay(&now) != 0) {
        NSLog("Director: the time of day could not be read");
        dt = 0;
        return;
    }
    if (nextDeltaTimeZero_) {
        dt = 0;
        nextDeltaTimeZero_ = false;
    } else {
        dt = static_cast<float>(now.tv_sec - lastUpdate_.tv_sec) +
             static_cast<float>(now.tv_usec - lastUpdate_.tv_usec) / 1000000.0f;
        if (dt < 0) dt = 0;
    }
    lastUpdate_ = now;
}

void CCDirector::purgeCachedData() {
    CCLabelBMFont::purgeCachedData();
    CCTextureCache::sharedTextureCache()->removeUnusedTextures();
}

float CCDirector::getZEye() const { return winSizeInPixels_.height / 1.1566f; }

void CCDirector::setAlphaBlending(bool on) {
    if (on) {
        glEnable(GL_BLEND);
        glBlendFunc(CC_BLEND_SRC, CC_BLEND_DST);
    } else {
        glDisable(GL_BLEND);
    }
}

void CCDirector::setDepthTest(bool on) {
    if (on) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

void CCDirector::setProjectionDelegate(NSObject* delegate) { projectionDelegate_ = delegate; }

void CCDirector::setOpenGLView(EAGLView* view) {
    if (view == openGLView_.get()) return;
    openGLView_ = view;
    winSizeInPoints_ = view ? view->bounds().size : CGSizeZero;
    winSizeInPixels_ = winSizeInPoints_;
    setGLDefaultValues();
}

void CCDirector::reshapeProjection(CGSize newWindowSize) {
    winSizeInPoints_ = winSizeInPixels_ = newWindowSize;
    setProjection(projection_);
}

unsigned CCDirector::sceneStackCount() const { return scenesStack_ ? scenesStack_->count() : 0; }

void CCDirector::runWithScene(CCScene* scene) {
    if (!scene) {
        NSLog("Director: runWithScene refused: no scene");
        return;
    }
    pushScene(scene);
    startAnimation();
}

void CCDirector::replaceScene(CCScene* scene) {
    if (!scene) {
        NSLog("Director: replaceScene refused: no scene");
        return;
    }
    unsigned n = scenesStack_->count();
    // With nothing to replace, the scene is simply pushed (the slot arithmetic
    // below would otherwise run off the front of the stack).
    if (n == 0) {
        pushScene(scene);
        return;
    }
    sendCleanupToScene_ = true;
    scene->retain();  // the stack's slot is freed before the new scene goes in
    scenesStack_->removeObjectAtIndex(n - 1);
    scenesStack_->insertObject(scene, n - 1);
    scene->release();
    nextScene_ = scene;
}

void CCDirector::pushScene(CCScene* scene) {
    if (!scene) {
        NSLog("Director: pushScene refused: no scene");
        return;
    }
    sendCleanupToScene_ = false;
    scenesStack_->addObject(scene);
    nextScene_ = scene;
}

void CCDirector::popScene() {
    if (scenesStack_->count() == 0) {
        NSLog("Director: popScene refused: the scene stack is empty");
        return;
    }
    scenesStack_->removeLastObject();
    unsigned c = scenesStack_->count();
    if (c == 0) {
        end();
    } else {
        sendCleanupToScene_ = true;
        nextScene_ = static_cast<CCScene*>(scenesStack_->objectAtIndex(c - 1));
    }
}

// The same inside a frame as between frames: what is asked after it belongs
// to the next run. Only the freeing of what the frame still walks waits for
// the walk: the frame holds the scene it visits, the scheduler holds itself
// through its tick and the action manager is held by the scheduler.
void CCDirector::end() {
    // Out of the director first: a scene asked for during its exit, or an
    // end asked again, must not meet it.
    Ref<CCScene> running = std::move(runningScene_);
    nextScene_ = nullptr;
    if (running && running.get() == exitingScene_) {
        exitingSceneEnded_ = true;  // the switch under way finishes its exit
    } else if (running) {
        running->onExit();
        running->cleanup();
    }
    running = nullptr;
    scenesStack_->removeAllObjects();
    stopAnimation();
    FPSLabel_ = nullptr;
    projectionDelegate_ = nullptr;
    purgeSharedObjects();
    openGLView_ = nullptr;
}

void CCDirector::setNextScene() {
    // Asked back to the scene that runs (a push and a pop, a replace with
    // itself): nothing to switch. Exiting and cleaning it up would drop its
    // schedules and actions.
    if (nextScene_ == runningScene_) {
        nextScene_ = nullptr;
        // A transition asked for and dropped again took touches away.
        if (runningScene_ && !runningScene_->isTransitionScene()) touchesBack();
        return;
    }
    // Held: a scene asked for while the old one exits may drop it from the stack.
    Ref<CCScene> next = nextScene_;
    // A transition takes over the exit of the scene it was made over; any
    // other scene it replaces (one pushed over it and popped) exits here.
    if (runningScene_ && !(next && next->takesOverExitOf(runningScene_))) {
        Ref<CCScene> old = runningScene_;
        // The switch under way decides; a request made during the exit does
        // not clean up a scene it leaves on the stack.
        bool cleanupOld = sendCleanupToScene_;
        exitingScene_ = old.get();
        exitingSceneEnded_ = false;
        // A scene that runs already (the one a transition hands over to, or
        // goes back to) is the running scene from here: what its callbacks
        // ask during the exit (its entry finishing) starts from it, and an
        // end exits it.
        if (next && next->isRunning()) runningScene_ = next;
        {
            // Cleared however the exit is left: a callback may throw to the
            // caller. Held through the cleanup too: the running scene may
            // still be this one, and an end asked there must not exit it again.
            struct Exiting {
                CCScene*& scene;
                ~Exiting() { scene = nullptr; }
            } exiting{exitingScene_};
            old->onExit();
            // An end asked during the exit gave the scene up: it is cleaned up too.
            if (exitingSceneEnded_) cleanupOld = true;
            if (cleanupOld) old->cleanup();
        }
        if (nextScene_ != next) {
            // Asked by the scene that runs on: it leaves at the next frame's
            // switch, as from any callback of its entry.
            if (next && next->isRunning() && runningScene_ == next) return;
            // Otherwise that request is the last one: its scene runs instead.
            next = nextScene_;
        }
    }
    runningScene_ = next;
    nextScene_ = nullptr;
    // Before the entry, which may make a transition that takes them away
    // again: a transition superseded before it ran takes no part in the run.
    if (next && !next->isTransitionScene()) touchesBack();
    // A transition that hands over has entered its incoming scene already.
    // Any other scene is entered here, whatever ran before it: a scene or a
    // transition switched in while a transition runs must still run.
    if (next && !next->isRunning()) {
        next->enterStage();
        // An end asked during the entry has sent it its exit already.
        if (runningScene_ == next) next->onEnterTransitionDidFinish();
    }
}

void CCDirector::touchesBack() { CCTouchDispatcher::sharedDispatcher()->setDispatchEvents(true); }

bool CCDirector::startWhileRunning(bool running) {
    if (!running) return false;
    // One frame source at a time: the one running carries on.
    NSLog("Director: startAnimation ignored: the frame loop is already running");
    return true;
}

void CCDirector::setNotificationNode(CCNode* node) { notificationNode_ = node; }

void CCDirector::pause() {
    if (isPaused_) return;
    oldAnimationInterval_ = animationInterval_;
    setAnimationInterval(1 / 4.0);
    isPaused_ = true;
}

void CCDirector::resume() {
    if (!isPaused_) return;
    setAnimationInterval(oldAnimationInterval_);
    if (lqGetTimeOfDay(&lastUpdate_) != 0) NSLog("Director: the time of day could not be read");
    isPaused_ = false;
    dt = 0;
}

void CCDirector::showFPS() {
    frames_++;
    accumDt_ += dt;
    if (accumDt_ > 0.1f) {
        frameRate_ = static_cast<float>(frames_) / accumDt_;
        frames_ = 0;
        accumDt_ = 0;
        if (FPSLabel_) FPSLabel_->setString(lqFormat("%.1f", static_cast<double>(frameRate_)));
    }
    // draw, not visit: the label sits at the window's origin, whatever its position.
    if (FPSLabel_) FPSLabel_->draw();
}

// ---------------------------------------------------------------------------
// CCDirectorIOS

bool CCDirectorIOS::init() {
    if (!CCDirector::init()) return false;
    deviceOrientation_ = kCCDeviceOrientationPortrait;
    __ccContentScaleFactor = 1;
    isContentScaleSupported_ = false;
    return true;
}

void CCDirectorIOS::drawScene() {
    calculateDeltaTime();
    if (!isPaused_) CCScheduler::sharedScheduler()->tick(dt);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (nextScene_) setNextScene();
    glPushMatrix();
    applyOrientation();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
    // Keep both alive through their visits: a callback may replace them.
    Ref<CCScene> scene = runningScene_;
    if (scene) scene->visit();
    Ref<CCNode> notification = notificationNode_;
    if (notification) notification->visit();
    if (displayFPS_) showFPS();
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
    if (openGLView_) openGLView_->swapBuffers();
}

void CCDirectorIOS::setProjection(int projection) {
    CGSize size = winSizeInPixels_;
    switch (projection) {
        case kCCProjection2D:
            glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrthof(0, size.width, 0, size.height, -1024 * CC_CONTENT_SCALE_FACTOR(),
                     1024 * CC_CONTENT_SCALE_FACTOR());
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            break;
        case kCCProjection3D: {
            float zeye = getZEye();
            glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            gluPerspective(60, size.width / size.height, 0.5f, 1500.0f);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            gluLookAt(size.width / 2, size.height / 2, zeye, size.width / 2, size.height / 2, 0, 0.0f, 1.0f, 0.0f);
            break;
        }
        case kCCProjectionCustom:
            if (auto* d = dynamic_cast<CCProjectionProtocol*>(projectionDelegate_.get())) d->updateProjection();
            break;
        default: NSLog("Director: unrecognized projection"); break;
    }
    projection_ = projection;
}

void CCDirectorIOS::setOpenGLView(EAGLView* view) {
    if (view == openGLView_.get()) return;
    CCDirector::setOpenGLView(view);
    winSizeInPixels_ =
        CGSizeMake(winSizeInPoints_.width * __ccContentScaleFactor, winSizeInPoints_.height * __ccContentScaleFactor);
    if (__ccContentScaleFactor != 1) updateContentScaleFactor();
    CCTouchDispatcher* dispatcher = CCTouchDispatcher::sharedDispatcher();
    if (view) view->setTouchDelegate(dispatcher);
    dispatcher->setDispatchEvents(true);
}

float CCDirectorIOS::contentScaleFactor() const { return __ccContentScaleFactor; }

void CCDirectorIOS::setContentScaleFactor(float factor) {
    if (factor == __ccContentScaleFactor) return;
    __ccContentScaleFactor = factor;
    winSizeInPixels_ = CGSizeMake(winSizeInPoints_.width * factor, winSizeInPoints_.height * factor);
    if (openGLView_) updateContentScaleFactor();
    setProjection(projection_);
}

void CCDirectorIOS::updateContentScaleFactor() {
    if (openGLView_ && openGLView_->respondsToContentScaleFactor()) {
        openGLView_->setContentScaleFactor(__ccContentScaleFactor);
        isContentScaleSupported_ = true;
    } else {
        NSLog("Director: the view does not take a content scale factor");
    }
}

bool CCDirectorIOS::enableRetinaDisplay(bool enabled) {
    if (enabled && __ccContentScaleFactor == 2) return true;
    if (!enabled && __ccContentScaleFactor == 1) return true;
    if (!openGLView_ || !openGLView_->respondsToContentScaleFactor()) return false;
    if (UIScreen::mainScreen()->scale() == 1.0f) return false;
    setContentScaleFactor(enabled ? 2.0f : 1.0f);
    return true;
}

void CCDirectorIOS::reshapeProjection(CGSize newWindowSize) {
    (void)newWindowSize;
    winSizeInPoints_ = openGLView_ ? openGLView_->bounds().size : CGSizeZero;
    winSizeInPixels_ =
        CGSizeMake(winSizeInPoints_.width * __ccContentScaleFactor, winSizeInPoints_.height * __ccContentScaleFactor);
    setProjection(projection_);
}

CGPoint CCDirectorIOS::convertToGL(CGPoint p) const {
    CGSize s = winSizeInPoints_;
    switch (deviceOrientation_) {
        case kCCDeviceOrientationPortrait: return {p.x, s.height - p.y};
        case kCCDeviceOrientationPortraitUpsideDown: return {s.width - p.x, p.y};
        case kCCDeviceOrientationLandscapeLeft: return {p.y, p.x};
        case kCCDeviceOrientationLandscapeRight: return {s.height - p.y, s.width - p.x};
        default: return CGPointZero;
    }
}

CGPoint CCDirectorIOS::convertToUI(CGPoint p) const {
    CGSize s = winSizeInPoints_;
    switch (deviceOrientation_) {
        case kCCDeviceOrientationPortrait: return {p.x, static_cast<float>(static_cast<int>(s.height - p.y))};
        case kCCDeviceOrientationPortraitUpsideDown: return {static_cast<float>(static_cast<int>(s.width - p.x)), p.y};
        case kCCDeviceOrientationLandscapeLeft: return {p.y, p.x};
        case kCCDeviceOrientationLandscapeRight: return {s.width - p.y, s.height - p.x};
        default: return CGPointZero;
    }
}

CGSize CCDirectorIOS::winSize() const {
    CGSize s = winSizeInPoints_;
    if (deviceOrientation_ == kCCDeviceOrientationLandscapeLeft ||
        deviceOrientation_ == kCCDeviceOrientationLandscapeRight)
        return {s.height, s.width};
    return s;
}

CGSize CCDirectorIOS::winSizeInPixels() const {
    CGSize s = winSize();
    return {s.width * __ccContentScaleFactor, s.height * __ccContentScaleFactor};
}

void CCDirectorIOS::setDeviceOrientation(int orientation) {
    if (orientation == deviceOrientation_) return;
    deviceOrientation_ = orientation;
    // The platform turned its status bar here; a desktop window has none.
    if (orientation < kCCDeviceOrientationPortrait || orientation > kCCDeviceOrientationLandscapeRight)
        NSLog("Director: Unknown device orientation");
}

void CCDirectorIOS::applyOrientation() {
    float w = winSizeInPixels_.width / 2;
    float h = winSizeInPixels_.height / 2;
    switch (deviceOrientation_) {
        case kCCDeviceOrientationPortraitUpsideDown:
            glTranslatef(w, h, 0);
            glRotatef(180, 0, 0, 1);
            glTranslatef(-w, -h, 0);
            break;
        case kCCDeviceOrientationLandscapeLeft:
            glTranslatef(w, h, 0);
            glRotatef(-90, 0, 0, 1);
            glTranslatef(-h, -w, 0);
            break;
        case kCCDeviceOrientationLandscapeRight:
            glTranslatef(w, h, 0);
            glRotatef(90, 0, 0, 1);
            glTranslatef(-h, -w, 0);
            break;
        default: break;
    }
}

void CCDirectorIOS::end() {
    CCTouchDispatcher::sharedDispatcher()->removeAllDelegates();
    CCDirector::end();
}

// ---------------------------------------------------------------------------
// CCDirectorTimer

void CCDirectorTimer::startAnimation() {
    if (startWhileRunning(animationTimer_ != nullptr)) return;
    if (lqGetTimeOfDay(&lastUpdate_) != 0) NSLog("Director: the time of day could not be read");
    animationTimer_ = NSTimer::scheduledTimerWithTimeInterval(animationInterval_, this,
                                                              lq_selector(CCDirectorTimer, mainLoop), nullptr, true);
}

void CCDirectorTimer::mainLoop(NSTimer* timer) {
    (void)timer;
    drawScene();
}

void CCDirectorTimer::stopAnimation() {
    if (animationTimer_) animationTimer_->invalidate();
    animationTimer_ = nullptr;
}

void CCDirectorTimer::setAnimationInterval(double interval) {
    animationInterval_ = interval;
    if (animationTimer_) {
        stopAnimation();
        startAnimation();
    }
}

CCDirectorTimer::~CCDirectorTimer() { stopAnimation(); }

// ---------------------------------------------------------------------------
// CCDirectorDisplayLink

void CCDirectorDisplayLink::setAnimationInterval(double interval) {
    animationInterval_ = interval;
    if (displayLink_) {
        stopAnimation();
        startAnimation();
    }
}

void CCDirectorDisplayLink::startAnimation() {
    if (startWhileRunning(displayLink_ != nullptr)) return;
    if (lqGetTimeOfDay(&lastUpdate_) != 0) NSLog("Director: the time of day could not be read");
    int frameInterval = static_cast<int>(animationInterval_ * 60.0);
    displayLink_ = CADisplayLink::displayLinkWithTarget(this, lq_selector(CCDirectorDisplayLink, mainLoop));
    displayLink_->setFrameInterval(frameInterval);
    displayLink_->addToRunLoop(NSRunLoop::currentRunLoop(), NSDefaultRunLoopMode);
}

void CCDirectorDisplayLink::mainLoop(CADisplayLink* sender) {
    (void)sender;
    drawScene();
}

void CCDirectorDisplayLink::stopAnimation() {
    if (displayLink_) displayLink_->invalidate();
    displayLink_ = nullptr;
}

CCDirectorDisplayLink::~CCDirectorDisplayLink() { stopAnimation(); }

// ---------------------------------------------------------------------------
// CCDirectorFast

bool CCDirectorFast::init() {
    if (!CCDirectorIOS::init()) return false;
    isRunning_ = false;
    return true;
}

void CCDirectorFast::startAnimation() {
    if (lqGetTimeOfDay(&lastUpdate_) != 0) NSLog("Director: the time of day could not be read");
    isRunning_ = true;
    // Asked from the loop's own frame: that loop carries on. Another one,
    // queued, would run nested inside it from its drain of the run loop.
    if (inLoop_) return;
    retain();  // kept alive until the queued loop has run
    lqDispatchAsyncMain([this] {
        mainLoop();
        release();
    });
}

void CCDirectorFast::mainLoop() {
    // Restored however the loop is left: a frame may throw to the caller.
    struct InLoop {
        bool& flag;
        bool was;
        ~InLoop() { flag = was; }
    } inLoop{inLoop_, inLoop_};
    inLoop_ = true;
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    while (isRunning_) {
        while (loop->runMode(NSDefaultRunLoopMode, 0)) {}
        if (!isRunning_) break;
        if (isPaused_) std::this_thread::sleep_for(std::chrono::microseconds(250000));
        drawScene();
        while (loop->runMode(NSDefaultRunLoopMode, 0)) {}
    }
}

void CCDirectorFast::stopAnimation() { isRunning_ = false; }

void CCDirectorFast::setAnimationInterval(double interval) {
    (void)interval;
    NSLog("FastDirectory doesn't support setAnimationInterval, yet");
}

// ---------------------------------------------------------------------------
// CCDirectorFastThreaded
//
// One loop thread at most; stopping cancels and joins it. The thread never
// blocks the main thread: it posts each frame and waits for it with a wait
// that stopAnimation can interrupt, so joining from the main thread is safe.

struct CCDirectorFastThreaded::Loop {
    std::thread thread;
    std::mutex m;
    std::condition_variable cv;
    bool cancelled = false;
    bool running = false;
    uint64_t posted = 0;
    uint64_t done = 0;
};

bool CCDirectorFastThreaded::init() {
    if (!CCDirectorIOS::init()) return false;
    return true;
}

bool CCDirectorFastThreaded::isRunning() const {
    if (!loop_) return false;
    std::lock_guard<std::mutex> lock(loop_->m);
    return loop_->running;
}

bool CCDirectorFastThreaded::hasLoopThread() const { return loop_ != nullptr; }

void CCDirectorFastThreaded::startAnimation() {
    if (lqGetTimeOfDay(&lastUpdate_) != 0) NSLog("Director: the time of day could not be read");
    if (loop_) {
        std::lock_guard<std::mutex> lock(loop_->m);
        loop_->running = true;
        return;
    }
    loop_ = new Loop();
    loop_->running = true;
    Loop* loop = loop_;
    loop_->thread = std::thread([this, loop] { mainLoop(loop); });
}

void CCDirectorFastThreaded::mainLoop(Loop* loop) {
    std::unique_lock<std::mutex> lock(loop->m);
    while (!loop->cancelled) {
        if (loop->running) {
            uint64_t ticket = ++loop->posted;
            lock.unlock();
            lqDispatchAsyncMain([this, loop, ticket] {
                bool draw;
                {
                    std::lock_guard<std::mutex> g(loop->m);
                    draw = !loop->cancelled && loop->running;
                }
                if (draw) drawScene();
                std::lock_guard<std::mutex> g(loop->m);
                loop->done = ticket;
                loop->cv.notify_all();
            });
            lock.lock();
            loop->cv.wait(lock, [&] { return loop->cancelled || loop->done >= ticket; });
        }
        if (loop->cancelled) break;
        if (isPaused_ || !loop->running)
            loop->cv.wait_for(lock, std::chrono::microseconds(250000), [&] { return loop->cancelled; });
    }
}

void CCDirectorFastThreaded::stopAnimation() {
    if (!loop_) return;
    {
        std::lock_guard<std::mutex> lock(loop_->m);
        loop_->cancelled = true;
        loop_->running = false;
        loop_->cv.notify_all();
    }
    if (loop_->thread.joinable()) loop_->thread.join();
    // A frame posted before the stop may still sit in the main queue; it holds
    // the loop record, so the record is freed from the queue after it.
    Loop* loop = loop_;
    loop_ = nullptr;
    lqDispatchAsyncMain([loop] { delete loop; });
}

void CCDirectorFastThreaded::setAnimationInterval(double interval) {
    (void)interval;
    NSLog("FastDirector doesn't support setAnimationInterval, yet");
}

CCDirectorFastThreaded::~CCDirectorFastThreaded() { stopAnimation(); }
