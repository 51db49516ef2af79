// Suspend and resume on a device that mixes by itself, as a sound card does:
// OpenAL's null device, which mixes to nowhere on a thread of its own in real
// time. The loopback devices of the other tests skip the device's own pause
// and resume, so only here is that path heard.
//
// Each test runs in a child process of its own: OpenAL reads its settings
// once, when first used, and the null device must not leak into other tests.
// Time here is real, so nothing is timed: a wait for the mixer to move polls
// with a generous bound, and standing still is checked over a short interval.
#include <chrono>
#include <cstdarg>
#include <thread>

#include "sound/CDAudioManager.h"
#include "sound/CDSoundEngine.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

ALint sampleOffset(ALuint source) {
    ALint offset = -1;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    return offset;
}

// True once read() answers something other than `from`, polling for up to five seconds.
template <class Read>
bool movesFrom(Read read, decltype(read()) from) {
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < until) {
        if (read() != from) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return read() != from;
}

// True when read() keeps its value over a fifth of a second (the null
// device mixes every few hundredths of one).
template <class Read>
bool standsStill(Read read) {
    const auto first = read();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return read() == first;
}

// The whole sound system on the null device: a looping effect and the music
// through interruptions. While one lasts the effect's source stands where it
// was, playing; at its end it goes on, every time, not only after the first.
[[noreturn]] void interruptionsOnARealDevice() {
    {
        NSAutoreleasePool pool;
        TempDir dir;
        if (!useNullDevice(dir)) fail("cannot write OpenAL's settings in %s", dir.path().c_str());
        lqSetResourceDirectory(dir.path());
        WavLayout music;
        music.frames = 22050 * 20;
        writeWav(dir.file("music.wav"), music);

        SimpleAudioEngine* sae = SimpleAudioEngine::sharedEngine();
        CDAudioManager* manager = CDAudioManager::sharedManager();
        CDSoundEngine* engine = manager->soundEngine();
        if (!engine->functioning()) fail("the null device did not start the engine");
        ALCdevice* device = alcGetContextsDevice(engine->openALContext());
        if (lqAudioIsLoopback(device)) fail("a loopback device, not the null device");
        if (!alcIsExtensionPresent(device, "ALC_SOFT_pause_device")) fail("this OpenAL cannot pause a device");

        // Twenty seconds of tone, looping: the offset only ever moves while mixed.
        std::vector<int16_t> pcm(22050 * 20);
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(std::lround(16000 * tone(int(i), 0, 22050, 441, 1)));
        if (!engine->loadBufferFromData(0, pcm.data(), AL_FORMAT_MONO16, ALsizei(pcm.size() * 2), 22050))
            fail("the effect did not load");
        const ALuint effect = engine->playSound(0, 0, 1, 0, 1, true);
        if (effect == CDSoundMuted || effect == CDSoundNoSource) fail("the effect did not play");
        sae->playBackgroundMusic(dir.file("music.wav"), true);
        AVAudioPlayer* player = manager->backgroundMusic()->audioSourcePlayer();
        if (!player || !sae->isBackgroundMusicPlaying()) fail("the music did not play");
        auto effectAt = [&] { return sampleOffset(effect); };
        auto musicAt = [&] { return player->currentTime(); };
        if (!movesFrom(effectAt, effectAt())) fail("the null device does not mix");
        if (!movesFrom(musicAt, musicAt())) fail("the music does not move");

        AVAudioSession* session = AVAudioSession::sharedInstance();
        for (int round = 1; round <= 3; ++round) {
            session->lqBeginInterruption();
            if (!engine->outputSuspended()) fail("round %d: the output was not suspended", round);
            if (!standsStill(effectAt)) fail("round %d: the effect moved while the output was suspended", round);
            if (!standsStill(musicAt)) fail("round %d: the music moved during the interruption", round);
            ALint state = 0;
            alGetSourcei(effect, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING) fail("round %d: the suspended effect no longer plays", round);

            session->lqEndInterruptionWithFlags(AVAudioSessionInterruptionFlags_ShouldResume);
            if (engine->outputSuspended()) fail("round %d: the output stayed suspended", round);
            if (!movesFrom(effectAt, effectAt())) fail("round %d: the effect stood still after the resume", round);
            if (!movesFrom(musicAt, musicAt())) fail("round %d: the music stood still after the interruption", round);
        }
        SimpleAudioEngine::end();
        lqSetResourceDirectory("");
    }
    std::exit(0);
}

// The output's own suspend and resume on the null device, a source of its
// own: twice suspended is suspended once, one resume lets it go on, and a
// resume with no suspend before it changes nothing.
[[noreturn]] void suspendAndResumeTheDevice() {
    {
        TempDir dir;
        if (!useNullDevice(dir)) fail("cannot write OpenAL's settings in %s", dir.path().c_str());
        ALCdevice* d = lqAudioOpenDevice();
        if (!d) fail("no null device");
        if (lqAudioIsLoopback(d)) fail("a loopback device, not the null device");
        ALCcontext* c = lqAudioCreateContext(d, 44100);
        if (!c || !alcMakeContextCurrent(c)) fail("no context on the null device");
        std::vector<int16_t> pcm(44100 * 20);
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(std::lround(16000 * tone(int(i), 0, 44100, 441, 1)));
        ALuint buffer = 0, source = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), ALsizei(pcm.size() * 2), 44100);
        alGenSources(1, &source);
        alSourcei(source, AL_BUFFER, ALint(buffer));
        alSourcei(source, AL_LOOPING, AL_TRUE);
        alSourcePlay(source);
        auto at = [&] { return sampleOffset(source); };
        if (!movesFrom(at, at())) fail("the null device does not mix");

        lqAudioResumeOutput(d);  // not suspended: nothing to do
        if (!movesFrom(at, at())) fail("a resume with no suspend stopped the device");
        for (int round = 1; round <= 2; ++round) {
            lqAudioSuspendOutput(d);
            lqAudioSuspendOutput(d);
            if (!lqAudioOutputSuspended(d)) fail("round %d: not suspended", round);
            if (!standsStill(at)) fail("round %d: the source moved while the device was suspended", round);
            lqAudioResumeOutput(d);
            if (lqAudioOutputSuspended(d)) fail("round %d: still suspended", round);
            if (!movesFrom(at, at())) fail("round %d: the source stood still after the resume", round);
            lqAudioResumeOutput(d);
            if (!movesFrom(at, at())) fail("round %d: a second resume stopped the device", round);
        }
        alSourceStop(source);
        alDeleteSources(1, &source);
        alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(c);
        lqAudioCloseDevice(d);
        lqAudioResetOutput();
    }
    std::exit(0);
}

}  // namespace

TEST(RealOutput, ASuspendedDeviceStandsStillAndResumesEveryTime) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(suspendAndResumeTheDevice(), testing::ExitedWithCode(0), "");
}

TEST(RealOutput, EffectsAndMusicGoOnAfterEachInterruption) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(interruptionsOnARealDevice(), testing::ExitedWithCode(0), "");
}
