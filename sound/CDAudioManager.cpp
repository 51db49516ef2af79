#include "sound/CDAudioManager.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <mutex>

#include "host/audio/lqAudioOutput.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/lqResources.h"
#include "sound/CDOpenALSupport.h"
#include "sound/CDSoundEngine.h"
#include "sound/CDSystemLock.h"
#include "sound/SimpleAudioEngine.h"

namespace {

// The lock on the CDAudioManager class object, taken after the system lock.
std::recursive_mutex gClassLock;
bool configured = false;
int configuredMode = CDAudioManagerModeEffectsPlusMusicIfNoOtherAudio;
CDAudioManager* sharedAudioManager = nullptr;
std::atomic<int> managerState{CDAudioManagerStateUninitialised};
// The asynchronous start still to make the manager (0: none). An end, or the
// manager made by other means first, takes it back, so that a start still
// queued makes nothing after an end.
uint64_t pendingStart = 0;
uint64_t lastStart = 0;
void (*endHandler)(CDAudioManager* ended) = nullptr;

constexpr int kResumeRetries = 10;
constexpr NSTimeInterval kResumeRetryInterval = 0.5;

}  // namespace

// ---- CDLongAudioSource ----

bool CDLongAudioSource::init() {
    state_ = CDLongAudioSourceStateInitial;
    volume_ = 1.0f;
    mute_ = false;
    enabled_ = true;
    return true;
}

// Its player's reference to it went null at its last release.
CDLongAudioSource::~CDLongAudioSource() = default;

void CDLongAudioSource::load(const std::string& filePath) {
    CDSystemLock system;
    if (ended_) return;  // a new player would open the output again
    bool opened = false;
    if (state_ == CDLongAudioSourceStateLoaded && filePath == audioSourceFilePath_) {
        pause();
        rewind();
    } else {
        if (state_ == CDLongAudioSourceStateLoaded) {
            audioSourceFilePath_.clear();
            if (audioSourcePlayer_) audioSourcePlayer_->setDelegate(nullptr);
            audioSourcePlayer_ = nullptr;
        }
        audioSourceFilePath_ = filePath;
        const std::string path = CDUtilities::fullPathFromRelativePath(filePath);
        int error = 0;
        AVAudioPlayer* player =
            lqAllocInit<AVAudioPlayer>([&](AVAudioPlayer* p) { return p->initWithContentsOfURL(path, &error); });
        audioSourcePlayer_ = Ref<AVAudioPlayer>::adopt(player);
        // A missing file was named where its path was resolved.
        if (error == AVAudioPlayerErrorUnsupportedFile)
            lqReportDamagedResource(path, "not a sound file that can be decoded");
        else if (error == AVAudioPlayerErrorUnsupportedFormat) lqReportDamagedResource(path, "more than two channels");
        opened = player && error == 0;
    }
    if (audioSourcePlayer_) {
        // Before the player prepares, so what it decodes ahead already follows the count.
        // A muted channel stays silent with its new file.
        audioSourcePlayer_->setVolume(mute_ ? 0.0f : volume_);
        audioSourcePlayer_->setNumberOfLoops(numberOfLoops_);
    }
    if (opened) {
        audioSourcePlayer_->prepareToPlay();
        audioSourcePlayer_->setDelegate(this);
        // Told once no sound lock is held: it may end the system.
        CDSystemLock::afterward([self = Ref<CDLongAudioSource>(this)] {
            if (self->ended_) return;
            if (auto d = self->delegate_.lock()) d->cdAudioSourceFileDidChange(self.get());
        });
    }
    state_ = CDLongAudioSourceStateLoaded;
}

// Its manager ended: whoever still holds the channel must not be heard beside
// the next system, nor keep the players' device and feeding thread open.
void CDLongAudioSource::endForGood() {
    CDSystemLock system;
    ended_ = true;
    stop();
    if (audioSourcePlayer_) audioSourcePlayer_->setDelegate(nullptr);
    audioSourcePlayer_ = nullptr;
}

