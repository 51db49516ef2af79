/*
 * Decodes base64 into a malloc'd buffer. _base64Decode gathers six bits per alphabet character and
 * writes three bytes for every four characters, with "=" settling a last partial group.
 * base64Decode sizes the buffer for the worst case and drops it when there are errors.
 */
#include "engine/support/base64.h"

#include <cstdio>
#include <cstdlib>

namespace {

// 0..63 for alphabet characters, -1 for everything else.
int valueOf(unsigned char c) {
    // 'A' gives 0, 'a' gives 26, '0' gives 52.
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

int _base64Decode(const unsigned char* in, unsigned int inLength, unsigned char* out, unsigned int* outLength) {
    unsigned int written = 0;
    int errors = 0;
    // Holds the bits of the current group; pending counts its characters, 0 to 3.
    unsigned long bits = 0;
    int pending = 0;
    for (unsigned int i = 0; i < inLength; ++i) {
        unsigned char c = in[i];
        if (c == '=') {
            // Three characters hold 18 bits, 16 of data and 2 of padding, so "TWE=" gives "Ma".
            if (pending == 3) {
                out[written++] = static_cast<unsigned char>(bits >> 10);
                out[written++] = static_cast<unsigned char>(bits >> 2);
            } else if (pending == 2) {
                // Two characters hold 12 bits, enough for one byte and 4 padding bits.
                out[written++] = static_cast<unsigned char>(bits >> 4);
            } else if (pending == 1) {
                // One character holds only 6 bits, not enough for a byte; this is the only case
                // counted as an error.
                std::fprintf(stderr, "base64Decode: encoding incomplete: at least 2 bits missing\n");
                ++errors;
            }
            pending = 0;
            // The first "=" ends decoding; anything after it is ignored.
            break;
        }
        int v = valueOf(c);
        // Line breaks, spaces and other non-alphabet bytes are skipped without error.
        if (v < 0) continue;
        bits = (bits << 6) | static_cast<unsigned long>(v);
        if (++pending == 4) {
            // Four characters make 24 bits, three bytes: "TWFu" gives "Man".
            out[written++] = static_cast<unsigned char>(bits >> 16);
            out[written++] = static_cast<unsigned char>(bits >> 8);
            out[written++] = static_cast<unsigned char>(bits);
            bits = 0;
            pending = 0;
        }
    }
    // Characters left over without "=" are dropped.
    if (outLength) *outLength = written;
    return errors;
}

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    if (!out) return 0;
    *out = nullptr;
    // Four characters give at most three bytes, so 8 input bytes need at most 6 (7 with the extra
    // byte). Skipped characters only shorten the output.
    size_t size = static_cast<size_t>(inLength) * 3 / 4 + 1;
    auto* buffer = static_cast<unsigned char*>(std::malloc(size));
    if (!buffer) return 0;
    unsigned int outLength = 0;
    // Null input counts as an error: nothing is decoded and 0 is returned.
    int errors = in ? _base64Decode(in, inLength, buffer, &outLength) : 1;
    if (errors > 0) {
        std::printf("Base64Utils: error decoding\n");
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return static_cast<int>(outLength);
}
