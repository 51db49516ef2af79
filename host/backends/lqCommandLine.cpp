/*
 * Parses the command line into an lqCommandLine and builds the usage text. Options take the form
 * --name=value and are validated one by one in order; the first error ends the parse with a
 * one-line reason. The result goes to the caller only on success, after capture numbers are
 * sorted, duplicates are removed and they are checked against the frame limit.
 */
#include "host/backends/lqCommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// A whole positive decimal number that fits, or nothing.
bool parsePositive(const std::string& text, int64_t& out) {
    // At most 18 digits keeps any value below the long long maximum, so strtoll cannot overflow;
    // leading zeros pass, so "007" is 7, while "0" fails as not positive.
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    errno = 0;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != 0 || v <= 0) return false;
    out = v;
    return true;
}

bool oneOf(const std::string& v, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (v == n) return true;
    return false;
}

}  // namespace

lqParseOutcome lqParseCommandLine(int argc, const char* const* argv, lqCommandLine& out, std::string* error) {
    lqCommandLine opts;
    // Built in a local, so out keeps its old value when parsing fails.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return lqParseOutcome::Error;
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        // --help does not stop the parse: a bad option after it still gives an error.
        if (arg == "--help" || arg == "-h") {
            opts.help = true;
            continue;
        }
        // Anything not starting with "--", including "-x" or a bare word, is refused.
        if (arg.rfind("--", 0) != 0) return fail("unexpected argument '" + arg + "' (try --help)");
        size_t eq = arg.find('=');
        std::string name = arg.substr(0, eq);
        bool known = oneOf(
            name, {"--backend", "--device", "--touch-script", "--capture", "--capture-dir", "--frames", "--resources"});
        if (!known) return fail("unknown option '" + name + "' (try --help)");
        // "--frames" without "=" fails here; "--frames=" with an empty value reaches the option's
        // own check.
        if (eq == std::string::npos) return fail("option " + name + " needs a value: " + name + "=...");
        std::string value = arg.substr(eq + 1);
        if (name == "--backend") {
            if (!oneOf(value, {"headless", "sdl", "auto"}))
                return fail("--backend must be headless, sdl or auto, not '" + value + "'");
            // A later repeat of an option replaces the earlier value, except --capture, whose
            // numbers add up.
            opts.backend = value;
        } else if (name == "--device") {
            if (!oneOf(value, {"phone", "phone-retina", "phone-wide", "tablet"}))
                return fail("--device must be phone, phone-retina, phone-wide or tablet, not '" + value + "'");
            opts.device = value;
        } else if (name == "--touch-script") {
            if (value.empty()) return fail("--touch-script needs a file name");
            opts.touchScript = value;
        } else if (name == "--capture") {
            size_t start = 0;
            // "3,1,3" gives 3, 1, 3; an empty item, as from ",," or a trailing comma, fails.
            while (true) {
                size_t comma = value.find(',', start);
                std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                int64_t n = 0;
                if (!parsePositive(item, n))
                    return fail("--capture takes refresh numbers from 1 up, separated by commas; bad item '" + item +
                                "'");
                opts.captureFrames.push_back(n);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (name == "--capture-dir") {
            if (value.empty()) return fail("--capture-dir needs a directory");
            opts.captureDir = value;
        } else if (name == "--frames") {
            if (!parsePositive(value, opts.frames))
                return fail("--frames takes a whole number from 1 up, not '" + value + "'");
        } else if (name == "--resources") {
            if (value.empty()) return fail("--resources needs a directory");
            opts.resources = value;
        }
    }
    // Sorted and deduplicated, "3,1,3" becomes 1, 3, the ascending order refreshOnce walks.
    std::sort(opts.captureFrames.begin(), opts.captureFrames.end());
    opts.captureFrames.erase(std::unique(opts.captureFrames.begin(), opts.captureFrames.end()),
                             opts.captureFrames.end());
    // A capture past the run's end would be silently never taken.
    if (opts.frames > 0 && !opts.captureFrames.empty() && opts.captureFrames.back() > opts.frames)
        return fail("--capture=" + std::to_string(opts.captureFrames.back()) +
                    " is past the run's end (--frames=" + std::to_string(opts.frames) + ")");
    out = std::move(opts);
    // Help wins over Run even when the other options parsed too.
    return out.help ? lqParseOutcome::Help : lqParseOutcome::Run;
}

std::string lqCommandLineUsage(const std::string& program) {
    return "usage: " + program +
           " [options]\n"
           "  --backend=headless|sdl|auto  where frames and input go (default auto: a window\n"
           "                               when a display can be opened, else headless)\n"
           "  --device=phone|phone-retina|phone-wide|tablet\n"
           "                               device profile (default phone)\n"
           "  --touch-script=FILE          replay touches: one 'frame phase finger x y' a line\n"
           "  --capture=N[,N...]           save the screen of these refreshes as PNG\n"
           "  --capture-dir=DIR            directory for captures (default .)\n"
           "  --frames=N                   stop after N refreshes (headless default: the last\n"
           "                               scripted or captured refresh, else 600)\n"
           "  --resources=DIR              resource directory override\n"
           "  --help                       this text\n";
}
