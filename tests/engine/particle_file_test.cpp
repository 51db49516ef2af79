// Particle definition files: every key to its field, the two emitter modes,
// numbers written in any form, textures by name or inline (gzip or zlib, then
// base64), and the files and values that are refused.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/textures/CCTextureCache.h"
#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSNumber.h"
#include "host/foundation/NSString.h"
#include "host/uikit/lqImageBuffer.h"
#include "particle_fixture.h"
#include "resource_fixture.h"
#include "sprite_fixture.h"
#include "texture_fixture.h"

namespace {

using lqtest::RecordingEmitter;

// LQ_TEST_DATA_DIR is supplied by the build; the particle fixtures live in its particles
// subdirectory.
const std::string kDataDir = std::string(LQ_TEST_DATA_DIR) + "/particles/";

// Collects every log line while a test runs; SetUp clears it, and the refusal loop clears it again
// before each case.
std::vector<std::string> gLogLines;
void captureLog(const std::string& line) { gLogLines.push_back(line); }

// Produces zlib-format data (with zlib header), unlike the gzip form in embedded.plist.
// compressBound gives the worst-case size, compress2 at level 9 shrinks size to the bytes actually
// written, and the resize trims the rest. A failure fails the calling test rather than aborting.
std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 9), Z_OK);
    out.resize(size);
    return out;
}

std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

class ParticleFile : public lqtest::GLTest {
protected:
    void SetUp() override {
        lqtest::GLTest::SetUp();
        gLogLines.clear();
        lqSetLogSink(captureLog);
    }
    // Tears down in order: log sink, then the kept emitters, then the pool, then the texture
    // cache, all before the base fixture's TearDown.
    void TearDown() override {
        lqSetLogSink(nullptr);
        for (auto& e : made_) e->cleanup();
        made_.clear();
        pool.drain();
        // Textures made in this fixture's context must not be found by tests
        // drawing in another one.
        CCTextureCache::purgeSharedTextureCache();
        lqtest::GLTest::TearDown();
    }

    // Loads through particleWithFile and keeps any emitter it returns so TearDown cleans it up; a
    // refused file returns null and is not kept.
    template <class T = RecordingEmitter>
    T* load(const std::string& file) {
        T* e = CCParticleSystem::particleWithFile<T>(file);
        if (e) made_.push_back(e);
        return e;
    }
    template <class T = RecordingEmitter>
    T* fromDictionary(const NSDictionary* dict) {
        T* e = lqCreate<T>([&](T* x) { return x->initWithDictionary(dict); });
        if (e) made_.push_back(e);
        return e;
    }

    // The smallest file that loads: a count, a life, a texture by name.
    static NSMutableDictionary* minimal() {
        NSMutableDictionary* d = NSMutableDictionary::dictionary();
        // A count of 10 and a life of 1 give an emission rate of 10 / 1 = 10 when nothing
        // overrides them.
        d->setObject(NSNumber::numberWithInt(10), "maxParticles");
        d->setObject(NSNumber::numberWithFloat(1), "particleLifespan");
        d->setObject(NSString::stringWithString("fire.png"), "textureFileName");
        return d;
    }

    // Substring match against any captured line, so a case can check just the telling part of a
    // message.
    bool logged(const std::string& fragment) const {
        for (const auto& l : gLogLines)
            if (l.find(fragment) != std::string::npos) return true;
        return false;
    }

    NSAutoreleasePool pool;
    // Built from LQ_RESOURCE_DIR and held for the fixture's lifetime, which the by-name texture
    // fire.png in minimal relies on.
    lqtest::ResourceDir resources{LQ_RESOURCE_DIR};

private:
    // Holds a reference to each created emitter until TearDown calls cleanup on it.
    std::vector<Ref<CCParticleSystem>> made_;
};

