// The audio manager: modes and categories, background music, the long-sound
// channels, interruptions with their retries, resign and activation.
#include <condition_variable>
#include <mutex>

#include "host/foundation/NSDate.h"
#include "host/foundation/NSNotificationCenter.h"
#include "host/foundation/NSThread.h"
#include "host/uikit/UIApplication.h"
#include "sound/CDSoundEngine.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

// Counts calls made through the background music completion selector. The tests read calls only
// after runMainQueue has run.
class Listener : public NSObject {
public:
    int calls = 0;
    void musicDone() { ++calls; }
};

// Counts the channel's file-change and finish notices. The load test uses changed to tell a reload
// of the same path, which sends no notice, from a load of a new file.
struct ChannelDelegate : CDLongAudioSourceDelegate {
    int changed = 0, finished = 0;
    void cdAudioSourceFileDidChange(CDLongAudioSource*) override { ++changed; }
    void cdAudioSourceDidFinishPlaying(CDLongAudioSource*) override { ++finished; }
};

// Fixture for the manager tests: SetUp writes two tone files into the test directory. TearDown
// reconfigures the default mode, so a test that configured another mode does not pass it on to the
// manager that the next test builds.
class ManagerTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        music = dir.file(toneWav("music.wav", 2, 22050));
        other = dir.file(toneWav("other.wav", 1, 22050, 882));
    }
    void TearDown() override {
        // A configured mode applies to the next manager made, as
        // AConfiguredModeAppliesToTheNextManager checks, so resetting it here keeps later
        // sharedManager calls on the default mode.
        CDAudioManager::configure(CDAudioManagerModeEffectsPlusMusicIfNoOtherAudio);  // as if never configured
        SoundTest::TearDown();
    }
    // Goes through sharedManager on every call, so after CDAudioManager::end the next call yields
    // a newly built manager.
    CDAudioManager* manager() { return CDAudioManager::sharedManager(); }
    AVAudioSession* session() { return AVAudioSession::sharedInstance(); }
    // Loads other.wav into buffer 0 only while that buffer is not valid, so repeated calls reuse
    // it. The returned source id is what tests compare with CDSoundMuted and CDSoundNoSource to
    // see a refused play.
    ALuint playEffect() {
        CDSoundEngine* e = manager()->soundEngine();
        if (!e->validateBufferId(0)) e->loadBuffer(0, "other.wav");
        return e->playSound(0, 0, 1, 0, 1, false);
    }
    // Posts with no object through the default center, so the manager's registered observers react
    // as they would to the application's own notices.
    void post(const char* name) { NSNotificationCenter::defaultCenter()->postNotificationName(name, nullptr); }

    std::string music, other;
};

}  // namespace

