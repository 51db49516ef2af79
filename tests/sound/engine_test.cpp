// The effect engine on a loopback device: start-up, the buffer table, source
// choice, groups, gain and mute, and what a play really sounds like.
#include <atomic>
#include <climits>
#include <set>
#include <thread>

#include "host/foundation/NSNotificationCenter.h"
#include "host/foundation/NSNumber.h"
#include "sound/CDSoundEngine.h"
#include "sound/CDSoundSource.h"
#include "sound_fixture.h"
#include "support/log_capture.h"

using namespace soundtest;

namespace {

// The sample rate of every buffer these tests load, so a one-second tone is kRate frames; the
// pitch test's own comment puts the device at 44100 Hz, twice this rate.
constexpr int kRate = 22050;

// A tone as 16-bit PCM.
std::vector<int16_t> tonePCM(int frames, int channels = 1, double freq = 441, double amp = 0.5) {
    // Samples are interleaved, with every channel of a frame before the next frame, so the vector
    // holds frames times channels values; each value of tone() is scaled by 32767 and rounded to
    // the nearest integer.
    std::vector<int16_t> v;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) v.push_back(int16_t(std::lround(32767 * tone(f, c, kRate, freq, amp))));
    return v;
}

// Counts the notifications posted to it; the count is atomic so it can be read and bumped from
// different threads.
class Counter : public NSObject {
public:
    std::atomic<int> count{0};
    void note(NSNotification*) { ++count; }
};

class EngineTest : public SoundTest {
protected:
    // Each test gets a fresh engine, and it stops at once if the engine failed to start, since
    // every later check needs working sources.
    void SetUp() override {
        SoundTest::SetUp();
        engine = Ref<CDSoundEngine>::adopt(lqAllocInit<CDSoundEngine>([](CDSoundEngine* e) { return e->init(); }));
        ASSERT_TRUE(engine->functioning());
        // The device is taken from the engine's own context so that render() mixes exactly what
        // this engine plays.
        device = alcGetContextsDevice(engine->openALContext());
        pcm = tonePCM(kRate);  // one second
    }
    void TearDown() override {
        // The engine is released before the base teardown runs, so its context and sources are
        // gone before the shared setup is undone.
        engine = nullptr;
        SoundTest::TearDown();
    }

    // The byte length is the sample count times two for 16-bit data; for example, 1000 stereo
    // frames give 2000 samples and 4000 bytes, which is the size the load test expects.
    bool load(int id, int frames = kRate, int channels = 1) {
        std::vector<int16_t> data = tonePCM(frames, channels);
        return engine->loadBufferFromData(id, data.data(), channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                                          ALsizei(data.size() * 2), kRate);
    }
    // Takes its arguments in a different order from playSound: looping comes third here but last
    // in the engine call, so defaults can be left off from the end.
    ALuint play(int id = 0, int group = 0, bool loop = false, float pitch = 1, float pan = 0, float gain = 1) {
        return engine->playSound(id, group, pitch, pan, gain, loop);
    }
    ALuint sourceName(int index) const { return engine->_sourceAt(index).alSourceName; }
    // A linear search over the engine's sources; it returns -1 when the name belongs to none of
    // them.
    int indexOf(ALuint name) const {
        for (int i = 0; i < engine->sourceTotal(); ++i)
            if (sourceName(i) == name) return i;
        return -1;
    }
    // Asks OpenAL directly rather than the engine; if the query fails, the 0 set before it is what
    // comes back.
    ALint state(ALuint source) const {
        ALint s = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &s);
        return s;
    }
    // Returns the buffer name OpenAL has bound, 0 when none is bound, and -1 only if the query
    // itself fails.
    ALint bound(ALuint source) const {
        ALint b = -1;
        alGetSourcei(source, AL_BUFFER, &b);
        return b;
    }
    // A one-second tone of that frequency into the id.
    bool loadTone(int id, double freq) {
        std::vector<int16_t> data = tonePCM(kRate, 1, freq);
        return engine->loadBufferFromData(id, data.data(), AL_FORMAT_MONO16, ALsizei(data.size() * 2), kRate);
    }
    // The frequency heard over the next tenth of a second.
    double heardHz() { return render(device, 4410).upCrossings(0) * 10.0; }

    Ref<CDSoundEngine> engine;
    ALCdevice* device = nullptr;
    std::vector<int16_t> pcm;
};

}  // namespace

// A fresh engine has its full set of sources in a single group that holds them all, an empty
// buffer table of the starting size, a master gain of one, and its context made current.
TEST_F(EngineTest, StartsWithSourcesBuffersAndOneGroup) {
    EXPECT_EQ(engine->sourceTotal(), CDSourceLimit);
    EXPECT_EQ(engine->bufferTotal(), CDBuffersStart);
    EXPECT_EQ(engine->sourceGroupTotal(), 1u);
    EXPECT_EQ(engine->_sourceGroupAt(0)->slotCount, CDSourceLimit);
    EXPECT_TRUE(engine->enabled());
    EXPECT_FALSE(engine->mute());
    EXPECT_TRUE(engine->getGainWorks());
    EXPECT_EQ(alcGetCurrentContext(), engine->openALContext());
    for (int i = 0; i < CDBuffersStart; ++i) ASSERT_EQ(engine->bufferState(i), CDBufferStateEmpty) << i;
    EXPECT_FLOAT_EQ(engine->masterGain(), 1.0f);
}

