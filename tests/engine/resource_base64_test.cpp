/*
 * Checks that base64Decode decodes complete groups and padding, skips bytes outside the alphabet,
 * stops at "=", and drops trailing characters that do not make a whole group. It also checks the
 * error path, where only one character comes before the padding. The decode helper calls the
 * allocating decoder, copies its output and frees the buffer. The lower-level _base64Decode is
 * called directly to see how much it has written when it fails.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/support/base64.h"

namespace {

struct Decoded {
    int length;
    std::string bytes;
    bool nullBuffer;
};

// The output is copied only when the pointer is non-null and n is above zero, then released with
// free(). The nullBuffer flag records a null output: the first test requires it false even for
// empty results, and the error test requires it true.
Decoded decode(const std::string& text) {
    unsigned char* out = nullptr;
    int n = base64Decode(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned>(text.size()), &out);
    Decoded d{n, out && n > 0 ? std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)) : "", out == nullptr};
    std::free(out);
    return d;
}

TEST(ResourceBase64Test, DecodesGroupsPaddingAndSkipsOtherBytes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"QUJD", "ABC"},
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJ", ""},            // three characters, no "=": dropped without error
        {"QUJDRA", "ABC"},      // the pending two are dropped
        {"QU\nJD\r\n", "ABC"},  // line breaks skipped
        {"Q U J D", "ABC"},
        {"QUJD=QUJD", "ABC"},  // "=" ends the input
        {"", ""},
        {"/+/+", "\xff\xef\xfe"},
    };
    for (const Case& c : cases) {
        Decoded d = decode(c.in);
        EXPECT_EQ(d.bytes, c.out) << c.in;
        EXPECT_EQ(d.length, static_cast<int>(std::string(c.out).size())) << c.in;
        EXPECT_FALSE(d.nullBuffer) << c.in;
    }
}

TEST(ResourceBase64Test, OneCharacterBeforePaddingIsAnError) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    Decoded d = decode("QUJDQ=");
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(d.length, 0);
    EXPECT_TRUE(d.nullBuffer);
    EXPECT_NE(err.find("base64Decode: encoding incomplete: at least 2 bits missing"), std::string::npos);
    EXPECT_NE(out.find("Base64Utils: error decoding"), std::string::npos);

    unsigned char buf[8];
    unsigned int len = 99;
    testing::internal::CaptureStderr();
    // The call reports the error with 1, yet len already shows 3 bytes, the complete "QUJD" group
    // decoded before the stray "Q=".
    EXPECT_EQ(_base64Decode(reinterpret_cast<const unsigned char*>("QUJDQ="), 6, buf, &len), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(len, 3u);  // the complete group before it was written
}

}  // namespace