TEST_F(ParticleFile, GravityFileFillsEveryFieldAndComputesTheRate) {
    RecordingEmitter* e = load(kDataDir + "gravity.plist");
    // On failure, prints the last logged line, which carries the loader's reason.
    ASSERT_NE(e, nullptr) << (gLogLines.empty() ? "" : gLogLines.back());
    EXPECT_EQ(e->totalParticles(), 100u);
    EXPECT_EQ(e->capacity(), 100u);
    EXPECT_EQ(e->duration(), kCCParticleForever);
    EXPECT_EQ(e->angle(), 90);
    EXPECT_EQ(e->angleVar(), 10);
    EXPECT_EQ(e->blendFunc(), (_ccBlendFunc{GL_SRC_ALPHA, GL_ONE}));
    EXPECT_EQ(e->startColor().r, 0.75f);
    EXPECT_EQ(e->startColor().b, 0.25f);
    EXPECT_EQ(e->startColorVar().r, 0.125f);
    EXPECT_EQ(e->startColorVar().a, 0.5f);
    EXPECT_EQ(e->endColor().g, 0.25f);
    EXPECT_EQ(e->endColor().a, 0);
    EXPECT_EQ(e->endColorVar().b, 0.25f);
    EXPECT_EQ(e->startSize(), 32);
    EXPECT_EQ(e->startSizeVar(), 4);
    EXPECT_EQ(e->endSize(), 8);
    EXPECT_EQ(e->endSizeVar(), 2);
    // The file's source position moves the node itself, leaving sourcePosition at zero.
    EXPECT_EQ(e->position(), ccp(160, 60)) << "the source position places the node";
    EXPECT_EQ(e->sourcePosition(), CGPointZero);
    EXPECT_EQ(e->posVar(), ccp(20, 5));
    EXPECT_EQ(e->startSpin(), 15);
    EXPECT_EQ(e->startSpinVar(), 5);
    EXPECT_EQ(e->endSpin(), 180);
    EXPECT_EQ(e->endSpinVar(), 30);
    EXPECT_EQ(e->emitterMode(), kCCEmitterGravity);
    // The radius keys in the file would have overwritten these.
    EXPECT_EQ(e->gravity(), ccp(-10, -50));
    EXPECT_EQ(e->speed(), 80);
    EXPECT_EQ(e->speedVar(), 10);
    EXPECT_EQ(e->radialAccel(), 5);
    EXPECT_EQ(e->radialAccelVar(), 1);
    EXPECT_EQ(e->tangentialAccel(), 3);
    EXPECT_EQ(e->tangentialAccelVar(), 2);
    EXPECT_EQ(e->life(), 2);
    EXPECT_EQ(e->lifeVar(), 0.5f);
    // The rate is derived as count over life: 100 / 2 = 50.
    EXPECT_EQ(e->emissionRate(), 50) << "100 particles over a life of 2";
    EXPECT_EQ(e->positionType(), kCCParticlePositionFree);
    // addImage returns the cached texture for the same name, so equality shows the emitter holds
    // that very object.
    EXPECT_EQ(e->texture(), CCTextureCache::sharedTextureCache()->addImage("fire.png"));
    EXPECT_TRUE(e->texture());
}

TEST_F(ParticleFile, RadiusFileMapsTheRadiiAndReadsNumbersWrittenAnyWay) {
    RecordingEmitter* e = load(kDataDir + "radius.plist");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->totalParticles(), 200u) << "a count written as text";
    EXPECT_EQ(e->duration(), 3) << "a float written as an integer";
    EXPECT_EQ(e->emitterMode(), kCCEmitterRadius);
    // The larger radius key feeds the start radius and the smaller one the end radius.
    EXPECT_EQ(e->startRadius(), 120) << "maxRadius";
    EXPECT_EQ(e->startRadiusVar(), 10);
    EXPECT_EQ(e->endRadius(), 20) << "minRadius";
    EXPECT_EQ(e->endRadiusVar(), 0);
    EXPECT_EQ(e->rotatePerSecond(), 45);
    EXPECT_EQ(e->rotatePerSecondVar(), 5);
    // Same count-over-life rule as in the gravity file.
    EXPECT_EQ(e->emissionRate(), 50);
}

TEST_F(ParticleFile, AnOtherEmitterTypeReadsNoModeKeys) {
    NSMutableDictionary* d = minimal();
    d->setObject(NSNumber::numberWithInt(3), "emitterType");
    d->setObject(NSNumber::numberWithFloat(7), "maxRadius");
    d->setObject(NSNumber::numberWithFloat(8), "speed");
    d->setObject(NSNumber::numberWithFloat(9), "gravityy");
    RecordingEmitter* e = fromDictionary(d);
    ASSERT_NE(e, nullptr);
    // A type of 3 is stored as is but matches neither mode, so the radius, speed and gravity keys
    // are all left unread.
    EXPECT_EQ(e->emitterMode(), 3);
    EXPECT_EQ(e->startRadius(), 0);
    EXPECT_EQ(e->speed(), 0);
    EXPECT_EQ(e->gravity(), CGPointZero);
    EXPECT_EQ(e->emissionRate(), 10);
}

TEST_F(ParticleFile, InlineGzipTextureIsDecodedAndCachedUnderTheFileName) {
    const std::string key = "particles-embedded-spark.png";
    // Starts from an empty cache slot, so the texture found below must come from this load.
    CCTextureCache::sharedTextureCache()->removeTextureForKey(key);
    RecordingEmitter* e = load(kDataDir + "embedded.plist");
    ASSERT_NE(e, nullptr) << (gLogLines.empty() ? "" : gLogLines.back());
    CCTexture2D* tex = e->texture();
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey(key), tex);
    EXPECT_EQ(tex->pixelsWide(), 8u);
    EXPECT_EQ(tex->pixelsHigh(), 8u);
    // Renders the texture and reads texels at (x, y) on the 8 × 8 image: row 1 lies in the top
    // half and row 6 in the bottom.
    lqImageBuffer img = lqtest::drawTextureFull(tex->name(), tex->maxS(), tex->maxT());
    EXPECT_EQ(lqtest::texelAt(img, 8, 8, 3, 1), "255,0,0,255") << "red top half";
    EXPECT_EQ(lqtest::texelAt(img, 8, 8, 3, 6), "0,0,255,255") << "blue bottom half";

    // The second load finds the texture by its name.
    RecordingEmitter* again = load(kDataDir + "embedded.plist");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->texture(), tex);
}