// Each case lists ids to load and the table size expected afterwards; id 100 needs 101 entries,
// and the next multiple of sixteen is 112, while id 63 fits the starting 64 and grows nothing.
TEST_F(EngineTest, TheBufferTableGrowsInStepsOfSixteenToHoldTheId) {
    struct Case {
        std::vector<int> loads;
        int total;
    } cases[] = {{{64}, 80}, {{64, 80}, 96}, {{80}, 96}, {{100}, 112}, {{63}, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "last id " << c.loads.back());
        // A new engine for each case, so growth from an earlier case cannot carry over into the
        // next.
        engine = Ref<CDSoundEngine>::adopt(lqAllocInit<CDSoundEngine>([](CDSoundEngine* e) { return e->init(); }));
        for (int id : c.loads) ASSERT_TRUE(load(id, 100));
        EXPECT_EQ(engine->bufferTotal(), c.total);
        EXPECT_TRUE(engine->validateBufferId(c.loads.back()));
        // The last entry is loaded only when the id is that entry, as in the {63} case; otherwise
        // the entries added by growth stay empty.
        EXPECT_EQ(engine->bufferState(c.total - 1),
                  c.loads.back() == c.total - 1 ? CDBufferStateLoaded : CDBufferStateEmpty);
        // A play of the newly loaded id must find its buffer in the grown table.
        EXPECT_NE(play(c.loads.back()), CDSoundMuted);
    }
}

TEST_F(EngineTest, IdsPastTheTablesLimitAreRefusedAndLeaveItAlone) {
    toneWav("a.wav", 1, 500);
    const std::vector<int16_t> data = tonePCM(500);
    // Each way a load reaches the table; the asynchronous one answers through the entry's state.
    const std::function<bool(int)> ways[] = {
        [&](int id) {
            return engine->loadBufferFromData(id, const_cast<int16_t*>(data.data()), AL_FORMAT_MONO16, 1000, kRate);
        },
        [&](int id) { return engine->loadBuffer(id, "a.wav"); },
        [&](int id) {
            // The local reference is released once the request sits in the array, leaving the
            // array to keep it alive.
            auto* r = new CDBufferLoadRequest();
            r->init(id, "a.wav");
            NSMutableArray* requests = NSMutableArray::array();
            requests->addObject(r);
            r->release();
            engine->loadBuffersAsynchronously(requests);
            // All queue threads are joined so the asynchronous load has finished before the
            // entry's state is read.
            NSOperationQueue::lqJoinAllQueueThreads();
            return engine->validateBufferId(id);
        },
    };
    // The ids near INT_MAX are where rounding up to the next multiple of sixteen would overflow an
    // int; CDBuffersLimit is the first id past the limit, and the negative ids are refused
    // outright.
    const int refused[] = {INT_MAX, INT_MAX - 15, INT_MAX - 16, CDBuffersLimit, -1, INT_MIN};
    for (size_t way = 0; way < std::size(ways); ++way) {
        SCOPED_TRACE(testing::Message() << "way " << way);
        engine = Ref<CDSoundEngine>::adopt(lqAllocInit<CDSoundEngine>([](CDSoundEngine* e) { return e->init(); }));
        ASSERT_TRUE(load(5));
        for (int id : refused) {
            SCOPED_TRACE(testing::Message() << "id " << id);
            LogCapture log;
            EXPECT_FALSE(ways[way](id));
            EXPECT_EQ(engine->bufferTotal(), CDBuffersStart);
            EXPECT_EQ(engine->bufferState(id), -1);
            // Only non-negative ids that are too large log a message about the limit; negative ids
            // are refused without one.
            EXPECT_EQ(log.count("limit"), id < 0 ? 0u : 1u);
            // Buffer 5, loaded before the loop, must be unchanged: kRate frames of 16-bit mono, or
            // 44100 bytes.
            EXPECT_EQ(engine->bufferSizeInBytes(5), kRate * 2);
            EXPECT_NE(play(5), CDSoundMuted);
        }
        // Up to the limit the table grows; past it nothing changes again.
        EXPECT_TRUE(ways[way](CDBuffersLimit - 1));
        EXPECT_EQ(engine->bufferTotal(), CDBuffersLimit);
        EXPECT_TRUE(engine->validateBufferId(CDBuffersLimit - 1));
        EXPECT_FALSE(ways[way](CDBuffersLimit));
        EXPECT_EQ(engine->bufferTotal(), CDBuffersLimit);
        EXPECT_NE(play(CDBuffersLimit - 1), CDSoundMuted);
    }
}

TEST_F(EngineTest, LoadsRecordSizeRateAndFailures) {
    // 1000 stereo frames at two bytes per sample give 4000 bytes, and the rate given at load is
    // recorded as it was passed.
    ASSERT_TRUE(load(3, 1000, 2));
    EXPECT_EQ(engine->bufferState(3), CDBufferStateLoaded);
    EXPECT_EQ(engine->bufferSizeInBytes(3), 4000);
    EXPECT_EQ(engine->bufferFrequencyInHertz(3), kRate);

    // Null data with zero length fails, and the entry is marked failed rather than left empty.
    EXPECT_FALSE(engine->loadBufferFromData(4, nullptr, AL_FORMAT_MONO16, 0, kRate));
    EXPECT_EQ(engine->bufferState(4), CDBufferStateFailed);
    EXPECT_FALSE(engine->loadBufferFromData(-1, pcm.data(), AL_FORMAT_MONO16, 100, kRate));

    // OpenAL refuses half a frame of 16-bit stereo.
    EXPECT_FALSE(engine->loadBufferFromData(5, pcm.data(), AL_FORMAT_STEREO16, 6, kRate));
    EXPECT_EQ(engine->bufferState(5), CDBufferStateFailed);
    EXPECT_NE(engine->lastErrorCode(), AL_NO_ERROR);
    // A failed entry cannot be played, so the play comes back muted.
    EXPECT_EQ(play(5), CDSoundMuted);
    // A failed entry can be loaded again.
    EXPECT_TRUE(load(5));
    EXPECT_EQ(engine->lastErrorCode(), AL_NO_ERROR);

    EXPECT_FALSE(engine->loadBuffer(6, "absent.wav"));
    EXPECT_EQ(engine->bufferState(6), CDBufferStateFailed);
    EXPECT_TRUE(engine->loadBuffer(7, toneWav("ok.wav")));
    // The rate is read from the WAV file that toneWav writes.
    EXPECT_EQ(engine->bufferFrequencyInHertz(7), 22050);
}

