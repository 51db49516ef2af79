#include "host/audio/AVAudioPlayer.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/audio/lqAudioOutput.h"
#include "host/foundation/NSRunLoop.h"

struct AVAudioPlayer::Notice {
    enum Kind { Began, Ended } kind;
    Ref<AVAudioPlayer> player;
};

namespace {

// The players' device, its context and the service thread that feeds them.
struct Output {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool quit = false;
    std::thread service;
};

constexpr int kOutputRate = 44100;

std::mutex gMutex;  // guards everything below and every player's state
std::condition_variable gWake;
Output* gOut = nullptr;
int gUsers = 0;
std::vector<AVAudioPlayer*>* gPlayers = nullptr;
uint64_t gSerial = 0;
std::function<void()>* gServiceHook = nullptr;
bool gServiceThreadHeld = false;

// Makes the players' context current on this thread for the scope.
class ContextScope {
public:
    explicit ContextScope(ALCcontext* c) : prev_(alcGetThreadContext()) { alcSetThreadContext(c); }
    ~ContextScope() { alcSetThreadContext(prev_); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ALCcontext* prev_;
};

ALCcontext* contextL() { return gOut ? gOut->context : nullptr; }

}  // namespace

// ---- Output, shared by all players ----

void AVAudioPlayer::acquireOutputL() {
    if (gUsers++ > 0) return;
    ALCdevice* device = lqAudioOpenDevice();
    if (!device) return;
    ALCcontext* context = lqAudioCreateContext(device, kOutputRate);
    if (!context) {
        lqAudioCloseDevice(device);
        return;
    }
    gOut = new Output();
    gOut->device = device;
    gOut->context = context;
    gOut->service = std::thread(&AVAudioPlayer::serviceThread, static_cast<void*>(gOut));
}

void AVAudioPlayer::releaseOutput() {
    Output* out = nullptr;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (--gUsers > 0 || !gOut) return;
        out = gOut;
        gOut = nullptr;
        out->quit = true;
    }
    gWake.notify_all();
    out->service.join();
    alcDestroyContext(out->context);
    lqAudioCloseDevice(out->device);
    delete out;
}

void AVAudioPlayer::serviceThread(void* output) {
    Output* out = static_cast<Output*>(output);
    alcSetThreadContext(out->context);
    std::unique_lock<std::mutex> lock(gMutex);
    while (!out->quit) {
        if (!gServiceThreadHeld) servicePassL();
        gWake.wait_for(lock, std::chrono::milliseconds(10));
    }
    lock.unlock();
    alcSetThreadContext(nullptr);
}

ALCdevice* AVAudioPlayer::lqOutputDevice() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gOut ? gOut->device : nullptr;
}

void AVAudioPlayer::lqServicePlayers() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!contextL()) return;
    ContextScope scope(contextL());
    servicePassL();
}

void AVAudioPlayer::lqSetServiceHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(gMutex);
    delete gServiceHook;
    gServiceHook = hook ? new std::function<void()>(std::move(hook)) : nullptr;
}

void AVAudioPlayer::lqHoldServiceThread(bool hold) {
    std::lock_guard<std::mutex> lock(gMutex);
    gServiceThreadHeld = hold;
}

// The list does not own its players: one whose last release is under way (on
// any thread) stays listed until its end takes the lock. A walk that tells a
// player's delegate holds the player with lqRetainIfAlive, which passes over
// such a one, and lets it go out of the lock. Feeding it here is harmless: its
// fields live until its end has unlisted it, and a finish it posts finds it
// gone or going.
void AVAudioPlayer::servicePassL() {
    if (!gPlayers) return;
    for (AVAudioPlayer* p : *gPlayers) p->serviceL();
}

// The interruption notices are raised on the main thread already and are
// called directly, out of the lock.
void AVAudioPlayer::deliver(std::vector<Notice>& notices) {
    for (Notice& n : notices) {
        LQWeak<AVAudioPlayerDelegate>::Strong d = n.player->delegate_.lock(gMutex);
        if (!d) continue;
        if (n.kind == Notice::Began) d->audioPlayerBeginInterruption(n.player.get());
        else d->audioPlayerEndInterruption(n.player.get());
    }
    notices.clear();
}

