// Held sound sources, interrupt target groups, the asynchronous loader and the
// faders.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/foundation/NSNotificationCenter.h"
#include "host/foundation/NSNumber.h"
#include "host/foundation/NSThread.h"
#include "sound/CDPropertyModifier.h"
#include "sound/CDSoundEngine.h"
#include "sound/CDSoundSource.h"
#include "sound_fixture.h"
#include "support/log_capture.h"

using namespace soundtest;

namespace {

// Each test gets its own engine with two loaded buffers, ids 0 and 1, and one held source bound to
// buffer 0. Every step asserts, so a test never runs on an engine without a working OpenAL
// context.
class SourceTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        engine = Ref<CDSoundEngine>::adopt(lqAllocInit<CDSoundEngine>([](CDSoundEngine* e) { return e->init(); }));
        ASSERT_TRUE(engine->functioning());
        // render() pulls mixed samples from this device, so the transport test can check what is
        // actually heard.
        device = alcGetContextsDevice(engine->openALContext());
        ASSERT_TRUE(engine->loadBuffer(0, toneWav("a.wav")));
        ASSERT_TRUE(engine->loadBuffer(1, toneWav("b.wav", 2, 11025)));
        {
            NSAutoreleasePool inner;  // the fixture's reference is the only one
            // Draining the inner pool at the end of this block releases the autoreleased
            // reference. The field is then the only owner, so clearing it frees the source, as
            // ItsSourceIsKeptFromPlaysUntilItIsFreed expects.
            source = engine->soundSourceForSound(0, 0);
        }
        ASSERT_TRUE(source);
    }
    void TearDown() override {
        // The source is let go before the engine that made it, and the base teardown runs last.
        source = nullptr;
        engine = nullptr;
        SoundTest::TearDown();
    }
    // Reads AL_GAIN straight from OpenAL rather than the source's stored gain, so tests can tell
    // the two apart. The -1 stays if the query writes nothing.
    ALfloat alGain() {
        ALfloat g = -1;
        alGetSourcef(source->sourceId(), AL_GAIN, &g);
        return g;
    }

    Ref<CDSoundEngine> engine;
    ALCdevice* device = nullptr;
    Ref<CDSoundSource> source;
};

// Records mute and enable as they come.
class Target : public NSObject, public CDAudioInterruptProtocol {
public:
    bool mute() const override { return mute_; }
    void setMute(bool m) override {
        mute_ = m;
        // Counts every setter call, whatever the value, so the group test can see that a repeated
        // setting reaches no target.
        ++calls;
    }
    bool enabled() const override { return enabled_; }
    void setEnabled(bool e) override {
        enabled_ = e;
        ++calls;
    }
    bool mute_ = false, enabled_ = false;
    int calls = 0;
};

// Waits for a notice posted on any thread.
class Waiter : public NSObject {
public:
    void note(NSNotification*) {
        std::lock_guard<std::mutex> lock(m);
        ++count;
        // Holds the thread of the latest notice, which is read after wait() returns.
        onMain = NSThread::isMainThread();
        cv.notify_all();
    }
    bool wait(int n) {
        std::unique_lock<std::mutex> lock(m);
        // The count is never reset, so successive batches wait for 1, 2, then 3. A 30 s timeout
        // returns false and fails the assert instead of hanging the run.
        return cv.wait_for(lock, std::chrono::seconds(30), [&] { return count >= n; });
    }
    std::mutex m;
    std::condition_variable cv;
    int count = 0;
    bool onMain = true;
};

// An engine that notes the loader's progress at each load.
class ProgressEngine : public CDSoundEngine {
public:
    bool loadBuffer(int soundId, const std::string& filePath) override {
        std::lock_guard<std::mutex> lock(m);
        // Records the progress seen just before each load. The mutex guards the vector because
        // loads run on the loader's thread.
        seen.push_back(asynchLoadProgress());
        return CDSoundEngine::loadBuffer(soundId, filePath);
    }
    std::mutex m;
    std::vector<float> seen;
};

}  // namespace