// The same 44100 bytes at 44100 Hz last 1 s as 8-bit mono (one byte per frame), 0.5 s as 16-bit
// mono or 8-bit stereo (two bytes), and 0.25 s as 16-bit stereo (four bytes).
TEST_F(EngineTest, DurationFollowsFormatSizeAndRate) {
    // 0x80 is the midpoint of unsigned 8-bit PCM, so the data is silence in the 8-bit formats.
    std::vector<uint8_t> bytes(44100, 0x80);
    struct Case {
        ALenum format;
        float seconds;
    } cases[] = {
        {AL_FORMAT_MONO8, 1.0f}, {AL_FORMAT_MONO16, 0.5f}, {AL_FORMAT_STEREO8, 0.5f}, {AL_FORMAT_STEREO16, 0.25f}};
    for (const Case& c : cases) {
        // Id 1 is reloaded in every case, so each duration comes from the latest load only.
        ASSERT_TRUE(engine->loadBufferFromData(1, bytes.data(), c.format, 44100, 44100));
        EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(1), c.seconds) << std::hex << c.format;
    }
    // An empty entry, a negative id and an id past the table all report -1 instead of a duration.
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(2), -1.0f);  // empty
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(-1), -1.0f);
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(5000), -1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(2), -1);
    EXPECT_EQ(engine->bufferFrequencyInHertz(2), -1);
}

TEST_F(EngineTest, ReloadingAnIdDetachesItsOldBufferFromEverySource) {
    ASSERT_TRUE(load(0));
    // Two looping plays of the same id, so that two sources hold its buffer.
    ALuint a = play(0, 0, true), b = play(0, 0, true);
    ASSERT_EQ(state(a), AL_PLAYING);
    ALuint oldBuffer = engine->_sourceAt(indexOf(a)).attachedBuffer;
    ASSERT_NE(oldBuffer, 0u);

    // Reloading with 500 mono frames gives 1000 bytes, which is checked below.
    ASSERT_TRUE(load(0, 500));
    for (ALuint s : {a, b}) {
        // Both sources are stopped and unbound, both in the engine's record and in OpenAL.
        EXPECT_EQ(state(s), AL_STOPPED);
        EXPECT_EQ(engine->_sourceAt(indexOf(s)).attachedBuffer, 0u);
        ALint bound = -1;
        alGetSourcei(s, AL_BUFFER, &bound);
        EXPECT_EQ(bound, 0);
    }
    EXPECT_EQ(engine->bufferSizeInBytes(0), 1000);

    EXPECT_TRUE(engine->unloadBuffer(0));
    EXPECT_EQ(engine->bufferState(0), CDBufferStateEmpty);
    // An unloaded entry is empty again, so a play of it comes back muted.
    EXPECT_EQ(play(0), CDSoundMuted);
    EXPECT_FALSE(engine->unloadBuffer(-1));
    // 64 is past the starting table, and -1 is negative, so both unloads fail.
    EXPECT_FALSE(engine->unloadBuffer(64));
}

// Sound 0 is 441 Hz and sound 1 882 Hz. OpenAL binds no buffer to a paused
// source and gives no sign of it but an error: a source left paused must be
// stopped before it takes a new sound, however it is reached.
TEST_F(EngineTest, ASourceLeftPausedTakesTheNewSound) {
    ASSERT_TRUE(loadTone(0, 441));
    ASSERT_TRUE(loadTone(1, 882));
    const int sizes[] = {1, 31};  // group 0 is source 0 alone
    engine->defineSourceGroups(sizes, 2);
    // A held source on source 0, heard and paused part-way.
    auto pausedHeld = [&] {
        CDSoundSource* s = engine->soundSourceForSound(0, 0);
        EXPECT_TRUE(s && s->play());
        EXPECT_NEAR(heardHz(), 441, 20);
        EXPECT_TRUE(s && s->pause());
        return s;
    };
    struct Way {
        const char* what;
        std::function<bool()> playNew;  // plays sound 1 on source 0
    } ways[] = {
        {"a play takes the source let go",
         [&] {
             {
                 // When this pool ends, the held source is let go while still paused, and source 0
                 // is left in that state.
                 NSAutoreleasePool inner;
                 pausedHeld();
             }
             // Group 0 has only source 0, so the play must land on it.
             return play(1, 0) == sourceName(0);
         }},
        {"a new held source takes it",
         [&] {
             {
                 NSAutoreleasePool inner;
                 pausedHeld();
             }
             NSAutoreleasePool inner;
             // A new held source for sound 1 in group 0 can only be source 0 again.
             CDSoundSource* s = engine->soundSourceForSound(1, 0);
             return s && s->play();
         }},
        {"the held source is given sound 1",
         [&] {
             NSAutoreleasePool inner;
             CDSoundSource* s = pausedHeld();
             // Changing the sound on the paused held source must stop it first, which the next
             // check confirms.
             s->setSoundId(1);
             EXPECT_EQ(s->soundId(), 1);
             EXPECT_EQ(state(sourceName(0)), AL_STOPPED);
             return s->play();
         }},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        ASSERT_TRUE(w.playNew());
        EXPECT_NEAR(heardHz(), 882, 20);
        // What OpenAL has bound must match the buffer the engine records as attached to source 0.
        EXPECT_EQ(bound(sourceName(0)), ALint(engine->_sourceAt(0).attachedBuffer));
        // Sound 0 is held by nothing now: it unloads, and good data loads there again.
        EXPECT_TRUE(engine->unloadBuffer(0));
        EXPECT_EQ(engine->bufferState(0), CDBufferStateEmpty);
        ASSERT_TRUE(loadTone(0, 441));
        // Everything is stopped so that source 0 is idle before the next way pauses it again.
        engine->stopAllSounds();
    }
}

