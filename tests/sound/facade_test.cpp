// The sound facade and its buffer cache, as the game uses them.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "sound/CDSoundEngine.h"
#include "sound/CDSoundSource.h"
#include "sound_fixture.h"
#include "support/log_capture.h"

using namespace soundtest;

namespace {

class FacadeTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        // copy_file with default options fails if the destination already exists, so each test
        // needs a directory that does not yet hold succes.mp3.
        std::filesystem::copy_file(std::string(LQ_RESOURCE_DIR) + "/succes.mp3", dir.file("succes.mp3"));
    }
    SimpleAudioEngine* sae() { return SimpleAudioEngine::sharedEngine(); }
    // Returns null until the first effect builds the system, as the first test checks before any
    // play.
    CDBufferManager* buffers() { return SimpleAudioEngine::lqBufferManager(); }
    CDSoundEngine* engine() { return CDAudioManager::sharedManager()->soundEngine(); }
    // The device is looked up through the engine's current context, so it belongs to whatever
    // system exists at the moment of the call; rendering from it is how the tests hear what the
    // engine mixed.
    ALCdevice* device() { return alcGetContextsDevice(engine()->openALContext()); }
    // A play id counts as real only when it is neither the muted marker nor the no-source marker,
    // the two values a play can return instead of a source.
    bool real(ALuint played) { return played != CDSoundMuted && played != CDSoundNoSource; }
};

}  // namespace

// The first play builds the shared manager and the buffer manager, loads the file into buffer id
// 0, and later plays of the same name take that buffer without reading the file again.
TEST_F(FacadeTest, TheFirstEffectBuildsTheSystemAndLaterPlaysReuseItsBuffer) {
    EXPECT_EQ(SimpleAudioEngine::lqBufferManager(), nullptr);
    ALuint first = sae()->playEffect("succes.mp3");
    EXPECT_EQ(CDAudioManager::sharedManagerState(), CDAudioManagerStateInitialised);
    ASSERT_TRUE(real(first));
    EXPECT_EQ(buffers()->bufferForFile("succes.mp3", false), 0);
    // The exact size expected for the decoded mp3 in buffer 0; a truncated or differently decoded
    // buffer would not match.
    EXPECT_EQ(engine()->bufferSizeInBytes(0), 2 * 37485);
    // Mixing 8000 frames and finding a peak above 0.1 shows the decoded data is actually heard,
    // not just loaded.
    Render r = render(device(), 8000);
    EXPECT_GT(r.peak(0), 0.1);

    // Gone from disk: a second play must not decode again.
    std::filesystem::remove(dir.file("succes.mp3"));
    // With the file removed, this play can only succeed from the cached buffer.
    ALuint second = sae()->playEffect("succes.mp3");
    EXPECT_TRUE(real(second));
    EXPECT_NE(second, first);  // the next source in rotation
    // Still 1: the repeated name was not given a new id.
    EXPECT_EQ(buffers()->nextBufferId(), 1);
}

TEST_F(FacadeTest, PitchPanAndGainReachThePlay) {
    toneWav("tone.wav");
    // Panned fully right at half gain: the left channel (0) stays below 0.001 RMS while the right
    // carries the tone.
    ASSERT_TRUE(real(sae()->playEffect("tone.wav", 1.0f, 1.0f, 0.5f)));
    Render r = render(device(), 4000);
    EXPECT_LT(r.rms(0), 0.001);
    EXPECT_GT(r.rms(1), 0.05);
    // A looping play straight through the engine on buffer 0; it never ends by itself, so its
    // stopped state can only come from stopEffect.
    ALuint looped = engine()->playSound(0, 0, 2.0f, 0, 1, true);
    sae()->stopEffect(looped);
    ALint state = 0;
    alGetSourcei(looped, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
}

// A failed load returns muted and gives back the id it took: nextBufferId has advanced to 1 but
// that id 0 sits on the free list, so the next new file reuses 0 instead of taking 1.
TEST_F(FacadeTest, AMissingFileIsMutedAndItsIdIsReused) {
    EXPECT_EQ(sae()->playEffect("missing.wav"), CDSoundMuted);
    // The false argument only looks up the name; -1 means nothing is recorded for it. With true,
    // as for a.wav below, an id is assigned.
    EXPECT_EQ(buffers()->bufferForFile("missing.wav", false), -1);
    EXPECT_EQ(buffers()->nextBufferId(), 1);
    EXPECT_EQ(buffers()->freedBufferCount(), 1u);
    toneWav("a.wav");
    EXPECT_EQ(buffers()->bufferForFile("a.wav", true), 0);
    EXPECT_EQ(buffers()->nextBufferId(), 1);
    EXPECT_EQ(buffers()->freedBufferCount(), 0u);
    // Not remembered as failed: once the file exists it loads.
    EXPECT_EQ(sae()->playEffect("missing.wav"), CDSoundMuted);
    toneWav("missing.wav");
    EXPECT_TRUE(real(sae()->playEffect("missing.wav")));
    EXPECT_EQ(buffers()->bufferForFile("missing.wav", false), 1);
}

// Every play of a missing effect tries the file again; the log names it once.
TEST_F(FacadeTest, AMissingEffectIsLoggedOnce) {
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        // Each round preloads and plays, so six attempts reach the missing file, yet one log line
        // names the file and one names the directory.
        sae()->preloadEffect("never-shipped.wav");
        EXPECT_EQ(sae()->playEffect("never-shipped.wav"), CDSoundMuted);
    }
    EXPECT_EQ(log.count("never-shipped.wav"), 1u);
    EXPECT_EQ(log.count(dir.path()), 1u);
}

