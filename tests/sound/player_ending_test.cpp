// A player whose last reference goes on another thread while the main thread
// walks the players (an interruption, its end, a finished sound's notice) is
// passed over: it is freed once and its delegate is told nothing, while the
// other players are told as before. Each case runs in a child process, where
// a player freed twice ends the child and not the suite.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "sound_fixture.h"
#include "support/end_gate.h"
#include "support/in_child.h"

using namespace soundtest;

namespace {

constexpr int kOut = 44100;  // the players' mixing rate

// A delegate of one player, writing what it is told under the player's name.
// Not an object: it outlives the players and is kept as given.
class Named : public AVAudioPlayerDelegate {
public:
    Named(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    void audioPlayerDidFinishPlaying(AVAudioPlayer*, bool) override { log_->push_back(name_ + " finished"); }
    void audioPlayerBeginInterruption(AVAudioPlayer*) override { log_->push_back(name_ + " began"); }
    void audioPlayerEndInterruption(AVAudioPlayer*) override { log_->push_back(name_ + " ended"); }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

using HeldPlayer = EndHeld<AVAudioPlayer>;
using CountedPlayer = EndCounted<AVAudioPlayer>;

// Plays each player again when its interruption ends, so that every walk
// meets it.
class Replays : public AVAudioPlayerDelegate {
public:
    void audioPlayerEndInterruption(AVAudioPlayer* player) override { player->play(); }
};

AVAudioSession* session() { return AVAudioSession::sharedInstance(); }

// One walk over the players: `before` brings both players up to it (their
// delegates' lines then are not checked), `walk` makes it, and the player
// that stays is told `told`.
struct Walk {
    std::string name;
    std::function<void()> before;
    std::function<void()> walk;
    std::string told;
};

void PrintTo(const Walk& walk, std::ostream* os) { *os << walk.name; }

const std::vector<Walk>& walks() {
    static const std::vector<Walk> all = {
        {"Interruption", [] {}, [] { session()->lqBeginInterruption(); }, "began"},
        {"InterruptionsEnd", [] { session()->lqBeginInterruption(); }, [] { session()->lqEndInterruption(); }, "ended"},
        // Both sounds end and their notices wait on the main queue.
        {"FinishedSoundsNotice", [] { renderPlayers(kOut / 5); }, [] { runMainQueue(); }, "finished"},
    };
    return all;
}

class PlayerEnding : public SoundTest, public ::testing::WithParamInterface<Walk> {
protected:
    std::string shortTone() { return dir.file(toneWav("short.wav", 1, 1102)); }  // 0.05 s
};

using PlayersEndingUnheld = SoundTest;

}  // namespace

TEST_P(PlayerEnding, APlayerEndingOnAnotherThreadDuringTheWalkIsPassedOverAndFreedOnce) {
    auto check = [&] {
        std::vector<std::string> log;
        Named endingsDelegate(&log, "ending"), staysDelegate(&log, "stays");
        EndGate gate;
        Ref<HeldPlayer> ending = openPlayer<HeldPlayer>(shortTone());
        Ref<AVAudioPlayer> stays = openPlayer(shortTone());
        ASSERT_TRUE(ending && stays);
        ending->gate = &gate;
        ending->setDelegate(&endingsDelegate);
        stays->setDelegate(&staysDelegate);
        ASSERT_TRUE(ending->play());
        ASSERT_TRUE(stays->play());
        GetParam().before();
        log.clear();

        ASSERT_TRUE(gate.endElsewhereDuring(std::move(ending), GetParam().walk));
        EXPECT_EQ(log, std::vector<std::string>{"stays " + GetParam().told});
        EXPECT_EQ(gate.ends(), 1);
    };
    LQ_EXPECT_CLEAN_IN_CHILD(check);
}

INSTANTIATE_TEST_SUITE_P(Walks, PlayerEnding, ::testing::ValuesIn(walks()),
                         [](const ::testing::TestParamInfo<Walk>& info) { return info.param.name; });

// No end held open: batches of playing players let go of on another thread
// while this one raises interruptions and their ends without pause. Each is
// freed once.
TEST_F(PlayersEndingUnheld, BatchesLetGoOnAnotherThreadDuringInterruptionsAreEachFreedOnce) {
    auto check = [&] {
        constexpr int kRounds = 40;
        constexpr int kBatch = 8;
        const std::string tune = dir.file(toneWav("tune.wav", 1, 22050));
        Replays replays;
        // Keeps the players' output open from one batch to the next.
        Ref<AVAudioPlayer> keeper = openPlayer(tune);
        ASSERT_TRUE(keeper);
        for (int round = 0; round < kRounds; ++round) {
            std::vector<Ref<CountedPlayer>> batch;
            for (int i = 0; i < kBatch; ++i) {
                batch.push_back(openPlayer<CountedPlayer>(tune));
                ASSERT_TRUE(batch.back());
                batch.back()->setNumberOfLoops(-1);
                batch.back()->setDelegate(&replays);
                ASSERT_TRUE(batch.back()->play());
            }
            const int endsBefore = CountedPlayer::ends.load();
            letGoElsewhereWhile(std::move(batch), [] {
                session()->lqBeginInterruption();
                session()->lqEndInterruption();
            });
            ASSERT_EQ(CountedPlayer::ends.load() - endsBefore, kBatch) << "round " << round;
        }
    };
    LQ_EXPECT_CLEAN_IN_CHILD(check);
}
