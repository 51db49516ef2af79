// Touches to replay in a headless run: a small text format, one event a line:
//
//     # comment (from '#' to the end of the line; blank lines are ignored)
//     frame phase finger x y
//     30 began 1 100 160
//     31 moved 1 110.5 160
//     40 ended 1 110.5 160
//
// frame: the refresh (from 1) at whose start the event is delivered; frames
// never go down from one line to the next. phase: began, moved, ended or
// cancelled. finger: a whole number naming the finger. x y: window points on
// the landscape screen (origin top left, y down). A finger must begin before
// it moves, ends or is cancelled, and cannot begin again while down. Events
// of one frame are delivered in file order; events of different fingers on
// the same frame go out together as one touch event, and a second event of
// the same finger on that frame starts a new touch event.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/quartz/CGGeometry.h"
#include "host/uikit/UITouch.h"

struct lqScriptedTouch {
    int64_t frame = 0;
    UITouchPhase phase = UITouchPhaseBegan;
    int64_t finger = 0;
    CGPoint point;
    int line = 0;
};

struct lqTouchScript {
    std::vector<lqScriptedTouch> events;  // in file order
    int64_t lastFrame() const { return events.empty() ? 0 : events.back().frame; }
};

// Errors read "line N: what is wrong".
bool lqParseTouchScript(const std::string& text, lqTouchScript& out, std::string* error);
// Errors read "FILE:N: what is wrong" (or "FILE: reason" when unreadable).
bool lqLoadTouchScript(const std::string& path, lqTouchScript& out, std::string* error);
