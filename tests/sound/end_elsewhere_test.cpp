// The sound system ended on another thread while the main thread goes on:
// the application's notices, the session's interruptions, a failed play's
// notice and the game's own calls, through the facade, the manager, its
// channels, the engine and a held source. Whatever comes before the end is
// done before the end tears it down; whatever comes during or after it does
// nothing; nothing is freed twice or used once freed. The races run in child
// processes, where a crash fails that test alone.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/foundation/NSNotificationCenter.h"
#include "host/uikit/UIApplication.h"
#include "sound_fixture.h"
#include "support/hold_gate.h"
#include "support/in_child.h"

using namespace soundtest;

namespace {

AVAudioSession* session() { return AVAudioSession::sharedInstance(); }

void post(const char* name) { NSNotificationCenter::defaultCenter()->postNotificationName(name, nullptr); }

// The system's pieces, held here so that they outlive the end.
struct Rig {
    Ref<SimpleAudioEngine> facade;
    Ref<CDAudioManager> manager;
    Ref<CDSoundEngine> engine;
    Ref<CDLongAudioSource> second;
    Ref<CDSoundSource> held;
    bool flip = false;
};

// What the main thread does, over and over, while another thread ends the
// system; and once more after.
struct MainSide {
    std::string name;
    std::function<void(Rig&)> once;
};

const std::vector<MainSide>& mainSides() {
    static const std::vector<MainSide> all = {
        {"ApplicationNotices",
         [](Rig&) {
             post(UIApplicationWillResignActiveNotification);
             post(UIApplicationDidBecomeActiveNotification);
             runMainQueue();
         }},
        {"Interruptions",
         [](Rig&) {
             session()->lqBeginInterruption();
             session()->lqEndInterruption();
             session()->lqBeginInterruption();
             session()->lqEndInterruptionWithFlags(AVAudioSessionInterruptionFlags_ShouldResume);
         }},
        {"BadContextNotice",
         [](Rig&) {
             session()->lqBeginInterruption();
             post(kCDN_BadAlContext);
         }},
        {"FacadeCalls",
         [](Rig& r) {
             r.flip = !r.flip;
             r.facade->stopEffect(r.facade->playEffect("a.wav"));
             r.facade->setMute(r.flip);
             r.facade->setEffectsVolume(r.flip ? 0.5f : 1.0f);
             r.facade->setBackgroundMusicVolume(r.facade->effectsVolume());
             r.facade->pauseBackgroundMusic();
             r.facade->resumeBackgroundMusic();
             r.facade->preloadEffect("b.wav");
             r.facade->unloadEffect("b.wav");
             (void)r.facade->isBackgroundMusicPlaying();
         }},
        {"ManagerAndChannels",
         [](Rig& r) {
             r.flip = !r.flip;
             r.manager->setMute(r.flip);
             r.manager->setEnabled(!r.flip);
             r.manager->pauseBackgroundMusic();
             r.manager->resumeBackgroundMusic();
             r.second->setVolume(r.flip ? 0.5f : 1.0f);
             r.second->pause();
             r.second->play();
             (void)r.manager->isBackgroundMusicPlaying();
             runMainQueue();
         }},
        {"EngineAndHeldSource",
         [](Rig& r) {
             r.flip = !r.flip;
             r.engine->setMasterGain(r.flip ? 0.5f : 1.0f);
             (void)r.engine->masterGain();
             r.engine->stopSound(r.engine->playSound(0, 0, 1, 0, 1, false));
             r.held->setGain(r.flip ? 0.5f : 1.0f);
             r.held->setPitch(r.flip ? 1.5f : 1.0f);
             (void)r.held->gain();
             r.held->stop();
             r.held->play();
         }},
    };
    return all;
}

// Who ends the system on the other thread.
enum class Ender { Manager, Facade };

struct Case {
    MainSide side;
    Ender ender;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.side.name; }

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const MainSide& side : mainSides())
        for (Ender ender : {Ender::Manager, Ender::Facade}) all.push_back({side, ender});
    return all;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.side.name + (info.param.ender == Ender::Manager ? "_ManagerEnded" : "_FacadeEnded");
}

// A system with everything going: the music and the second channel looping,
// a held source playing, resigns handled.
class RigTest : public SoundSystemTest {
protected:
    void SetUp() override {
        SoundSystemTest::SetUp();
        toneWav("a.wav", 1, 2205);
        toneWav("b.wav", 1, 2205, 882);
    }

