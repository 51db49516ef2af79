// What a caller asks while an audio interruption is on: it takes effect at
// once, reads back as asked, and is what is heard once the interruption ends.
// Each row runs on a fresh sound system; effects and music are heard in the
// samples their loopback devices render.
#include <functional>

#include "host/foundation/NSNotificationCenter.h"
#include "host/foundation/NSNumber.h"
#include "sound/CDPropertyModifier.h"
#include "sound/CDSoundEngine.h"
#include "sound/CDSoundSource.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

// At the effects device's 44100 Hz, 4410 frames of the 441 Hz tone hold 44
// cycles, of the 882 Hz one 88.
constexpr int kListen = 4410;
// The rows compare these with upCrossings within ±2, which is enough to tell the 441 Hz tone from
// the 882 Hz one by their counts, 44 against 88.
constexpr int kLowCycles = 44, kHighCycles = 88;
// A peak below this counts as silence; silent rows check the peak rather than a level ratio, since
// a ratio of near-zero levels tells nothing.
constexpr float kNotHeard = 1e-4f;

// Declared ahead of the class because run takes a vector of Row, while Row's steps in turn take an
// InterruptionTest.
struct Row;

// Public throughout: the rows' steps reach into it.
class InterruptionTest : public SoundSystemTest {
public:
    // A fresh system: "low.wav" in id 0 and "high.wav" in id 1.
    void start() { startSystem({"low.wav", "high.wav"}); }
    // The WAVs are written before any row calls start(), so each row's fresh system finds them in
    // the fixture's directory.
    void SetUp() override {
        SoundSystemTest::SetUp();
        // Both files have the same length, so an 882 Hz tone has twice the cycles of the 441 Hz
        // one in the same window.
        toneWav("low.wav", 1, 5512);  // a quarter second
        toneWav("high.wav", 1, 5512, 882);
    }

    // What the rows start from.
    void loopEffect() {
        // Sound id 0 is low.wav, as start() loads it. The final true makes it loop, so the
        // quarter-second sound still plays across every 0.1 s window that run measures before and
        // after the interruption.
        effect = engine->playSound(0, 0, 1, 0, 1, true);
        // CDSoundNoSource means the engine gave no source; a row needs a playing one to have a
        // level before to compare with.
        ASSERT_NE(effect, CDSoundNoSource);
    }
    // Fills the fixture's held with a looping low.wav source, which the held-source rows then
    // change through its own setters.
    void holdSource() { SoundSystemTest::holdSource("low.wav"); }
    // Drives the shared session's interruption, which the manager sees; run asserts isInterrupted
    // right after.
    void interrupt() { AVAudioSession::sharedInstance()->lqBeginInterruption(); }
    void endInterruption() { AVAudioSession::sharedInstance()->lqEndInterruption(); }
    // Writes an 882 Hz tone under the given name and answers whatever toneWav answers, which
    // preloadEffect takes as the file to load.
    std::string highTone(const std::string& name) { return toneWav(name, 1, 5512, 882); }
    // Each row on a fresh system: set up, interrupted, asked, ended, heard.
    void run(const std::vector<Row>& rows);

    // The source loopEffect got; the stopSound and stopEffect rows stop it by this value.
    ALuint effect = 0;
};

// The level heard, as a fraction of the level before the interruption; -1: not checked.
struct Heard {
    // Compared as the rms after divided by the rms before, within ±0.03; a level of 0 instead
    // checks the peak against kNotHeard.
    double level = -1;
    int cycles = 0;  // the tone's cycles in kListen frames; 0: not checked
    // The right channel's ratio; for example {-1, 0, 0.0} after setPan(-1) expects the right
    // channel silent while the left goes unchecked.
    double rightLevel = -1;
};

// An aggregate filled by braces in the tests, so the fields' order is the order of each row's
// entries.
struct Row {
    const char* operation;
    // run calls both steps unconditionally, so every row must give them, using nothing when there
    // is no step.
    std::function<void(InterruptionTest&)> before, during;
    // A default Heard has a level of -1, so a row that leaves musicHeard as {} never renders the
    // players at all.
    Heard effects, musicHeard;
    std::function<void(InterruptionTest&)> after;  // readings, once it ended
    // When true, run neither checks for silence during the interruption nor ends it; the row's
    // during step must have ended it.
    bool endsInterruption = false;                 // an effect played during it
};

}  // namespace

