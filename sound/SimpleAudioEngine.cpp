#include "sound/SimpleAudioEngine.h"

#include <mutex>

#include "host/foundation/NSNumber.h"
#include "sound/CDAudioManager.h"
#include "sound/CDSoundEngine.h"
#include "sound/CDSoundSource.h"

namespace {

std::recursive_mutex gClassLock;  // the lock on the SimpleAudioEngine class object
SimpleAudioEngine* sharedFacade = nullptr;
CDAudioManager* facadeAudioManager = nullptr;    // not retained
CDSoundEngine* facadeSoundEngine = nullptr;      // not retained
CDBufferManager* facadeBufferManager = nullptr;  // owned

// The manager was ended under the facade: its calls do nothing from now on,
// until the facade itself is ended and made again.
void facadeManagerEnded() {
    std::lock_guard<std::recursive_mutex> lock(gClassLock);
    facadeAudioManager = nullptr;
    facadeSoundEngine = nullptr;
    if (facadeBufferManager) facadeBufferManager->initWithEngine(nullptr);
}

}  // namespace

// ---- CDBufferManager ----

bool CDBufferManager::initWithEngine(CDSoundEngine* engine) {
    soundEngine = engine;
    loadedBuffers = Ref<NSMutableDictionary>::adopt(new NSMutableDictionary());
    freedBuffers = Ref<NSMutableArray>::adopt(new NSMutableArray());
    nextBufferId_ = 0;
    return true;
}

int CDBufferManager::bufferForFile(const std::string& filePath, bool create) {
    if (auto* n = loadedBuffers->objectForKeyOfClass<NSNumber>(filePath)) return n->intValue();
    if (!create) return -1;
    int soundId;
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
    freedBuffers->addObject(NSNumber::numberWithInt(soundId));
    return -1;
}

void CDBufferManager::releaseBufferForFile(const std::string& filePath) {
    int soundId = bufferForFile(filePath, false);
    if (soundId == -1) return;
    if (soundEngine) soundEngine->unloadBuffer(soundId);
    loadedBuffers->removeObjectForKey(filePath);
    freedBuffers->addObject(NSNumber::numberWithInt(soundId));
}

// ---- SimpleAudioEngine ----

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    std::lock_guard<std::recursive_mutex> lock(gClassLock);
    if (!sharedFacade) {
        auto* facade = new SimpleAudioEngine();
        facade->init();
        sharedFacade = facade;
    }
    return sharedFacade;
}

void SimpleAudioEngine::end() {
    std::lock_guard<std::recursive_mutex> lock(gClassLock);
    facadeAudioManager = nullptr;
    CDAudioManager::end();
    lqRelease(facadeBufferManager);
    facadeBufferManager = nullptr;
    lqRelease(sharedFacade);
    sharedFacade = nullptr;
}

CDBufferManager* SimpleAudioEngine::lqBufferManager() { return facadeBufferManager; }

bool SimpleAudioEngine::init() {
    CDAudioManager::lqSetEndHandler(&facadeManagerEnded);
    facadeAudioManager = CDAudioManager::sharedManager();
    facadeSoundEngine = facadeAudioManager->soundEngine();
    auto* buffers = new CDBufferManager();
    buffers->initWithEngine(facadeSoundEngine);
    lqRelease(facadeBufferManager);
    facadeBufferManager = buffers;
    mute_ = false;
    enabled_ = true;
    return true;
}

SimpleAudioEngine::~SimpleAudioEngine() {
    facadeAudioManager = nullptr;
    facadeSoundEngine = nullptr;
    lqRelease(facadeBufferManager);
    facadeBufferManager = nullptr;
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) {
    if (facadeAudioManager) facadeAudioManager->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath) { playBackgroundMusic(filePath, true); }

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    if (facadeAudioManager) facadeAudioManager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic() {
    if (facadeAudioManager) facadeAudioManager->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    if (facadeAudioManager) facadeAudioManager->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    if (facadeAudioManager) facadeAudioManager->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    if (facadeAudioManager) facadeAudioManager->rewindBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() {
    return facadeAudioManager && facadeAudioManager->isBackgroundMusicPlaying();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() {
    return facadeAudioManager && facadeAudioManager->willPlayBackgroundMusic();
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath) { return playEffect(filePath, 1.0f, 0.0f, 1.0f); }

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, float pitch, float pan, float gain) {
    if (!facadeBufferManager || !facadeSoundEngine) return CDSoundMuted;
    int soundId = facadeBufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return CDSoundMuted;
    return facadeSoundEngine->playSound(soundId, 0, pitch, pan, gain, false);
}

void SimpleAudioEngine::stopEffect(ALuint soundId) {
    if (facadeSoundEngine) facadeSoundEngine->stopSound(soundId);
}

void SimpleAudioEngine::preloadEffect(const std::string& filePath) {
    if (facadeBufferManager) facadeBufferManager->bufferForFile(filePath, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& filePath) {
    if (facadeBufferManager) facadeBufferManager->releaseBufferForFile(filePath);
}

CDSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    if (!facadeBufferManager || !facadeSoundEngine) return nullptr;
    int soundId = facadeBufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return nullptr;
    return facadeSoundEngine->soundSourceForSound(soundId, 0);
}

void SimpleAudioEngine::setMute(bool mute) {
    if (mute == mute_) return;
    mute_ = mute;
    if (facadeAudioManager) facadeAudioManager->setMute(mute);
}

void SimpleAudioEngine::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (facadeAudioManager) facadeAudioManager->setEnabled(enabled);
}

float SimpleAudioEngine::backgroundMusicVolume() {
    return facadeAudioManager && facadeAudioManager->backgroundMusic() ? facadeAudioManager->backgroundMusic()->volume()
                                                                       : 0.0f;
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    if (facadeAudioManager && facadeAudioManager->backgroundMusic())
        facadeAudioManager->backgroundMusic()->setVolume(volume);
}

float SimpleAudioEngine::effectsVolume() {
    return facadeAudioManager && facadeAudioManager->soundEngine() ? facadeAudioManager->soundEngine()->masterGain()
                                                                   : 0.0f;
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    if (facadeAudioManager && facadeAudioManager->soundEngine())
        facadeAudioManager->soundEngine()->setMasterGain(volume);
}
