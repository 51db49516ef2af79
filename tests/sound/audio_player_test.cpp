// The long-sound player: streaming a file through its own OpenAL source,
// transport and time, loops, volume, interruptions and its end notice.
#include "host/audio/AVAudioPlayer.h"

#include <thread>

#include "sound_fixture.h"

using namespace soundtest;

namespace {

constexpr int kOut = 44100;  // the players' mixing rate

struct Delegate : AVAudioPlayerDelegate {
    int finished = 0, began = 0, ended = 0;
    bool success = false;
    void audioPlayerDidFinishPlaying(AVAudioPlayer*, bool ok) override {
        ++finished;
        success = ok;
    }
    void audioPlayerBeginInterruption(AVAudioPlayer*) override { ++began; }
    void audioPlayerEndInterruption(AVAudioPlayer*) override { ++ended; }
};

class PlayerTest : public SoundTest {
protected:
    Ref<AVAudioPlayer> open(const std::string& path, int* error = nullptr) {
        int e = 0;
        AVAudioPlayer* p =
            lqAllocInit<AVAudioPlayer>([&](AVAudioPlayer* x) { return x->initWithContentsOfURL(path, &e); });
        if (error) *error = e;
        return Ref<AVAudioPlayer>::adopt(p);
    }
    // A 441 Hz tone of `seconds` at 22050 Hz.
    std::string toneFile(const std::string& name, double seconds, int channels = 1) {
        return dir.file(toneWav(name, channels, int(seconds * 22050)));
    }
};

}  // namespace

TEST_F(PlayerTest, OpeningReportsWhyAFileCannotPlay) {
    int error = 0;
    EXPECT_FALSE(open(dir.file("none.mp3"), &error));
    EXPECT_EQ(error, AVAudioPlayerErrorFileNotFound);
    writeFile(dir.file("junk.mp3"), std::vector<uint8_t>(300, 7));
    EXPECT_FALSE(open(dir.file("junk.mp3"), &error));
    EXPECT_EQ(error, AVAudioPlayerErrorUnsupportedFile);
    ASSERT_TRUE(writeSndfile(dir.file("three.caf"), SF_FORMAT_CAF | SF_FORMAT_PCM_16, 3, 22050, 100));
    EXPECT_FALSE(open(dir.file("three.caf"), &error));
    EXPECT_EQ(error, AVAudioPlayerErrorUnsupportedFormat);

    Ref<AVAudioPlayer> p = open(std::string(LQ_RESOURCE_DIR) + "/succes.mp3", &error);
    ASSERT_TRUE(p);
    EXPECT_EQ(error, 0);
    EXPECT_DOUBLE_EQ(p->duration(), 37485.0 / 44100);
    EXPECT_EQ(p->numberOfChannels(), 1);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_EQ(p->currentTime(), 0);
}

TEST_F(PlayerTest, PlaysTheFileOnItsOwnDeviceLeavingTheEngineContextAlone) {
    Ref<AVAudioPlayer> p = open(toneFile("t.wav", 1.0));
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->play());
    EXPECT_TRUE(p->isPlaying());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);  // players never make theirs current for others
    Render r = renderPlayers(kOut / 2);
    EXPECT_GT(r.rms(0), 0.1);
    EXPECT_NEAR(r.rms(0), r.rms(1), 1e-4);  // centred
    EXPECT_NEAR(r.upCrossings(0), 220, 2);  // 441 Hz for half a second, no gaps
    EXPECT_NEAR(p->currentTime(), 0.5, 0.01);
}

