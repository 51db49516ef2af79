/*
 * Owns one OpenAL device and context, the table of loaded sound buffers, the fixed array of
 * sources, and the source groups that hand out those sources. Buffers sit in fixed-size blocks
 * reached through a directory, and the table grows a whole block at a time. A grown directory
 * replaces the old one, which is kept until destruction, so an entry's address never changes.
 * Loads and unloads run under both the system lock and the buffer-load lock. Playing takes a
 * source from a group in round-robin order, binds the buffer and starts it. Each source records
 * which buffer it holds, so reloading a buffer can first detach its sources.
 */
#include "sound/CDSoundEngine.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "host/audio/lqAudioOutput.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSNotificationCenter.h"
#include "host/foundation/NSNumber.h"
#include "host/foundation/NSOperation.h"
#include "sound/CDOpenALSupport.h"
#include "sound/CDSoundSource.h"
#include "sound/CDSystemLock.h"

namespace {

// Set by setMixerSampleRate before an engine starts, and read only by _initOpenAL, so changing it
// later affects only engines started afterwards.
bool _mixerRateSet = false;
float _mixerOutputRate = 0;

constexpr int kBlock = CDBuffersIncrement;

}  // namespace

// The extension entry point is looked up once per process. Where the implementation lacks it, the
// call does nothing.
void alcMacOSXMixerOutputRateProc(double rate) {
    using Proc = ALvoid (*)(const ALdouble);
    static std::once_flag once;
    static Proc proc = nullptr;
    std::call_once(once, [] { proc = reinterpret_cast<Proc>(alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate")); });
    if (proc) proc(rate);
}

void lqPostBadAlContext() {
    // The post goes through CDSystemLock::afterward rather than being made directly; the callers
    // hold the system lock.
    CDSystemLock::afterward(
        [] { NSNotificationCenter::defaultCenter()->postNotificationName(kCDN_BadAlContext, nullptr); });
}

void CDSoundEngine::setMixerSampleRate(float rate) {
    _mixerRateSet = true;
    _mixerOutputRate = rate;
}

// ---- Start-up and teardown ----

bool CDSoundEngine::init() {
    // The buffer table gets its first CDBuffersStart entries before OpenAL starts, so _initOpenAL
    // can make a buffer name for each. If growing fails, `bufferTotal_` is left as it was.
    CDSystemLock system;
    _mutexBufferLoad = Ref<NSRecursiveLock>::adopt(new NSRecursiveLock());
    asynchLoadProgress_ = 0;
    if (growTable(CDBuffersStart)) bufferTotal_.store(CDBuffersStart, std::memory_order_release);
    // init answers true even when OpenAL fails; `functioning_` records whether the engine can
    // play. On success, one group spans every source made.
    if (_initOpenAL()) {
        const int all = sourceTotal_.load();
        _setUpSourceGroups(&all, 1);
        functioning_ = true;
        // Seeding the saved gain from the listener means unmuting before any mute restores the
        // real gain.
        alGetListenerf(AL_GAIN, &_preMuteGain);
        mute_ = false;
        enabled_ = true;
        _testGetGain();
    } else {
        functioning_ = false;
    }
    return true;
}

bool CDSoundEngine::_initOpenAL() {
    context = nullptr;
    float rate;
    // CDMixerRateDefault is stored into `_mixerOutputRate`, but `_mixerRateSet` stays false, so a
    // later setMixerSampleRate still takes effect.
    if (_mixerRateSet) {
        rate = _mixerOutputRate;
    } else {
        _mixerOutputRate = CDMixerRateDefault;
        rate = _mixerOutputRate;
    }
    alcMacOSXMixerOutputRateProc(rate);
    ALCdevice* device = lqAudioOpenDevice();
    if (!device) return false;
    context = lqAudioCreateContext(device, static_cast<int>(rate));
    // A device with no context is closed again, so a failed start leaves nothing open.
    if (!context) {
        lqAudioCloseDevice(device);
        return false;
    }
    alcMakeContextCurrent(context);
    _generateBuffers(0, bufferTotal_.load() - 1);
    _generateSources();
    // Clears errors left by generation; each buffer and source has already recorded its own
    // result.
    alGetError();
    return true;
}

void CDSoundEngine::_generateBuffers(int startIndex, int endIndex) {
    if (!_buffers.load()) return;
    alGetError();
    for (int i = startIndex; i <= endIndex; ++i) {
        _bufferInfo* e = rawEntry(i);
        ALuint name = 0;
        alGenBuffers(1, &name);
        e->alBufferName.store(name, std::memory_order_relaxed);
        e->pcmData = nullptr;
        // Each entry's state comes from its own alGenBuffers call, so one failed name marks only
        // that entry Failed.
        e->loadState.store(alGetError() == AL_NO_ERROR ? CDBufferStateEmpty : CDBufferStateFailed,
                           std::memory_order_release);
    }
}

void CDSoundEngine::_generateSources() {
    // The array is always CDSourceLimit long. Making sources stops at the first failure, and every
    // entry from `count` on is marked unusable.
    _sources = new _sourceInfo[CDSourceLimit];
    int count = 0;
    alGetError();
    while (count < CDSourceLimit) {
        ALuint name = 0;
        alGenSources(1, &name);
        if (alGetError() != AL_NO_ERROR) {
            _sources[count].isUsable = false;
            break;
        }
        _sources[count].alSourceName = name;
        alSourcei(name, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR) break;
        _sources[count].isUsable = true;
        ++count;
    }
    for (int i = count; i < CDSourceLimit; ++i) _sources[i].isUsable = false;
    sourceTotal_ = count;
}

// The gain is set to 0, then 0.7, then read back. An implementation that ignores the set or
// returns a stale value leaves `getGainWorks_` false.
void CDSoundEngine::_testGetGain() {
    if (sourceTotal_.load() == 0) return;
    ALuint first = _sources[0].alSourceName;
    alSourcef(first, AL_GAIN, 0.0f);
    alSourcef(first, AL_GAIN, 0.7f);
    ALfloat gain = 0;
    alGetSourcef(first, AL_GAIN, &gain);
    getGainWorks_ = gain == 0.7f;
}

void CDSoundEngine::lqShutDown() {
    CDSystemLock system;
    // A load on the loader's thread finishes first, or finds the engine ended.
    std::lock_guard<NSRecursiveLock> lock(*_mutexBufferLoad);
    // Cleared first, so every call guarded by `functioning_` becomes a no-op. Live sound sources
    // lose their engine pointer.
    functioning_ = false;
    for (CDSoundSource* s : liveSoundSources_) s->_engine = nullptr;
    liveSoundSources_.clear();
    _freeSourceGroups();
    // With no context there are no OpenAL names to delete; groups and sources are already
    // unlinked.
    if (!context) return;
    // Tear down in our own context, also when an interruption left none
    // current; whatever was current is current again afterwards.
    ALCcontext* previous = alcGetCurrentContext();
    if (previous != context) alcMakeContextCurrent(context);
    const int sources = sourceTotal_.load();
    // Every source is stopped before any is detached or deleted.
    for (int i = 0; i < sources; ++i) alSourceStop(_sources[i].alSourceName);
    for (int i = 0; i < sources; ++i) {
        ALuint name = _sources[i].alSourceName;
        alSourcei(name, AL_BUFFER, 0);
        alDeleteSources(1, &name);
        lastErrorCode_ = alGetError();
        _sources[i].attachedBuffer.store(0);
    }
    // No source is left to use, and no buffer name to reach a later engine's.
    sourceTotal_ = 0;
    for (int i = 0; i < bufferTotal_.load(); ++i) {
        _bufferInfo* e = rawEntry(i);
        // The name is swapped to 0 before deletion, so the entry never keeps a deleted name.
        ALuint name = e->alBufferName.exchange(0);
        alDeleteBuffers(1, &name);
        e->loadState.store(CDBufferStateEmpty, std::memory_order_release);
    }
    alGetError();
    // The device is fetched before the context is destroyed, because it cannot be asked for
    // afterwards.
    ALCdevice* device = alcGetContextsDevice(context);
    alcMakeContextCurrent(previous != context ? previous : nullptr);
    alcDestroyContext(context);
    lqAudioCloseDevice(device);
    context = nullptr;
}

CDSoundEngine::~CDSoundEngine() {
    // `_mutexBufferLoad` exists only once init has run, so an engine that never started is not
    // shut down.
    if (_mutexBufferLoad) lqShutDown();

    if (_bufferInfo** dir = _buffers.load()) {
        // Blocks are counted from `bufferTotal_`, which only grows by whole blocks.
        for (int i = 0; i < bufferTotal_.load() / kBlock; ++i) delete[] dir[i];
        delete[] dir;
    }
    // Retired directories share their blocks with the current one, so only the pointer arrays are
    // freed here.
    for (_bufferInfo** d : retiredDirectories_) delete[] d;
    delete[] _sources;
}

// ---- The buffer table ----

_bufferInfo* CDSoundEngine::entry(int soundId) const {
    // The acquire load pairs with the release store in _resizeBuffers. An id inside the total
    // therefore always finds its block allocated and its name generated.
    if (soundId < 0 || soundId >= bufferTotal_.load(std::memory_order_acquire)) return nullptr;
    _bufferInfo** dir = _buffers.load(std::memory_order_acquire);
    return &dir[soundId / kBlock][soundId % kBlock];
}

// Unchecked. It is used for entries being generated before `bufferTotal_` covers them, and during
// shutdown.
_bufferInfo* CDSoundEngine::rawEntry(int soundId) const {
    _bufferInfo** dir = _buffers.load(std::memory_order_acquire);
    return &dir[soundId / kBlock][soundId % kBlock];
}

// Works in whole blocks, and `total` is rounded down. From one block, a total of three blocks adds
// blocks 1 and 2. A larger directory is made only when needed: at least twice the old capacity and
// never under 8.
bool CDSoundEngine::growTable(int total) {
    const int have = bufferTotal_.load() / kBlock;
    const int want = total / kBlock;
    if (want <= have) return true;
    _bufferInfo** dir = _buffers.load();
    _bufferInfo** newDir = nullptr;
    int capacity = bufferDirectoryCapacity_;
    if (want > capacity) {
        capacity = std::max({want, capacity * 2, 8});
        newDir = new (std::nothrow) _bufferInfo*[capacity]();
        if (!newDir) return false;
        for (int i = 0; i < have; ++i) newDir[i] = dir[i];
    }
    _bufferInfo** target = newDir ? newDir : dir;
    for (int i = have; i < want; ++i) {
        target[i] = new (std::nothrow) _bufferInfo[kBlock];
        if (!target[i]) {
            // On failure, blocks added in this call are freed and the new directory dropped,
            // leaving the table as it was.
            for (int j = have; j < i; ++j) {
                delete[] target[j];
                target[j] = nullptr;
            }
            delete[] newDir;
            return false;
        }
    }
    if (newDir) {
        // entry() reads the directory pointer without the load lock, so a reader may still hold
        // the old directory. It is kept in `retiredDirectories_`, not freed.
        _buffers.store(newDir, std::memory_order_release);
        if (dir) retiredDirectories_.push_back(dir);
        bufferDirectoryCapacity_ = capacity;
    }
    return true;
}

bool CDSoundEngine::_resizeBuffers(int increment) {
    if (increment <= 0) return false;
    const int old = bufferTotal_.load();
    // The increment is rounded up to whole blocks in 64 bits. With blocks of 16, an increment of
    // 20 becomes 32, and a huge increment cannot overflow before the limit check.
    const int64_t total = old + (int64_t{increment} + kBlock - 1) / kBlock * kBlock;
    if (total > CDBuffersLimit || !growTable(static_cast<int>(total))) return false;
    _generateBuffers(old, static_cast<int>(total) - 1);
    // Published only after every new entry has a buffer name, so entry() never reaches an
    // ungenerated one.
    bufferTotal_.store(static_cast<int>(total), std::memory_order_release);
    return true;
}

bool CDSoundEngine::loadBufferFromData(int soundId, void* soundData, ALenum format, ALsizei size, ALsizei freq) {
    // Not over the decoding, which the loader's thread does first, unlocked.
    CDSystemLock system;
    std::lock_guard<NSRecursiveLock> lock(*_mutexBufferLoad);
    if (!functioning_ || soundId < 0) return false;
    const int total = bufferTotal_.load();
    if (soundId >= total) {
        if (soundId >= CDBuffersLimit) {
            // The engine logs nothing else, but a load dropped for this reason is a mistake worth seeing.
            NSLog("CDSoundEngine: sound id %d is past the buffer table's limit of %d entries; not loaded", soundId,
                  CDBuffersLimit);
            return false;
        }
        // Grows just far enough to cover the id. With blocks of 16, a total of 64 and id 70 give
        // (6/16 + 1) × 16 = 16, so the new total is 80. Id 80 gives 32, for a total of 96.
        const int increment = ((soundId - total) / CDBuffersIncrement + 1) * CDBuffersIncrement;
        if (!_resizeBuffers(increment)) return false;
    }
    _bufferInfo* e = entry(soundId);
    if (!soundData) {
        // A null decode still marks the entry Failed, so bufferState reports the failed file.
        e->loadState.store(CDBufferStateFailed, std::memory_order_release);
        return false;
    }
    // OpenAL refuses data for a buffer a source holds, even an empty one a
    // held source was made on: let go of it first, and give the held sources
    // the new sound afterwards.
    const uint32_t held = detachBuffer(e->alBufferName.load());
    // A Loaded or Failed entry is unloaded first, which gives it a fresh buffer name. The held
    // sources are reattached below to that new name.
    if (e->loadState.load() != CDBufferStateEmpty && !unloadBuffer(soundId)) return false;

    alGetError();  // an older error must not fail this load
    alBufferData(e->alBufferName.load(), format, soundData, size, freq);
    int error = alGetError();
    lastErrorCode_ = error;
    if (error != AL_NO_ERROR) {
        e->loadState.store(CDBufferStateFailed, std::memory_order_release);
        return false;
    }
    // The details are stored relaxed before the release store of the state. A reader that acquires
    // Loaded therefore sees them.
    e->alFormat.store(format, std::memory_order_relaxed);
    e->byteCount.store(size, std::memory_order_relaxed);
    e->sampleRate.store(freq, std::memory_order_relaxed);
    e->loadState.store(CDBufferStateLoaded, std::memory_order_release);
    reattachHeldSources(held, e->alBufferName.load());
    return true;
}

// Detaches only sources recorded as holding this buffer. The answer has bit i set for each such
// source i that is held. A source's record is cleared only if its detach succeeded.
uint32_t CDSoundEngine::detachBuffer(ALuint bufferName) {
    uint32_t held = 0;
    if (bufferName == 0 || !_sources) return held;
    for (int i = 0; i < sourceTotal_.load(); ++i) {
        if (_sources[i].attachedBuffer.load() != bufferName) continue;
        alSourceStop(_sources[i].alSourceName);
        lastErrorCode_ = alGetError();
        alSourcei(_sources[i].alSourceName, AL_BUFFER, 0);
        int error = alGetError();
        lastErrorCode_ = error;
        if (error == AL_NO_ERROR) _sources[i].attachedBuffer.store(0);
        if (_sources[i].held.load()) held |= 1u << i;
    }
    return held;
}

// A source gets the buffer back only if it is still held and still records no buffer. The
// compare-exchange skips one that took another buffer meanwhile, and a failed bind clears its
// record again.
void CDSoundEngine::reattachHeldSources(uint32_t held, ALuint bufferName) {
    for (int i = 0; held != 0 && i < sourceTotal_.load(); ++i) {
        if (!(held & (1u << i)) || !_sources[i].held.load()) continue;
        ALuint none = 0;
        if (!_sources[i].attachedBuffer.compare_exchange_strong(none, bufferName)) continue;
        alSourcei(_sources[i].alSourceName, AL_BUFFER, static_cast<ALint>(bufferName));
        if (alGetError() != AL_NO_ERROR) _sources[i].attachedBuffer.store(0);
    }
}

bool CDSoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    std::string path = CDUtilities::fullPathFromRelativePath(filePath);
    if (path.empty()) return false;
    ALsizei size = 0, freq = 0;
    ALenum format = 0;
    // Decoding happens before any lock is taken. The data is freed whether or not the load
    // succeeded, and a null result still reaches loadBufferFromData so the entry is marked Failed.
    void* data = CDGetOpenALAudioData(path, &size, &format, &freq);
    bool ok = loadBufferFromData(soundId, data, format, size, freq);
    std::free(data);
    return ok;
}

bool CDSoundEngine::unloadBuffer(int soundId) {
    CDSystemLock system;
    // Loads on the loader's thread unload too: both go under the load lock.
    std::lock_guard<NSRecursiveLock> lock(*_mutexBufferLoad);
    _bufferInfo* e = entry(soundId);
    if (!e || !functioning_) return false;
    // The buffer is deleted and a new name made in its place. On success the entry always ends
    // Empty with a usable name; either OpenAL failure marks it Failed.
    const ALuint name = e->alBufferName.load();
    detachBuffer(name);
    ALuint old = name;
    alDeleteBuffers(1, &old);
    if (alGetError() != AL_NO_ERROR) {
        e->loadState.store(CDBufferStateFailed, std::memory_order_release);
        return false;
    }
    ALuint fresh = 0;
    alGenBuffers(1, &fresh);
    if (alGetError() != AL_NO_ERROR) {
        e->loadState.store(CDBufferStateFailed, std::memory_order_release);
        return false;
    }
    e->alBufferName.store(fresh);
    e->loadState.store(CDBufferStateEmpty, std::memory_order_release);
    return true;
}

void CDSoundEngine::loadBuffersAsynchronously(NSArray* loadRequests) {
    std::lock_guard<std::mutex> lock(engineLock_);
    // Progress is reset on each call. Every call makes its own loader on its own new operation
    // queue.
    asynchLoadProgress_ = 0;
    Ref<CDAsynchBufferLoader> loader = Ref<CDAsynchBufferLoader>::adopt(new CDAsynchBufferLoader());
    loader->init(loadRequests, this);
    Ref<NSOperationQueue> queue = Ref<NSOperationQueue>::adopt(new NSOperationQueue());
    queue->addOperation(loader);
}

bool CDSoundEngine::validateBufferId(int soundId) const {
    const _bufferInfo* e = entry(soundId);
    return e && e->loadState.load(std::memory_order_acquire) == CDBufferStateLoaded;
}

int CDSoundEngine::bufferState(int soundId) const {
    const _bufferInfo* e = entry(soundId);
    return e ? e->loadState.load(std::memory_order_acquire) : -1;
}

// The factor is one over the bytes per frame. For example, 176400 bytes of STEREO16 at 44100 Hz
// gives 0.25 × 4 = 1.0 s. An unknown format gives 0.
float CDSoundEngine::bufferDurationInSeconds(int soundId) const {
    if (!validateBufferId(soundId)) return -1.0f;
    const _bufferInfo* e = entry(soundId);
    float factor;
    switch (e->alFormat.load()) {
        case AL_FORMAT_MONO8: factor = 1.0f; break;
        case AL_FORMAT_MONO16:
        case AL_FORMAT_STEREO8: factor = 0.5f; break;
        case AL_FORMAT_STEREO16: factor = 0.25f; break;
        default: factor = 0.0f; break;
    }
    return factor * (static_cast<float>(e->byteCount.load()) / static_cast<float>(e->sampleRate.load()));
}

int CDSoundEngine::bufferSizeInBytes(int soundId) const {
    return validateBufferId(soundId) ? entry(soundId)->byteCount.load() : -1;
}

int CDSoundEngine::bufferFrequencyInHertz(int soundId) const {
    return validateBufferId(soundId) ? entry(soundId)->sampleRate.load() : -1;
}

// ---- Source groups ----

const _sourceGroup* CDSoundEngine::_sourceGroupAt(int sourceGroupId) const {
    // The id is checked against `_sourceGroupTotal`, which _freeSourceGroups zeroes along with the
    // table.
    if (sourceGroupId < 0 || static_cast<unsigned>(sourceGroupId) >= _sourceGroupTotal) return nullptr;
    return &_sourceGroups[sourceGroupId];
}

void CDSoundEngine::_freeSourceGroups() {
    for (unsigned i = 0; i < _sourceGroupTotal; ++i) delete[] _sourceGroups[i].slotStatus;
    delete[] _sourceGroups;
    // No count may outlive the table it counted.
    _sourceGroups = nullptr;
    _sourceGroupTotal = 0;
}

bool CDSoundEngine::_redefineSourceGroups(const int* sizes, int total) {
    // Sounds are stopped before the old groups are freed, so no playing source is left outside the
    // new groups.
    if (_sourceGroups) {
        stopAllSounds();
        _freeSourceGroups();
    }
    return _setUpSourceGroups(sizes, total);
}

bool CDSoundEngine::_setUpSourceGroups(const int* sizes, int total) {
    if (total < 0 || (total > 0 && !sizes)) return false;
    // A total of 0 is accepted and leaves no groups at all.
    if (total == 0) {
        _sourceGroupTotal = 0;
        return true;
    }
    auto* groups = new (std::nothrow) _sourceGroup[static_cast<size_t>(total)];
    if (!groups) return false;
    int start = 0;
    // Sources are dealt out consecutively. Sizes {2, 3} give group 0 sources 0 and 1, and group 1
    // sources 2, 3 and 4. A negative size counts as 0.
    for (int i = 0; i < total; ++i) {
        const int count = std::max(0, sizes[i]);
        groups[i].slotCount = count;
        if (count > 0) {
            groups[i].slotStatus = new (std::nothrow) int[static_cast<size_t>(count)];
            if (!groups[i].slotStatus) {
                // On allocation failure, everything made in this call is freed and false is
                // returned with no groups set.
                for (int j = 0; j < i; ++j) delete[] groups[j].slotStatus;
                delete[] groups;
                return false;
            }
        }
        // A held source's slot stays locked in the new groups: it has one owner.
        for (int j = 0; j < count; ++j) {
            const int index = start + j;
            const bool held = _sources && index < sourceTotal_.load() && _sources[index].held.load();
            // Each slot holds index × 2 plus a lock bit. If source 3 is held, its slot holds 7.
            groups[i].slotStatus[j] = index * 2 + (held ? 1 : 0);
        }
        start += count;
    }
    _sourceGroups = groups;
    _sourceGroupTotal = static_cast<unsigned>(total);
    return true;
}

void CDSoundEngine::defineSourceGroups(const int* sizes, int total) {
    CDSystemLock system;
    _redefineSourceGroups(sizes, total);
}

unsigned CDSoundEngine::sourceGroupTotal() const {
    CDSystemLock system;
    return _sourceGroupTotal;
}

ALCcontext* CDSoundEngine::openALContext() const {
    CDSystemLock system;
    return context;
}

void CDSoundEngine::defineSourceGroups(NSArray* sizes) {
    CDSystemLock system;
    std::vector<int> ints;
    if (sizes) {
        for (NSObject* o : *sizes) {
            auto* n = dynamic_cast<NSNumber*>(o);
            // An entry that is not an NSNumber becomes a group of size 0.
            ints.push_back(n ? n->intValue() : 0);
        }
    }
    _redefineSourceGroups(ints.data(), static_cast<int>(ints.size()));
}

void CDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible) {
    CDSystemLock system;
    if (!_sourceGroupAt(sourceGroupId)) return;
    _sourceGroups[sourceGroupId].isNonInterruptible = isNonInterruptible;
}

void CDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled) {
    CDSystemLock system;
    if (!_sourceGroupAt(sourceGroupId)) return;
    if (enabled) {
        _sourceGroups[sourceGroupId].isBlocked = true;
        stopSourceGroup(sourceGroupId);
    } else {
        _sourceGroups[sourceGroupId].isBlocked = false;
    }
}

