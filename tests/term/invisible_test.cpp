// Bidi controls, zero-width and other format characters in a host file
// show as stand-ins in the menu, so that the line keeps its place and the
// border its column; the client gets the bytes as they are.
#include "launcher.h"

using namespace gwterm;

namespace {

struct InvisibleCase {
    std::string name;
    std::string line;
    std::string shown;
    std::vector<std::string> argv;
};

class InvisibleCharacters : public Launcher, public ::testing::WithParamInterface<InvisibleCase> {};

TEST_P(InvisibleCharacters, ShowAsStandInsAndReachTheClientUnchanged)
{
    const InvisibleCase& c = GetParam();
    Write(hosts_, "first;first.example;22;u\n" + c.line + "\n");
    const std::vector<std::string> lines = {"first  ->  u@first.example:22", c.shown};
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the menu with stand-ins")) << t.Report();
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(Shows({lines, 1}), "the second host current"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor(
        [&](const Terminal& term) { return ssh_.Runs().size() == 1 && Shows({lines, 1})(term); },
        "the menu back after the client, the host still current"));
    EXPECT_EQ(ssh_.Runs()[0], c.argv);
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, InvisibleCharacters,
    ::testing::Values(
        InvisibleCase{"ZeroWidthSpaceInTheName", "zw\u200bweb;h.example;22;u", "zw?web  ->  u@h.example:22",
                      {"ssh", "h.example", "-p", "22", "-l", "u"}},
        InvisibleCase{"RightToLeftOverrideInTheHost", "n;h\u202eelpmaxe.h;22;u", "n  ->  u@h?elpmaxe.h:22",
                      {"ssh", "h\u202eelpmaxe.h", "-p", "22", "-l", "u"}},
        InvisibleCase{"IsolatesAndMarksInTheUser", "n;h.example;22;\u2066u\u200f\u2069",
                      "n  ->  ?u??@h.example:22", {"ssh", "h.example", "-p", "22", "-l", "\u2066u\u200f\u2069"}},
        InvisibleCase{"ByteOrderMarkAndWordJoiner", "\ufeffb\u2060m;h.example;22;u", "?b?m  ->  u@h.example:22",
                      {"ssh", "h.example", "-p", "22", "-l", "u"}}),
    [](const auto& info) { return info.param.name; });

// A group heading from the file takes the same stand-ins.
class InvisibleHeading : public Launcher {};

TEST_F(InvisibleHeading, TakesTheStandInsToo)
{
    Write(hosts_, "## o\u202eps\nweb;gw;22;u\n");
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor([](const Terminal& term) { return term.Contains("[-] o?ps (1 host)"); }, "the heading"))
        << t.Report();
    ExpectQuits(t);
}

} // namespace
