// The audio manager: sets up and guards the platform's audio for the sound
// engine. Its mode decides the session category and whether background music
// may play; it makes and owns the effect engine (after the category is set)
// and two long-sound channels, of which channel 0 is the background music;
// and it handles session interruptions, optional resign/activation handling
// and the "kCDN_BadAlContext" notice of a failed play.
//
// Threads: the shared manager is made under the class lock, on the caller's
// thread or, after initAsynchronously, on an operation queue's thread; its
// notice goes out on that thread once the lock is let go, so an observer may
// make, use or end the facade or the manager while another thread ends
// either. All else, the session's interruptions and the application notices,
// on the main thread; an end on any thread. The end and every entry that
// reaches what it tears down (the application and interruption handlers, the
// failed play's notice, the channels, the music) hold the sound system's lock
// (CDSystemLock.h): one that starts before the end is done before the end
// begins, and one that comes during or after the end finds the manager ended
// and does nothing. Delegates, the music's listener and notices are called
// with no sound lock held, so they too may end the system.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "host/audio/AVAudioPlayer.h"
#include "host/audio/AVAudioSession.h"
#include "host/foundation/LQWeak.h"
#include "host/foundation/NSArray.h"
#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSNotificationCenter.h"
#include "host/foundation/NSOperation.h"
#include "host/foundation/SEL.h"
#include "sound/CDConfig.h"

class CDBufferManager;
class CDSoundEngine;
class CDLongAudioSource;

enum CDAudioManagerMode : int {
    CDAudioManagerModeEffectsOnly = 0,
    CDAudioManagerModeEffectsPlusMusic = 1,
    CDAudioManagerModeEffectsPlusMusicIfNoOtherAudio = 2,
    CDAudioManagerModeMediaPlayback = 3,
    CDAudioManagerModePlayAndRecord = 4,
};

enum CDAudioManagerState : int {
    CDAudioManagerStateUninitialised = 0,
    CDAudioManagerStateInitialising = 1,
    CDAudioManagerStateInitialised = 2,
};

enum CDResignBehavior : int {
    CDResignBehaviorDoNothing = 0,
    CDResignBehaviorStopAndResume = 1,
    CDResignBehaviorStop = 2,
};

enum CDAudioSourceChannel : int {
    CDAudioSourceChannelMusic = 0,
    CDAudioSourceChannelSecond = 1,
};

enum CDLongAudioSourceState : int {
    CDLongAudioSourceStateInitial = 0,
    CDLongAudioSourceStateLoaded = 1,
};

// Both optional.
class CDLongAudioSourceDelegate {
public:
    virtual void cdAudioSourceDidFinishPlaying(CDLongAudioSource* source) { (void)source; }
    virtual void cdAudioSourceFileDidChange(CDLongAudioSource* source) { (void)source; }

protected:
    virtual ~CDLongAudioSourceDelegate() = default;
};

// One long sound played by the platform's audio player.
class CDLongAudioSource : public NSObject, public AVAudioPlayerDelegate, public CDAudioInterruptProtocol {
public:
    bool init();

    // The same path again only pauses and rewinds; another path replaces the player.
    void load(const std::string& filePath);
    void play();
    void stop();
    void pause();
    void rewind();
    // Plays whatever the enabled flag says. Once its manager has ended, neither
    // this nor play plays again.
    void resume();
    bool isPlaying() const;

