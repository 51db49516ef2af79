// The long-sound player: one file played through OpenAL on a source of its
// own, decoded in pieces as it plays (never whole into memory).
//
// Players share one OpenAL device and context of their own, opened per the
// host's output setting (host/audio/lqAudioOutput.h) while any player exists
// and made current only on the players' own calls (OpenAL's per-thread
// context), so they never disturb the context of the effect engine. A service
// thread keeps each playing source fed; the end of a file is reported to the
// delegate on the main thread, through the main queue.
//
// A player is made and used on the main thread, or stopped by a sound
// system's end on another thread; its calls take the players' lock. Its last
// reference may go on any thread (that end lets go of its music there),
// and from then on no notice reaches it or its delegate. With no output
// device it still opens files and answers duration and time, but play
// answers false.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/audio/lqAudioFile.h"
#include "host/foundation/LQWeak.h"
#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"

class AVAudioPlayer;

// All callbacks optional; each comes on the main thread.
class AVAudioPlayerDelegate {
public:
    // The last loop ended; the player stopped and went back to time 0.
    virtual void audioPlayerDidFinishPlaying(AVAudioPlayer* player, bool successfully) {
        (void)player;
        (void)successfully;
    }
    // The session was interrupted: the player was paused.
    virtual void audioPlayerBeginInterruption(AVAudioPlayer* player) { (void)player; }
    // The interruption ended; the player stays paused until told to play.
    virtual void audioPlayerEndInterruption(AVAudioPlayer* player) { (void)player; }

protected:
    virtual ~AVAudioPlayerDelegate() = default;
};

// Errors of initWithContentsOfURL, the platform's codes.
enum : int {
    AVAudioPlayerErrorFileNotFound = -43,
    AVAudioPlayerErrorUnsupportedFile = 0x7479703F,    // 'typ?'
    AVAudioPlayerErrorUnsupportedFormat = 0x666D743F,  // 'fmt?': more than two channels
};

class AVAudioPlayer : public NSObject {
public:
    // Opens the file at `path`. On failure answers false and stores an error
    // code in *error (when given); on success stores 0 there.
    bool initWithContentsOfURL(const std::string& path, int* error);

    // Makes the OpenAL source and buffers and decodes the first pieces ahead.
    bool prepareToPlay();
    // Plays from the current time; answers false without an output device.
    // At the very end of its last pass it finishes at once (the delegate is told).
    bool play();
    // Stops where it is; play continues from there (at the very end of a pass
    // that the mixer finished before the service noticed, too: nothing queued
    // is heard again). A player paused by an interruption stays paused at its
    // end too.
    void pause();
    // Stops and lets go of what was decoded ahead; the current time and the
    // pass being heard stay.
    void stop();
    bool isPlaying() const;

    NSTimeInterval duration() const;
    NSTimeInterval currentTime() const;
    // Moved within 0..duration; a playing player goes on from there.
    void setCurrentTime(NSTimeInterval seconds);
    float volume() const;
    void setVolume(float volume);
    // 0 plays once, n plays n + 1 times, a negative count loops until stopped.
    // A new count holds for the pass being heard: what was decoded ahead under
    // the old one is taken back or extended.
    int numberOfLoops() const;
    void setNumberOfLoops(int loops);
    int numberOfChannels() const { return channels_; }
    const std::string& url() const { return url_; }

    // Not retained; an NSObject delegate that goes reads as null from then on
    // and is told nothing more.
    AVAudioPlayerDelegate* delegate() const;
    void setDelegate(AVAudioPlayerDelegate* delegate);

    // ---- Host side ----
    // The players' device while one is open (a loopback device renders with
    // lqAudioRenderLoopback), else null.
    static ALCdevice* lqOutputDevice();
    // One pass of the service thread's work, on the calling thread: tests call
    // it between the pieces they render from a loopback device.
    static void lqServicePlayers();
    // Run by each service pass, under the players' lock, between reading what
    // a source has played and reading whether it still plays: tests mix there
    // to have the source stop in between, as a mixer thread may. Null: none.
    static void lqSetServiceHook(std::function<void()> hook);
    // While held, the service thread leaves the players alone (lqServicePlayers
    // still serves them): tests mix a source past what it was given and reach
    // it before any service does, as a late service thread would let them.
    static void lqHoldServiceThread(bool hold);
    // The session's interruption and its end (AVAudioSession calls these).
    static void lqInterruptPlayers();
    static void lqEndPlayerInterruptions();

protected:
    ~AVAudioPlayer() override;

private:
    struct Chunk {
        ALuint buffer;
        int64_t start;
        int64_t frames;
        int pass;  // 0 for the first time through the file
    };
    struct Notice;
    static constexpr int kBuffers = 4;
    static constexpr int kBufferFrames = 4096;

    bool prepareL();
    bool playL();
    void finishL();
    void fillL();
    bool decodeChunkL();
    void unqueueProcessedL();
    void unqueueL(int count);
    void pauseSourceL();
    bool refillL();
    void flushL();
    int64_t positionL() const;
    int heardChunkL(int64_t* framesIn) const;
    void applyLoopsL();
    void serviceL();
    static void servicePassL();
    static void serviceThread(void* output);
    static void acquireOutputL();
    static void releaseOutput();
    static void deliver(std::vector<Notice>& notices);
    static void finishNotice(uint64_t serial, bool successfully);

    std::unique_ptr<lqExtAudioFile> file_;
    std::string url_;
    int channels_ = 0;
    int rate_ = 0;
    int64_t frames_ = 0;
    ALenum format_ = 0;
    uint64_t serial_ = 0;
    bool holdsOutput_ = false;

    ALuint source_ = 0;
    ALuint buffers_[kBuffers] = {};
    bool prepared_ = false;
    Chunk queue_[kBuffers] = {};
    int queueHead_ = 0;
    int queueCount_ = 0;
    ALuint free_[kBuffers] = {};
    int freeCount_ = 0;
    std::vector<int16_t> scratch_;

    int64_t decodePos_ = 0;  // next frame to decode
    int64_t resumePos_ = 0;  // where play starts when nothing is queued
    int loopsDone_ = 0;      // passes begun by the decoder, ahead of what is heard
    int numberOfLoops_ = 0;
    float volume_ = 1.0f;
    bool playing_ = false;
    bool ended_ = false;  // the last piece of the last loop is queued
    bool decodeError_ = false;
    bool interrupted_ = false;
    LQWeak<AVAudioPlayerDelegate> delegate_;
};