    Rig start() {
        Rig r;
        startSystem({"a.wav"});
        r.facade = sae;
        r.manager = manager;
        r.engine = engine;
        manager->setResignBehavior(CDResignBehaviorStopAndResume, true);
        playMusic();
        r.second = manager->audioSourceLoad(dir.file("b.wav"), CDAudioSourceChannelSecond);
        r.second->setNumberOfLoops(-1);
        r.second->play();
        holdSource("a.wav");
        r.held = std::move(held);  // the rig's alone
        return r;
    }
};

class EndElsewhere : public RigTest, public ::testing::WithParamInterface<Case> {};

}  // namespace

TEST_P(EndElsewhere, WhatTheMainThreadDoesMeanwhileIsDoneBeforeTheEndOrNotAtAll) {
    auto check = [&] {
        constexpr int kRounds = 30;
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            Rig rig = start();
            std::atomic<bool> go{false}, ended{false};
            const Ender ender = GetParam().ender;
            std::thread worker([&] {
                NSAutoreleasePool pool;
                while (!go.load()) std::this_thread::yield();
                if (ender == Ender::Manager) CDAudioManager::end();
                else SimpleAudioEngine::end();
                ended = true;
            });
            go = true;
            do GetParam().side.once(rig);
            while (!ended.load());
            worker.join();
            // After the end: nothing of the ended system moves again.
            GetParam().side.once(rig);
            EXPECT_EQ(session()->delegate(), nullptr);
            EXPECT_FALSE(session()->isActive());
            EXPECT_FALSE(rig.manager->isBackgroundMusicPlaying());
            EXPECT_FALSE(rig.second->isPlaying());
            EXPECT_FALSE(rig.held->isPlaying());
            EXPECT_EQ(rig.facade->playEffect("a.wav"), CDSoundMuted);
            stopSystem();
            rig = Rig();
            runMainQueue();
            EXPECT_EQ(lqAudioOpenDeviceCount(), 0);
            if (HasFailure()) return;
        }
    };
    LQ_EXPECT_CLEAN_IN_CHILD(check);
}

INSTANTIATE_TEST_SUITE_P(Races, EndElsewhere, ::testing::ValuesIn(cases()), caseName);

namespace {

// Holds an end where it has begun: in the end handler, which the end calls
// with the system lock held, before any teardown.
HoldGate heldEnd;
void holdTheEnd(CDAudioManager*) { heldEnd.hold(); }

// One entry of the system, called by the main thread or the platform.
struct Entry {
    const char* name;
    std::function<void(Rig&)> call;
};

using EndUnderWay = RigTest;

}  // namespace

