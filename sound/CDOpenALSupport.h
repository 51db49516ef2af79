// Sound files to PCM in memory, in the form OpenAL takes, and resource paths.
//
// Each reader answers a block from malloc that the caller frees with free,
// with its size in bytes, OpenAL format and frequency; or null on failure,
// leaving the three outputs untouched and nothing allocated (and, when `why`
// is given, what was wrong with the file there; the two readers log nothing).
#pragma once

#include <AL/al.h>

#include <string>

#include "host/foundation/NSObject.h"

// Chooses the reader by the path's extension: none, or "wav" in any case, goes
// to the wave reader; anything else to the converter.
// A file that is there and does not read is named once in the log, with why.
void* CDGetOpenALAudioData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat,
                           ALsizei* outSampleRate);
// Little-endian 8- or 16-bit linear PCM with one or two channels, as stored.
void* CDloadWaveAudioData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate);
void* CDloadWaveAudioData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate,
                          std::string* why);
// Any file the platform decodes, converted to 16-bit PCM at its own rate.
void* CDloadCafAudioData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate);
void* CDloadCafAudioData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate,
                         std::string* why);

class CDUtilities : public NSObject {
public:
    // An absolute path unchanged; otherwise the resource of that name (in that
    // subdirectory) of the application's resources when it exists, else the
    // path unchanged.
    static std::string fullPathFromRelativePath(const std::string& path);

protected:
    ~CDUtilities() override = default;
};
