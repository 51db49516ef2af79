/*
 * Fills a shared name-to-frame table and an alias table from sprite-sheet property lists, and
 * removes frames by name, file, texture or use. Every adding path ends in
 * addSpriteFramesWithDictionary, which reads the metadata format, decodes each entry into a pixel
 * rect, a rotation flag, an offset and an untrimmed size, and stores a frame under the entry's
 * key. Aliases come only from format 3 and map an alias to a frame name. Lookups try the frame
 * table first and fall back to one alias step. The shared instance is made on first use and
 * dropped by purge.
 */
#include "engine/sprites/CCSpriteFrameCache.h"

#include <cstdlib>
#include <cstring>

#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/support/CCFileUtils.h"
#include "engine/textures/CCTexture2D.h"
#include "engine/textures/CCTextureCache.h"
#include "host/foundation/NSArray.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSNumber.h"
#include "host/foundation/NSPropertyList.h"
#include "host/foundation/NSString.h"

namespace {

// The single shared cache; null until first use and again after a purge.
CCSpriteFrameCache* gSharedSpriteFrameCache = nullptr;

// Numbers in a sheet may be stored as numbers or as text.
double numberValue(const NSDictionary* d, const char* key) {
    // Any other type, or a missing key, reads as 0, so a malformed entry gives a zero-sized or
    // zero-offset frame rather than an error.
    NSObject* o = d->objectForKey(key);
    if (auto* n = dynamic_cast<NSNumber*>(o)) return n->doubleValue();
    if (auto* s = dynamic_cast<NSString*>(o)) return s->doubleValue();
    return 0;
}

// Used for the format number and the format 0 untrimmed sizes; the same fallback to 0 applies.
int intValue(const NSDictionary* d, const char* key) {
    NSObject* o = d->objectForKey(key);
    if (auto* n = dynamic_cast<NSNumber*>(o)) return n->intValue();
    if (auto* s = dynamic_cast<NSString*>(o)) return s->intValue();
    return 0;
}

// A missing or non-boolean value counts as not rotated.
bool boolValue(const NSDictionary* d, const char* key) {
    NSObject* o = d->objectForKey(key);
    if (auto* n = dynamic_cast<NSNumber*>(o)) return n->boolValue();
    if (auto* s = dynamic_cast<NSString*>(o)) return s->boolValue();
    return false;
}

// The platform's text forms of points, sizes and rects ("{1,2}",
// "{{1,2},{3,4}}"): the numbers in order, braces and separators skipped;
// what is missing reads as 0.
void scanNumbers(const NSDictionary* d, const char* key, float* out, int count) {
    // The outputs are zeroed first, so a missing key, a non-string value or text with too few
    // numbers leaves the rest at 0.
    for (int i = 0; i < count; ++i) out[i] = 0;
    auto* s = dynamic_cast<NSString*>(d->objectForKey(key));
    if (!s) return;
    const char* p = s->UTF8String();
    int found = 0;
    // The scan stops after count numbers, so any extra numbers are ignored. For "{{1,2},{3,4}}"
    // with count 4 it skips both braces, reads 1, skips the comma, reads 2, and so on, giving 1,
    // 2, 3, 4.
    while (*p && found < count) {
        if (std::strchr("0123456789+-.", *p)) {
            char* end = nullptr;
            float v = std::strtof(p, &end);
            // When strtof cannot parse from here, for example at a lone "-", end equals p; the
            // scan then steps one character ahead so it cannot loop forever.
            if (end == p) {
                ++p;
                continue;
            }
            out[found++] = v;
            p = end;
        } else {
            ++p;
        }
    }
}

CGPoint pointFromString(const NSDictionary* d, const char* key) {
    float v[2];
    scanNumbers(d, key, v, 2);
    return CGPointMake(v[0], v[1]);
}

CGSize sizeFromString(const NSDictionary* d, const char* key) {
    float v[2];
    scanNumbers(d, key, v, 2);
    return CGSizeMake(v[0], v[1]);
}

CGRect rectFromString(const NSDictionary* d, const char* key) {
    float v[4];
    scanNumbers(d, key, v, 4);
    return CGRectMake(v[0], v[1], v[2], v[3]);
}

NSDictionary* readSheet(const std::string& plist) {
    return CCFileUtils::dictionaryWithContentsOfFile(CCFileUtils::fullPathFromRelativePath(plist));
}

// Inserts a slash only when one is needed: "a" with "b.png" and "a/" with "b.png" both give
// "a/b.png", and an empty directory gives the bare name.
std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

}  // namespace