void AVAudioPlayer::finishNotice(uint64_t serial, bool successfully) {
    Ref<AVAudioPlayer> player;
    // Held through the call, and let go out of the lock: its end may free a
    // player, which takes the lock.
    LQWeak<AVAudioPlayerDelegate>::Strong d;
    {
        // A player freed since the notice was posted is no longer listed; one
        // on its way out is passed over.
        std::lock_guard<std::mutex> lock(gMutex);
        if (!gPlayers) return;
        for (AVAudioPlayer* p : *gPlayers) {
            if (p->serial_ != serial) continue;
            player = lqRetainIfAlive(p);
            if (player) d = p->delegate_.lock();
            break;
        }
    }
    if (player && d) d->audioPlayerDidFinishPlaying(player.get(), successfully);
}

void AVAudioPlayer::lqInterruptPlayers() {
    std::vector<Notice> notices;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!gPlayers || !contextL()) return;
        ContextScope scope(contextL());
        for (AVAudioPlayer* p : *gPlayers) {
            if (!p->playing_) continue;
            Ref<AVAudioPlayer> player = lqRetainIfAlive(p);
            if (!player) continue;
            p->pauseSourceL();
            p->interrupted_ = true;
            notices.push_back({Notice::Began, std::move(player)});
        }
    }
    deliver(notices);
}

void AVAudioPlayer::lqEndPlayerInterruptions() {
    std::vector<Notice> notices;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!gPlayers) return;
        for (AVAudioPlayer* p : *gPlayers) {
            if (!p->interrupted_) continue;
            Ref<AVAudioPlayer> player = lqRetainIfAlive(p);
            if (!player) continue;
            p->interrupted_ = false;
            notices.push_back({Notice::Ended, std::move(player)});
        }
    }
    deliver(notices);
}

// ---- One player ----

bool AVAudioPlayer::initWithContentsOfURL(const std::string& path, int* error) {
    if (error) *error = 0;
    url_ = path;
    file_ = lqExtAudioFile::open(path);
    if (!file_) {
        struct stat st;
        if (error)
            *error =
                ::stat(path.c_str(), &st) == 0 ? AVAudioPlayerErrorUnsupportedFile : AVAudioPlayerErrorFileNotFound;
        return false;
    }
    channels_ = file_->channels();
    if (channels_ > 2) {
        if (error) *error = AVAudioPlayerErrorUnsupportedFormat;
        file_.reset();
        return false;
    }
    format_ = channels_ == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    rate_ = static_cast<int>(file_->sampleRate());
    frames_ = std::max<int64_t>(0, file_->lengthInFrames());

    std::lock_guard<std::mutex> lock(gMutex);
    serial_ = ++gSerial;
    if (!gPlayers) gPlayers = new std::vector<AVAudioPlayer*>();
    gPlayers->push_back(this);
    acquireOutputL();
    holdsOutput_ = true;
    return true;
}

AVAudioPlayer::~AVAudioPlayer() {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gPlayers) gPlayers->erase(std::remove(gPlayers->begin(), gPlayers->end(), this), gPlayers->end());
        if (prepared_ && contextL()) {
            ContextScope scope(contextL());
            alSourceStop(source_);
            alSourcei(source_, AL_BUFFER, 0);
            alDeleteSources(1, &source_);
            alDeleteBuffers(kBuffers, buffers_);
        }
    }
    if (holdsOutput_) releaseOutput();
}

