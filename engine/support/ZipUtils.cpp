/*
 * Loads whole files and inflates zlib data into malloc'd buffers. It handles zlib or gzip streams
 * in memory, gzip files read through zlib's gz reader, and CCZ files, whose 16-byte big-endian
 * header precedes one zlib stream. Lengths are returned as int, so every size is held within
 * INT_MAX. Sizes taken from headers are also bounded by deflate's best ratio before anything is
 * allocated. Each function nulls *out first and sets it only on success, so a failed call never
 * hands back a buffer.
 */
#include "engine/support/ZipUtils.h"

#include <sys/stat.h>
#include <zlib.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/foundation/NSLog.h"

namespace {

// ccInflateMemory's starting buffer; the buffer doubles from there as needed.
constexpr unsigned kInflateDefaultHint = 256 * 1024;
// The first gzread chunk and the starting buffer size.
constexpr unsigned kGZipStartSize = 512 * 1024;
// zlib's deflate cannot do better than about 1032:1; a header asking for more
// than that from its data is lying.
constexpr uint64_t kMaxDeflateRatio = 1032;

// Big-endian: bytes 0x01 0x00 give 256.
uint16_t readBE16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t readBE32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

}  // namespace

int ccLoadFileIntoMemory(const char* path, unsigned char** out) {
    if (!out) return -1;
    *out = nullptr;
    if (!path) return -1;
    FILE* f = std::fopen(path, "rb");
    if (!f) return -1;
    // Directories open too on this system; their "length" is meaningless.
    struct stat st;
    if (::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return -1;
    }
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    // A length above INT_MAX could not be returned as int.
    if (size < 0 || size > INT_MAX || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return -1;
    }
    // An empty file gets a 1-byte buffer, so it succeeds with length 0 and a non-null buffer.
    auto* buffer = static_cast<unsigned char*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
    if (!buffer) {
        std::fclose(f);
        return -1;
    }
    size_t got = size > 0 ? std::fread(buffer, 1, static_cast<size_t>(size), f) : 0;
    std::fclose(f);
    if (got != static_cast<size_t>(size)) {
        std::free(buffer);
        return -1;
    }
    *out = buffer;
    return static_cast<int>(size);
}