TEST_F(SourceTest, ASourceStartsNeutralAndTakesItsSettings) {
    EXPECT_FLOAT_EQ(source->pitch(), 1.0f);
    EXPECT_FLOAT_EQ(source->pan(), 0.0f);
    EXPECT_FLOAT_EQ(source->gain(), 1.0f);
    EXPECT_FALSE(source->looping());
    EXPECT_TRUE(source->enabled());
    EXPECT_FALSE(source->mute());
    EXPECT_EQ(source->soundId(), 0);
    // The fixture's a.wav lasts 1 s; b.wav, checked below, lasts 0.5 s.
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 1.0f);

    source->setPitch(1.5f);
    source->setPan(-1.0f);
    source->setGain(0.25f);
    source->setLooping(true);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    EXPECT_FLOAT_EQ(source->pan(), -1.0f);
    EXPECT_FLOAT_EQ(source->gain(), 0.25f);
    EXPECT_TRUE(source->looping());
    EXPECT_EQ(source->lastError(), AL_NO_ERROR);

    source->setSoundId(1);
    EXPECT_EQ(source->soundId(), 1);
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 0.5f);
    source->setSoundId(5000);  // no such buffer: nothing changes
    EXPECT_EQ(source->soundId(), 1);
}

TEST_F(SourceTest, TransportPlaysPausesRewindsAndIsHeard) {
    source->setLooping(true);
    ASSERT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    // 2000 rendered frames of the looping tone must reach an RMS above 0.1. After pause, 500
    // frames must peak below 1e-6.
    Render r = render(device, 2000);
    EXPECT_GT(r.rms(0), 0.1);
    EXPECT_TRUE(source->pause());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_LT(render(device, 500).peak(0), 1e-6);
    EXPECT_TRUE(source->rewind());
    EXPECT_TRUE(source->play());
    EXPECT_TRUE(source->stop());
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(SourceTest, GainSetWhileMutedHoldsUntilUnmute) {
    source->setMute(true);
    // Muting writes zero to OpenAL, while gain() keeps the requested value.
    EXPECT_EQ(alGain(), 0.0f);
    source->setGain(0.4f);
    EXPECT_FLOAT_EQ(source->gain(), 0.4f);
    // A gain set while muted is stored but not sent. Unmuting sends 0.4.
    EXPECT_EQ(alGain(), 0.0f);
    source->setMute(false);
    EXPECT_FLOAT_EQ(source->gain(), 0.4f);
    EXPECT_FLOAT_EQ(alGain(), 0.4f);
}

TEST_F(SourceTest, ADisabledSourceStopsAndRefusesToPlay) {
    source->setLooping(true);
    ASSERT_TRUE(source->play());
    // Disabling stops a playing source, and play() then returns false until it is enabled again.
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(source->play());
    source->setEnabled(true);
    EXPECT_TRUE(source->play());
}

TEST_F(SourceTest, ItsSourceIsKeptFromPlaysUntilItIsFreed) {
    const ALuint held = source->sourceId();
    // While the fixture holds the source, none of 40 engine plays may be handed its OpenAL source.
    for (int i = 0; i < 40; ++i) ASSERT_NE(engine->playSound(0, 0, 1, 0, 1, false), held);
    source = nullptr;
    bool taken = false;
    // Once freed, the same OpenAL source must come back to some play among the next 40.
    for (int i = 0; i < 40; ++i) taken |= engine->playSound(0, 0, 1, 0, 1, false) == held;
    EXPECT_TRUE(taken);
}

TEST(InterruptTargetGroup, PassesMuteAndEnableOnInOrder) {
    NSAutoreleasePool pool;
    auto* group = lqAllocInit<CDAudioInterruptTargetGroup>([](auto* g) { return g->init(); });
    Ref<Target> a = Ref<Target>::adopt(new Target()), b = Ref<Target>::adopt(new Target());
    group->addAudioInterruptTarget(a);
    EXPECT_TRUE(a->enabled_);  // the group's values on entry
    EXPECT_FALSE(a->mute_);
    group->addAudioInterruptTarget(b);
    group->setMute(true);
    EXPECT_TRUE(a->mute_ && b->mute_);
    int calls = a->calls;
    // Setting the same mute again must not call the targets, so their call counts stay unchanged.
    group->setMute(true);
    EXPECT_EQ(a->calls, calls);
    group->setEnabled(false);
    EXPECT_FALSE(a->enabled_ || b->enabled_);
    group->setMute(false);
    EXPECT_FALSE(a->mute_ || b->mute_);

    Ref<Target> late = Ref<Target>::adopt(new Target());
    late->enabled_ = true;
    group->addAudioInterruptTarget(late);
    // A target added later takes the group's current state. The group is disabled, so late's true
    // is overwritten with false.
    EXPECT_FALSE(late->enabled_);

    group->removeAudioInterruptTarget(a);
    group->setMute(true);
    EXPECT_FALSE(a->mute_);
    EXPECT_TRUE(b->mute_);
    Ref<NSObject> plain = Ref<NSObject>::adopt(new NSObject());
    group->addAudioInterruptTarget(plain);  // not a target: ignored
    // An object without the interrupt protocol is not retained, so its count stays at 1.
    EXPECT_EQ(plain->retainCount(), 1u);
    // The group was made with lqAllocInit and not adopted into a Ref, so it is released here by
    // hand.
    group->release();
}

TEST_F(SourceTest, AsynchronousLoadReportsProgressAndCompletesOnItsOwnThread) {
    auto* progress = new ProgressEngine();
    progress->init();
    Ref<ProgressEngine> loader = Ref<ProgressEngine>::adopt(progress);
    Ref<Waiter> waiter = Ref<Waiter>::adopt(new Waiter());
    NSNotificationCenter::defaultCenter()->addObserver(waiter, lq_selector(Waiter, note), kCDN_AsynchLoadComplete,
                                                       nullptr);

    NSMutableArray* requests = NSMutableArray::array();
    // The missing file sits second, to show that one failed request does not stop the ones after
    // it.
    const char* names[] = {"a.wav", "missing.wav", "b.wav", "a.wav"};
    for (int i = 0; i < 4; ++i) {
        auto* r = new CDBufferLoadRequest();
        r->init(10 + i, names[i]);
        requests->addObject(r);
        r->release();
    }
    loader->loadBuffersAsynchronously(requests);
    ASSERT_TRUE(waiter->wait(1));
    // The completion notice is posted off the main thread.
    EXPECT_FALSE(waiter->onMain);
    // One share per request processed, the missing file's included; 1.0 at the end.
    EXPECT_EQ(loader->seen, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
    // Four requests, each worth 1/4, read before each load: 0, 0.25, 0.5, 0.75. After the last one
    // the progress is 1.0.
    EXPECT_EQ(loader->asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(loader->validateBufferId(10));
    EXPECT_EQ(loader->bufferState(11), CDBufferStateFailed);  // and the loader went on
    EXPECT_TRUE(loader->validateBufferId(12));
    EXPECT_TRUE(loader->validateBufferId(13));

    // Nothing loaded: the progress still ends at 1.0, for a caller that polls
    // it; the entries and the log tell what failed.
    writeFile(dir.file("junk.wav"), std::vector<uint8_t>(300, 7));
    requests = NSMutableArray::array();
    const char* bad[] = {"missing.wav", "junk.wav"};
    for (int i = 0; i < 2; ++i) {
        auto* r = new CDBufferLoadRequest();
        r->init(20 + i, bad[i]);
        requests->addObject(r);
        r->release();
    }
    requests->addObject(NSNumber::numberWithInt(7));  // not a request: not loaded either
    {
        LogCapture log;
        loader->loadBuffersAsynchronously(requests);
        ASSERT_TRUE(waiter->wait(2));
        // The unusable file is logged exactly once, by its name.
        EXPECT_EQ(log.count("Resource cannot be used: junk.wav"), 1u);
    }
    // Only the two real requests reach loadBuffer, giving 4 + 2 = 6 entries. Yet seen[5] is 1/3,
    // not 1/2, so each share is taken over all three array entries, the NSNumber included.
    EXPECT_EQ(loader->seen.size(), 6u);
    EXPECT_EQ(loader->seen[5], 1.0f / 3.0f);
    EXPECT_EQ(loader->asynchLoadProgress(), 1.0f);
    EXPECT_EQ(loader->bufferState(20), CDBufferStateFailed);
    EXPECT_EQ(loader->bufferState(21), CDBufferStateFailed);

    loader->setAsynchLoadProgress(0.5f);
    // An empty list loads nothing but still posts the notice, since the wait below expects a
    // third. It also moves progress from 0.5 to 1.0.
    loader->loadBuffersAsynchronously(NSArray::array());
    ASSERT_TRUE(waiter->wait(3));
    EXPECT_EQ(loader->asynchLoadProgress(), 1.0f);
    NSNotificationCenter::defaultCenter()->removeObserver(waiter);
}

TEST_F(SourceTest, AnAsynchronousLoadTakesTheListAsItWasWhenAsked) {
    // An engine whose first load waits until the test lets it go on.
    class GatedEngine : public CDSoundEngine {
    public:
        // Signals that a load has begun, then blocks until the test sets open. The lock is dropped
        // before the real load runs.
        bool loadBuffer(int soundId, const std::string& filePath) override {
            {
                std::unique_lock<std::mutex> lock(m);
                started = true;
                cv.notify_all();
                cv.wait(lock, [&] { return open; });
            }
            return CDSoundEngine::loadBuffer(soundId, filePath);
        }
        std::mutex m;
        std::condition_variable cv;
        bool started = false, open = false;
    };
    auto* gated = new GatedEngine();
    gated->init();
    Ref<GatedEngine> loader = Ref<GatedEngine>::adopt(gated);
    Ref<Waiter> waiter = Ref<Waiter>::adopt(new Waiter());
    NSNotificationCenter::defaultCenter()->addObserver(waiter, lq_selector(Waiter, note), kCDN_AsynchLoadComplete,
                                                       nullptr);
    auto fill = [](NSMutableArray* requests, int firstId) {
        for (int i = 0; i < 2; ++i) {
            auto* r = new CDBufferLoadRequest();
            r->init(firstId + i, "a.wav");
            requests->addObject(r);
            r->release();
        }
    };
    // One array emptied and refilled for the next batch while the first runs.
    NSMutableArray* requests = NSMutableArray::array();
    fill(requests, 10);
    loader->loadBuffersAsynchronously(requests);
    {
        std::unique_lock<std::mutex> lock(loader->m);
        // Waiting for started ensures the loader is already working on the first batch before the
        // array is changed.
        ASSERT_TRUE(loader->cv.wait_for(lock, std::chrono::seconds(30), [&] { return loader->started; }));
    }
    // The same array is emptied and refilled with ids 20 and 21 while the first load is held at
    // the gate.
    requests->removeAllObjects();
    fill(requests, 20);
    {
        std::lock_guard<std::mutex> lock(loader->m);
        loader->open = true;
    }
    loader->cv.notify_all();
    ASSERT_TRUE(waiter->wait(1));
    EXPECT_TRUE(loader->validateBufferId(10));
    EXPECT_TRUE(loader->validateBufferId(11));
    // Ids 20 and 21 stay empty, and only 10 and 11 load, so the loader worked from the list as it
    // was when loadBuffersAsynchronously was called.
    EXPECT_EQ(loader->bufferState(20), CDBufferStateEmpty);
    EXPECT_EQ(loader->bufferState(21), CDBufferStateEmpty);
    EXPECT_EQ(loader->asynchLoadProgress(), 1.0f);
    NSNotificationCenter::defaultCenter()->removeObserver(waiter);
}

// A zero tolerance means an exact match. Linear from 2 to 4 at t = -0.5 gives 2 + 2 × (-0.5) = 1,
// with no clamping. The S-curve at 0.25 expects 0.15625, which equals 3t² - 2t³ there. The S-curve
// from 3 to 5 at t = 2 expects the end value, 5.
TEST(FloatInterpolator, FollowsEachCurve) {
    NSAutoreleasePool pool;
    struct Case {
        int type;
        float start, end, t, value, tolerance;
    } cases[] = {
        {CDInterpolationLinear, 0, 1, 0.5f, 0.5f, 0},
        {CDInterpolationLinear, 2, 4, -0.5f, 1.0f, 0},  // not clamped
        {CDInterpolationSCurve, 0, 1, 0.25f, 0.15625f, 0},
        {CDInterpolationSCurve, 1, 0, 0.5f, 0.5f, 0},
        {CDInterpolationExponential, 0, 1, 0.0f, 0.0f, 0},
        {CDInterpolationExponential, 0, 1, 0.5f, 0.03025f, 1e-6f},
        {CDInterpolationExponential, 1, 0, 0.5f, 0.03125f, 1e-6f},
        {CDInterpolationExponential, 0, 1, 1.0f, 1.0f, 0},
        {7, 0, 1, 0.5f, 0.0f, 0},
        {7, 0, 1, 1.0f, 1.0f, 0},
        {CDInterpolationSCurve, 3, 5, 2.0f, 5.0f, 0},
    };
    for (const Case& c : cases) {
        auto* f = lqCreate<CDFloatInterpolator>([&](auto* i) { return i->init(c.type, c.start, c.end); });
        // The failure message names the case's type, range and t.
        EXPECT_NEAR(f->interpolate(c.t), c.value, c.tolerance)
            << c.type << " " << c.start << "->" << c.end << " at " << c.t;
    }
}

TEST_F(SourceTest, FadersDriveTheirPropertyAndStopTheTargetAtTheEnd) {
    source->setLooping(true);
    ASSERT_TRUE(source->play());
    auto* fader =
        lqCreate<CDSoundSourceFader>([&](auto* m) { return m->init(source.get(), CDInterpolationLinear, 1.0f, 0.2f); });
    fader->setStopTargetWhenComplete(true);
    // Linear from 1.0 to 0.2 at t = 0.5 gives 1 + (0.2 - 1) × 0.5 = 0.6, and the source keeps
    // playing.
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(source->gain(), 0.6f);
    EXPECT_TRUE(source->isPlaying());
    fader->modify(1.2f);
    // At t = 1.2 the gain is the end value 0.2, not the unclamped 0.04. With
    // stopTargetWhenComplete set, the source has also stopped.
    EXPECT_FLOAT_EQ(source->gain(), 0.2f);
    EXPECT_FALSE(source->isPlaying());
    // A changed end value takes effect on the next modify: t = 1.0 gives 0.8. Later checks rely on
    // this gain.
    fader->setEndValue(0.8f);
    EXPECT_FLOAT_EQ(fader->endValue(), 0.8f);
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(source->gain(), 0.8f);
    EXPECT_EQ(fader->_allowableType(), typeid(CDSoundSource));

    auto* panner =
        lqCreate<CDSoundSourcePanner>([&](auto* m) { return m->init(source.get(), CDInterpolationLinear, -1, 1); });
    panner->modify(0.75f);
    // The pan runs from -1 to 1, so at 0.75 it is -1 + 2 × 0.75 = 0.5.
    EXPECT_FLOAT_EQ(source->pan(), 0.5f);
    auto* bender =
        lqCreate<CDSoundSourcePitchBender>([&](auto* m) { return m->init(source.get(), CDInterpolationSCurve, 1, 2); });
    bender->modify(0.25f);
    // The S-curve from 1 to 2 at 0.25 gives 1 + 0.15625. The bender reads the same value back as
    // its target property.
    EXPECT_FLOAT_EQ(source->pitch(), 1.15625f);
    EXPECT_FLOAT_EQ(bender->_getTargetProperty(), 1.15625f);

    engine->playSound(0, 0, 1, 0, 1, true);
    auto* master =
        lqCreate<CDSoundEngineFader>([&](auto* m) { return m->init(engine.get(), CDInterpolationLinear, 1, 0); });
    master->setStopTargetWhenComplete(true);
    // The engine fader drives master gain from 1 to 0, so at 0.5 it is 0.5.
    master->modify(0.5f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    master->modify(1.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.0f);
    // After the master fader ends with stopping set, every source the engine owns, the looping one
    // started above included, must be out of AL_PLAYING.
    for (int i = 0; i < engine->sourceTotal(); ++i) {
        ALint state = 0;
        alGetSourcei(engine->_sourceAt(i).alSourceName, AL_SOURCE_STATE, &state);
        EXPECT_NE(state, AL_PLAYING);
    }

    // A fader given the wrong kind of target leaves it alone.
    auto* wrong =
        lqCreate<CDLongAudioSourceFader>([&](auto* m) { return m->init(source.get(), CDInterpolationLinear, 0, 1); });
    wrong->setStopTargetWhenComplete(true);
    wrong->modify(2.0f);
    // This fader reads 0 from a target of the wrong type and writes nothing, so the source keeps
    // the 0.8 set earlier.
    EXPECT_FLOAT_EQ(wrong->_getTargetProperty(), 0.0f);
    EXPECT_FLOAT_EQ(source->gain(), 0.8f);
}
