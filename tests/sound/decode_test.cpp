// Sound files to PCM: which reader takes a file, what each delivers, what each
// refuses, and resource path lookup.
#include <cstdlib>
#include <cstring>

#include "sound/CDOpenALSupport.h"
#include "sound_fixture.h"
#include "support/file_bytes.h"
#include "support/regression_inputs.h"

using namespace soundtest;

namespace {

// Holds one reader's result. Each output starts at -7, a value no reader would store, so a test
// can tell an output that was left alone from one that was written. The buffer is released with
// std::free when the Decoded goes out of scope, and free does nothing on null.
struct Decoded {
    void* data = nullptr;
    ALsizei size = -7;
    ALenum format = -7;
    ALsizei rate = -7;
    ~Decoded() { std::free(data); }
};

// Runs the reader on the path and hands it the addresses of the Decoded fields, so whatever the
// reader leaves in them is what the test checks. The reader defaults to the one that picks a
// decoder by file name.
Decoded decode(const std::string& path,
               void* (*reader)(const std::string&, ALsizei*, ALenum*, ALsizei*) = CDGetOpenALAudioData) {
    Decoded d;
    d.data = reader(path, &d.size, &d.format, &d.rate);
    return d;
}

}  // namespace

// Writes one wave file per sample layout and checks that the reader returns exactly the stored
// data bytes, with the matching OpenAL format and rate.
TEST(WaveReader, DeliversTheStoredBytesInTheMatchingFormat) {
    TempDir dir;
    struct Case {
        int bits, channels, rate;
        ALenum format;
    } cases[] = {
        {8, 1, 8000, AL_FORMAT_MONO8},
        {8, 2, 11025, AL_FORMAT_STEREO8},
        {16, 1, 22050, AL_FORMAT_MONO16},
        {16, 2, 44100, AL_FORMAT_STEREO16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << "-bit " << c.channels << " channel(s)");
        WavLayout s;
        s.bits = c.bits;
        s.channels = c.channels;
        s.rate = c.rate;
        s.frames = 1001;
        // Only the stereo cases put a list chunk before the data, so the reader must walk past it
        // to find the data.
        s.listChunkFirst = c.channels == 2;  // chunk walking past an odd-sized chunk
        std::string path = dir.file("t.wav");
        writeWav(path, s);
        Decoded d = decode(path);
        ASSERT_NE(d.data, nullptr);
        EXPECT_EQ(d.format, c.format);
        EXPECT_EQ(d.rate, c.rate);
        std::vector<uint8_t> expected = wavData(s);
        // Sizes are compared before the bytes so that memcmp never reads past the decoded buffer.
        // For example, 16-bit stereo with 1001 frames gives 1001 × 2 × 2 = 4004 bytes.
        ASSERT_EQ(d.size, ALsizei(expected.size()));
        EXPECT_EQ(std::memcmp(d.data, expected.data(), expected.size()), 0);  // 8-bit stays unsigned
    }
}

// Each layout changes a single field from the default one, so a refusal can only come from that
// field.
TEST(WaveReader, RefusesWhatOpenALCannotTakeAsStored) {
    TempDir dir;
    struct Case {
        const char* what;
        WavLayout layout;
    };
    WavLayout bigEndian;
    bigEndian.riff = "RIFX";
    WavLayout bits24;
    bits24.bits = 24;
    WavLayout threeChannels;
    threeChannels.channels = 3;
    WavLayout floats;
    floats.formatTag = 3;
    floats.bits = 32;
    WavLayout adpcmTagged;
    adpcmTagged.formatTag = 2;
    for (const Case& c : {Case{"big-endian", bigEndian}, Case{"24-bit", bits24}, Case{"3 channels", threeChannels},
                          Case{"float", floats}, Case{"compressed", adpcmTagged}}) {
        SCOPED_TRACE(c.what);
        std::string path = dir.file("bad.wav");
        writeWav(path, c.layout);
        Decoded d = decode(path);
        EXPECT_EQ(d.data, nullptr);
        EXPECT_EQ(d.size, -7);  // outputs untouched
        EXPECT_EQ(d.format, -7);
        EXPECT_EQ(d.rate, -7);
    }
    // A real compressed wave file, and things that are not wave files at all.
    ASSERT_TRUE(writeSndfile(dir.file("adpcm.wav"), SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 22050, 4000));
    // The IMA ADPCM file is well formed, so it is refused for its encoding and not for a broken
    // header.
    EXPECT_EQ(decode(dir.file("adpcm.wav")).data, nullptr);
    writeFile(dir.file("junk.wav"), std::vector<uint8_t>(100, 'x'));
    EXPECT_EQ(decode(dir.file("junk.wav")).data, nullptr);
    // A file holding only the four RIFF bytes ends before any chunk header.
    writeFile(dir.file("short.wav"), {'R', 'I', 'F', 'F'});
    EXPECT_EQ(decode(dir.file("short.wav")).data, nullptr);
    EXPECT_EQ(decode(dir.file("missing.wav")).data, nullptr);
}