// Each field of h is checked only when it is set. rightBefore is used only for rightLevel, which
// music never sets, so run passes 0 there for music.
static void expectHeard(const Render& r, const Heard& h, double before, double rightBefore, const char* what) {
    if (h.level == 0) {
        EXPECT_LT(r.peak(0), kNotHeard) << what << " heard";
    } else if (h.level > 0) {
        // The tolerance is absolute on the ratio: {0.25} passes anything from 0.22 to 0.28.
        EXPECT_NEAR(r.rms(0) / before, h.level, 0.03) << what << " level";
    }
    if (h.cycles) {
        EXPECT_NEAR(r.upCrossings(0), h.cycles, 2) << what << " tone";
    }
    if (h.rightLevel >= 0) {
        EXPECT_NEAR(r.rms(1) / rightBefore, h.rightLevel, 0.03) << what << " on the right";
    }
}

// For each row: a fresh system, the setup, levels before, the interruption, the request, the end,
// levels after, then the readings and a teardown, so no row sees another's state.
void InterruptionTest::run(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        // Tags every failure inside this iteration with the row's operation.
        SCOPED_TRACE(row.operation);
        start();
        // A fatal failure in start() leaves no system, so the rows still to come are abandoned
        // rather than run on nothing.
        if (HasFatalFailure()) return;
        row.before(*this);
        // 256 frames are rendered and dropped, so the measured window begins 256 frames after the
        // setup step.
        render(device, 256);
        // Left and right are taken from two windows in turn; a steady looping tone gives the same
        // level in each.
        const double effectsBefore = render(device, kListen).rms(0);
        const double effectsRightBefore = render(device, kListen).rms(1);
        // Rendered even for rows without music; this is used only when musicHeard.level is
        // positive.
        const double musicBefore = renderPlayers(kListen).rms(0);

        interrupt();
        // A fatal assert here returns from run, so no later row runs.
        ASSERT_TRUE(manager->isInterrupted());
        row.during(*this);
        // A row with endsInterruption expects its during step to have ended the interruption; any
        // other row expects it still on.
        EXPECT_EQ(manager->isInterrupted(), !row.endsInterruption);
        if (!row.endsInterruption) {
            // Nothing of it is heard meanwhile.
            EXPECT_LT(render(device, kListen).peak(0), kNotHeard);
            endInterruption();
        }
        // Holds on both paths: either the row's play ended the interruption, or endInterruption
        // did.
        EXPECT_FALSE(manager->isInterrupted());

        render(device, 256);
        Render effects = render(device, kListen);
        expectHeard(effects, row.effects, effectsBefore, effectsRightBefore, "effects");
        // Music is skipped unless the row asks; silent's level of 0 still enters, to check that
        // the players are quiet.
        if (row.musicHeard.level >= 0) {
            // 2048 frames are played out and dropped first, so that what was queued before the
            // change does not reach the measured window.
            renderPlayers(2048);
            expectHeard(renderPlayers(kListen), row.musicHeard, musicBefore, 0, "music");
        }
        // The readings run after the effects were heard, so any render they do starts after that
        // window.
        if (row.after) row.after(*this);
        // Ends the row's system so the next row's start() is fresh.
        stopSystem();
    }
}

namespace {

using T = InterruptionTest;
// The shared before steps: nothing set up, a looping effect, a held source, music, or both.
const auto nothing = [](T&) {};
const auto effectLooping = [](T& t) { t.loopEffect(); };
const auto heldLooping = [](T& t) { t.holdSource(); };
const auto musicPlaying = [](T& t) { t.playMusic(); };
const auto bothPlaying = [](T& t) {
    t.loopEffect();
    t.playMusic();
};
// Level 0 with cycles unchecked: nothing on the device rises above kNotHeard.
const Heard silent{0};
// The same level and the same 44 cycles as before the interruption.
const Heard asBefore{1, kLowCycles};

// A one-shot play of id 0 must answer CDSoundMuted, the refusal, which is not CDSoundNoSource.
void expectRefusedPlay(T& t) { EXPECT_EQ(t.engine->playSound(0, 0, 1, 0, 1, false), CDSoundMuted); }

}  // namespace

