// Wave files through the sound engine's wave reader, and the plain
// audio-file reader under it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "host/audio/lqAudioFile.h"
#include "sound/CDOpenALSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lqfuzz::quietLog();
    std::string path = lqfuzz::writeScratch("sound.wav", data, size);
    ALsizei bytes = 0, rate = 0;
    ALenum format = 0;
    // Both the converted result and its length and rate go through the shared sound checker.
    void* pcm = CDloadWaveAudioData(path, &bytes, &format, &rate);
    lqfuzz::checkDecodedSound(pcm, bytes, rate);
    if (auto file = lqAudioFile::open(path)) {
        unsigned char buffer[4096];
        uint64_t offset = 0;
        // Reads at most 64 chunks of 4096 bytes in order, stopping at the first read that returns
        // nothing.
        for (int i = 0; i < 64; ++i) {
            uint32_t n = file->readBytes(offset, sizeof buffer, buffer);
            if (n == 0) break;
            offset += n;
        }
        // The offset plus the 16-byte length passes UINT64_MAX. The result is ignored.
        file->readBytes(UINT64_MAX - 2, 16, buffer);
    }
    return 0;
}
