/*
 * Loads sound files into malloc'd blocks of PCM for OpenAL and turns resource-relative paths into
 * full ones. CDGetOpenALAudioData sends a path with no extension or a "wav" one (any case) to the
 * wave reader and every other path to the decoding reader, then reports a file that exists but
 * fails to load as damaged. Each reader sets size, format and rate only when it returns data, and
 * writes a refusal's reason to an optional string.
 */
#include "sound/CDOpenALSupport.h"

#include <AL/al.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "host/audio/lqAudioFile.h"
#include "host/uikit/lqResources.h"

namespace {

// Frames decoded before the buffer first grows (a second of CD-rate stereo is 44100).
constexpr int64_t kDecodeChunkFrames = 1 << 16;

// The extension of the path's last component, without the dot; empty when none.
std::string pathExtension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of('.');
    // A dot before the last slash ("dir.d/file") or at the start of the last component ("a/.wav")
    // means no extension.
    if (dot == std::string::npos || dot < start || dot == start) return {};
    return path.substr(dot + 1);
}

// Returns null so a reader can hand it straight back as its refusal.
void* refuse(std::string* why, const char* reason) {
    if (why) *why = reason;
    return nullptr;
}

}  // namespace

void* CDGetOpenALAudioData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat,
                           ALsizei* outSampleRate) {
    std::string ext = pathExtension(path), why;
    void* data = ext.empty() || strcasecmp(ext.c_str(), "wav") == 0
                     ? CDloadWaveAudioData(path, outDataSize, outDataFormat, outSampleRate, &why)
                     : CDloadCafAudioData(path, outDataSize, outDataFormat, outSampleRate, &why);
    // A missing file was named where its path was resolved.
    if (!data && ::access(path.c_str(), F_OK) == 0) lqReportDamagedResource(path, why);
    return data;
}

void* CDloadWaveAudioData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate,
                          std::string* why) {
    std::unique_ptr<lqAudioFile> file = lqAudioFile::open(path);
    if (!file) return refuse(why, "not a wave file with a format and a data chunk");
    const AudioStreamBasicDescription& d = file->dataFormat();
    if (d.mChannelsPerFrame > 2 || d.mFormatID != kAudioFormatLinearPCM ||
        (d.mFormatFlags & (kAudioFormatFlagIsBigEndian | kAudioFormatFlagIsFloat)) ||
        (d.mBitsPerChannel != 8 && d.mBitsPerChannel != 16))
        return refuse(why, "not little-endian 8- or 16-bit PCM in one or two channels");

    // Bytes per frame, for example 4 for 16-bit stereo and 1 for 8-bit mono.
    const uint64_t frameBytes = d.mChannelsPerFrame * (d.mBitsPerChannel / 8);
    // Only the low 32 bits of the claimed count are kept before the clamps to the bytes in the
    // file and to INT_MAX.
    uint64_t size = file->audioDataByteCount() & 0xFFFFFFFFu;
    // A header may claim more data than the file holds: allocate only what is there.
    if (size > file->audioDataBytesInFile()) size = file->audioDataBytesInFile();
    if (size > static_cast<uint64_t>(INT_MAX)) size = INT_MAX;
    // Trims a partial frame: 10 bytes of 16-bit stereo become 8.
    size -= size % frameBytes;
    // An empty sound still gets a non-null block, so a zero size reads as success.
    void* data = std::malloc(size ? size : 1);
    if (!data) return nullptr;
    uint32_t got = file->readBytes(0, static_cast<uint32_t>(size), data);
    // The read may return fewer bytes than asked, so the whole-frame trim is done again on what
    // came back.
    got -= static_cast<uint32_t>(got % frameBytes);  // OpenAL takes whole frames only

    if (d.mBitsPerChannel == 16) *outDataFormat = d.mChannelsPerFrame > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    else *outDataFormat = d.mChannelsPerFrame > 1 ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    *outDataSize = static_cast<ALsizei>(got);
    *outSampleRate = static_cast<ALsizei>(d.mSampleRate);
    return data;
}

void* CDloadCafAudioData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate,
                         std::string* why) {
    std::unique_ptr<lqExtAudioFile> file = lqExtAudioFile::open(path);
    if (!file) return refuse(why, "not a sound file that can be decoded");
    const int channels = file->channels();
    if (channels > 2) return refuse(why, "more than two channels");
    // The decoder yields 16-bit samples, so each channel takes 2 bytes.
    const int64_t frameBytes = 2 * channels;
    const int64_t frames = file->lengthInFrames();
    // The size travels as an int.
    if (frames < 0 || frames > INT_MAX / frameBytes) return refuse(why, "a length out of range");
    // The length is the header's claim, which a small file can make as big as it
    // likes: the buffer grows with what really decodes, up to the claim.
    int64_t capacity = std::min<int64_t>(frames, kDecodeChunkFrames);
    // Zero frames allocate one byte and skip the loop, giving a valid empty result.
    auto* data = static_cast<int16_t*>(std::malloc(capacity ? static_cast<size_t>(capacity * frameBytes) : 1));
    if (!data) return nullptr;
    int64_t got = 0;
    while (got < frames) {
        // Capacity doubles up to the claim: for 200000 frames it goes 65536, 131072, then 200000.
        if (got == capacity) {
            int64_t grown = std::min<int64_t>(frames, capacity * 2);
            auto* bigger = static_cast<int16_t*>(std::realloc(data, static_cast<size_t>(grown * frameBytes)));
            // On a failed realloc the old block is still owned here and is freed.
            if (!bigger) {
                std::free(data);
                return nullptr;
            }
            data = bigger;
            capacity = grown;
        }
        // Reads into the free room after the frames already decoded; the result is a frame count.
        int64_t n = file->read(data + got * channels, capacity - got);
        if (n < 0) {
            std::free(data);
            return refuse(why, "a decoding error");
        }
        // Data ending before the claimed length stops the loop, and what decoded so far is
        // returned.
        if (n == 0) break;
        got += n;
    }
    *outDataSize = static_cast<ALsizei>(got * frameBytes);  // what was decoded, not what was promised
    *outDataFormat = channels > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    *outSampleRate = static_cast<ALsizei>(file->sampleRate());
    return data;
}

// These overloads are the same readers with no reason reported.
void* CDloadWaveAudioData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat,
                          ALsizei* outSampleRate) {
    return CDloadWaveAudioData(path, outDataSize, outDataFormat, outSampleRate, nullptr);
}

void* CDloadCafAudioData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate) {
    return CDloadCafAudioData(path, outDataSize, outDataFormat, outSampleRate, nullptr);
}

// An empty path comes back as is; an absolute one comes back unchanged and is reported only when
// no file is there.
std::string CDUtilities::fullPathFromRelativePath(const std::string& path) {
    if (path.empty()) return path;
    if (path[0] == '/') {
        if (::access(path.c_str(), F_OK) != 0) lqReportMissingResource(path);
        return path;
    }
    // Splitting on slashes drops empty components, so "a//b/" is looked up as "a/b".
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    if (parts.empty()) return path;
    std::string relative;
    for (const std::string& p : parts) {
        if (!relative.empty()) relative += '/';
        relative += p;
    }
    // An empty answer means the lookup found nothing, and the caller's own path is returned
    // instead, reported when it does not exist relative to the working directory.
    std::string full = lqResourcePath(relative);
    if (!full.empty()) return full;
    if (::access(path.c_str(), F_OK) != 0) lqReportMissingResource(path);
    return path;
}
