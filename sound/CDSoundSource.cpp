/*
 * Implements the held OpenAL source, the group that passes mute and enable on to its targets, and
 * the operation that loads a list of buffers away from the main thread. The source's calls that
 * reach OpenAL or its engine take the sound system's lock first, then check whether the engine has
 * cleared _engine; once it has, they leave OpenAL alone and only set lastError. Mute keeps the
 * gain to restore in _preMuteGain, so a gain set while muted is stored rather than applied. The
 * loader walks its copied request list, calling the engine's loadBuffer for each, and moves the
 * engine's progress from 0 to 1 before posting its completion notice.
 */
#include "sound/CDSoundSource.h"

#include <AL/alc.h>

#include "host/foundation/NSNotificationCenter.h"
#include "sound/CDSoundEngine.h"
#include "sound/CDSystemLock.h"

// ---- CDSoundSource ----

bool CDSoundSource::init(ALuint sourceId, int sourceIndex, CDSoundEngine* engine) {
    CDSystemLock system;
    _sourceId = sourceId;
    _sourceIndex = static_cast<unsigned>(sourceIndex);
    _engine = engine;
    enabled_ = true;
    mute_ = false;
    if (!_engine) return true;
    // Seeds the gain to restore from what the source has now; the record() after it clears
    // OpenAL's error flag, so lastError starts clean.
    alGetSourcef(_sourceId, AL_GAIN, &_preMuteGain);
    record();
    // Registered under the system lock, so the engine's end, which clears _engine on its live
    // sources, cannot run in between.
    _engine->liveSoundSources_.push_back(this);
    return true;
}

CDSoundSource::~CDSoundSource() {
    CDSystemLock system;
    // Skipped when the engine went first and cleared _engine, so a freed engine is never called.
    if (_engine) _engine->_soundSourcePreRelease(this);
}

int CDSoundSource::record() {
    // alGetError reads and resets OpenAL's flag, so each call records only the error left by its
    // own operation.
    lastError_ = alGetError();
    return lastError_;
}

// A source whose engine is gone holds a source name that a later engine may
// have made again: it must leave OpenAL alone, its error flag included.
bool CDSoundSource::engineGone() {
    if (_engine) return false;
    lastError_ = AL_INVALID_OPERATION;
    return true;
}

void CDSoundSource::setPitch(float pitch) {
    CDSystemLock system;
    // The value is checked before engineGone, so a refused value gives AL_INVALID_VALUE even on an
    // ended engine.
    if (!CDPitchAccepted(pitch)) {
        lastError_ = AL_INVALID_VALUE;
        return;
    }
    if (engineGone()) return;
    alSourcef(_sourceId, AL_PITCH, pitch);
    record();
}

void CDSoundSource::setGain(float gain) {
    CDSystemLock system;
    if (!CDGainAccepted(gain)) {
        lastError_ = AL_INVALID_VALUE;
        return;
    }
    // Kept even after the engine is gone, so gain() while muted still answers the last value set.
    if (mute_) _preMuteGain = gain;
    if (engineGone()) return;
    if (!mute_) alSourcef(_sourceId, AL_GAIN, gain);
    record();
}

void CDSoundSource::setPan(float pan) {
    CDSystemLock system;
    if (!CDPanAccepted(pan)) {
        lastError_ = AL_INVALID_VALUE;
        return;
    }
    if (engineGone()) return;
    // Pan is the x of the source's position, with y and z held at 0; pan() reads that x back.
    alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    record();
}

void CDSoundSource::setLooping(bool looping) {
    CDSystemLock system;
    if (engineGone()) return;
    alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    record();
}

bool CDSoundSource::isPlaying() {
    CDSystemLock system;
    if (engineGone()) return false;
    ALint state = AL_INITIAL;
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    record();
    return state == AL_PLAYING;
}

float CDSoundSource::pitch() {
    CDSystemLock system;
    if (engineGone()) return 0.0f;
    ALfloat v = 0;
    alGetSourcef(_sourceId, AL_PITCH, &v);
    record();
    return v;
}

float CDSoundSource::pan() {
    CDSystemLock system;
    if (engineGone()) return 0.0f;
    ALfloat x = 0, y = 0, z = 0;
    alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
    record();
    return x;
}

float CDSoundSource::gain() {
    CDSystemLock system;
    // While muted the OpenAL gain is 0, so the kept gain is answered instead, engine or not.
    if (mute_) return _preMuteGain;
    if (engineGone()) return 0.0f;
    ALfloat v = 0;
    alGetSourcef(_sourceId, AL_GAIN, &v);
    record();
    return v;
}

bool CDSoundSource::looping() {
    CDSystemLock system;
    if (engineGone()) return false;
    ALfloat v = 0;
    alGetSourcef(_sourceId, AL_LOOPING, &v);
    record();
    // Any nonzero value counts as looping.
    return static_cast<int>(v) != 0;
}

bool CDSoundSource::stop() {
    CDSystemLock system;
    if (engineGone()) return false;
    alSourceStop(_sourceId);
    return record() == AL_NO_ERROR;
}

bool CDSoundSource::pause() {
    CDSystemLock system;
    if (engineGone()) return false;
    alSourcePause(_sourceId);
    return record() == AL_NO_ERROR;
}

bool CDSoundSource::rewind() {
    CDSystemLock system;
    if (engineGone()) return false;
    alSourceRewind(_sourceId);
    return record() == AL_NO_ERROR;
}