bool CDSoundEngine::sourceGroupEnabled(int sourceGroupId) const {
    CDSystemLock system;
    const _sourceGroup* g = _sourceGroupAt(sourceGroupId);
    return g && g->isBlocked;
}

void CDSoundEngine::_lockSource(int sourceIndex, bool lock) {
    CDSystemLock system;
    // Sets the source's held flag and the lock bit of its slot. Because groups deal sources out
    // consecutively, an index is in at most one slot, so the search stops at the first match.
    if (_sources && sourceIndex >= 0 && sourceIndex < sourceTotal_.load()) _sources[sourceIndex].held.store(lock);
    for (unsigned i = 0; i < _sourceGroupTotal; ++i) {
        _sourceGroup& g = _sourceGroups[i];
        for (int j = 0; j < g.slotCount; ++j) {
            if ((g.slotStatus[j] >> 1) != sourceIndex) continue;
            if (lock) g.slotStatus[j] |= 1;
            else g.slotStatus[j] &= ~1;
            return;
        }
    }
}

int CDSoundEngine::_getSourceIndexForSourceGroup(int sourceGroupId) {
    CDSystemLock system;
    if (!_sourceGroupAt(sourceGroupId)) return static_cast<int>(CDSoundNoSource);
    _sourceGroup& g = _sourceGroups[sourceGroupId];
    if (g.slotCount <= 0) return static_cast<int>(CDSoundNoSource);
    // Round robin from `nextSlot`, visiting each slot at most once. With 3 slots and `nextSlot` 1,
    // the order is 1, 2, 0. Taking slot 2 sets `nextSlot` to 0.
    if (g.nextSlot >= g.slotCount) g.nextSlot = 0;
    const int sources = sourceTotal_.load();
    g.scanSlot = g.nextSlot;
    for (;;) {
        const int status = g.slotStatus[g.scanSlot];
        const int index = status >> 1;
        // Slots past the sources made (groups larger than the table) are never taken.
        bool take = (status & 1) == 0 && index < sources;
        // A non-interruptible group skips a source that is still playing instead of cutting it
        // off.
        if (take && g.isNonInterruptible) {
            ALint state = AL_INITIAL;
            alGetSourcei(_sources[index].alSourceName, AL_SOURCE_STATE, &state);
            take = state != AL_PLAYING;
        }
        if (take) {
            g.nextSlot = g.scanSlot + 1 >= g.slotCount ? 0 : g.scanSlot + 1;
            return index;
        }
        g.scanSlot = g.scanSlot + 1 >= g.slotCount ? 0 : g.scanSlot + 1;
        if (g.scanSlot == g.nextSlot) return static_cast<int>(CDSoundNoSource);
    }
}