    float volume() const { return volume_; }
    void setVolume(float volume);
    int numberOfLoops() const { return numberOfLoops_; }
    void setNumberOfLoops(int loops);

    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    void audioPlayerDidFinishPlaying(AVAudioPlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(AVAudioPlayer* player) override;
    void audioPlayerEndInterruption(AVAudioPlayer* player) override;

    AVAudioPlayer* audioSourcePlayer() const { return audioSourcePlayer_.get(); }
    const std::string& audioSourceFilePath() const { return audioSourceFilePath_; }
    // Not retained; an NSObject delegate that goes reads as null from then on
    // and is told nothing more.
    CDLongAudioSourceDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(CDLongAudioSourceDelegate* delegate) { delegate_ = delegate; }
    bool backgroundMusic() const { return backgroundMusic_; }
    void setBackgroundMusic(bool v) { backgroundMusic_ = v; }
    int state() const { return state_; }

protected:
    ~CDLongAudioSource() override;

private:
    friend class CDAudioManager;

    void endForGood();

    Ref<AVAudioPlayer> audioSourcePlayer_;
    std::string audioSourceFilePath_;
    int numberOfLoops_ = 0;
    float volume_ = 0;
    LQWeak<CDLongAudioSourceDelegate> delegate_;
    bool mute_ = false;
    bool enabled_ = false;
    bool backgroundMusic_ = false;
    bool systemPaused = false;
    double systemPauseLocation = 0;  // saved, never read
    int state_ = CDLongAudioSourceStateInitial;
    std::atomic<bool> ended_{false};
};

class CDAudioManager : public NSObject,
                       public CDLongAudioSourceDelegate,
                       public CDAudioInterruptProtocol,
                       public AVAudioSessionDelegate {
public:
    // The one manager, made on first use in the configured mode (2 when none).
    // When an observer of the notice this call posts ends the manager, the
    // ended one is answered (autoreleased): its calls do nothing.
    static CDAudioManager* sharedManager();
    // sharedManager for a caller that holds a lock of its own (the facade):
    // the manager comes retained and its notice unposted; when `made` says
    // this call made it, the caller posts the notice (lqPostInitialised) once
    // it holds no lock.
    static Ref<CDAudioManager> lqSharedManagerUnannounced(bool* made);
    static void lqPostInitialised();
    static int sharedManagerState();
    // Makes the shared manager on an operation queue of its own;
    // "kCDN_AudioManagerInitialised" tells when it exists. An end asked before
    // the queue got to it calls it off: no manager is made, and the state goes
    // back to uninitialised.
    static void initAsynchronously(int mode);
    // Must come before the first sharedManager to count.
    static void configure(int mode);
    // Releases the shared manager (the state stays as it was, but for a start
    // called off) and ends it at once, whoever else still holds it, its engine
    // or a channel: both channels stop and play no more, the effect engine
    // ends, the manager stops observing notices, is the session's delegate no
    // more, and the session is made inactive. Both channels let go of their
    // players (the players' device and feeding thread close with the last
    // one) and load nothing more. Letting go of the manager later touches
    // nothing the next one uses.
    static void end();
    // Called by end, on its thread, with the system lock held and not the
    // manager's class lock, before the shared manager is ended and freed,
    // with that manager: for one that reaches the system through it (the
    // facade). Null for none.
    static void lqSetEndHandler(void (*handler)(CDAudioManager* ended));

    virtual bool init(int mode);

    bool audioSessionSetActive(bool active);
    bool audioSessionSetCategory(const std::string& category);
    bool isOtherAudioPlaying();
    void setMode(int mode);
    void badAlContextHandler();

    // Null for a channel that does not exist.
    CDLongAudioSource* audioSourceForChannel(int channel);
    CDLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);
    bool isBackgroundMusicPlaying();
    bool isDeviceMuted();

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    CDLongAudioSource* backgroundMusic() const { return backgroundMusic_; }
    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    // The listener is not retained (one that goes is called no more); the
    // selector is sent with no argument.
    void setBackgroundMusicCompletionListener(NSObject* listener, SEL selector);

    void setResignBehavior(int resignBehavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillResignActive(NSNotification* notification);
    void applicationDidBecomeActive(NSNotification* notification);
    void applicationWillTerminate(NSNotification* notification);

    void cdAudioSourceDidFinishPlaying(CDLongAudioSource* source) override;

    void beginInterruption() override;
    void endInterruption() override;
    void endInterruptionWithFlags(unsigned flags) override;
    // During an interruption only the output stops: the effect engine's
    // context stays current, so whatever a caller asks meanwhile of the
    // engine, its held sources, the channels or the facade takes effect at
    // once, reads back as asked, and is what is heard when it ends. A channel
    // paused, stopped or disabled meanwhile stays so; a play of an effect
    // meanwhile ends the interruption (its end may never be reported).
    void audioSessionInterrupted();
    void audioSessionResumed();

    CDSoundEngine* soundEngine() const { return soundEngine_.get(); }
    // The effects' buffer cache: one per manager, as its engine, so every
    // facade over this system hands out the one table's ids. The end empties
    // it and cuts it from the engine.
    CDBufferManager* lqBufferManager() const { return bufferManager_.get(); }
    bool willPlayBackgroundMusic() const { return willPlayBackgroundMusic_.load(); }
    int mode() const { return _mode; }
    const std::string& audioSessionCategory() const { return _audioSessionCategory; }
    int resignBehavior() const { return _resignBehavior; }
    bool isInterrupted() const { return _interrupted; }

protected:
    ~CDAudioManager() override;

private:
    void endForGood();

    Ref<CDSoundEngine> soundEngine_;
    Ref<CDBufferManager> bufferManager_;
    CDLongAudioSource* backgroundMusic_ = nullptr;  // held by the channel array
    Ref<NSMutableArrayOf<CDLongAudioSource>> audioSourceChannels;
    std::string _audioSessionCategory;
    bool _audioWasPlayingAtStartup = false;  // unused
    int _mode = 0;
    SEL backgroundMusicCompletionSelector;
    LQWeak<NSObject> backgroundMusicCompletionListener;
    std::atomic<bool> willPlayBackgroundMusic_{false};
    bool _mute = false;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool enabled_ = false;
    bool _isObservingAppEvents = false;
    int _resignBehavior = CDResignBehaviorDoNothing;
    bool ended_ = false;
};

// Makes the shared manager on its queue's thread, unless an end came first.
class CDAsynchInitialiser : public NSOperation {
public:
    void main() override;

protected:
    ~CDAsynchInitialiser() override = default;

private:
    friend class CDAudioManager;

    uint64_t start_ = 0;  // which asynchronous start this is
};