TEST_F(PlayerTest, PauseStopAndSeekKeepOrMoveTheTime) {
    Ref<AVAudioPlayer> p = open(toneFile("t.wav", 2.0));
    ASSERT_TRUE(p->play());
    renderPlayers(kOut / 4);
    p->pause();
    EXPECT_FALSE(p->isPlaying());
    double t = p->currentTime();
    EXPECT_NEAR(t, 0.25, 0.01);
    EXPECT_LT(renderPlayers(4000).peak(0), 1e-6);
    EXPECT_DOUBLE_EQ(p->currentTime(), t);
    ASSERT_TRUE(p->play());
    renderPlayers(kOut / 4);
    EXPECT_NEAR(p->currentTime(), 0.5, 0.01);

    p->stop();
    EXPECT_FALSE(p->isPlaying());
    EXPECT_NEAR(p->currentTime(), 0.5, 0.01);  // stop keeps the position
    p->setCurrentTime(1.5);
    EXPECT_DOUBLE_EQ(p->currentTime(), 1.5);
    ASSERT_TRUE(p->play());
    renderPlayers(kOut / 4);
    EXPECT_NEAR(p->currentTime(), 1.75, 0.01);
    p->setCurrentTime(0.1);  // while playing: goes on from there
    EXPECT_TRUE(p->isPlaying());
    renderPlayers(kOut / 10);
    EXPECT_NEAR(p->currentTime(), 0.2, 0.01);
    p->pause();
    p->setCurrentTime(99);
    EXPECT_DOUBLE_EQ(p->currentTime(), p->duration());
}

TEST_F(PlayerTest, LoopsThenStopsAndTellsTheDelegateOnTheMainThread) {
    Delegate d;
    Ref<AVAudioPlayer> p = open(toneFile("short.wav", 0.2));
    p->setDelegate(&d);
    p->setNumberOfLoops(1);
    ASSERT_TRUE(p->play());
    Render r = renderPlayers(kOut * 3 / 10);
    EXPECT_TRUE(p->isPlaying());  // second time through
    EXPECT_GT(r.rms(0, r.frames() - 2000), 0.1);
    r = renderPlayers(kOut * 2 / 10);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_EQ(d.finished, 0);  // delivered through the main queue
    runMainQueue();
    EXPECT_EQ(d.finished, 1);
    EXPECT_TRUE(d.success);
    EXPECT_EQ(p->currentTime(), 0);
    EXPECT_LT(r.peak(0, r.frames() - 2000, r.frames()), 1e-6);

    p->setNumberOfLoops(-1);
    ASSERT_TRUE(p->play());
    renderPlayers(kOut);
    EXPECT_TRUE(p->isPlaying());
    runMainQueue();
    EXPECT_EQ(d.finished, 1);
}

TEST_F(PlayerTest, ANewLoopCountHoldsFromThePassBeingHeard) {
    // The player decodes four pieces of 4096 frames ahead (0.74 s of a 22050 Hz
    // file). A file of 0.05 s is one piece, so several passes are queued
    // before the first is heard; one of 0.2 s is two pieces, its end (and, when
    // looping, the next pass) queued at once; one of 1 s has its end queued
    // some way before its pass ends.
    struct Case {
        std::string what;
        double seconds;  // of the file
        int before;      // the count at play
        double at;       // passes heard when the count changes; negative: between prepareToPlay and play
        int after;
        int passes;  // heard in all; 0: still looping
    };
    std::vector<Case> cases = {
        {"raised between prepareToPlay and play", 0.2, 0, -1, 2, 3},
        {"raised with the end already queued", 0.2, 0, 0.5, 1, 2},
        {"looping for ever with the end already queued", 1.0, 0, 0.8, -1, 0},
        {"dropped to none with the next pass queued", 0.2, -1, 1.5, 0, 2},
        {"dropped below the passes heard", 0.2, -1, 2.5, 1, 3},
        {"lowered while still ahead", 0.2, 5, 0.5, 2, 3},
    };
    // Every count lowered or raised near the start, in the middle and near the
    // end of the first and the second pass: the sound ends after the pass being
    // heard or after the new count's last pass, whichever comes later.
    const std::pair<int, int> changes[] = {{-1, 1}, {-1, 0}, {4, 1}, {2, 0}, {1, 3}, {0, 2}, {0, -1}};
    for (double seconds : {0.05, 0.2, 1.0})
        for (auto [before, after] : changes)
            for (double at : {0.1, 0.5, 0.9, 1.1, 1.5, 1.9}) {
                if (before >= 0 && at >= before + 1) continue;  // it would have ended already
                const int heard = int(at);
                cases.push_back({testing::PrintToString(seconds) + " s, " + std::to_string(before) + " -> " +
                                     std::to_string(after) + " at " + testing::PrintToString(at) + " passes",
                                 seconds, before, at, after, after < 0 ? 0 : std::max(after, heard) + 1});
            }
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Delegate d;
        Ref<AVAudioPlayer> p = open(toneFile("t" + std::to_string(n++) + ".wav", c.seconds));
        p->setDelegate(&d);
        p->setNumberOfLoops(c.before);
        const int pass = int(c.seconds * kOut);
        Render r;
        if (c.at < 0) {
            ASSERT_TRUE(p->prepareToPlay());
            p->setNumberOfLoops(c.after);
            ASSERT_TRUE(p->play());
        } else {
            ASSERT_TRUE(p->play());
            r = renderPlayers(int(c.at * pass));
            p->setNumberOfLoops(c.after);
        }
        r.append(renderPlayers(pass * (c.passes ? c.passes + 1 : 5) - r.frames()));
        runMainQueue();
        if (c.passes == 0) {
            EXPECT_TRUE(p->isPlaying());
            EXPECT_GT(r.rms(0, r.frames() - 2000), 0.1);
            EXPECT_EQ(d.finished, 0);
            continue;
        }
        // The passes counted in the samples: where the sound ends, and the
        // tone's cycles up to there (441 Hz, no pass cut short or doubled).
        EXPECT_NEAR(r.soundEnd(0), c.passes * pass, 64);
        EXPECT_NEAR(r.upCrossings(0, 0, r.soundEnd(0)), c.passes * c.seconds * 441, 2);
        EXPECT_FALSE(p->isPlaying());
        EXPECT_EQ(d.finished, 1);
    }
}