// Each engine call made during an interruption reads back at once and is what is heard after the
// end.
TEST_F(InterruptionTest, TheEnginesOperationsHold) {
    run({
        {"nothing asked", effectLooping, nothing, asBefore, {}, nullptr},
        {"stopSound", effectLooping, [](T& t) { t.engine->stopSound(t.effect); }, silent, {}, nullptr},
        {"stopAllSounds", effectLooping, [](T& t) { t.engine->stopAllSounds(); }, silent, {}, nullptr},
        {"stopSourceGroup", effectLooping, [](T& t) { t.engine->stopSourceGroup(0); }, silent, {}, nullptr},
        {"blocking the group",
         effectLooping,
         [](T& t) { t.engine->setSourceGroupEnabled(0, true); },
         silent,
         {},
         [](T& t) {
             // setSourceGroupEnabled(0, true) is this row's blocking call; after the end it still
             // reads true, and a play is refused.
             EXPECT_TRUE(t.engine->sourceGroupEnabled(0));
             expectRefusedPlay(t);
         }},
        {"defineSourceGroups",
         effectLooping,
         [](T& t) {
             // Two groups of 16 replace the engine's groups; the effect looping before is not
             // heard after, and the total reads 2.
             const int sizes[] = {16, 16};
             t.engine->defineSourceGroups(sizes, 2);
         },
         silent,
         {},
         [](T& t) { EXPECT_EQ(t.engine->sourceGroupTotal(), 2u); }},
        {"setEnabled(NO)",
         effectLooping,
         [](T& t) { t.engine->setEnabled(false); },
         silent,
         {},
         [](T& t) {
             EXPECT_FALSE(t.engine->enabled());
             expectRefusedPlay(t);
         }},
        {"unloadBuffer",
         effectLooping,
         [](T& t) { EXPECT_TRUE(t.engine->unloadBuffer(0)); },
         silent,
         {},
         [](T& t) {
             // The buffer unloaded during the interruption stays invalid after it, and a play of
             // its id is refused.
             EXPECT_FALSE(t.engine->validateBufferId(0));
             expectRefusedPlay(t);
         }},
        {"setMute(YES)",
         effectLooping,
         [](T& t) { t.engine->setMute(true); },
         silent,
         {},
         [](T& t) { EXPECT_TRUE(t.engine->mute()); }},
        {"setMute(NO) after a mute before",
         [](T& t) {
             // The mute comes before the levels are measured, so effectsBefore is near zero; that
             // is why this row checks only the cycles, not a ratio.
             t.loopEffect();
             t.engine->setMute(true);
         },
         [](T& t) {
             // The unmute reads back during the interruption, before anything is heard.
             t.engine->setMute(false);
             EXPECT_FALSE(t.engine->mute());
         },
         {-1, kLowCycles},
         {},
         [](T& t) { EXPECT_GT(render(t.device, kListen).rms(0), 0.1); }},
        {"setMasterGain",
         effectLooping,
         [](T& t) {
             // Read back during the interruption, then heard after the end at 0.3 of the level
             // before.
             t.engine->setMasterGain(0.3f);
             EXPECT_FLOAT_EQ(t.engine->masterGain(), 0.3f);
         },
         {0.3, kLowCycles},
         {},
         [](T& t) { EXPECT_FLOAT_EQ(t.engine->masterGain(), 0.3f); }},
        {"loadBufferFromData into a new id",
         nothing,
         [](T& t) {
             // 22050 samples at 22050 Hz hold one second of the 882 Hz tone, scaled to 16000 in
             // int16.
             std::vector<int16_t> pcm(22050);
             for (size_t i = 0; i < pcm.size(); ++i)
                 pcm[i] = int16_t(std::lround(16000 * tone(int(i), 0, 22050, 882, 1)));
             // The size is in bytes: 22050 mono 16-bit samples take 44100.
             EXPECT_TRUE(t.engine->loadBufferFromData(5, pcm.data(), AL_FORMAT_MONO16, ALsizei(pcm.size() * 2), 22050));
         },
         {},
         {},
         [](T& t) {
             // Id 5 was empty before the row; after the end it holds the new data, plays, and
             // gives the 882 Hz count of 88.
             EXPECT_TRUE(t.engine->validateBufferId(5));
             EXPECT_NE(t.engine->playSound(5, 0, 1, 0, 1, false), CDSoundNoSource);
             EXPECT_NEAR(render(t.device, kListen).upCrossings(0), kHighCycles, 2);
         }},
        {"loadBuffersAsynchronously",
         nothing,
         [](T& t) {
             // Both the array and the request are adopted, so each Ref holds the single reference.
             Ref<NSMutableArray> requests = Ref<NSMutableArray>::adopt(new NSMutableArray());
             requests->addObject(Ref<CDBufferLoadRequest>::adopt(
                 lqAllocInit<CDBufferLoadRequest>([](auto* r) { return r->init(6, "high.wav"); })));
             t.engine->loadBuffersAsynchronously(requests);
             // Waits for the loading thread, so that the check just below sees its result during
             // the interruption.
             NSOperationQueue::lqJoinAllQueueThreads();
             EXPECT_TRUE(t.engine->validateBufferId(6));
         },
         {},
         {},
         [](T& t) { EXPECT_TRUE(t.engine->validateBufferId(6)); }},
        {"setSourceGroupNonInterruptible",
         nothing,
         [](T& t) { t.engine->setSourceGroupNonInterruptible(0, true); },
         {},
         {},
         [](T& t) { EXPECT_TRUE(t.engine->_sourceGroupAt(0)->isNonInterruptible); }},
        // The platform may never report the end: a play ends the interruption, and is heard.
        {"playSound",
         nothing,
         [](T& t) { EXPECT_NE(t.engine->playSound(1, 0, 1, 0, 1, true), CDSoundNoSource); },
         {-1, kHighCycles},
         {},
         nullptr,
         true},
    });
}

