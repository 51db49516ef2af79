// The engine's one table of textures loaded from files, keyed by file name
// (without "@2x"), so that every user of an image file shares one texture.
// Images can also load on a background thread with a GL context of their own
// in the share group of the director's view.
#pragma once

#include <string>

#include "host/foundation/NSObject.h"
#include "host/foundation/SEL.h"

class CCTexture2D;
class EAGLContext;
class EAGLSharegroup;
class NSLock;
class NSMutableDictionary;
class NSRecursiveLock;
struct lqImageBuffer;

// One background request: the callback and the key to load.
class CCAsyncObject : public NSObject {
public:
    SEL selector() const { return selector_; }
    void setSelector(SEL s) { selector_ = s; }
    NSObject* target() const { return target_; }
    void setTarget(NSObject* t) { target_ = t; }
    const std::string& data() const { return data_; }
    void setData(const std::string& d) { data_ = d; }
    // The share group the loader's context joins, taken when the request is made.
    EAGLSharegroup* sharegroup() const { return sharegroup_; }
    void setSharegroup(EAGLSharegroup* g);

protected:
    ~CCAsyncObject() override;

private:
    SEL selector_;
    Ref<NSObject> target_;
    std::string data_;
    Ref<EAGLSharegroup> sharegroup_;
};

class CCTextureCache : public NSObject {
public:
    // Made on first use.
    static CCTextureCache* sharedTextureCache();
    // Releases the shared instance; the next use makes a new one.
    static void purgeSharedTextureCache();

    // Debugging aid; no observable effect.
    void dumpCachedTextureInfo() const {}
    // Raw PVRTC data without a header (level 0 of a square of side `width`).
    CCTexture2D* addPVRTCImage(const std::string& path, int bpp, bool hasAlpha, int width);
    CCTexture2D* addPVRImage(const std::string& path);

    virtual bool init();
    std::string description() const override;

    // The body of a background load (runs on its own thread).
    void addImageWithAsyncObject(CCAsyncObject* async);
    // A cached key calls back at once on this thread; otherwise the image is
    // loaded on a new thread and the target's selector gets the texture (or
    // null) on the main thread.
    void addImageAsync(const std::string& path, NSObject* target, SEL selector);
    // The texture of an image or PVR file, made and cached on first use; null
    // when the file cannot be found, read or decoded, or is too large.
    CCTexture2D* addImage(const std::string& path);
    // A texture from pixels (straight alpha, top row first), cached under the
    // key when one is given (null: a new texture every call, nothing cached).
    CCTexture2D* addCGImage(const lqImageBuffer& image, const char* key);

    void removeAllTextures();
    // Drops every texture only the table holds (retain count exactly 1).
    void removeUnusedTextures();
    // Removes every key of the texture; null is ignored.
    void removeTexture(CCTexture2D* texture);
    void removeTextureForKey(const std::string& key);
    CCTexture2D* textureForKey(const std::string& key);

    // Entries in the table.
    unsigned count() const;

protected:
    ~CCTextureCache() override;

private:
    // The cached texture for the key or null; the caller holds dictLock_.
    CCTexture2D* cached(const std::string& key) const;
    void store(CCTexture2D* texture, const std::string& key);

    Ref<NSMutableDictionary> textures_;
    Ref<NSRecursiveLock> dictLock_;
    Ref<NSLock> contextLock_;
    // The background loads' context (guarded by contextLock_); released with the cache.
    Ref<EAGLContext> auxContext_;
};
