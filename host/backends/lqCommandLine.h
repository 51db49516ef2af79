// The command line the entry function takes.
//
//   --backend=headless|sdl|auto   where frames and input go (default auto)
//   --device=phone|phone-retina|phone-wide|tablet   device profile (default phone)
//   --touch-script=FILE           touches to replay (see lqTouchScript.h)
//   --capture=N[,N...]            refresh numbers to save as PNG
//   --capture-dir=DIR             where they go (default "."; made if missing)
//   --frames=N                    stop after N refreshes (no capture past it)
//   --resources=DIR               resource directory instead of the bundle's
//   --help                        usage on stdout, exit status 0
//
// Refreshes are numbered from 1. Values follow "=" (no separate argument).
// Anything else is an error: one line naming the problem, exit status 2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct lqCommandLine {
    std::string backend = "auto";
    std::string device = "phone";
    std::string touchScript;
    std::vector<int64_t> captureFrames;  // ascending, no repeats
    std::string captureDir = ".";
    int64_t frames = 0;  // 0: not given
    std::string resources;
    bool help = false;
};

enum class lqParseOutcome {
    Run,    // options filled in
    Help,   // --help given: print lqCommandLineUsage, exit 0
    Error,  // *error says why: print it, exit 2
};

lqParseOutcome lqParseCommandLine(int argc, const char* const* argv, lqCommandLine& out, std::string* error);
std::string lqCommandLineUsage(const std::string& program);

inline constexpr int kLqExitBadCommandLine = 2;
