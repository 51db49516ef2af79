/*
 * Keeps the one process-wide session and guards its state with the session's own mutex, which the
 * accessors take around each field they touch. The host-side calls set what the two platform
 * properties answer, count setActive requests by the state asked for, and script failures of
 * setActive(true). Interruptions and their ends go first to the long-sound players and then to the
 * session's delegate. The session's mutex is released before either is told.
 */
#include "host/audio/AVAudioSession.h"

#include "host/audio/AVAudioPlayer.h"

namespace {
AVAudioSession* gSession = nullptr;
std::mutex gSessionMutex;
}  // namespace

// Made on the first call under gSessionMutex, so concurrent first callers get the same session;
// nothing here deletes it.
AVAudioSession* AVAudioSession::sharedInstance() {
    std::lock_guard<std::mutex> lock(gSessionMutex);
    if (!gSession) gSession = new AVAudioSession();
    return gSession;
}

AVAudioSessionDelegate* AVAudioSession::delegate() const { return delegate_.lock(mutex_).get(); }

// A manager's end asks for the delegate.
void AVAudioSession::setDelegate(AVAudioSessionDelegate* delegate) { delegate_.set(delegate, mutex_); }

bool AVAudioSession::setCategory(const std::string& category) {
    // Matched by string value against the five known names; the lock is taken only on a match, so
    // an unknown name leaves category_ untouched and answers false.
    for (const char* known :
         {AVAudioSessionCategoryAmbient, AVAudioSessionCategorySoloAmbient, AVAudioSessionCategoryPlayback,
          AVAudioSessionCategoryRecord, AVAudioSessionCategoryPlayAndRecord}) {
        if (category == known) {
            std::lock_guard<std::mutex> lock(mutex_);
            category_ = category;
            return true;
        }
    }
    return false;
}

std::string AVAudioSession::category() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return category_;
}

// Every call is counted before a scripted failure is used up, so failed activations still show in
// lqActivationRequests, and a failure leaves active_ as it was. Example: after
// lqFailNextActivations(2), two setActive(true) calls answer false and the third sets active_.
bool AVAudioSession::setActive(bool active) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (active) {
        ++activations_;
        if (failActivations_ > 0) {
            --failActivations_;
            return false;
        }
    } else {
        ++deactivations_;
    }
    active_ = active;
    return true;
}

bool AVAudioSession::isActive() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return active_;
}

bool AVAudioSession::otherAudioIsPlaying() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return otherAudio_;
}

bool AVAudioSession::currentRoute(std::string* route) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!hasRoute_) return false;
    if (route) *route = route_;
    return true;
}

void AVAudioSession::lqSetOtherAudioPlaying(bool playing) {
    std::lock_guard<std::mutex> lock(mutex_);
    otherAudio_ = playing;
}

void AVAudioSession::lqSetRoute(const std::string& route) {
    std::lock_guard<std::mutex> lock(mutex_);
    hasRoute_ = true;
    route_ = route;
}

void AVAudioSession::lqSetNoRoute() {
    std::lock_guard<std::mutex> lock(mutex_);
    hasRoute_ = false;
}

void AVAudioSession::lqFailNextActivations(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A negative count clears any pending failures rather than being stored.
    failActivations_ = count > 0 ? count : 0;
}

int AVAudioSession::lqActivationRequests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return activations_;
}

int AVAudioSession::lqDeactivationRequests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return deactivations_;
}

void AVAudioSession::lqBeginInterruption() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        active_ = false;
    }
    AVAudioPlayer::lqInterruptPlayers();
    // Held for the call: another thread may end the manager meanwhile.
    if (auto d = delegate_.lock(mutex_)) d->beginInterruption();
}

void AVAudioSession::lqEndInterruption() {
    // active_ is not set back here; the session stays inactive until someone calls
    // setActive(true).
    AVAudioPlayer::lqEndPlayerInterruptions();
    if (auto d = delegate_.lock(mutex_)) d->endInterruption();
}

void AVAudioSession::lqEndInterruptionWithFlags(unsigned flags) {
    AVAudioPlayer::lqEndPlayerInterruptions();
    if (auto d = delegate_.lock(mutex_)) d->endInterruptionWithFlags(flags);
}

// Back to the members' starting values; the activation counters and pending failures restart from
// zero too.
void AVAudioSession::lqReset() {
    std::lock_guard<std::mutex> lock(mutex_);
    delegate_ = nullptr;
    category_ = AVAudioSessionCategorySoloAmbient;
    active_ = false;
    otherAudio_ = false;
    hasRoute_ = true;
    route_ = "Speaker";
    failActivations_ = 0;
    activations_ = 0;
    deactivations_ = 0;
}