// ---- Playing ----

ALuint CDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop) {
    CDSystemLock system;
    // CDSoundMuted covers a disabled or stopped engine, a sound not Loaded, a blocked group and an
    // unaccepted parameter. CDSoundNoSource covers no free source, or a failed play.
    if (!enabled_ || !functioning_) return CDSoundMuted;
    const _bufferInfo* e = entry(soundId);
    if (!e || e->loadState.load(std::memory_order_acquire) != CDBufferStateLoaded) return CDSoundMuted;
    if (const _sourceGroup* g = _sourceGroupAt(sourceGroupId); g && g->isBlocked) return CDSoundMuted;
    // Never the gain, pitch or pan the source had last.
    if (!CDGainAccepted(gain) || !CDPitchAccepted(pitch) || !CDPanAccepted(pan)) return CDSoundMuted;

    const int index = _getSourceIndexForSourceGroup(sourceGroupId);
    if (index == static_cast<int>(CDSoundNoSource)) return CDSoundNoSource;

    const ALuint source = _sources[index].alSourceName;
    const ALuint buffer = e->alBufferName.load(std::memory_order_relaxed);
    alGetError();
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // OpenAL binds no buffer to a paused source: it would resume the old sound.
    if (state == AL_PLAYING || state == AL_PAUSED) alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcef(source, AL_PITCH, pitch);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, gain);
    // Pan is the source's x position.
    alSource3f(source, AL_POSITION, pan, 0.0f, 0.0f);
    alGetError();
    alSourcePlay(source);
    const int error = alGetError();
    lastErrorCode_ = error;
    if (error == AL_NO_ERROR) {
        // Recording the buffer lets a later reload of this sound detach this source first.
        _sources[index].attachedBuffer.store(buffer);
        // A sound started while output is suspended posts the bad-context notification. So does a
        // failed play with no current context.
        if (outputSuspended_.load()) lqPostBadAlContext();
        return source;
    }
    if (!alcGetCurrentContext()) lqPostBadAlContext();
    return CDSoundNoSource;
}

