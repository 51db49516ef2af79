// An ended sound system holds no output device, whatever its caller keeps
// and however soon after an asynchronous start the end comes: the ended
// long-sound channels let their players go (and with the last one the
// players' device and feeding thread), an ended channel loads nothing, and a
// start still queued at the end makes nothing after it.
//
// In this process the count of devices opened and not closed tells; in a
// child process of its own on OpenAL's null device, OpenAL itself names at
// exit every device left open ("alc_cleanup: N device not closed").
//
// The same holds when an observer of the manager's notice uses or ends the
// facade or the manager while another thread ends either, and every thread
// finishes.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/foundation/NSNotificationCenter.h"
#include "sound/CDPropertyModifier.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

class NothingLeftOpenTest : public SoundSystemTest {
public:
    void SetUp() override {
        SoundSystemTest::SetUp();
        high = dir.file(toneWav("high.wav", 1, 22050, 1323));
        mid = dir.file(toneWav("mid.wav", 1, 22050, 882));
    }
    // Nothing of the ended system holds a device, nor is the session's delegate.
    void expectNothingOpen(int devicesBefore) {
        EXPECT_EQ(lqAudioOpenDeviceCount(), devicesBefore);
        EXPECT_EQ(AVAudioPlayer::lqOutputDevice(), nullptr);
        EXPECT_EQ(AVAudioSession::sharedInstance()->delegate(), nullptr);
    }

    std::string high, mid;
};

}  // namespace