// The mixer runs on a thread of its own and may stop a source that reaches its
// end at any moment, here between the service reading what the source played
// and whether it still plays: the piece just heard must not be heard again.
TEST_F(PlayerTest, ASourceStoppingWhileServicedEndsWithoutHearingItsLastPieceAgain) {
    const int pass = kOut / 20;
    for (int loops : {0, -1}) {
        SCOPED_TRACE(loops);
        Delegate d;
        Ref<AVAudioPlayer> p = open(toneFile("t" + std::to_string(loops + 1) + ".wav", 0.05));
        p->setDelegate(&d);
        p->setNumberOfLoops(loops);
        ASSERT_TRUE(p->play());
        Render r = renderPlayers(pass - 300);
        if (loops < 0) {
            p->setNumberOfLoops(0);  // takes back the passes decoded ahead
            r.append(renderPlayers(100));
        }
        ALCdevice* device = AVAudioPlayer::lqOutputDevice();
        const std::thread::id self = std::this_thread::get_id();
        bool mixed = false;
        AVAudioPlayer::lqSetServiceHook([&] {
            if (std::this_thread::get_id() != self || mixed) return;  // the service thread's passes are left alone
            mixed = true;
            r.append(render(device, 1024));  // past the end of the only piece queued
        });
        AVAudioPlayer::lqServicePlayers();
        AVAudioPlayer::lqSetServiceHook(nullptr);
        ASSERT_TRUE(mixed);
        r.append(renderPlayers(pass * 2));
        runMainQueue();
        EXPECT_NEAR(r.soundEnd(0), pass, 64);
        EXPECT_NEAR(r.upCrossings(0, 0, r.soundEnd(0)), 22, 2);
        EXPECT_FALSE(p->isPlaying());
        EXPECT_EQ(d.finished, 1);
    }
}

TEST_F(PlayerTest, StopAndSeekLeaveTheCountsPassesToCome) {
    const int pass = kOut / 5;
    Ref<AVAudioPlayer> p = open(toneFile("short.wav", 0.2));
    p->setNumberOfLoops(2);
    ASSERT_TRUE(p->play());
    renderPlayers(pass * 3 / 2);
    p->stop();
    EXPECT_NEAR(p->currentTime(), 0.1, 0.01);
    // Played again: the rest of the second pass, then the third and last.
    ASSERT_TRUE(p->play());
    EXPECT_NEAR(renderPlayers(pass * 4).soundEnd(0), pass / 2 + pass, 64);
    EXPECT_FALSE(p->isPlaying());

    // Sent back to the start in the first pass, with the second already decoded.
    ASSERT_TRUE(p->play());
    renderPlayers(pass / 2);
    p->setCurrentTime(0);
    EXPECT_NEAR(renderPlayers(pass * 4).soundEnd(0), 3 * pass, 64);
}