void CDLongAudioSource::play() {
    CDSystemLock system;
    if (!enabled_ || ended_) return;
    systemPaused = false;
    if (audioSourcePlayer_) audioSourcePlayer_->play();
}

void CDLongAudioSource::stop() {
    CDSystemLock system;
    if (audioSourcePlayer_) audioSourcePlayer_->stop();
}

void CDLongAudioSource::pause() {
    CDSystemLock system;
    if (audioSourcePlayer_) audioSourcePlayer_->pause();
}

void CDLongAudioSource::rewind() {
    CDSystemLock system;
    if (audioSourcePlayer_) audioSourcePlayer_->setCurrentTime(0);
}

void CDLongAudioSource::resume() {
    CDSystemLock system;
    if (audioSourcePlayer_ && !ended_) audioSourcePlayer_->play();
}

bool CDLongAudioSource::isPlaying() const {
    CDSystemLock system;
    if (state_ == CDLongAudioSourceStateInitial || !audioSourcePlayer_) return false;
    return audioSourcePlayer_->isPlaying();
}

void CDLongAudioSource::setVolume(float volume) {
    CDSystemLock system;
    if (!CDGainAccepted(volume)) return;
    volume_ = volume;
    if (state_ == CDLongAudioSourceStateLoaded && !mute_ && audioSourcePlayer_) audioSourcePlayer_->setVolume(volume);
}

void CDLongAudioSource::setNumberOfLoops(int loops) {
    CDSystemLock system;
    if (audioSourcePlayer_) audioSourcePlayer_->setNumberOfLoops(loops);
    numberOfLoops_ = loops;
}

void CDLongAudioSource::setMute(bool mute) {
    CDSystemLock system;
    if (mute == mute_) return;
    if (audioSourcePlayer_) audioSourcePlayer_->setVolume(mute ? 0.0f : volume_);
    mute_ = mute;
}

void CDLongAudioSource::setEnabled(bool enabled) {
    CDSystemLock system;
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!enabled) {
        pause();
        rewind();
    }
}

void CDLongAudioSource::audioPlayerDidFinishPlaying(AVAudioPlayer* player, bool successfully) {
    (void)player;
    (void)successfully;
    // Held through the call: another thread may end the manager meanwhile.
    if (auto d = delegate_.lock()) d->cdAudioSourceDidFinishPlaying(this);
}

void CDLongAudioSource::audioPlayerBeginInterruption(AVAudioPlayer* player) { (void)player; }

void CDLongAudioSource::audioPlayerEndInterruption(AVAudioPlayer* player) {
    CDSystemLock system;
    if (!player || ended_) return;
    if (backgroundMusic_) {
        // Asked of the manager that exists; none is made for it. No end can
        // free it while the system lock is held.
        std::lock_guard<std::recursive_mutex> lock(gClassLock);
        if (!sharedAudioManager || !sharedAudioManager->willPlayBackgroundMusic()) return;
    }
    player->play();
}

// ---- CDAudioManager: the shared manager ----

namespace {

// Makes the shared manager when there is none; the class lock is held.
// Answers whether it made one: its notice is then the caller's to post, once
// it holds no lock.
bool makeSharedManagerLocked() {
    if (sharedAudioManager) return false;
    if (!configured) configuredMode = CDAudioManagerModeEffectsPlusMusicIfNoOtherAudio;
    auto* manager = new CDAudioManager();
    manager->init(configuredMode);
    sharedAudioManager = manager;
    managerState = CDAudioManagerStateInitialised;
    pendingStart = 0;  // a start still queued finds it made
    return true;
}

}  // namespace