TEST_F(EngineTest, UnloadingDetachesTheBufferFromHeldSourcesToo) {
    ASSERT_TRUE(loadTone(0, 441));
    NSAutoreleasePool inner;
    CDSoundSource* playing = engine->soundSourceForSound(0, 0);
    CDSoundSource* paused = engine->soundSourceForSound(0, 0);
    ASSERT_TRUE(playing && paused);
    ASSERT_TRUE(playing->play() && paused->play());
    // Rendering moves playback forward, so the pause happens part-way into the sound.
    render(device, 1000);
    ASSERT_TRUE(paused->pause());
    EXPECT_TRUE(engine->unloadBuffer(0));
    for (CDSoundSource* s : {playing, paused}) {
        EXPECT_EQ(state(s->sourceId()), AL_STOPPED);
        EXPECT_EQ(bound(s->sourceId()), 0);
        EXPECT_EQ(engine->_sourceAt(s->sourceIndex()).attachedBuffer, 0u);
    }
    // After the unload, neither source contributes anything to the mix.
    EXPECT_LT(render(device, 1000).peak(0), 1e-6);
}

// A held source bound to an id (loaded or not yet) follows a load into it.
TEST_F(EngineTest, ALoadIntoAnIdAHeldSourceIsBoundToReachesThatSource) {
    toneWav("high.wav", 1, kRate, 882);
    struct Way {
        const char* what;
        bool loadedFirst;  // the id held 441 Hz before the load
        bool fromFile;
    } ways[] = {{"an empty id, from data", false, false},
                {"an empty id, from a file", false, true},
                {"a loaded id, from data", true, false},
                {"a loaded id, from a file", true, true}};
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        NSAutoreleasePool inner;
        const int id = 10;
        // When the id is loaded first, the source is bound to a 441 Hz buffer; otherwise it is
        // held against an id that is still empty.
        if (w.loadedFirst) {
            ASSERT_TRUE(loadTone(id, 441));
        }
        CDSoundSource* s = engine->soundSourceForSound(id, 0);
        ASSERT_NE(s, nullptr);
        if (w.loadedFirst) {
            ASSERT_TRUE(s->play());
            // Rendering makes sure the source is actually playing when the load arrives.
            render(device, 1000);
        }
        EXPECT_TRUE(w.fromFile ? engine->loadBuffer(id, "high.wav") : loadTone(id, 882));
        EXPECT_EQ(engine->lastErrorCode(), AL_NO_ERROR);
        EXPECT_EQ(engine->bufferState(id), CDBufferStateLoaded);
        // The load stopped the source, but the source keeps its sound id, so a plain play reaches
        // the new data.
        EXPECT_FALSE(s->isPlaying());
        EXPECT_EQ(s->soundId(), id);
        ASSERT_TRUE(s->play());
        EXPECT_NEAR(heardHz(), 882, 20);
        s->stop();
        // Unloading the id means the next way starts with it empty again.
        EXPECT_TRUE(engine->unloadBuffer(id));
    }
}

// 33 looping plays across the 32 sources of group 0: play i gets source i, and play 33 wraps back
// to source 0, cutting off its loop and restarting it.
TEST_F(EngineTest, PlaysRotateThroughTheGroupCuttingOffTheOldest) {
    ASSERT_TRUE(load(0));
    std::vector<ALuint> got;
    for (int i = 0; i < 33; ++i) got.push_back(play(0, 0, true));
    for (int i = 0; i < 32; ++i) EXPECT_EQ(got[size_t(i)], sourceName(i)) << i;
    EXPECT_EQ(got[32], sourceName(0));
    EXPECT_EQ(state(sourceName(0)), AL_PLAYING);  // restarted on the 33rd play
    for (int i = 0; i < 32; ++i) EXPECT_EQ(state(sourceName(i)), AL_PLAYING);
}

// With all 32 sources looping, a non-interruptible group has no free source: the play returns
// CDSoundNoSource and the group's next slot stays where it was.
TEST_F(EngineTest, ANonInterruptibleGroupSkipsPlayingSources) {
    ASSERT_TRUE(load(0));
    engine->setSourceGroupNonInterruptible(0, true);
    for (int i = 0; i < 32; ++i) ASSERT_EQ(play(0, 0, true), sourceName(i));
    const int next = engine->_sourceGroupAt(0)->nextSlot;
    EXPECT_EQ(play(0), CDSoundNoSource);
    EXPECT_EQ(engine->_sourceGroupAt(0)->nextSlot, next);
    // Stopping one source makes it the only one free, so the next play must land on it.
    engine->stopSound(sourceName(7));
    EXPECT_EQ(play(0), sourceName(7));
}

