// What an ended sound system leaves behind: a fader, a held source or
// channel, a running load, the old manager or the old facade may outlive it,
// and the next system's OpenAL objects have the same names. The old engine
// ends with its manager, both of its channels stop, and the old facade lets
// go of the system, so none of them reaches the new system: what the new
// system plays is heard as it asked.
#include <functional>
#include <string>

#include "host/foundation/NSLog.h"
#include "host/foundation/NSNotificationCenter.h"
#include "host/uikit/UIApplication.h"
#include "sound/CDPropertyModifier.h"
#include "sound/CDSoundEngine.h"
#include "sound/CDSoundSource.h"
#include "sound_fixture.h"
#include "support/hold_gate.h"

using namespace soundtest;

namespace {

constexpr int kListen = 4410;  // 0.1 s: 44 cycles of 441 Hz
constexpr float kNotHeard = 1e-4f;

// What the effects and the music are heard at: their devices' levels.
struct Levels {
    double effects, music;
};

class LeftoversTest : public SoundSystemTest {
public:
    void SetUp() override {
        SoundSystemTest::SetUp();
        toneWav("low.wav", 1, 22050, 441);
        toneWav("high.wav", 1, 22050, 1323);
        toneWav("mid.wav", 1, 22050, 882);
    }
    // The new system's effect, looping: answers its source.
    ALuint loopLow() {
        const ALuint s = engine->playSound(0, 0, 1, 0, 1, true);
        EXPECT_NE(s, CDSoundNoSource);
        EXPECT_NE(s, CDSoundMuted);
        return s;
    }
    Render listen() {
        render(device, 256);
        return render(device, kListen);
    }
    // The players' device, once what was queued before has played out.
    static Render listenToMusic() {
        renderPlayers(2048);
        return renderPlayers(kListen);
    }
    Levels hear() { return {listen().rms(0), listenToMusic().rms(0)}; }
    static void post(const char* name) { NSNotificationCenter::defaultCenter()->postNotificationName(name, nullptr); }
    static Ref<CDAudioInterruptTargetGroup> groupOf(NSObject* target) {
        NSAutoreleasePool inner;  // the group's list goes with the group
        Ref<CDAudioInterruptTargetGroup> group = Ref<CDAudioInterruptTargetGroup>::adopt(
            lqAllocInit<CDAudioInterruptTargetGroup>([](auto* g) { return g->init(); }));
        group->addAudioInterruptTarget(target);
        return group;
    }
};

// Holds the loader's thread in the log line of a file of that name until let
// go. The log's lock is held meanwhile: nothing else may log until then.
struct LogGate {
    static inline std::string name;
    static inline HoldGate gate;
    static void sink(const std::string& line) {
        if (line.find(name) != std::string::npos) gate.hold();
    }
};

}  // namespace

TEST_F(LeftoversTest, AnOldEnginesFaderLeavesTheNewSystemAlone) {
    startSystem({"low.wav"});
    Ref<CDSoundEngineFader> fader = Ref<CDSoundEngineFader>::adopt(
        lqAllocInit<CDSoundEngineFader>([&](auto* m) { return m->init(engine, CDInterpolationLinear, 1, 0); }));
    fader->setStopTargetWhenComplete(true);
    stopSystem();

    startSystem({"low.wav"});
    sae->setEffectsVolume(0.5f);
    loopLow();
    const Render before = listen();
    ASSERT_GT(before.rms(0), 0.05);
    fader->modify(0.5f);
    fader->modify(1.0f);  // the end value, then the old engine's every sound stopped
    EXPECT_FLOAT_EQ(sae->effectsVolume(), 0.5f);
    const Render after = listen();
    EXPECT_NEAR(after.rms(0) / before.rms(0), 1.0, 0.03);
    EXPECT_NEAR(after.upCrossings(0), 44, 1);
    EXPECT_EQ(static_cast<CDSoundEngine*>(fader->target())->masterGain(), 0.0f);  // ended: no listener of its own
}

