// Sound files made on the fly, a loopback output to render into memory, and a
// fixture that gives each test a fresh sound system.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/audio/AVAudioPlayer.h"
#include "host/audio/AVAudioSession.h"
#include "host/audio/lqAudioOutput.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSOperation.h"
#include "host/foundation/NSRunLoop.h"
#include "host/uikit/lqResources.h"
#include "sound/CDAudioManager.h"
#include "sound/CDSoundEngine.h"
#include "sound/CDSoundSource.h"
#include "sound/SimpleAudioEngine.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace soundtest {

// A facade of its own, made apart from the shared one (over the same system).
inline Ref<SimpleAudioEngine> facadeApart() {
    return Ref<SimpleAudioEngine>::adopt(lqAllocInit<SimpleAudioEngine>([](auto* f) { return f->init(); }));
}

// Chooses OpenAL's null device, which mixes to nowhere on a thread of its own
// in real time, through OpenAL's own settings (`extra` adds lines to them).
// OpenAL reads them once, when first used: call it in a child process before
// any sound. False when the settings file cannot be written.
inline bool useNullDevice(const TempDir& dir, const char* extra = "") {
    std::string conf = dir.file("alsoft.conf");
    FILE* f = std::fopen(conf.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "[general]\ndrivers = null\n%s", extra);
    std::fclose(f);
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("LQ_AUDIO_OUTPUT", "system", 1);
    return true;
}

// The sample value of a test tone: `freq` hertz at amplitude `amp` (0..1), the
// second channel at half the first's amplitude so channels can be told apart.
inline double tone(int frame, int channel, int rate, double freq, double amp) {
    return amp * (channel == 0 ? 1.0 : 0.5) * std::sin(2 * M_PI * freq * frame / rate);
}

struct WavLayout {
    int bits = 16;
    int channels = 1;
    int rate = 22050;
    int frames = 2205;
    double freq = 441;
    double amp = 0.5;
    const char* riff = "RIFF";
    uint16_t formatTag = 1;
    int64_t claimedDataSize = -1;  // the data chunk's stated size; -1: the true size
    bool listChunkFirst = false;   // an odd-sized chunk before "fmt "
};

// Wave header fields in the file's byte order (RIFX files are big-endian).
inline void put16(std::vector<uint8_t>& v, uint32_t x, bool big) {
    if (big) lqtest::putBE16(v, static_cast<uint16_t>(x));
    else lqtest::putLE16(v, static_cast<uint16_t>(x));
}
inline void put32(std::vector<uint8_t>& v, uint32_t x, bool big) {
    if (big) lqtest::putBE32(v, x);
    else lqtest::putLE32(v, x);
}
using lqtest::putTag;

