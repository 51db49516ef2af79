/*
 * Implements the facade over the audio manager and the cache that maps file paths to the effect
 * engine's buffer ids. The cache hands out ids from its freed list first, then from a rising
 * counter, and gives an id back to that list when a load fails or a file is released. Each facade
 * call takes the system lock and forwards to the manager or engine it holds; end and managerEnded
 * clear both, after which calls do nothing and reads answer 0, false, null or CDSoundMuted.
 * sharedEngine makes the one shared facade under the system lock and the class lock, and posts the
 * manager's start notice only once it has let both go.
 */
#include "sound/SimpleAudioEngine.h"

#include <mutex>

#include "host/foundation/NSNumber.h"
#include "sound/CDAudioManager.h"
#include "sound/CDSoundEngine.h"
#include "sound/CDSoundSource.h"
#include "sound/CDSystemLock.h"

namespace {

// The lock on the SimpleAudioEngine class object, taken after the system lock.
std::recursive_mutex gClassLock;
SimpleAudioEngine* sharedFacade = nullptr;

}  // namespace

// ---- CDBufferManager ----

bool CDBufferManager::initWithEngine(CDSoundEngine* engine) {
    CDSystemLock system;
    soundEngine = engine;
    loadedBuffers = Ref<NSMutableDictionary>::adopt(new NSMutableDictionary());
    freedBuffers = Ref<NSMutableArray>::adopt(new NSMutableArray());
    nextBufferId_ = 0;
    return true;
}

int CDBufferManager::bufferForFile(const std::string& filePath, bool create) {
    CDSystemLock system;
    // A path already loaded answers its id with no new load, whatever create says.
    if (auto* n = loadedBuffers->objectForKeyOfClass<NSNumber>(filePath)) return n->intValue();
    if (!create) return -1;
    int soundId;
    // The last freed id is reused first: with 0, 1 and 2 loaded and 1 released, the next new file
    // gets 1 and the counter stays at 3.
    if (NSObject* top = freedBuffers->lastObject()) {
        soundId = static_cast<NSNumber*>(top)->intValue();
        freedBuffers->removeLastObject();
    } else {
        soundId = nextBufferId_++;
    }
    if (soundEngine && soundEngine->loadBuffer(soundId, filePath)) {
        loadedBuffers->setObject(NSNumber::numberWithInt(soundId), filePath);
        return soundId;
    }
    // A failed load gives its id back, so the next file reuses it and the table keeps no gap.
    freedBuffers->addObject(NSNumber::numberWithInt(soundId));
    return -1;
}

void CDBufferManager::releaseBufferForFile(const std::string& filePath) {
    CDSystemLock system;
    // create is false so that releasing a path never loads it.
    int soundId = bufferForFile(filePath, false);
    if (soundId == -1) return;
    if (soundEngine) soundEngine->unloadBuffer(soundId);
    loadedBuffers->removeObjectForKey(filePath);
    // The id is freed even with no engine, so the cache and the counter stay consistent.
    freedBuffers->addObject(NSNumber::numberWithInt(soundId));
}

// ---- SimpleAudioEngine ----

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    // Holds the new facade beyond the lock's scope, so it outlives an end made inside the notice.
    Ref<SimpleAudioEngine> made;
    {
        CDSystemLock system;
        // The class lock comes after the system lock, the order every caller here keeps.
        std::lock_guard<std::recursive_mutex> lock(gClassLock);
        if (sharedFacade) return sharedFacade;
        bool managerMade = false;
        auto* facade = new SimpleAudioEngine();
        // The manager is made without its notice; managerMade tells whether this call made it.
        facade->initUnannounced(&managerMade);
        sharedFacade = facade;
        // An existing manager needs no notice, so the facade is answered at once.
        if (!managerMade) return facade;
        made = facade;
    }
    // With no lock held: an observer may use or end the facade or the manager,
    // on this thread or while another thread ends them. The facade is in
    // place already, so one asked for in the notice is this one.
    CDAudioManager::lqPostInitialised();
    {
        std::lock_guard<std::recursive_mutex> lock(gClassLock);
        // A null here means an observer ended the facade during the notice.
        if (sharedFacade) return sharedFacade;  // this one, or one made since
    }
    // Ended in the notice: the ended one, whose calls do nothing.
    return lqAutorelease(lqRetain(made.get()));
}

void SimpleAudioEngine::end() {
    CDSystemLock system;
    std::lock_guard<std::recursive_mutex> lock(gClassLock);
    SimpleAudioEngine* facade = sharedFacade;
    // Cleared before the manager's end, so managerEnded, if reached from that end, finds no facade
    // over that manager and does nothing.
    if (facade) facade->audioManager_ = nullptr;
    CDAudioManager::end();
    // Whoever still holds the facade holds one that reaches nothing.
    if (facade) facade->detach();
    sharedFacade = nullptr;
    // Drops the reference sharedEngine took when it made the facade.
    lqRelease(facade);
}

CDBufferManager* SimpleAudioEngine::lqBufferManager() {
    CDSystemLock system;
    std::lock_guard<std::recursive_mutex> lock(gClassLock);
    return sharedFacade ? sharedFacade->buffers() : nullptr;
}

