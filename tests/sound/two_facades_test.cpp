// Two facades over one sound system: the shared one and one made apart from
// sharedEngine. Their ids are the one engine's buffer table's, so whatever
// one of them loads, plays or unloads, each plays the file it names; and an
// ended system's facades, held or let go, reach nothing of the next one.
#include <string>

#include "sound/CDSoundEngine.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

constexpr int kListen = 4410;  // 0.1 s

class TwoFacadesTest : public SoundSystemTest {
public:
    void SetUp() override {
        SoundSystemTest::SetUp();
        toneWav("low.wav", 1, 22050, 441);
        toneWav("mid.wav", 1, 22050, 882);
        toneWav("high.wav", 1, 22050, 1323);
    }
    // Plays the file through the facade, alone, and names the tone heard.
    std::string heard(SimpleAudioEngine* facade, const char* file) {
        engine->stopAllSounds();
        const ALuint played = facade->playEffect(file);
        if (played == CDSoundMuted) return "muted";
        if (played == CDSoundNoSource) return "no source";
        render(device, 256);
        const Render r = render(device, kListen);
        engine->stopAllSounds();
        if (r.rms(0) < 0.05) return "silence";
        const int cycles = r.upCrossings(0);
        for (const auto& [name, expected] : {std::pair{"low", 44}, {"mid", 88}, {"high", 132}})
            if (std::abs(cycles - expected) <= 2) return name;
        return std::to_string(cycles) + " cycles";
    }
};

}  // namespace

// Preloads, plays and unloads through either facade, the other one playing
// after each: every play is the file named, a file loaded by one is played
// by the other without a second load, and ids freed by one are reused by the
// other.
TEST_F(TwoFacadesTest, EachFacadePlaysTheFileItNamesWhateverTheOtherLoads) {
    for (const bool apartFirst : {false, true}) {
        SCOPED_TRACE(apartFirst ? "the one made apart made and loading first" : "the shared one loading first");
        Ref<SimpleAudioEngine> apart;
        if (apartFirst) apart = facadeApart();  // it makes the system
        startSystem({});
        if (!apartFirst) apart = facadeApart();
        SimpleAudioEngine* first = apartFirst ? apart.get() : sae;
        SimpleAudioEngine* second = apartFirst ? sae : apart.get();
        CDBufferManager* cache = SimpleAudioEngine::lqBufferManager();
        ASSERT_NE(cache, nullptr);

        first->preloadEffect("low.wav");
        second->preloadEffect("high.wav");
        EXPECT_EQ(heard(first, "low.wav"), "low");
        EXPECT_EQ(heard(second, "high.wav"), "high");
        EXPECT_EQ(heard(second, "low.wav"), "low");
        EXPECT_EQ(heard(first, "high.wav"), "high");
        EXPECT_EQ(cache->nextBufferId(), 2);  // each file loaded once, into one table

        second->unloadEffect("high.wav");
        EXPECT_EQ(heard(first, "low.wav"), "low");
        EXPECT_EQ(heard(first, "high.wav"), "high");  // loaded again, into the id freed
        EXPECT_EQ(cache->nextBufferId(), 2);

        first->unloadEffect("low.wav");
        second->preloadEffect("mid.wav");  // into low's freed id
        EXPECT_EQ(heard(second, "low.wav"), "low");
        EXPECT_EQ(heard(first, "mid.wav"), "mid");
        EXPECT_EQ(heard(second, "high.wav"), "high");
        EXPECT_EQ(cache->nextBufferId(), 3);
        {
            NSAutoreleasePool inner;
            CDSoundSource* source = second->soundSourceForFile("mid.wav");
            ASSERT_NE(source, nullptr);
            EXPECT_EQ(source->soundId(), cache->bufferForFile("mid.wav", false));
        }
        stopSystem();
        apart = nullptr;
    }
}

// Across an end: the next system's first facade starts with an empty cache,
// facades over the next system share theirs, and the ended system's facades
// (the shared one and one made apart), whatever they are asked while held
// and then let go, change nothing it plays.
TEST_F(TwoFacadesTest, AcrossAnEndTheNextSystemsFacadesShareAFreshCache) {
    startSystem({});
    Ref<SimpleAudioEngine> oldApart = facadeApart();
    Ref<SimpleAudioEngine> oldShared(sae);
    sae->preloadEffect("low.wav");
    oldApart->preloadEffect("high.wav");
    ASSERT_EQ(heard(oldApart, "low.wav"), "low");
    stopSystem();

    startSystem({});
    CDBufferManager* cache = SimpleAudioEngine::lqBufferManager();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->nextBufferId(), 0);
    EXPECT_EQ(cache->bufferForFile("low.wav", false), -1);
    EXPECT_EQ(cache->bufferForFile("high.wav", false), -1);
    Ref<SimpleAudioEngine> apart = facadeApart();
    sae->preloadEffect("mid.wav");
    apart->preloadEffect("low.wav");
    EXPECT_EQ(heard(sae, "mid.wav"), "mid");
    EXPECT_EQ(heard(apart, "mid.wav"), "mid");
    EXPECT_EQ(heard(sae, "low.wav"), "low");
    const int midId = cache->bufferForFile("mid.wav", false), lowId = cache->bufferForFile("low.wav", false);

    for (SimpleAudioEngine* old : {oldApart.get(), oldShared.get()}) {
        old->unloadEffect("low.wav");
        old->unloadEffect("high.wav");
        old->preloadEffect("high.wav");
        EXPECT_EQ(old->playEffect("mid.wav"), CDSoundMuted);
        EXPECT_EQ(old->soundSourceForFile("low.wav"), nullptr);
    }
    EXPECT_EQ(cache->bufferForFile("mid.wav", false), midId);
    EXPECT_EQ(cache->bufferForFile("low.wav", false), lowId);
    EXPECT_EQ(cache->bufferForFile("high.wav", false), -1);
    EXPECT_EQ(cache->nextBufferId(), 2);
    EXPECT_EQ(heard(apart, "low.wav"), "low");
    EXPECT_EQ(heard(sae, "mid.wav"), "mid");
    oldApart = nullptr;
    oldShared = nullptr;
    EXPECT_EQ(heard(apart, "mid.wav"), "mid");
    EXPECT_EQ(heard(sae, "low.wav"), "low");

    apart->unloadEffect("mid.wav");
    EXPECT_EQ(heard(sae, "mid.wav"), "mid");
    sae->preloadEffect("high.wav");
    EXPECT_EQ(heard(apart, "high.wav"), "high");
    EXPECT_EQ(cache->nextBufferId(), 3);
    stopSystem();
    apart = nullptr;
}