// Each held-source call made during an interruption reads back and is heard as asked once the
// interruption ends.
TEST_F(InterruptionTest, TheHeldSourcesOperationsHold) {
    run({
        {"nothing asked", heldLooping, nothing, asBefore, {}, nullptr},
        {"setMute(YES)",
         heldLooping,
         [](T& t) { t.held->setMute(true); },
         silent,
         {},
         [](T& t) {
             // A mute leaves the gain at 1; unmuting after the end brings the sound back.
             EXPECT_TRUE(t.held->mute());
             EXPECT_FLOAT_EQ(t.held->gain(), 1.0f);
             t.held->setMute(false);
             EXPECT_GT(render(t.device, kListen).rms(0), 0.1);
         }},
        {"setMute(YES) then setMute(NO)",
         heldLooping,
         [](T& t) {
             // A mute undone within the same interruption leaves the tone as it was before.
             t.held->setMute(true);
             t.held->setMute(false);
         },
         asBefore,
         {},
         [](T& t) { EXPECT_FLOAT_EQ(t.held->gain(), 1.0f); }},
        {"setSoundId",
         heldLooping,
         [](T& t) { t.held->setSoundId(1); },
         {},
         {},
         [](T& t) {
             // The new id reads back, and a play after the end gives high.wav's 88 cycles.
             EXPECT_EQ(t.held->soundId(), 1);
             ASSERT_TRUE(t.held->play());
             EXPECT_NEAR(render(t.device, kListen).upCrossings(0), kHighCycles, 2);
         }},
        {"setEnabled(NO)",
         heldLooping,
         [](T& t) { t.held->setEnabled(false); },
         silent,
         {},
         [](T& t) {
             // A disabled source stays stopped and refuses a play after the end.
             EXPECT_FALSE(t.held->isPlaying());
             EXPECT_FALSE(t.held->play());
         }},
        {"setLooping(NO)",
         heldLooping,
         [](T& t) { t.held->setLooping(false); },
         {},
         {},
         [](T& t) {
             EXPECT_FALSE(t.held->looping());
             // 22050 frames; the checked tail starts at 20050, long after a non-looping
             // quarter-second sound has run out.
             Render r = render(t.device, 44100 / 2);  // longer than the quarter-second sound
             EXPECT_LT(r.peak(0, r.frames() - 2000), kNotHeard);
         }},
        {"setGain",
         heldLooping,
         [](T& t) { t.held->setGain(0.25f); },
         {0.25, kLowCycles},
         {},
         [](T& t) { EXPECT_FLOAT_EQ(t.held->gain(), 0.25f); }},
        {"setPitch", heldLooping, [](T& t) { t.held->setPitch(2.0f); }, {-1, kHighCycles}, {}, nullptr},
        {"setPan", heldLooping, [](T& t) { t.held->setPan(-1.0f); }, {-1, 0, 0.0}, {}, nullptr},
        {"stop",
         heldLooping,
         [](T& t) { EXPECT_TRUE(t.held->stop()); },
         silent,
         {},
         [](T& t) { EXPECT_FALSE(t.held->isPlaying()); }},
        {"pause",
         heldLooping,
         [](T& t) { EXPECT_TRUE(t.held->pause()); },
         silent,
         {},
         [](T& t) { EXPECT_FALSE(t.held->isPlaying()); }},
        {"rewind",
         heldLooping,
         [](T& t) { EXPECT_TRUE(t.held->rewind()); },
         silent,
         {},
         [](T& t) { EXPECT_FALSE(t.held->isPlaying()); }},
        {"a fade to 0",
         heldLooping,
         [](T& t) {
             // A linear fade from 1 to 0; modify(1.0) reaches the end value, gain 0, and the
             // source keeps playing because nothing asked it to stop.
             auto* fader = lqCreate<CDSoundSourceFader>(
                 [&](auto* m) { return m->init(t.held.get(), CDInterpolationLinear, 1.0f, 0.0f); });
             fader->modify(0.5f);
             fader->modify(1.0f);
         },
         silent,
         {},
         [](T& t) {
             // Gain 0 yet still playing: the fade set the gain and left the play state alone.
             EXPECT_FLOAT_EQ(t.held->gain(), 0.0f);
             EXPECT_TRUE(t.held->isPlaying());
         }},
        {"a fade to 0 stopping at its end",
         heldLooping,
         [](T& t) {
             // An exponential fade from 1 to 0 that stops its target when complete; modify(1.0)
             // completes it at once.
             auto* fader = lqCreate<CDSoundSourceFader>(
                 [&](auto* m) { return m->init(t.held.get(), CDInterpolationExponential, 1.0f, 0.0f); });
             fader->setStopTargetWhenComplete(true);
             fader->modify(1.0f);
         },
         silent,
         {},
         [](T& t) { EXPECT_FALSE(t.held->isPlaying()); }},
        {"play",
         [](T& t) {
             // The source is stopped before the interruption, so the play during it is what ends
             // the interruption.
             t.holdSource();
             t.held->stop();
         },
         [](T& t) { EXPECT_TRUE(t.held->play()); },
         {-1, kLowCycles},
         {},
         [](T& t) { EXPECT_GT(render(t.device, kListen).rms(0), 0.1); },
         true},
    });
}