// The manager was ended under the shared facade: its calls do nothing from
// now on, until the facade itself is ended and made again. A facade made
// since, over the next manager, is left alone.
void SimpleAudioEngine::managerEnded(CDAudioManager* ended) {
    std::lock_guard<std::recursive_mutex> lock(gClassLock);
    // The match on the ended manager keeps a facade made since, over a newer manager, untouched.
    if (!sharedFacade || sharedFacade->audioManager_.get() != ended) return;
    sharedFacade->audioManager_ = nullptr;
    sharedFacade->soundEngine_ = nullptr;
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::detach() {
    audioManager_ = nullptr;
    soundEngine_ = nullptr;
}

// The system's one cache, so that every facade over it hands out the one
// engine table's ids; none once the facade is cut loose.
CDBufferManager* SimpleAudioEngine::buffers() const {
    return audioManager_ ? audioManager_->lqBufferManager() : nullptr;
}

bool SimpleAudioEngine::init() {
    bool managerMade = false;
    initUnannounced(&managerMade);
    // Posted only when this init made the manager, and after initUnannounced has let the system
    // lock go.
    if (managerMade) CDAudioManager::lqPostInitialised();
    return true;
}

void SimpleAudioEngine::initUnannounced(bool* managerMade) {
    CDSystemLock system;
    // Set on each init, so the manager's end reaches managerEnded.
    CDAudioManager::lqSetEndHandler(&SimpleAudioEngine::managerEnded);
    audioManager_ = CDAudioManager::lqSharedManagerUnannounced(managerMade);
    soundEngine_ = audioManager_->soundEngine();
    mute_ = false;
    enabled_ = true;
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) {
    CDSystemLock system;
    if (audioManager_) audioManager_->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath) { playBackgroundMusic(filePath, true); }

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    CDSystemLock system;
    if (audioManager_) audioManager_->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic() {
    CDSystemLock system;
    if (audioManager_) audioManager_->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    CDSystemLock system;
    if (audioManager_) audioManager_->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    CDSystemLock system;
    if (audioManager_) audioManager_->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    CDSystemLock system;
    if (audioManager_) audioManager_->rewindBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() {
    CDSystemLock system;
    return audioManager_ && audioManager_->isBackgroundMusicPlaying();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() {
    CDSystemLock system;
    return audioManager_ && audioManager_->willPlayBackgroundMusic();
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath) { return playEffect(filePath, 1.0f, 0.0f, 1.0f); }

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, float pitch, float pan, float gain) {
    CDSystemLock system;
    CDBufferManager* cache = buffers();
    // A facade cut loose refuses with CDSoundMuted, as a failed load does.
    if (!cache || !soundEngine_) return CDSoundMuted;
    int soundId = cache->bufferForFile(filePath, true);
    if (soundId == -1) return CDSoundMuted;
    // Effects always play in source group 0, unlooped; the answer is the OpenAL source name, which
    // stopEffect takes back.
    return soundEngine_->playSound(soundId, 0, pitch, pan, gain, false);
}

void SimpleAudioEngine::stopEffect(ALuint soundId) {
    CDSystemLock system;
    if (soundEngine_) soundEngine_->stopSound(soundId);
}

void SimpleAudioEngine::preloadEffect(const std::string& filePath) {
    CDSystemLock system;
    if (CDBufferManager* cache = buffers()) cache->bufferForFile(filePath, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& filePath) {
    CDSystemLock system;
    if (CDBufferManager* cache = buffers()) cache->releaseBufferForFile(filePath);
}

CDSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    CDSystemLock system;
    CDBufferManager* cache = buffers();
    if (!cache || !soundEngine_) return nullptr;
    int soundId = cache->bufferForFile(filePath, true);
    if (soundId == -1) return nullptr;
    return soundEngine_->soundSourceForSound(soundId, 0);
}

void SimpleAudioEngine::setMute(bool mute) {
    CDSystemLock system;
    // An unchanged value is not passed on to the manager.
    if (mute == mute_) return;
    mute_ = mute;
    if (audioManager_) audioManager_->setMute(mute);
}

void SimpleAudioEngine::setEnabled(bool enabled) {
    CDSystemLock system;
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (audioManager_) audioManager_->setEnabled(enabled);
}

float SimpleAudioEngine::backgroundMusicVolume() {
    CDSystemLock system;
    // With no background music the volume reads 0.
    return audioManager_ && audioManager_->backgroundMusic() ? audioManager_->backgroundMusic()->volume() : 0.0f;
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    CDSystemLock system;
    if (audioManager_ && audioManager_->backgroundMusic()) audioManager_->backgroundMusic()->setVolume(volume);
}

float SimpleAudioEngine::effectsVolume() {
    CDSystemLock system;
    // The effects volume is the effect engine's master gain.
    return audioManager_ && audioManager_->soundEngine() ? audioManager_->soundEngine()->masterGain() : 0.0f;
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    CDSystemLock system;
    if (audioManager_ && audioManager_->soundEngine()) audioManager_->soundEngine()->setMasterGain(volume);
}