// A sound file that is there and does not decode: muted, and named once with why.
TEST_F(FacadeTest, ADamagedSoundIsNamedOnceWithTheReason) {
    // Each case writes its damaged file, tries it twice, and expects a single log line reading the
    // file name, a colon and the reason.
    std::vector<uint8_t> wav;
    toneWav("whole.wav");
    {
        std::ifstream in(dir.file("whole.wav"), std::ios::binary);
        // The whole valid wave is read into memory so that its first 20 bytes can form the
        // truncated copy.
        wav.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A CAF with three channels, written up front; its case has no bytes so the loop does not
    // overwrite it.
    ASSERT_TRUE(writeSndfile(dir.file("three.caf"), SF_FORMAT_CAF | SF_FORMAT_PCM_16, 3, 22050, 100));
    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;  // empty: already written
        const char* reason;
        bool music;
    } cases[] = {
        {"cut.wav", std::vector<uint8_t>(wav.begin(), wav.begin() + 20), "not a wave file", false},
        {"noise.mp3", std::vector<uint8_t>(64, 0), "not a sound file that can be decoded", false},
        {"three.caf", {}, "more than two channels", false},
        {"tune.mp3", std::vector<uint8_t>(64, 0), "not a sound file that can be decoded", true},
    };
    for (const Case& c : cases) {
        if (!c.bytes.empty()) writeFile(dir.file(c.file), c.bytes);
        // A fresh capture per case, so the counts cover only this file's two attempts.
        LogCapture log;
        for (int i = 0; i < 2; ++i) {
            // Music returns no id to check; for it only the log shows the refusal.
            if (c.music) sae()->playBackgroundMusic(c.file, false);
            else EXPECT_EQ(sae()->playEffect(c.file), CDSoundMuted) << c.file;
        }
        // Exactly one line in all, so neither the repeat attempt nor any other message logs
        // anything.
        EXPECT_EQ(log.all().size(), 1u) << c.file;
        EXPECT_EQ(log.count(std::string(c.file) + ": " + c.reason), 1u) << c.file;
    }
}

// Freeing 0 and then 1 makes the next two new files get 1 and then 0, last freed first;
// nextBufferId stays 2 because no fresh id was needed.
TEST_F(FacadeTest, UnloadedIdsComeBackLastFreedFirst) {
    for (const char* n : {"a.wav", "b.wav", "c.wav", "d.wav"}) toneWav(n, 1, 100);
    sae()->preloadEffect("a.wav");
    sae()->preloadEffect("b.wav");
    ASSERT_EQ(buffers()->bufferForFile("b.wav", false), 1);
    sae()->unloadEffect("a.wav");
    sae()->unloadEffect("b.wav");
    // Unloading empties the engine buffer behind the id, not only the name-to-id entry.
    EXPECT_EQ(engine()->bufferState(0), CDBufferStateEmpty);
    EXPECT_EQ(buffers()->bufferForFile("a.wav", false), -1);
    EXPECT_EQ(buffers()->bufferForFile("c.wav", true), 1);
    EXPECT_EQ(buffers()->bufferForFile("d.wav", true), 0);
    EXPECT_EQ(buffers()->nextBufferId(), 2);

    const int next = buffers()->nextBufferId();
    // Unloading a name that was never loaded changes neither the next id nor the free list.
    sae()->unloadEffect("never.wav");
    EXPECT_EQ(buffers()->nextBufferId(), next);
    EXPECT_EQ(buffers()->freedBufferCount(), 0u);
}