// Manager and long-sound calls made during an interruption: music on the players' device, effects
// on the effects device.
TEST_F(InterruptionTest, TheManagersAndTheLongSoundsOperationsHold) {
    run({
        {"nothing asked", bothPlaying, nothing, asBefore, {1}, nullptr},
        {"setMute(YES)", bothPlaying, [](T& t) { t.manager->setMute(true); }, silent, silent,
         [](T& t) { EXPECT_TRUE(t.manager->mute()); }},
        {"setEnabled(NO)", bothPlaying, [](T& t) { t.manager->setEnabled(false); }, silent, silent,
         [](T& t) {
             // A disabled manager leaves no channel playing and refuses effects.
             EXPECT_FALSE(t.manager->isBackgroundMusicPlaying());
             EXPECT_FALSE(t.manager->audioSourceForChannel(CDAudioSourceChannelSecond)->isPlaying());
             expectRefusedPlay(t);
         }},
        {"setEnabled(NO) with both channels playing",
         [](T& t) {
             // Both channels play before the interruption; disabling the manager stops each of
             // them.
             t.playMusic();
             CDLongAudioSource* second = t.manager->audioSourceLoad(t.music, CDAudioSourceChannelSecond);
             second->play();
         },
         [](T& t) { t.manager->setEnabled(false); },
         {},
         silent,
         [](T& t) {
             EXPECT_FALSE(t.manager->audioSourceForChannel(CDAudioSourceChannelSecond)->isPlaying());
             EXPECT_FALSE(t.manager->isBackgroundMusicPlaying());
         }},
        {"pauseBackgroundMusic",
         musicPlaying,
         [](T& t) { t.manager->pauseBackgroundMusic(); },
         {},
         silent,
         [](T& t) { EXPECT_FALSE(t.manager->isBackgroundMusicPlaying()); }},
        {"stopBackgroundMusic",
         musicPlaying,
         [](T& t) { t.manager->stopBackgroundMusic(); },
         {},
         silent,
         [](T& t) { EXPECT_FALSE(t.manager->isBackgroundMusicPlaying()); }},
        {"resumeBackgroundMusic after a pause before",
         [](T& t) {
             // Music is heard for 0.1 s before the pause, so the resume has a played position to
             // come back to.
             t.playMusic();
             renderPlayers(kListen);
             t.manager->pauseBackgroundMusic();
         },
         [](T& t) { t.manager->resumeBackgroundMusic(); },
         {},
         {},
         [](T& t) {
             // The resume made during the interruption is what is playing after it ends.
             EXPECT_TRUE(t.manager->isBackgroundMusicPlaying());
             EXPECT_GT(renderPlayers(kListen).rms(0), 0.1);
         }},
        {"rewindBackgroundMusic",
         [](T& t) {
             // 26460 frames, 0.6 s, of music are played before the rewind, so a position under 0.4
             // after it can only come from the rewind.
             t.playMusic();
             renderPlayers(44100 * 6 / 10);
         },
         [](T& t) { t.manager->rewindBackgroundMusic(); },
         {},
         {1},
         [](T& t) { EXPECT_LT(t.manager->backgroundMusic()->audioSourcePlayer()->currentTime(), 0.4); }},
        {"the channel's setVolume",
         musicPlaying,
         [](T& t) { t.manager->backgroundMusic()->setVolume(0.25f); },
         {},
         {0.25},
         [](T& t) { EXPECT_FLOAT_EQ(t.manager->backgroundMusic()->volume(), 0.25f); }},
        {"the channel's setMute",
         musicPlaying,
         [](T& t) { t.manager->backgroundMusic()->setMute(true); },
         {},
         silent,
         nullptr},
        {"the channel's setEnabled(NO)",
         musicPlaying,
         [](T& t) { t.manager->backgroundMusic()->setEnabled(false); },
         {},
         silent,
         [](T& t) { EXPECT_FALSE(t.manager->isBackgroundMusicPlaying()); }},
        {"the channel's pause", musicPlaying, [](T& t) { t.manager->backgroundMusic()->pause(); }, {}, silent, nullptr},
        {"the channel's stop", musicPlaying, [](T& t) { t.manager->backgroundMusic()->stop(); }, {}, silent, nullptr},
        {"the second channel's play",
         [](T& t) {
             // The background music is stopped through the facade and the second channel is loaded
             // without playing, so only the play during the interruption can make it heard.
             t.playMusic();
             t.sae->stopBackgroundMusic();
             t.manager->audioSourceLoad(t.music, CDAudioSourceChannelSecond);
         },
         [](T& t) { t.manager->audioSourceForChannel(CDAudioSourceChannelSecond)->play(); },
         {},
         {},
         [](T& t) {
             // The second channel carries the music alone once the interruption ends.
             EXPECT_TRUE(t.manager->audioSourceForChannel(CDAudioSourceChannelSecond)->isPlaying());
             EXPECT_GT(renderPlayers(kListen).rms(0), 0.1);
         }},
    });
}

