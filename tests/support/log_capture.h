// Collects system log lines while in scope (from any thread).
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "host/foundation/NSLog.h"
#include "host/foundation/NSThread.h"

class LogCapture {
public:
    LogCapture() {
        clear();
        // Not under our lock: the sink runs under the log's lock and then takes ours.
        lqSetLogSink(&sink);
    }
    ~LogCapture() { lqSetLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> all() const {
        std::lock_guard<std::mutex> lock(mutex());
        return lines();
    }
    size_t count() const {
        std::lock_guard<std::mutex> lock(mutex());
        return lines().size();
    }
    // Lines that contain the text.
    size_t count(const std::string& text) const {
        std::lock_guard<std::mutex> lock(mutex());
        return static_cast<size_t>(std::count_if(
            lines().begin(), lines().end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
    bool contains(const std::string& text) const { return count(text) > 0; }
    // Lines that contain the text and were logged on the main thread.
    size_t countOnMainThread(const std::string& text) const {
        std::lock_guard<std::mutex> lock(mutex());
        size_t n = 0;
        for (size_t i = 0; i < lines().size(); ++i)
            if (main()[i] && lines()[i].find(text) != std::string::npos) ++n;
        return n;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex());
        lines().clear();
        main().clear();
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    static std::vector<bool>& main() {
        static std::vector<bool> m;
        return m;
    }
    static void sink(const std::string& line) {
        bool onMain = NSThread::isMainThread();
        std::lock_guard<std::mutex> lock(mutex());
        lines().push_back(line);
        main().push_back(onMain);
    }
};
