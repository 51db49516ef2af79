// Every reader against files whose header bytes were changed one at a time:
// whatever the header claims, a reader answers with a result and never reads
// past what it was given (the sanitizer builds check the second part).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/support/TGAlib.h"
#include "engine/support/ZipUtils.h"
#include "engine/textures/CCTexturePVR.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "resource_fixture.h"
#include "texture_fixture.h"

using namespace lqtest;

namespace {

// Boundary values written into each header position in turn: zero, one, the largest and smallest
// signed byte, and all bits set.
const uint8_t kValues[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};

TEST(ResourceMutationTest, TGAHeaders) {
    LogCapture log;
    TempDir dir;
    TGAFields rle;
    rle.type = 10;
    rle.width = 3;
    rle.height = 2;
    // An uncompressed file with twelve body bytes and a run-length file of 3 by 2 pixels, so both
    // decoding paths see every change to the 18 header bytes.
    const Bytes files[] = {tgaBytes({}, Bytes(12, 9)), tgaBytes(rle, {0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9})};
    for (const Bytes& original : files) {
        for (size_t at = 0; at < 18; ++at) {
            for (uint8_t v : kValues) {
                Bytes b = original;
                b[at] = v;
                sImageTGA* t = tgaLoad(dir.write("m.tga", b).c_str());
                // tgaLoad must hand back a record even for bad input; only its status and pixels
                // tell a failure.
                ASSERT_NE(t, nullptr);
                if (t->status != kTGAStatusOK) {
                    EXPECT_EQ(t->pixels, nullptr) << "byte " << at << " = " << int(v);
                }
                tgaDestroy(t);
            }
        }
    }
}

TEST(ResourceMutationTest, CCZHeaders) {
    LogCapture log;
    TempDir dir;
    // Positions 0 to 17 cover the 16-byte header and the first two bytes of the compressed stream.
    Bytes original = cczBytes(sampleBytes(2000));
    for (size_t at = 0; at < 18; ++at) {
        for (uint8_t v : kValues) {
            Bytes b = original;
            b[at] = v;
            unsigned char* out = nullptr;
            int n = ccInflateCCZFile(dir.write("m.ccz", b).c_str(), &out);
            // Only a header that still states the true length can succeed.
            if (n >= 0) EXPECT_EQ(n, 2000) << "byte " << at << " = " << int(v);
            else EXPECT_EQ(out, nullptr);
            // out is freed on both paths; after a failure it is null, and freeing null does
            // nothing.
            std::free(out);
        }
    }
}

class ResourcePVRMutationTest : public GLTest {
protected:
    NSAutoreleasePool pool;
};

TEST_F(ResourcePVRMutationTest, PVRHeaders) {
    LogCapture log;
    PVRFields fields;
    fields.width = 8;
    fields.height = 8;
    // The body is 256 + 64 + 16 + 16 bytes for an 8 by 8 image; positions 0 to 51 cover the
    // header, which the mipmap checks below place at 52 bytes.
    Bytes original = pvrBytes(fields, sampleBytes(256 + 64 + 16 + 16));
    for (size_t at = 0; at < 52; ++at) {
        for (uint8_t v : kValues) {
            Bytes b = original;
            b[at] = v;
            // The init callback loads nothing, so unpackPVRData is the only source of mipmap data.
            CCTexturePVR* pvr = lqAllocInit<CCTexturePVR>([](CCTexturePVR*) { return true; });
            if (pvr->unpackPVRData(b.data(), b.size())) {
                for (int i = 0; i < pvr->numberOfMipmaps(); ++i) {
                    const CCPVRMipmap& m = pvr->mipmap(i);
                    // Every mipmap must start after the header and end within the buffer that was
                    // handed in.
                    EXPECT_GE(m.address, b.data() + 52);
                    EXPECT_LE(m.address + m.len, b.data() + b.size()) << "byte " << at << " = " << int(v);
                }
                // Upload is tried only for headers that unpacked, so GL only ever sees sizes the
                // reader accepted.
                pvr->createGLTexture();
            }
            pvr->release();
        }
    }
}

}  // namespace
