/*
 * Formats printf-style text and sends each log line to the installed sink or, with none, to
 * stderr, both under one mutex so lines from different threads never mix.
 */
#include "host/foundation/NSLog.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace {
std::mutex gLogMutex;
LogSink gSink = nullptr;
}  // namespace

std::string lqFormatV(const char* fmt, va_list ap) {
    va_list copy;
    // Measuring consumes a va_list, so it runs on a copy and ap stays whole for the real write.
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, fmt, ap);
    return out;
}

std::string lqFormat(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = lqFormatV(fmt, ap);
    va_end(ap);
    return s;
}

void NSLog(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = lqFormatV(fmt, ap);
    va_end(ap);
    std::lock_guard<std::mutex> lock(gLogMutex);
    if (gSink) {
        gSink(s);
        return;
    }
    std::fprintf(stderr, "%s\n", s.c_str());
}

void lqSetLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(gLogMutex);
    gSink = sink;
}