// The rate is handed to OpenAL as an int: a stored rate past INT_MAX once came
// out negative, and a rate of 0 went through as well.
TEST(WaveReader, RatesOfZeroOrPastIntAreRefused) {
    // Starts from the default wave file and patches only its stored sample rate.
    TempDir dir;
    WavLayout s;
    writeWav(dir.file("t.wav"), s);
    std::vector<uint8_t> bytes;
    {
        FILE* f = std::fopen(dir.file("t.wav").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        uint8_t chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(f);
    }
    // The fmt chunk must sit at offset 12 for the patch below to work. That offset is the 12-byte
    // RIFF header; then come the chunk id and size (8 bytes), the format tag and channel count (4
    // bytes), which puts the rate at offset 24.
    ASSERT_EQ(std::memcmp(bytes.data() + 12, "fmt ", 4), 0);
    struct Case {
        uint32_t rate;
        bool taken;
    } cases[] = {{0, false}, {0x80000000u, false}, {0xFFFFFFFFu, false}, {0x7FFFFFFFu, true}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        std::vector<uint8_t> v = bytes;
        // Writes the rate little-endian, so 0x80000000 becomes the bytes 00 00 00 80.
        for (int i = 0; i < 4; ++i) v[24 + i] = static_cast<uint8_t>(c.rate >> (8 * i));
        writeFile(dir.file("rate.wav"), v);
        Decoded d = decode(dir.file("rate.wav"));
        EXPECT_EQ(d.data != nullptr, c.taken);
        // A rate of 0x7FFFFFFF still fits in an ALsizei and comes back unchanged; a refused rate
        // leaves the -7 in place.
        EXPECT_EQ(d.rate, c.taken ? static_cast<ALsizei>(c.rate) : -7);
    }
    for (const auto& [name, input] : lqtest::regressionInputs("wav")) {
        writeFile(dir.file("kept.wav"), input);
        EXPECT_EQ(decode(dir.file("kept.wav")).data, nullptr) << name;
    }
    // Requires at least two kept inputs, so the loop above cannot pass by running zero times.
    EXPECT_GE(lqtest::regressionInputs("wav").size(), 2u);
}

// The header claims far more data than the file holds, and the reader must return only the bytes
// actually present.
TEST(WaveReader, AHeaderClaimingMoreDataThanTheFileHoldsGivesWhatIsThere) {
    TempDir dir;
    WavLayout s;
    s.bits = 16;
    s.channels = 2;
    s.frames = 100;
    // 100 frames of 16-bit stereo are 100 × 2 × 2 = 400 bytes.
    s.claimedDataSize = 0x7FFFFFF0;  // far beyond the 400 bytes present
    writeWav(dir.file("liar.wav"), s);
    Decoded d = decode(dir.file("liar.wav"));
    ASSERT_NE(d.data, nullptr);
    EXPECT_EQ(d.size, 400);
    std::vector<uint8_t> expected = wavData(s);
    EXPECT_EQ(std::memcmp(d.data, expected.data(), 400), 0);

    // Cut off inside a frame: whole frames only, which OpenAL accepts.
    std::vector<uint8_t> bytes;
    {
        FILE* f = std::fopen(dir.file("liar.wav").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        bytes.resize(2000);
        // Shrinks the buffer to the number of bytes actually read, which is the whole file since
        // it is under 2000 bytes.
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    // Dropping 3 bytes leaves 397 data bytes. At 4 bytes a frame that is 99 whole frames, or 396
    // bytes, with the partial frame discarded.
    bytes.resize(bytes.size() - 3);
    writeFile(dir.file("cut.wav"), bytes);
    Decoded cut = decode(dir.file("cut.wav"));
    ASSERT_NE(cut.data, nullptr);
    EXPECT_EQ(cut.size, 396);
}

// Other formats are converted to 16-bit PCM whatever their stored sample size.
TEST(Converter, DecodesCompressedFilesTo16BitPCM) {
    TempDir dir;
    ASSERT_TRUE(writeSndfile(dir.file("tone.mp3"), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 22050, 11025));
    Decoded mp3 = decode(dir.file("tone.mp3"));
    ASSERT_NE(mp3.data, nullptr);
    EXPECT_EQ(mp3.format, AL_FORMAT_MONO16);
    EXPECT_EQ(mp3.rate, 22050);
    EXPECT_EQ(mp3.size % 2, 0);
    // MP3 decoding may add frames, so 11025 mono frames only set a lower bound of 22050 bytes.
    EXPECT_GE(mp3.size, 2 * 11025);

    ASSERT_TRUE(writeSndfile(dir.file("tone.caf"), SF_FORMAT_CAF | SF_FORMAT_PCM_24, 2, 32000, 3000));
    Decoded caf = decode(dir.file("tone.caf"));
    ASSERT_NE(caf.data, nullptr);
    EXPECT_EQ(caf.format, AL_FORMAT_STEREO16);
    EXPECT_EQ(caf.rate, 32000);
    // 24-bit stereo comes back as 4 bytes a frame: 3000 × 4 = 12000.
    EXPECT_EQ(caf.size, 3000 * 4);
    // Left at twice the right's amplitude, as written.
    const int16_t* pcm = static_cast<const int16_t*>(caf.data);
    int peakL = 0, peakR = 0;
    for (int i = 0; i < 3000; ++i) {
        peakL = std::max(peakL, std::abs(int(pcm[2 * i])));
        peakR = std::max(peakR, std::abs(int(pcm[2 * i + 1])));
    }
    // 16383 is half of full scale and 8191 a quarter. The tolerance of 40 allows for rounding in
    // the 24-to-16-bit conversion.
    EXPECT_NEAR(peakL, 16383, 40);
    EXPECT_NEAR(peakR, 8191, 40);

    // 8-bit data in a container the converter reads comes back 16-bit.
    ASSERT_TRUE(writeSndfile(dir.file("low.aiff"), SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 1, 8000, 800));
    Decoded aiff = decode(dir.file("low.aiff"));
    ASSERT_NE(aiff.data, nullptr);
    EXPECT_EQ(aiff.format, AL_FORMAT_MONO16);
    // 800 frames of 8-bit mono come back as 800 × 2 = 1600 bytes.
    EXPECT_EQ(aiff.size, 1600);
}

TEST(Converter, AFractionalRateIsCutNotRounded) {
    TempDir dir;
    struct Case {
        double stated;
        int rate;
    } cases[] = {{22050.75, 22050}, {44099.9, 44099}, {11025.5, 11025}, {8000.25, 8000},
                 {48000, 48000},    {1.5, 1},         {0.75, 1}};  // never cut to no rate at all
    lqtest::Bytes body;
    // CAF stores samples big-endian. Sample i is i × 100, so the last one, at index 299, is 29900,
    // and the 300 samples make 600 bytes.
    for (int i = 0; i < 300; ++i) lqtest::putBE16(body, static_cast<uint16_t>(i * 100));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stated);
        lqtest::CAFFields fields;
        fields.sampleRate = c.stated;
        writeFile(dir.file("rate.caf"), lqtest::cafBytes(fields, body));
        Decoded d = decode(dir.file("rate.caf"));
        ASSERT_NE(d.data, nullptr);
        EXPECT_EQ(d.rate, c.rate);
        EXPECT_EQ(d.format, AL_FORMAT_MONO16);
        ASSERT_EQ(d.size, 600);
        EXPECT_EQ(static_cast<const int16_t*>(d.data)[299], 29900);
    }
}

// A refused file leaves the outputs as they were, and size still reads -7.
TEST(Converter, RefusesMoreThanTwoChannelsAndUnreadableFiles) {
    TempDir dir;
    ASSERT_TRUE(writeSndfile(dir.file("three.caf"), SF_FORMAT_CAF | SF_FORMAT_PCM_16, 3, 22050, 100));
    Decoded d = decode(dir.file("three.caf"));
    EXPECT_EQ(d.data, nullptr);
    EXPECT_EQ(d.size, -7);
    writeFile(dir.file("noise.mp3"), std::vector<uint8_t>(64, 0));
    EXPECT_EQ(decode(dir.file("noise.mp3")).data, nullptr);
    EXPECT_EQ(decode(dir.file("absent.caf")).data, nullptr);
}

TEST(Decoding, TheExtensionChoosesTheReader) {
    TempDir dir;
    WavLayout s;
    std::vector<uint8_t> wav;
    writeWav(dir.file("src.wav"), s);
    ASSERT_TRUE(writeSndfile(dir.file("src.caf"), SF_FORMAT_CAF | SF_FORMAT_PCM_16, 1, 22050, 500));
    namespace fs = std::filesystem;
    // The wave reader takes a wave file by these names; the converter would
    // refuse nothing here, so a compressed file tells them apart.
    for (const char* name : {"upper.WAV", "mixed.Wav", "noext", "dir.d/noext"}) {
        SCOPED_TRACE(name);
        fs::create_directories(dir.file("dir.d"));
        fs::copy_file(dir.file("src.caf"), dir.file(name), fs::copy_options::overwrite_existing);
        EXPECT_EQ(decode(dir.file(name)).data, nullptr) << "a CAF file went to the converter";
        fs::copy_file(dir.file("src.wav"), dir.file(name), fs::copy_options::overwrite_existing);
        EXPECT_NE(decode(dir.file(name)).data, nullptr);
    }
    // These names go to the converter, which reads the CAF contents whatever the extension says.
    for (const char* name : {"sound.caf", "sound.mp3", "sound.wave"}) {
        SCOPED_TRACE(name);
        fs::copy_file(dir.file("src.caf"), dir.file(name), fs::copy_options::overwrite_existing);
        EXPECT_NE(decode(dir.file(name)).data, nullptr);
    }
}

// Decodes the shipped sounds and checks their exact frame counts: mono 16-bit gives 2 bytes a
// frame.
TEST(Decoding, TheGeneratedGameSoundsDecodeSampleExact) {
    struct Case {
        const char* name;
        ALsizei frames;
    } cases[] = {{"succes.mp3", 37485}, {"slidemove.mp3", 16758}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(std::string(LQ_RESOURCE_DIR) + "/" + c.name);
        ASSERT_NE(d.data, nullptr);
        EXPECT_EQ(d.format, AL_FORMAT_MONO16);
        EXPECT_EQ(d.rate, 44100);
        EXPECT_EQ(d.size, 2 * c.frames);
        const int16_t* pcm = static_cast<const int16_t*>(d.data);
        int peak = 0;
        for (ALsizei i = 0; i < c.frames; ++i) peak = std::max(peak, std::abs(int(pcm[i])));
        EXPECT_GT(peak, 10000);  // normalised near 0.6-0.7 of full scale
    }
}

TEST(ResourcePaths, NamesResolveInsideTheResourceDirectory) {
    TempDir dir;
    // Name lookup resolves against this directory until it is reset at the end of the test.
    lqSetResourceDirectory(dir.path());
    std::filesystem::create_directories(dir.file("sfx/ui"));
    // Only whether each file exists matters to the lookup, so one byte of content is enough.
    writeFile(dir.file("succes.mp3"), {1});
    writeFile(dir.file("sfx/ui/click.wav"), {1});
    struct Case {
        std::string in, out;
    } cases[] = {
        {"succes.mp3", dir.file("succes.mp3")},
        {"sfx/ui/click.wav", dir.file("sfx/ui/click.wav")},
        {"sfx//ui/click.wav", dir.file("sfx/ui/click.wav")},
        {"click.wav", "click.wav"},  // not at the top: unchanged
        {"sfx/missing.wav", "sfx/missing.wav"},
        {"/abs/path/x.wav", "/abs/path/x.wav"},
        {"", ""},
        {"/", "/"},
    };
    // A name resolves only when the file exists under the resource directory, and a doubled slash
    // still finds it. Names that are missing, absolute or empty come back unchanged.
    for (const Case& c : cases) EXPECT_EQ(CDUtilities::fullPathFromRelativePath(c.in), c.out) << "'" << c.in << "'";
    // Clears the directory so that later tests do not resolve names inside this one.
    lqSetResourceDirectory("");
}
