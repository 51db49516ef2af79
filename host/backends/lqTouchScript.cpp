/*
 * Parses the touch script text one line at a time into a list of scripted touches. Each line has
 * its comment stripped and is split on whitespace; lines that are then empty are skipped, and
 * every other line must have exactly five fields. Each field is checked strictly, and a map tracks
 * which fingers are down so that the finger rules are enforced while parsing. The first error
 * stops the parse and reports the line number. Loading reads the whole file, parses it, and
 * rewrites the error prefix into the path:line form.
 */
#include "host/backends/lqTouchScript.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "host/uikit/lqImageBuffer.h"

namespace {

// The whole token must be used: a NUL inside it would otherwise end the
// number early and let the rest through.
bool parseInt(const std::string& s, int64_t& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    // errno catches out-of-range values such as a twenty-digit finger; the end check rejects
    // trailing text such as "12a" or an embedded NUL.
    if (errno != 0 || end != s.c_str() + s.size()) return false;
    out = v;
    return true;
}

bool parseFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(s.c_str(), &end);
    // strtof accepts "inf" and "nan"; isfinite turns both away, and errno rejects values outside
    // float range.
    if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// A bad token as an error message shows it: cut to a readable length, with
// control and other unprintable bytes written as \xNN.
std::string shown(const std::string& token) {
    constexpr size_t kMax = 32;
    std::string out;
    for (size_t i = 0; i < token.size() && i < kMax; ++i) {
        unsigned char c = static_cast<unsigned char>(token[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            // A byte such as 0x1b is written as the four characters \x1b.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    // Example: a 40-byte token shows its first 32 characters followed by "... (40 bytes)".
    if (token.size() > kMax) out += "... (" + std::to_string(token.size()) + " bytes)";
    return out;
}

}  // namespace

bool lqParseTouchScript(const std::string& text, lqTouchScript& out, std::string* error) {
    lqTouchScript script;
    // operator[] yields false for a finger not seen before, so its first event must be began.
    std::map<int64_t, bool> down;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    // lineNo is captured by reference, so every message names the line being parsed.
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        // When there is no '#', find returns npos and substr keeps the whole line.
        std::string line = raw.substr(0, raw.find('#'));
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string w; fields >> w;) f.push_back(w);
        if (f.empty()) continue;
        if (f.size() != 5)
            return fail("expected 'frame phase finger x y', found " + std::to_string(f.size()) + " field" +
                        (f.size() == 1 ? "" : "s"));
        lqScriptedTouch ev;
        ev.line = lineNo;
        if (!parseInt(f[0], ev.frame) || ev.frame < 1)
            return fail("frame must be a whole number from 1 up, not '" + shown(f[0]) + "'");
        if (f[1] == "began") ev.phase = UITouchPhaseBegan;
        else if (f[1] == "moved") ev.phase = UITouchPhaseMoved;
        else if (f[1] == "ended") ev.phase = UITouchPhaseEnded;
        else if (f[1] == "cancelled") ev.phase = UITouchPhaseCancelled;
        else return fail("phase must be began, moved, ended or cancelled, not '" + shown(f[1]) + "'");
        if (!parseInt(f[2], ev.finger)) return fail("finger must be a whole number, not '" + shown(f[2]) + "'");
        if (!parseFloat(f[3], ev.point.x)) return fail("x must be a number, not '" + shown(f[3]) + "'");
        if (!parseFloat(f[4], ev.point.y)) return fail("y must be a number, not '" + shown(f[4]) + "'");
        // Equal frames are allowed; only a frame lower than the previous line's fails.
        if (!script.events.empty() && ev.frame < script.events.back().frame)
            return fail("frame " + std::to_string(ev.frame) + " comes after frame " +
                        std::to_string(script.events.back().frame));
        bool isDown = down[ev.finger];
        if (ev.phase == UITouchPhaseBegan && isDown)
            return fail("finger " + std::to_string(ev.finger) + " begins again while it is down");
        if (ev.phase != UITouchPhaseBegan && !isDown)
            return fail("finger " + std::to_string(ev.finger) + " is " + f[1] + " but it is not down");
        // Ended and cancelled clear the finger, so it may begin again on a later line.
        down[ev.finger] = ev.phase == UITouchPhaseBegan || ev.phase == UITouchPhaseMoved;
        script.events.push_back(ev);
    }
    // out is assigned only on success; a failed parse leaves it as it was.
    out = std::move(script);
    return true;
}

bool lqLoadTouchScript(const std::string& path, lqTouchScript& out, std::string* error) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!lqReadFileBytes(path, bytes, &why)) {
        if (error) *error = why;
        return false;
    }
    std::string text(bytes.begin(), bytes.end());
    if (!lqParseTouchScript(text, out, &why)) {
        // "line N: ..." becomes "FILE:N: ..."
        if (error) *error = path + ":" + why.substr(5);
        return false;
    }
    return true;
}