// 70 plays go round the 32 slots more than twice without ever taking the held source; once its
// reference is gone at the end of the block, 40 plays cover every slot and take it.
TEST_F(EngineTest, ALockedSlotIsNeverTakenUntilItsSourceGoes) {
    ASSERT_TRUE(load(0));
    ALuint held;
    {
        NSAutoreleasePool inner;
        Ref<CDSoundSource> source = engine->soundSourceForSound(0, 0);
        ASSERT_TRUE(source);
        held = source->sourceId();
        for (int i = 0; i < 70; ++i) ASSERT_NE(play(0), held);
    }
    bool taken = false;
    for (int i = 0; i < 40; ++i) taken |= play(0) == held;
    EXPECT_TRUE(taken);
}

// A held source has one owner, whatever groups are defined while it is held.
TEST_F(EngineTest, AHeldSourceStaysLockedAcrossARedefinitionOfTheGroups) {
    ASSERT_TRUE(load(0));
    auto hold = [&] {
        NSAutoreleasePool inner;  // the caller's reference is the only one
        return Ref<CDSoundSource>(engine->soundSourceForSound(0, 0));
    };
    Ref<CDSoundSource> held = hold();
    ASSERT_TRUE(held);
    // Group 0 starts at index 0 with its next slot there too, so the first held source is source
    // 0.
    ASSERT_EQ(held->sourceIndex(), 0);
    const int none[] = {0};
    const int four[] = {4};
    // The layouts are four sources, then none, then four again; when group 0 is empty the play
    // returns CDSoundNoSource, which also differs from the held name, and 12 plays go three times
    // round four slots.
    for (const int* sizes : {four, none, four}) {
        SCOPED_TRACE(sizes[0]);
        engine->defineSourceGroups(sizes, 1);
        for (int i = 0; i < 12; ++i) EXPECT_NE(play(0), held->sourceId());
    }
    // Three more of the four slots can be held, not a fourth.
    std::vector<Ref<CDSoundSource>> others;
    for (int i = 0; i < 3; ++i) {
        others.push_back(hold());
        ASSERT_TRUE(others.back());
        EXPECT_NE(others.back()->sourceId(), held->sourceId());
    }
    EXPECT_EQ(hold(), nullptr);
    EXPECT_EQ(play(0), CDSoundNoSource);
    // Another owner letting go frees its own slot only.
    const ALuint freed = others.back()->sourceId();
    others.pop_back();
    // Only the freed slot is available, so each of the four plays lands on it.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(play(0), freed);
    // Releasing the first held source frees source 0, which one of four plays must then take.
    held = nullptr;
    bool taken = false;
    for (int i = 0; i < 4; ++i) taken |= play(0) == sourceName(0);
    EXPECT_TRUE(taken);
}

// A source held in each group, each at another slot of its group, through
// redefinitions that move it to another group and another slot: every group
// plays on all its other sources and never on a held one.
TEST_F(EngineTest, HeldSourcesInEveryGroupStayLockedAcrossRedefinitions) {
    ASSERT_TRUE(load(0));
    const std::vector<int> first = {2, 4, 6, 8, 12};
    engine->defineSourceGroups(first.data(), int(first.size()));
    std::vector<Ref<CDSoundSource>> held;
    std::set<int> heldIndexes;
    for (int g = 0; g < int(first.size()); ++g) {
        // g plays move the group's next slot to g, so the source held next sits at slot g of group
        // g.
        for (int i = 0; i < g; ++i) ASSERT_NE(play(0, g), CDSoundNoSource);  // the next slot is slot g
        NSAutoreleasePool inner;
        held.push_back(Ref<CDSoundSource>(engine->soundSourceForSound(0, g)));
        ASSERT_TRUE(held.back());
        heldIndexes.insert(int(held.back()->sourceIndex()));
    }
    // Group starts under {2, 4, 6, 8, 12} are 0, 2, 6, 12 and 20; adding the slot g gives indexes
    // 0, 3, 8, 15 and 24.
    EXPECT_EQ(heldIndexes, (std::set<int>{0, 3, 8, 15, 24}));

    // Each layout's groups (defined anew, or as they stand): the sources each
    // takes over many plays, against its run less the held ones.
    auto check = [&](const std::vector<int>& sizes, bool define = true) {
        SCOPED_TRACE(testing::PrintToString(sizes) + (define ? " defined" : " as they stand"));
        if (define) engine->defineSourceGroups(sizes.data(), int(sizes.size()));
        int start = 0;
        for (int g = 0; g < int(sizes.size()); ++g) {
            std::set<int> expected, used;
            // A group's expected sources are its run of indexes, cut at the number of sources
            // made, less any held index.
            for (int i = start; i < start + sizes[size_t(g)] && i < engine->sourceTotal(); ++i)
                if (!heldIndexes.count(i)) expected.insert(i);
            // Three plays per slot are enough to reach every free source; plays that find no
            // source are left out of the set.
            for (int i = 0; i < 3 * sizes[size_t(g)]; ++i) {
                const ALuint s = play(0, g);
                if (s != CDSoundNoSource) used.insert(indexOf(s));
            }
            EXPECT_EQ(used, expected) << "group " << g;
            start += sizes[size_t(g)];
        }
    };
    const std::vector<std::vector<int>> layouts = {
        first, {2, 4}, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, {4, 4, 4, 4, 4, 4, 4, 4}, {32}, {16, 16}, {5, 6}, {1, 7, 9, 15}};
    // The layout already in place is checked first, without being defined again.
    check(first, false);
    for (const std::vector<int>& sizes : layouts) check(sizes);

    // Let go one by one: each freed source is taken again in whatever group holds
    // it, at once and after a redefinition.
    while (!held.empty()) {
        // The index is dropped from the held set before its reference goes, so the checks that
        // follow expect that source to be played.
        heldIndexes.erase(int(held.back()->sourceIndex()));
        held.pop_back();
        check({1, 7, 9, 15}, false);
        check({2, 4, 6, 8, 12});
        check({1, 7, 9, 15});
    }
}

