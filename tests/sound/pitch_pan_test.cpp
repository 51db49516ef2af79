// Pitches and pans OpenAL would refuse: a pitch must be finite and not
// negative, a pan finite; anything else is refused wherever it enters (a play
// does not play, a held source keeps the value in force). What reads back is
// what the rendered samples hold.
#include <functional>
#include <limits>

#include "sound/CDSoundEngine.h"
#include "sound/CDSoundSource.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

constexpr int kListen = 4410;  // 0.1 s at the device's 44100 Hz: 44.1 cycles of 441 Hz at pitch 1
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// What every source played last before the value under test: a refused play
// would be heard with these.
constexpr float kEarlierPitch = 2.0f, kEarlierPan = -1.0f;
// What a held source has in force before the value under test.
constexpr float kHeldPitch = 1.5f, kHeldPan = 1.0f;

class PitchPanTest : public SoundSystemTest {
public:
    void SetUp() override {
        SoundSystemTest::SetUp();
        toneWav("tone.wav", 1, 22050);
    }
    void start() {
        startSystem({"tone.wav"});
        if (::testing::Test::HasFatalFailure()) return;
        for (int i = 0; i < engine->sourceTotal(); ++i)
            ASSERT_NE(engine->playSound(0, 0, kEarlierPitch, kEarlierPan, 1, false), CDSoundNoSource);
        engine->stopAllSounds();
    }
    Render listen() {
        render(device, 256);
        return render(device, kListen);
    }
    static float alPitch(ALuint source) {
        ALfloat v = -1;
        alGetSourcef(source, AL_PITCH, &v);
        return v;
    }
    static float alPan(ALuint source) {
        ALfloat x = -9, y = 0, z = 0;
        alGetSource3f(source, AL_POSITION, &x, &y, &z);
        return x;
    }
};

// One way a pitch and a pan enter; answers the source that sounds them, or a
// play's refusal.
struct Entry {
    const char* name;
    bool held;  // a held source: a refused value leaves the one in force
    std::function<ALuint(PitchPanTest&, float pitch, float pan)> enter;
};

const Entry kEntries[] = {
    {"the engine's play", false,
     [](PitchPanTest& t, float pitch, float pan) { return t.engine->playSound(0, 0, pitch, pan, 1, true); }},
    {"the facade's playEffect", false,
     [](PitchPanTest& t, float pitch, float pan) { return t.sae->playEffect("tone.wav", pitch, pan, 1); }},
    {"a held source", true,
     [](PitchPanTest& t, float pitch, float pan) {
         // Only the value under test, so that lastError is its own.
         if (!(pitch == kHeldPitch)) t.held->setPitch(pitch);
         if (!(pan == kHeldPan)) t.held->setPan(pan);
         return t.held->sourceId();
     }},
};

struct Value {
    float given;
    bool accepted;
};

}  // namespace

TEST_F(PitchPanTest, PitchesOpenALRefusesAreRefusedWhereTheyEnter) {
    const Value values[] = {{0.5f, true},   {2.0f, true},  {1.0f, true},  {kNaN, false},
                            {-1.0f, false}, {kInf, false}, {-kInf, false}};
    for (const Entry& e : kEntries) {
        for (const Value& v : values) {
            SCOPED_TRACE(testing::Message() << e.name << " given pitch " << v.given);
            start();
            if (HasFatalFailure()) return;
            if (e.held) {
                holdSource("tone.wav");
                if (HasFatalFailure()) return;
                held->setPitch(kHeldPitch);
                held->setPan(kHeldPan);
            }
            const ALuint s = e.enter(*this, v.given, e.held ? kHeldPan : 0.0f);
            const int error = e.held ? held->lastError() : 0;  // before any getter records its own
            const Render heard = listen();
            if (!v.accepted && !e.held) {
                EXPECT_EQ(s, CDSoundMuted);
                EXPECT_LT(heard.peak(0) + heard.peak(1), 1e-6);
                stopSystem();
                continue;
            }
            ASSERT_NE(s, CDSoundNoSource);
            ASSERT_NE(s, CDSoundMuted);
            const float pitch = v.accepted ? v.given : kHeldPitch;
            EXPECT_FLOAT_EQ(alPitch(s), pitch);
            if (e.held) {
                EXPECT_FLOAT_EQ(held->pitch(), pitch);
                EXPECT_EQ(error, v.accepted ? AL_NO_ERROR : AL_INVALID_VALUE);
            }
            const int loud = heard.rms(0) > heard.rms(1) ? 0 : 1;
            EXPECT_NEAR(heard.upCrossings(loud), 44.1 * pitch, 2);
            stopSystem();
        }
    }
}

TEST_F(PitchPanTest, PansOpenALRefusesAreRefusedWhereTheyEnter) {
    const Value values[] = {{-1.0f, true}, {0.0f, true},  {1.0f, true},  {0.25f, true},
                            {kNaN, false}, {kInf, false}, {-kInf, false}};
    for (const Entry& e : kEntries) {
        for (const Value& v : values) {
            SCOPED_TRACE(testing::Message() << e.name << " given pan " << v.given);
            start();
            if (HasFatalFailure()) return;
            if (e.held) {
                holdSource("tone.wav");
                if (HasFatalFailure()) return;
                held->setPitch(kHeldPitch);
                held->setPan(kHeldPan);
            }
            const ALuint s = e.enter(*this, e.held ? kHeldPitch : 1.0f, v.given);
            const int error = e.held ? held->lastError() : 0;  // before any getter records its own
            const Render heard = listen();
            if (!v.accepted && !e.held) {
                EXPECT_EQ(s, CDSoundMuted);
                EXPECT_LT(heard.peak(0) + heard.peak(1), 1e-6);
                stopSystem();
                continue;
            }
            ASSERT_NE(s, CDSoundNoSource);
            ASSERT_NE(s, CDSoundMuted);
            const float pan = v.accepted ? v.given : kHeldPan;
            EXPECT_FLOAT_EQ(alPan(s), pan);
            if (e.held) {
                EXPECT_FLOAT_EQ(held->pan(), pan);
                EXPECT_EQ(error, v.accepted ? AL_NO_ERROR : AL_INVALID_VALUE);
            }
            // A source on the listener is heard in both ears; one beside it, in one ear only.
            const double left = heard.rms(0), right = heard.rms(1);
            if (pan == 0) {
                EXPECT_GT(left, 0.05);
                EXPECT_NEAR(left, right, 1e-3);
            } else {
                EXPECT_GT(pan < 0 ? left : right, 0.05);
                EXPECT_LT(pan < 0 ? right : left, 1e-3);
            }
            stopSystem();
        }
    }
}
