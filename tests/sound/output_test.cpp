// Choosing the output: code over environment, and a machine whose OpenAL has
// no usable device (the silent game) or only the null device.
#include <cstdlib>

#include "host/foundation/NSDate.h"
#include "sound/CDSoundEngine.h"
#include "sound_fixture.h"
#include "support/log_capture.h"

using namespace soundtest;

// Each case sets LQ_AUDIO_OUTPUT and reads the output three times under a fresh log capture. A
// known value logs nothing. Any other value, even a known one in another case, falls back to the
// system output and is logged once across the three reads.
TEST(AudioOutput, CodeChoosesOverTheEnvironment) {
    // An unknown value is said once, naming the values there are.
    struct Case {
        const char* env;
        lqAudioOutputKind kind;
        // Log lines the three reads leave in all: 0 for a known or empty value, 1 for an unknown
        // one, so a value logged on every read would count 3.
        size_t lines;
    } cases[] = {{"loopback", lqAudioOutputKind::Loopback, 0}, {"none", lqAudioOutputKind::None, 0},
                 {"system", lqAudioOutputKind::System, 0},     {"", lqAudioOutputKind::System, 0},
                 {"bogus", lqAudioOutputKind::System, 1},      {"Loopback", lqAudioOutputKind::System, 1}};
    for (const Case& c : cases) {
        setenv("LQ_AUDIO_OUTPUT", c.env, 1);
        LogCapture log;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(lqAudioOutput(), c.kind) << c.env;
        EXPECT_EQ(log.all().size(), c.lines) << c.env;
        EXPECT_EQ(log.count(std::string("LQ_AUDIO_OUTPUT=") + c.env + " is not one of system, loopback, none"), c.lines)
            << c.env;
    }
    // With nothing in the environment the output is the system one.
    unsetenv("LQ_AUDIO_OUTPUT");
    EXPECT_EQ(lqAudioOutput(), lqAudioOutputKind::System);
    // A kind set in code wins over the environment's none until it is reset; after the reset the
    // environment is read again.
    setenv("LQ_AUDIO_OUTPUT", "none", 1);
    lqAudioSetOutput(lqAudioOutputKind::Loopback);
    EXPECT_EQ(lqAudioOutput(), lqAudioOutputKind::Loopback);
    lqAudioResetOutput();
    EXPECT_EQ(lqAudioOutput(), lqAudioOutputKind::None);
    unsetenv("LQ_AUDIO_OUTPUT");

    lqAudioSetOutput(lqAudioOutputKind::Loopback);
    ALCdevice* d = lqAudioOpenDevice();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(lqAudioIsLoopback(d));
    ALCcontext* c = lqAudioCreateContext(d, 32000);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(lqAudioDeviceRate(d), 32000);
    // Filled with 1.0 first, so that the silence written over it shows.
    std::vector<float> out(200, 1.0f);
    EXPECT_TRUE(lqAudioRenderLoopback(d, out.data(), 100));
    EXPECT_EQ(out[0], 0.0f);  // nothing plays: silence
    alcDestroyContext(c);
    lqAudioCloseDevice(d);
    // With no device, rendering fails and returns false.
    EXPECT_FALSE(lqAudioRenderLoopback(nullptr, out.data(), 100));
    // Reset, so later tests read the environment again.
    lqAudioResetOutput();
}

// Suspended, a loopback device renders silence and its sources stand still:
// what plays is heard from where it was once the output resumes.
TEST(AudioOutput, ASuspendedLoopbackStandsStillUntilItResumes) {
    lqAudioSetOutput(lqAudioOutputKind::Loopback);
    ALCdevice* d = lqAudioOpenDevice();
    ASSERT_NE(d, nullptr);
    ALCcontext* c = lqAudioCreateContext(d, 44100);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(alcMakeContextCurrent(c));
    // At 44100 Hz, 11025 frames are a quarter second. The first render plays 4410 of them, a tenth
    // of a second.
    std::vector<int16_t> pcm(11025);  // a quarter second
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(std::lround(16000 * tone(int(i), 0, 44100, 441, 1)));
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), ALsizei(pcm.size() * 2), 44100);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcePlay(source);
    EXPECT_GT(render(d, 4410).rms(0), 0.1);

    // Suspending an already suspended device or a null one changes nothing.
    lqAudioSuspendOutput(d);
    lqAudioSuspendOutput(d);  // twice: once
    lqAudioSuspendOutput(nullptr);
    EXPECT_TRUE(lqAudioOutputSuspended(d));
    EXPECT_FALSE(lqAudioOutputSuspended(nullptr));
    // A whole second rendered while suspended is silent, and the source keeps its state and its
    // offset at the 4410 frames played before.
    EXPECT_EQ(render(d, 44100).peak(0), 0.0f);
    ALint state = 0, offset = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    EXPECT_EQ(state, AL_PLAYING);
    EXPECT_EQ(offset, 4410);

    lqAudioResumeOutput(d);
    lqAudioResumeOutput(d);
    EXPECT_FALSE(lqAudioOutputSuspended(d));
    // Resumed, the source plays its remaining 11025 - 4410 = 6615 frames, so the sound ends within
    // 64 frames of that point.
    EXPECT_NEAR(render(d, 11025).soundEnd(0), 11025 - 4410, 64);  // the rest, and no more

    // Closed while suspended: a device opened later is not.
    lqAudioSuspendOutput(d);
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(c);
    lqAudioCloseDevice(d);
    // Closing a suspended device clears its mark.
    EXPECT_FALSE(lqAudioOutputSuspended(d));
    lqAudioResetOutput();
}

