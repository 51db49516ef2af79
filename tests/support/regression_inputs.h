// Inputs that once crashed, hung or ballooned a reader, kept under
// fuzz/regressions/<reader>/ and replayed by the ordinary tests too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace lqtest {

inline std::string regressionDir(const std::string& reader) {
    return std::string(LQ_TEST_DATA_DIR) + "/../../fuzz/regressions/" + reader;
}

// (file name, bytes) of every input kept for the reader, in name order.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> regressionInputs(const std::string& reader) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(regressionDir(reader), ec)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.emplace_back(entry.path().filename().string(),
                            std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

// A binary property list of the given encoded objects (object 0 is the root),
// with one-byte offsets and references.
inline std::vector<uint8_t> binaryPlist(const std::vector<std::vector<uint8_t>>& objects) {
    std::vector<uint8_t> out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<uint8_t> offsets;
    for (const auto& o : objects) {
        offsets.push_back(static_cast<uint8_t>(out.size()));
        out.insert(out.end(), o.begin(), o.end());
    }
    size_t table = out.size();
    out.insert(out.end(), offsets.begin(), offsets.end());
    std::vector<uint8_t> trailer(32, 0);
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = static_cast<uint8_t>(objects.size());
    trailer[31] = static_cast<uint8_t>(table);
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

// A UTF-16 string object (big-endian units), long-form count past 14 units.
inline std::vector<uint8_t> utf16Object(const std::u16string& s) {
    std::vector<uint8_t> o;
    if (s.size() < 15) {
        o.push_back(static_cast<uint8_t>(0x60 | s.size()));
    } else {
        o = {0x6F, 0x10, static_cast<uint8_t>(s.size())};
    }
    for (char16_t c : s) {
        o.push_back(static_cast<uint8_t>(c >> 8));
        o.push_back(static_cast<uint8_t>(c & 0xFF));
    }
    return o;
}

}  // namespace lqtest
