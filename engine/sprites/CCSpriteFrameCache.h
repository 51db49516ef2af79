// The shared table of sprite frames by name, filled from sprite-sheet property
// lists (one texture, many pictures; formats 0 to 3, format 3 with aliases).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSObject.h"

class CCSprite;
class CCSpriteFrame;
class CCTexture2D;

class CCSpriteFrameCache : public NSObject {
public:
    // Made on first use.
    static CCSpriteFrameCache* sharedSpriteFrameCache();
    // Releases the shared cache (and every frame only it holds); the next use makes a new one.
    static void purgeSharedSpriteFrameCache();

    virtual bool init();
    std::string description() const override;

    // A sheet's frames on the given texture; a format outside 0..3 adds nothing.
    void addSpriteFramesWithDictionary(NSDictionary* dictionary, CCTexture2D* texture);
    // The property list found through the resource lookup; an unreadable file adds nothing.
    void addSpriteFramesWithFile(const std::string& plist, CCTexture2D* texture);
    // The image through the texture cache; nothing is added when it cannot be loaded.
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    // The image named by the sheet's metadata (beside the property list), or
    // the property list's name with the extension "png".
    void addSpriteFramesWithFile(const std::string& plist);
    // Replaces any frame of that name.
    void addSpriteFrame(CCSpriteFrame* frame, const std::string& name);

    void removeSpriteFrames();
    // Frames nothing but the cache holds; aliases stay.
    void removeUnusedSpriteFrames();
    // An alias removes the frame it names and itself.
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromDictionary(NSDictionary* dictionary);
    void removeSpriteFramesFromTexture(CCTexture2D* texture);

    // By name, then by alias; null when neither.
    CCSpriteFrame* spriteFrameByName(const std::string& name) const;
    // A sprite of the frame stored under exactly that name (aliases not consulted).
    CCSprite* createSpriteWithFrameName(const std::string& name) const;

    uint32_t count() const { return spriteFrames_ ? spriteFrames_->count() : 0; }

protected:
    ~CCSpriteFrameCache() override = default;

    void removeFramesNamed(const std::vector<std::string>& names);

    Ref<NSMutableDictionary> spriteFrames_;
    Ref<NSMutableDictionary> spriteFramesAliases_;
};
