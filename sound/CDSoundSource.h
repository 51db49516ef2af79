// The effect engine's companions: held sound sources, groups that pass mute
// and enable on, and the asynchronous buffer loader.
#pragma once

#include <AL/al.h>

#include <string>

#include "host/foundation/NSArray.h"
#include "host/foundation/NSObject.h"
#include "host/foundation/NSOperation.h"
#include "sound/CDConfig.h"

class CDSoundEngine;

// One OpenAL source held by its owner, with its own pitch, gain, pan, looping,
// mute and transport. Its slot in the engine stays locked, so the engine's
// plays never take it, until the source is freed. Once its engine is gone or
// ended it does nothing to OpenAL: transport answers NO, reads answer 0 (the gain kept
// while muted excepted), and lastError is AL_INVALID_OPERATION. Its calls, and
// its release on any thread, hold the sound system's lock, so none overlaps
// its engine's end on another thread.
class CDSoundSource : public NSObject, public CDAudioTransportProtocol, public CDAudioInterruptProtocol {
public:
    // The engine is not retained.
    bool init(ALuint sourceId, int sourceIndex, CDSoundEngine* engine);

    // Pitch, gain and pan follow the rules of CDConfig.h; a refused value
    // leaves the one in force, lastError AL_INVALID_VALUE.
    void setPitch(float pitch);
    // While muted only the gain to restore is kept.
    void setGain(float gain);
    void setPan(float pan);
    void setLooping(bool looping);
    bool isPlaying();
    float pitch();
    float pan();
    float gain();
    bool looping();

    bool play() override;
    bool pause() override;
    bool stop() override;
    bool rewind() override;

    // Binds that buffer (stopping the source first if it plays or is paused).
    void setSoundId(int soundId);
    int soundId() const { return _soundId; }
    float durationInSeconds() const;

    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    // The OpenAL error after the last operation (0 for none).
    int lastError() const { return lastError_; }
    ALuint sourceId() const { return _sourceId; }
    int sourceIndex() const { return static_cast<int>(_sourceIndex); }
    CDSoundEngine* soundEngine() const { return _engine; }

protected:
    ~CDSoundSource() override;

private:
    friend class CDSoundEngine;
    int record();
    bool engineGone();

    int lastError_ = 0;
    ALuint _sourceId = 0;
    unsigned _sourceIndex = 0;
    CDSoundEngine* _engine = nullptr;  // not retained; cleared if the engine goes first
    int _soundId = 0;
    float _preMuteGain = 0;
    bool enabled_ = false;
    bool mute_ = false;
};

// Passes mute and enable on to its targets, in the order they were added.
class CDAudioInterruptTargetGroup : public NSObject, public CDAudioInterruptProtocol {
public:
    bool init();
    // The target must adopt CDAudioInterruptProtocol (anything else is
    // ignored); it is first given the group's mute and enabled values, then
    // kept (retained).
    void addAudioInterruptTarget(NSObject* target);
    void removeAudioInterruptTarget(NSObject* target);

    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

protected:
    ~CDAudioInterruptTargetGroup() override = default;

private:
    bool mute_ = false;
    bool enabled_ = false;
    Ref<NSMutableArray> children_;
};

class CDBufferLoadRequest : public NSObject {
public:
    bool init(int soundId, const std::string& filePath);
    const std::string& filePath() const { return filePath_; }
    int soundId() const { return soundId_; }

protected:
    ~CDBufferLoadRequest() override = default;

private:
    std::string filePath_;
    int soundId_ = 0;
};

// Loads a list of requests into their ids, on an operation queue's thread;
// posts "kCDN_AsynchLoadComplete" on that thread when done, whatever happened.
// The engine's progress rises by one share as each request is processed,
// loaded or not, and is 1.0 at the notice (an empty list included); a request
// that failed leaves its entry failed.
class CDAsynchBufferLoader : public NSOperation {
public:
    // Copies the list as it is now and retains the engine.
    bool init(NSArray* loadRequests, CDSoundEngine* engine);
    void main() override;

protected:
    ~CDAsynchBufferLoader() override;

private:
    Ref<NSArray> _loadRequests;
    Ref<CDSoundEngine> _soundEngine;
};
