// The command line and the touch-script format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/backends/lqCommandLine.h"
#include "host/backends/lqTouchScript.h"

namespace {

// Prepends the program name, so the options start at argv[1]. A null error pointer means no
// message is wanted.
lqParseOutcome parse(std::vector<const char*> args, lqCommandLine& out, std::string* error = nullptr) {
    args.insert(args.begin(), "lanternquest");
    return lqParseCommandLine(static_cast<int>(args.size()), args.data(), out, error);
}

TEST(CommandLine, DefaultsWhenNothingIsGiven) {
    lqCommandLine c;
    ASSERT_EQ(parse({}, c), lqParseOutcome::Run);
    EXPECT_EQ(c.backend, "auto");
    EXPECT_EQ(c.device, "phone");
    EXPECT_EQ(c.frames, 0);
    EXPECT_EQ(c.captureDir, ".");
    EXPECT_TRUE(c.captureFrames.empty());
    EXPECT_TRUE(c.touchScript.empty());
    EXPECT_TRUE(c.resources.empty());
}

TEST(CommandLine, EveryOptionIsRead) {
    lqCommandLine c;
    ASSERT_EQ(parse({"--backend=headless", "--device=phone-wide", "--touch-script=game.touches",
                     "--capture=120,30,120,1", "--capture-dir=out/shots", "--frames=900", "--resources=/opt/res"},
                    c),
              lqParseOutcome::Run);
    EXPECT_EQ(c.backend, "headless");
    EXPECT_EQ(c.device, "phone-wide");
    EXPECT_EQ(c.touchScript, "game.touches");
    // The capture list comes back sorted with duplicates removed: 120,30,120,1 becomes 1, 30, 120.
    EXPECT_EQ(c.captureFrames, (std::vector<int64_t>{1, 30, 120}));  // sorted, repeats dropped
    EXPECT_EQ(c.captureDir, "out/shots");
    EXPECT_EQ(c.frames, 900);
    EXPECT_EQ(c.resources, "/opt/res");
}

TEST(CommandLine, HelpWinsAndUsageNamesEveryOption) {
    lqCommandLine c;
    // --help wins even after a valid option.
    EXPECT_EQ(parse({"--frames=3", "--help"}, c), lqParseOutcome::Help);
    std::string usage = lqCommandLineUsage("lanternquest");
    for (const char* opt : {"--backend=", "--device=", "--touch-script=", "--capture=", "--capture-dir=", "--frames=",
                            "--resources=", "--help"})
        EXPECT_NE(usage.find(opt), std::string::npos) << opt;
}

TEST(CommandLine, BadArgumentsAreErrorsNamingTheProblem) {
    struct Case {
        std::vector<const char*> args;
        const char* mention;
    };
    // A capture past the frame limit is refused in either order, so that check runs after all
    // arguments are read. The error names the offending capture (11 of 5,11).
    const Case cases[] = {
        {{"--fullscreen"}, "--fullscreen"},
        {{"--backend=opengl"}, "opengl"},
        {{"--device=watch"}, "watch"},
        {{"--frames"}, "--frames"},
        {{"--frames=0"}, "--frames"},
        {{"--frames=-5"}, "-5"},
        {{"--frames=12x"}, "12x"},
        {{"--frames=99999999999999999999"}, "--frames"},
        {{"--capture=1,,3"}, "--capture"},
        {{"--capture=10,abc"}, "abc"},
        {{"--capture="}, "--capture"},
        {{"--touch-script="}, "--touch-script"},
        {{"--capture-dir="}, "--capture-dir"},
        {{"frames=3"}, "frames=3"},
        {{"-x"}, "-x"},
        // A capture the run never reaches, whichever option comes first.
        {{"--capture=20", "--frames=10"}, "--capture=20"},
        {{"--frames=10", "--capture=5,11"}, "--capture=11"},
    };
    for (const Case& k : cases) {
        lqCommandLine c;
        // 77 is a sentinel: any failed parse must leave the output as it was.
        c.frames = 77;
        std::string error;
        EXPECT_EQ(parse(k.args, c, &error), lqParseOutcome::Error) << k.args[0];
        EXPECT_NE(error.find(k.mention), std::string::npos) << error;
        EXPECT_EQ(c.frames, 77) << "output untouched on error";
    }
    lqCommandLine last;
    // A capture at exactly the frame limit is allowed, since refresh 10 is the last one run.
    EXPECT_EQ(parse({"--capture=10", "--frames=10"}, last, nullptr), lqParseOutcome::Run) << "the last refresh";
    // The bad-command-line exit status is 2, the value MainTest expects from UIApplicationMain.
    EXPECT_EQ(kLqExitBadCommandLine, 2);
}

TEST(TouchScript, ReadsEventsSkippingCommentsAndBlankLines) {
    lqTouchScript s;
    std::string error;
    // Lines may start with spaces or tabs and end with a # comment, and blank lines are skipped.
    // Coordinates are floating point, so 380.5, -3 and 1e2 all parse. The last line needs no
    // newline.
    ASSERT_TRUE(
        lqParseTouchScript("# pinch\n"
                           "\n"
                           "30 began 1 100 160   # left finger\n"
                           "30 began 2 380.5 160\n"
                           "  31\tmoved 1 101 160\n"
                           "45 cancelled 2 -3 1e2\n"
                           "45 ended 1 101 160",
                           s, &error))
        << error;
    ASSERT_EQ(s.events.size(), 5u);
    EXPECT_EQ(s.events[0].frame, 30);
    EXPECT_EQ(s.events[0].phase, UITouchPhaseBegan);
    EXPECT_EQ(s.events[0].finger, 1);
    EXPECT_EQ(s.events[0].point, CGPointMake(100, 160));
    EXPECT_EQ(s.events[0].line, 3);
    EXPECT_EQ(s.events[1].point, CGPointMake(380.5f, 160));
    EXPECT_EQ(s.events[2].phase, UITouchPhaseMoved);
    EXPECT_EQ(s.events[3].phase, UITouchPhaseCancelled);
    EXPECT_EQ(s.events[3].point, CGPointMake(-3, 100));
    EXPECT_EQ(s.events[4].phase, UITouchPhaseEnded);
    // lastFrame is 45, the frame of the final events.
    EXPECT_EQ(s.lastFrame(), 45);
    // A finger may come down again after it lifted.
    EXPECT_TRUE(lqParseTouchScript("1 began 1 0 0\n2 ended 1 0 0\n3 began 1 0 0\n", s, &error)) << error;
}

// Each line needs exactly five fields: a whole frame from 1 up, a known phase, a whole finger
// number, and x and y as complete finite numbers (so "nan" and "4px" fail). Frames may not go
// backwards. A finger must be down to move or end, and up to begin.
TEST(TouchScript, BadLinesAreRefusedWithTheirLineNumber) {
    struct Case {
        const char* text;
        const char* expect;  // the start of the error
    };
    const Case cases[] = {
        {"1 began 1 0\n", "line 1: expected 'frame phase finger x y', found 4 fields"},
        {"# ok\n1 began 1 0 0 9\n", "line 2: expected"},
        {"0 began 1 0 0\n", "line 1: frame must be a whole number from 1 up"},
        {"x began 1 0 0\n", "line 1: frame must be"},
        {"1 pressed 1 0 0\n", "line 1: phase must be began, moved, ended or cancelled, not 'pressed'"},
        {"1 began one 0 0\n", "line 1: finger must be a whole number"},
        {"1 began 1 zero 0\n", "line 1: x must be a number"},
        {"1 began 1 0 nan\n", "line 1: y must be a number"},
        {"1 began 1 0 4px\n", "line 1: y must be a number"},
        {"5 began 1 0 0\n4 ended 1 0 0\n", "line 2: frame 4 comes after frame 5"},
        {"1 moved 1 0 0\n", "line 1: finger 1 is moved but it is not down"},
        {"1 began 1 0 0\n2 ended 1 0 0\n3 ended 1 0 0\n", "line 3: finger 1 is ended but it is not down"},
        {"1 began 1 0 0\n\n2 began 1 0 0\n", "line 3: finger 1 begins again while it is down"},
    };
    for (const Case& c : cases) {
        lqTouchScript s;
        std::string error;
        EXPECT_FALSE(lqParseTouchScript(c.text, s, &error)) << c.text;
        // rfind with position 0 only matches at the start, so this checks that the error begins
        // with the expected text.
        EXPECT_EQ(error.rfind(c.expect, 0), 0u) << "got: " << error;
    }
}

// A NUL used to end a number early and let the rest of the token through;
// a huge token was echoed whole.
TEST(TouchScript, NulBytesAreRefusedAndBadTokensAreShownCut) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        const char* expect;
    } cases[] = {
        {"1\0 began 1 0 0\n"s, "line 1: frame must be a whole number from 1 up, not '1\\x00'"},
        {"1 began\0 1 0 0\n"s, "line 1: phase must be began, moved, ended or cancelled, not 'began\\x00'"},
        {"1 began 1\0x 0 0\n"s, "line 1: finger must be a whole number, not '1\\x00x'"},
        {"1 began 1 0\0 0\n"s, "line 1: x must be a number, not '0\\x00'"},
        {"1 began 1 0 5\0009\n"s, "line 1: y must be a number, not '5\\x009'"},
        {"1 began 1 0 \x1b[2J\n"s, "line 1: y must be a number, not '\\x1b[2J'"},
    };
    for (const Case& c : cases) {
        lqTouchScript s;
        std::string error;
        EXPECT_FALSE(lqParseTouchScript(c.text, s, &error));
        EXPECT_EQ(error, c.expect);
    }

    lqTouchScript s;
    std::string error;
    // A 100,000-byte token is shown as its first 32 bytes, then "..." and the full length in
    // bytes, keeping the message under 120 bytes.
    std::string digits(100000, '7');
    EXPECT_FALSE(lqParseTouchScript(digits + " began 1 0 0\n", s, &error));
    EXPECT_LT(error.size(), 120u) << error.size();
    EXPECT_EQ(error,
              "line 1: frame must be a whole number from 1 up, not '" + std::string(32, '7') + "... (100000 bytes)'");
}

TEST(TouchScript, FileErrorsNameTheFile) {
    lqTouchScript s;
    std::string error;
    // The error must name the path, so the user knows which file failed.
    EXPECT_FALSE(lqLoadTouchScript("/nonexistent/dir/game.touches", s, &error));
    EXPECT_NE(error.find("/nonexistent/dir/game.touches"), std::string::npos);
}

}  // namespace