// Names are used as keys as given, not resolved: the bare name and the full path of the same file
// each load into their own id.
TEST_F(FacadeTest, TheSameFileByTwoNamesGetsTwoIds) {
    toneWav("x.wav");
    sae()->preloadEffect("x.wav");
    sae()->preloadEffect(dir.file("x.wav"));
    EXPECT_EQ(buffers()->bufferForFile("x.wav", false), 0);
    EXPECT_EQ(buffers()->bufferForFile(dir.file("x.wav"), false), 1);
}

// The facade passes a mute or enable setting on only when it differs from the facade's own last
// value, so a change made on the manager behind its back is not undone by setting the value the
// facade already holds.
TEST_F(FacadeTest, MuteAndEnablePassOnlyChanges) {
    CDAudioManager* m = CDAudioManager::sharedManager();
    sae()->setMute(true);
    EXPECT_TRUE(m->mute());
    m->setMute(false);
    sae()->setMute(true);  // unchanged for the facade: not passed on
    EXPECT_FALSE(m->mute());
    sae()->setMute(false);
    // False differs from the facade's held true, so it is passed on; the manager was already
    // unmuted.
    EXPECT_FALSE(m->mute());

    sae()->setEnabled(false);
    EXPECT_FALSE(m->enabled());
    toneWav("a.wav");
    // With the manager disabled, plays are refused with the muted id.
    EXPECT_EQ(sae()->playEffect("a.wav"), CDSoundMuted);
    sae()->setEnabled(true);
    EXPECT_TRUE(real(sae()->playEffect("a.wav")));

    // The facade's own mute refuses nothing: the engine's listener gain is 0.
    sae()->setMute(true);
    EXPECT_TRUE(real(sae()->playEffect("a.wav")));
    EXPECT_LT(render(device(), 2000).peak(0), 1e-6);
}

// Effects volume is the engine's master gain and reads back from it; music volume is the manager's
// background music channel, which later passes it to the player a play creates.
TEST_F(FacadeTest, VolumesAreTheEngineGainAndTheMusicChannelVolume) {
    sae()->setEffectsVolume(0.4f);
    EXPECT_FLOAT_EQ(engine()->masterGain(), 0.4f);
    EXPECT_FLOAT_EQ(sae()->effectsVolume(), 0.4f);
    sae()->setBackgroundMusicVolume(0.3f);
    EXPECT_FLOAT_EQ(CDAudioManager::sharedManager()->backgroundMusic()->volume(), 0.3f);
    EXPECT_FLOAT_EQ(sae()->backgroundMusicVolume(), 0.3f);

    std::string music = toneWav("music.wav", 2);
    EXPECT_TRUE(sae()->willPlayBackgroundMusic());
    sae()->playBackgroundMusic(music);
    EXPECT_TRUE(sae()->isBackgroundMusicPlaying());
    // Played with the default, music loops without end (-1); passing false below gives 0 loops.
    EXPECT_EQ(CDAudioManager::sharedManager()->backgroundMusic()->numberOfLoops(), -1);
    // The volume set before any music existed reaches the player created by this play.
    EXPECT_FLOAT_EQ(CDAudioManager::sharedManager()->backgroundMusic()->audioSourcePlayer()->volume(), 0.3f);
    sae()->pauseBackgroundMusic();
    EXPECT_FALSE(sae()->isBackgroundMusicPlaying());
    sae()->resumeBackgroundMusic();
    EXPECT_TRUE(sae()->isBackgroundMusicPlaying());
    sae()->rewindBackgroundMusic();
    sae()->stopBackgroundMusic();
    EXPECT_FALSE(sae()->isBackgroundMusicPlaying());
    sae()->preloadBackgroundMusic(music);
    sae()->playBackgroundMusic(music, false);
    EXPECT_EQ(CDAudioManager::sharedManager()->backgroundMusic()->numberOfLoops(), 0);
}

