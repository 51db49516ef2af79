/*
 * Tests the shared texture cache, which turns files or bitmaps into textures that are stored once
 * per key. Each test gets a fresh cache, because the fixture purges the shared one both before and
 * after. Files are written into a temporary directory, which `ResourceDir` serves as the resource
 * folder, so tests can load them by bare name. Synchronous loads cover keying, failures,
 * high-resolution variants, PVR endings, removal and purging. Background loads need the director's
 * GL view, so they run under `DirectorFixture`, with `settle` pumping the main run loop until the
 * loader threads finish and their callbacks arrive.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "director_fixture.h"
#include "engine/core/CCDirector.h"
#include "engine/platform/CCConfiguration.h"
#include "engine/textures/CCTexture2D.h"
#include "engine/textures/CCTextureCache.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSRunLoop.h"
#include "host/foundation/NSThread.h"
#include "resource_fixture.h"
#include "texture_fixture.h"

using namespace lqtest;

namespace {

// Encodes a w x h image of a single colour as PNG bytes, opaque unless an alpha is given.
Bytes pngOf(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    lqImageBuffer img(w, h);
    img.fill(r, g, b, a);
    std::vector<uint8_t> out;
    lqEncodePNG(img, out);
    return out;
}

// Always opaque, at quality 0.95; JPEG is lossy, so tests that read these pixels back allow a
// tolerance.
Bytes jpegOf(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    lqImageBuffer img(w, h);
    img.fill(r, g, b, 255);
    std::vector<uint8_t> out;
    lqEncodeJPEG(img, 0.95f, out);
    return out;
}

// A PVR file whose header gives w x h and whose body holds w * h * 4 bytes of 0x80; for example, 4
// x 4 gives 64 bytes.
Bytes pvrOf(uint32_t w, uint32_t h) {
    PVRFields fields;
    fields.width = w;
    fields.height = h;
    fields.pixelType = 18;
    return pvrBytes(fields, Bytes(static_cast<size_t>(w) * h * 4, 0x80));
}

// Callback target for background loads: it counts calls, holds the texture it was given through a
// `Ref`, and records the thread of the most recent call.
class Receiver : public NSObject {
public:
    void loaded(CCTexture2D* tex) {
        ++calls;
        texture = tex;
        onMain = NSThread::isMainThread();
    }
    int calls = 0;
    Ref<CCTexture2D> texture;
    bool onMain = false;
};

// Runs the main queue until the loader threads are done (they hold the cache
// while they run) and the expected callbacks have arrived.
void settle(CCTextureCache* cache, const Receiver* receiver, int expectedCalls) {
    // At most 4000 rounds with a 2 ms sleep after each, so the wait gives up after roughly 8
    // seconds plus the run-loop time.
    for (int i = 0; i < 4000; ++i) {
        NSRunLoop::mainRunLoop()->runMode(NSDefaultRunLoopMode, lqHostTime());
        // All three conditions are needed: a cache retain count of 1 means no loader thread still
        // holds the cache; the call count shows the callbacks came; an empty main queue means no
        // callback is still waiting to run.
        if (cache->retainCount() == 1 && receiver->calls >= expectedCalls && lqMainQueuePending() == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << "background loads did not finish";
}

class TextureCacheTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Purging first means textures cached by earlier tests cannot change the counts checked
        // here.
        CCTextureCache::purgeSharedTextureCache();
        cache = CCTextureCache::sharedTextureCache();
    }
    void TearDown() override {
        CCTextureCache::purgeSharedTextureCache();
        GLTest::TearDown();
    }

    // Catches objects autoreleased during the test; the cache's textures reach the test with only
    // the cache as owner.
    NSAutoreleasePool pool;
    TempDir dir;
    // Declared after `dir`, so the path it is built from already exists.
    ResourceDir resources{dir.path()};
    CCTextureCache* cache = nullptr;
};

TEST_F(TextureCacheTest, OneTexturePerFileReadOnce) {
    dir.write("hero.png", pngOf(10, 6, 255, 0, 0));
    CCTexture2D* a = cache->addImage("hero.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->contentSizeInPixels(), CGSizeMake(10, 6));
    // With the file gone, a second texture can only come from the cache.
    std::filesystem::remove(dir.file("hero.png"));  // the second call must not need the file
    EXPECT_EQ(cache->addImage("hero.png"), a);
    EXPECT_EQ(cache->textureForKey("hero.png"), a);
    EXPECT_EQ(cache->count(), 1u);
    EXPECT_EQ(a->retainCount(), 1u);  // the caller does not own it
    // The description puts two spaces after "=" and lists the keys in brackets; the expected text
    // has to match that exactly.
    EXPECT_NE(cache->description().find("num of textures =  1 | keys: (hero.png)"), std::string::npos)
        << cache->description();
}

TEST_F(TextureCacheTest, MissingFilesCacheNothingAndAreTriedAgain) {
    // A failed load caches nothing, so the same key is read from disk again once the file exists.
    EXPECT_EQ(cache->addImage("later.png"), nullptr);
    EXPECT_EQ(cache->count(), 0u);
    dir.write("later.png", pngOf(2, 2, 0, 0, 255));
    EXPECT_NE(cache->addImage("later.png"), nullptr);
    // Not an image at all, and an image over the device's limit.
    dir.write("junk.png", bytesOf("not a png"));
    EXPECT_EQ(cache->addImage("junk.png"), nullptr);
    // An image one pixel wider than the device's limit is refused like junk bytes; only
    // "later.png" ends up counted.
    int limit = CCConfiguration::sharedConfiguration()->maxTextureSize();
    dir.write("wide.png", pngOf(limit + 1, 1, 1, 2, 3));
    EXPECT_EQ(cache->addImage("wide.png"), nullptr);
    EXPECT_EQ(cache->count(), 1u);
}

TEST_F(TextureCacheTest, HighResolutionVariantsShareTheirPlainKey) {
    dir.write("bg.png", pngOf(4, 4, 0, 255, 0));
    dir.write("bg@2x.png", pngOf(8, 8, 0, 0, 255));
    // Sets a content scale of 2 for this scope, so the cache loads the @2x file's 8 x 8 pixels but
    // files the texture under the plain key; asking for the @2x name finds that same entry, while
    // looking up the @2x key directly finds nothing.
    ContentScale scale(2);
    CCTexture2D* t = cache->addImage("bg.png");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->contentSizeInPixels(), CGSizeMake(8, 8));  // the variant's pixels
    EXPECT_EQ(cache->addImage("bg@2x.png"), t);
    EXPECT_EQ(cache->textureForKey("bg.png"), t);
    EXPECT_EQ(cache->textureForKey("bg@2x.png"), nullptr);
}

TEST_F(TextureCacheTest, PVRFilesAreToldApartByTheirEndingInAnyCase) {
    // The endings are matched in any case, but keys keep their case, so the lower-case lookup
    // finds nothing.
    dir.write("TILES.PVR.CCZ", cczBytes(pvrOf(4, 4)));
    dir.write("a.pvr.gz", gzipBytes(pvrOf(8, 8)));
    dir.write("b.pvr", pvrOf(2, 2));
    CCTexture2D* t = cache->addImage("TILES.PVR.CCZ");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pixelsWide(), 4u);
    EXPECT_EQ(cache->textureForKey("TILES.PVR.CCZ"), t);
    EXPECT_EQ(cache->textureForKey("tiles.pvr.ccz"), nullptr);
    ASSERT_NE(cache->addImage("a.pvr.gz"), nullptr);
    EXPECT_EQ(cache->addImage("a.pvr.gz")->pixelsWide(), 8u);
    // `addPVRImage` and `addImage` share one entry for the same key.
    EXPECT_EQ(cache->addPVRImage("b.pvr"), cache->addImage("b.pvr"));
    EXPECT_EQ(cache->count(), 3u);

    // A file of a header and no data gives no texture, and none is kept.
    PVRFields empty;
    // A header for 4 x 4 with an empty body; both entry points must refuse it and leave the count
    // at 3.
    empty.width = empty.height = 4;
    empty.pixelType = 18;
    dir.write("empty.pvr", pvrBytes(empty, {}));
    EXPECT_EQ(cache->addImage("empty.pvr"), nullptr);
    EXPECT_EQ(cache->addPVRImage("empty.pvr"), nullptr);
    EXPECT_EQ(cache->textureForKey("empty.pvr"), nullptr);
    EXPECT_EQ(cache->count(), 3u);
}

TEST_F(TextureCacheTest, JPEGImagesBecomeTextures) {
    dir.write("photo.jpg", jpegOf(8, 8, 200, 40, 40));
    CCTexture2D* t = cache->addImage("photo.jpg");
    ASSERT_NE(t, nullptr);
    // `drawTextureFull` keeps the current colour, so white is set to draw the texels unchanged.
    glColor4f(1, 1, 1, 1);
    lqImageBuffer img = drawTextureFull(t->name(), t->maxS(), t->maxT());
    const uint8_t* p = img.at(32, 32);
    EXPECT_NEAR(p[0], 200, 6);
    EXPECT_NEAR(p[1], 40, 6);
    EXPECT_EQ(p[3], 255);
}

TEST_F(TextureCacheTest, RemovingTextures) {
    dir.write("a.png", pngOf(2, 2, 1, 1, 1));
    dir.write("b.png", pngOf(2, 2, 2, 2, 2));
    dir.write("c.png", pngOf(2, 2, 3, 3, 3));
    // The `Ref` keeps "a.png" alive, so `removeUnusedTextures` drops only "b.png" and "c.png",
    // whose sole owner was the cache, and their GL names are deleted.
    Ref<CCTexture2D> held = cache->addImage("a.png");  // as a sprite would hold it
    CCTexture2D* b = cache->addImage("b.png");
    GLuint bName = b->name();
    cache->addImage("c.png");

    cache->removeUnusedTextures();
    EXPECT_EQ(cache->count(), 1u);
    EXPECT_EQ(cache->textureForKey("a.png"), held.get());
    EXPECT_FALSE(glIsTexture(bName));  // dropped with its last owner

    cache->addImage("b.png");
    cache->removeTextureForKey("b.png");
    // An unknown key and a null texture are ignored.
    cache->removeTextureForKey("never.png");
    EXPECT_EQ(cache->textureForKey("b.png"), nullptr);
    cache->removeTexture(nullptr);
    cache->removeTexture(held);
    EXPECT_EQ(cache->count(), 0u);

    cache->addImage("a.png");
    cache->addImage("c.png");
    // `removeAllTextures` drops only the cache's hold; `held` still owns its texture, so the GL
    // name survives.
    cache->removeAllTextures();
    EXPECT_EQ(cache->count(), 0u);
    EXPECT_TRUE(glIsTexture(held->name()));  // still in use elsewhere
}

TEST_F(TextureCacheTest, BitmapImagesWithAndWithoutAKey) {
    lqImageBuffer img(3, 3);
    img.fill(9, 9, 9, 255);
    // Without a key, nothing is cached and each call makes a new texture.
    CCTexture2D* a = cache->addCGImage(img, nullptr);
    CCTexture2D* b = cache->addCGImage(img, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(cache->count(), 0u);
    CCTexture2D* k = cache->addCGImage(img, "shot");
    ASSERT_NE(k, nullptr);
    // A second image under a key that is already used gets the first texture back; the new image
    // is ignored.
    EXPECT_EQ(cache->addCGImage(lqImageBuffer(1, 1), "shot"), k);
    EXPECT_EQ(cache->textureForKey("shot"), k);
    // An empty buffer gives no texture, even with a key.
    EXPECT_EQ(cache->addCGImage(lqImageBuffer(), "empty"), nullptr);
}

TEST_F(TextureCacheTest, RawPVRTCNeedsSupportAndAWholeLevel) {
    LogCapture log;
    dir.write("short.pvrtc", Bytes(100));
    // A 16 x 16 level at 4 bits per pixel needs 16 * 16 * 4 / 8 = 128 bytes; 100 bytes fails and
    // logs the size it found.
    EXPECT_EQ(cache->addPVRTCImage("short.pvrtc", 4, true, 16), nullptr);  // needs 128 bytes
    EXPECT_TRUE(log.contains("holds 100 bytes"));
    dir.write("level.pvrtc", Bytes(128));
    // With a whole level, the outcome depends only on the configuration's PVRTC support.
    CCTexture2D* t = cache->addPVRTCImage("level.pvrtc", 4, true, 16);
    EXPECT_EQ(t != nullptr, CCConfiguration::sharedConfiguration()->supportsPVRTC());
}

TEST_F(TextureCacheTest, PurgingMakesAFreshCache) {
    dir.write("a.png", pngOf(2, 2, 1, 1, 1));
    // Purging releases the cached textures, so the GL name is deleted.
    GLuint name = cache->addImage("a.png")->name();
    CCTextureCache::purgeSharedTextureCache();
    EXPECT_FALSE(glIsTexture(name));
    CCTextureCache* fresh = CCTextureCache::sharedTextureCache();
    EXPECT_EQ(fresh->count(), 0u);
    // The member now points at the live cache, not the purged one.
    cache = fresh;
}

TEST_F(TextureCacheTest, WithoutAViewToShareWithNothingLoadsInTheBackground) {
    // Without a director that has a GL view, `addImageAsync` loads nothing: no callback arrives
    // and no entry appears.
    CCDirector* director = CCDirector::existingDirector();
    ASSERT_TRUE(!director || !director->openGLView());
    dir.write("a.png", pngOf(2, 2, 1, 1, 1));
    Ref<Receiver> receiver = Ref<Receiver>::adopt(new Receiver());
    cache->addImageAsync("a.png", receiver, lq_selector(Receiver, loaded));
    settle(cache, receiver, 0);
    EXPECT_EQ(receiver->calls, 0);
    EXPECT_EQ(cache->count(), 0u);
}

// --- Background loading, with the director's GL view to share textures with ---

class TextureCacheAsyncTest : public DirectorFixture {
protected:
    // `adopt` takes ownership of the new `Receiver`; `TearDown` drops it before the director
    // fixture goes down.
    void SetUp() override {
        DirectorFixture::SetUp();
        receiver = Ref<Receiver>::adopt(new Receiver());
    }
    void TearDown() override {
        receiver = nullptr;
        DirectorFixture::TearDown();
    }

    // Same wait as the free function, using this fixture's receiver.
    void settle(CCTextureCache* cache, int expectedCalls) { ::settle(cache, receiver, expectedCalls); }

    SEL loaded() { return lq_selector(Receiver, loaded); }

    TempDir dir;
    ResourceDir resources{dir.path()};
    Ref<Receiver> receiver;
};

// A key that is already cached calls back synchronously, before `addImageAsync` returns.
TEST_F(TextureCacheAsyncTest, ACachedKeyCallsBackAtOnce) {
    dir.write("a.png", pngOf(2, 2, 1, 1, 1));
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    CCTexture2D* t = cache->addImage("a.png");
    cache->addImageAsync("a.png", receiver, loaded());
    EXPECT_EQ(receiver->calls, 1);
    EXPECT_EQ(receiver->texture.get(), t);
}

TEST_F(TextureCacheAsyncTest, LoadsOnAnotherThreadAndCallsBackOnTheMainThread) {
    dir.write("far.png", pngOf(4, 4, 0, 200, 0));
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    cache->addImageAsync("far.png", receiver, loaded());
    // A missing file still calls back, so two calls arrive but only one entry is made.
    cache->addImageAsync("missing.png", receiver, loaded());
    settle(cache, 2);
    EXPECT_EQ(receiver->calls, 2);
    EXPECT_TRUE(receiver->onMain);
    CCTexture2D* t = cache->textureForKey("far.png");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(cache->count(), 1u);
    // Made in the loader's context, usable in the view's.
    EAGLContext::setCurrentContext(view->context());
    EXPECT_TRUE(glIsTexture(t->name()));
}

TEST_F(TextureCacheAsyncTest, TheTextureDrawsInTheMainContext) {
    dir.write("green.png", pngOf(4, 4, 0, 200, 0));
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    cache->addImageAsync("green.png", receiver, loaded());
    settle(cache, 1);
    ASSERT_TRUE(receiver->texture);
    EAGLContext::setCurrentContext(view->context());
    // Draw it with the view's context over the view's framebuffer, then present.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, 320, 480);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, receiver->texture->name());
    const GLfloat v[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const GLfloat c[] = {0, 1, 1, 1, 0, 0, 1, 0};
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, v);
    glTexCoordPointer(2, GL_FLOAT, 0, c);
    glColor4f(1, 1, 1, 1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    view->swapBuffers();
    const uint8_t* p = pixel(160, 240);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 200);
    EXPECT_EQ(p[2], 0);
}

TEST_F(TextureCacheAsyncTest, TheDirectorPurgesTextures) {
    dir.write("a.png", pngOf(2, 2, 1, 1, 1));
    dir.write("b.png", pngOf(2, 2, 2, 2, 2));
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    Ref<CCTexture2D> held = cache->addImage("a.png");
    cache->addImage("b.png");
    // Purging cached data removes only textures nobody else holds: "a.png" stays, "b.png" goes.
    director->purgeCachedData();
    EXPECT_EQ(cache->textureForKey("a.png"), held.get());
    EXPECT_EQ(cache->textureForKey("b.png"), nullptr);

    // The extra retain keeps the old cache alive through `end`; a count of 1 afterwards means only
    // the test still holds it, and the release at the end gives it up.
    cache->retain();
    director->end();
    refresh(1);
    // The director let go of the shared cache; the next use makes another.
    EXPECT_EQ(cache->retainCount(), 1u);
    EXPECT_NE(CCTextureCache::sharedTextureCache(), cache);
    cache->release();
}

}  // namespace