TEST_F(EngineTest, BlockingAGroupRefusesItsPlaysAndStopsIt) {
    ASSERT_TRUE(load(0));
    ALuint s = play(0, 0, true);
    // Blocking stops the looping source at once, and plays in the group are refused as muted
    // rather than as having no source.
    engine->setSourceGroupEnabled(0, true);  // "enabled" YES blocks
    EXPECT_TRUE(engine->sourceGroupEnabled(0));
    EXPECT_EQ(state(s), AL_STOPPED);
    EXPECT_EQ(play(0), CDSoundMuted);
    engine->setSourceGroupEnabled(0, false);
    EXPECT_FALSE(engine->sourceGroupEnabled(0));
    EXPECT_NE(play(0), CDSoundMuted);
    // Ids outside the groups are ignored.
    engine->setSourceGroupEnabled(5, true);
    engine->setSourceGroupNonInterruptible(-1, true);
    EXPECT_FALSE(engine->sourceGroupEnabled(5));
}

TEST_F(EngineTest, GroupsTakeConsecutiveRunsOfTheSources) {
    ASSERT_TRUE(load(0));
    const int sizes[] = {2, 3};
    ALuint looping = play(0, 0, true);
    // Sizes {2, 3} give group 0 indexes 0 and 1 and group 1 indexes 2 to 4, so four plays give 0,
    // 1, 0, 1 and 2, 3, 4, 2; group 2 and group -1 do not exist.
    engine->defineSourceGroups(sizes, 2);
    EXPECT_EQ(state(looping), AL_STOPPED);  // redefinition stops everything
    EXPECT_EQ(engine->sourceGroupTotal(), 2u);
    std::vector<int> g0, g1;
    for (int i = 0; i < 4; ++i) g0.push_back(indexOf(play(0, 0)));
    for (int i = 0; i < 4; ++i) g1.push_back(indexOf(play(0, 1)));
    EXPECT_EQ(g0, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(g1, (std::vector<int>{2, 3, 4, 2}));
    EXPECT_EQ(play(0, 2), CDSoundNoSource);
    EXPECT_EQ(play(0, -1), CDSoundNoSource);

    // Numbers from an array; anything else counts 0, and an empty group has no source.
    NSArray* boxed = NSArray::arrayWithObjects({NSNumber::numberWithInt(1), NSArray::array()});
    engine->defineSourceGroups(boxed);
    EXPECT_EQ(engine->sourceGroupTotal(), 2u);
    EXPECT_EQ(play(0, 1), CDSoundNoSource);
    EXPECT_EQ(engine->soundSourceForSound(0, 1), nullptr);

    // Slots past the sources made are never used.
    const int tooMany[] = {30, 10};
    engine->defineSourceGroups(tooMany, 2);
    std::set<int> used;
    for (int i = 0; i < 25; ++i) used.insert(indexOf(play(0, 1)));
    EXPECT_EQ(used, (std::set<int>{30, 31}));
    // Stopping group 1 stops the sources in its run, including source 30.
    engine->stopSourceGroup(1);
    EXPECT_EQ(state(sourceName(30)), AL_STOPPED);
}

TEST_F(EngineTest, IdsOutsideTheTablesAreRefused) {
    ASSERT_TRUE(load(0));
    EXPECT_EQ(play(-1), CDSoundMuted);
    EXPECT_EQ(play(64), CDSoundMuted);
    EXPECT_EQ(play(1 << 30), CDSoundMuted);
    EXPECT_FALSE(engine->validateBufferId(-5));
    EXPECT_EQ(engine->soundSourceForSound(9999, 0), nullptr);
    engine->stopSourceGroup(42);
    // An unknown source name is ignored.
    engine->stopSound(0xDEAD);
    // The slot taken for the refused source was given back.
    for (int i = 0; i < 32; ++i) EXPECT_NE(play(0), CDSoundNoSource);
}

TEST_F(EngineTest, MuteKeepsTheGainToRestore) {
    engine->setMute(true);
    EXPECT_TRUE(engine->mute());
    // -1 is set first so that a failed query cannot pass for a gain of zero.
    ALfloat listener = -1;
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(listener, 0.0f);
    // While muted, a new master gain is recorded and reported, but the listener gain stays at
    // zero.
    engine->setMasterGain(0.5f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(listener, 0.0f);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);

    // The gain saved at the first mute must survive a second mute, and unmuting puts it back on
    // the listener.
    engine->setMasterGain(0.3f);
    engine->setMute(true);
    engine->setMute(true);  // no change: the saved gain is not overwritten with 0
    engine->setMute(false);
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_FLOAT_EQ(listener, 0.3f);
}

TEST_F(EngineTest, DisablingStopsEverythingAndRefusesPlays) {
    ASSERT_TRUE(load(0));
    ALuint s = play(0, 0, true);
    // Disabling stops the looping source, and plays are refused as muted until the engine is
    // enabled again.
    engine->setEnabled(false);
    EXPECT_EQ(state(s), AL_STOPPED);
    EXPECT_EQ(play(0), CDSoundMuted);
    engine->setEnabled(true);
    EXPECT_NE(play(0), CDSoundMuted);
}

TEST_F(EngineTest, APlaySoundsWithItsGainPanAndPitch) {
    ASSERT_TRUE(load(0));
    const int n = 4410;
    // Each measure stops everything and renders 64 frames so that the earlier play is gone, then
    // renders 4410 frames of the new play.
    auto measure = [&](float pitch, float pan, float gain) {
        engine->stopAllSounds();
        render(device, 64);
        ALuint s = play(0, 0, false, pitch, pan, gain);
        EXPECT_NE(s, CDSoundNoSource);
        return render(device, n);
    };
    Render centre = measure(1, 0, 1);
    EXPECT_GT(centre.rms(0), 0.1);
    // A centred pan gives the same level on both channels.
    EXPECT_NEAR(centre.rms(0), centre.rms(1), 1e-4);
    Render half = measure(1, 0, 0.5f);
    // Half the gain gives half the RMS, within one percent.
    EXPECT_NEAR(half.rms(0) / centre.rms(0), 0.5, 0.01);
    // A pan of -1 sends the sound to the left channel only, and a pan of 1 to the right only.
    Render left = measure(1, -1, 1);
    EXPECT_GT(left.rms(0), 0.1);
    EXPECT_LT(left.rms(1), 0.001);
    Render right = measure(1, 1, 1);
    EXPECT_LT(right.rms(0), 0.001);
    EXPECT_GT(right.rms(1), 0.1);
    // 441 Hz at the device's 44100 Hz: 44 cycles in 4410 frames, twice that at pitch 2.
    int base = centre.upCrossings(0), up = measure(2, 0, 1).upCrossings(0);
    EXPECT_NEAR(base, 44, 1);
    EXPECT_NEAR(up, 88, 2);

    // A master gain of 0.25 scales the output to a quarter, and muting then silences it
    // completely.
    engine->setMasterGain(0.25f);
    Render quiet = measure(1, 0, 1);
    EXPECT_NEAR(quiet.rms(0) / centre.rms(0), 0.25, 0.01);
    engine->setMute(true);
    EXPECT_LT(measure(1, 0, 1).peak(0), 1e-6);
}

TEST_F(EngineTest, LoopingKeepsPlayingPastTheEndAndStopSilences) {
    // 2205 frames at 22050 Hz is 0.1 s, so the 8820 device frames rendered next (0.2 s at 44100
    // Hz) run past the end of a single play.
    ASSERT_TRUE(load(0, 2205));  // 0.1 s
    ALuint once = play(0);
    render(device, 44100 / 5);
    EXPECT_EQ(state(once), AL_STOPPED);
    ALuint looped = play(0, 0, true);
    // Half a second is five times the buffer's length, yet the last 2000 frames are still loud
    // because the source loops.
    Render r = render(device, 44100 / 2);
    EXPECT_EQ(state(looped), AL_PLAYING);
    EXPECT_GT(r.rms(0, r.frames() - 2000), 0.1);
    // Stopping the looping source leaves nothing in the next render.
    engine->stopSound(looped);
    EXPECT_LT(render(device, 1000).peak(0), 1e-6);
}

TEST_F(EngineTest, AFailedPlayWithNoContextPostsBadContext) {
    ASSERT_TRUE(load(0));
    Ref<Counter> counter = Ref<Counter>::adopt(new Counter());
    NSNotificationCenter::defaultCenter()->addObserver(counter, lq_selector(Counter, note), kCDN_BadAlContext, nullptr);
    // With no current context, the play fails with CDSoundNoSource and posts the bad-context
    // notification exactly once.
    alcMakeContextCurrent(nullptr);
    EXPECT_EQ(play(0), CDSoundNoSource);
    EXPECT_EQ(counter->count, 1);
    // Once the context is current again, plays work and nothing further is posted.
    alcMakeContextCurrent(engine->openALContext());
    EXPECT_NE(play(0), CDSoundNoSource);
    EXPECT_EQ(counter->count, 1);
    NSNotificationCenter::defaultCenter()->removeObserver(counter);
}

TEST_F(EngineTest, TeardownFreesItsOwnContextEvenWhenNoneIsCurrent) {
    ALCcontext* context = engine->openALContext();
    // Releasing the engine must still destroy its context even though that context is not current,
    // and must leave no context current.
    alcMakeContextCurrent(nullptr);  // as an interruption leaves it
    engine = nullptr;
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_FALSE(alcMakeContextCurrent(context));  // destroyed: no longer a valid context
}

TEST_F(EngineTest, ASoundSourceMayOutliveItsEngine) {
    ASSERT_TRUE(load(0));
    Ref<CDSoundSource> source = engine->soundSourceForSound(0, 0);
    ASSERT_TRUE(source);
    const ALuint held = source->sourceId();
    engine = nullptr;
    // Once its engine is gone, the source reports no engine and a duration of -1, and setting a
    // sound id on it does nothing that fails.
    EXPECT_EQ(source->soundEngine(), nullptr);
    EXPECT_FLOAT_EQ(source->durationInSeconds(), -1.0f);
    source->setSoundId(0);

    // A new engine makes its sources again, under the same names: the stale
    // source must not reach the one that now carries its name.
    engine = Ref<CDSoundEngine>::adopt(lqAllocInit<CDSoundEngine>([](CDSoundEngine* e) { return e->init(); }));
    ASSERT_TRUE(engine->functioning());
    ASSERT_GE(indexOf(held), 0) << "the new engine reuses the name";
    ASSERT_TRUE(load(0));
    ALuint playing = CDSoundNoSource;
    // Looping plays continue until one lands on the reused name, each with a gain of 0.8 that is
    // checked later.
    for (int i = 0; i < engine->sourceTotal() && playing != held; ++i) playing = play(0, 0, true, 1, 0, 0.8f);
    ASSERT_EQ(playing, held);
    // A pitch set directly on the source, with any OpenAL error then cleared, so the checks below
    // start clean.
    alSourcef(held, AL_PITCH, 1.25f);
    alGetError();

    // The stale source's stop, pause and rewind all fail with AL_INVALID_OPERATION and leave the
    // new engine's source playing.
    EXPECT_FALSE(source->stop());
    EXPECT_FALSE(source->pause());
    EXPECT_FALSE(source->rewind());
    EXPECT_EQ(source->lastError(), AL_INVALID_OPERATION);
    EXPECT_EQ(state(held), AL_PLAYING);
    source->setGain(0.1f);
    source->setPitch(2.0f);
    source->setPan(1.0f);
    source->setLooping(false);
    source->setMute(true);
    source->setMute(false);
    source->setEnabled(false);  // disabling stops what it plays: nothing, now
    EXPECT_FALSE(source->isPlaying());
    // Each value is seeded to differ from what is expected, so an unchanged value cannot pass by
    // chance; the readings show that none of the stale setters reached the source.
    ALfloat gain = 0, pitch = 0, x = 1, y = 1, z = 1;
    ALint looping = 0;
    alGetSourcef(held, AL_GAIN, &gain);
    alGetSourcef(held, AL_PITCH, &pitch);
    alGetSource3f(held, AL_POSITION, &x, &y, &z);
    alGetSourcei(held, AL_LOOPING, &looping);
    EXPECT_FLOAT_EQ(gain, 0.8f);
    EXPECT_FLOAT_EQ(pitch, 1.25f);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_EQ(looping, AL_TRUE);
    EXPECT_EQ(state(held), AL_PLAYING);

    // With the source stopped through the new engine, even an enabled stale source cannot start it
    // again.
    engine->stopSound(held);
    source->setEnabled(true);
    EXPECT_FALSE(source->play());
    EXPECT_NE(state(held), AL_PLAYING);
    // Its error flag is the new engine's own: the stale source leaves it alone.
    alSourcef(held, AL_PITCH, -1.0f);  // out of range: AL_INVALID_VALUE pending
    source->setPitch(1.0f);
    // setPitch on the stale source makes no OpenAL call that reads or clears the error, so the
    // pending AL_INVALID_VALUE is still there.
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);

    source = nullptr;  // frees without reaching either engine
    // Freeing the stale source leaves the new engine able to play.
    ALuint next = play(0);
    EXPECT_NE(next, CDSoundNoSource);
}