TEST_F(PlayerTest, MovedToItsVeryEndATrackFinishesThereOrGoesOnWithItsNextPass) {
    const int pass = kOut / 5;
    enum How { Playing, Paused, Stopped };
    struct Case {
        const char* what;
        int loops;
        How how;  // what the track was doing when it was moved
    } cases[] = {
        {"playing its only pass", 0, Playing},    {"paused in its only pass", 0, Paused},
        {"stopped in its only pass", 0, Stopped}, {"playing, one pass to come", 1, Playing},
        {"paused, one pass to come", 1, Paused},  {"stopped, one pass to come", 1, Stopped},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Delegate d;
        Ref<AVAudioPlayer> p = open(toneFile("t" + std::to_string(n++) + ".wav", 0.2));
        p->setDelegate(&d);
        p->setNumberOfLoops(c.loops);
        ASSERT_TRUE(p->play());
        renderPlayers(pass / 4);
        if (c.how == Paused) p->pause();
        if (c.how == Stopped) p->stop();
        p->setCurrentTime(p->duration());
        if (c.how != Playing) {
            EXPECT_DOUBLE_EQ(p->currentTime(), p->duration());
            EXPECT_EQ(d.finished, 0);
            ASSERT_TRUE(p->play());
        }
        // The passes left are heard whole, then the end is reported.
        Render r = renderPlayers(pass * 2);
        runMainQueue();
        EXPECT_NEAR(r.soundEnd(0), c.loops * pass, 64);
        EXPECT_EQ(d.finished, 1);
        EXPECT_FALSE(p->isPlaying());
        EXPECT_EQ(p->currentTime(), 0);
        // Not stuck there: played again it starts over, every pass.
        ASSERT_TRUE(p->play());
        EXPECT_NEAR(renderPlayers(pass * (c.loops + 2)).soundEnd(0), (c.loops + 1) * pass, 64);
        runMainQueue();
        EXPECT_EQ(d.finished, 2);
    }

    // Moved to the end while paused, then stopped: the end is still where it is.
    Delegate d;
    Ref<AVAudioPlayer> p = open(toneFile("last.wav", 0.2));
    p->setDelegate(&d);
    ASSERT_TRUE(p->play());
    renderPlayers(pass / 4);
    p->pause();
    p->setCurrentTime(p->duration());
    p->stop();
    EXPECT_DOUBLE_EQ(p->currentTime(), p->duration());
    ASSERT_TRUE(p->play());
    EXPECT_LT(renderPlayers(pass).peak(0), 1e-6);
    runMainQueue();
    EXPECT_EQ(d.finished, 1);
    EXPECT_EQ(p->currentTime(), 0);
}

TEST_F(PlayerTest, VolumeScalesTheOutput) {
    Ref<AVAudioPlayer> p = open(toneFile("t.wav", 1.0));
    ASSERT_TRUE(p->play());
    double full = renderPlayers(8000).rms(0);
    p->setVolume(0.5f);
    EXPECT_FLOAT_EQ(p->volume(), 0.5f);
    renderPlayers(2000);  // OpenAL eases gain changes in
    EXPECT_NEAR(renderPlayers(8000).rms(0) / full, 0.5, 0.02);
    p->setVolume(0);
    renderPlayers(2000);
    EXPECT_LT(renderPlayers(4000).peak(0), 1e-4);
}

TEST_F(PlayerTest, AnInterruptionPausesPlayingPlayersAndTellsThem) {
    Delegate d;
    Ref<AVAudioPlayer> playing = open(toneFile("a.wav", 1.0));
    Ref<AVAudioPlayer> idle = open(toneFile("b.wav", 1.0));
    playing->setDelegate(&d);
    Delegate idleDelegate;
    idle->setDelegate(&idleDelegate);
    ASSERT_TRUE(playing->play());
    renderPlayers(1000);
    AVAudioSession::sharedInstance()->lqBeginInterruption();
    EXPECT_FALSE(playing->isPlaying());
    EXPECT_EQ(d.began, 1);
    EXPECT_EQ(idleDelegate.began, 0);
    AVAudioSession::sharedInstance()->lqEndInterruptionWithFlags(AVAudioSessionInterruptionFlags_ShouldResume);
    EXPECT_EQ(d.ended, 1);
    EXPECT_EQ(idleDelegate.ended, 0);
    EXPECT_FALSE(playing->isPlaying());  // resuming is the delegate's choice
}

