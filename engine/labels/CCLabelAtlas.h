// A text label drawn from a character map: one image of equal cells in
// character order, starting at a given character. One quad per character.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/CCProtocols.h"
#include "engine/textures/CCAtlasNode.h"
#include "engine/textures/CCTextureAtlas.h"  // complete for the atlas node's owned atlas

class CCLabelAtlas : public CCAtlasNode, public CCLabelProtocol {
public:
    // Autoreleased; null when the map cannot be loaded or holds no whole cell.
    // Cell size in points.
    template <class T = CCLabelAtlas>
    static T* labelWithString(const std::string& string, const std::string& charMapFile, uint32_t itemWidth,
                              uint32_t itemHeight, uint8_t startCharMap) {
        return lqCreate<T>(
            [&](T* l) { return l->initWithString(string, charMapFile, itemWidth, itemHeight, startCharMap); });
    }
    // The same factory under its older name.
    template <class T = CCLabelAtlas>
    static T* labelAtlasWithString(const std::string& string, const std::string& charMapFile, uint32_t itemWidth,
                                   uint32_t itemHeight, uint8_t startCharMap) {
        return labelWithString<T>(string, charMapFile, itemWidth, itemHeight, startCharMap);
    }

    virtual bool initWithString(const std::string& string, const std::string& charMapFile, uint32_t itemWidth,
                                uint32_t itemHeight, uint8_t startCharMap);

    // One quad per character; a character whose cell lies outside the map
    // gets an empty quad (it takes its place but shows nothing).
    void updateAtlasValues() override;

    // CCLabelProtocol. The atlas grows to the text's length and never shrinks.
    void setString(const std::string& string) override;
    const std::string& string() const override { return string_; }

    uint8_t mapStartChar() const { return mapStartChar_; }

protected:
    ~CCLabelAtlas() override = default;

    std::string string_;
    uint8_t mapStartChar_ = 0;
};
