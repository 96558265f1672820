// What a host file line shows and which arguments Enter gives the client.
#include "dialogs.h"

using namespace gwterm;

namespace {

// Each case pairs the bytes of a host file with what the launcher must make of them: the menu
// lines, and the words the client gets for one chosen host. The single test below writes the file,
// moves to that host, presses Enter and compares both.
struct HostCase {
    std::string name;
    std::string file;
    std::vector<std::string> lines;  // an empty entry is not checked
    // Counts from zero and doubles as the number of Down presses, so it must be less than the
    // number of entries in lines.
    int choose;
    // One entry per word, the program name first: a port field of "22 23" gives "-p", "22", "23",
    // and a field that is empty or only blanks drops its flag too.
    std::vector<std::string> argv;
};

class HostLine : public Launcher, public ::testing::WithParamInterface<HostCase> {};

TEST_P(HostLine, ShownAndConnected)
{
    const HostCase& c = GetParam();
    Write(hosts_, c.file);
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({c.lines}), "the menu"));
    // With choose at 0 no key is sent, and the wait below holds at once.
    t.Key(VTERM_KEY_DOWN, c.choose);
    ASSERT_TRUE(t.WaitFor(Shows({c.lines, c.choose}), "the chosen host current"));
    t.Enter();
    // The client ends at once; a fresh menu follows, on the same host.
    ASSERT_TRUE(t.WaitFor(
        [&](const Terminal& term) { return ssh_.Runs().size() == 1 && Shows({c.lines, c.choose})(term); },
        "the menu back after the client"));
    // Indexing is safe because the wait above passed only with exactly one recorded run.
    EXPECT_EQ(ssh_.Runs()[0], c.argv);
    ExpectQuits(t);
}

// The name of each case becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, HostLine,
    ::testing::Values(
        HostCase{"Plain", kTwoHosts, kTwoHostLines, 0, {"ssh", "gw.example", "-p", "2222", "-l", "ops"}},
        HostCase{"EmptyUserLeavesOutLogin", kTwoHosts, kTwoHostLines, 1, {"ssh", "nas.local", "-p", "22"}},
        HostCase{"EmptyPortLeavesOutPort",
                 "a;a.example;22;x\nrouter;192.168.1.1;;admin\n",
                 {"", "router  ->  admin@192.168.1.1:"},
                 1,
                 {"ssh", "192.168.1.1", "-l", "admin"}},
        HostCase{"BlanksOnlyGiveNoWords",
                 "a;a.example;22;x\nb;b.example;22;x\nc; c.example ;  ; \t\n",
                 {"", "", ""},
                 2,
                 {"ssh", "c.example"}},
        HostCase{"BlanksAroundSeparatorsStayInTheLine",
                 "web ; gw ; 2222 ; ops\n",
                 {"web   ->   ops@ gw : 2222 "},
                 0,
                 {"ssh", "gw", "-p", "2222", "-l", "ops"}},
        HostCase{"FieldsSplitIntoWords",
                 "multi;a\tb;22 23;x  y\n",
                 {""},  // a tab is not printable: the menu may show no description
                 0,
                 {"ssh", "a", "b", "-p", "22", "23", "-l", "x", "y"}},
        HostCase{"CrLf", "web;gw.example;2222;ops\r\nnas;nas.local;22;;\r\n", kTwoHostLines, 1,
                 {"ssh", "nas.local", "-p", "22"}},
        HostCase{"CrLfWithoutFinalLf", "nas;nas.local;22;;\r\nweb;gw.example;2222;ops\r",
                 {kTwoHostLines[1], kTwoHostLines[0]}, 1, {"ssh", "gw.example", "-p", "2222", "-l", "ops"}},
        HostCase{"Utf8Names", "Büro;buero.local;22;jürgen\n", {"Büro  ->  jürgen@buero.local:22"}, 0,
                 {"ssh", "buero.local", "-p", "22", "-l", "jürgen"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