// Each entry asked while an end is under way on another thread waits until
// the end is over; it then finds the system ended.
TEST_F(EndUnderWay, EveryEntryWaitsForTheEnd) {
    const Entry entries[] = {
        {"resign notice", [](Rig&) { post(UIApplicationWillResignActiveNotification); }},
        {"activation notice", [](Rig&) { post(UIApplicationDidBecomeActiveNotification); }},
        {"termination notice", [](Rig&) { post(UIApplicationWillTerminateNotification); }},
        {"failed play's notice", [](Rig&) { post(kCDN_BadAlContext); }},
        {"session's interruption", [](Rig&) { session()->lqBeginInterruption(); }},
        {"session's interruption end", [](Rig&) { session()->lqEndInterruption(); }},
        {"manager's setMode", [](Rig& r) { r.manager->setMode(CDAudioManagerModeEffectsOnly); }},
        {"manager's setMute", [](Rig& r) { r.manager->setMute(true); }},
        {"manager's setEnabled", [](Rig& r) { r.manager->setEnabled(false); }},
        {"manager's audioSessionSetActive", [](Rig& r) { r.manager->audioSessionSetActive(true); }},
        {"manager's setResignBehavior", [](Rig& r) { r.manager->setResignBehavior(CDResignBehaviorStop, true); }},
        {"manager's isBackgroundMusicPlaying", [](Rig& r) { r.manager->isBackgroundMusicPlaying(); }},
        {"manager's playBackgroundMusic", [](Rig& r) { r.manager->playBackgroundMusic("b.wav", true); }},
        {"manager's pauseBackgroundMusic", [](Rig& r) { r.manager->pauseBackgroundMusic(); }},
        {"manager's rewindBackgroundMusic", [](Rig& r) { r.manager->rewindBackgroundMusic(); }},
        {"channel's load", [](Rig& r) { r.second->load("a.wav"); }},
        {"channel's play", [](Rig& r) { r.second->play(); }},
        {"channel's stop", [](Rig& r) { r.second->stop(); }},
        {"channel's pause", [](Rig& r) { r.second->pause(); }},
        {"channel's rewind", [](Rig& r) { r.second->rewind(); }},
        {"channel's resume", [](Rig& r) { r.second->resume(); }},
        {"channel's isPlaying", [](Rig& r) { r.second->isPlaying(); }},
        {"channel's setVolume", [](Rig& r) { r.second->setVolume(0.5f); }},
        {"channel's setNumberOfLoops", [](Rig& r) { r.second->setNumberOfLoops(0); }},
        {"channel's setMute", [](Rig& r) { r.second->setMute(true); }},
        {"channel's setEnabled", [](Rig& r) { r.second->setEnabled(false); }},
        {"engine's playSound", [](Rig& r) { r.engine->playSound(0, 0, 1, 0, 1, false); }},
        {"engine's stopSound", [](Rig& r) { r.engine->stopSound(r.held->sourceId()); }},
        {"engine's stopSourceGroup", [](Rig& r) { r.engine->stopSourceGroup(0); }},
        {"engine's stopAllSounds", [](Rig& r) { r.engine->stopAllSounds(); }},
        {"engine's masterGain", [](Rig& r) { r.engine->masterGain(); }},
        {"engine's setMasterGain", [](Rig& r) { r.engine->setMasterGain(0.5f); }},
        {"engine's setMute", [](Rig& r) { r.engine->setMute(true); }},
        {"engine's setEnabled", [](Rig& r) { r.engine->setEnabled(false); }},
        {"engine's setOutputSuspended", [](Rig& r) { r.engine->setOutputSuspended(true); }},
        {"engine's openALContext", [](Rig& r) { r.engine->openALContext(); }},
        {"engine's sourceGroupTotal", [](Rig& r) { r.engine->sourceGroupTotal(); }},
        {"engine's defineSourceGroups",
         [](Rig& r) {
             const int sizes[] = {4, 4};
             r.engine->defineSourceGroups(sizes, 2);
         }},
        {"engine's setSourceGroupNonInterruptible", [](Rig& r) { r.engine->setSourceGroupNonInterruptible(0, true); }},
        {"engine's setSourceGroupEnabled", [](Rig& r) { r.engine->setSourceGroupEnabled(0, true); }},
        {"engine's sourceGroupEnabled", [](Rig& r) { r.engine->sourceGroupEnabled(0); }},
        {"engine's unloadBuffer", [](Rig& r) { r.engine->unloadBuffer(0); }},
        {"engine's loadBuffer", [](Rig& r) { r.engine->loadBuffer(1, "b.wav"); }},
        {"engine's soundSourceForSound",
         [](Rig& r) {
             NSAutoreleasePool pool;
             r.engine->soundSourceForSound(0, 0);
         }},
        {"held source's play", [](Rig& r) { r.held->play(); }},
        {"held source's stop", [](Rig& r) { r.held->stop(); }},
        {"held source's pause", [](Rig& r) { r.held->pause(); }},
        {"held source's rewind", [](Rig& r) { r.held->rewind(); }},
        {"held source's isPlaying", [](Rig& r) { r.held->isPlaying(); }},
        {"held source's setGain", [](Rig& r) { r.held->setGain(0.5f); }},
        {"held source's gain", [](Rig& r) { r.held->gain(); }},
        {"held source's setPitch", [](Rig& r) { r.held->setPitch(1.5f); }},
        {"held source's pitch", [](Rig& r) { r.held->pitch(); }},
        {"held source's setPan", [](Rig& r) { r.held->setPan(0.5f); }},
        {"held source's pan", [](Rig& r) { r.held->pan(); }},
        {"held source's setLooping", [](Rig& r) { r.held->setLooping(false); }},
        {"held source's looping", [](Rig& r) { r.held->looping(); }},
        {"held source's setSoundId", [](Rig& r) { r.held->setSoundId(0); }},
        {"held source's durationInSeconds", [](Rig& r) { r.held->durationInSeconds(); }},
        {"held source's setMute", [](Rig& r) { r.held->setMute(true); }},
        {"held source's setEnabled", [](Rig& r) { r.held->setEnabled(false); }},
        {"held source let go", [](Rig& r) { r.held = nullptr; }},
        {"facade's playEffect", [](Rig& r) { r.facade->playEffect("a.wav"); }},
        {"facade's stopEffect", [](Rig& r) { r.facade->stopEffect(r.held->sourceId()); }},
        {"facade's preloadEffect", [](Rig& r) { r.facade->preloadEffect("b.wav"); }},
        {"facade's unloadEffect", [](Rig& r) { r.facade->unloadEffect("a.wav"); }},
        {"facade's soundSourceForFile",
         [](Rig& r) {
             NSAutoreleasePool pool;
             r.facade->soundSourceForFile("a.wav");
         }},
        {"facade's setMute", [](Rig& r) { r.facade->setMute(true); }},
        {"facade's setEnabled", [](Rig& r) { r.facade->setEnabled(false); }},
        {"facade's effectsVolume", [](Rig& r) { r.facade->effectsVolume(); }},
        {"facade's setEffectsVolume", [](Rig& r) { r.facade->setEffectsVolume(0.5f); }},
        {"facade's backgroundMusicVolume", [](Rig& r) { r.facade->backgroundMusicVolume(); }},
        {"facade's setBackgroundMusicVolume", [](Rig& r) { r.facade->setBackgroundMusicVolume(0.5f); }},
        {"facade's playBackgroundMusic", [](Rig& r) { r.facade->playBackgroundMusic("b.wav", true); }},
        {"facade's stopBackgroundMusic", [](Rig& r) { r.facade->stopBackgroundMusic(); }},
        {"facade's isBackgroundMusicPlaying", [](Rig& r) { r.facade->isBackgroundMusicPlaying(); }},
        {"facade's willPlayBackgroundMusic", [](Rig& r) { r.facade->willPlayBackgroundMusic(); }},
        {"buffer cache's bufferForFile", [](Rig& r) { r.manager->lqBufferManager()->bufferForFile("b.wav", true); }},
    };
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        Rig rig = start();
        heldEnd.reset();
        CDAudioManager::lqSetEndHandler(&holdTheEnd);
        std::thread ender([] {
            NSAutoreleasePool pool;
            CDAudioManager::end();
        });
        ASSERT_TRUE(heldEnd.waitReached());
        std::atomic<bool> returned{false};
        std::thread caller([&] {
            NSAutoreleasePool pool;
            entry.call(rig);
            returned = true;
        });
        // Not a measure of speed: an entry that does not wait returns at
        // once, and one that waits cannot return before the end is let go.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(returned.load());
        heldEnd.letGo();
        ender.join();
        caller.join();
        CDAudioManager::lqSetEndHandler(nullptr);
        EXPECT_FALSE(rig.manager->isBackgroundMusicPlaying());
        EXPECT_FALSE(rig.second->isPlaying());
        EXPECT_EQ(rig.engine->playSound(0, 0, 1, 0, 1, false), CDSoundMuted);
        EXPECT_EQ(session()->delegate(), nullptr);
        stopSystem();
        rig = Rig();
        runMainQueue();
    }
}

