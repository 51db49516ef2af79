// TGA images: uncompressed true-colour (2) and grey (3), and run-length
// true-colour (10). Colour-mapped images are refused.
#pragma once

#include <cstdint>
#include <cstdio>

enum TGAStatus : int32_t {
    kTGAStatusOK = 0,
    kTGAStatusOpenFailed = 1,
    kTGAStatusReadFailed = 2,
    kTGAStatusIndexedColor = 3,
    kTGAStatusOutOfMemory = 4,
    kTGAStatusUnsupportedType = 5,
};

struct sImageTGA {
    int32_t status;
    uint8_t imageType;
    uint8_t bitsPerPixel;
    int16_t width;
    int16_t height;
    // width * height * (bitsPerPixel / 8) bytes, bottom row first once loaded,
    // R, G, B(, A) for depths of 24 bits and more; null when none was made.
    unsigned char* pixels;
    // 1 while the rows are still stored top row first.
    int32_t needsFlip;
};
using tImageTGA = sImageTGA;

// A new record (null only when the record cannot be allocated); its status
// tells how loading went. Release it with tgaDestroy.
sImageTGA* tgaLoad(const char* path);

// The steps of tgaLoad on an open file; each answers whether it succeeded
// and sets the record's status when not.
bool tgaLoadHeader(FILE* file, sImageTGA* info);
bool tgaLoadImageData(FILE* file, sImageTGA* info);
bool tgaLoadRLEImageData(FILE* file, sImageTGA* info);
void tgaFlipImage(sImageTGA* info);

// Frees the pixels (when present) and the record; null is ignored.
void tgaDestroy(sImageTGA* info);