CCSpriteFrameCache* CCSpriteFrameCache::sharedSpriteFrameCache() {
    // Built and initialised on the first call; the pointer stays the shared one until
    // purgeSharedSpriteFrameCache.
    if (!gSharedSpriteFrameCache)
        gSharedSpriteFrameCache = lqAllocInit<CCSpriteFrameCache>([](CCSpriteFrameCache* c) { return c->init(); });
    return gSharedSpriteFrameCache;
}

void CCSpriteFrameCache::purgeSharedSpriteFrameCache() {
    // The global is cleared before the release, so the next sharedSpriteFrameCache call builds a
    // new cache.
    CCSpriteFrameCache* cache = gSharedSpriteFrameCache;
    gSharedSpriteFrameCache = nullptr;
    lqRelease(cache);
}

bool CCSpriteFrameCache::init() {
    // The capacities are only starting sizes.
    spriteFrames_ = NSMutableDictionary::dictionaryWithCapacity(100);
    spriteFramesAliases_ = NSMutableDictionary::dictionaryWithCapacity(10);
    return true;
}

std::string CCSpriteFrameCache::description() const {
    return lqFormat("<%s = %p | num of sprite frames = %u>", className().c_str(), static_cast<const void*>(this),
                    count());
}

// --- Adding -----------------------------------------------------------------------

void CCSpriteFrameCache::addSpriteFramesWithDictionary(NSDictionary* dictionary, CCTexture2D* texture) {
    // A null dictionary, or one without a "frames" table, adds nothing.
    if (!dictionary) return;
    auto* frames = dictionary->objectForKeyOfClass<NSDictionary>("frames");
    if (!frames) return;

    // A sheet without metadata, or metadata without "format", is read as format 0.
    int format = 0;
    if (auto* metadata = dictionary->objectForKeyOfClass<NSDictionary>("metadata"))
        format = intValue(metadata, "format");
    // Only four layouts of frame entries exist; anything else would be read as garbage.
    if (format < 0 || format > 3) {
        NSLog("CCSpriteFrameCache: unsupported sprite sheet format %d", format);
        return;
    }

    // Each entry's key becomes the frame's name; entries that are not dictionaries are skipped.
    for (const auto& [name, value] : *frames) {
        auto* entry = dynamic_cast<NSDictionary*>(value.get());
        if (!entry) continue;

        CGRect rect;
        bool rotated = false;
        CGPoint offset;
        CGSize originalSize;
        // Format 0 keeps separate numeric fields and never sets rotated. The untrimmed size takes
        // absolute values, so an originalWidth of -40 gives 40.
        if (format == 0) {
            rect = CGRectMake(static_cast<float>(numberValue(entry, "x")), static_cast<float>(numberValue(entry, "y")),
                              static_cast<float>(numberValue(entry, "width")),
                              static_cast<float>(numberValue(entry, "height")));
            offset = CGPointMake(static_cast<float>(numberValue(entry, "offsetX")),
                                 static_cast<float>(numberValue(entry, "offsetY")));
            originalSize = CGSizeMake(static_cast<float>(std::abs(intValue(entry, "originalWidth"))),
                                      static_cast<float>(std::abs(intValue(entry, "originalHeight"))));
        } else if (format == 1 || format == 2) {
            // Formats 1 and 2 share the text layout, but only format 2 honours "rotated"; in a
            // format 1 sheet the flag is ignored.
            rect = rectFromString(entry, "frame");
            rotated = format == 2 && boolValue(entry, "rotated");
            offset = pointFromString(entry, "offset");
            originalSize = sizeFromString(entry, "sourceSize");
        } else {
            // Each alias string is mapped to this entry's name. A later alias with the same text
            // overwrites an earlier one, and non-string aliases are skipped.
            if (auto* aliases = entry->objectForKeyOfClass<NSArray>("aliases")) {
                for (NSObject* alias : *aliases) {
                    auto* aliasName = dynamic_cast<NSString*>(alias);
                    if (aliasName) spriteFramesAliases_->setObject(NSString::stringWithString(name), aliasName->str());
                }
            }
            CGSize spriteSize = sizeFromString(entry, "spriteSize");
            rect = rectFromString(entry, "textureRect");
            // The origin comes from textureRect but its size is replaced by spriteSize:
            // textureRect "{{2,4},{0,0}}" with spriteSize "{30,20}" gives the rect (2,4,30,20).
            rect.size = spriteSize;
            rotated = boolValue(entry, "textureRotated");
            offset = pointFromString(entry, "spriteOffset");
            originalSize = sizeFromString(entry, "spriteSourceSize");
        }

        // Every length here goes to the pixel initialiser, and a new frame replaces any frame
        // already stored under the same name.
        CCSpriteFrame* frame = CCSpriteFrame::frameWithTexture(texture, rect, rotated, offset, originalSize);
        if (frame) spriteFrames_->setObject(frame, name);
    }
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, CCTexture2D* texture) {
    addSpriteFramesWithDictionary(readSheet(plist), texture);
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
    // When the image cannot be loaded, the property list is not even read.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(textureFile);
    if (texture) addSpriteFramesWithFile(plist, texture);
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    NSDictionary* dictionary = readSheet(plist);
    if (!dictionary) return;

    std::string texturePath;
    if (auto* metadata = dictionary->objectForKeyOfClass<NSDictionary>("metadata")) {
        // The metadata's file name is taken as relative to the property list's directory, so
        // "sheets/hero.plist" naming "hero.png" loads "sheets/hero.png".
        if (auto* file = metadata->objectForKeyOfClass<NSString>("textureFileName"))
            texturePath = joinPath(ccDeletingLastPathComponent(plist), file->str());
    }
    // This also applies when textureFileName is present but empty.
    if (texturePath.empty()) texturePath = ccDeletingPathExtension(plist) + ".png";

    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(texturePath);
    // The dictionary already read is reused here instead of reading the file a second time.
    if (texture) addSpriteFramesWithDictionary(dictionary, texture);
}