TEST_F(FacadeTest, ASoundSourceForAFileStartsNeutral) {
    toneWav("a.wav");
    NSAutoreleasePool inner;
    // A source made for a loadable file is bound to its buffer id 0 with neutral settings; a file
    // that cannot load gives null instead of a source.
    CDSoundSource* s = sae()->soundSourceForFile("a.wav");
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->pitch(), 1.0f);
    EXPECT_FLOAT_EQ(s->pan(), 0.0f);
    EXPECT_FLOAT_EQ(s->gain(), 1.0f);
    EXPECT_FALSE(s->looping());
    EXPECT_TRUE(s->enabled());
    EXPECT_FALSE(s->mute());
    EXPECT_EQ(s->soundId(), 0);
    EXPECT_EQ(sae()->soundSourceForFile("nope.wav"), nullptr);
}

TEST_F(FacadeTest, EndTearsDownAndASecondUseStartsAfresh) {
    toneWav("a.wav");
    ASSERT_TRUE(real(sae()->playEffect("a.wav")));
    // end drops the buffer manager and clears the current OpenAL context; the next play rebuilds
    // everything and numbers buffers from 0 again.
    SimpleAudioEngine::end();
    EXPECT_EQ(SimpleAudioEngine::lqBufferManager(), nullptr);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_TRUE(real(sae()->playEffect("a.wav")));
    EXPECT_EQ(buffers()->bufferForFile("a.wav", false), 0);
}

// One round of effects after a held source was paused and let go: every id
// stays usable, and the next new file loads into the id freed.
TEST_F(FacadeTest, ARoundOfEffectsAfterAPausedHeldSourceLeavesEveryIdUsable) {
    toneWav("a.wav", 1, 22050, 441);
    toneWav("b.wav", 1, 441, 882);  // 0.02 s
    toneWav("c.wav", 1, 22050, 1323);
    {
        // The block's pool ends with it, letting go of the held source while it is paused rather
        // than stopped.
        NSAutoreleasePool inner;
        CDSoundSource* s = sae()->soundSourceForFile("a.wav");
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->play());
        render(device(), 1000);
        ASSERT_TRUE(s->pause());
    }
    // Playing b once per source limit hands every source out again, including the one the held
    // source used.
    for (int i = 0; i < CDSourceLimit; ++i) ASSERT_TRUE(real(sae()->playEffect("b.wav"))) << i;
    // These frames outlast every b; the silent render after them shows no source still sounds, the
    // paused a included.
    render(device(), 4410);  // every b is over
    EXPECT_LT(render(device(), 1000).peak(0), 1e-6);
    // Unloading a must empty buffer 0 even though a paused source once held it; c then loads into
    // that freed id.
    sae()->unloadEffect("a.wav");
    EXPECT_EQ(engine()->bufferState(0), CDBufferStateEmpty);
    ASSERT_TRUE(real(sae()->playEffect("c.wav")));
    EXPECT_EQ(buffers()->bufferForFile("c.wav", false), 0);
    // The crossing count checks that c's tone, not a's, is what id 0 now plays.
    EXPECT_NEAR(render(device(), 4410).upCrossings(0), 132, 2);  // 1323 Hz
}