bool AVAudioPlayer::prepareL() {
    if (prepared_) return true;
    if (!file_ || !contextL()) return false;
    ContextScope scope(contextL());
    alGetError();
    alGenSources(1, &source_);
    if (alGetError() != AL_NO_ERROR) return false;
    alGenBuffers(kBuffers, buffers_);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &source_);
        return false;
    }
    // Heard as is: centred, at no distance.
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source_, AL_POSITION, 0, 0, 0);
    alSourcef(source_, AL_GAIN, volume_);
    for (int i = 0; i < kBuffers; ++i) free_[i] = buffers_[i];
    freeCount_ = kBuffers;
    queueHead_ = queueCount_ = 0;
    scratch_.assign(static_cast<size_t>(kBufferFrames) * static_cast<size_t>(channels_), 0);
    prepared_ = true;
    return true;
}

bool AVAudioPlayer::prepareToPlay() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!prepareL()) return false;
    ContextScope scope(contextL());
    if (queueCount_ == 0) {
        ended_ = false;
        file_->seek(resumePos_);
        decodePos_ = resumePos_;
        fillL();
    }
    return true;
}

bool AVAudioPlayer::decodeChunkL() {
    int64_t n = file_->read(scratch_.data(), kBufferFrames);
    if (n < 0) {
        decodeError_ = true;
        n = 0;
    }
    if (n == 0) {
        bool loopAgain = !decodeError_ && decodePos_ > 0 && (numberOfLoops_ < 0 || loopsDone_ < numberOfLoops_);
        if (!loopAgain || !file_->seek(0)) {
            ended_ = true;
            return false;
        }
        ++loopsDone_;
        decodePos_ = 0;
        n = file_->read(scratch_.data(), kBufferFrames);
        if (n <= 0) {
            decodeError_ = n < 0;
            ended_ = true;
            return false;
        }
    }
    ALuint b = free_[--freeCount_];
    alBufferData(b, format_, scratch_.data(), static_cast<ALsizei>(n * channels_ * 2), rate_);
    alSourceQueueBuffers(source_, 1, &b);
    queue_[(queueHead_ + queueCount_) % kBuffers] = {b, decodePos_, n, loopsDone_};
    ++queueCount_;
    decodePos_ += n;
    return true;
}

void AVAudioPlayer::fillL() {
    while (freeCount_ > 0 && !ended_) {
        if (!decodeChunkL()) break;
    }
}

void AVAudioPlayer::unqueueProcessedL() {
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    if (gServiceHook) (*gServiceHook)();
    unqueueL(processed);
}

void AVAudioPlayer::unqueueL(int count) {
    while (count-- > 0 && queueCount_ > 0) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source_, 1, &b);
        queueHead_ = (queueHead_ + 1) % kBuffers;
        --queueCount_;
        free_[freeCount_++] = b;
    }
}

void AVAudioPlayer::flushL() {
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    for (int i = 0; i < kBuffers; ++i) free_[i] = buffers_[i];
    freeCount_ = kBuffers;
    queueHead_ = queueCount_ = 0;
}

int64_t AVAudioPlayer::positionL() const {
    if (!prepared_ || queueCount_ == 0) return resumePos_;
    int64_t in = 0;
    const Chunk& c = queue_[(queueHead_ + heardChunkL(&in)) % kBuffers];
    return c.start + in;
}

// The queued chunk being heard (counted from the head) and how much of it was
// heard; a source that ran dry has heard all of the last one. Needs a chunk queued.
int AVAudioPlayer::heardChunkL(int64_t* framesIn) const {
    // The mixer runs on its own thread and may stop the source at any time, and
    // a stopped one reads offset 0: the state read after the offset vouches for it.
    ALint offset = 0;
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    const int lastChunk = queueCount_ - 1;
    if (state == AL_STOPPED) {
        *framesIn = queue_[(queueHead_ + lastChunk) % kBuffers].frames;
        return lastChunk;
    }
    int64_t left = offset;
    for (int i = 0; i < queueCount_; ++i) {
        const Chunk& c = queue_[(queueHead_ + i) % kBuffers];
        if (left < c.frames) {
            *framesIn = left;
            return i;
        }
        left -= c.frames;
    }
    *framesIn = queue_[(queueHead_ + lastChunk) % kBuffers].frames;
    return lastChunk;
}

