// The system log: formatted lines to stderr.
#pragma once

#include <cstdarg>
#include <string>

std::string lqFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string lqFormatV(const char* fmt, va_list ap);
void NSLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Tests capture log lines; null restores stderr.
using LogSink = void (*)(const std::string& line);
void lqSetLogSink(LogSink sink);