// Default mode: with no other audio the category is solo ambient and music plays. With other audio
// present, a new manager picks ambient and refuses to start music, yet still loads the file.
TEST_F(ManagerTest, TheDefaultModePlaysMusicOnlyWhenNoOtherAudioPlays) {
    CDAudioManager* m = manager();
    EXPECT_EQ(CDAudioManager::sharedManagerState(), CDAudioManagerStateInitialised);
    EXPECT_EQ(m->mode(), CDAudioManagerModeEffectsPlusMusicIfNoOtherAudio);
    EXPECT_EQ(session()->category(), AVAudioSessionCategorySoloAmbient);
    EXPECT_EQ(session()->delegate(), static_cast<AVAudioSessionDelegate*>(m));
    EXPECT_FALSE(session()->isActive());  // not activated at start
    EXPECT_TRUE(m->soundEngine()->functioning());
    m->playBackgroundMusic(music, true);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    // A true loop flag becomes -1 loops, the player's value for repeating without end.
    EXPECT_EQ(m->backgroundMusic()->numberOfLoops(), -1);
    // Mixes the players' output for 4000 frames; an rms above 0.05 means the tone is heard.
    EXPECT_GT(renderPlayers(4000).rms(0), 0.05);

    // Other audio is set between end and the next manager, because the category checked below is
    // the one chosen when that manager is built.
    CDAudioManager::end();
    session()->lqSetOtherAudioPlaying(true);
    m = manager();
    EXPECT_EQ(session()->category(), AVAudioSessionCategoryAmbient);
    EXPECT_FALSE(m->willPlayBackgroundMusic());
    m->playBackgroundMusic(music, false);
    EXPECT_EQ(m->backgroundMusic()->state(), CDLongAudioSourceStateLoaded);
    ASSERT_NE(m->backgroundMusic()->audioSourcePlayer(), nullptr);  // loaded all the same
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

// Each row holds a mode number, whether other audio plays, the expected category and whether music
// would play. Modes 2 and 7 appear twice: without other audio they give solo ambient with music,
// with it ambient and no music.
TEST_F(ManagerTest, EachModeSetsItsCategory) {
    struct Case {
        int mode;
        bool otherAudio;
        const char* category;
        bool music;
    } cases[] = {
        {0, false, AVAudioSessionCategoryAmbient, false},    {1, true, AVAudioSessionCategorySoloAmbient, true},
        {2, false, AVAudioSessionCategorySoloAmbient, true}, {2, true, AVAudioSessionCategoryAmbient, false},
        {3, true, AVAudioSessionCategoryPlayback, true},     {4, false, AVAudioSessionCategoryPlayAndRecord, true},
        {7, false, AVAudioSessionCategorySoloAmbient, true}, {7, true, AVAudioSessionCategoryAmbient, false},
    };
    CDAudioManager* m = manager();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.otherAudio ? " with" : " without")
                                        << " other audio");
        // Set before setMode, since the rows for modes 2 and 7 show the category is chosen from
        // the session's state at that call.
        session()->lqSetOtherAudioPlaying(c.otherAudio);
        m->setMode(c.mode);
        EXPECT_EQ(m->mode(), c.mode);
        // The manager's recorded category and the session's must match, so setMode applies the
        // category to the session itself.
        EXPECT_EQ(m->audioSessionCategory(), c.category);
        EXPECT_EQ(session()->category(), c.category);
        EXPECT_EQ(m->willPlayBackgroundMusic(), c.music);
    }
}

// configure comes before the first sharedManager here, so the manager built uses Media Playback
// and its Playback category.
TEST_F(ManagerTest, AConfiguredModeAppliesToTheNextManager) {
    CDAudioManager::configure(CDAudioManagerModeMediaPlayback);
    EXPECT_EQ(manager()->mode(), CDAudioManagerModeMediaPlayback);
    EXPECT_EQ(session()->category(), AVAudioSessionCategoryPlayback);
}

// While muted, playBackgroundMusic still loads the file, as the recorded path shows, but neither
// it nor resumeBackgroundMusic starts playing.
TEST_F(ManagerTest, MuteSilencesEffectsAndMusicAndRefusesNewMusic) {
    CDAudioManager* m = manager();
    m->setMute(true);
    EXPECT_TRUE(m->soundEngine()->mute());
    m->playBackgroundMusic(music, true);
    EXPECT_EQ(m->backgroundMusic()->audioSourceFilePath(), music);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    m->resumeBackgroundMusic();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    // The channel itself still plays when told, silently: muted, also with its new file.
    m->backgroundMusic()->play();
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    // A peak below 1e-4 over 4000 frames counts as silence.
    EXPECT_LT(renderPlayers(4000).peak(0), 1e-4);
    m->setMute(false);
    // These frames are rendered and discarded, so the measurement below covers only output after
    // the unmute.
    renderPlayers(1000);
    EXPECT_GT(renderPlayers(4000).rms(0), 0.05);
    // Unmuting the manager also clears the channel's own mute flag.
    EXPECT_FALSE(m->backgroundMusic()->mute());
}

