// The sound facade: the one object through which the game reaches sound. It
// plays effects and background music by file name and mutes, enables and sets
// volumes, hiding the audio manager, the effect engine and sound ids.
#pragma once

#include <AL/al.h>

#include <string>

#include "host/foundation/NSArray.h"
#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSObject.h"
#include "sound/CDConfig.h"

class CDAudioManager;
class CDSoundEngine;
class CDSoundSource;

// Maps each effect's path (exactly as given) to a buffer id of the engine,
// loading the file on first use and reusing the ids of unloaded files, last
// freed first. Main thread only; an end on another thread does not overlap it.
class CDBufferManager : public NSObject {
public:
    // The engine is not retained.
    bool initWithEngine(CDSoundEngine* engine);
    // The id of the loaded path; -1 when absent and not to be made, or when
    // the load failed (its id is kept for reuse).
    int bufferForFile(const std::string& filePath, bool create);
    void releaseBufferForFile(const std::string& filePath);

    int nextBufferId() const { return nextBufferId_; }
    NSUInteger freedBufferCount() const { return freedBuffers ? freedBuffers->count() : 0; }

protected:
    ~CDBufferManager() override = default;

private:
    Ref<NSMutableDictionary> loadedBuffers;
    Ref<NSMutableArray> freedBuffers;
    CDSoundEngine* soundEngine = nullptr;
    int nextBufferId_ = 0;
};

// Its calls and its end hold the sound system's lock (CDSystemLock.h), so an
// end on another thread never overlaps a call: the call is done first, or
// finds the system ended.
// Once the audio manager is ended under it (CDAudioManager::end), the facade's
// calls do nothing (plays answer CDSoundMuted, queries NO or 0) until the
// facade itself is ended; the next sharedEngine then builds everything afresh.
// Each facade reaches the system through its own links, which its end cuts: a
// facade ended while someone still holds it does nothing from then on, and
// letting it go later leaves the next facade alone. One made apart from
// sharedEngine keeps the system it was made in, which ends under it. Every
// facade over one system uses that system's one buffer cache (the audio
// manager's), so their ids never clash and the next system's starts empty.
class SimpleAudioEngine : public NSObject, public CDAudioInterruptProtocol {
public:
    // Made on first use (with the audio manager and the effect engine). The
    // manager's notice goes out once the facade is in place and no lock is
    // held; when an observer of it ends the facade, the ended one is
    // answered (autoreleased): its calls do nothing.
    static SimpleAudioEngine* sharedEngine();
    // Tears the sound system down.
    static void end();

    virtual bool init();

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();

    // The OpenAL source name, CDSoundMuted or CDSoundNoSource.
    ALuint playEffect(const std::string& filePath);
    ALuint playEffect(const std::string& filePath, float pitch, float pan, float gain);
    void stopEffect(ALuint soundId);
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);
    // A held source on the file's buffer, or null.
    CDSoundSource* soundSourceForFile(const std::string& filePath);

    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    float backgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float effectsVolume();
    void setEffectsVolume(float volume);

    // The buffer cache the shared facade uses (for tests and tools).
    static CDBufferManager* lqBufferManager();

protected:
    ~SimpleAudioEngine() override;

private:
    static void managerEnded(CDAudioManager* ended);
    // init but for the manager's notice, which the caller posts when the
    // manager was made, once it holds no lock.
    void initUnannounced(bool* managerMade);
    void detach();
    CDBufferManager* buffers() const;

    bool mute_ = false;
    bool enabled_ = false;
    // Retained: a facade made apart from sharedEngine, which the manager's end
    // does not cut loose, keeps the ended system it was made in, never a
    // freed one the next system's objects could take the place of.
    Ref<CDAudioManager> audioManager_;
    Ref<CDSoundEngine> soundEngine_;
};
