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

// On a fresh system (a held source first given the values in force), enters
// the pitch and pan through `e` and renders what is heard, with the source and
// a held source's last error. False when the case ends here: a refused play,
// checked silent, or a fatal failure.
bool enterAndListen(PitchPanTest& t, const Entry& e, float pitch, float pan, bool accepted, ALuint& s, int& error,
                    Render& heard) {
    t.start();
    if (::testing::Test::HasFatalFailure()) return false;
    if (e.held) {
        t.holdSource("tone.wav");
        if (::testing::Test::HasFatalFailure()) return false;
        t.held->setPitch(kHeldPitch);
        t.held->setPan(kHeldPan);
    }
    s = e.enter(t, pitch, pan);
    error = e.held ? t.held->lastError() : 0;  // before any getter records its own
    heard = t.listen();
    if (!accepted && !e.held) {
        EXPECT_EQ(s, CDSoundMuted);
        EXPECT_LT(heard.peak(0) + heard.peak(1), 1e-6);
        t.stopSystem();
        return false;
    }
    if (s == CDSoundNoSource || s == CDSoundMuted) {
        ADD_FAILURE() << "no source sounds it: " << s;
        t.stopSystem();
        return false;
    }
    return true;
}

}  // namespace

TEST_F(PitchPanTest, PitchesOpenALRefusesAreRefusedWhereTheyEnter) {
    const Value values[] = {{0.5f, true},   {2.0f, true},  {1.0f, true},  {kNaN, false},
                            {-1.0f, false}, {kInf, false}, {-kInf, false}};
    for (const Entry& e : kEntries) {
        for (const Value& v : values) {
            SCOPED_TRACE(testing::Message() << e.name << " given pitch " << v.given);
            ALuint s = 0;
            int error = 0;
            Render heard;
            if (!enterAndListen(*this, e, v.given, e.held ? kHeldPan : 0.0f, v.accepted, s, error, heard)) {
                if (HasFatalFailure()) return;
                continue;
            }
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
            ALuint s = 0;
            int error = 0;
            Render heard;
            if (!enterAndListen(*this, e, e.held ? kHeldPitch : 1.0f, v.given, v.accepted, s, error, heard)) {
                if (HasFatalFailure()) return;
                continue;
            }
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
