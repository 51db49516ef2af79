// base64 decoding (the standard alphabet). Characters outside the alphabet
// are skipped; "=" ends the input.
#pragma once

// The decoded length with the bytes in a new malloc'd buffer (the caller
// frees it); 0 and a null buffer on an error.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

// The decoding step: writes into `out`, which must hold inLength * 3 / 4 + 1
// bytes, sets *outLength and answers the number of errors.
int _base64Decode(const unsigned char* in, unsigned int inLength, unsigned char* out, unsigned int* outLength);
