// Compressed and other sound files (MP3, and whatever the decoding library
// reads by its header) through the sound engine's converting reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "sound/CDOpenALSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lqfuzz::quietLog();
    std::string path = lqfuzz::writeScratch("sound.mp3", data, size);
    ALsizei bytes = 0, rate = 0;
    ALenum format = 0;
    void* pcm = CDloadCafAudioData(path, &bytes, &format, &rate);
    lqfuzz::checkDecodedSound(pcm, bytes, rate);
    return 0;
}