CDAudioManager* CDAudioManager::sharedManager() {
    bool made = false;
    Ref<CDAudioManager> manager = lqSharedManagerUnannounced(&made);
    if (!made) return manager.get();
    lqPostInitialised();
    {
        std::lock_guard<std::recursive_mutex> lock(gClassLock);
        if (sharedAudioManager) return sharedAudioManager;  // this one, or one made since
    }
    // Ended meanwhile (by an observer of the notice, say): the ended one, whose calls do nothing.
    return lqAutorelease(lqRetain(manager.get()));
}

Ref<CDAudioManager> CDAudioManager::lqSharedManagerUnannounced(bool* made) {
    CDSystemLock system;  // nothing may end or use a system while one is made
    std::lock_guard<std::recursive_mutex> lock(gClassLock);
    *made = makeSharedManagerLocked();
    return Ref<CDAudioManager>(sharedAudioManager);
}

void CDAudioManager::lqPostInitialised() {
    NSNotificationCenter::defaultCenter()->postNotificationName(kCDN_AudioManagerInitialised, nullptr);
}

int CDAudioManager::sharedManagerState() { return managerState.load(); }

void CDAudioManager::initAsynchronously(int mode) {
    std::lock_guard<std::recursive_mutex> lock(gClassLock);
    if (managerState.load() != CDAudioManagerStateUninitialised) return;
    managerState = CDAudioManagerStateInitialising;
    configure(mode);
    pendingStart = ++lastStart;
    Ref<NSOperationQueue> queue = Ref<NSOperationQueue>::adopt(new NSOperationQueue());
    Ref<CDAsynchInitialiser> op = Ref<CDAsynchInitialiser>::adopt(new CDAsynchInitialiser());
    op->start_ = pendingStart;
    queue->addOperation(op);
}

void CDAudioManager::configure(int mode) {
    std::lock_guard<std::recursive_mutex> lock(gClassLock);
    configuredMode = mode;
    configured = true;
}

void CDAudioManager::end() {
    // Whatever the system is doing on another thread finishes first; whatever
    // comes after finds it ended.
    CDSystemLock system;
    CDAudioManager* manager;
    void (*handler)(CDAudioManager*);
    {
        std::lock_guard<std::recursive_mutex> lock(gClassLock);
        manager = sharedAudioManager;
        sharedAudioManager = nullptr;
        handler = endHandler;
        // A start still queued is called off: nothing was made, and nothing is
        // to be made after the end. Another start may be asked again.
        if (pendingStart) {
            pendingStart = 0;
            managerState = CDAudioManagerStateUninitialised;
        }
    }
    if (manager && handler) handler(manager);
    // Also when something else keeps the manager, its engine or a channel alive.
    if (manager) manager->endForGood();
    lqRelease(manager);
}

void CDAudioManager::lqSetEndHandler(void (*handler)(CDAudioManager* ended)) {
    std::lock_guard<std::recursive_mutex> lock(gClassLock);
    endHandler = handler;
}

void CDAsynchInitialiser::main() {
    NSOperation::main();
    {
        CDSystemLock system;
        std::lock_guard<std::recursive_mutex> lock(gClassLock);
        // Called off by an end, or made already (perhaps ended since): nothing to make.
        if (start_ != pendingStart || !makeSharedManagerLocked()) return;
    }
    CDAudioManager::lqPostInitialised();
}

// ---- CDAudioManager: set-up and teardown ----