// Disabling turns off the engine, pauses and rewinds the music and makes effects return
// CDSoundMuted. Re-enabling does not restart music by itself: resumeBackgroundMusic is needed.
TEST_F(ManagerTest, DisablingPassesToTheEngineAndChannels) {
    CDAudioManager* m = manager();
    m->playBackgroundMusic(music, true);
    // Plays 5000 frames first so the rewind to zero checked below can be seen.
    renderPlayers(5000);
    m->setEnabled(false);
    EXPECT_FALSE(m->soundEngine()->enabled());
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_EQ(m->backgroundMusic()->audioSourcePlayer()->currentTime(), 0);  // paused and rewound
    m->backgroundMusic()->play();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_EQ(playEffect(), CDSoundMuted);
    m->setEnabled(true);
    m->resumeBackgroundMusic();
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
}

// On a second channel, reloading the same path keeps the player, stops it, rewinds it and sends no
// change notice. Another path gets a new player, keeps the stored volume and sends a notice.
TEST_F(ManagerTest, LoadingTheSamePathRewindsLoadingAnotherReplacesThePlayer) {
    CDAudioManager* m = manager();
    ChannelDelegate d;
    CDLongAudioSource* second = m->audioSourceForChannel(CDAudioSourceChannelSecond);
    ASSERT_NE(second, nullptr);
    // backgroundMusic() on a channel tells the music channel, which reports true, from the second
    // channel, which reports false.
    EXPECT_FALSE(second->backgroundMusic());
    EXPECT_TRUE(m->backgroundMusic()->backgroundMusic());
    second->setDelegate(&d);
    EXPECT_EQ(m->audioSourceLoad(music, CDAudioSourceChannelSecond), second);
    EXPECT_EQ(d.changed, 1);
    AVAudioPlayer* player = second->audioSourcePlayer();
    second->setVolume(0.5f);
    second->play();
    // 8000 frames are played so the rewind to zero after the reload can be seen.
    renderPlayers(8000);
    m->audioSourceLoad(music, CDAudioSourceChannelSecond);
    EXPECT_EQ(second->audioSourcePlayer(), player);
    EXPECT_FALSE(second->isPlaying());
    EXPECT_EQ(player->currentTime(), 0);
    EXPECT_EQ(d.changed, 1);

    m->audioSourceLoad(other, CDAudioSourceChannelSecond);
    ASSERT_NE(second->audioSourcePlayer(), nullptr);
    EXPECT_EQ(second->audioSourcePlayer()->url(), other);
    EXPECT_EQ(d.changed, 2);
    EXPECT_FLOAT_EQ(second->audioSourcePlayer()->volume(), 0.5f);  // the stored volume carries over

    // A file that cannot be opened leaves the channel loaded with no player.
    m->audioSourceLoad(dir.file("nothing.mp3"), CDAudioSourceChannelSecond);
    EXPECT_EQ(second->state(), CDLongAudioSourceStateLoaded);
    EXPECT_EQ(second->audioSourcePlayer(), nullptr);
    second->play();
    EXPECT_FALSE(second->isPlaying());
    // Channel numbers 5 and -1 give nullptr for both loading and lookup.
    EXPECT_EQ(m->audioSourceLoad(music, 5), nullptr);
    EXPECT_EQ(m->audioSourceForChannel(-1), nullptr);
    // Cleared before d leaves scope, so the channel keeps no pointer to the stack object.
    second->setDelegate(nullptr);
}

