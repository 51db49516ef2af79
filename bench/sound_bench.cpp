// Sound effect cost: a play through the facade against the number of effects
// in its cache (the play itself must not grow with them), the engine's play
// alone, and decoding a second of sound from a wave file and from an MP3.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/audio/lqAudioOutput.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/uikit/lqResources.h"
#include "sound/CDAudioManager.h"
#include "sound/CDOpenALSupport.h"
#include "sound/CDSoundEngine.h"
#include "sound/SimpleAudioEngine.h"

namespace {

// A temporary resource directory holding `count` one-second tones.
struct Sounds {
    // Holds the name mkdtemp filled into the template; the destructor removes the whole directory.
    std::string dir;
    explicit Sounds(int count) {
        char tmpl[] = "/tmp/lq-sound-bench-XXXXXX";
        // mkdtemp replaces the six X's in place and returns the template's own storage, so the
        // name is copied out before tmpl leaves scope.
        dir = mkdtemp(tmpl);
        for (int i = 0; i < count; ++i) write("e" + std::to_string(i) + ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        // The MP3 is written whatever the count, so the decode benchmark always finds it.
        write("tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
        lqSetResourceDirectory(dir);
    }
    ~Sounds() {
        // The resource directory is cleared before the files go, so nothing is left pointing at a
        // removed path.
        lqSetResourceDirectory("");
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& name, int format) const {
        SF_INFO info{};
        info.channels = 1;
        info.samplerate = 44100;
        info.format = format;
        SNDFILE* f = sf_open((dir + "/" + name).c_str(), SFM_WRITE, &info);
        std::vector<short> pcm(44100);
        // One second of mono 16-bit sine: 0.0628 radians a sample at 44100 Hz is about 441 Hz
        // (0.0628 × 44100 / 2π), at 12000 of 32767, roughly 37% of full scale.
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = short(12000 * std::sin(0.0628 * double(i)));
        sf_writef_short(f, pcm.data(), sf_count_t(pcm.size()));
        sf_close(f);
    }
};

void BM_FacadePlayEffect(benchmark::State& state) {
    NSAutoreleasePool pool;
    lqAudioSetOutput(lqAudioOutputKind::Loopback);
    const int cached = static_cast<int>(state.range(0));
    Sounds sounds(cached);
    SimpleAudioEngine* sae = SimpleAudioEngine::sharedEngine();
    // Fills the cache with range(0) effects (1, 64 or 512), yet the timed loop plays only e0.wav,
    // so equal times across the three args show the play does not scale with the cache.
    for (int i = 0; i < cached; ++i) sae->preloadEffect("e" + std::to_string(i) + ".wav");
    const std::string name = "e0.wav";
    for (auto _ : state) benchmark::DoNotOptimize(sae->playEffect(name));
    // Shuts the shared engine down so the next run builds a fresh cache; the files go afterwards,
    // when sounds leaves scope.
    SimpleAudioEngine::end();
    lqAudioResetOutput();
}
BENCHMARK(BM_FacadePlayEffect)->Arg(1)->Arg(64)->Arg(512);

void BM_EnginePlaySound(benchmark::State& state) {
    NSAutoreleasePool pool;
    lqAudioSetOutput(lqAudioOutputKind::Loopback);
    Sounds sounds(1);
    CDSoundEngine* engine = CDAudioManager::sharedManager()->soundEngine();
    engine->loadBuffer(0, "e0.wav");
    for (auto _ : state) benchmark::DoNotOptimize(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
    CDAudioManager::end();
    lqAudioResetOutput();
}
BENCHMARK(BM_EnginePlaySound);

void BM_DecodeOneSecond(benchmark::State& state) {
    Sounds sounds(1);
    const std::string path = sounds.dir + (state.range(0) ? "/tone.mp3" : "/e0.wav");
    state.SetLabel(state.range(0) ? "mp3" : "wav");
    for (auto _ : state) {
        ALsizei size = 0, rate = 0;
        ALenum format = 0;
        // Decodes the whole file each iteration, and the returned buffer is freed inside the timed
        // loop, so its cost counts too.
        void* data = CDGetOpenALAudioData(path, &size, &format, &rate);
        benchmark::DoNotOptimize(data);
        std::free(data);
    }
}
BENCHMARK(BM_DecodeOneSecond)->Arg(0)->Arg(1);

}  // namespace