TEST_F(EngineTest, LoadsOnAnotherThreadGrowTheTableWhilePlaysRead) {
    ASSERT_TRUE(load(0));
    std::vector<int16_t> data = tonePCM(64);
    std::atomic<bool> playing{false}, done{false};
    // The loader waits until the main loop has played at least once, then loads ids 1 to 399,
    // growing the table while plays read it.
    std::thread loader([&] {
        while (!playing) std::this_thread::yield();
        for (int id = 1; id < 400; ++id)
            engine->loadBufferFromData(id, data.data(), AL_FORMAT_MONO16, ALsizei(data.size() * 2), kRate);
        done = true;
    });
    // A do-while loop, so that a play happens before the flag that releases the loader is set.
    do {
        EXPECT_NE(play(0), CDSoundMuted);
        EXPECT_TRUE(engine->validateBufferId(0));
        playing = true;
    } while (!done);
    loader.join();
    // Id 399 needs 400 entries, and 400 is already a multiple of sixteen.
    EXPECT_EQ(engine->bufferTotal(), 400);
    for (int id = 0; id < 400; ++id) ASSERT_TRUE(engine->validateBufferId(id)) << id;
}

TEST(EngineWithoutDevice, RunsDisabledAndRefusesEverything) {
    NSAutoreleasePool pool;
    // With no audio output, the engine cannot start; setEnabled(true) still leaves plays muted,
    // and the stop and mute calls do nothing.
    lqAudioSetOutput(lqAudioOutputKind::None);
    Ref<CDSoundEngine> engine =
        Ref<CDSoundEngine>::adopt(lqAllocInit<CDSoundEngine>([](CDSoundEngine* e) { return e->init(); }));
    EXPECT_FALSE(engine->functioning());
    EXPECT_FALSE(engine->enabled());
    EXPECT_EQ(engine->sourceTotal(), 0);
    std::vector<int16_t> data(100);
    EXPECT_FALSE(engine->loadBufferFromData(0, data.data(), AL_FORMAT_MONO16, 200, 22050));
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), CDSoundMuted);
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
    engine->setEnabled(true);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), CDSoundMuted);
    engine->stopAllSounds();
    engine->stopSourceGroup(0);
    engine->stopSound(1);
    engine->setMute(true);
    engine = nullptr;
    // The output kind is reset so that later tests get a device again.
    lqAudioResetOutput();
}