// A new count holds from the pass being heard, whatever was decoded ahead.
void AVAudioPlayer::applyLoopsL() {
    if (!prepared_ || queueCount_ == 0 || decodeError_) return;
    int64_t in = 0;
    const Chunk& heard = queue_[(queueHead_ + heardChunkL(&in)) % kBuffers];
    const int lastPass = numberOfLoops_ < 0 ? INT_MAX : std::max(numberOfLoops_, heard.pass);
    if (queue_[(queueHead_ + queueCount_ - 1) % kBuffers].pass > lastPass) {
        // Passes the count no longer allows are queued, and OpenAL gives back
        // only what was played: decode again from what is being heard.
        const int64_t pos = heard.start + in;
        loopsDone_ = heard.pass;
        flushL();
        resumePos_ = decodePos_ = pos;
        ended_ = !file_->seek(pos);  // a file that cannot go back ends here
        fillL();
        if (playing_ && queueCount_ > 0) alSourcePlay(source_);
    } else if (ended_ && loopsDone_ < lastPass) {
        // The decoder stopped at the end of the file under the old count.
        ended_ = false;
        if (playing_) refillL();  // the source may have run out already
        else fillL();
    }
}

void AVAudioPlayer::serviceL() {
    if (!playing_ || !prepared_) return;
    unqueueProcessedL();
    if (!refillL()) finishL();  // the end of the last loop
}

// Fills the queue of a playing source and keeps it playing; false when it has
// stopped with nothing left to play.
bool AVAudioPlayer::refillL() {
    const int queued = queueCount_;
    fillL();
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return true;  // it goes on into the refill
    // The mixer, on its own thread, may stop the source at any time, at the end
    // of what it was given: what was queued before the refill has been heard by
    // now, the refill has not. A stopped source counts all its buffers as
    // played, so they are told apart here, or the heard ones would play again.
    unqueueL(queued);
    // Ran dry within this pass, with none of its pieces given back yet: the
    // pieces it played are free now for the rest of the file.
    fillL();
    if (queueCount_ == 0) return false;
    alSourcePlay(source_);  // ran dry before the next pieces came: go on
    return true;
}

// Posted under the lock: whoever sees the player stopped finds its notice
// already on the main queue.
void AVAudioPlayer::finishL() {
    bool ok = !decodeError_;
    flushL();
    playing_ = false;
    ended_ = false;
    decodeError_ = false;
    loopsDone_ = 0;
    resumePos_ = decodePos_ = 0;
    file_->seek(0);
    const uint64_t serial = serial_;
    lqDispatchAsyncMain([serial, ok] { finishNotice(serial, ok); });
}

bool AVAudioPlayer::playL() {
    if (!prepareL()) return false;
    if (playing_) return true;
    ContextScope scope(contextL());
    if (queueCount_ == 0) {
        ended_ = false;
        if (frames_ > 0 && resumePos_ >= frames_) {
            // Moved to the very end: the next pass, or the end reached now.
            if (numberOfLoops_ >= 0 && loopsDone_ >= numberOfLoops_) {
                finishL();
                return true;
            }
            ++loopsDone_;
            resumePos_ = 0;
        }
        if (!file_->seek(resumePos_)) return false;
        decodePos_ = resumePos_;
        fillL();
        if (queueCount_ == 0) return false;  // nothing to play
    }
    alGetError();
    alSourcePlay(source_);
    if (alGetError() != AL_NO_ERROR) return false;
    playing_ = true;
    interrupted_ = false;
    return true;
}

bool AVAudioPlayer::play() {
    bool ok;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        ok = playL();
    }
    if (ok) gWake.notify_all();
    return ok;
}

void AVAudioPlayer::pause() {
    std::lock_guard<std::mutex> lock(gMutex);
    interrupted_ = false;  // paused by the caller: the interruption's end must not play it again
    if (!playing_) return;
    ContextScope scope(contextL());
    pauseSourceL();
}