bool CDAudioManager::init(int mode) {
    CDSystemLock system;
    AVAudioSession::sharedInstance()->setDelegate(this);
    _mode = mode;
    backgroundMusicCompletionSelector = SEL();
    backgroundMusicCompletionListener = nullptr;
    _isObservingAppEvents = false;
    _mute = false;
    _resigned = false;
    _interrupted = false;
    enabled_ = true;
    setMode(mode);  // the category is in place before OpenAL starts

    auto* engine = new CDSoundEngine();
    engine->init();
    soundEngine_ = Ref<CDSoundEngine>::adopt(engine);
    auto* buffers = new CDBufferManager();
    buffers->initWithEngine(engine);
    bufferManager_ = Ref<CDBufferManager>::adopt(buffers);

    audioSourceChannels = Ref<NSMutableArrayOf<CDLongAudioSource>>::adopt(new NSMutableArrayOf<CDLongAudioSource>());
    for (int i = 0; i < 2; ++i) {
        auto* channel = new CDLongAudioSource();
        channel->init();
        channel->setBackgroundMusic(i == CDAudioSourceChannelMusic);
        audioSourceChannels->addObject(channel);
        channel->release();
    }
    backgroundMusic_ = audioSourceChannels->objectAtIndex(CDAudioSourceChannelMusic);
    backgroundMusic_->setDelegate(this);
    NSNotificationCenter::defaultCenter()->addObserver(this, lq_selector(CDAudioManager, badAlContextHandler),
                                                       kCDN_BadAlContext, nullptr);
    return true;
}

// The teardown, done by the end and only there: whoever still holds the
// manager, its engine or a channel then reaches nothing of the next system
// (no notice reaches it, no channel plays, the engine is ended), and letting
// go of it later cannot undo the next system's session.
void CDAudioManager::endForGood() {
    CDSystemLock system;
    ended_ = true;
    if (audioSourceChannels)
        for (CDLongAudioSource* c : *audioSourceChannels) c->endForGood();
    if (soundEngine_) soundEngine_->lqShutDown();
    if (bufferManager_) bufferManager_->initWithEngine(nullptr);
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    // The session's interruptions are the next system's too.
    AVAudioSession* session = AVAudioSession::sharedInstance();
    if (session->delegate() == this) session->setDelegate(nullptr);
    audioSessionSetActive(false);
}

// Only what is this manager's own: the end did the rest.
CDAudioManager::~CDAudioManager() {
    bufferManager_ = nullptr;
    soundEngine_ = nullptr;
    NSNotificationCenter::defaultCenter()->removeObserver(this);  // none left after an end
    // The session's and the music channel's references to it went null at
    // its last release.
    backgroundMusic_ = nullptr;
    audioSourceChannels = nullptr;
}

// ---- The session ----

bool CDAudioManager::audioSessionSetActive(bool active) {
    CDSystemLock system;
    if (!AVAudioSession::sharedInstance()->setActive(active)) return false;
    _audioSessionActive = active;
    return true;
}

bool CDAudioManager::audioSessionSetCategory(const std::string& category) {
    return AVAudioSession::sharedInstance()->setCategory(category);
}

bool CDAudioManager::isOtherAudioPlaying() { return AVAudioSession::sharedInstance()->otherAudioIsPlaying(); }

bool CDAudioManager::isDeviceMuted() {
    std::string route;
    if (!AVAudioSession::sharedInstance()->currentRoute(&route)) return true;
    return route.empty();
}

void CDAudioManager::setMode(int mode) {
    CDSystemLock system;
    _mode = mode;
    const char* category;
    bool music;
    switch (mode) {
        case CDAudioManagerModeEffectsOnly:
            category = AVAudioSessionCategoryAmbient;
            music = false;
            break;
        case CDAudioManagerModeEffectsPlusMusic:
            category = AVAudioSessionCategorySoloAmbient;
            music = true;
            break;
        case CDAudioManagerModeMediaPlayback:
            category = AVAudioSessionCategoryPlayback;
            music = true;
            break;
        case CDAudioManagerModePlayAndRecord:
            category = AVAudioSessionCategoryPlayAndRecord;
            music = true;
            break;
        default:  // mode 2 and anything unknown
            if (isOtherAudioPlaying()) {
                category = AVAudioSessionCategoryAmbient;
                music = false;
            } else {
                category = AVAudioSessionCategorySoloAmbient;
                music = true;
            }
            break;
    }
    willPlayBackgroundMusic_ = music;
    _audioSessionCategory = category;
    audioSessionSetCategory(category);
}