TEST_F(LeftoversTest, AnOldSystemsHeldSourceLeavesTheNewSystemAlone) {
    startSystem({"low.wav"});
    holdSource("low.wav");
    Ref<CDSoundSource> old = held;
    Ref<CDSoundEngine> oldEngine(engine);  // anyone may keep the engine alive
    stopSystem();

    startSystem({"low.wav"});
    const ALuint effect = loopLow();
    ASSERT_EQ(old->sourceId(), effect);  // the same OpenAL name in the new context
    const Render before = listen();
    ASSERT_GT(before.rms(0), 0.05);
    EXPECT_FALSE(old->stop());
    old->setGain(0);
    old->setPitch(3);
    old->setPan(1);
    old->setLooping(false);
    EXPECT_FALSE(old->play());
    EXPECT_FALSE(old->isPlaying());
    EXPECT_EQ(old->lastError(), AL_INVALID_OPERATION);
    const Render after = listen();
    EXPECT_NEAR(after.rms(0) / before.rms(0), 1.0, 0.03);
    EXPECT_NEAR(after.rms(1), after.rms(0), 1e-3);  // still centred
    EXPECT_NEAR(after.upCrossings(0), 44, 1);
    ALint state = 0;
    alGetSourcei(effect, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
}

TEST_F(LeftoversTest, ALoadStillRunningWhenItsSystemEndsLeavesTheNewSystemsBuffersAlone) {
    startSystem({});
    // The first request's file is missing: its log line holds the loader until the new system is up.
    LogGate::name = dir.file("gate.wav");
    LogGate::gate.reset();
    NSMutableArray* requests = NSMutableArray::array();
    const std::pair<int, std::string> files[] = {{5, LogGate::name}, {0, "high.wav"}};
    for (const auto& [id, file] : files) {
        auto* r = new CDBufferLoadRequest();
        r->init(id, file);
        requests->addObject(r);
        r->release();
    }
    lqSetLogSink(&LogGate::sink);
    engine->loadBuffersAsynchronously(requests);
    const bool reached = LogGate::gate.waitReached();
    if (reached) {
        stopSystem();
        startSystem({"low.wav"});  // into id 0, as the old load's high.wav
    }
    LogGate::gate.letGo();
    NSOperationQueue::lqJoinAllQueueThreads();
    lqSetLogSink(nullptr);
    ASSERT_TRUE(reached);
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_EQ(engine->bufferFrequencyInHertz(0), 22050);
    loopLow();
    EXPECT_NEAR(listen().upCrossings(0), 44, 1);  // low.wav's 441 Hz, not high.wav's 1323
}

// Whoever keeps the old engine itself reaches nothing of the new system
// through it: not its listener, its sources, its groups, its buffers or its
// output.
TEST_F(LeftoversTest, AnOldEngineKeptAliveReachesNothingOfTheNewSystem) {
    startSystem({"low.wav"});
    Ref<CDSoundEngine> old(engine);
    stopSystem();

    startSystem({"low.wav"});
    const ALuint effect = loopLow();
    const Render before = listen();
    ASSERT_GT(before.rms(0), 0.05);
    old->setMute(true);
    old->setMasterGain(0);
    old->stopSound(effect);
    old->stopSourceGroup(0);
    old->setSourceGroupEnabled(0, true);
    old->stopAllSounds();
    EXPECT_FALSE(old->unloadBuffer(0));
    EXPECT_FALSE(old->loadBuffer(0, "high.wav"));
    EXPECT_EQ(old->playSound(0, 0, 1, 0, 1, false), CDSoundMuted);
    old->setOutputSuspended(true);
    const Render after = listen();
    EXPECT_NEAR(after.rms(0) / before.rms(0), 1.0, 0.03);
    EXPECT_NEAR(after.upCrossings(0), 44, 1);  // still low.wav
    EXPECT_EQ(engine->bufferFrequencyInHertz(0), 22050);
    ALint state = 0;
    alGetSourcei(effect, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
}

// A facade ended while a group still holds it (the group keeps its targets)
// changes nothing of the next system: neither through the group nor called
// itself. The next system's effect and music are heard as before.
TEST_F(LeftoversTest, AnEndedFacadeStillHeldChangesNothingOfTheNextSystem) {
    using Group = CDAudioInterruptTargetGroup;
    const struct {
        const char* call;
        std::function<void(SimpleAudioEngine* old, Group* group)> make;
    } rows[] = {
        {"the group's setMute(YES)", [](SimpleAudioEngine*, Group* group) { group->setMute(true); }},
        {"the group's setEnabled(NO)", [](SimpleAudioEngine*, Group* group) { group->setEnabled(false); }},
        {"stopBackgroundMusic", [](SimpleAudioEngine* old, Group*) { old->stopBackgroundMusic(); }},
        {"both volumes at 0.1",
         [](SimpleAudioEngine* old, Group*) {
             old->setEffectsVolume(0.1f);
             old->setBackgroundMusicVolume(0.1f);
         }},
        {"unloadEffect", [](SimpleAudioEngine* old, Group*) { old->unloadEffect("low.wav"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        startSystem({"low.wav"});
        SimpleAudioEngine* old = sae;
        Ref<Group> group = groupOf(old);
        stopSystem();

        startSystem({"low.wav"});
        loopLow();
        playMusic();
        const Levels before = hear();
        ASSERT_GT(before.effects, 0.05);
        ASSERT_GT(before.music, 0.05);
        row.make(old, group);
        const Levels after = hear();
        EXPECT_NEAR(after.effects / before.effects, 1.0, 0.03);
        EXPECT_NEAR(after.music / before.music, 1.0, 0.03);
        EXPECT_FALSE(manager->mute());
        EXPECT_TRUE(manager->enabled());
        EXPECT_TRUE(sae->isBackgroundMusicPlaying());
        EXPECT_FLOAT_EQ(sae->effectsVolume(), 1.0f);
        EXPECT_FLOAT_EQ(sae->backgroundMusicVolume(), 1.0f);
        EXPECT_TRUE(engine->validateBufferId(0));
        group = nullptr;
        stopSystem();
    }
}

// Letting go of an ended facade once the next one is made, whoever held it,
// leaves the next one whole: it plays, is heard and answers as before.
TEST_F(LeftoversTest, LettingGoOfAnEndedFacadeLaterLeavesTheNextOneWhole) {
    for (const bool byGroup : {true, false}) {
        SCOPED_TRACE(byGroup ? "held by a group" : "held by its caller");
        startSystem({"low.wav"});
        Ref<NSObject> holder;
        if (byGroup) holder = Ref<NSObject>(groupOf(sae));
        else holder = sae;
        stopSystem();

        startSystem({});
        holder = nullptr;
        EXPECT_FLOAT_EQ(sae->effectsVolume(), 1.0f);
        const ALuint played = sae->playEffect("low.wav");
        EXPECT_NE(played, CDSoundMuted);
        EXPECT_NE(played, CDSoundNoSource);
        const Render effect = listen();
        EXPECT_GT(effect.rms(0), 0.05);
        EXPECT_NEAR(effect.upCrossings(0), 44, 1);
        playMusic();
        EXPECT_GT(listenToMusic().rms(0), 0.05);
        {
            NSAutoreleasePool inner;
            EXPECT_NE(sae->soundSourceForFile("high.wav"), nullptr);
        }
        stopSystem();
    }
}

// A manager's end stops both its long-sound channels at once, whoever holds
// one (a fader, a group): nothing of them is heard in the next system, beside
// its music or after an interruption that began before the end and ends in
// the next system.
TEST_F(LeftoversTest, AnEndedManagersChannelsAreHeardNoMoreWhoeverHoldsThem) {
    for (const int channel : {CDAudioSourceChannelMusic, CDAudioSourceChannelSecond})
        for (const bool byFader : {true, false})
            for (const bool interrupted : {false, true}) {
                SCOPED_TRACE(testing::Message() << "channel " << channel << (byFader ? ", a fader" : ", a group")
                                                << (interrupted ? ", interrupted across the end" : ""));
                startSystem({});
                // 1323 Hz, so that the next system's 441 Hz music is told apart.
                CDLongAudioSource* old = manager->audioSourceLoad(dir.file("high.wav"), channel);
                old->setNumberOfLoops(-1);
                old->play();
                ASSERT_TRUE(old->isPlaying());
                Ref<NSObject> holder;
                if (byFader)
                    holder = Ref<NSObject>::adopt(lqAllocInit<CDLongAudioSourceFader>(
                        [&](auto* f) { return f->init(old, CDInterpolationLinear, 1, 0); }));
                else holder = Ref<NSObject>(groupOf(old));
                if (interrupted) AVAudioSession::sharedInstance()->lqBeginInterruption();
                stopSystem();
                EXPECT_FALSE(old->isPlaying());

                startSystem({});
                EXPECT_LT(listenToMusic().peak(0), kNotHeard);
                playMusic();
                const Render music = listenToMusic();
                EXPECT_NEAR(music.upCrossings(0), 44, 1);
                if (interrupted) {
                    AVAudioSession::sharedInstance()->lqEndInterruption();
                    const Render after = listenToMusic();
                    EXPECT_NEAR(after.rms(0) / music.rms(0), 1.0, 0.03);
                    EXPECT_NEAR(after.upCrossings(0), 44, 1);
                }
                EXPECT_FALSE(old->isPlaying());
                holder = nullptr;
                stopSystem();
            }
}

// Whoever keeps the old manager reaches nothing of the new system through it
// or its engine: the end ended the engine at once, not when the manager goes.
TEST_F(LeftoversTest, AnOldManagerKeptAliveReachesNothingOfTheNewSystem) {
    startSystem({"low.wav"});
    Ref<CDAudioManager> old(manager);
    stopSystem();

    startSystem({"low.wav"});
    const ALuint effect = loopLow();
    const Render before = listen();
    ASSERT_GT(before.rms(0), 0.05);
    old->soundEngine()->stopSound(effect);
    old->soundEngine()->stopAllSounds();
    old->setMute(true);
    old->setEnabled(false);
    const Render after = listen();
    EXPECT_NEAR(after.rms(0) / before.rms(0), 1.0, 0.03);
    EXPECT_NEAR(after.upCrossings(0), 44, 1);
    ALint state = 0;
    alGetSourcei(effect, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
}

// A manager ended while its caller still holds it hears none of the next
// system's notices, whether it asked for the application's before its end or
// after: a resign and an activation neither change the session nor bring back
// the channel a resign before the end stopped, and a failed play's notice
// does not end, for the old manager, an interruption it still counts as on.
TEST_F(LeftoversTest, AnEndedManagerStillHeldHearsNoNoticeOfTheNextSystem) {
    AVAudioSession* session = AVAudioSession::sharedInstance();
    for (const bool askedAfterEnd : {false, true}) {
        SCOPED_TRACE(askedAfterEnd ? "notices asked for after the end" : "notices asked for before the end");
        startSystem({});
        Ref<CDAudioManager> old(manager);
        // 1323 Hz, told apart from the next system's 441 Hz music.
        Ref<CDLongAudioSource> channel(old->audioSourceLoad(dir.file("high.wav"), CDAudioSourceChannelSecond));
        channel->setNumberOfLoops(-1);
        channel->play();
        if (!askedAfterEnd) {
            old->setResignBehavior(CDResignBehaviorStopAndResume, true);
            post(UIApplicationWillResignActiveNotification);  // to be resumed at the activation
            ASSERT_FALSE(channel->isPlaying());
        }
        session->lqBeginInterruption();  // its end never comes
        ASSERT_TRUE(old->isInterrupted());
        stopSystem();
        if (askedAfterEnd) old->setResignBehavior(CDResignBehaviorStopAndResume, true);

        startSystem({"low.wav"});
        loopLow();
        playMusic();
        const Levels before = hear();
        ASSERT_GT(before.effects, 0.05);
        ASSERT_GT(before.music, 0.05);
        const std::string category = session->category();
        const int activations = session->lqActivationRequests();
        // The activation first: it follows the resign before the end.
        for (const char* notice : {UIApplicationDidBecomeActiveNotification, UIApplicationWillResignActiveNotification,
                                   UIApplicationWillTerminateNotification, kCDN_BadAlContext}) {
            SCOPED_TRACE(notice);
            post(notice);
            EXPECT_EQ(session->category(), category);
            const Render music = listenToMusic();
            EXPECT_NEAR(music.rms(0) / before.music, 1.0, 0.03);
            EXPECT_NEAR(music.upCrossings(0), 44, 1);
            EXPECT_FALSE(channel->isPlaying());
        }
        EXPECT_EQ(session->lqActivationRequests(), activations);
        EXPECT_FALSE(session->isActive());
        EXPECT_NEAR(listen().rms(0) / before.effects, 1.0, 0.03);
        EXPECT_TRUE(sae->isBackgroundMusicPlaying());
        stopSystem();
    }
}

// Whoever holds an ended manager or one of its channels, its calls play
// nothing and resume nothing: the next system's music is heard alone.
TEST_F(LeftoversTest, AnEndedManagerAndItsChannelsPlayNothingWhoeverCallsThem) {
    using Channels = Ref<CDLongAudioSource>[2];
    const std::string high = dir.file("high.wav"), mid = dir.file("mid.wav");
    // The channels' players as the end found them: an ended channel lets go of its own.
    Ref<AVAudioPlayer> oldPlayers[2];
    const struct {
        const char* call;
        std::function<void(CDAudioManager* old)> beforeEnd;
        std::function<void(CDAudioManager* old, Channels& channels)> after;
    } rows[] = {
        {"the manager's playBackgroundMusic", nullptr,
         [&](CDAudioManager* old, Channels&) { old->playBackgroundMusic(high, true); }},
        {"the manager's playBackgroundMusic of another file", nullptr,
         [&](CDAudioManager* old, Channels&) { old->playBackgroundMusic(mid, true); }},
        {"the manager's resumeBackgroundMusic", nullptr,
         [](CDAudioManager* old, Channels&) { old->resumeBackgroundMusic(); }},
        {"the channels' play", nullptr,
         [](CDAudioManager*, Channels& channels) {
             for (auto& c : channels) c->play();
         }},
        {"the channels' resume", nullptr,
         [](CDAudioManager*, Channels& channels) {
             for (auto& c : channels) c->resume();
         }},
        {"another file loaded into a channel and played", nullptr,
         [&](CDAudioManager* old, Channels&) { old->audioSourceLoad(mid, CDAudioSourceChannelSecond)->play(); }},
        {"an interruption's end told to the channels by their old players", nullptr,
         [&](CDAudioManager*, Channels& channels) {
             for (int i : {0, 1}) channels[i]->audioPlayerEndInterruption(oldPlayers[i]);
         }},
        {"the activation after a resign before the end",
         [](CDAudioManager* old) {
             old->setResignBehavior(CDResignBehaviorStopAndResume, false);
             old->applicationWillResignActive();
         },
         [](CDAudioManager* old, Channels&) { old->applicationDidBecomeActive(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        startSystem({});
        Ref<CDAudioManager> old(manager);
        Channels channels;
        for (const int i : {CDAudioSourceChannelMusic, CDAudioSourceChannelSecond}) {
            channels[i] = old->audioSourceLoad(high, i);
            channels[i]->setNumberOfLoops(-1);
            channels[i]->play();
            ASSERT_TRUE(channels[i]->isPlaying());
        }
        if (row.beforeEnd) row.beforeEnd(old);
        for (int i : {0, 1}) oldPlayers[i] = channels[i]->audioSourcePlayer();
        stopSystem();

        startSystem({});
        playMusic();
        const Render before = listenToMusic();
        row.after(old, channels);
        const Render after = listenToMusic();
        EXPECT_NEAR(after.rms(0) / before.rms(0), 1.0, 0.03);
        EXPECT_NEAR(after.upCrossings(0), 44, 1);
        for (auto& c : channels) EXPECT_FALSE(c->isPlaying());
        stopSystem();
    }
}

// Letting go of an ended manager once the next system runs, whoever held it,
// leaves that system's session active and its sounds playing: the end did
// the teardown, the release touches nothing shared.
TEST_F(LeftoversTest, LettingGoOfAnEndedManagerLaterLeavesTheNextSystemAlone) {
    AVAudioSession* session = AVAudioSession::sharedInstance();
    for (const bool byGroup : {true, false}) {
        SCOPED_TRACE(byGroup ? "held by a group" : "held by its caller");
        startSystem({"low.wav"});
        Ref<NSObject> holder;
        if (byGroup) holder = Ref<NSObject>(groupOf(manager));
        else holder = manager;
        stopSystem();

        startSystem({"low.wav"});
        session->lqBeginInterruption();
        session->lqEndInterruption();  // the session active again
        ASSERT_TRUE(session->isActive());
        loopLow();
        playMusic();
        const Levels before = hear();
        ASSERT_GT(before.effects, 0.05);
        ASSERT_GT(before.music, 0.05);
        const int deactivations = session->lqDeactivationRequests();
        holder = nullptr;
        EXPECT_TRUE(session->isActive());
        EXPECT_EQ(session->lqDeactivationRequests(), deactivations);
        EXPECT_EQ(session->delegate(), static_cast<AVAudioSessionDelegate*>(manager));
        const Levels after = hear();
        EXPECT_NEAR(after.effects / before.effects, 1.0, 0.03);
        EXPECT_NEAR(after.music / before.music, 1.0, 0.03);
        EXPECT_NEAR(listen().upCrossings(0), 44, 1);
        stopSystem();
    }
}

// A facade made apart from sharedEngine is not cut loose by the end; it keeps
// the ended system it was made in, so its calls change nothing of the next.
TEST_F(LeftoversTest, AFacadeMadeApartReachesNothingOfTheNextSystem) {
    startSystem({"low.wav"});
    Ref<SimpleAudioEngine> apart = facadeApart();
    stopSystem();

    startSystem({"low.wav"});
    loopLow();
    playMusic();
    const Levels before = hear();
    ASSERT_GT(before.effects, 0.05);
    ASSERT_GT(before.music, 0.05);
    apart->setMute(true);
    apart->setEnabled(false);
    apart->stopBackgroundMusic();
    apart->setEffectsVolume(0.1f);
    apart->setBackgroundMusicVolume(0.1f);
    apart->unloadEffect("low.wav");
    apart->playBackgroundMusic(dir.file("high.wav"), true);
    EXPECT_EQ(apart->playEffect("low.wav"), CDSoundMuted);
    EXPECT_EQ(apart->playEffect("high.wav"), CDSoundMuted);
    const Levels after = hear();
    EXPECT_NEAR(after.effects / before.effects, 1.0, 0.03);
    EXPECT_NEAR(after.music / before.music, 1.0, 0.03);
    EXPECT_NEAR(listenToMusic().upCrossings(0), 44, 1);
    EXPECT_FALSE(manager->mute());
    EXPECT_TRUE(manager->enabled());
    EXPECT_FLOAT_EQ(sae->effectsVolume(), 1.0f);
    EXPECT_FLOAT_EQ(sae->backgroundMusicVolume(), 1.0f);
    EXPECT_TRUE(engine->validateBufferId(0));
}
