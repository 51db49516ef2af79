// The long-sound player's service coming late: on a busy machine the source
// may play all it was given and stop before the next service pass, with more
// of the file still to come. The pass must take back only what was heard and
// go on with the rest, not report the track finished.
#include "host/audio/AVAudioPlayer.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

constexpr int kOut = 44100;  // the players' mixing rate

struct Finished : AVAudioPlayerDelegate {
    int count = 0;
    void audioPlayerDidFinishPlaying(AVAudioPlayer*, bool) override { ++count; }
};

class PlayerServiceTest : public SoundTest {
protected:
    void TearDown() override {
        AVAudioPlayer::lqSetServiceHook(nullptr);
        AVAudioPlayer::lqHoldServiceThread(false);
        SoundTest::TearDown();
    }
    // A 441 Hz tone of `frames` at 22050 Hz.
    Ref<AVAudioPlayer> open(const std::string& name, int frames) {
        return openPlayer(dir.file(toneWav(name, 1, frames)));
    }
    // Renders `frames` in the middle of this thread's next service pass, between
    // its reading what the source played and whether it still plays.
    Render renderInNextService(int frames) {
        Render r;
        ALCdevice* device = AVAudioPlayer::lqOutputDevice();
        bool mixed = false;
        AVAudioPlayer::lqSetServiceHook([&] {
            if (mixed) return;
            mixed = true;
            r = render(device, frames);
        });
        AVAudioPlayer::lqServicePlayers();
        AVAudioPlayer::lqSetServiceHook(nullptr);
        EXPECT_TRUE(mixed);
        return r;
    }
};

}  // namespace

// A 3 s tone at 22050 Hz: the player queues four pieces of 4096 frames ahead,
// 0.74 s, so a second with no service leaves its source dry, 2.26 s to come.
// However the dry source is met (a pass finding it stopped, every piece played;
// a pass during which it stops; the caller stopping or pausing it and playing
// it again; an interruption and its end),
// all 3 s are heard, after the gap, nothing twice, then the end.
TEST_F(PlayerServiceTest, ASourceThatRanDryGoesOnWithTheRestOfTheFile) {
    const int tone = 3 * 22050;
    const int queued = 4 * 4096 * kOut / 22050;  // output frames the dry source played
    enum Met { LateService, DuringService, StoppedAndPlayed, PausedAndPlayed, Interrupted };
    const std::pair<Met, const char*> cases[] = {{LateService, "a late service pass"},
                                                 {DuringService, "dry during the pass"},
                                                 {StoppedAndPlayed, "stopped and played again"},
                                                 {PausedAndPlayed, "paused and played again"},
                                                 {Interrupted, "interrupted and resumed"}};
    int n = 0;
    for (auto [met, what] : cases) {
        SCOPED_TRACE(what);
        Finished finished;
        Ref<AVAudioPlayer> p = open("t" + std::to_string(n++) + ".wav", tone);
        ASSERT_TRUE(p);
        p->setDelegate(&finished);
        AVAudioPlayer::lqHoldServiceThread(true);
        ASSERT_TRUE(p->play());
        Render r;
        if (met == DuringService) {
            r = renderInNextService(kOut);
        } else {
            r = render(AVAudioPlayer::lqOutputDevice(), kOut);
            EXPECT_NEAR(p->currentTime(), 4 * 4096 / 22050.0, 1e-3);  // all it was given
            if (met == StoppedAndPlayed || met == PausedAndPlayed) {
                if (met == StoppedAndPlayed) p->stop();
                else p->pause();
                EXPECT_NEAR(p->currentTime(), 4 * 4096 / 22050.0, 1e-3);
                ASSERT_TRUE(p->play());
            } else if (met == Interrupted) {
                AVAudioPlayer::lqInterruptPlayers();
                EXPECT_NEAR(p->currentTime(), 4 * 4096 / 22050.0, 1e-3);
                AVAudioPlayer::lqEndPlayerInterruptions();
                ASSERT_TRUE(p->play());  // as the delegate does at the end
            }
            AVAudioPlayer::lqServicePlayers();
        }
        AVAudioPlayer::lqHoldServiceThread(false);
        EXPECT_NEAR(r.soundEnd(0), queued, 64);
        EXPECT_TRUE(p->isPlaying());
        r.append(renderPlayers(3 * kOut));
        runMainQueue();
        const int end = r.soundEnd(0);
        EXPECT_NEAR(end, kOut + 3 * kOut - queued, 64);
        EXPECT_NEAR(r.upCrossings(0, 0, end), 1323, 3);  // 441 Hz for 3 s, nothing lost or heard twice
        EXPECT_LT(r.peak(0, queued + 64, kOut), 1e-6);   // the gap: silence, not something played again
        EXPECT_FALSE(p->isPlaying());
        EXPECT_EQ(finished.count, 1);
    }
}
