// The application's audio session: its category, whether it is active, the
// two properties the sound engine reads (other audio playing, the current
// route) and interruptions.
//
// There is no other application here to interrupt us or to play audio, so
// tests (or a backend) raise those through the host-side calls below. An
// interruption is delivered as the platform does: on the calling thread (the
// main thread), first to the long-sound players that are playing (paused, then
// told through their delegates), then to the session's delegate.
#pragma once

#include <mutex>
#include <string>

#include "host/foundation/LQWeak.h"
#include "host/foundation/NSObject.h"

inline const char* const AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline const char* const AVAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline const char* const AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline const char* const AVAudioSessionCategoryRecord = "AVAudioSessionCategoryRecord";
inline const char* const AVAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

// The flag of endInterruptionWithFlags: the session may be made active again.
inline constexpr unsigned AVAudioSessionInterruptionFlags_ShouldResume = 1;

// All callbacks optional.
class AVAudioSessionDelegate {
public:
    virtual void beginInterruption() {}
    virtual void endInterruption() {}
    virtual void endInterruptionWithFlags(unsigned flags) { (void)flags; }

protected:
    virtual ~AVAudioSessionDelegate() = default;
};

class AVAudioSession : public NSObject {
public:
    // The one session; lives for the process.
    static AVAudioSession* sharedInstance();

    // Not retained; an NSObject delegate that goes reads as null from then on
    // and is told nothing more.
    AVAudioSessionDelegate* delegate() const;
    void setDelegate(AVAudioSessionDelegate* delegate);

    // Any of the category names above; an unknown name fails.
    bool setCategory(const std::string& category);
    std::string category() const;
    bool setActive(bool active);
    bool isActive() const;

    // The session property telling whether another application plays audio.
    bool otherAudioIsPlaying() const;
    // The session property of the current audio route; false when there is none.
    bool currentRoute(std::string* route) const;

    // ---- Host side (tests, backends) ----
    void lqSetOtherAudioPlaying(bool playing);
    // The route's name ("Speaker" at start; may be empty), or no route at all.
    void lqSetRoute(const std::string& route);
    void lqSetNoRoute();
    // The next `count` calls of setActive(true) fail.
    void lqFailNextActivations(int count);
    // setActive calls so far, by the state asked for.
    int lqActivationRequests() const;
    int lqDeactivationRequests() const;
    // Raise an interruption and its end, as the platform does.
    void lqBeginInterruption();
    void lqEndInterruption();
    void lqEndInterruptionWithFlags(unsigned flags);
    // Everything back to the state at start (delegate cleared).
    void lqReset();

protected:
    ~AVAudioSession() override = default;

private:
    mutable std::mutex mutex_;
    LQWeak<AVAudioSessionDelegate> delegate_;
    std::string category_ = AVAudioSessionCategorySoloAmbient;
    bool active_ = false;
    bool otherAudio_ = false;
    bool hasRoute_ = true;
    std::string route_ = "Speaker";
    int failActivations_ = 0;
    int activations_ = 0;
    int deactivations_ = 0;
};