// Under a VirtualClock, lqAudioSleep moves the clock instead of waiting. The negative sleep adds
// nothing, so the clock moves by exactly 2.5.
TEST(AudioOutput, SleepingUnderAVirtualClockMovesItInstead) {
    VirtualClock clock;
    const double start = clock.hostTime();
    lqAudioSleep(2.5);
    lqAudioSleep(-1);
    EXPECT_DOUBLE_EQ(clock.hostTime() - start, 2.5);
}

namespace {

// Both run in a fresh process: OpenAL reads its settings once, when first used.
[[noreturn]] void silentMachine() {
    // With a driver that does not exist OpenAL has no device. Each exit code other than 0 names
    // the check that failed.
    setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
    unsetenv("LQ_AUDIO_OUTPUT");
    NSAutoreleasePool pool;
    TempDir dir;
    lqSetResourceDirectory(dir.path());
    WavLayout s;
    writeWav(dir.file("a.wav"), s);
    SimpleAudioEngine* sae = SimpleAudioEngine::sharedEngine();
    if (CDAudioManager::sharedManager()->soundEngine()->functioning()) std::exit(2);
    if (sae->playEffect("a.wav") != CDSoundMuted) std::exit(3);
    // A file that was never written answers muted, the same as one that exists.
    if (sae->playEffect("succes.mp3") != CDSoundMuted) std::exit(4);
    sae->playBackgroundMusic(dir.file("a.wav"));
    if (sae->isBackgroundMusicPlaying()) std::exit(5);
    // Settings and the end must still go through on an engine that is not functioning.
    sae->setMute(true);
    sae->setEffectsVolume(0.5f);
    sae->setEnabled(false);
    SimpleAudioEngine::end();
    std::exit(0);
}

[[noreturn]] void nullDevice() {
    TempDir dir;
    // Exit 6 when OpenAL's settings cannot be written. The settings ask for 22050 Hz, and the
    // device's rate is checked against that.
    if (!useNullDevice(dir, "frequency = 22050\n")) std::exit(6);
    NSAutoreleasePool pool;
    lqSetResourceDirectory(dir.path());
    WavLayout s;
    writeWav(dir.file("a.wav"), s);
    SimpleAudioEngine* sae = SimpleAudioEngine::sharedEngine();
    CDSoundEngine* engine = CDAudioManager::sharedManager()->soundEngine();
    if (!engine->functioning()) std::exit(2);
    if (lqAudioDeviceRate(alcGetContextsDevice(engine->openALContext())) != 22050) std::exit(3);
    ALuint played = sae->playEffect("a.wav");
    // A played effect answers a source, neither muted nor no source.
    if (played == CDSoundMuted || played == CDSoundNoSource) std::exit(4);
    sae->playBackgroundMusic(dir.file("a.wav"));
    if (!sae->isBackgroundMusicPlaying()) std::exit(5);
    SimpleAudioEngine::end();
    std::exit(0);
}

}  // namespace

TEST(AudioOutput, WithNoDeviceTheGameRunsSilent) {
    // The threadsafe style runs the child as a fresh run of the test binary, so OpenAL starts anew
    // and reads the settings this test gives it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(silentMachine(), testing::ExitedWithCode(0), "");
}

TEST(AudioOutput, TheNullDeviceChosenThroughOpenALsSettingsPlays) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(nullDevice(), testing::ExitedWithCode(0), "");
}