bool CDSoundEngine::_soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId) {
    CDSystemLock system;
    const _bufferInfo* e = entry(soundId);
    if (!soundSource || !e || !functioning_) return false;
    const ALuint source = soundSource->_sourceId;
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING || state == AL_PAUSED) alSourceStop(source);
    alGetError();
    const ALuint buffer = e->alBufferName.load();
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    const int error = alGetError();
    lastErrorCode_ = error;
    if (error != AL_NO_ERROR) return false;
    // The attachment is recorded only for an index within the sources made.
    if (soundSource->_sourceIndex < static_cast<unsigned>(sourceTotal_.load()))
        _sources[soundSource->_sourceIndex].attachedBuffer.store(buffer);
    soundSource->_soundId = soundId;
    return true;
}

CDSoundSource* CDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    CDSystemLock system;
    if (!functioning_) return nullptr;
    const int index = _getSourceIndexForSourceGroup(sourceGroupId);
    if (index == static_cast<int>(CDSoundNoSource)) return nullptr;
    auto* s = new CDSoundSource();
    s->init(_sources[index].alSourceName, index, this);
    // The slot is locked before binding, so no group hands the source out meanwhile. A new source
    // starts at pitch 1, pan 0, gain 1, not looping.
    _lockSource(index, true);
    if (!_soundSourceAttachToBuffer(s, soundId)) {
        s->release();
        return nullptr;
    }
    s->setPitch(1.0f);
    s->setPan(0.0f);
    s->setGain(1.0f);
    s->setLooping(false);
    return lqAutorelease(s);
}