namespace {

using EndedAndHeld = SoundSystemTest;

// A handler of an ended manager called as a notice or an interruption already
// under way at the end would call it; `before` gives it something to do.
struct LateCall {
    const char* name;
    std::function<void(CDAudioManager*)> before;
    std::function<void(CDAudioManager*)> call;
};

}  // namespace

// The calls that come during an end or after it, on a manager still held,
// change nothing of the session or of the next system's sound.
TEST_F(EndedAndHeld, TheHandlersOfAnEndedManagerDoNothing) {
    toneWav("a.wav", 1, 22050);
    const auto nothing = [](CDAudioManager*) {};
    const auto resigned = [](CDAudioManager* m) { m->applicationWillResignActive(); };
    const auto interrupted = [](CDAudioManager*) { session()->lqBeginInterruption(); };
    const LateCall calls[] = {
        {"resign", nothing, [](CDAudioManager* m) { m->applicationWillResignActive(); }},
        {"activation", resigned, [](CDAudioManager* m) { m->applicationDidBecomeActive(); }},
        {"termination", nothing, [](CDAudioManager* m) { m->applicationWillTerminate(nullptr); }},
        {"interruption", nothing, [](CDAudioManager* m) { m->beginInterruption(); }},
        {"interruption's end", interrupted, [](CDAudioManager* m) { m->endInterruption(); }},
        {"interruption's end with flags", interrupted,
         [](CDAudioManager* m) { m->endInterruptionWithFlags(AVAudioSessionInterruptionFlags_ShouldResume); }},
        {"failed play's notice", interrupted, [](CDAudioManager* m) { m->badAlContextHandler(); }},
    };
    for (const LateCall& late : calls) {
        SCOPED_TRACE(late.name);
        startSystem({});
        Ref<CDAudioManager> old(manager);
        old->setResignBehavior(CDResignBehaviorStopAndResume, true);
        playMusic();
        late.before(old.get());
        stopSystem();

        // A category of its own, which the old manager's modes never choose.
        startSystem({"a.wav"});
        manager->setMode(CDAudioManagerModeMediaPlayback);
        ASSERT_TRUE(manager->audioSessionSetActive(true));
        playMusic();
        const ALuint effect = engine->playSound(0, 0, 1, 0, 1, true);
        ASSERT_NE(effect, CDSoundNoSource);
        const std::string category = session()->category();
        const int activations = session()->lqActivationRequests();
        const int deactivations = session()->lqDeactivationRequests();

        late.call(old.get());
        EXPECT_EQ(session()->category(), category);
        EXPECT_TRUE(session()->isActive());
        EXPECT_EQ(session()->lqActivationRequests(), activations);
        EXPECT_EQ(session()->lqDeactivationRequests(), deactivations);
        EXPECT_EQ(session()->delegate(), static_cast<AVAudioSessionDelegate*>(manager));
        EXPECT_FALSE(engine->outputSuspended());
        EXPECT_TRUE(sae->isBackgroundMusicPlaying());
        EXPECT_FALSE(old->isBackgroundMusicPlaying());
        ALint state = 0;
        alGetSourcei(effect, AL_SOURCE_STATE, &state);
        EXPECT_EQ(state, AL_PLAYING);
        stopSystem();
    }
}