// A play nobody could hear (no context current, or the output suspended):
// an interruption still on is taken as over, as its end may never come.
void CDAudioManager::badAlContextHandler() { audioSessionResumed(); }

void CDAudioManager::beginInterruption() { audioSessionInterrupted(); }

void CDAudioManager::endInterruption() { audioSessionResumed(); }

void CDAudioManager::endInterruptionWithFlags(unsigned flags) {
    if (flags == AVAudioSessionInterruptionFlags_ShouldResume) audioSessionResumed();
}

void CDAudioManager::audioSessionInterrupted() {
    CDSystemLock system;
    // An ended manager's session is the next system's.
    if (_interrupted || ended_) return;
    _interrupted = true;
    audioSessionSetActive(false);
    // Calls made during an interruption: only the effects' output stops. The
    // engine's context stays current, so every call (stops, gains, mute,
    // groups, loads, held sources) takes effect at once, its getters answer
    // it, and it is what is heard when the output resumes.
    if (soundEngine_) soundEngine_->setOutputSuspended(true);
}

void CDAudioManager::audioSessionResumed() {
    CDSystemLock system;
    if (!_interrupted || ended_) return;
    _interrupted = false;
    bool active = audioSessionSetActive(true);
    for (int tries = 0; !active && tries < kResumeRetries; ++tries) {
        lqAudioSleep(kResumeRetryInterval);
        active = audioSessionSetActive(true);
    }
    // Effects work again even when the session stayed inactive.
    if (!alcGetCurrentContext()) {
        alcMakeContextCurrent(soundEngine_ ? soundEngine_->openALContext() : nullptr);
        alGetError();
    }
    if (soundEngine_) soundEngine_->setOutputSuspended(false);
}

// ---- Channels and background music ----

CDLongAudioSource* CDAudioManager::audioSourceForChannel(int channel) {
    if (!audioSourceChannels || channel < 0 || static_cast<NSUInteger>(channel) >= audioSourceChannels->count())
        return nullptr;
    return audioSourceChannels->objectAtIndex(static_cast<NSUInteger>(channel));
}

CDLongAudioSource* CDAudioManager::audioSourceLoad(const std::string& filePath, int channel) {
    CDLongAudioSource* source = audioSourceForChannel(channel);
    if (source) source->load(filePath);
    return source;
}

bool CDAudioManager::isBackgroundMusicPlaying() {
    CDSystemLock system;
    return backgroundMusic_ && backgroundMusic_->isPlaying();
}

void CDAudioManager::setMute(bool mute) {
    CDSystemLock system;
    if (mute == _mute) return;
    _mute = mute;
    if (soundEngine_) soundEngine_->setMute(mute);
    if (audioSourceChannels)
        for (CDLongAudioSource* c : *audioSourceChannels) c->setMute(mute);
}

void CDAudioManager::setEnabled(bool enabled) {
    CDSystemLock system;
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (soundEngine_) soundEngine_->setEnabled(enabled);
    if (audioSourceChannels)
        for (CDLongAudioSource* c : *audioSourceChannels) c->setEnabled(enabled);
}

void CDAudioManager::preloadBackgroundMusic(const std::string& filePath) {
    CDSystemLock system;
    if (backgroundMusic_) backgroundMusic_->load(filePath);
}

void CDAudioManager::playBackgroundMusic(const std::string& filePath, bool loop) {
    CDSystemLock system;
    if (!backgroundMusic_) return;
    backgroundMusic_->load(filePath);
    if (willPlayBackgroundMusic() && !_mute) {
        backgroundMusic_->setNumberOfLoops(loop ? -1 : 0);
        backgroundMusic_->play();
    }
}

void CDAudioManager::stopBackgroundMusic() {
    CDSystemLock system;
    if (backgroundMusic_) backgroundMusic_->stop();
}

