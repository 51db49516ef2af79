// The long-sound player's service coming late: on a busy machine the source
// may play all it was given and stop before the next service pass, with more
// of the file still to come. The pass must take back only what was heard and
// go on with the rest, not report the track finished.
#include <thread>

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
        SoundTest::TearDown();
    }
    Ref<AVAudioPlayer> open(const std::string& name, int frames, int rate, float volume) {
        std::string path = dir.file(toneWav(name, 1, frames, 441, rate));
        Ref<AVAudioPlayer> p = Ref<AVAudioPlayer>::adopt(
            lqAllocInit<AVAudioPlayer>([&](AVAudioPlayer* x) { return x->initWithContentsOfURL(path, nullptr); }));
        if (p) p->setVolume(volume);
        return p;
    }
    // Renders `frames` in the middle of this thread's next service pass, at
    // the hook of the first player serviced, with the players' lock held: no
    // service runs meanwhile, and the players after it are serviced after it.
    Render renderInNextService(int frames) {
        Render r;
        ALCdevice* device = AVAudioPlayer::lqOutputDevice();
        const std::thread::id self = std::this_thread::get_id();
        bool mixed = false;
        AVAudioPlayer::lqSetServiceHook([&] {
            if (std::this_thread::get_id() != self || mixed) return;  // the service thread's passes are left alone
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
// Whether the source ran dry before the pass (the pass finds it stopped, every
// piece played) or during it (between the pass reading what was played and
// whether it still plays), all 3 s are heard, after the gap, then the end.
TEST_F(PlayerServiceTest, ASourceThatRanDryGoesOnWithTheRestOfTheFile) {
    const int tone = 3 * 22050;
    const int queued = 4 * 4096 * kOut / 22050;  // output frames the dry source played
    for (bool before : {true, false}) {
        SCOPED_TRACE(before ? "dry before the pass" : "dry during the pass");
        Finished finished;
        // Serviced first, silent, and too slow to run dry itself (four pieces at 8000 Hz are 2 s).
        Ref<AVAudioPlayer> pacer = before ? open("pacer.wav", 8000 * 10, 8000, 0) : nullptr;
        if (pacer) {
            ASSERT_TRUE(pacer->play());
        }
        Ref<AVAudioPlayer> p = open(before ? "t1.wav" : "t2.wav", tone, 22050, 1);
        ASSERT_TRUE(p);
        p->setDelegate(&finished);
        ASSERT_TRUE(p->play());

        Render r = renderInNextService(kOut);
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