int ccInflateMemoryWithHint(const unsigned char* in, unsigned int inLength, unsigned char** out,
                            unsigned int outLengthHint) {
    if (!out) return 0;
    *out = nullptr;
    if (!in || inLength == 0) return 0;

    // A zero hint could never grow by doubling; a hint beyond what the input
    // can possibly inflate to (a size taken from some file's header) would
    // only reserve memory that doubling reaches anyway if it is needed.
    size_t bufferSize = outLengthHint > 0 ? outLengthHint : 1;
    // With 100 input bytes the cap is 104,224 bytes, so the default 262,144-byte hint shrinks to
    // that.
    uint64_t most = static_cast<uint64_t>(inLength) * kMaxDeflateRatio + 1024;
    if (bufferSize > most) bufferSize = static_cast<size_t>(most);
    auto* buffer = static_cast<unsigned char*>(std::malloc(bufferSize));
    if (!buffer) return 0;

    z_stream s;
    // Zeroed allocator fields make zlib use its default allocation.
    std::memset(&s, 0, sizeof s);
    s.next_in = const_cast<unsigned char*>(in);
    s.avail_in = inLength;
    s.next_out = buffer;
    s.avail_out = static_cast<uInt>(bufferSize);
    // 15 + 32: a zlib or a gzip header, detected automatically.
    if (inflateInit2(&s, 15 + 32) != Z_OK) {
        std::free(buffer);
        return 0;
    }

    bool ok = false;
    for (;;) {
        int err = inflate(&s, Z_NO_FLUSH);
        if (err == Z_STREAM_END) {
            ok = true;
            break;
        }
        // These are errors inflate cannot recover from; the loop ends without success.
        if (err == Z_NEED_DICT || err == Z_DATA_ERROR || err == Z_MEM_ERROR || err == Z_STREAM_ERROR) break;
        if (s.avail_out == 0) {
            // Full: double and carry on into the new second half.
            if (bufferSize > static_cast<size_t>(INT_MAX) / 2) break;
            auto* grown = static_cast<unsigned char*>(std::realloc(buffer, bufferSize * 2));
            if (!grown) break;
            buffer = grown;
            // Output continues after the half already filled, which now has the old size.
            s.next_out = buffer + bufferSize;
            s.avail_out = static_cast<uInt>(bufferSize);
            bufferSize *= 2;
            continue;
        }
        // All input is used, output room is left and the stream has not ended, so the data was cut
        // short.
        if (s.avail_in == 0) {
            NSLog("ccInflateMemory: compressed data ends before its stream (%u bytes)", inLength);
            break;
        }
        // Any other code, such as Z_BUF_ERROR, cannot make progress.
        if (err != Z_OK) break;  // no progress possible
    }
    // total_out counts bytes across every doubling.
    size_t produced = s.total_out;
    if (inflateEnd(&s) != Z_OK) ok = false;
    // An empty result counts as a failure, matching the 0 returned for errors.
    if (!ok || produced == 0 || produced > static_cast<size_t>(INT_MAX)) {
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return static_cast<int>(produced);
}

int ccInflateMemory(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    return ccInflateMemoryWithHint(in, inLength, out, kInflateDefaultHint);
}

int ccInflateGZipFile(const char* path, unsigned char** out) {
    if (!out) return -1;
    *out = nullptr;
    if (!path) return -1;
    gzFile file = gzopen(path, "rb");
    if (!file) return -1;

    size_t bufferSize = kGZipStartSize;
    size_t chunk = kGZipStartSize;
    size_t offset = 0;
    auto* buffer = static_cast<unsigned char*>(std::malloc(bufferSize));
    bool ok = buffer != nullptr;
    while (ok) {
        // After each full read, the room left past offset equals chunk: 512 KiB, then 1 MiB of a
        // 1.5 MiB buffer, and so on.
        int len = gzread(file, buffer + offset, static_cast<unsigned>(chunk));
        if (len < 0) {
            NSLog("ccInflateGZipFile: %s is damaged or cut short", path);
            ok = false;
            break;
        }
        offset += static_cast<size_t>(len);
        // A read shorter than asked ends the loop; the checks below tell a clean end from an
        // error.
        if (static_cast<size_t>(len) < chunk) break;  // end of file
        // A full read: the next chunk is twice as big and the buffer grows by it.
        if (chunk > static_cast<size_t>(INT_MAX) / 2 || bufferSize + chunk * 2 > static_cast<size_t>(INT_MAX)) {
            ok = false;
            break;
        }
        chunk *= 2;
        auto* grown = static_cast<unsigned char*>(std::realloc(buffer, bufferSize + chunk));
        if (!grown) {
            ok = false;
            break;
        }
        buffer = grown;
        bufferSize += chunk;
    }
    // A short read also ends a file that was cut short or fails its check sum;
    // the reader's error state tells those apart from a clean end.
    if (ok) {
        int errnum = Z_OK;
        // errnum receives the reader's error state; the message text is not used.
        gzerror(file, &errnum);
        if (errnum != Z_OK && errnum != Z_STREAM_END) {
            NSLog("ccInflateGZipFile: %s is damaged or cut short", path);
            ok = false;
        }
    }
    int closed = gzclose(file);
    // A close result other than Z_OK also fails the file.
    if (ok && closed != Z_OK) {
        NSLog("ccInflateGZipFile: %s is damaged or cut short", path);
        ok = false;
    }
    if (!ok) {
        std::free(buffer);
        return -1;
    }
    *out = buffer;
    return static_cast<int>(offset);
}

int ccInflateCCZFile(const char* path, unsigned char** out) {
    if (!out) return -1;
    *out = nullptr;
    unsigned char* compressed = nullptr;
    int fileLength = ccLoadFileIntoMemory(path, &compressed);
    if (fileLength < 0) return -1;
    // Fewer than 16 bytes cannot hold the header.
    if (static_cast<unsigned>(fileLength) < kCCZHeaderSize) {
        NSLog("ccInflateCCZFile: %s is too short for its header", path);
        std::free(compressed);
        return -1;
    }

    CCZFileHeader header;
    // Fields are read one by one and converted from big-endian, not copied as a struct.
    std::memcpy(header.signature, compressed, 4);
    header.compressionType = readBE16(compressed + 4);
    header.version = readBE16(compressed + 6);
    header.reserved = readBE32(compressed + 8);
    header.uncompressedLength = readBE32(compressed + 12);

    // Other signatures, versions above 2 and non-zlib types are refused without a log line.
    if (std::memcmp(header.signature, "CCZ!", 4) != 0 || header.version > 2 ||
        header.compressionType != CCZ_COMPRESSION_ZLIB) {
        std::free(compressed);
        return -1;
    }
    uint64_t dataLength = static_cast<uint64_t>(fileLength) - kCCZHeaderSize;
    if (header.uncompressedLength == 0 || header.uncompressedLength > static_cast<uint32_t>(INT_MAX) ||
        header.uncompressedLength > dataLength * kMaxDeflateRatio + 64) {
        NSLog("ccInflateCCZFile: %s states an impossible length (%u)", path, header.uncompressedLength);
        std::free(compressed);
        return -1;
    }

    auto* buffer = static_cast<unsigned char*>(std::malloc(header.uncompressedLength));
    if (!buffer) {
        std::free(compressed);
        return -1;
    }
    uLongf destLength = header.uncompressedLength;
    // destLength goes in as the room available and comes back as the bytes written.
    int err = uncompress(buffer, &destLength, compressed + kCCZHeaderSize, static_cast<uLong>(dataLength));
    std::free(compressed);
    // A stream that inflates to less than the stated length is refused as well.
    if (err != Z_OK || destLength != header.uncompressedLength) {
        NSLog("ccInflateCCZFile: %s does not inflate to its stated length", path);
        std::free(buffer);
        return -1;
    }
    *out = buffer;
    return static_cast<int>(header.uncompressedLength);
}