void CDAudioManager::pauseBackgroundMusic() {
    CDSystemLock system;
    if (backgroundMusic_) backgroundMusic_->pause();
}

void CDAudioManager::resumeBackgroundMusic() {
    CDSystemLock system;
    if (backgroundMusic_ && willPlayBackgroundMusic() && !_mute) backgroundMusic_->resume();
}

void CDAudioManager::rewindBackgroundMusic() {
    CDSystemLock system;
    if (backgroundMusic_) backgroundMusic_->rewind();
}

void CDAudioManager::setBackgroundMusicCompletionListener(NSObject* listener, SEL selector) {
    backgroundMusicCompletionListener = listener;
    backgroundMusicCompletionSelector = selector;
}

void CDAudioManager::cdAudioSourceDidFinishPlaying(CDLongAudioSource* source) {
    (void)source;
    // Copied and held: the listener may set another, or let go of itself, while called.
    const SEL selector = backgroundMusicCompletionSelector;
    LQWeak<NSObject>::Strong listener = backgroundMusicCompletionListener.lock();
    if (selector && listener) selector(listener.get());
}

// ---- Resign and activation ----

void CDAudioManager::setResignBehavior(int resignBehavior, bool autoHandle) {
    CDSystemLock system;
    _resignBehavior = resignBehavior;
    // An ended manager observes nothing again: the notices are the next system's.
    if (!autoHandle || _isObservingAppEvents || ended_) return;
    using Handler = void (CDAudioManager::*)(NSNotification*);
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    center->addObserver(
        this, SEL("applicationWillResignActive:", static_cast<Handler>(&CDAudioManager::applicationWillResignActive)),
        UIApplicationWillResignActiveNotification, nullptr);
    center->addObserver(
        this, SEL("applicationDidBecomeActive:", static_cast<Handler>(&CDAudioManager::applicationDidBecomeActive)),
        UIApplicationDidBecomeActiveNotification, nullptr);
    center->addObserver(this, SEL("applicationWillTerminate:", &CDAudioManager::applicationWillTerminate),
                        UIApplicationWillTerminateNotification, nullptr);
    _isObservingAppEvents = true;
}

void CDAudioManager::applicationWillResignActive() {
    CDSystemLock system;
    // The session's category is the next system's once this one ended.
    if (ended_) return;
    _resigned = true;
    audioSessionSetCategory(AVAudioSessionCategoryAmbient);
    if (!audioSourceChannels) return;
    switch (_resignBehavior) {
        case CDResignBehaviorStop:
            for (CDLongAudioSource* c : *audioSourceChannels) c->stop();
            break;
        case CDResignBehaviorStopAndResume:
            for (CDLongAudioSource* c : *audioSourceChannels) {
                c->systemPaused = c->isPlaying();
                if (c->systemPaused && c->audioSourcePlayer())
                    c->systemPauseLocation = c->audioSourcePlayer()->currentTime();
                c->stop();
            }
            break;
        default: break;
    }
}

void CDAudioManager::applicationDidBecomeActive() {
    CDSystemLock system;
    if (!_resigned || ended_) return;
    _resigned = false;
    setMode(_mode);
    if (_resignBehavior != CDResignBehaviorStopAndResume || !willPlayBackgroundMusic() || !audioSourceChannels) return;
    for (CDLongAudioSource* c : *audioSourceChannels) {
        if (!c->systemPaused) continue;
        c->resume();
        c->systemPaused = false;
    }
}

void CDAudioManager::applicationWillResignActive(NSNotification* notification) {
    (void)notification;
    applicationWillResignActive();
}

void CDAudioManager::applicationDidBecomeActive(NSNotification* notification) {
    (void)notification;
    applicationDidBecomeActive();
}

void CDAudioManager::applicationWillTerminate(NSNotification* notification) {
    (void)notification;
    CDSystemLock system;
    if (!ended_) stopBackgroundMusic();
}
