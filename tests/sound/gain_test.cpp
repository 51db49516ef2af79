// Gains and volumes OpenAL would refuse: a negative one counts as 0, NaN and
// infinities are refused with the value in force kept, wherever the value
// enters. What reads back is what the rendered samples hold.
#include <functional>
#include <limits>

#include "sound/CDPropertyModifier.h"
#include "sound/CDSoundEngine.h"
#include "sound/CDSoundSource.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

// Frames rendered for each level measurement.
constexpr int kListen = 4410;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each level meter first renders a short stretch so that a new setting has taken effect, then
// measures channel 0's RMS over kListen frames: effects through the OpenAL device, music through
// the players.
class GainTest : public SoundSystemTest {
public:
    void SetUp() override {
        SoundSystemTest::SetUp();
        toneWav("tone.wav", 1, 5512);
    }
    void start() { startSystem({"tone.wav"}); }
    // Loops buffer 0 at gain 1; the no-source id would mean no source was free.
    void loopEffect() { ASSERT_NE(engine->playSound(0, 0, 1, 0, 1, true), CDSoundNoSource); }
    void holdSource() { SoundSystemTest::holdSource("tone.wav"); }
    double effectsLevel() {
        render(device, 256);
        return render(device, kListen).rms(0);
    }
    double musicLevel() {
        renderPlayers(2048);
        return renderPlayers(kListen).rms(0);
    }
    float listenerGain() {
        // Starts at -1, a value no accepted gain can hold, so a failed query cannot pass for a
        // gain.
        ALfloat g = -1;
        alGetListenerf(AL_GAIN, &g);
        return g;
    }
};

// One way a gain enters: what starts the sound, the setter, the getter and
// the level heard.
struct Entry {
    const char* name;
    std::function<void(GainTest&)> start;
    std::function<void(GainTest&, float)> set;
    std::function<float(GainTest&)> get;
    std::function<double(GainTest&)> heard;
};

}  // namespace

// For every entry and value the system is restarted, the sound started, its full level measured,
// 0.8 set and then the value given; the read-back must equal kept and the level heard must be kept
// times full within 0.03, or below 1e-4 when kept is 0.
TEST_F(GainTest, OutOfRangeGainsAreClampedOrRefusedWhereTheyEnter) {
    using T = GainTest;
    const auto effects = [](T& t) { return t.effectsLevel(); };
    const auto musicHeard = [](T& t) { return t.musicLevel(); };
    const Entry entries[] = {
        {"the engine's master gain", [](T& t) { t.loopEffect(); }, [](T& t, float g) { t.engine->setMasterGain(g); },
         [](T& t) { return t.engine->masterGain(); }, effects},
        {"the engine's master gain set while muted, then unmuted", [](T& t) { t.loopEffect(); },
         [](T& t, float g) {
             // While muted, the gain is only stored; unmuting must restore the clamped or kept
             // value as the listener gain.
             t.engine->setMute(true);
             t.engine->setMasterGain(g);
             t.engine->setMute(false);
         },
         [](T& t) { return t.listenerGain(); }, effects},
        {"the facade's effects volume", [](T& t) { t.loopEffect(); }, [](T& t, float g) { t.sae->setEffectsVolume(g); },
         [](T& t) { return t.sae->effectsVolume(); }, effects},
        {"the held source's gain", [](T& t) { t.holdSource(); }, [](T& t, float g) { t.held->setGain(g); },
         [](T& t) { return t.held->gain(); }, effects},
        {"the held source's gain set while muted, then unmuted", [](T& t) { t.holdSource(); },
         [](T& t, float g) {
             t.held->setMute(true);
             t.held->setGain(g);
             t.held->setMute(false);
         },
         [](T& t) { return t.held->gain(); }, effects},
        {"the music channel's volume", [](T& t) { t.playMusic(); },
         [](T& t, float g) { t.sae->setBackgroundMusicVolume(g); }, [](T& t) { return t.sae->backgroundMusicVolume(); },
         musicHeard},
    };
    struct Value {
        float given, kept;  // kept: what is in force afterwards, from 0.8 before
    } values[] = {{0.5f, 0.5f}, {0.0f, 0.0f}, {-1.0f, 0.0f}, {-1e-5f, 0.0f}, {kNaN, 0.8f}, {kInf, 0.8f}, {-kInf, 0.8f}};

    for (const Entry& e : entries) {
        for (const Value& v : values) {
            SCOPED_TRACE(testing::Message() << e.name << " given " << v.given);
            start();
            // A fatal failure inside start() ends only that helper; returning here stops the test
            // from running on without a system.
            if (HasFatalFailure()) return;
            e.start(*this);
            const double full = e.heard(*this);
            // A full level near zero would make the ratio below meaningless.
            ASSERT_GT(full, 0.05);
            e.set(*this, 0.8f);
            e.set(*this, v.given);
            EXPECT_FLOAT_EQ(e.get(*this), v.kept);
            const double heard = e.heard(*this);
            if (v.kept == 0) EXPECT_LT(heard, 1e-4);
            else EXPECT_NEAR(heard / full, v.kept, 0.03);
            stopSystem();
        }
    }
}