bool CDSoundSource::play() {
    CDSystemLock system;
    // A disabled source refuses the play and leaves lastError as it was.
    if (!enabled_) return false;
    if (engineGone()) return false;
    alSourcePlay(_sourceId);
    if (record() == AL_NO_ERROR) {
        // Even a play that succeeded posts the notice while the output is suspended; the post
        // waits until no sound lock is held.
        if (_engine->outputSuspended()) lqPostBadAlContext();
        return true;
    }
    // A failed play is reported this way only when no context is current; any other failure shows
    // only in lastError.
    if (!alcGetCurrentContext()) lqPostBadAlContext();
    return false;
}

void CDSoundSource::setSoundId(int soundId) {
    CDSystemLock system;
    if (_engine) _engine->_soundSourceAttachToBuffer(this, soundId);
}

float CDSoundSource::durationInSeconds() const {
    CDSystemLock system;
    // -1 marks a source whose engine is gone.
    return _engine ? _engine->bufferDurationInSeconds(_soundId) : -1.0f;
}

void CDSoundSource::setMute(bool mute) {
    CDSystemLock system;
    if (mute == mute_) return;
    // Only the flag changes; no gain is read or written.
    if (engineGone()) {
        mute_ = mute;
        return;
    }
    if (mute) {
        // Read while mute_ is still false, so gain() answers the live OpenAL gain, not the kept
        // one.
        _preMuteGain = gain();
        alSourcef(_sourceId, AL_GAIN, 0.0f);
        record();
        mute_ = true;
    } else {
        mute_ = false;
        alSourcef(_sourceId, AL_GAIN, _preMuteGain);
        record();
    }
}

void CDSoundSource::setEnabled(bool enabled) {
    CDSystemLock system;
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Disabling stops the source; enabling again does not restart it.
    if (!enabled) stop();
}

// ---- CDAudioInterruptTargetGroup ----

bool CDAudioInterruptTargetGroup::init() {
    mute_ = false;
    enabled_ = true;
    children_ = Ref<NSMutableArray>(NSMutableArray::arrayWithCapacity(32));
    return true;
}

void CDAudioInterruptTargetGroup::addAudioInterruptTarget(NSObject* target) {
    // A target that does not adopt the protocol is ignored.
    auto* t = dynamic_cast<CDAudioInterruptProtocol*>(target);
    if (!t || !children_) return;
    // The new target takes the group's current state before it joins.
    t->setMute(mute_);
    t->setEnabled(enabled_);
    children_->addObject(target);
}

void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(NSObject* target) {
    if (children_) children_->removeObject(target);
}

void CDAudioInterruptTargetGroup::setMute(bool mute) {
    // A repeated value does nothing, so targets are told only of a change.
    if (mute == mute_) return;
    mute_ = mute;
    if (!children_) return;
    Ref<NSArray> targets = Ref<NSArray>::adopt(children_->copy());  // a target may leave the group meanwhile
    for (NSObject* o : *targets) dynamic_cast<CDAudioInterruptProtocol*>(o)->setMute(mute);
}

void CDAudioInterruptTargetGroup::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!children_) return;
    Ref<NSArray> targets = Ref<NSArray>::adopt(children_->copy());
    for (NSObject* o : *targets) dynamic_cast<CDAudioInterruptProtocol*>(o)->setEnabled(enabled);
}

// ---- Asynchronous loading ----

bool CDBufferLoadRequest::init(int soundId, const std::string& filePath) {
    soundId_ = soundId;
    filePath_ = filePath;
    return true;
}

bool CDAsynchBufferLoader::init(NSArray* loadRequests, CDSoundEngine* engine) {
    // The list as it is now: the caller may empty or refill its array while
    // the loader reads it on its own thread. The requests themselves do not change.
    _loadRequests = loadRequests ? Ref<NSArray>::adopt(loadRequests->copy()) : Ref<NSArray>();
    _soundEngine = engine;
    return true;
}

CDAsynchBufferLoader::~CDAsynchBufferLoader() = default;

void CDAsynchBufferLoader::main() {
    NSOperation::main();
    // The loader retains the engine, so it stays alive through the loop even if ended meanwhile;
    // its loads then fail.
    CDSoundEngine* engine = _soundEngine.get();
    if (engine) {
        engine->setAsynchLoadProgress(0.0f);
        const NSUInteger count = _loadRequests ? _loadRequests->count() : 0;
        NSUInteger processed = 0;
        if (count > 0) {
            for (NSObject* o : *_loadRequests) {
                // A failed load shows in its entry's state; the progress counts what was processed.
                if (auto* request = dynamic_cast<CDBufferLoadRequest*>(o))
                    engine->loadBuffer(request->soundId(), request->filePath());
                ++processed;
                // With 4 requests the progress reads 0.25, 0.5, 0.75 and 1.0; an entry that is not
                // a request still takes its share.
                engine->setAsynchLoadProgress(static_cast<float>(processed) / static_cast<float>(count));
            }
        }
        // Whatever happened: a caller polling for the end sees it.
        engine->setAsynchLoadProgress(1.0f);
    }
    // Posted on the queue's thread, even when there is no engine.
    NSNotificationCenter::defaultCenter()->postNotificationName(kCDN_AsynchLoadComplete, nullptr);
}