void CCSpriteFrameCache::addSpriteFrame(CCSpriteFrame* frame, const std::string& name) {
    spriteFrames_->setObject(frame, name);
}

// --- Removing ---------------------------------------------------------------------

void CCSpriteFrameCache::removeFramesNamed(const std::vector<std::string>& names) {
    for (const std::string& name : names) spriteFrames_->removeObjectForKey(name);
}

void CCSpriteFrameCache::removeSpriteFrames() {
    spriteFrames_->removeAllObjects();
    spriteFramesAliases_->removeAllObjects();
}

void CCSpriteFrameCache::removeUnusedSpriteFrames() {
    // Names are collected first and removed afterwards because the loop walks the table being
    // changed.
    std::vector<std::string> unused;
    for (const auto& [name, frame] : *spriteFrames_) {
        // A retain count of 1 means the cache holds the only reference. Aliases of removed frames
        // stay and then resolve to nothing in spriteFrameByName.
        if (frame->retainCount() == 1) unused.push_back(name);
    }
    removeFramesNamed(unused);
}

void CCSpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    // For an alias, the frame it names and the alias itself are removed, while other aliases of
    // that frame stay. For a plain name, only the frame goes and any aliases naming it remain.
    if (auto* key = spriteFramesAliases_->objectForKeyOfClass<NSString>(name)) {
        std::string frameName = key->str();
        spriteFrames_->removeObjectForKey(frameName);
        spriteFramesAliases_->removeObjectForKey(name);
    } else {
        spriteFrames_->removeObjectForKey(name);
    }
}

void CCSpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    removeSpriteFramesFromDictionary(readSheet(plist));
}

void CCSpriteFrameCache::removeSpriteFramesFromDictionary(NSDictionary* dictionary) {
    if (!dictionary) return;
    auto* frames = dictionary->objectForKeyOfClass<NSDictionary>("frames");
    if (!frames) return;
    std::vector<std::string> names;
    for (const auto& entry : *frames) {
        // Only names present in the table are collected; alias entries are left untouched.
        if (spriteFrames_->objectForKey(entry.key)) names.push_back(entry.key);
    }
    removeFramesNamed(names);
}

void CCSpriteFrameCache::removeSpriteFramesFromTexture(CCTexture2D* texture) {
    std::vector<std::string> names;
    for (const auto& [name, value] : *spriteFrames_) {
        auto* frame = dynamic_cast<CCSpriteFrame*>(value.get());
        // Textures are matched by pointer identity.
        if (frame && frame->texture() == texture) names.push_back(name);
    }
    removeFramesNamed(names);
}

// --- Lookup -----------------------------------------------------------------------

CCSpriteFrame* CCSpriteFrameCache::spriteFrameByName(const std::string& name) const {
    if (auto* frame = spriteFrames_->objectForKeyOfClass<CCSpriteFrame>(name)) return frame;
    // Only one alias step is taken: the alias's target must itself be a frame name.
    if (auto* key = spriteFramesAliases_->objectForKeyOfClass<NSString>(name))
        return spriteFrames_->objectForKeyOfClass<CCSpriteFrame>(key->str());
    return nullptr;
}

CCSprite* CCSpriteFrameCache::createSpriteWithFrameName(const std::string& name) const {
    // Reads the frame table directly, unlike spriteFrameByName, so an alias name finds no frame
    // here.
    return CCSprite::spriteWithSpriteFrame(spriteFrames_->objectForKeyOfClass<CCSpriteFrame>(name));
}