// A non-looping short file played past its end stops the music. The listener count is checked only
// after runMainQueue has drained the main queue.
TEST_F(ManagerTest, MusicThatEndsCallsTheCompletionListener) {
    CDAudioManager* m = manager();
    Ref<Listener> listener = Ref<Listener>::adopt(new Listener());
    m->setBackgroundMusicCompletionListener(listener, lq_selector(Listener, musicDone));
    m->playBackgroundMusic(dir.file(toneWav("short.wav", 1, 2205)), false);
    renderPlayers(44100 / 5);
    runMainQueue();
    EXPECT_EQ(listener->calls, 1);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

// Setting currentTime to the duration counts as finishing: the listener is called once, the player
// stops and rewinds to zero, and resume plays audibly from the start.
TEST_F(ManagerTest, MusicMovedToItsVeryEndIsOverAndResumesFromTheStart) {
    CDAudioManager* m = manager();
    Ref<Listener> listener = Ref<Listener>::adopt(new Listener());
    m->setBackgroundMusicCompletionListener(listener, lq_selector(Listener, musicDone));
    m->playBackgroundMusic(music, false);
    renderPlayers(4410);
    AVAudioPlayer* player = m->backgroundMusic()->audioSourcePlayer();
    player->setCurrentTime(player->duration());
    runMainQueue();
    EXPECT_EQ(listener->calls, 1);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_EQ(player->currentTime(), 0);
    m->resumeBackgroundMusic();
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_GT(renderPlayers(4410).rms(0), 0.1);
}

TEST_F(ManagerTest, AResignAndActivationCostNoPassOfALoopCount) {
    // A 1 s track looping once, stopped at resign half-way through its second
    // pass: half a second is left to play after activation.
    CDAudioManager* m = manager();
    // The true argument makes the manager act on application notices;
    // WithoutAutoHandlingTheApplicationNoticesAreIgnored checks the false case.
    m->setResignBehavior(CDResignBehaviorStopAndResume, true);
    Ref<Listener> listener = Ref<Listener>::adopt(new Listener());
    m->setBackgroundMusicCompletionListener(listener, lq_selector(Listener, musicDone));
    CDLongAudioSource* channel = m->backgroundMusic();
    channel->load(music);
    // One loop gives two passes of the 1 s track, 88200 frames in all at the 44100 frames per
    // second used here.
    channel->setNumberOfLoops(1);
    channel->play();
    // 66150 frames reach half-way through the second pass.
    renderPlayers(44100 * 3 / 2);
    post(UIApplicationWillResignActiveNotification);
    EXPECT_FALSE(channel->isPlaying());
    post(UIApplicationDidBecomeActiveNotification);
    ASSERT_TRUE(channel->isPlaying());
    // The sound ends about 22050 frames after activation, within 64 frames. A restarted loop count
    // would add a whole pass on top of that.
    EXPECT_NEAR(renderPlayers(44100 * 2).soundEnd(0), 44100 / 2, 64);
    runMainQueue();
    EXPECT_EQ(listener->calls, 1);
    EXPECT_FALSE(channel->isPlaying());
}

TEST_F(ManagerTest, ShortMusicLoopsAsAsked) {
    // Shorter than what a player decodes ahead: its end is decoded at load.
    const std::string tune = dir.file(toneWav("short.wav", 1, 4410));
    // Frames in one pass of the tune, used to place where the looped playback below must end.
    const int pass = 44100 / 5;
    CDAudioManager* m = manager();
    Ref<Listener> listener = Ref<Listener>::adopt(new Listener());
    m->setBackgroundMusicCompletionListener(listener, lq_selector(Listener, musicDone));
    m->playBackgroundMusic(tune, true);
    Render r = renderPlayers(pass * 4);
    runMainQueue();
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_GT(r.rms(0, r.frames() - 2000), 0.05);
    EXPECT_EQ(listener->calls, 0);
    // Stopped so the second channel's render below holds only its own output.
    m->stopBackgroundMusic();

    CDLongAudioSource* second = m->audioSourceLoad(tune, CDAudioSourceChannelSecond);
    second->setNumberOfLoops(2);
    second->play();
    // Two loops give three passes, so the sound ends near 3 * pass = 26460 frames, within 64.
    EXPECT_NEAR(renderPlayers(pass * 4).soundEnd(0), 3 * pass, 64);
    EXPECT_FALSE(second->isPlaying());
}

// A begun interruption asks once for deactivation, keeps the context current and suspends the
// device's output. A later play, even a failed one, ends the interruption through its notice.
TEST_F(ManagerTest, AnUnendedInterruptionIsHealedByTheNextPlay) {
    CDAudioManager* m = manager();
    // The device is kept so output can be rendered straight from it, apart from the players.
    ALCdevice* device = alcGetContextsDevice(m->soundEngine()->openALContext());
    ASSERT_NE(playEffect(), CDSoundNoSource);
    session()->lqBeginInterruption();
    EXPECT_TRUE(m->isInterrupted());
    EXPECT_EQ(session()->lqDeactivationRequests(), 1);
    EXPECT_EQ(alcGetCurrentContext(), m->soundEngine()->openALContext());
    EXPECT_TRUE(lqAudioOutputSuspended(device));
    // A peak below 1e-6 over 2000 frames shows the suspended device is silent.
    EXPECT_LT(render(device, 2000).peak(0), 1e-6);
    // The end never comes. The next play's notice ends the interruption, and the play is heard.
    EXPECT_NE(playEffect(), CDSoundNoSource);
    EXPECT_FALSE(m->isInterrupted());
    EXPECT_TRUE(session()->isActive());
    EXPECT_FALSE(lqAudioOutputSuspended(device));
    EXPECT_GT(render(device, 2000).rms(0), 0.05);

    // A context some other code took away is brought back by the failed play's notice.
    session()->lqBeginInterruption();
    // Clears the current context as code outside the manager could, so the next play fails with
    // CDSoundNoSource.
    alcMakeContextCurrent(nullptr);
    EXPECT_EQ(playEffect(), CDSoundNoSource);
    EXPECT_FALSE(m->isInterrupted());
    EXPECT_EQ(alcGetCurrentContext(), m->soundEngine()->openALContext());
    EXPECT_NE(playEffect(), CDSoundNoSource);
}

// A second beginInterruption changes nothing. An end without the should-resume flag leaves the
// manager interrupted with output suspended and asks for no activation, while an end with it
// resumes and reactivates.
TEST_F(ManagerTest, InterruptionsBeginOnceAndEndOnlyWhenAllowed) {
    CDAudioManager* m = manager();
    m->beginInterruption();
    m->beginInterruption();
    EXPECT_EQ(session()->lqDeactivationRequests(), 1);
    session()->lqEndInterruptionWithFlags(0);
    EXPECT_TRUE(m->isInterrupted());
    EXPECT_TRUE(m->soundEngine()->outputSuspended());
    EXPECT_EQ(session()->lqActivationRequests(), 0);
    session()->lqEndInterruptionWithFlags(AVAudioSessionInterruptionFlags_ShouldResume);
    EXPECT_FALSE(m->isInterrupted());
    EXPECT_FALSE(m->soundEngine()->outputSuspended());
    EXPECT_EQ(alcGetCurrentContext(), m->soundEngine()->openALContext());
    // Not interrupted any more, so this call asks for no activation and the count stays at one.
    m->endInterruption();  // not interrupted: nothing
    EXPECT_EQ(session()->lqActivationRequests(), 1);

    session()->lqBeginInterruption();
    // The plain end helper also ends the interruption, making the second activation request.
    session()->lqEndInterruption();
    EXPECT_FALSE(m->isInterrupted());
    EXPECT_EQ(session()->lqActivationRequests(), 2);
}

// Retries are timed on a virtual clock, so their waits cost no real time. With 3 failures there
// are 4 attempts and 1.5 s of waiting, three gaps of 0.5 s. With 25 failures attempts stop at 11
// after 5 s, and the session stays inactive.
TEST_F(ManagerTest, ReactivationRetriesHalfASecondApartWithoutRealWaiting) {
    VirtualClock clock;
    CDAudioManager* m = manager();
    struct Case {
        int failures, attempts;
        double waited;
        bool active;
    } cases[] = {{0, 1, 0.0, true}, {3, 4, 1.5, true}, {10, 11, 5.0, true}, {25, 11, 5.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.failures << " failures");
        session()->lqBeginInterruption();
        const int before = session()->lqActivationRequests();
        const double start = clock.hostTime();
        session()->lqFailNextActivations(c.failures);
        session()->lqEndInterruption();
        EXPECT_EQ(session()->lqActivationRequests() - before, c.attempts);
        EXPECT_NEAR(clock.hostTime() - start, c.waited, 1e-9);
        EXPECT_EQ(session()->isActive(), c.active);
        // The effects come back whether or not the session did.
        EXPECT_EQ(alcGetCurrentContext(), m->soundEngine()->openALContext());
        // Clears any unused failures so they do not carry into the next row.
        session()->lqFailNextActivations(0);
    }
}

// On resign the category becomes ambient and the music pauses at its position. On activation solo
// ambient returns and the music resumes from that point. The loaded but unplayed second channel
// stays stopped.
TEST_F(ManagerTest, StopAndResumeBringsBackOnlyWhatWasPlaying) {
    CDAudioManager* m = manager();
    m->setResignBehavior(CDResignBehaviorStopAndResume, true);
    m->playBackgroundMusic(music, true);
    m->audioSourceLoad(other, CDAudioSourceChannelSecond);
    // 11025 frames move the music off zero so the kept position means something.
    renderPlayers(11025);
    const double at = m->backgroundMusic()->audioSourcePlayer()->currentTime();

    post(UIApplicationWillResignActiveNotification);
    EXPECT_EQ(session()->category(), AVAudioSessionCategoryAmbient);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_NEAR(m->backgroundMusic()->audioSourcePlayer()->currentTime(), at, 0.01);

    post(UIApplicationDidBecomeActiveNotification);
    EXPECT_EQ(session()->category(), AVAudioSessionCategorySoloAmbient);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_FALSE(m->audioSourceForChannel(CDAudioSourceChannelSecond)->isPlaying());
    EXPECT_NEAR(m->backgroundMusic()->audioSourcePlayer()->currentTime(), at, 0.01);  // from where it stopped

    post(UIApplicationDidBecomeActiveNotification);  // not resigned: nothing
    // With plain Stop, resign stops the music and activation brings nothing back.
    m->setResignBehavior(CDResignBehaviorStop, true);
    post(UIApplicationWillResignActiveNotification);
    post(UIApplicationDidBecomeActiveNotification);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());

    m->playBackgroundMusic(music, true);
    // The terminate notice stops the music as well.
    post(UIApplicationWillTerminateNotification);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

// With auto handling off, the posted resign notice changes neither the music nor the category, but
// calling the handler directly does act.
TEST_F(ManagerTest, WithoutAutoHandlingTheApplicationNoticesAreIgnored) {
    CDAudioManager* m = manager();
    m->setResignBehavior(CDResignBehaviorStop, false);
    m->playBackgroundMusic(music, true);
    post(UIApplicationWillResignActiveNotification);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_EQ(session()->category(), AVAudioSessionCategorySoloAmbient);
    m->applicationWillResignActive();  // called directly it acts
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

// An interruption stops both channels. At its end the second channel resumes in both modes, but
// the music channel resumes only in the mode that allows music.
TEST_F(ManagerTest, TheMusicChannelResumesAfterAnInterruptionOnlyWhenMusicIsAllowed) {
    for (int mode : {CDAudioManagerModeEffectsOnly, CDAudioManagerModeEffectsPlusMusic}) {
        SCOPED_TRACE(mode);
        // end comes before configure so that the next sharedManager is built fresh in this loop's
        // mode.
        CDAudioManager::end();
        CDAudioManager::configure(mode);
        CDAudioManager* m = manager();
        CDLongAudioSource* second = m->audioSourceLoad(other, CDAudioSourceChannelSecond);
        m->backgroundMusic()->load(music);
        m->backgroundMusic()->play();
        second->play();
        session()->lqBeginInterruption();
        EXPECT_FALSE(m->isBackgroundMusicPlaying());
        EXPECT_FALSE(second->isPlaying());
        session()->lqEndInterruption();
        EXPECT_EQ(m->isBackgroundMusicPlaying(), mode == CDAudioManagerModeEffectsPlusMusic);
        EXPECT_TRUE(second->isPlaying());
    }
}

// end keeps the state at initialised and clears the session's delegate. An interruption sent
// afterwards therefore reaches no manager, and the next manager registers itself as delegate
// again.
TEST_F(ManagerTest, EndKeepsTheStateAndLeavesNoDanglingDelegate) {
    CDAudioManager* first = manager();
    CDAudioManager::end();
    EXPECT_EQ(CDAudioManager::sharedManagerState(), CDAudioManagerStateInitialised);
    EXPECT_EQ(session()->delegate(), nullptr);
    session()->lqBeginInterruption();  // reaches no freed manager
    session()->lqEndInterruption();
    CDAudioManager* second = manager();
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(session()->delegate(), static_cast<AVAudioSessionDelegate*>(second));
    (void)first;
}

// The default route reports unmuted, the two route states set next report muted, and a Headphone
// route reports unmuted again.
TEST_F(ManagerTest, TheRouteTellsWhetherTheDeviceIsMuted) {
    CDAudioManager* m = manager();
    EXPECT_FALSE(m->isDeviceMuted());
    session()->lqSetRoute("");
    EXPECT_TRUE(m->isDeviceMuted());
    session()->lqSetNoRoute();
    EXPECT_TRUE(m->isDeviceMuted());
    session()->lqSetRoute("Headphone");
    EXPECT_FALSE(m->isDeviceMuted());
}

namespace {

// Records that the initialised notice came and whether it came on the main thread. The fields are
// guarded by the mutex, and cv wakes the thread waiting for done.
struct StartWaiter : NSObject {
    std::mutex m;
    std::condition_variable cv;
    bool done = false, onMain = true;
    // onMain is written under the lock before notifying, so the waiter reads done and onMain as
    // one pair.
    void note(NSNotification*) {
        std::lock_guard<std::mutex> lock(m);
        done = true;
        onMain = NSThread::isMainThread();
        cv.notify_all();
    }
};

// Exits 0 when the asynchronous start behaves, else with the step that failed.
[[noreturn]] void asynchronousStart() {
    // Each exit code names the failed step. 2: not uninitialised at the start. 3: the state
    // unchanged after the call. 4: no notice within 30 s. 5: the notice on the main thread. 6: not
    // initialised afterwards. 7: the second call's mode in use. 8: the engine not functioning.
    NSAutoreleasePool pool;
    lqAudioSetOutput(lqAudioOutputKind::Loopback);
    Ref<StartWaiter> w = Ref<StartWaiter>::adopt(new StartWaiter());
    NSNotificationCenter::defaultCenter()->addObserver(w, lq_selector(StartWaiter, note), kCDN_AudioManagerInitialised,
                                                       nullptr);
    // Meaningful only in a process where no manager has been built yet.
    if (CDAudioManager::sharedManagerState() != CDAudioManagerStateUninitialised) std::exit(2);
    CDAudioManager::initAsynchronously(CDAudioManagerModeEffectsOnly);
    // initAsynchronously moves the state off uninitialised before it returns.
    if (CDAudioManager::sharedManagerState() == CDAudioManagerStateUninitialised) std::exit(3);
    CDAudioManager::initAsynchronously(CDAudioManagerModeMediaPlayback);  // ignored
    {
        std::unique_lock<std::mutex> lock(w->m);
        // The predicate covers spurious wakeups and a notice that came before the wait began.
        if (!w->cv.wait_for(lock, std::chrono::seconds(30), [&] { return w->done; })) std::exit(4);
    }
    // Joins the queue threads so the start's work is done before the state is read.
    NSOperationQueue::lqJoinAllQueueThreads();
    if (w->onMain) std::exit(5);
    if (CDAudioManager::sharedManagerState() != CDAudioManagerStateInitialised) std::exit(6);
    if (CDAudioManager::sharedManager()->mode() != CDAudioManagerModeEffectsOnly) std::exit(7);
    if (!CDAudioManager::sharedManager()->soundEngine()->functioning()) std::exit(8);
    NSNotificationCenter::defaultCenter()->removeObserver(w);
    CDAudioManager::end();
    std::exit(0);
}

}  // namespace

// In a fresh process: the manager's state leaves "uninitialised" only once.
TEST(ManagerStartup, AnAsynchronousStartPostsOnItsOwnThread) {
    // The threadsafe style re-runs the test binary for the child, giving a fresh process where the
    // shared manager was never built, unlike the processes the ManagerTest cases run in.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must exit 0; any other code is the failed step listed in asynchronousStart.
    EXPECT_EXIT(asynchronousStart(), testing::ExitedWithCode(0), "");
}
