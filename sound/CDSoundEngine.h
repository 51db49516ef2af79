// The effect engine: short sounds through OpenAL.
//
// It owns the OpenAL device and context, a table of buffers into which sound
// files are decoded (a sound id indexes it), up to 32 sources made once at
// start, and source groups that share the sources out. A play takes the next
// usable source of a group in round-robin order, binds the sound's buffer and
// starts it, answering the OpenAL source name.
//
// Threads: everything runs on the main thread except buffer loads, which the
// asynchronous loader also makes from its own thread, and the end, which its
// audio manager's end may make on another (lqShutDown). Every call that
// reaches OpenAL or the groups holds the sound system's lock (CDSystemLock.h),
// so none overlaps an end; a load holds it only to hand the decoded data over.
// Loads (and unloads) are serialised by the load lock. The buffer table is
// kept in fixed blocks that never move, so a query reads it without a lock
// while a load on another thread grows it; the fields it reads are atomic.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/foundation/NSArray.h"
#include "host/foundation/NSLock.h"
#include "host/foundation/NSObject.h"
#include "sound/CDConfig.h"

class CDSoundSource;

// One entry of the buffer table.
struct _bufferInfo {
    std::atomic<ALuint> alBufferName{0};
    std::atomic<int> loadState{CDBufferStateEmpty};
    void* pcmData = nullptr;  // never holds data: OpenAL copies it
    std::atomic<int> alFormat{0};
    std::atomic<int> byteCount{0};
    std::atomic<int> sampleRate{0};
};

struct _sourceInfo {
    bool isUsable = false;
    ALuint alSourceName = 0;
    // Last bound by a play or a sound source; 0 after an unload (which a load
    // on the loader's thread may make, hence atomic).
    std::atomic<ALuint> attachedBuffer{0};
    // A CDSoundSource holds it: its slot is locked in whatever groups are defined.
    std::atomic<bool> held{false};
};

struct _sourceGroup {
    int nextSlot = 0;
    int scanSlot = 0;
    int slotCount = 0;
    bool isBlocked = false;
    bool isNonInterruptible = false;
    int* slotStatus = nullptr;  // source index * 2, plus 1 while locked
};

// Calls the device's mixer-rate extension, when OpenAL has it (looked up once).
void alcMacOSXMixerOutputRateProc(double rate);

// Posts "kCDN_BadAlContext" (no object) on this thread, once it holds no
// sound lock: its observers may end the system.
void lqPostBadAlContext();

class CDSoundEngine : public NSObject, public CDAudioInterruptProtocol {
public:
    // For engines started afterwards.
    static void setMixerSampleRate(float rate);

    // Starts OpenAL. Answers true even when OpenAL cannot start: the engine
    // then stays non-functioning and disabled, and refuses everything.
    virtual bool init();

    // ---- Buffers ----
    // Resolves the path against the resources, decodes the file and loads it
    // into the id (growing the table as needed).
    virtual bool loadBuffer(int soundId, const std::string& filePath);
    // OpenAL copies the data; the caller keeps and frees it. An id the table
    // cannot grow to hold (CDBuffersLimit and up) is refused with one log line,
    // the table unchanged.
    bool loadBufferFromData(int soundId, void* soundData, ALenum format, ALsizei size, ALsizei freq);
    bool unloadBuffer(int soundId);
    // Loads the requests (CDBufferLoadRequest) on an operation queue of their
    // own, as the list is at the call; the progress then rises to 1.0 as they
    // are processed, and each entry's state tells whether it loaded.
    void loadBuffersAsynchronously(NSArray* loadRequests);
    bool validateBufferId(int soundId) const;
    float bufferDurationInSeconds(int soundId) const;
    int bufferSizeInBytes(int soundId) const;
    int bufferFrequencyInHertz(int soundId) const;
    int bufferTotal() const { return bufferTotal_.load(std::memory_order_acquire); }
    // The entry's state; -1 for an id outside the table.
    int bufferState(int soundId) const;

    // ---- Groups ----
    unsigned sourceGroupTotal() const;
    void defineSourceGroups(const int* sizes, int total);
    // Numbers; anything else counts 0.
    void defineSourceGroups(NSArray* sizes);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    // true BLOCKS the group (and stops it); false unblocks it.
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    // The group's blocked flag.
    bool sourceGroupEnabled(int sourceGroupId) const;

    // ---- Playing ----
    // The OpenAL source name, CDSoundMuted or CDSoundNoSource. A gain, pitch or
    // pan the rules of CDConfig.h refuse gives CDSoundMuted.
    ALuint playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    // A source held by the caller (autoreleased), or null.
    CDSoundSource* soundSourceForSound(int soundId, int sourceGroupId);
    void stopSourceGroup(int sourceGroupId);
    void stopSound(ALuint sourceId);
    void stopAllSounds();