// The PCM bytes a wave file of this layout holds, as stored.
inline std::vector<uint8_t> wavData(const WavLayout& s) {
    const bool big = std::string(s.riff) == "RIFX";
    std::vector<uint8_t> data;
    for (int f = 0; f < s.frames; ++f)
        for (int c = 0; c < s.channels; ++c) {
            double v = tone(f, c, s.rate, s.freq, s.amp);
            if (s.bits == 8) data.push_back(uint8_t(std::lround(128 + 127 * v)));
            else if (s.bits == 16) put16(data, uint16_t(int16_t(std::lround(32767 * v))), big);
            else
                for (int b = 0; b < s.bits / 8; ++b) data.push_back(uint8_t(b));
        }
    return data;
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline void writeWav(const std::string& path, const WavLayout& s) {
    const bool big = std::string(s.riff) == "RIFX";
    std::vector<uint8_t> data = wavData(s);
    std::vector<uint8_t> v;
    putTag(v, s.riff);
    put32(v, 0, big);  // patched below
    putTag(v, "WAVE");
    if (s.listChunkFirst) {
        putTag(v, "LIST");
        put32(v, 3, big);
        v.insert(v.end(), {'a', 'b', 'c', 0});  // padded to even
    }
    putTag(v, "fmt ");
    put32(v, 16, big);
    put16(v, s.formatTag, big);
    put16(v, uint32_t(s.channels), big);
    put32(v, uint32_t(s.rate), big);
    put32(v, uint32_t(s.rate * s.channels * s.bits / 8), big);
    put16(v, uint32_t(s.channels * s.bits / 8), big);
    put16(v, uint32_t(s.bits), big);
    putTag(v, "data");
    put32(v, uint32_t(s.claimedDataSize >= 0 ? s.claimedDataSize : int64_t(data.size())), big);
    v.insert(v.end(), data.begin(), data.end());
    uint32_t riffSize = uint32_t(v.size() - 8);
    std::vector<uint8_t> sz;
    put32(sz, riffSize, big);
    std::copy(sz.begin(), sz.end(), v.begin() + 4);
    writeFile(path, v);
}

// A file in any format libsndfile writes (MP3, CAF, AIFF, ADPCM wave...).
inline bool writeSndfile(const std::string& path, int format, int channels, int rate, int frames, double freq = 441,
                         double amp = 0.5) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<short> pcm(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm[size_t(i * channels + c)] = short(std::lround(32767 * tone(i, c, rate, freq, amp)));
    sf_writef_short(f, pcm.data(), frames);
    sf_close(f);
    return true;
}

// Interleaved stereo float frames rendered from a loopback device.
struct Render {
    std::vector<float> s;
    int frames() const { return int(s.size() / 2); }
    float at(int frame, int ch) const { return s[size_t(frame * 2 + ch)]; }
    double rms(int ch, int from = 0, int to = -1) const {
        if (to < 0) to = frames();
        double sum = 0;
        for (int i = from; i < to; ++i) sum += double(at(i, ch)) * at(i, ch);
        return to > from ? std::sqrt(sum / (to - from)) : 0;
    }
    double peak(int ch, int from = 0, int to = -1) const {
        if (to < 0) to = frames();
        double p = 0;
        for (int i = from; i < to; ++i) p = std::max(p, double(std::fabs(at(i, ch))));
        return p;
    }
    // The frame after the last one louder than `floor`: where the sound ended.
    int soundEnd(int ch, double floor = 1e-3) const {
        for (int i = frames(); i > 0; --i)
            if (std::fabs(at(i - 1, ch)) > floor) return i;
        return 0;
    }
    void append(const Render& more) { s.insert(s.end(), more.s.begin(), more.s.end()); }
    // Sign changes from negative to positive: cycles of a tone.
    int upCrossings(int ch, int from = 0, int to = -1) const {
        if (to < 0) to = frames();
        int n = 0;
        for (int i = from + 1; i < to; ++i)
            if (at(i - 1, ch) < 0 && at(i, ch) >= 0) ++n;
        return n;
    }
};

inline Render render(ALCdevice* device, int frames) {
    Render r;
    r.s.assign(size_t(frames) * 2, 0.f);
    EXPECT_TRUE(lqAudioRenderLoopback(device, r.s.data(), frames));
    return r;
}

inline ALCdevice* currentDevice() {
    ALCcontext* c = alcGetCurrentContext();
    return c ? alcGetContextsDevice(c) : nullptr;
}

// Renders the players' device in pieces, letting the players refill between them.
inline Render renderPlayers(int frames) {
    Render out;
    ALCdevice* d = AVAudioPlayer::lqOutputDevice();
    while (frames > 0) {
        AVAudioPlayer::lqServicePlayers();
        int n = std::min(frames, 1024);
        std::vector<float> piece(size_t(n) * 2, 0.f);
        if (d) lqAudioRenderLoopback(d, piece.data(), n);
        out.s.insert(out.s.end(), piece.begin(), piece.end());
        frames -= n;
    }
    AVAudioPlayer::lqServicePlayers();
    return out;
}

// A player (or one of its subclasses) of the file at `path`; null when it
// cannot be opened.
template <class P = AVAudioPlayer>
Ref<P> openPlayer(const std::string& path) {
    return Ref<P>::adopt(lqAllocInit<P>([&](P* p) { return p->initWithContentsOfURL(path, nullptr); }));
}

// Runs the main queue's waiting work (the players' notices).
inline void runMainQueue() { NSRunLoop::mainRunLoop()->runMode(NSDefaultRunLoopMode, 0); }

// A fresh sound system on a loopback output with its own resource directory.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        lqAudioSetOutput(lqAudioOutputKind::Loopback);
        lqSetResourceDirectory(dir.path());
        AVAudioSession::sharedInstance()->lqReset();
    }
    void TearDown() override {
        SimpleAudioEngine::end();
        CDAudioManager::end();
        NSOperationQueue::lqJoinAllQueueThreads();
        runMainQueue();
        lqSetResourceDirectory("");
        AVAudioSession::sharedInstance()->lqReset();
        lqAudioResetOutput();
    }

    // A 16-bit tone in the resource directory; answers its name.
    std::string toneWav(const std::string& name, int channels = 1, int frames = 22050, double freq = 441,
                        int rate = 22050) {
        WavLayout s;
        s.channels = channels;
        s.frames = frames;
        s.freq = freq;
        s.rate = rate;
        writeWav(dir.file(name), s);
        return name;
    }

    NSAutoreleasePool pool;
    TempDir dir;
};

// A whole sound system on the loopback output: the facade, the manager and
// the effect engine, effects preloaded into ids 0, 1, ... in the order given,
// and a looping tone in "music.wav" for the music channel.
class SoundSystemTest : public SoundTest {
public:
    void SetUp() override {
        SoundTest::SetUp();
        music = dir.file(toneWav("music.wav", 1, 22050));
    }
    void TearDown() override {
        stopSystem();
        SoundTest::TearDown();
    }
    void startSystem(std::initializer_list<const char*> effects) {
        sae = SimpleAudioEngine::sharedEngine();
        manager = CDAudioManager::sharedManager();
        engine = manager->soundEngine();
        ASSERT_TRUE(engine->functioning());
        device = alcGetContextsDevice(engine->openALContext());
        int id = 0;
        for (const char* effect : effects) {
            sae->preloadEffect(effect);
            ASSERT_TRUE(engine->validateBufferId(id++)) << effect;
        }
    }
    void stopSystem() {
        held = nullptr;
        SimpleAudioEngine::end();
        CDAudioManager::end();
        sae = nullptr;
        manager = nullptr;
        engine = nullptr;
    }
    // A held source playing the effect in a loop.
    void holdSource(const char* effect) {
        {
            NSAutoreleasePool inner;
            held = sae->soundSourceForFile(effect);
        }
        ASSERT_TRUE(held);
        held->setLooping(true);
        ASSERT_TRUE(held->play());
    }
    void playMusic() {
        sae->playBackgroundMusic(music, true);
        ASSERT_TRUE(sae->isBackgroundMusicPlaying());
    }

    SimpleAudioEngine* sae = nullptr;
    CDAudioManager* manager = nullptr;
    CDSoundEngine* engine = nullptr;
    ALCdevice* device = nullptr;
    Ref<CDSoundSource> held;
    std::string music;
};

}  // namespace soundtest