// Both channels play when the system ends; what the row keeps outlives the
// end, and after it the row's calls try to bring music back through it.
TEST_F(NothingLeftOpenTest, WhateverIsKeptPastTheEndHoldsNoDevice) {
    const struct {
        const char* kept;
        // Plays the music, and answers what is kept past the end.
        std::function<Ref<NSObject>(NothingLeftOpenTest& t)> keep;
        std::function<void(NothingLeftOpenTest& t, NSObject* kept)> after;
    } rows[] = {
        {"a fader on the music channel",
         [](NothingLeftOpenTest& t) {
             t.playMusic();
             Ref<CDLongAudioSourceFader> fader = Ref<CDLongAudioSourceFader>::adopt(lqAllocInit<CDLongAudioSourceFader>(
                 [&](auto* f) { return f->init(t.manager->backgroundMusic(), CDInterpolationLinear, 1, 0); }));
             fader->setStopTargetWhenComplete(true);
             return Ref<NSObject>(fader.get());
         },
         [](NothingLeftOpenTest&, NSObject* kept) {
             auto* fader = dynamic_cast<CDLongAudioSourceFader*>(kept);
             fader->modify(0.5f);
             fader->modify(1.0f);
         }},
        {"a facade made apart that played music",
         [](NothingLeftOpenTest& t) {
             Ref<SimpleAudioEngine> apart = facadeApart();
             apart->playBackgroundMusic(t.music, true);
             EXPECT_TRUE(apart->isBackgroundMusicPlaying());
             return Ref<NSObject>(apart.get());
         },
         [](NothingLeftOpenTest& t, NSObject* kept) {
             auto* apart = dynamic_cast<SimpleAudioEngine*>(kept);
             apart->playBackgroundMusic(t.music, true);
             apart->playBackgroundMusic(t.mid, false);
             apart->preloadBackgroundMusic(t.high);
             apart->resumeBackgroundMusic();
             EXPECT_FALSE(apart->isBackgroundMusicPlaying());
         }},
        {"the manager",
         [](NothingLeftOpenTest& t) {
             t.playMusic();
             return Ref<NSObject>(t.manager);
         },
         [](NothingLeftOpenTest& t, NSObject* kept) {
             auto* old = dynamic_cast<CDAudioManager*>(kept);
             old->playBackgroundMusic(t.mid, true);
             old->preloadBackgroundMusic(t.high);
             old->audioSourceLoad(t.mid, CDAudioSourceChannelSecond)->play();
             for (const int c : {CDAudioSourceChannelMusic, CDAudioSourceChannelSecond}) {
                 EXPECT_EQ(old->audioSourceForChannel(c)->audioSourcePlayer(), nullptr) << "channel " << c;
                 EXPECT_FALSE(old->audioSourceForChannel(c)->isPlaying()) << "channel " << c;
             }
         }},
        {"the second channel",
         [](NothingLeftOpenTest& t) {
             t.playMusic();
             return Ref<NSObject>(t.manager->audioSourceForChannel(CDAudioSourceChannelSecond));
         },
         [](NothingLeftOpenTest& t, NSObject* kept) {
             auto* channel = dynamic_cast<CDLongAudioSource*>(kept);
             channel->load(t.mid);
             channel->play();
             EXPECT_EQ(channel->audioSourcePlayer(), nullptr);
             EXPECT_FALSE(channel->isPlaying());
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kept);
        const int devices = lqAudioOpenDeviceCount();
        startSystem({});
        CDLongAudioSource* second = manager->audioSourceLoad(high, CDAudioSourceChannelSecond);
        second->setNumberOfLoops(-1);
        second->play();
        Ref<NSObject> kept = row.keep(*this);
        ASSERT_TRUE(second->isPlaying());
        ASSERT_TRUE(manager->isBackgroundMusicPlaying());
        ASSERT_NE(AVAudioPlayer::lqOutputDevice(), nullptr);
        stopSystem();
        {
            SCOPED_TRACE("right after the end");
            expectNothingOpen(devices);
        }
        row.after(*this, kept.get());
        {
            SCOPED_TRACE("after music was asked through what was kept");
            expectNothingOpen(devices);
        }
        kept = nullptr;
    }
}

namespace {

[[noreturn]] void fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::exit(1);  // not _Exit: OpenAL still names at the exit what was left open
}

// Counts "kCDN_AudioManagerInitialised": each manager made posts it once.
struct MadeCounter : NSObject {
    std::atomic<int> made{0};
    void note(NSNotification*) { ++made; }
};

struct Scenario {
    const std::string& music;
    const std::string& other;  // a second file
    MadeCounter& counter;
};

// Objects kept on purpose past the process's exit, as a caller may keep them.
std::vector<Ref<NSObject>>& keptPastExit() {
    static auto* kept = new std::vector<Ref<NSObject>>();
    return *kept;
}

// The sound system on OpenAL's null device, its log on, running the
// scenario; then no queue may be left to run, no device open and no
// manager the session's delegate. Exits 0 when all holds.
[[noreturn]] void alone(const std::function<void(Scenario& s)>& scenario) {
    {
        NSAutoreleasePool pool;
        TempDir dir;
        if (!useNullDevice(dir)) fail("cannot write OpenAL's settings in %s", dir.path().c_str());
        setenv("ALSOFT_LOGLEVEL", "3", 1);
        lqSetResourceDirectory(dir.path());
        WavLayout tone;
        tone.frames = 22050 * 2;
        writeWav(dir.file("music.wav"), tone);
        writeWav(dir.file("other.wav"), tone);
        const std::string music = dir.file("music.wav"), other = dir.file("other.wav");
        Ref<MadeCounter> counter = Ref<MadeCounter>::adopt(new MadeCounter());
        NSNotificationCenter::defaultCenter()->addObserver(counter, lq_selector(MadeCounter, note),
                                                           kCDN_AudioManagerInitialised, nullptr);
        Scenario s{music, other, *counter};
        scenario(s);
        NSOperationQueue::lqHoldQueues(false);
        NSOperationQueue::lqJoinAllQueueThreads();
        NSNotificationCenter::defaultCenter()->removeObserver(counter);
        if (lqAudioOpenDeviceCount() != 0) fail("%d devices left open", lqAudioOpenDeviceCount());
        if (AVAudioSession::sharedInstance()->delegate()) fail("a manager is still the session's delegate");
        lqSetResourceDirectory("");
    }
    std::exit(0);
}

// Whether a scenario opens a device at all (OpenAL's log then says "Created
// device"), so that the log is seen to be on where it can be.
enum class Opens { No, Yes, EitherWay };

// OpenAL's log names no device left open at the exit.
class LogNamesNoDeviceLeftOpen : public testing::MatcherInterface<const std::string&> {
public:
    explicit LogNamesNoDeviceLeftOpen(Opens opens) : opens_(opens) {}
    bool MatchAndExplain(const std::string& log, testing::MatchResultListener*) const override {
        const bool created = log.find("Created device") != std::string::npos;
        if (opens_ != Opens::EitherWay && created != (opens_ == Opens::Yes)) return false;
        return log.find("not closed") == std::string::npos;
    }
    void DescribeTo(std::ostream* os) const override {
        if (opens_ == Opens::Yes) *os << "has OpenAL's \"Created device\", ";
        if (opens_ == Opens::No) *os << "has no \"Created device\", ";
        *os << "has no \"not closed\"";
    }

private:
    Opens opens_;
};

struct AloneCase {
    const char* name;
    Opens opens;
    void (*scenario)(Scenario& s);
};
void PrintTo(const AloneCase& c, std::ostream* os) { *os << c.name; }

class EndedAlone : public ::testing::TestWithParam<AloneCase> {};

TEST_P(EndedAlone, NoDeviceIsLeftOpenAtTheExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(alone(GetParam().scenario), testing::ExitedWithCode(0),
                testing::Matcher<const std::string&>(new LogNamesNoDeviceLeftOpen(GetParam().opens)));
}

// An asynchronous start held on its queue until the end was asked.
void endedBeforeTheStartRan(Scenario& s, void (*end)()) {
    NSOperationQueue::lqHoldQueues(true);
    CDAudioManager::initAsynchronously(CDAudioManagerModeEffectsPlusMusic);
    end();
    NSOperationQueue::lqHoldQueues(false);
    NSOperationQueue::lqJoinAllQueueThreads();
    if (s.counter.made != 0) fail("a manager was made after the end");
    if (CDAudioManager::sharedManagerState() != CDAudioManagerStateUninitialised)
        fail("the start called off left the state at %d", CDAudioManager::sharedManagerState());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, EndedAlone,
    ::testing::Values(
        // A fader on the music channel and a facade made apart that played
        // music, both kept past the exit; music asked through the facade
        // after the end.
        AloneCase{"fader_and_facade_apart_kept", Opens::Yes,
                  [](Scenario& s) {
                      SimpleAudioEngine::sharedEngine();
                      Ref<SimpleAudioEngine> apart = facadeApart();
                      apart->playBackgroundMusic(s.music, true);
                      if (!apart->isBackgroundMusicPlaying()) fail("the music did not play");
                      CDLongAudioSource* channel = CDAudioManager::sharedManager()->backgroundMusic();
                      keptPastExit().push_back(Ref<NSObject>::adopt(lqAllocInit<CDLongAudioSourceFader>(
                          [&](auto* f) { return f->init(channel, CDInterpolationLinear, 1, 0); })));
                      keptPastExit().push_back(Ref<NSObject>(apart.get()));
                      SimpleAudioEngine::end();
                      apart->playBackgroundMusic(s.music, true);
                      apart->playBackgroundMusic(s.other, true);
                      if (apart->isBackgroundMusicPlaying()) fail("an ended facade played music");
                  }},
        AloneCase{"facade_end_before_the_start_ran", Opens::No,
                  [](Scenario& s) { endedBeforeTheStartRan(s, &SimpleAudioEngine::end); }},
        AloneCase{"manager_end_before_the_start_ran", Opens::No,
                  [](Scenario& s) { endedBeforeTheStartRan(s, &CDAudioManager::end); }},
        // The facade made the manager before the queue got to the start, and
        // ended it: the start must not make another.
        AloneCase{"made_at_once_then_ended_before_the_start_ran", Opens::Yes,
                  [](Scenario& s) {
                      NSOperationQueue::lqHoldQueues(true);
                      CDAudioManager::initAsynchronously(CDAudioManagerModeEffectsPlusMusic);
                      SimpleAudioEngine::sharedEngine();
                      SimpleAudioEngine::end();
                      NSOperationQueue::lqHoldQueues(false);
                      NSOperationQueue::lqJoinAllQueueThreads();
                      if (s.counter.made != 1) fail("%d managers made, not 1", s.counter.made.load());
                  }},
        // A start called off by an end may be asked again, and then makes the
        // one manager in the mode asked last.
        AloneCase{"a_start_asked_again_after_one_called_off", Opens::Yes,
                  [](Scenario& s) {
                      NSOperationQueue::lqHoldQueues(true);
                      CDAudioManager::initAsynchronously(CDAudioManagerModeEffectsOnly);
                      SimpleAudioEngine::end();
                      CDAudioManager::initAsynchronously(CDAudioManagerModeMediaPlayback);
                      NSOperationQueue::lqHoldQueues(false);
                      NSOperationQueue::lqJoinAllQueueThreads();
                      if (s.counter.made != 1) fail("%d managers made, not 1", s.counter.made.load());
                      if (CDAudioManager::sharedManager()->mode() != CDAudioManagerModeMediaPlayback)
                          fail("made in mode %d", CDAudioManager::sharedManager()->mode());
                      SimpleAudioEngine::end();
                  }},
        // The end asked at once, the queue free to run: whichever comes first,
        // nothing is left. Again until the start wins the race once (it then
        // made a manager that the end ended, and a start is not asked again).
        AloneCase{"end_at_once_over_and_over", Opens::EitherWay,
                  [](Scenario& s) {
                      for (int i = 0; i < 100; ++i) {
                          CDAudioManager::initAsynchronously(CDAudioManagerModeEffectsPlusMusic);
                          SimpleAudioEngine::end();
                          NSOperationQueue::lqJoinAllQueueThreads();
                          if (lqAudioOpenDeviceCount() != 0) fail("try %d: a device left open", i + 1);
                          if (AVAudioSession::sharedInstance()->delegate())
                              fail("try %d: a manager is still the session's delegate", i + 1);
                          if (CDAudioManager::sharedManagerState() == CDAudioManagerStateInitialised) break;
                      }
                      (void)s;
                  }}),
    [](const ::testing::TestParamInfo<AloneCase>& info) { return std::string(info.param.name); });

// ---- An observer of the notice meets an end on another thread ----
//
// The notice goes out with no lock of the sound system held, so a call on
// another thread gets through while an observer sits in it; were a lock held
// there, that call would wait for the notice, and the observer's own use or
// end for the lock that call took first.

enum class MadeBy { AsynchronousStart, ManagerAtOnce, FacadeAtOnce };
enum class Act { UseFacade, EndFacade, EndManager };

// For a use, what the facade's play of the effect gave.
ALuint perform(Act act, const std::string& effect) {
    switch (act) {
        case Act::UseFacade: return SimpleAudioEngine::sharedEngine()->playEffect(effect);
        case Act::EndFacade: SimpleAudioEngine::end(); break;
        case Act::EndManager: CDAudioManager::end(); break;
    }
    return 0;
}

bool played(ALuint result) { return result != CDSoundMuted && result != CDSoundNoSource; }

// Long against a call that waits for no one; a case that hangs is stopped
// well after it.
constexpr auto kMeetingWait = std::chrono::seconds(2);
constexpr unsigned kTimeLimitSeconds = 5;

// Threads that wait for each other never end by themselves: the process is
// stopped, and says why.
void stopAfter(unsigned seconds) {
    struct sigaction action {};
    action.sa_handler = [](int) {
        static const char said[] = "timed out: threads wait for each other\n";
        [[maybe_unused]] ssize_t n = write(STDERR_FILENO, said, sizeof said - 1);
        _exit(3);
    };
    sigaction(SIGALRM, &action, nullptr);
    alarm(seconds);
}

// Observes the notice. In the first one it tells the other thread it is
// there, waits (for a while) for that thread's call to return, and only then
// acts; the notices of managers its act makes pass by.
struct Meeting : NSObject {
    Meeting(Act act, const std::string& effect) : act(act), effect(effect) {}
    void note(NSNotification*) {
        if (notices++ != 0) return;
        {
            std::unique_lock<std::mutex> lock(m);
            inNotice = true;
            cv.notify_all();
            otherReturnedInTime = cv.wait_for(lock, kMeetingWait, [&] { return otherReturned; });
        }
        result = perform(act, effect);
    }
    bool waitInNotice() {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, kMeetingWait, [&] { return inNotice; });
    }
    void otherHasReturned() {
        std::lock_guard<std::mutex> lock(m);
        otherReturned = true;
        cv.notify_all();
    }

    const Act act;
    const std::string effect;
    std::atomic<int> notices{0};
    std::mutex m;
    std::condition_variable cv;
    bool inNotice = false, otherReturned = false, otherReturnedInTime = false;
    ALuint result = 0;
};

