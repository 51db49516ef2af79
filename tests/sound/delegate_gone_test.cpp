// Delegates and listeners kept without being owned, that go while an answer
// for them is queued or under way: one gone is told nothing and reads as gone,
// one let go of during its call lives until the call returns, and one set
// afterwards is told again.
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sound_fixture.h"

using namespace soundtest;

namespace {

constexpr int kOut = 44100;  // the players' mixing rate

// What the watchers were told and when they went, in order. It outlives them;
// their ends may come on another thread.
class Journal {
public:
    void add(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
    }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(lines_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// A delegate that records each call under its name, and its own end.
class Watcher : public NSObject {
public:
    Watcher(Journal* journal, std::string name) : journal_(journal), name_(std::move(name)) {}

    // Run once, at the start of the next call: a test lets go of the watcher there.
    std::function<void()> duringCall;

protected:
    ~Watcher() override { journal_->add(name_ + " gone"); }

    void heard(const char* what) {
        if (duringCall) std::exchange(duringCall, nullptr)();
        // Reads the watcher after the hook: one freed meanwhile is caught here.
        journal_->add(name_ + " " + what);
    }

private:
    Journal* journal_;
    std::string name_;
};

class PlayerWatcher : public Watcher, public AVAudioPlayerDelegate {
public:
    using Watcher::Watcher;
    void audioPlayerDidFinishPlaying(AVAudioPlayer*, bool) override { heard("finished"); }
    void audioPlayerBeginInterruption(AVAudioPlayer*) override { heard("began"); }
    void audioPlayerEndInterruption(AVAudioPlayer*) override { heard("ended"); }
};

class SessionWatcher : public Watcher, public AVAudioSessionDelegate {
public:
    using Watcher::Watcher;
    void beginInterruption() override { heard("began"); }
    void endInterruption() override { heard("ended"); }
    void endInterruptionWithFlags(unsigned) override { heard("ended with flags"); }
};

class ChannelWatcher : public Watcher, public CDLongAudioSourceDelegate {
public:
    using Watcher::Watcher;
    void cdAudioSourceDidFinishPlaying(CDLongAudioSource*) override { heard("finished"); }
    void cdAudioSourceFileDidChange(CDLongAudioSource*) override { heard("file changed"); }
};

class MusicListener : public Watcher {
public:
    using Watcher::Watcher;
    void musicDone() { heard("music done"); }
};

enum class LetGo { Here, OnAnotherThread };

// Lets go of the reference, on a thread of its own when asked (and waits for it).
template <class T>
void letGo(Ref<T>& ref, LetGo how) {
    if (how == LetGo::Here) {
        ref = nullptr;
        return;
    }
    std::thread([r = std::move(ref)]() mutable { r = nullptr; }).join();
}

// One kind of answer a delegate gets: `before` goes up to where it is queued
// or about to be given, `give` gives it. The watcher hears `heardBefore` on
// the way, then `heard`.
struct Answer {
    std::string name;
    std::function<void()> before;
    std::function<void()> give;
    std::vector<std::string> heardBefore;
    std::string heard;
};

// What keeps the delegate: made afresh for each case.
template <class W>
struct Keeper {
    std::function<void()> make;
    std::function<void(W*)> setDelegate;
    std::function<bool()> hasDelegate;  // null: the keeper does not tell
};

class DelegateGoneTest : public SoundTest {
protected:
    template <class W>
    Ref<W> watcher(const std::string& name) {
        return Ref<W>::adopt(new W(&journal, name));
    }

    static std::vector<std::string> as(const std::string& who, const std::vector<std::string>& what) {
        std::vector<std::string> lines;
        for (const std::string& w : what) lines.push_back(who + " " + w);
        return lines;
    }
    static std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // The first watcher goes (here or on another thread) once the answer is
    // on its way, then the answer comes and the main queue runs: nothing
    // reaches it. A second one set afterwards hears it all.
    template <class W>
    void checkGoneBeforeTheAnswer(const Keeper<W>& keeper, const std::vector<Answer>& answers) {
        for (const Answer& a : answers)
            for (LetGo how : {LetGo::Here, LetGo::OnAnotherThread}) {
                SCOPED_TRACE(a.name + (how == LetGo::Here ? ", let go here" : ", let go on another thread"));
                keeper.make();
                Ref<W> first = watcher<W>("first");
                keeper.setDelegate(first.get());
                a.before();
                letGo(first, how);
                a.give();
                runMainQueue();
                EXPECT_EQ(journal.take(), plus(as("first", a.heardBefore), {"first gone"}));
                if (keeper.hasDelegate) {
                    EXPECT_FALSE(keeper.hasDelegate());
                }

                Ref<W> second = watcher<W>("second");
                keeper.setDelegate(second.get());
                a.before();
                a.give();
                runMainQueue();
                EXPECT_EQ(journal.take(), as("second", plus(a.heardBefore, {a.heard})));
                if (keeper.hasDelegate) {
                    EXPECT_TRUE(keeper.hasDelegate());
                }
                keeper.setDelegate(nullptr);
                second = nullptr;
                journal.take();
            }
    }

    // The watcher is let go of on another thread from within its call, and
    // goes on in it: it lives until the call returns.
    template <class W>
    void checkLetGoDuringTheAnswer(const Keeper<W>& keeper, const std::vector<Answer>& answers) {
        for (const Answer& a : answers) {
            SCOPED_TRACE(a.name);
            keeper.make();
            Ref<W> only = watcher<W>("only");
            keeper.setDelegate(only.get());
            a.before();
            only->duringCall = [&] {
                letGo(only, LetGo::OnAnotherThread);
                journal.add("let go");
            };
            a.give();
            runMainQueue();
            EXPECT_EQ(journal.take(), plus(as("only", a.heardBefore), {"let go", "only " + a.heard, "only gone"}));
            if (keeper.hasDelegate) {
                EXPECT_FALSE(keeper.hasDelegate());
            }
        }
    }

    // Renders until a short sound has surely ended: its end notice is then on the main queue.
    static void renderPastTheEnd() { renderPlayers(kOut / 5); }

    AVAudioSession* session() { return AVAudioSession::sharedInstance(); }

    Journal journal;
};

}  // namespace

TEST_F(DelegateGoneTest, APlayersDelegate) {
    const std::string tune = dir.file(toneWav("short.wav", 1, 1102));  // 0.05 s
    Ref<AVAudioPlayer> player;
    Keeper<PlayerWatcher> keeper{
        [&] { player = openPlayer(tune); },
        [&](PlayerWatcher* w) { player->setDelegate(w); },
        [&] { return player->delegate() != nullptr; },
    };
    const std::vector<Answer> answers = {
        {"the end of the sound, its notice queued",
         [&] {
             ASSERT_TRUE(player->play());
             renderPastTheEnd();
             ASSERT_FALSE(player->isPlaying());
         },
         [] {},
         {},
         "finished"},
        {"an interruption",
         [&] { ASSERT_TRUE(player->play()); },
         [&] { session()->lqBeginInterruption(); },
         {},
         "began"},
        {"the end of an interruption",
         [&] {
             ASSERT_TRUE(player->play());
             session()->lqBeginInterruption();
         },
         [&] { session()->lqEndInterruption(); },
         {"began"},
         "ended"},
    };
    {
        SCOPED_TRACE("gone before the answer");
        checkGoneBeforeTheAnswer(keeper, answers);
    }
    {
        SCOPED_TRACE("let go during the answer");
        checkLetGoDuringTheAnswer(keeper, answers);
    }
}

TEST_F(DelegateGoneTest, TheSessionsDelegate) {
    Keeper<SessionWatcher> keeper{
        [&] { session()->lqReset(); },
        [&](SessionWatcher* w) { session()->setDelegate(w); },
        [&] { return session()->delegate() != nullptr; },
    };
    const std::vector<Answer> answers = {
        {"an interruption", [] {}, [&] { session()->lqBeginInterruption(); }, {}, "began"},
        {"the end of an interruption",
         [&] { session()->lqBeginInterruption(); },
         [&] { session()->lqEndInterruption(); },
         {"began"},
         "ended"},
        {"the end of an interruption, with flags",
         [&] { session()->lqBeginInterruption(); },
         [&] { session()->lqEndInterruptionWithFlags(AVAudioSessionInterruptionFlags_ShouldResume); },
         {"began"},
         "ended with flags"},
    };
    {
        SCOPED_TRACE("gone before the answer");
        checkGoneBeforeTheAnswer(keeper, answers);
    }
    {
        SCOPED_TRACE("let go during the answer");
        checkLetGoDuringTheAnswer(keeper, answers);
    }
}

TEST_F(DelegateGoneTest, ALongSoundsDelegate) {
    const std::string a = dir.file(toneWav("a.wav", 1, 1102));
    const std::string b = dir.file(toneWav("b.wav", 1, 1102, 882));
    Ref<CDLongAudioSource> channel;
    Keeper<ChannelWatcher> keeper{
        [&] {
            channel = Ref<CDLongAudioSource>::adopt(lqAllocInit<CDLongAudioSource>([](auto* c) { return c->init(); }));
            channel->load(a);
        },
        [&](ChannelWatcher* w) { channel->setDelegate(w); },
        [&] { return channel->delegate() != nullptr; },
    };
    const std::vector<Answer> answers = {
        {"another file loaded",
         [] {},
         [&] { channel->load(channel->audioSourceFilePath() == a ? b : a); },
         {},
         "file changed"},
        {"the end of the sound, its notice queued",
         [&] {
             channel->play();
             ASSERT_TRUE(channel->isPlaying());
             renderPastTheEnd();
             ASSERT_FALSE(channel->isPlaying());
         },
         [] {},
         {},
         "finished"},
    };
    {
        SCOPED_TRACE("gone before the answer");
        checkGoneBeforeTheAnswer(keeper, answers);
    }
    {
        SCOPED_TRACE("let go during the answer");
        checkLetGoDuringTheAnswer(keeper, answers);
    }
}

TEST_F(DelegateGoneTest, TheMusicsCompletionListener) {
    const std::string tune = dir.file(toneWav("short.wav", 1, 1102));
    CDAudioManager* manager = CDAudioManager::sharedManager();
    Keeper<MusicListener> keeper{
        [&] { manager->setBackgroundMusicCompletionListener(nullptr, SEL()); },
        [&](MusicListener* l) {
            manager->setBackgroundMusicCompletionListener(l, lq_selector(MusicListener, musicDone));
        },
        nullptr,
    };
    const std::vector<Answer> answers = {
        {"the end of the music, its notice queued",
         [&] {
             manager->playBackgroundMusic(tune, false);
             ASSERT_TRUE(manager->isBackgroundMusicPlaying());
             renderPastTheEnd();
             ASSERT_FALSE(manager->isBackgroundMusicPlaying());
         },
         [] {},
         {},
         "music done"},
    };
    {
        SCOPED_TRACE("gone before the answer");
        checkGoneBeforeTheAnswer(keeper, answers);
    }
    {
        SCOPED_TRACE("let go during the answer");
        checkLetGoDuringTheAnswer(keeper, answers);
    }
}

// The manager is the music channel's delegate: ended on another thread while
// it tells the listener the music ended, it stays whole until that call returns.
TEST_F(DelegateGoneTest, AManagerEndedOnAnotherThreadDuringItsMusicsEndLastsTheCall) {
    CDAudioManager* manager = CDAudioManager::sharedManager();
    Ref<MusicListener> listener = watcher<MusicListener>("listener");
    manager->setBackgroundMusicCompletionListener(listener.get(), lq_selector(MusicListener, musicDone));
    bool playingAfterTheEnd = true;
    listener->duringCall = [&] {
        std::thread([] {
            NSAutoreleasePool pool;
            CDAudioManager::end();
        }).join();
        journal.add("manager ended");
        playingAfterTheEnd = manager->isBackgroundMusicPlaying();  // the manager in the call asked
    };
    manager->playBackgroundMusic(dir.file(toneWav("short.wav", 1, 1102)), false);
    renderPastTheEnd();
    ASSERT_FALSE(manager->isBackgroundMusicPlaying());
    runMainQueue();
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"manager ended", "listener music done"}));
    EXPECT_FALSE(playingAfterTheEnd);
    EXPECT_EQ(session()->delegate(), nullptr);
}
