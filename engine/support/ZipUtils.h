// Whole-file loading and the zlib readers: zlib or gzip data in memory, gzip
// files and CCZ files. Buffers handed out come from malloc; the caller frees
// them. On failure the out pointer is null.
#pragma once

#include <cstdint>

// The 16-byte header of a CCZ file; every multi-byte field is big-endian on disk.
struct CCZFileHeader {
    unsigned char signature[4];  // 'C' 'C' 'Z' '!'
    uint16_t compressionType;    // 0: zlib
    uint16_t version;            // up to 2
    uint32_t reserved;
    uint32_t uncompressedLength;
};
inline constexpr unsigned kCCZHeaderSize = 16;
inline constexpr uint16_t CCZ_COMPRESSION_ZLIB = 0;

// The file's length with the whole file in a new buffer; -1 when it cannot be
// opened or read completely, or is not a regular file.
int ccLoadFileIntoMemory(const char* path, unsigned char** out);

// Inflated length in a new buffer, zlib or gzip header detected; 0 on any
// failure, including data that ends before its stream does.
int ccInflateMemoryWithHint(const unsigned char* in, unsigned int inLength, unsigned char** out,
                            unsigned int outLengthHint);
// The same with a 256 KiB starting buffer.
int ccInflateMemory(const unsigned char* in, unsigned int inLength, unsigned char** out);

// Uncompressed length of a gzip file in a new buffer; -1 on failure, including
// a file cut short or failing its check sum.
int ccInflateGZipFile(const char* path, unsigned char** out);
// Uncompressed length of a CCZ file in a new buffer; -1 on failure, including
// data that does not inflate to exactly the length the header states.
int ccInflateCCZFile(const char* path, unsigned char** out);
