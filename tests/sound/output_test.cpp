// Choosing the output: code over environment, and a machine whose OpenAL has
// no usable device (the silent game) or only the null device.
#include <cstdlib>

#include "host/foundation/NSDate.h"
#include "sound/CDSoundEngine.h"
#include "sound_fixture.h"
#include "support/log_capture.h"

using namespace soundtest;

TEST(AudioOutput, CodeChoosesOverTheEnvironment) {
    // An unknown value is said once, naming the values there are.
    struct Case {
        const char* env;
        lqAudioOutputKind kind;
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
    unsetenv("LQ_AUDIO_OUTPUT");
    EXPECT_EQ(lqAudioOutput(), lqAudioOutputKind::System);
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
    std::vector<float> out(200, 1.0f);
    EXPECT_TRUE(lqAudioRenderLoopback(d, out.data(), 100));
    EXPECT_EQ(out[0], 0.0f);  // nothing plays: silence
    alcDestroyContext(c);
    lqAudioCloseDevice(d);
    EXPECT_FALSE(lqAudioRenderLoopback(nullptr, out.data(), 100));
    lqAudioResetOutput();
}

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
    if (sae->playEffect("succes.mp3") != CDSoundMuted) std::exit(4);
    sae->playBackgroundMusic(dir.file("a.wav"));
    if (sae->isBackgroundMusicPlaying()) std::exit(5);
    sae->setMute(true);
    sae->setEffectsVolume(0.5f);
    sae->setEnabled(false);
    SimpleAudioEngine::end();
    std::exit(0);
}

[[noreturn]] void nullDevice() {
    TempDir dir;
    std::string conf = dir.file("alsoft.conf");
    FILE* f = std::fopen(conf.c_str(), "w");
    std::fputs("[general]\ndrivers = null\nfrequency = 22050\n", f);
    std::fclose(f);
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("LQ_AUDIO_OUTPUT", "system", 1);
    NSAutoreleasePool pool;
    lqSetResourceDirectory(dir.path());
    WavLayout s;
    writeWav(dir.file("a.wav"), s);
    SimpleAudioEngine* sae = SimpleAudioEngine::sharedEngine();
    CDSoundEngine* engine = CDAudioManager::sharedManager()->soundEngine();
    if (!engine->functioning()) std::exit(2);
    if (lqAudioDeviceRate(alcGetContextsDevice(engine->openALContext())) != 22050) std::exit(3);
    ALuint played = sae->playEffect("a.wav");
    if (played == CDSoundMuted || played == CDSoundNoSource) std::exit(4);
    sae->playBackgroundMusic(dir.file("a.wav"));
    if (!sae->isBackgroundMusicPlaying()) std::exit(5);
    SimpleAudioEngine::end();
    std::exit(0);
}

}  // namespace

TEST(AudioOutput, WithNoDeviceTheGameRunsSilent) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(silentMachine(), testing::ExitedWithCode(0), "");
}

TEST(AudioOutput, TheNullDeviceChosenThroughOpenALsSettingsPlays) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(nullDevice(), testing::ExitedWithCode(0), "");
}
