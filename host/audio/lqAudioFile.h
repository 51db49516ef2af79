// Sound files as the platform's audio-file services read them.
//
// lqAudioFile reads a wave file as stored (the plain audio-file service: its
// data format and its audio bytes, untouched). lqExtAudioFile decodes MP3
// (libmpg123) and whatever libsndfile knows by its header (CAF, AIFF, FLAC,
// Ogg, wave files of any encoding) to 16-bit signed native-endian interleaved
// PCM (the extended service with that one client format). Neither writes to
// the log, whatever the file holds. Each object is for one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// The platform's audio stream description (40 bytes).
struct AudioStreamBasicDescription {
    double mSampleRate;
    uint32_t mFormatID;
    uint32_t mFormatFlags;
    uint32_t mBytesPerPacket;
    uint32_t mFramesPerPacket;
    uint32_t mBytesPerFrame;
    uint32_t mChannelsPerFrame;
    uint32_t mBitsPerChannel;
    uint32_t mReserved;
};
static_assert(sizeof(AudioStreamBasicDescription) == 40, "the platform's layout");

inline constexpr uint32_t kAudioFormatLinearPCM = 0x6C70636D;  // 'lpcm'
// Other encodings in a wave file: 'ms' followed by the file's 16-bit format tag.
inline constexpr uint32_t kAudioFormatWaveTagBase = 0x6D730000;
enum : uint32_t {
    kAudioFormatFlagIsFloat = 1u << 0,
    kAudioFormatFlagIsBigEndian = 1u << 1,
    kAudioFormatFlagIsSignedInteger = 1u << 2,
    kAudioFormatFlagIsPacked = 1u << 3,
};

// A RIFF (little-endian) or RIFX (big-endian) WAVE file.
class lqAudioFile {
public:
    // Null when the file cannot be opened or is not a wave file with a format
    // and a data chunk.
    static std::unique_ptr<lqAudioFile> open(const std::string& path);
    ~lqAudioFile();

    const AudioStreamBasicDescription& dataFormat() const { return format_; }
    // The audio data's size as the header states it.
    uint64_t audioDataByteCount() const { return dataSize_; }
    // What the file really holds from the start of the audio data.
    uint64_t audioDataBytesInFile() const { return bytesInFile_; }
    // Copies up to `count` bytes of audio data from `offset` into out; answers
    // the number delivered (short at the end of the data or of the file).
    uint32_t readBytes(uint64_t offset, uint32_t count, void* out);

private:
    lqAudioFile() = default;
    FILE* file_ = nullptr;
    AudioStreamBasicDescription format_{};
    uint64_t dataOffset_ = 0;
    uint64_t dataSize_ = 0;
    uint64_t bytesInFile_ = 0;
};

// Any file the two libraries decode, read as 16-bit PCM.
class lqExtAudioFile {
public:
    // Null when the file cannot be opened or decoded.
    static std::unique_ptr<lqExtAudioFile> open(const std::string& path);
    ~lqExtAudioFile();

    // The file's own format: its sample rate and channel count (and, for
    // linear PCM, its bit depth).
    const AudioStreamBasicDescription& fileDataFormat() const { return format_; }
    int channels() const { return static_cast<int>(format_.mChannelsPerFrame); }
    // As the file states it: a CAF file's fraction of a hertz is kept.
    double sampleRate() const { return format_.mSampleRate; }
    // Length in frames as the file states it; for some streams an estimate.
    int64_t lengthInFrames() const { return frames_; }
    // Reads up to `frames` frames (channels() samples each) into out; answers
    // the frames read, 0 at the end, -1 on a decoding error.
    int64_t read(int16_t* out, int64_t frames);
    // Moves to a frame from the start; false when the file cannot seek there.
    bool seek(int64_t frame);

private:
    lqExtAudioFile() = default;
    bool openMpeg(const std::string& path);
    void* sndfile_ = nullptr;
    void* mpg123_ = nullptr;
    AudioStreamBasicDescription format_{};
    int64_t frames_ = 0;
};
