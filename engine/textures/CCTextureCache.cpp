/*
 * Maps file keys to textures in one process-wide table, guarded by a recursive lock so loaders
 * that call each other can each take it again. Every add method looks the key up first and decodes
 * only on a miss. After storing the new texture it drops its creation reference, so the caller
 * gets a pointer the table keeps alive. Background loads run addImage on a detached thread under a
 * second lock, using a lazily made GL context in the view's share group, and report back on the
 * main thread. Removal drops table entries, releasing textures that only the table held.
 */
#include "engine/textures/CCTextureCache.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "engine/core/CCDirector.h"
#include "engine/platform/CCConfiguration.h"
#include "engine/platform/EAGLView.h"
#include "engine/support/CCFileUtils.h"
#include "engine/support/ZipUtils.h"
#include "engine/textures/CCTexture2D.h"
#include "host/eagl/EAGLContext.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSData.h"
#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSLock.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSRunLoop.h"
#include "host/foundation/NSThread.h"
#include "host/uikit/UIImage.h"
#include "host/uikit/lqResources.h"

namespace {

// Null until the first use and again after a purge; the destructor also clears it when it is the
// shared instance.
CCTextureCache* gSharedCache = nullptr;

bool endsWith(const std::string& s, const char* tail) {
    std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

std::string lowercase(std::string s) {
    // Each char is taken as unsigned char, because std::tolower with a negative value is
    // undefined.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

// --- CCAsyncObject -------------------------------------------------------------

void CCAsyncObject::setSharegroup(EAGLSharegroup* g) { sharegroup_ = g; }

CCAsyncObject::~CCAsyncObject() = default;

// --- Shared instance -------------------------------------------------------------

CCTextureCache* CCTextureCache::sharedTextureCache() {
    // Built on the first call and kept until purgeSharedTextureCache.
    if (!gSharedCache) gSharedCache = lqAllocInit<CCTextureCache>([](CCTextureCache* c) { return c->init(); });
    return gSharedCache;
}

void CCTextureCache::purgeSharedTextureCache() {
    // The global is cleared before the release, so nothing reached during destruction can find the
    // dying cache through sharedTextureCache.
    CCTextureCache* cache = gSharedCache;
    gSharedCache = nullptr;
    lqRelease(cache);
}

bool CCTextureCache::init() {
    // Owned outright: purging the cache must free its textures at once, not at the next pool drain.
    textures_ = Ref<NSMutableDictionary>::adopt(new NSMutableDictionary());
    // The lock is recursive because addImage calls addPVRImage, which takes it again, and
    // background loads call addImage.
    dictLock_ = Ref<NSRecursiveLock>::adopt(new NSRecursiveLock());
    // A separate plain lock guards only the background loaders' context.
    contextLock_ = Ref<NSLock>::adopt(new NSLock());
    return true;
}

CCTextureCache::~CCTextureCache() {
    if (gSharedCache == this) gSharedCache = nullptr;
    textures_ = nullptr;
    auxContext_ = nullptr;
}

std::string CCTextureCache::description() const {
    std::lock_guard<NSRecursiveLock> lock(*dictLock_);
    std::string keys;
    for (const std::string& k : textures_->allKeys()) keys += (keys.empty() ? "" : ", ") + k;
    char buf[96];
    std::snprintf(buf, sizeof buf, "<%s = %p | num of textures =  %u | keys: (", className().c_str(),
                  static_cast<const void*>(this), static_cast<unsigned>(textures_->count()));
    // The fixed part is cut at 95 characters; the key list is appended after it unbounded.
    return buf + keys + ")>";
}

unsigned CCTextureCache::count() const {
    std::lock_guard<NSRecursiveLock> lock(*dictLock_);
    return static_cast<unsigned>(textures_->count());
}

CCTexture2D* CCTextureCache::cached(const std::string& key) const {
    // Does no locking itself; every caller already holds dictLock_.
    return textures_->objectForKeyOfClass<CCTexture2D>(key);
}

void CCTextureCache::store(CCTexture2D* texture, const std::string& key) { textures_->setObject(texture, key); }

// --- Loading ------------------------------------------------------------------------

CCTexture2D* CCTextureCache::addImage(const std::string& path) {
    std::lock_guard<NSRecursiveLock> lock(*dictLock_);
    // The key, not the given path, is used both for lookup and for finding the file, so a name
    // with the HD suffix and the one without it reach the same entry.
    std::string key = ccRemoveHDSuffixFromFile(path);
    if (CCTexture2D* tex = cached(key)) return tex;

    // Only the extension test uses the lowercased copy; the stored key keeps its case.
    std::string lower = lowercase(key);
    // PVR names go to addPVRImage, which takes the recursive lock again and repeats the lookup.
    if (endsWith(lower, ".pvr") || endsWith(lower, ".pvr.gz") || endsWith(lower, ".pvr.ccz")) return addPVRImage(key);

    UIImage* image = UIImage::imageWithContentsOfFile(CCFileUtils::fullPathFromRelativePath(key));
    if (!image) return nullptr;
    // From system 4.0 on, JPEG images go through PNG before they become textures.
    if (CCConfiguration::sharedConfiguration()->OSVersion() >= 0x4000000 &&
        (endsWith(lower, ".jpg") || endsWith(lower, ".jpeg"))) {
        NSData* png = UIImagePNGRepresentation(image);
        // A failure at either re-encoding step returns null and caches nothing.
        image = png ? UIImage::imageWithData(png) : nullptr;
        if (!image) return nullptr;
    }
    CCTexture2D* tex = lqAllocInit<CCTexture2D>([&](CCTexture2D* t) { return t->initWithImage(image); });
    if (!tex) return nullptr;
    store(tex, key);
    tex->release();  // the table holds it
    return tex;
}

CCTexture2D* CCTextureCache::addPVRImage(const std::string& path) {
    std::lock_guard<NSRecursiveLock> lock(*dictLock_);
    std::string key = ccRemoveHDSuffixFromFile(path);
    if (CCTexture2D* tex = cached(key)) return tex;
    std::string full = CCFileUtils::fullPathFromRelativePath(key);
    CCTexture2D* tex = lqAllocInit<CCTexture2D>([&](CCTexture2D* t) { return t->initWithPVRFile(full); });
    if (!tex) return nullptr;
    store(tex, key);
    tex->release();
    return tex;
}

CCTexture2D* CCTextureCache::addPVRTCImage(const std::string& path, int bpp, bool hasAlpha, int width) {
    std::lock_guard<NSRecursiveLock> lock(*dictLock_);
    std::string key = ccRemoveHDSuffixFromFile(path);
    if (CCTexture2D* tex = cached(key)) return tex;
    std::string full = CCFileUtils::fullPathFromRelativePath(key);
    NSData* data = NSData::dataWithContentsOfFile(full);
    // A non-positive width is refused before the size arithmetic.
    if (!data || width <= 0) return nullptr;
    // GL reads the whole level from the file's bytes: a short file must not pass.
    uint64_t needed = std::max<uint64_t>(
        static_cast<uint64_t>(width) * static_cast<uint64_t>(width) * static_cast<uint64_t>(bpp == 2 ? 2 : 4) / 8, 32);
    if (data->length() < needed) {
        lqReportDamagedResource(full, "holds " + std::to_string(data->length()) + " bytes, a " + std::to_string(width) +
                                          "-pixel PVRTC level needs " + std::to_string(needed));
        return nullptr;
    }
    CCPixelFormatCode format = bpp == 2 ? kCCPixelFormatPVRTC2 : kCCPixelFormatPVRTC4;
    CCTexture2D* tex = lqAllocInit<CCTexture2D>(
        [&](CCTexture2D* t) { return t->initWithPVRTCData(data->bytes(), 0, bpp, hasAlpha, width, format); });
    if (!tex) return nullptr;
    store(tex, key);
    tex->release();
    return tex;
}

CCTexture2D* CCTextureCache::addCGImage(const lqImageBuffer& image, const char* key) {
    std::lock_guard<NSRecursiveLock> lock(*dictLock_);
    // A null key skips both the lookup and the store.
    if (key) {
        if (CCTexture2D* tex = cached(key)) return tex;
    }
    UIImage* ui = UIImage::imageWithBuffer(image, 1, true);
    if (!ui) return nullptr;
    CCTexture2D* tex = lqAllocInit<CCTexture2D>([&](CCTexture2D* t) { return t->initWithImage(ui); });
    if (!tex) return nullptr;
    if (key) {
        store(tex, key);
        tex->release();
    } else {
        // With no table entry to own it, the creation reference passes to the current autorelease
        // pool.
        tex->autorelease();
    }
    return tex;
}

// --- Background loading ---------------------------------------------------------------

void CCTextureCache::addImageAsync(const std::string& path, NSObject* target, SEL selector) {
    std::string key = ccRemoveHDSuffixFromFile(path);
    CCTexture2D* tex = nullptr;
    {
        // The lock is held only for the lookup; the retain keeps the texture alive through the
        // callback even if another thread removes it meanwhile.
        std::lock_guard<NSRecursiveLock> lock(*dictLock_);
        tex = cached(key);
        if (tex) tex->retain();
    }
    if (tex) {
        // A hit calls back synchronously, on the caller's thread.
        selector(target, tex);
        tex->release();
        return;
    }
    CCAsyncObject* async = new CCAsyncObject();
    async->setSelector(selector);
    async->setTarget(target);
    async->setData(key);
    // The loader's context joins the view's share group, so the main context
    // can draw what it uploads; taken here, on the caller's thread.
    CCDirector* director = CCDirector::existingDirector();
    EAGLView* view = director ? director->openGLView() : nullptr;
    // When there is no director, view or context, no share group is set; if no background context
    // exists yet, the thread then returns without calling back.
    if (view && view->context()) async->setSharegroup(view->context()->sharegroup());
    NSThread::detachNewThreadSelector(SEL("addImageWithAsyncObject", &CCTextureCache::addImageWithAsyncObject), this,
                                      async);
    // The creating reference is dropped once the thread has been started with the object.
    async->release();
}

void CCTextureCache::addImageWithAsyncObject(CCAsyncObject* async) {
    // Drains what this thread autoreleases, as the thread has no other pool.
    NSAutoreleasePool pool;
    // Only one background load at a time may use the single auxiliary context.
    std::lock_guard<NSLock> lock(*contextLock_);

    // Made by the first background load; without a view to share with there is none.
    if (!auxContext_ && async->sharegroup())
        auxContext_ =
            Ref<EAGLContext>::adopt(EAGLContext::alloc_initWithAPI(kEAGLRenderingAPIOpenGLES1, async->sharegroup()));
    // A context that cannot be made current also ends the load with no callback.
    if (!auxContext_ || !EAGLContext::setCurrentContext(auxContext_)) return;

    // addImage holds dictLock_ through decoding and upload, so lookups on other threads wait for
    // it.
    CCTexture2D* tex = addImage(async->data());
    // The upload must be complete before another context draws the texture.
    glFinish();
    // The texture may be null; the false means this thread does not wait for the main thread.
    lqPerformSelectorOnMainThread(async->target(), async->selector(), tex, false);
    // Leaves the thread with no current context before it ends.
    EAGLContext::setCurrentContext(nullptr);
}

// --- Removal ------------------------------------------------------------------------------

void CCTextureCache::removeAllTextures() {
    std::lock_guard<NSRecursiveLock> lock(*dictLock_);
    textures_->removeAllObjects();
}

void CCTextureCache::removeUnusedTextures() {
    std::lock_guard<NSRecursiveLock> lock(*dictLock_);
    // allKeys is a separate list of keys, so entries can be removed while it is walked.
    for (const std::string& key : textures_->allKeys()) {
        NSObject* tex = textures_->objectForKey(key);
        // A retain count of 1 means the table's own reference is the only one.
        if (tex && tex->retainCount() == 1) textures_->removeObjectForKey(key);
    }
}

void CCTextureCache::removeTexture(CCTexture2D* texture) {
    if (!texture) return;
    std::lock_guard<NSRecursiveLock> lock(*dictLock_);
    // Every key mapped to this texture is removed, not only the first one.
    for (const std::string& key : textures_->allKeys())
        if (textures_->objectForKey(key) == texture) textures_->removeObjectForKey(key);
}

void CCTextureCache::removeTextureForKey(const std::string& key) {
    std::lock_guard<NSRecursiveLock> lock(*dictLock_);
    textures_->removeObjectForKey(key);
}

CCTexture2D* CCTextureCache::textureForKey(const std::string& key) {
    std::lock_guard<NSRecursiveLock> lock(*dictLock_);
    return cached(key);
}
