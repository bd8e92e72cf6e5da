// The command line: what each form asks for, and the reason a wrong one is refused.
#include "app/launch_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using velm::LaunchOptions;
using velm::ParseLaunchOptions;

namespace {

// Takes the list by value, so the program name can be put in front without touching the caller's
// arguments. The strings themselves are not copied: the pointers must stay valid until the parser
// returns, which the literals used here do.
bool Parse(std::vector<const char*> args, LaunchOptions* options, std::string* error) {
    // Fills the argv[0] slot that a real command line has. With {} the parser gets argc 1 and
    // still reports an empty piece, so this first entry is not read as one.
    args.insert(args.begin(), "velm");
    return ParseLaunchOptions(static_cast<int>(args.size()), args.data(), options, error);
}

}  // namespace

TEST(LaunchOptions, NoArgumentsIsTheEnginesOwnRun) {
    LaunchOptions o;
    std::string error;
    ASSERT_TRUE(Parse({}, &o, &error));
    EXPECT_TRUE(o.piece.empty());
    EXPECT_FALSE(o.watch || o.debug || o.help || o.Headless());
    EXPECT_EQ(o.frames, 0);
    EXPECT_EQ(o.fixedDtMs, 0);
}

TEST(LaunchOptions, EveryOptionAndThePiece) {
    LaunchOptions o;
    std::string error;
    // The piece stands between two options on purpose: "hello" must be taken as the piece and not
    // as a value of --watch, which takes none.
    ASSERT_TRUE(Parse({"--watch", "hello", "--frames", "60", "--fixed-dt", "16", "--screenshot", "out.png",
                       "--record", "in.rec", "--debug"},
                      &o, &error))
        << error;
    EXPECT_EQ(o.piece, "hello");
    EXPECT_TRUE(o.watch);
    EXPECT_TRUE(o.debug);
    EXPECT_EQ(o.frames, 60);
    EXPECT_EQ(o.fixedDtMs, 16);
    EXPECT_EQ(o.screenshot, "out.png");
    EXPECT_EQ(o.record, "in.rec");
    EXPECT_TRUE(o.Headless());
}

TEST(LaunchOptions, EachCaptureOptionAloneMakesAHeadlessRun) {
    // Each list holds one capture option and no other, so a pass cannot come from the two
    // combined.
    for (std::vector<const char*> args : {std::vector<const char*>{"p", "--frames", "3"},
                                          std::vector<const char*>{"p", "--screenshot", "a.png"}}) {
        LaunchOptions o;
        std::string error;
        ASSERT_TRUE(Parse(args, &o, &error)) << error;
        EXPECT_TRUE(o.Headless());
    }
    LaunchOptions o;
    std::string error;
    // The counterpart: replaying with a fixed step is still not a headless run.
    ASSERT_TRUE(Parse({"p", "--replay", "a.rec", "--fixed-dt", "16"}, &o, &error)) << error;
    EXPECT_FALSE(o.Headless());
    EXPECT_EQ(o.replay, "a.rec");
}

TEST(LaunchOptions, RefusedWithTheirReason) {
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    // The messages are compared whole, so the quoted argument must come back as typed. "12x" shows
    // that leading digits are not enough, "99999999999" is a number too large for a 32-bit int,
    // and an empty file name is refused just like a missing one.
    const Case cases[] = {
        {{"--frames"}, "--frames needs a count of frames"},
        {{"p", "--frames", "0"}, "--frames needs a whole number above 0, not '0'"},
        {{"p", "--frames", "-3"}, "--frames needs a whole number above 0, not '-3'"},
        {{"p", "--frames", "12x"}, "--frames needs a whole number above 0, not '12x'"},
        {{"p", "--frames", "99999999999"}, "--frames needs a whole number above 0, not '99999999999'"},
        {{"p", "--fixed-dt", "1.5"}, "--fixed-dt needs whole milliseconds above 0, not '1.5'"},
        {{"p", "--screenshot"}, "--screenshot needs a file"},
        {{"p", "--screenshot", ""}, "--screenshot needs a file"},
        {{"p", "--record", "a", "--replay", "b"}, "--record and --replay cannot go together"},
        {{"p", "--fast"}, "unknown option '--fast'"},
        {{"a", "b"}, "one piece at a time: 'a' and 'b'"},
    };
    // Options and error are fresh for each case, so a message left by an earlier refusal cannot
    // satisfy a later one.
    for (const Case& c : cases) {
        LaunchOptions o;
        std::string error;
        EXPECT_FALSE(Parse(c.args, &o, &error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

TEST(LaunchOptions, HelpIsAsked) {
    LaunchOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--help"}, &o, &error));
    EXPECT_TRUE(o.help);
    EXPECT_NE(std::string(velm::LaunchUsage()).find("--fixed-dt MS"), std::string::npos);
}
