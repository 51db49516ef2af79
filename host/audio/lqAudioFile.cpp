/*
 * Reads sound files two ways. lqAudioFile::open walks a RIFF or RIFX wave file's chunks itself,
 * fills the stream description from the first format chunk and remembers where the first data
 * chunk lies; readBytes then copies stored bytes from that chunk by offset. lqExtAudioFile::open
 * looks at the first four bytes and hands known containers to libsndfile and everything else to
 * libmpg123, keeping the chosen handle in one of two untyped pointers that read, seek and the
 * destructor test to pick the library. Each object owns its handle from the moment it is stored,
 * so returning null early frees it.
 */
#include "host/audio/lqAudioFile.h"

#include <mpg123.h>
#include <sndfile.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Builds the value in the file's byte order whatever the host's. Example: bytes 01 02 03 04 give
// 0x01020304 big-endian and 0x04030201 little-endian.
uint32_t read32(const unsigned char* p, bool big) {
    return big ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
               : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}
uint16_t read16(const unsigned char* p, bool big) {
    return big ? uint16_t((p[0] << 8) | p[1]) : uint16_t((p[1] << 8) | p[0]);
}

constexpr uint16_t kTagPCM = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;

}  // namespace

std::unique_ptr<lqAudioFile> lqAudioFile::open(const std::string& path) {
    if (path.empty()) return nullptr;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    std::unique_ptr<lqAudioFile> file(new lqAudioFile());
    // From here any null return destroys `file`, whose destructor closes f.
    file->file_ = f;

    if (std::fseek(f, 0, SEEK_END) != 0) return nullptr;
    long end = std::ftell(f);
    if (end < 12 || std::fseek(f, 0, SEEK_SET) != 0) return nullptr;
    const uint64_t fileSize = static_cast<uint64_t>(end);

    unsigned char riff[12];
    if (std::fread(riff, 1, 12, f) != 12) return nullptr;
    bool big;
    if (std::memcmp(riff, "RIFF", 4) == 0) big = false;
    else if (std::memcmp(riff, "RIFX", 4) == 0) big = true;
    else return nullptr;
    if (std::memcmp(riff + 8, "WAVE", 4) != 0) return nullptr;

    bool haveFormat = false, haveData = false;
    uint16_t tag = 0, channels = 0, blockAlign = 0, bits = 0;
    uint32_t rate = 0;
    uint64_t pos = 12;
    // Ends once both chunks are found, when no full 8-byte header remains, or when a header cannot
    // be read; the check after the loop decides. Later format or data chunks are skipped.
    while (pos + 8 <= fileSize && !(haveFormat && haveData)) {
        unsigned char head[8];
        if (std::fseek(f, static_cast<long>(pos), SEEK_SET) != 0 || std::fread(head, 1, 8, f) != 8) break;
        const uint32_t size = read32(head + 4, big);
        const uint64_t body = pos + 8;
        if (std::memcmp(head, "fmt ", 4) == 0 && !haveFormat) {
            if (size < 16) return nullptr;
            // Zero-filled so a chunk shorter than 40 bytes leaves the rest 0; the extensible
            // sub-format is read only when at least 26 bytes were there.
            unsigned char fmt[40] = {};
            size_t want = size < sizeof fmt ? size : sizeof fmt;
            if (std::fread(fmt, 1, want, f) != want) return nullptr;
            tag = read16(fmt, big);
            channels = read16(fmt + 2, big);
            rate = read32(fmt + 4, big);
            blockAlign = read16(fmt + 12, big);
            bits = read16(fmt + 14, big);
            // The extensible form names its real encoding in the sub-format's first two bytes.
            if (tag == kTagExtensible && want >= 26) tag = read16(fmt + 24, big);
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0 && !haveData) {
            // dataSize_ is the size the header declares and may exceed what the file holds.
            file->dataOffset_ = body;
            file->dataSize_ = size;
            haveData = true;
        }
        // Example: a chunk of size 18 at pos 12 puts the next header at 38; size 19 puts it at 40.
        pos = body + size + (size & 1);  // chunks are padded to even sizes
    }
    if (!haveFormat || !haveData || channels == 0) return nullptr;
    // Rates travel on as int; none is no rate at all.
    if (rate == 0 || rate > static_cast<uint32_t>(INT_MAX)) return nullptr;

    AudioStreamBasicDescription& d = file->format_;
    d.mSampleRate = rate;
    d.mChannelsPerFrame = channels;
    d.mBitsPerChannel = bits;
    d.mBytesPerFrame = blockAlign;
    d.mBytesPerPacket = blockAlign;
    d.mFramesPerPacket = 1;
    // Example: tag 1 with 16 bits in a RIFF file gives packed and signed; tag 3 in a RIFX file
    // gives packed, float and big-endian. Any other tag sits in the format ID's low 16 bits.
    if (tag == kTagPCM || tag == kTagFloat) {
        d.mFormatID = kAudioFormatLinearPCM;
        d.mFormatFlags = kAudioFormatFlagIsPacked;
        if (tag == kTagFloat) d.mFormatFlags |= kAudioFormatFlagIsFloat;
        else if (bits > 8) d.mFormatFlags |= kAudioFormatFlagIsSignedInteger;  // 8-bit wave data is unsigned
        if (big) d.mFormatFlags |= kAudioFormatFlagIsBigEndian;
    } else {
        d.mFormatID = kAudioFormatWaveTagBase | tag;
    }
    // Zero when the data chunk's body starts at or past the file's end.
    file->bytesInFile_ = fileSize > file->dataOffset_ ? fileSize - file->dataOffset_ : 0;
    return file;
}

