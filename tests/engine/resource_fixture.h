// Builders for the files the resource and texture readers take (zlib, gzip,
// CCZ, TGA, PVR), written into a scratch directory that goes with the test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/ccMacros.h"
#include "host/foundation/NSLog.h"
#include "host/uikit/lqResources.h"
#include "tests/support/file_bytes.h"

namespace lqtest {

// A fresh directory, removed with everything in it at the end of the scope.
class ScratchDir {
public:
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "lqres-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) path_ = buf.data();
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Writes bytes under the directory (making subdirectories) and answers the full path.
    std::string write(const std::string& name, const Bytes& bytes) const {
        std::string full = file(name);
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        FILE* f = std::fopen(full.c_str(), "wb");
        if (!f) return full;
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return full;
    }

private:
    std::string path_;
};

// Sets the content scale factor for a scope.
class ContentScale {
public:
    explicit ContentScale(float f) : saved_(__ccContentScaleFactor) { __ccContentScaleFactor = f; }
    ~ContentScale() { __ccContentScaleFactor = saved_; }

private:
    float saved_;
};

// Points the bundle's resource directory somewhere for a scope.
class ResourceDir {
public:
    explicit ResourceDir(const std::string& dir) { lqSetResourceDirectory(dir); }
    ~ResourceDir() { lqSetResourceDirectory(""); }
};

// Collects NSLog lines for a scope instead of printing them.
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        lqSetLogSink([](const std::string& line) { lines().push_back(line); });
    }
    ~LogCapture() { lqSetLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    size_t count() const { return lines().size(); }
    bool contains(const std::string& text) const {
        for (const std::string& l : lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    void clear() { lines().clear(); }

private:
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
};

}  // namespace lqtest