TEST_F(GainTest, APlayWithAGainOutOfRangePlaysSilentOrIsRefused) {
    // Playing at gain 1 on every source first means that a refused gain handed to any source would
    // leave it audible at 1.
    start();
    // Every source has played at gain 1: a refused gain would leave that in force.
    for (int i = 0; i < engine->sourceTotal(); ++i) engine->playSound(0, 0, 1, 0, 1, false);
    engine->stopAllSounds();
    loopEffect();
    const double full = effectsLevel();
    engine->stopAllSounds();
    struct Case {
        float gain;
        bool plays;
        double level;
    } cases[] = {{0.5f, true, 0.5}, {-1.0f, true, 0.0}, {kNaN, false, 0.0}, {kInf, false, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain);
        const ALuint s = engine->playSound(0, 0, 1, 0, c.gain, true);
        if (!c.plays) {
            EXPECT_EQ(s, CDSoundMuted);
            continue;
        }
        ASSERT_NE(s, CDSoundNoSource);
        const double heard = effectsLevel();
        if (c.level == 0) EXPECT_LT(heard, 1e-4);
        else EXPECT_NEAR(heard / full, c.level, 0.03);
        engine->stopAllSounds();
    }
    // After the refused cases nothing sounds, so none of them started a source.
    EXPECT_LT(effectsLevel(), 1e-4);  // nothing refused plays
}

// A fade in from silence along the exponential curve starts just below 0;
// OpenAL would refuse that and the target would blare at its old level.
TEST_F(GainTest, AFadeInFromSilenceStartsSilentOnEveryFader) {
    using T = GainTest;
    struct Case {
        const char* fader;
        std::function<void(T&)> start;
        std::function<CDPropertyModifier*(T&)> make;
        std::function<float(T&)> get;
        std::function<double(T&)> heard;
    } cases[] = {
        {"a held source's", [](T& t) { t.holdSource(); },
         [](T& t) -> CDPropertyModifier* {
             return lqCreate<CDSoundSourceFader>(
                 [&](auto* m) { return m->init(t.held.get(), CDInterpolationExponential, 0, 1); });
         },
         [](T& t) { return t.held->gain(); }, [](T& t) { return t.effectsLevel(); }},
        {"the engine's", [](T& t) { t.loopEffect(); },
         [](T& t) -> CDPropertyModifier* {
             return lqCreate<CDSoundEngineFader>(
                 [&](auto* m) { return m->init(t.engine, CDInterpolationExponential, 0, 1); });
         },
         [](T& t) { return t.engine->masterGain(); }, [](T& t) { return t.effectsLevel(); }},
        {"the music's", [](T& t) { t.playMusic(); },
         [](T&) -> CDPropertyModifier* {
             CDLongAudioSource* music = CDAudioManager::sharedManager()->backgroundMusic();
             return lqCreate<CDLongAudioSourceFader>(
                 [&](auto* m) { return m->init(music, CDInterpolationExponential, 0, 1); });
         },
         [](T&) { return CDAudioManager::sharedManager()->backgroundMusic()->volume(); },
         [](T& t) { return t.musicLevel(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fader);
        start();
        if (HasFatalFailure()) return;
        c.start(*this);
        const double full = c.heard(*this);
        ASSERT_GT(full, 0.05);
        CDPropertyModifier* fader = c.make(*this);
        fader->modify(0.001f);  // the curve gives about -0.00099 here
        // The dip below 0 reaches the target clamped to 0 rather than refused; a refusal would
        // keep the old full level in force.
        EXPECT_EQ(c.get(*this), 0.0f);
        EXPECT_LT(c.heard(*this), 1e-4);
        fader->modify(0.5f);
        // Halfway along the curve the target holds the curve's own value, unclamped.
        EXPECT_NEAR(c.get(*this), 0.03025f, 1e-6f);
        fader->modify(1.0f);
        // At the end of the fade the level is back to full.
        EXPECT_NEAR(c.heard(*this) / full, 1.0, 0.03);
        stopSystem();
    }
}

TEST(PropertyModifier, NeverHandsItsTargetAValueOutsideItsEnds) {
    NSAutoreleasePool pool;
    // Records what it is handed.
    struct Probe : CDPropertyModifier {
        float last = 0;
        void _setTargetProperty(float v) override { last = v; }
    };
    struct Case {
        int type;
        float start, end, t, handed;
    } cases[] = {
        {CDInterpolationExponential, 0, 1, 0.001f, 0},  // the curve dips below its start
        {CDInterpolationExponential, 0.5f, 1, 0.0001f, 0.5f},
        {CDInterpolationExponential, -1, 1, 0.001f, -1},  // a pan: negative is in range
        {CDInterpolationLinear, 2, 4, -0.5f, 2},          // a fraction below 0
        {CDInterpolationLinear, 4, 2, -0.5f, 4},
        {CDInterpolationSCurve, 0, 1, 0.25f, 0.15625f},  // inside: as the curve says
    };
    for (const Case& c : cases) {
        auto* p = lqCreate<Probe>([&](auto* m) { return m->init(nullptr, c.type, c.start, c.end); });
        p->modify(c.t);
        // The value is held between start and end whichever way they run: from 4 to 2, a fraction
        // of -0.5 hands 4, not a value past it.
        EXPECT_FLOAT_EQ(p->last, c.handed) << c.type << " " << c.start << "->" << c.end << " at " << c.t;
    }
}