struct MeetingCase {
    const char* name;
    MadeBy madeBy;
    Act inNotice;   // what the observer does in the notice
    Act meanwhile;  // what the main thread does while the observer is in it
};
void PrintTo(const MeetingCase& c, std::ostream* os) { *os << c.name; }

// The manager is made (on the queue's thread or a thread of its own) with an
// observer of its notice; the main thread acts while the observer is in it.
void meet(Scenario& s, const MeetingCase& c) {
    stopAfter(kTimeLimitSeconds);
    Ref<Meeting> meeting = Ref<Meeting>::adopt(new Meeting(c.inNotice, s.other));
    NSNotificationCenter::defaultCenter()->addObserver(meeting, lq_selector(Meeting, note),
                                                       kCDN_AudioManagerInitialised, nullptr);
    std::atomic<bool> makerAnswered{true};
    std::thread maker;
    if (c.madeBy == MadeBy::AsynchronousStart) {
        CDAudioManager::initAsynchronously(CDAudioManagerModeEffectsPlusMusic);
    } else {
        maker = std::thread([&] {
            NSAutoreleasePool pool;  // an answer ended in the notice comes autoreleased
            if (c.madeBy == MadeBy::ManagerAtOnce) {
                CDAudioManager* manager = CDAudioManager::sharedManager();
                makerAnswered = manager != nullptr;
                if (manager) manager->setMute(true);
            } else {
                SimpleAudioEngine* facade = SimpleAudioEngine::sharedEngine();
                makerAnswered = facade != nullptr;
                if (facade) facade->playEffect(s.other);
            }
        });
    }
    if (!meeting->waitInNotice()) fail("no notice came");
    const ALuint meanwhile = perform(c.meanwhile, s.other);
    meeting->otherHasReturned();
    if (maker.joinable()) maker.join();
    NSOperationQueue::lqJoinAllQueueThreads();
    NSNotificationCenter::defaultCenter()->removeObserver(meeting);
    if (!meeting->otherReturnedInTime) fail("the main thread's call waited for the notice to end");
    if (!makerAnswered) fail("the maker was answered null");
    if (c.meanwhile == Act::UseFacade && !played(meanwhile)) fail("the facade used meanwhile played nothing");
    if (c.inNotice == Act::UseFacade && !played(meeting->result)) fail("the facade used in the notice played nothing");
    SimpleAudioEngine::end();
    CDAudioManager::end();
}