lqAudioFile::~lqAudioFile() {
    if (file_) std::fclose(file_);
}

// Answers 0 for a null buffer, an offset at or past the declared size, or a failed seek. Otherwise
// count is cut to what the declared size leaves; fread may give less where the file is shorter.
// Example: dataSize_ 1000, offset 900, count 256 reads at most 100.
uint32_t lqAudioFile::readBytes(uint64_t offset, uint32_t count, void* out) {
    if (!out || offset >= dataSize_) return 0;
    uint64_t left = dataSize_ - offset;
    if (count > left) count = static_cast<uint32_t>(left);
    if (std::fseek(file_, static_cast<long>(dataOffset_ + offset), SEEK_SET) != 0) return 0;
    return static_cast<uint32_t>(std::fread(out, 1, count, file_));
}

namespace {

// Containers libsndfile recognises by their first bytes. Anything else goes to
// the MPEG decoder: libsndfile would try it as MPEG as a last resort anyway,
// and its decoder reports bad data on stderr.
bool hasContainerHeader(const std::string& path) {
    unsigned char head[4] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    size_t n = std::fread(head, 1, 4, f);
    std::fclose(f);
    // A file under four bytes goes to the MPEG decoder, which then accepts or rejects it.
    if (n < 4) return false;
    for (const char* magic : {"RIFF", "RIFX", "RF64", "FORM", "caff", "fLaC", "OggS", ".snd", "wvpk", "W64 "})
        if (std::memcmp(head, magic, 4) == 0) return true;
    return false;
}

// The rate a CAF file's description chunk (always its first) states, as a
// big-endian double; 0 when it cannot be read. libsndfile hands the rate on
// rounded to int, and a fractional rate must reach the caller as stated.
double cafStatedRate(const std::string& path) {
    unsigned char head[28] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (n < sizeof head || std::memcmp(head, "caff", 4) != 0 || std::memcmp(head + 8, "desc", 4) != 0) return 0;
    // Bytes 20 to 27 hold the description chunk's first field, after the 8-byte file header and
    // its own 12-byte chunk header. The big-endian bit pattern is copied into a double rather than
    // converted.
    const uint64_t bits = (uint64_t{read32(head + 20, true)} << 32) | read32(head + 24, true);
    double rate;
    std::memcpy(&rate, &bits, sizeof rate);
    return rate;
}

}  // namespace

std::unique_ptr<lqExtAudioFile> lqExtAudioFile::open(const std::string& path) {
    if (path.empty()) return nullptr;
    std::unique_ptr<lqExtAudioFile> file(new lqExtAudioFile());
    // A file without a known header is tried only as MPEG; libsndfile is not tried after it fails.
    if (!hasContainerHeader(path)) {
        if (!file->openMpeg(path)) return nullptr;
        return file;
    }
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
    if (!sf) return nullptr;
    // Stored before the checks so a rejected file's handle is closed by the destructor.
    file->sndfile_ = sf;
    if (info.channels <= 0 || info.samplerate <= 0) return nullptr;
    AudioStreamBasicDescription& d = file->format_;
    d.mSampleRate = info.samplerate;
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_CAF) {
        // Only a rate that libsndfile rounded to what it reports replaces it,
        // and never with one that cuts to no rate at all.
        const double stated = cafStatedRate(path);
        // Example: reported 22050 and stated 22050.5 keeps 22050.5; a stated 44100 against a
        // reported 22050 is ignored, and so is a stated 0.5.
        if (stated >= 1 && std::fabs(stated - info.samplerate) < 1) d.mSampleRate = stated;
    }
    d.mChannelsPerFrame = static_cast<uint32_t>(info.channels);
    d.mFramesPerPacket = 1;
    switch (info.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: d.mBitsPerChannel = 8; break;
        case SF_FORMAT_PCM_16: d.mBitsPerChannel = 16; break;
        case SF_FORMAT_PCM_24: d.mBitsPerChannel = 24; break;
        case SF_FORMAT_PCM_32: d.mBitsPerChannel = 32; break;
        default: d.mBitsPerChannel = 0; break;  // compressed: no fixed depth
    }
    // For compressed data the ID carries libsndfile's own format value, not a platform code.
    d.mFormatID = d.mBitsPerChannel ? kAudioFormatLinearPCM : static_cast<uint32_t>(info.format);
    file->frames_ = info.frames;
    return file;
}