// The mixer, on its own thread, may have stopped the source at the end of what
// it was given before the service noticed: all that is queued was heard then,
// and a source stopped (not paused) would play it all again. The player is
// left paused just after it instead, so that play goes on from there: with
// the next pieces, the next pass or, at the end of the last, the end reported.
void AVAudioPlayer::pauseSourceL() {
    alSourcePause(source_);
    playing_ = false;
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state != AL_STOPPED || queueCount_ == 0) return;
    const Chunk& last = queue_[(queueHead_ + queueCount_ - 1) % kBuffers];
    resumePos_ = last.start + last.frames;
    loopsDone_ = last.pass;
    flushL();
    ended_ = false;
}

void AVAudioPlayer::stop() {
    std::lock_guard<std::mutex> lock(gMutex);
    playing_ = false;
    interrupted_ = false;
    if (!prepared_) return;
    ContextScope scope(contextL());
    // Played again it goes on in the pass being heard, not in the ones decoded
    // ahead: a stop costs no pass of a finite count.
    int pass = loopsDone_;
    if (queueCount_ > 0) {
        int64_t in = 0;
        const Chunk& heard = queue_[(queueHead_ + heardChunkL(&in)) % kBuffers];
        pass = heard.pass;
        resumePos_ = heard.start + in;
    }
    // At the very end of a pass, play takes the next one or reports the end.
    flushL();
    ended_ = false;
    loopsDone_ = pass;
}

bool AVAudioPlayer::isPlaying() const {
    std::lock_guard<std::mutex> lock(gMutex);
    return playing_;
}

NSTimeInterval AVAudioPlayer::duration() const { return rate_ > 0 ? static_cast<double>(frames_) / rate_ : 0.0; }

NSTimeInterval AVAudioPlayer::currentTime() const {
    std::lock_guard<std::mutex> lock(gMutex);
    if (rate_ <= 0) return 0;
    int64_t pos;
    if (prepared_) {
        ContextScope scope(contextL());
        pos = positionL();
    } else {
        pos = resumePos_;
    }
    return static_cast<double>(pos) / rate_;
}

void AVAudioPlayer::setCurrentTime(NSTimeInterval seconds) {
    bool restarted = false;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!file_ || rate_ <= 0) return;
        int64_t frame = std::isfinite(seconds) ? std::llround(seconds * rate_) : 0;
        frame = std::clamp<int64_t>(frame, 0, frames_);
        bool wasPlaying = playing_;
        if (prepared_) {
            ContextScope scope(contextL());
            // The passes counted are those heard, not those decoded ahead.
            if (queueCount_ > 0) {
                int64_t in = 0;
                loopsDone_ = queue_[(queueHead_ + heardChunkL(&in)) % kBuffers].pass;
            }
            flushL();
        }
        playing_ = false;
        ended_ = false;
        resumePos_ = decodePos_ = frame;
        if (wasPlaying) restarted = playL();
    }
    if (restarted) gWake.notify_all();
}

float AVAudioPlayer::volume() const {
    std::lock_guard<std::mutex> lock(gMutex);
    return volume_;
}

void AVAudioPlayer::setVolume(float volume) {
    std::lock_guard<std::mutex> lock(gMutex);
    volume_ = volume;
    if (!prepared_) return;
    ContextScope scope(contextL());
    alSourcef(source_, AL_GAIN, volume);
}

int AVAudioPlayer::numberOfLoops() const {
    std::lock_guard<std::mutex> lock(gMutex);
    return numberOfLoops_;
}

void AVAudioPlayer::setNumberOfLoops(int loops) {
    std::lock_guard<std::mutex> lock(gMutex);
    numberOfLoops_ = loops;
    if (!prepared_ || !contextL()) return;
    ContextScope scope(contextL());
    applyLoopsL();
}

AVAudioPlayerDelegate* AVAudioPlayer::delegate() const { return delegate_.lock(gMutex).get(); }

// The delegate's end may free a player, which takes the lock.
void AVAudioPlayer::setDelegate(AVAudioPlayerDelegate* delegate) { delegate_.set(delegate, gMutex); }