// The facade holds its manager unretained: once the manager is ended under it,
// every call does nothing (and reaches nothing freed) until the facade itself
// is ended; a manager made meanwhile by someone else is left alone.
TEST_F(FacadeTest, AfterItsManagerEndsTheFacadeDoesNothingUntilItIsEnded) {
    toneWav("a.wav");
    std::string music = toneWav("music.wav", 2);
    ASSERT_TRUE(real(sae()->playEffect("a.wav")));
    sae()->playBackgroundMusic(music);
    // The manager ends under the facade; the loop then runs once with no manager and once with the
    // manager created during the first round.
    CDAudioManager::end();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "no manager" : "another manager made meanwhile");
        // Every call does nothing: plays come back muted and getters read 0 or false.
        EXPECT_EQ(sae()->playEffect("a.wav"), CDSoundMuted);
        EXPECT_EQ(sae()->playEffect("b.wav", 1, 0, 1), CDSoundMuted);
        sae()->preloadEffect("a.wav");
        sae()->unloadEffect("a.wav");
        sae()->stopEffect(1);
        EXPECT_EQ(sae()->soundSourceForFile("a.wav"), nullptr);
        sae()->setMute(!sae()->mute());
        sae()->setEnabled(!sae()->enabled());
        sae()->setEffectsVolume(0.5f);
        EXPECT_EQ(sae()->effectsVolume(), 0.0f);
        sae()->setBackgroundMusicVolume(0.5f);
        EXPECT_EQ(sae()->backgroundMusicVolume(), 0.0f);
        sae()->preloadBackgroundMusic(music);
        sae()->playBackgroundMusic(music, false);
        sae()->pauseBackgroundMusic();
        sae()->resumeBackgroundMusic();
        sae()->rewindBackgroundMusic();
        sae()->stopBackgroundMusic();
        EXPECT_FALSE(sae()->isBackgroundMusicPlaying());
        EXPECT_FALSE(sae()->willPlayBackgroundMusic());
        if (round == 0) {
            // sharedManager creates the other manager here; its default unmuted, enabled state
            // shows the toggles above did not reach it.
            CDAudioManager* other = CDAudioManager::sharedManager();
            EXPECT_FALSE(other->mute());
            EXPECT_TRUE(other->enabled());
        }
    }
    // After both rounds of toggles and music calls, the other manager is still unmuted and plays
    // no music.
    EXPECT_FALSE(CDAudioManager::sharedManager()->mute());
    EXPECT_FALSE(CDAudioManager::sharedManager()->isBackgroundMusicPlaying());

    // Only ending the facade as well lets it build afresh, with buffer ids from 0.
    SimpleAudioEngine::end();
    EXPECT_TRUE(real(sae()->playEffect("a.wav")));
    EXPECT_EQ(buffers()->bufferForFile("a.wav", false), 0);
}

// Once its manager ended, the facade reaches no engine at all: not the freed
// one (whose memory may still answer, or hold another engine by now), not the
// one of a manager made meanwhile. Seen from outside: that other engine's
// sources and buffers, under the ids the facade had used, play on untouched.
TEST_F(FacadeTest, AfterItsManagerEndsNoFacadeCallReachesAnEngine) {
    toneWav("a.wav");
    toneWav("b.wav", 1, 22050, 882);
    ASSERT_TRUE(real(sae()->playEffect("a.wav")));
    ASSERT_TRUE(real(sae()->playEffect("b.wav")));
    ASSERT_EQ(buffers()->bufferForFile("b.wav", false), 1);
    CDAudioManager::end();

    // engine() goes through sharedManager, so this creates a new manager and its engine under the
    // ids the facade had used.
    CDSoundEngine* other = engine();
    ASSERT_TRUE(other->loadBuffer(0, "a.wav"));
    ASSERT_TRUE(other->loadBuffer(1, "b.wav"));
    std::vector<ALuint> playing;
    for (int i = 0; i < other->sourceTotal(); ++i) {
        // Even sources loop buffer 0 and odd ones buffer 1, each at 1/32 gain so all of them
        // together do not clip.
        playing.push_back(other->playSound(i % 2, 0, 1, 0, 1.0f / 32, true));
        ASSERT_TRUE(real(playing.back()));
    }
    // Each id is a live source of the other engine; any of these calls reaching it would stop,
    // unload or add something.
    for (ALuint s : playing) sae()->stopEffect(s);
    sae()->unloadEffect("a.wav");
    sae()->unloadEffect("b.wav");
    sae()->preloadEffect("c.wav");
    EXPECT_EQ(sae()->playEffect("a.wav"), CDSoundMuted);
    EXPECT_EQ(sae()->soundSourceForFile("b.wav"), nullptr);

    EXPECT_TRUE(other->validateBufferId(0));
    EXPECT_TRUE(other->validateBufferId(1));
    // Buffer 2 never exists, so the preload of c.wav loaded nothing.
    EXPECT_FALSE(other->validateBufferId(2));
    for (size_t i = 0; i < playing.size(); ++i) {
        ALint state = 0, buffer = 0;
        alGetSourcei(playing[i], AL_SOURCE_STATE, &state);
        alGetSourcei(playing[i], AL_BUFFER, &buffer);
        EXPECT_EQ(state, AL_PLAYING) << i;
        // Each source still holds the buffer the engine records for it.
        EXPECT_EQ(ALuint(buffer), other->_sourceAt(int(i)).attachedBuffer.load()) << i;
    }
    // Heard: the two tones, sixteen sources of each at 1/32 of full gain.
    EXPECT_GT(render(device(), 22050).rms(0), 0.1);
}
