// What the demo's touch scripts say of a game, and what the real program
// left on the disk, read back by the end-to-end tests; and the slow disk
// they run it on.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/foundation/NSArray.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSNumber.h"
#include "host/foundation/NSPropertyList.h"
#include "host/foundation/NSString.h"

namespace e2e {

// The "#@" lines of the script: frames worth keeping, the run's length and
// the stored values the game's rules give for the touches.
struct Script {
    std::vector<std::pair<int, std::string>> captures;
    int frames = 0;
    std::map<std::string, long long> expected;
};

inline Script readScript(const std::string& path) {
    Script s;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("#@ ", 0) != 0) continue;
        std::istringstream words(line.substr(3));
        std::string kind;
        words >> kind;
        if (kind == "capture") {
            int frame = 0;
            std::string name;
            words >> frame >> std::ws;
            std::getline(words, name);
            s.captures.emplace_back(frame, name);
        } else if (kind == "frames") {
            words >> s.frames;
        } else if (kind == "expect") {
            std::string rest;
            std::getline(words >> std::ws, rest);
            size_t cut = rest.find_last_of(' ');
            s.expected[rest.substr(0, cut)] = std::stoll(rest.substr(cut + 1));
        }
    }
    return s;
}

// The tournament record: each record's kind, and the scores in order.
struct Tournaments {
    std::vector<std::string> kinds;
    std::vector<long long> scores;
};

inline Tournaments readTournaments(const std::string& path) {
    Tournaments s;
    NSAutoreleasePool pool;
    auto* root = dynamic_cast<NSDictionary*>(lqPropertyListWithContentsOfFile(path));
    auto* records = root ? root->objectForKeyOfClass<NSArray>("records") : nullptr;
    if (!records) return s;
    for (NSObject* o : *records) {
        auto* e = dynamic_cast<NSDictionary*>(o);
        auto* kind = e ? e->objectForKeyOfClass<NSString>("kind") : nullptr;
        if (!kind) continue;
        s.kinds.push_back(kind->str());
        if (auto* v = e->objectForKeyOfClass<NSNumber>("value"); v && kind->str() == "score")
            s.scores.push_back(v->longLongValue());
    }
    return s;
}

// The settings store's numbers by key; empty when there is no readable file.
inline std::map<std::string, long long> readSettings(const std::string& path) {
    std::map<std::string, long long> numbers;
    NSAutoreleasePool pool;
    auto* root = dynamic_cast<NSDictionary*>(lqPropertyListWithContentsOfFile(path));
    if (!root) return numbers;
    for (const std::string& key : root->allKeys())
        if (auto* n = root->objectForKeyOfClass<NSNumber>(key)) numbers[key] = n->longLongValue();
    return numbers;
}

// The expected values that the stored ones miss or contradict, one line each.
inline std::string missedExpectations(const std::map<std::string, long long>& expected,
                                      const std::map<std::string, long long>& stored) {
    std::string missed;
    for (const auto& [key, value] : expected) {
        auto it = stored.find(key);
        if (it == stored.end()) missed += key + ": not stored\n";
        else if (it->second != value)
            missed += key + ": " + std::to_string(it->second) + ", expected " + std::to_string(value) + "\n";
    }
    return missed;
}

// The temporary files of unfinished writes left in a store's folder.
inline std::vector<std::string> temporaryFilesIn(const std::string& dir) {
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp-") != std::string::npos)
            left.push_back(e.path().filename().string());
    return left;
}

// Environment words for the program on a disk slow to flush (slow_fsync.c):
// the writes whose path holds `match`, and the LQ_SLOW_FSYNC_ settings given.
inline std::string slowDisk(const std::string& match, const std::string& settings) {
    return std::string(" LD_PRELOAD=") + LQ_SLOW_FSYNC + " LQ_SLOW_FSYNC_MATCH=" + match + " " + settings +
           " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\"";
}

}  // namespace e2e