class NoticeMeetsAnEnd : public ::testing::TestWithParam<MeetingCase> {};

TEST_P(NoticeMeetsAnEnd, EveryThreadFinishesAndNothingIsLeftOpen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const MeetingCase c = GetParam();
    EXPECT_EXIT(alone([&](Scenario& s) { meet(s, c); }), testing::ExitedWithCode(0),
                testing::Matcher<const std::string&>(new LogNamesNoDeviceLeftOpen(Opens::Yes)));
}

INSTANTIATE_TEST_SUITE_P(Runs, NoticeMeetsAnEnd,
                         ::testing::Values(MeetingCase{"start_used_in_the_notice_while_the_facade_ends",
                                                       MadeBy::AsynchronousStart, Act::UseFacade, Act::EndFacade},
                                           MeetingCase{"start_used_in_the_notice_while_the_manager_ends",
                                                       MadeBy::AsynchronousStart, Act::UseFacade, Act::EndManager},
                                           MeetingCase{"start_facade_ended_in_the_notice_while_it_is_used",
                                                       MadeBy::AsynchronousStart, Act::EndFacade, Act::UseFacade},
                                           MeetingCase{"start_facade_ended_in_the_notice_and_meanwhile",
                                                       MadeBy::AsynchronousStart, Act::EndFacade, Act::EndFacade},
                                           MeetingCase{"manager_at_once_used_in_the_notice_while_the_facade_ends",
                                                       MadeBy::ManagerAtOnce, Act::UseFacade, Act::EndFacade},
                                           MeetingCase{"manager_at_once_ended_in_the_notice_while_the_facade_is_used",
                                                       MadeBy::ManagerAtOnce, Act::EndManager, Act::UseFacade},
                                           MeetingCase{"facade_at_once_ended_in_the_notice_while_it_is_used",
                                                       MadeBy::FacadeAtOnce, Act::EndFacade, Act::UseFacade}),
                         [](const ::testing::TestParamInfo<MeetingCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
