/*
 * Reads a TGA file into a malloc'd sImageTGA record whose status field carries the outcome.
 * tgaLoad runs the steps in order: it reads the header, refuses types and depths it cannot size,
 * checks that the file can hold the promised pixels, allocates, decodes raw or run-length data,
 * and flips top-first images. Every failure closes the file and returns the record with its status
 * set. Pixels of 24 bits and more are turned from stored blue-first order into red-first order
 * while they are read.
 */
#include "engine/support/TGAlib.h"

#include <cstdlib>
#include <cstring>

#include "host/foundation/NSLog.h"

namespace {

constexpr size_t kHeaderSize = 18;

// Whole bytes only: 24 bits gives 3 and 32 bits gives 4. tgaLoad refuses other depths before this
// is used for sizes.
size_t bytesPerPixel(const sImageTGA* info) { return info->bitsPerPixel / 8; }

size_t imageBytes(const sImageTGA* info) {
    // Casts come before the multiply, so 32767 x 32767 x 4 does not overflow int.
    return static_cast<size_t>(info->width) * static_cast<size_t>(info->height) * bytesPerPixel(info);
}

void swapRedBlue(unsigned char* pixel) {
    // Bytes 0 and 2 swap; alpha at byte 3 stays.
    unsigned char t = pixel[0];
    pixel[0] = pixel[2];
    pixel[2] = t;
}

void failRead(sImageTGA* info, const char* why) {
    NSLog("tgaLoad: %s", why);
    info->status = kTGAStatusReadFailed;
    // Pixels are freed and nulled so no half-filled image is handed on.
    std::free(info->pixels);
    info->pixels = nullptr;
}

// The bytes from the read position to the end; -1 when that cannot be told.
long bytesLeft(FILE* file) {
    long at = std::ftell(file);
    if (at < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(file);
    // The position is put back, so the next read continues where it was.
    if (std::fseek(file, at, SEEK_SET) != 0 || end < 0) return -1;
    return end > at ? end - at : 0;
}

// Whether what is left of the file can hold the pixels the header promises:
// stored pixels byte for byte; a run-length packet (one byte and one pixel)
// gives at most 128 pixels.
bool dataCanFit(FILE* file, const sImageTGA* info) {
    long left = bytesLeft(file);
    if (left < 0) return true;  // not seekable: the reads find out
    size_t have = static_cast<size_t>(left);
    // Raw data needs imageBytes exactly: 2 x 2 at 24 bits needs 12 bytes.
    if (info->imageType != 10) return imageBytes(info) <= have;
    size_t pixels = static_cast<size_t>(info->width) * static_cast<size_t>(info->height);
    // Each packet needs at least one control byte and one pixel: 10 bytes at 3 bytes per pixel
    // allow 2 packets, so at most 256 pixels.
    return pixels <= have / (1 + bytesPerPixel(info)) * 128;
}

}  // namespace

bool tgaLoadHeader(FILE* file, sImageTGA* info) {
    unsigned char h[kHeaderSize];
    if (std::fread(h, 1, kHeaderSize, file) != kHeaderSize) {
        info->status = kTGAStatusReadFailed;
        return false;
    }
    info->imageType = h[2];
    // Little-endian: bytes 0x00 0x01 give 256. Values from 32768 become negative, and tgaLoad
    // refuses them.
    info->width = static_cast<int16_t>(h[12] | h[13] << 8);
    info->height = static_cast<int16_t>(h[14] | h[15] << 8);
    info->bitsPerPixel = h[16];
    info->needsFlip = (h[17] & 0x20) ? 1 : 0;

    // The image ID and any colour map sit between the header and the pixels.
    long skip = h[0];
    if (h[1] != 0) {
        unsigned mapLength = static_cast<unsigned>(h[5] | h[6] << 8);
        // Colour-map entry bits are rounded up to bytes, so 24 bits gives 3 and 15 gives 2; 256
        // entries of 24 bits skip 768 bytes plus the ID length.
        skip += static_cast<long>(mapLength) * ((h[7] + 7) / 8);
    }
    if (skip > 0 && std::fseek(file, skip, SEEK_CUR) != 0) {
        info->status = kTGAStatusReadFailed;
        return false;
    }
    return true;
}

bool tgaLoadImageData(FILE* file, sImageTGA* info) {
    size_t total = imageBytes(info);
    if (std::fread(info->pixels, 1, total, file) != total) {
        failRead(info, "pixel data cut short");
        return false;
    }
    size_t bpp = bytesPerPixel(info);
    if (bpp >= 3) {
        // Grey and 16-bit pixels keep their byte order.
        for (size_t i = 0; i < total; i += bpp) swapRedBlue(info->pixels + i);
    }
    return true;
}

bool tgaLoadRLEImageData(FILE* file, sImageTGA* info) {
    size_t bpp = bytesPerPixel(info);
    size_t count = static_cast<size_t>(info->width) * static_cast<size_t>(info->height);
    unsigned char pixel[4] = {0, 0, 0, 0};
    // Pixels still to be written from the current packet, counting the one being written.
    int runLeft = 0;
    bool repeating = false;
    for (size_t i = 0; i < count; ++i) {
        if (runLeft == 0) {
            int control = std::fgetc(file);
            if (control == EOF) {
                failRead(info, "run-length data cut short");
                return false;
            }
            repeating = control & 0x80;
            // Control 131 repeats one pixel for 131 - 127 = 4 pixels; control 3 brings 4 stored
            // pixels.
            runLeft = repeating ? control - 127 : control + 1;  // this pixel and the run after it
            if (std::fread(pixel, 1, bpp, file) != bpp) {
                failRead(info, "run-length data cut short");
                return false;
            }
            if (bpp >= 3) swapRedBlue(pixel);
        } else if (!repeating) {
            if (std::fread(pixel, 1, bpp, file) != bpp) {
                failRead(info, "run-length data cut short");
                return false;
            }
            if (bpp >= 3) swapRedBlue(pixel);
        }
        std::memcpy(info->pixels + i * bpp, pixel, bpp);
        // Packets may run across row ends. A packet that outlasts the image is cut off at count.
        --runLeft;
    }
    return true;
}

void tgaFlipImage(sImageTGA* info) {
    if (!info->pixels) return;
    size_t rowBytes = static_cast<size_t>(info->width) * bytesPerPixel(info);
    // A zero-byte request becomes 1, so a null answer means only that memory ran out.
    auto* row = static_cast<unsigned char*>(std::malloc(rowBytes > 0 ? rowBytes : 1));
    if (!row) {
        // The rows stay unflipped and needsFlip stays 1.
        info->status = kTGAStatusOutOfMemory;
        return;
    }
    // An odd middle row stays put: height 5 swaps rows 0 and 4, then 1 and 3.
    for (int y = 0; y < info->height / 2; ++y) {
        unsigned char* top = info->pixels + static_cast<size_t>(y) * rowBytes;
        unsigned char* bottom = info->pixels + static_cast<size_t>(info->height - 1 - y) * rowBytes;
        std::memcpy(row, top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, row, rowBytes);
    }
    std::free(row);
    info->needsFlip = 0;
}

sImageTGA* tgaLoad(const char* path) {
    // calloc zeroes the record, so pixels start null and status starts at kTGAStatusOK until a
    // step sets it.
    auto* info = static_cast<sImageTGA*>(std::calloc(1, sizeof(sImageTGA)));
    if (!info) return nullptr;

    // A null path counts as a file that could not be opened.
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        info->status = kTGAStatusOpenFailed;
        return info;
    }
    if (!tgaLoadHeader(file, info)) {
        std::fclose(file);
        return info;
    }
    if (info->imageType == 1) {
        info->status = kTGAStatusIndexedColor;
        std::fclose(file);
        return info;
    }
    if (info->imageType != 2 && info->imageType != 3 && info->imageType != 10) {
        info->status = kTGAStatusUnsupportedType;
        std::fclose(file);
        return info;
    }
    // Depths other than whole bytes up to 32 bits, and empty or negative
    // sizes, would make the buffer size a lie.
    unsigned depth = info->bitsPerPixel;
    // 16 and 32 bits pass; 15 or 40 bits, or a zero or negative side, are refused.
    if (depth == 0 || depth % 8 != 0 || depth > 32 || info->width <= 0 || info->height <= 0) {
        NSLog("tgaLoad: unsupported size %d x %d at %u bits", info->width, info->height, depth);
        info->status = kTGAStatusUnsupportedType;
        std::fclose(file);
        return info;
    }
    // Checked before allocating: a 49-byte file once asked for 2.8 GB.
    if (!dataCanFit(file, info)) {
        failRead(info, info->imageType == 10 ? "run-length data cut short" : "pixel data cut short");
        std::fclose(file);
        return info;
    }
    // The buffer is sized once from the header; both loaders fill exactly imageBytes.
    info->pixels = static_cast<unsigned char*>(std::malloc(imageBytes(info)));
    if (!info->pixels) {
        info->status = kTGAStatusOutOfMemory;
        std::fclose(file);
        return info;
    }
    bool ok = info->imageType == 10 ? tgaLoadRLEImageData(file, info) : tgaLoadImageData(file, info);
    std::fclose(file);
    // The loader has already set the status and freed the pixels.
    if (!ok) return info;

    info->status = kTGAStatusOK;
    // The flip runs only after a complete read.
    if (info->needsFlip) tgaFlipImage(info);
    return info;
}

void tgaDestroy(sImageTGA* info) {
    if (!info) return;
    std::free(info->pixels);
    std::free(info);
}