namespace {

// Tells when a file was loaded into a channel, or a play found no output.
class Asker : public NSObject, public CDLongAudioSourceDelegate {
public:
    std::function<void()> onChange;
    void cdAudioSourceFileDidChange(CDLongAudioSource*) override {
        if (onChange) onChange();
    }
    void note(NSNotification*) {
        if (onChange) onChange();
    }
};

// Where, within a call that goes through the system, an end is asked.
struct AskedFrom {
    const char* name;
    // Sets up `asker` to be called, then makes the call that calls it.
    std::function<void(CDAudioManager*, SimpleAudioEngine*, Asker*, const std::string& music)> call;
};

using EndAskedWithin = SoundSystemTest;

}  // namespace

// An end asked from a notice or a delegate call that the system makes, on
// this thread or on another one that this thread waits for, completes: the
// system holds nothing of its own while it calls out.
TEST_F(EndAskedWithin, ANoticeOrADelegateCallOfTheSystemCompletes) {
    toneWav("a.wav", 1, 2205);
    const AskedFrom places[] = {
        {"the failed play's notice, during an interruption",
         [](CDAudioManager*, SimpleAudioEngine* facade, Asker* asker, const std::string&) {
             NSNotificationCenter::defaultCenter()->addObserver(asker, lq_selector(Asker, note), kCDN_BadAlContext,
                                                                nullptr);
             session()->lqBeginInterruption();
             facade->playEffect("a.wav");
             NSNotificationCenter::defaultCenter()->removeObserver(asker);
         }},
        {"a channel's file-changed call, during the facade's play of the music",
         [](CDAudioManager* manager, SimpleAudioEngine* facade, Asker* asker, const std::string& music) {
             manager->backgroundMusic()->setDelegate(asker);
             facade->playBackgroundMusic(music, true);
         }},
    };
    for (const AskedFrom& place : places)
        for (const bool elsewhere : {false, true}) {
            SCOPED_TRACE(std::string(place.name) + (elsewhere ? ", ended on a thread waited for" : ", ended here"));
            auto check = [&] {
                alarm(60);  // a wait that never ends fails the child
                startSystem({"a.wav"});
                Ref<SimpleAudioEngine> facade(sae);
                Ref<CDAudioManager> m(manager);
                Ref<Asker> asker = Ref<Asker>::adopt(new Asker());
                int ends = 0;
                asker->onChange = [&] {
                    if (ends++) return;
                    if (elsewhere) std::thread([] { SimpleAudioEngine::end(); }).join();
                    else SimpleAudioEngine::end();
                };
                place.call(m.get(), facade.get(), asker.get(), music);
                EXPECT_EQ(ends, 1);
                EXPECT_EQ(session()->delegate(), nullptr);
                EXPECT_FALSE(m->isBackgroundMusicPlaying());
                EXPECT_EQ(facade->playEffect("a.wav"), CDSoundMuted);
                stopSystem();
                alarm(0);
            };
            LQ_EXPECT_CLEAN_IN_CHILD(check);
        }
}
