/*
 * Tests the whole-file loader and the three inflaters: in-memory zlib or gzip data, gzip files,
 * and CCZ files with their own header. Each reader passes a buffer back through an out pointer and
 * returns a length; the Out helper releases that buffer with free. Tests check that each failure
 * returns -1 (file readers) or 0 (the in-memory inflater) and leaves the pointer null. Cuts at
 * every length and single damaged fields show that incomplete or inconsistent input is refused and
 * logged.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/support/ZipUtils.h"
#include "resource_fixture.h"

using namespace lqtest;

namespace {

// Owns a buffer handed out by the readers.
struct Out {
    // Starts null so that the destructor and reset are harmless when a reader hands nothing back.
    unsigned char* p = nullptr;
    ~Out() { std::free(p); }
    void reset() {
        std::free(p);
        p = nullptr;
    }
    // A non-positive length or a null pointer gives an empty vector, so failures compare without
    // touching memory.
    Bytes bytes(int n) const { return n > 0 && p ? Bytes(p, p + n) : Bytes(); }
};

TEST(ResourceLoadTest, LoadsWholeFilesAndRefusesWhatIsNotOne) {
    TempDir dir;
    Bytes content = sampleBytes(3000);
    std::string path = dir.write("data.bin", content);
    Out out;
    int n = ccLoadFileIntoMemory(path.c_str(), &out.p);
    // The return value is the byte count, here the full 3000.
    ASSERT_EQ(n, 3000);
    EXPECT_EQ(out.bytes(n), content);

    // The buffer is freed and nulled before the failing calls, so a leftover pointer cannot hide a
    // reader that fails to null it.
    out.reset();
    EXPECT_EQ(ccLoadFileIntoMemory(dir.file("missing").c_str(), &out.p), -1);
    EXPECT_EQ(out.p, nullptr);
    // A directory is refused the same way as an absent path.
    EXPECT_EQ(ccLoadFileIntoMemory(dir.path().c_str(), &out.p), -1);  // a directory
    EXPECT_EQ(out.p, nullptr);

    std::string empty = dir.write("empty", {});
    // An empty file succeeds with length 0, which is distinct from the -1 of failure.
    EXPECT_EQ(ccLoadFileIntoMemory(empty.c_str(), &out.p), 0);
}

TEST(ResourceInflateTest, ZlibAndGzipDataInflateToTheSameBytes) {
    Bytes content = sampleBytes(700000);  // more than the default hint: the buffer must grow
    Bytes z = zlibBytes(content), g = gzipBytes(content);
    Out a, b;
    // The same function accepts both the zlib and the gzip wrapper.
    int na = ccInflateMemory(z.data(), static_cast<unsigned>(z.size()), &a.p);
    int nb = ccInflateMemory(g.data(), static_cast<unsigned>(g.size()), &b.p);
    ASSERT_EQ(na, 700000);
    ASSERT_EQ(nb, 700000);
    EXPECT_EQ(a.bytes(na), content);
    EXPECT_EQ(b.bytes(nb), content);
}

TEST(ResourceInflateTest, AnyHintGivesTheWholeStream) {
    Bytes content = sampleBytes(5000);
    Bytes z = zlibBytes(content);
    // Hints of 0, 1 and 7, the exact size, and the largest unsigned value must all give the same
    // result.
    for (unsigned hint : {0u, 1u, 7u, 5000u, 0xFFFFFFFFu}) {
        Out out;
        int n = ccInflateMemoryWithHint(z.data(), static_cast<unsigned>(z.size()), &out.p, hint);
        ASSERT_EQ(n, 5000) << "hint " << hint;
        EXPECT_EQ(out.bytes(n), content);
    }
}

TEST(ResourceInflateTest, EveryTruncationAndGarbageFails) {
    LogCapture log;
    Bytes content = sampleBytes(4000);
    for (const Bytes& full : {zlibBytes(content), gzipBytes(content)}) {
        // Starting at 1 leaves out empty input; every proper prefix of either stream must return 0
        // and no buffer.
        for (size_t len = 1; len < full.size(); ++len) {
            Out out;
            EXPECT_EQ(ccInflateMemory(full.data(), static_cast<unsigned>(len), &out.p), 0) << "length " << len;
            EXPECT_EQ(out.p, nullptr);
        }
    }
    // These failures are logged as data that "ends before its stream".
    EXPECT_TRUE(log.contains("ends before its stream"));
    // 200 sample bytes made with seed 7 are passed as compressed data and must be refused the same
    // way.
    Bytes junk = sampleBytes(200, 7);
    Out out;
    EXPECT_EQ(ccInflateMemory(junk.data(), static_cast<unsigned>(junk.size()), &out.p), 0);
    EXPECT_EQ(out.p, nullptr);
}

TEST(ResourceGZipFileTest, ReadsFilesAcrossChunkBoundaries) {
    TempDir dir;
    // 512 KiB exactly fills the first chunk; 2.2 MB needs two growths.
    for (size_t size : {size_t{10}, size_t{524288}, size_t{2200000}}) {
        // Seeding with the size gives each case different content.
        Bytes content = sampleBytes(size, static_cast<uint32_t>(size));
        std::string path = dir.write("f.gz", gzipBytes(content));
        Out out;
        int n = ccInflateGZipFile(path.c_str(), &out.p);
        ASSERT_EQ(n, static_cast<int>(size));
        EXPECT_EQ(out.bytes(n), content);
    }
    Out out;
    // An absent gzip file returns -1, unlike the 0 the in-memory inflater returns for bad data.
    EXPECT_EQ(ccInflateGZipFile(dir.file("missing.gz").c_str(), &out.p), -1);
    EXPECT_EQ(out.p, nullptr);
}

TEST(ResourceGZipFileTest, CutOrDamagedFilesFail) {
    LogCapture log;
    TempDir dir;
    Bytes content = sampleBytes(500);
    Bytes full = gzipBytes(content);
    // Cut anywhere past the header, the file must not pass as complete.
    for (size_t len = 10; len < full.size(); ++len) {
        std::string path = dir.write("cut.gz", Bytes(full.begin(), full.begin() + static_cast<long>(len)));
        Out out;
        EXPECT_EQ(ccInflateGZipFile(path.c_str(), &out.p), -1) << "length " << len;
        EXPECT_EQ(out.p, nullptr);
    }
    Bytes badCheck = full;
    // The gzip trailer is a CRC-32 followed by the length, so the stream still inflates fully and
    // only the checksum comparison can refuse it.
    badCheck[badCheck.size() - 6] ^= 0xFF;  // inside the CRC
    std::string path = dir.write("bad.gz", badCheck);
    Out out;
    // Clearing the log means the check below sees only this call's message.
    log.clear();
    EXPECT_EQ(ccInflateGZipFile(path.c_str(), &out.p), -1);
    EXPECT_EQ(out.p, nullptr);
    EXPECT_TRUE(log.contains("damaged or cut short"));
}

TEST(ResourceCCZFileTest, ReadsAValidFile) {
    TempDir dir;
    Bytes content = sampleBytes(9000);
    // Versions 0, 1 and 2 must all be accepted with the default compression type.
    for (uint16_t version : {0, 1, 2}) {
        std::string path = dir.write("a.ccz", cczBytes(content, version));
        Out out;
        int n = ccInflateCCZFile(path.c_str(), &out.p);
        ASSERT_EQ(n, 9000) << "version " << version;
        EXPECT_EQ(out.bytes(n), content);
    }
}

TEST(ResourceCCZFileTest, RefusesBadHeadersAndLyingLengths) {
    LogCapture log;
    TempDir dir;
    Bytes content = sampleBytes(9000);
    Bytes badSignature = cczBytes(content);
    // Byte 3 is the last signature byte; '?' breaks the signature while the rest of the file stays
    // intact.
    badSignature[3] = '?';
    Bytes headerOnly(badSignature.begin(), badSignature.begin() + 16);
    // The first 16 bytes are the header alone, and '!' restores the signature, so this file is a
    // valid header with no data.
    headerOnly[3] = '!';
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"version 3", cczBytes(content, 3)},
        {"compression type 1", cczBytes(content, 2, 1)},
        {"signature", badSignature},
        {"stated length too small", cczBytes(content, 2, 0, 8999)},
        {"stated length too large", cczBytes(content, 2, 0, 9001)},
        {"impossible length", cczBytes(content, 2, 0, 0xFFFFFFF0u)},
        {"zero length", cczBytes(content, 2, 0, 0)},
        {"header only", headerOnly},
        {"shorter than a header", Bytes{'C', 'C', 'Z', '!', 0, 0}},
    };
    for (const Case& c : cases) {
        std::string path = dir.write("bad.ccz", c.file);
        Out out;
        EXPECT_EQ(ccInflateCCZFile(path.c_str(), &out.p), -1) << c.what;
        EXPECT_EQ(out.p, nullptr) << c.what;
    }
    EXPECT_TRUE(log.contains("does not inflate to its stated length"));
    EXPECT_TRUE(log.contains("impossible length"));
    EXPECT_TRUE(log.contains("too short for its header"));
    Out out;
    // An absent CCZ file also returns -1.
    EXPECT_EQ(ccInflateCCZFile(dir.file("missing.ccz").c_str(), &out.p), -1);
}

TEST(ResourceCCZFileTest, EveryTruncationFails) {
    LogCapture log;
    TempDir dir;
    Bytes full = cczBytes(sampleBytes(500));
    // Every prefix from empty to one byte short must fail; unlike the gzip test, cuts inside the
    // header are included.
    for (size_t len = 0; len < full.size(); ++len) {
        std::string path = dir.write("cut.ccz", Bytes(full.begin(), full.begin() + static_cast<long>(len)));
        Out out;
        EXPECT_EQ(ccInflateCCZFile(path.c_str(), &out.p), -1) << "length " << len;
        EXPECT_EQ(out.p, nullptr);
    }
}

}  // namespace
