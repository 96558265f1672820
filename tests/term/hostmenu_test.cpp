// The host menu as the user sees it: its layout at 80x24, the keys that do
// nothing, Enter, and an empty list; the real binary on an emulated terminal.
#include "launcher.h"

using namespace gwterm;

namespace {

class HostMenu : public Launcher {};

TEST_F(HostMenu, LayoutAt80x24)
{
    Write(hosts_, "web;gw.example;2222;ops\n# a comment\n\nbuild;ci.example;22;jenkins\n");
    Write(userHosts_, "laptop;localhost;22;me\n");
    Terminal& t = Launch();
    const std::vector<std::string> lines = {"web  ->  ops@gw.example:2222",
                                            "build  ->  jenkins@ci.example:22",
                                            "laptop  ->  me@localhost:22"};
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the menu over three hosts"));

    // Fixed positions, written out rather than derived from the bounds rule.
    EXPECT_EQ(t.Text(1, 32, 17), "Gatewrangler v0.3");
    EXPECT_EQ(t.At(2, 4).text, "┌");
    EXPECT_EQ(t.At(2, 75).text, "┐");
    EXPECT_EQ(t.At(22, 4).text, "└");
    EXPECT_EQ(t.At(22, 75).text, "┘");
    ExpectBottomAt80x24(t, "| [q]Exit [r]Refresh [Return]Select [h]Help |", {11, 19, 30, 31, 32, 33, 34, 35, 45},
                        63, "| Ready |");

    EXPECT_EQ(t.Text(4, 5, 6), " * 0: ");
    EXPECT_EQ(t.Text(5, 5, 6), "   1: ");
    EXPECT_EQ(t.Text(6, 5, 6), "   2: ");
    EXPECT_EQ(Trim(t.Text(4, 12, 60)), lines[0]);
    // The current item stands out; the others do not.
    EXPECT_TRUE(t.At(4, 8).reverse);
    EXPECT_FALSE(t.At(5, 8).reverse);
    EXPECT_FALSE(t.CursorVisible());

    ExpectQuits(t);
}

// A line wider than the window shows up to the window's inner edge, the
// current one as much as the others, and a wide character that would
// cross that edge not at all; a line cut ends in an ellipsis.
TEST_F(HostMenu, LongLinesEndAtTheWindowsEdge)
{
    const std::string name(40, 'n');
    const std::string wide = "\xe6\x9d\xb1"; // two columns
    Write(hosts_, name + ";" + std::string(30, 'h') + ";22;u\n" + name + ";hhhh;" + wide + ";u\n" + name +
                      ";hhhhh;" + wide + ";u\n");
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor([](const Terminal& s) { return s.Text(22, 63, 9) == "| Ready |"; }, "the menu"));
    // Menu lines start at column 12; the subwindow's last column is 66.
    const std::string first = name + "  ->  u@" + std::string(30, 'h') + ":22";
    EXPECT_EQ(t.Text(4, 12, 55), first.substr(0, 54) + "…");
    EXPECT_EQ(t.Text(4, 67, 8), std::string(8, ' '));
    EXPECT_TRUE(t.At(4, 66).reverse) << "the current line is marked to the edge";
    // The wide character takes the last two columns: it fits.
    EXPECT_EQ(t.Text(5, 12, 55), name + "  ->  u@hhhh:" + wide);
    // One column on, it would reach past the edge: the line is cut before it.
    EXPECT_EQ(t.Text(6, 12, 55), name + "  ->  u@hhhhh:…");
    ExpectQuits(t);
}

TEST_F(HostMenu, QuitLeavesWithStatusZeroAndRestoresTheTerminal)
{
    Write(hosts_, NumberedHosts(2));
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(2)}), "the menu"));
    t.Type("q");
    ASSERT_EQ(t.WaitExit(), 0) << t.Report();
    EXPECT_TRUE(t.CursorVisible());
    EXPECT_FALSE(t.Contains("Gatewrangler v0.3")) << t.Report();
}

// Keys that are not in the key table leave the menu as it was.
TEST_F(HostMenu, OtherKeysChangeNothing)
{
    Write(hosts_, NumberedHosts(4));
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(4)}), "the menu"));
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(4), 1}), "the second host current"));
    t.Type("QRx7");
    t.Key(VTERM_KEY_LEFT);
    t.Key(VTERM_KEY_RIGHT);
    t.Key(VTermKey(VTERM_KEY_FUNCTION(5)));
    t.KeyWith(VTERM_KEY_LEFT, VTERM_MOD_CTRL);
    // Alt and a letter is not Esc and then that letter: Alt-q does not quit.
    t.Type("\x1bq");
    t.Type("\x1bh");
    // A key that does move proves the others reached the menu and left it as it was.
    t.Type("j");
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(4), 2}), "the third host current"));
    ExpectQuits(t);
    EXPECT_TRUE(ssh_.Runs().empty());
}

// Enter, the carriage return and the keypad's Enter all connect.
TEST_F(HostMenu, EveryEnterConnects)
{
    Write(hosts_, NumberedHosts(3));
    Terminal& t = Launch();
    const std::vector<std::function<void(Terminal&)>> enters = {
        [](Terminal& term) { term.Enter(); },
        [](Terminal& term) { term.Key(VTERM_KEY_KP_ENTER); },
        [](Terminal& term) { term.Type("\n"); },
    };
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3)}), "the menu"));
    for (size_t i = 0; i < enters.size(); ++i) {
        // The host connected stays current: the next one is a step down.
        t.Key(VTERM_KEY_DOWN, i > 0 ? 1 : 0);
        ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3), int(i)}), "host " + std::to_string(i) + " current"));
        enters[i](t);
        ASSERT_TRUE(t.WaitFor([&](const Terminal& term) { return ssh_.Runs().size() == i + 1 && Shows({NumberedLines(3), int(i)})(term); },
                              "the menu back after the client, the host still current"));
        EXPECT_EQ(ssh_.Runs()[i][1], "10.0.0." + std::to_string(i));
    }
    ExpectQuits(t);
}

TEST_F(HostMenu, EmptyList)
{
    // An empty host file, and no user host file yet.
    Write(hosts_, "# nothing here\n");
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({{}, 0, 0, "No hosts found"}), "the empty menu"));
    // The label lasts across several of the program's read timeouts.
    EXPECT_TRUE(t.Holds(Shows({{}, 0, 0, "No hosts found"}), "the empty menu", 350ms));

    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(Shows({{}, 0, 0, "Ready"}), "the empty menu drawn again"));

    // Enter starts nothing and ends the pass: the next one is a first pass again.
    t.Enter();
    ASSERT_TRUE(t.WaitFor(Shows({{}, 0, 0, "No hosts found"}), "the empty menu of a new pass"));
    EXPECT_TRUE(ssh_.Runs().empty());
    EXPECT_EQ(t.Transcript().find("Connecting to server..."), std::string::npos);
    ExpectQuits(t);
}

}  // namespace
