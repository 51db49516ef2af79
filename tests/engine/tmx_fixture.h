// Builders for TMX documents in tests: layer data encoded as a map editor
// writes it (base64, optionally gzip or zlib), small maps in a scratch
// directory, and the paths of the maps under tests/data/tmx.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "resource_fixture.h"
#include "support/file_io.h"

namespace lqtest {

inline std::string tmxDataPath(const std::string& name) { return std::string(LQ_TEST_DATA_DIR) + "/tmx/" + name; }

// A whole file (a tileset image to copy beside a built map); empty when unreadable.
inline Bytes fileBytes(const std::string& path) { return readFileBytes(path); }

inline Bytes gidBytes(const std::vector<uint32_t>& gids) {
    Bytes b;
    for (uint32_t g : gids) putLE32(b, g);
    return b;
}

// compression: "", "gzip" or "zlib".
inline std::string dataXML(const std::vector<uint32_t>& gids, const std::string& compression = "") {
    Bytes raw = gidBytes(gids);
    if (compression == "gzip") raw = gzipBytes(raw);
    if (compression == "zlib") raw = zlibBytes(raw);
    std::string attrs = " encoding=\"base64\"";
    if (!compression.empty()) attrs += " compression=\"" + compression + "\"";
    return "<data" + attrs + ">\n   " + base64Encode(raw) + "\n  </data>";
}

inline std::string layerXML(const std::string& name, int w, int h, const std::vector<uint32_t>& gids,
                            const std::string& compression = "", const std::string& extraAttributes = "",
                            const std::string& inner = "") {
    return " <layer name=\"" + name + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\"" +
           extraAttributes + ">\n" + inner + "  " + dataXML(gids, compression) + "\n </layer>\n";
}

inline std::string tilesetXML(const std::string& image = "tiles.png", uint32_t firstGid = 1, int tile = 32,
                              const std::string& inner = "") {
    std::string t = std::to_string(tile);
    return " <tileset name=\"ts\" firstgid=\"" + std::to_string(firstGid) + "\" tilewidth=\"" + t + "\" tileheight=\"" +
           t + "\">\n  <image source=\"" + image + "\"/>\n" + inner + " </tileset>\n";
}

inline std::string mapXML(const std::string& body, int w = 2, int h = 2, int tile = 32,
                          const std::string& orientation = "orthogonal") {
    return "<?xml version=\"1.0\"?>\n<map version=\"1.0\" orientation=\"" + orientation + "\" width=\"" +
           std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" tilewidth=\"" + std::to_string(tile) +
           "\" tileheight=\"" + std::to_string(tile) + "\">\n" + body + "</map>\n";
}

}  // namespace lqtest