TEST_F(PlayerTest, AFreedPlayersLateNoticeIsDropped) {
    Delegate d;
    {
        Ref<AVAudioPlayer> p = open(toneFile("short.wav", 0.05));
        p->setDelegate(&d);
        ASSERT_TRUE(p->play());
        renderPlayers(kOut / 5);
    }
    runMainQueue();
    EXPECT_EQ(d.finished, 0);
}

TEST(PlayerWithoutDevice, OpensFilesButDoesNotPlay) {
    NSAutoreleasePool pool;
    lqAudioSetOutput(lqAudioOutputKind::None);
    TempDir dir;
    WavLayout s;
    writeWav(dir.file("t.wav"), s);
    int error = -1;
    Ref<AVAudioPlayer> p = Ref<AVAudioPlayer>::adopt(lqAllocInit<AVAudioPlayer>(
        [&](AVAudioPlayer* x) { return x->initWithContentsOfURL(dir.file("t.wav"), &error); }));
    ASSERT_TRUE(p);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(AVAudioPlayer::lqOutputDevice(), nullptr);
    EXPECT_DOUBLE_EQ(p->duration(), 0.1);
    EXPECT_FALSE(p->prepareToPlay());
    EXPECT_FALSE(p->play());
    EXPECT_FALSE(p->isPlaying());
    p->setCurrentTime(0.05);
    EXPECT_NEAR(p->currentTime(), 0.05, 1.0 / 22050);
    p->stop();
    p = nullptr;
    lqAudioResetOutput();
}

// ---- A pause or interruption after the mixer played what was queued ----

namespace {

// Keeps the service thread off the players for the scope.
struct ServiceThreadHeld {
    ServiceThreadHeld() { AVAudioPlayer::lqHoldServiceThread(true); }
    ~ServiceThreadHeld() { AVAudioPlayer::lqHoldServiceThread(false); }
};

}  // namespace

// The mixer stops a source at the end of what it was given; a pause (or an
// interruption) that comes before the service noticed must not leave that
// queued for the next play: the track is heard once, and ends once.
TEST_F(PlayerTest, APauseAfterTheMixerPlayedWhatWasQueuedHearsNothingAgain) {
    struct Case {
        const char* what;
        double seconds;  // of the file: 0.05 s is one piece, 1 s more than the queue holds
        bool interruption;
        int cycles;  // 441 Hz over the file
    } cases[] = {
        {"paused at the end of the track", 0.05, false, 22},
        {"interrupted at the end of the track", 0.05, true, 22},
        {"paused where the queue ran dry", 1.0, false, 441},
        {"interrupted where the queue ran dry", 1.0, true, 441},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Delegate d;
        Ref<AVAudioPlayer> p = open(toneFile("t" + std::to_string(n++) + ".wav", c.seconds));
        p->setDelegate(&d);
        Render heard;
        {
            ServiceThreadHeld hold;
            ASSERT_TRUE(p->play());
            // Past the end of the four pieces queued at the start, no service between.
            heard = render(AVAudioPlayer::lqOutputDevice(), kOut);
            ASSERT_TRUE(p->isPlaying());  // nobody noticed yet
            if (c.interruption) AVAudioSession::sharedInstance()->lqBeginInterruption();
            else p->pause();
        }
        EXPECT_FALSE(p->isPlaying());
        heard.append(renderPlayers(kOut / 10));  // nothing while paused
        if (c.interruption) {
            AVAudioSession::sharedInstance()->lqEndInterruptionWithFlags(AVAudioSessionInterruptionFlags_ShouldResume);
            EXPECT_EQ(d.began, 1);
            EXPECT_EQ(d.ended, 1);
        }
        ASSERT_TRUE(p->play());
        heard.append(renderPlayers(kOut * 2));
        runMainQueue();
        EXPECT_NEAR(heard.upCrossings(0), c.cycles, 3);
        EXPECT_FALSE(p->isPlaying());
        EXPECT_EQ(d.finished, 1);
        p->setDelegate(nullptr);
    }
}