// Facade calls made during an interruption reach the engine and the manager, and are heard after
// its end.
TEST_F(InterruptionTest, TheFacadesOperationsHold) {
    run({
        {"stopEffect", effectLooping, [](T& t) { t.sae->stopEffect(t.effect); }, silent, {}, nullptr},
        {"setEnabled(NO)", bothPlaying, [](T& t) { t.sae->setEnabled(false); }, silent, silent,
         [](T& t) {
             EXPECT_FALSE(t.sae->enabled());
             EXPECT_EQ(t.sae->playEffect("low.wav"), CDSoundMuted);
         }},
        {"unloadEffect",
         effectLooping,
         [](T& t) { t.sae->unloadEffect("low.wav"); },
         silent,
         {},
         [](T& t) { EXPECT_FALSE(t.engine->validateBufferId(0)); }},
        {"setMute(YES)", bothPlaying, [](T& t) { t.sae->setMute(true); }, silent, silent,
         [](T& t) {
             // The facade's mute reads back on the engine too.
             EXPECT_TRUE(t.sae->mute());
             EXPECT_TRUE(t.engine->mute());
         }},
        // Set to 0.8 before, muted during: silent, and unmuting gives 0.8 back.
        {"setMute(YES) after a volume before",
         [](T& t) {
             // The volume is set before the effect starts, so effectsBefore is measured at 0.8.
             t.sae->setEffectsVolume(0.8f);
             t.loopEffect();
         },
         [](T& t) { t.sae->setMute(true); },
         silent,
         {},
         [](T& t) {
             // Unmuting after the end gives back 0.8 both in the facade and on the OpenAL
             // listener's gain.
             t.sae->setMute(false);
             EXPECT_FLOAT_EQ(t.sae->effectsVolume(), 0.8f);
             ALfloat listener = 0;
             alGetListenerf(AL_GAIN, &listener);
             EXPECT_FLOAT_EQ(listener, 0.8f);
         }},
        {"setMute(NO) after a mute before",
         [](T& t) {
             t.loopEffect();
             t.sae->setMute(true);
         },
         [](T& t) { t.sae->setMute(false); },
         {},
         {},
         [](T& t) {
             // An unmute through the facade during the interruption reaches the engine and is
             // heard after the end.
             EXPECT_FALSE(t.engine->mute());
             EXPECT_GT(render(t.device, kListen).rms(0), 0.1);
         }},
        {"setEffectsVolume",
         effectLooping,
         [](T& t) {
             // Read back at once during the interruption, and heard at 0.3 of the level before
             // once it ends.
             t.sae->setEffectsVolume(0.3f);
             EXPECT_FLOAT_EQ(t.sae->effectsVolume(), 0.3f);
         },
         {0.3, kLowCycles},
         {},
         [](T& t) { EXPECT_FLOAT_EQ(t.sae->effectsVolume(), 0.3f); }},
        {"pauseBackgroundMusic",
         musicPlaying,
         [](T& t) { t.sae->pauseBackgroundMusic(); },
         {},
         silent,
         [](T& t) { EXPECT_FALSE(t.sae->isBackgroundMusicPlaying()); }},
        {"stopBackgroundMusic", musicPlaying, [](T& t) { t.sae->stopBackgroundMusic(); }, {}, silent, nullptr},
        {"playBackgroundMusic",
         nothing,
         [](T& t) { t.sae->playBackgroundMusic(t.music); },
         {},
         {},
         [](T& t) {
             // The music asked for during the interruption plays once it ends.
             EXPECT_TRUE(t.sae->isBackgroundMusicPlaying());
             EXPECT_GT(renderPlayers(kListen).rms(0), 0.1);
         }},
        {"setBackgroundMusicVolume",
         musicPlaying,
         [](T& t) { t.sae->setBackgroundMusicVolume(0.25f); },
         {},
         {0.25},
         [](T& t) { EXPECT_FLOAT_EQ(t.sae->backgroundMusicVolume(), 0.25f); }},
        {"preloadEffect",
         nothing,
         [](T& t) { t.sae->preloadEffect(t.highTone("new.wav")); },
         {},
         {},
         [](T& t) {
             // Loaded during the interruption and played after it, at the 882 Hz count of 88.
             EXPECT_NE(t.sae->playEffect("new.wav"), CDSoundMuted);
             EXPECT_NEAR(render(t.device, kListen).upCrossings(0), kHighCycles, 2);
         }},
        {"playEffect",
         nothing,
         [](T& t) { EXPECT_NE(t.sae->playEffect("high.wav"), CDSoundNoSource); },
         {-1, kHighCycles},
         {},
         nullptr,
         true},
    });
}

// Called after end: a manager ended mid-interruption leaves no suspended
// output behind for the next one, which plays and is heard.
TEST_F(InterruptionTest, AManagerEndedDuringAnInterruptionLeavesTheNextOneHeard) {
    // The first system loops an effect and is stopped while still interrupted.
    start();
    loopEffect();
    interrupt();
    stopSystem();
    start();
    // A fresh manager starts uninterrupted and with its output not suspended, whatever the last
    // one left on.
    EXPECT_FALSE(manager->isInterrupted());
    EXPECT_FALSE(engine->outputSuspended());
    loopEffect();
    render(device, 256);
    EXPECT_GT(render(device, kListen).rms(0), 0.1);
    endInterruption();  // the old one's end reaches nothing
    // The session's late end leaves the new system's effect playing.
    EXPECT_GT(render(device, kListen).rms(0), 0.1);
}