    float masterGain() const;
    void setMasterGain(float gain);
    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    // Ends the engine at once: its sounds stop and its OpenAL sources, buffers,
    // context and device are freed. Whoever still holds it afterwards (a
    // fader, a running load) holds an engine that does nothing to OpenAL:
    // plays are refused, loads fail, gains read 0, and its held sources act
    // as when it is gone. The audio manager ends its engine when it ends, so
    // that nothing left of it reaches a later engine's objects, which OpenAL
    // may give the same names. The engine is freed when the last holder lets go.
    void lqShutDown();
    ALCcontext* openALContext() const;
    // Stops the engine's output, or lets it go on, leaving its context current
    // and its sources as they are (the audio manager's interruptions). A play
    // made while the output is stopped posts "kCDN_BadAlContext", as a play
    // with no context current does, so that an interruption whose end never
    // comes ends there.
    void setOutputSuspended(bool suspended);
    bool outputSuspended() const { return outputSuspended_.load(); }
    int lastErrorCode() const { return lastErrorCode_.load(); }
    bool functioning() const { return functioning_.load(); }
    float asynchLoadProgress() const { return asynchLoadProgress_.load(); }
    void setAsynchLoadProgress(float progress) { asynchLoadProgress_.store(progress); }
    bool getGainWorks() const { return getGainWorks_.load(); }
    int sourceTotal() const { return sourceTotal_.load(); }

    // ---- Used by the engine's companions ----
    void _lockSource(int sourceIndex, bool lock);
    int _getSourceIndexForSourceGroup(int sourceGroupId);
    bool _soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId);
    void _soundSourcePreRelease(CDSoundSource* soundSource);
    void _dumpSourceGroupsInfo() const {}
    // The source table (sourceTotal() entries made).
    const _sourceInfo& _sourceAt(int index) const { return _sources[index]; }
    const _sourceGroup* _sourceGroupAt(int sourceGroupId) const;

protected:
    friend class CDSoundSource;
    ~CDSoundEngine() override;

    void _testGetGain();
    void _generateSources();
    void _generateBuffers(int startIndex, int endIndex);
    bool _initOpenAL();
    void _freeSourceGroups();
    bool _redefineSourceGroups(const int* sizes, int total);
    bool _setUpSourceGroups(const int* sizes, int total);
    bool _resizeBuffers(int increment);

private:
    // The entry of an id below bufferTotal, else null. Safe from any thread.
    _bufferInfo* entry(int soundId) const;
    // Any entry of the blocks made so far, published or not (load lock held).
    _bufferInfo* rawEntry(int soundId) const;
    // Makes room for `total` entries (a multiple of the block size); the
    // caller publishes the new total (load lock held).
    bool growTable(int total);
    // Stops and unbinds every source that holds the buffer; answers the held
    // ones among them as a mask of source indexes.
    uint32_t detachBuffer(ALuint bufferName);
    // Binds the buffer again to those held sources that nothing rebound meanwhile.
    void reattachHeldSources(uint32_t held, ALuint bufferName);

    // The buffer table in blocks of CDBuffersIncrement entries that never move;
    // the directory of blocks is replaced when it fills, and the old ones are
    // kept until the engine goes, as a play may still be reading one.
    std::atomic<_bufferInfo**> _buffers{nullptr};
    int bufferDirectoryCapacity_ = 0;
    std::vector<_bufferInfo**> retiredDirectories_;
    _sourceInfo* _sources = nullptr;
    _sourceGroup* _sourceGroups = nullptr;
    ALCcontext* context = nullptr;
    unsigned _sourceGroupTotal = 0;
    unsigned _audioSessionCategory = 0;  // unused
    bool _handleAudioSession = false;    // unused
    float _preMuteGain = 0;
    Ref<NSRecursiveLock> _mutexBufferLoad;
    std::mutex engineLock_;  // taken while an asynchronous load is queued
    bool mute_ = false;
    bool enabled_ = false;
    std::atomic<int> lastErrorCode_{0};
    std::atomic<bool> functioning_{false};
    std::atomic<float> asynchLoadProgress_{0};
    std::atomic<bool> getGainWorks_{false};
    std::atomic<int> sourceTotal_{0};
    std::atomic<int> bufferTotal_{0};
    std::atomic<bool> outputSuspended_{false};
    // Sound sources alive on this engine: told when it goes, so none calls a freed engine.
    std::vector<CDSoundSource*> liveSoundSources_;
};