void CDSoundEngine::_soundSourcePreRelease(CDSoundSource* soundSource) {
    CDSystemLock system;
    if (!soundSource) return;
    liveSoundSources_.erase(std::remove(liveSoundSources_.begin(), liveSoundSources_.end(), soundSource),
                            liveSoundSources_.end());
    // Unlocks the slot, so groups can hand the source out again.
    _lockSource(static_cast<int>(soundSource->_sourceIndex), false);
}

void CDSoundEngine::stopSourceGroup(int sourceGroupId) {
    CDSystemLock system;
    if (!functioning_ || !_sourceGroupAt(sourceGroupId)) return;
    const _sourceGroup& g = _sourceGroups[sourceGroupId];
    const int sources = sourceTotal_.load();
    for (int i = 0; i < g.slotCount; ++i) {
        const int index = g.slotStatus[i] >> 1;
        // Slots past the sources made are skipped.
        if (index < sources) alSourceStop(_sources[index].alSourceName);
    }
    alGetError();
}

void CDSoundEngine::stopSound(ALuint sourceId) {
    CDSystemLock system;
    if (!functioning_) return;
    // Any source name is passed straight to OpenAL; errors are cleared, not reported.
    alSourceStop(sourceId);
    alGetError();
}

void CDSoundEngine::stopAllSounds() {
    CDSystemLock system;
    if (!functioning_) return;
    for (int i = 0; i < sourceTotal_.load(); ++i) alSourceStop(_sources[i].alSourceName);
    alGetError();
}