bool lqExtAudioFile::openMpeg(const std::string& path) {
    static std::once_flag once;
    // call_once makes the library's set-up run once per process, even with concurrent first opens.
    std::call_once(once, [] { mpg123_init(); });
    int err = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h) return false;
    // Stored at once so the destructor deletes the handle on any later failure.
    mpg123_ = h;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    // Every rate and channel layout, always as signed 16-bit samples.
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open(h, path.c_str()) != MPG123_OK) return false;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0) return false;
    // Fixed from here on: a stream that changes its format mid-way is read in this one.
    mpg123_format_none(h);
    mpg123_format(h, rate, channels, MPG123_ENC_SIGNED_16);
    // Reads the whole stream up front, so opening costs time in proportion to the file's length.
    mpg123_scan(h);  // exact length (and gapless trimming) from the whole stream
    off_t length = mpg123_length(h);
    format_.mSampleRate = static_cast<double>(rate);
    format_.mChannelsPerFrame = static_cast<uint32_t>(channels);
    format_.mFramesPerPacket = 1;
    format_.mFormatID = 0x2E6D7033;  // '.mp3'
    // A negative length, which the library gives when it cannot tell, is kept as 0.
    frames_ = length > 0 ? static_cast<int64_t>(length) : 0;
    return true;
}

lqExtAudioFile::~lqExtAudioFile() {
    if (sndfile_) sf_close(static_cast<SNDFILE*>(sndfile_));
    if (mpg123_) {
        mpg123_close(static_cast<mpg123_handle*>(mpg123_));
        mpg123_delete(static_cast<mpg123_handle*>(mpg123_));
    }
}

int64_t lqExtAudioFile::read(int16_t* out, int64_t frames) {
    if (!out || frames <= 0) return 0;
    if (mpg123_) {
        auto* h = static_cast<mpg123_handle*>(mpg123_);
        // Two bytes per sample times the channels. Example: stereo is 4 bytes a frame, so 4096
        // frames want 16384 bytes.
        const size_t frameBytes = 2 * format_.mChannelsPerFrame;
        size_t want = static_cast<size_t>(frames) * frameBytes, got = 0;
        while (got < want) {
            size_t done = 0;
            int r = mpg123_read(h, reinterpret_cast<unsigned char*>(out) + got, want - got, &done);
            got += done;
            // The end of the stream stops the loop and a format notice retries. An error after
            // some data answers the frames so far, with no data -1. A read that succeeds with
            // nothing stops the loop rather than spinning. Bytes of a partial last frame are left
            // out of the count.
            if (r == MPG123_DONE) break;
            if (r == MPG123_NEW_FORMAT) continue;
            if (r != MPG123_OK) return got ? static_cast<int64_t>(got / frameBytes) : -1;
            if (done == 0) break;
        }
        return static_cast<int64_t>(got / frameBytes);
    }
    SNDFILE* sf = static_cast<SNDFILE*>(sndfile_);
    sf_count_t n = sf_readf_short(sf, out, frames);
    // Zero frames with no error reported is the end of the file, answered as 0.
    if (n <= 0 && sf_error(sf) != SF_ERR_NO_ERROR) return -1;
    return n;
}

bool lqExtAudioFile::seek(int64_t frame) {
    if (frame < 0) return false;
    // True only when the library lands exactly on the frame asked for.
    if (mpg123_) return mpg123_seek(static_cast<mpg123_handle*>(mpg123_), static_cast<off_t>(frame), SEEK_SET) == frame;
    return sf_seek(static_cast<SNDFILE*>(sndfile_), frame, SEEK_SET) == frame;
}