TEST_F(ParticleFile, InlineZlibTextureWithoutANameIsUsedButNotCached) {
    std::vector<uint8_t> png;
    ASSERT_TRUE(lqEncodePNG(lqtest::patternBuffer(4, 2, [](int, int) { return lqtest::kGreen; }), png));
    NSMutableDictionary* d = minimal();
    d->removeObjectForKey("textureFileName");
    d->setObject(NSString::stringWithString(lqtest::base64Encode(zlibCompress(png))), "textureImageData");
    unsigned before = CCTextureCache::sharedTextureCache()->count();
    RecordingEmitter* e = fromDictionary(d);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->texture(), nullptr);
    EXPECT_EQ(e->texture()->pixelsWide(), 4u);
    // An unchanged cache count shows that inline data without a file name is never cached.
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->count(), before);
}

TEST_F(ParticleFile, UnusableFilesAreRefusedWithALogLineAndNothingKept) {
    std::vector<uint8_t> png;
    ASSERT_TRUE(lqEncodePNG(lqtest::patternBuffer(2, 2, [](int, int) { return lqtest::kRed; }), png));
    struct Case {
        const char* name;
        std::function<void(NSMutableDictionary*)> change;
        const char* logged;
    } cases[] = {
        {"negative count", [](NSMutableDictionary* d) { d->setObject(NSNumber::numberWithInt(-5), "maxParticles"); },
         "maxParticles -5 out of range"},
        {"huge count",
         [](NSMutableDictionary* d) { d->setObject(NSNumber::numberWithLongLong(5000000000LL), "maxParticles"); },
         "out of range"},
        {"no texture at all", [](NSMutableDictionary* d) { d->removeObjectForKey("textureFileName"); }, "no texture"},
        {"missing texture, no data",
         [](NSMutableDictionary* d) {
             d->setObject(NSString::stringWithString("no-such-image.png"), "textureFileName");
         },
         "no texture \"no-such-image.png\""},
        {"data that is not base64",
         [](NSMutableDictionary* d) {
             d->removeObjectForKey("textureFileName");
             d->setObject(NSString::stringWithString("@@@@ ####"), "textureImageData");
         },
         "not base64"},
        {"data that is not compressed",
         [&](NSMutableDictionary* d) {
             d->removeObjectForKey("textureFileName");
             // A PNG that is base64-encoded but never compressed fails at inflation.
             d->setObject(NSString::stringWithString(lqtest::base64Encode(png)), "textureImageData");
         },
         "does not inflate"},
        {"compressed data that is not an image",
         [](NSMutableDictionary* d) {
             d->removeObjectForKey("textureFileName");
             d->setObject(NSString::stringWithString(lqtest::base64Encode(zlibCompress(bytesOf("no picture here")))),
                          "textureImageData");
         },
         "not an image"},
        {"compressed data cut short",
         [&](NSMutableDictionary* d) {
             d->removeObjectForKey("textureFileName");
             std::vector<uint8_t> z = zlibCompress(png);
             // Halving the zlib stream cuts it off mid-data, so inflation fails before any image
             // decoding.
             z.resize(z.size() / 2);
             d->setObject(NSString::stringWithString(lqtest::base64Encode(z)), "textureImageData");
         },
         "does not inflate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gLogLines.clear();
        NSMutableDictionary* d = minimal();
        c.change(d);
        bool destroyed = false;
        RecordingEmitter* e = lqCreate<RecordingEmitter>([&](RecordingEmitter* x) {
            // Set before init runs, so the flag is already wired up if a refused emitter is
            // destroyed inside lqCreate.
            x->destroyed = &destroyed;
            return x->initWithDictionary(d);
        });
        EXPECT_EQ(e, nullptr);
        EXPECT_TRUE(destroyed) << "the scheduler let go of the refused emitter";
        EXPECT_TRUE(logged(c.logged)) << (gLogLines.empty() ? "(nothing logged)" : gLogLines.back());
    }

    // A missing file is refused before any dictionary is read, and the log names the full path.
    EXPECT_EQ(load(kDataDir + "no-such-file.plist"), nullptr);
    EXPECT_TRUE(logged("not found: " + kDataDir + "no-such-file.plist"));
}

TEST_F(ParticleFile, ARendererSubclassAllocatesItsVerticesForTheFilesCount) {
    CCParticleSystemQuad* q = load<CCParticleSystemQuad>(kDataDir + "gravity.plist");
    ASSERT_NE(q, nullptr);
    // A nonzero quadsID shows the subclass made its vertex storage for the file's 100 particles.
    EXPECT_NE(q->quadsID(), 0u);
    EXPECT_EQ(q->capacity(), 100u);
    // The whole texture's coordinates were set when the texture came.
    EXPECT_FLOAT_EQ(q->quads()[99].tr.texCoords.u, q->texture()->maxS());
    EXPECT_FLOAT_EQ(q->quads()[99].bl.texCoords.v, q->texture()->maxT());
}

}  // namespace