// ---- Gain, mute and enable ----

// An engine that is not functioning (never started, or ended) has no listener
// of its own: whatever context is current belongs to someone else.
float CDSoundEngine::masterGain() const {
    CDSystemLock system;
    if (!functioning_) return 0.0f;
    // While muted the listener is at 0, so the gain saved at mute time is reported instead.
    if (mute_) return _preMuteGain;
    ALfloat gain = 0;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void CDSoundEngine::setMasterGain(float gain) {
    CDSystemLock system;
    if (!CDGainAccepted(gain) || !functioning_) return;
    // While muted, the new gain is only saved, and unmuting applies it.
    if (mute_) _preMuteGain = gain;
    else alListenerf(AL_GAIN, gain);
}

void CDSoundEngine::setMute(bool mute) {
    CDSystemLock system;
    if (mute == mute_) return;
    // Without a working engine only the flag changes, and no gain is saved or applied.
    if (!functioning_) {
        mute_ = mute;
        return;
    }
    if (mute) {
        alGetListenerf(AL_GAIN, &_preMuteGain);
        mute_ = true;
        alListenerf(AL_GAIN, 0.0f);
    } else {
        mute_ = false;
        alListenerf(AL_GAIN, _preMuteGain);
    }
}

void CDSoundEngine::setEnabled(bool enabled) {
    CDSystemLock system;
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Disabling stops every source; re-enabling starts nothing.
    if (!enabled) stopAllSounds();
}

void CDSoundEngine::setOutputSuspended(bool suspended) {
    CDSystemLock system;
    if (suspended == outputSuspended_.load()) return;
    outputSuspended_ = suspended;
    // With no context, a null device is handed to the suspend or resume call.
    ALCdevice* device = context ? alcGetContextsDevice(context) : nullptr;
    if (suspended) lqAudioSuspendOutput(device);
    else lqAudioResumeOutput(device);
}
