// The host menu as the user sees it: the real binary on an emulated terminal.
#include "launcher.h"

#include <filesystem>
#include <fstream>
#include <set>

using namespace gwterm;

namespace {

std::string Numbered(int n, const std::string& prefix = "host")
{
    std::string file;
    for (int i = 0; i < n; ++i)
        file += prefix + "-" + std::to_string(i) + ";10.0.0." + std::to_string(i) + ";22;u" +
                std::to_string(i) + "\n";
    return file;
}

std::vector<std::string> NumberedLines(int n, const std::string& prefix = "host")
{
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i)
        lines.push_back(prefix + "-" + std::to_string(i) + "  ->  u" + std::to_string(i) +
                        "@10.0.0." + std::to_string(i) + ":22");
    return lines;
}

// ---------------------------------------------------------------------------

TEST_F(Launcher, LayoutAt80x24)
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
    EXPECT_EQ(t.Text(22, 8, 45), "| [q]Exit [r]Refresh [Return]Select [h]Help |");
    EXPECT_EQ(t.Text(22, 63, 9), "| Ready |");
    EXPECT_EQ(t.Text(22, 72, 3), "───");

    // Exactly the hot letters of the bar are bold.
    const std::set<int> bold = {11, 19, 30, 31, 32, 33, 34, 35, 45};
    for (int col = 8; col < 53; ++col)
        EXPECT_EQ(t.At(22, col).bold, bold.count(col) == 1) << "column " << col;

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
// cross that edge not at all.
TEST_F(Launcher, LongLinesEndAtTheWindowsEdge)
{
    const std::string name(40, 'n');
    const std::string wide = "\xe6\x9d\xb1"; // two columns
    Write(hosts_, name + ";" + std::string(30, 'h') + ";22;u\n" + name + ";hhhh;" + wide + ";u\n" + name +
                      ";hhhhh;" + wide + ";u\n");
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor([](const Terminal& s) { return s.Text(22, 63, 9) == "| Ready |"; }, "the menu"));
    // Menu lines start at column 12; the subwindow's last column is 66.
    const std::string first = name + "  ->  u@" + std::string(30, 'h') + ":22";
    EXPECT_EQ(t.Text(4, 12, 55), first.substr(0, 55));
    EXPECT_EQ(t.Text(4, 67, 8), std::string(8, ' '));
    EXPECT_TRUE(t.At(4, 66).reverse) << "the current line is marked to the edge";
    // The wide character takes the last two columns: it fits.
    EXPECT_EQ(t.Text(5, 12, 55), name + "  ->  u@hhhh:" + wide);
    // One column on, it would reach past the edge: it is left out.
    EXPECT_EQ(t.Text(6, 12, 55), name + "  ->  u@hhhhh: ");
    ExpectQuits(t);
}

TEST_F(Launcher, QuitLeavesWithStatusZeroAndRestoresTheTerminal)
{
    Write(hosts_, Numbered(2));
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(2)}), "the menu"));
    t.Type("q");
    ASSERT_EQ(t.WaitExit(), 0) << t.Report();
    EXPECT_TRUE(t.CursorVisible());
    EXPECT_FALSE(t.Contains("Gatewrangler v0.3")) << t.Report();
}

// Keys that are not in the key table leave the menu as it was.
TEST_F(Launcher, OtherKeysChangeNothing)
{
    Write(hosts_, Numbered(4));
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
TEST_F(Launcher, EveryEnterConnects)
{
    Write(hosts_, Numbered(3));
    Terminal& t = Launch();
    const std::vector<std::function<void(Terminal&)>> enters = {
        [](Terminal& term) { term.Enter(); },
        [](Terminal& term) { term.Key(VTERM_KEY_KP_ENTER); },
        [](Terminal& term) { term.Type("\n"); },
    };
    for (size_t i = 0; i < enters.size(); ++i) {
        ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3)}), "the menu"));
        t.Key(VTERM_KEY_DOWN, int(i));
        ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3), int(i)}), "host " + std::to_string(i) + " current"));
        enters[i](t);
        ASSERT_TRUE(t.WaitFor([&](const Terminal& term) { return ssh_.Runs().size() == i + 1 && Shows({NumberedLines(3)})(term); },
                              "the menu back after the client"));
        EXPECT_EQ(ssh_.Runs()[i][1], "10.0.0." + std::to_string(i));
    }
    ExpectQuits(t);
}

// ---------------------------------------------------------------------------
// What a host file line shows and which arguments Enter gives the client.

struct HostCase {
    std::string name;
    std::string file;
    std::vector<std::string> lines;  // an empty entry is not checked
    int choose;
    std::vector<std::string> argv;
};

class HostLine : public Launcher, public ::testing::WithParamInterface<HostCase> {};

TEST_P(HostLine, ShownAndConnected)
{
    const HostCase& c = GetParam();
    Write(hosts_, c.file);
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({c.lines}), "the menu"));
    t.Key(VTERM_KEY_DOWN, c.choose);
    ASSERT_TRUE(t.WaitFor(Shows({c.lines, c.choose}), "the chosen host current"));
    t.Enter();
    // The client ends at once; a fresh menu follows, on the first host again.
    ASSERT_TRUE(t.WaitFor(
        [&](const Terminal& term) { return ssh_.Runs().size() == 1 && Shows({c.lines})(term); },
        "the menu back after the client"));
    EXPECT_EQ(ssh_.Runs()[0], c.argv);
    ExpectQuits(t);
}

const std::string kTwo = "web;gw.example;2222;ops\nnas;nas.local;22;;\n";
const std::vector<std::string> kTwoLines = {"web  ->  ops@gw.example:2222", "nas  ->  @nas.local:22"};

INSTANTIATE_TEST_SUITE_P(
    Files, HostLine,
    ::testing::Values(
        HostCase{"Plain", kTwo, kTwoLines, 0, {"ssh", "gw.example", "-p", "2222", "-l", "ops"}},
        HostCase{"EmptyUserLeavesOutLogin", kTwo, kTwoLines, 1, {"ssh", "nas.local", "-p", "22"}},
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
        HostCase{"CrLf", "web;gw.example;2222;ops\r\nnas;nas.local;22;;\r\n", kTwoLines, 1,
                 {"ssh", "nas.local", "-p", "22"}},
        HostCase{"CrLfWithoutFinalLf", "nas;nas.local;22;;\r\nweb;gw.example;2222;ops\r",
                 {kTwoLines[1], kTwoLines[0]}, 1, {"ssh", "gw.example", "-p", "2222", "-l", "ops"}},
        HostCase{"Utf8Names", "Büro;buero.local;22;jürgen\n", {"Büro  ->  jürgen@buero.local:22"}, 0,
                 {"ssh", "buero.local", "-p", "22", "-l", "jürgen"}}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// A connection: the terminal is the client's while it runs, then a new pass.

TEST_F(Launcher, ConnectionHandsOverTheTerminalThenShowsAFreshMenu)
{
    Write(hosts_, Numbered(3));
    ssh_.Set({0, "", /*waitForEnter=*/true});
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3)}), "the menu"));
    t.Key(VTERM_KEY_DOWN, 2);
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3), 2}), "the third host current"));
    t.Enter();

    ASSERT_TRUE(t.WaitFor(
        [](const Terminal& term) {
            return Trim(term.Row(0)) == "Connecting to server..." &&
                   Trim(term.Row(1)) == "fake-ssh: waiting";
        },
        "the cleared screen with the client on it"));
    EXPECT_TRUE(t.CursorVisible());
    EXPECT_FALSE(t.Contains("Gatewrangler v0.3"));
    EXPECT_EQ(ssh_.Runs(), (std::vector<std::vector<std::string>>{
                               {"ssh", "10.0.0.2", "-p", "22", "-l", "u2"}}));

    // Both files are read again once the client ends.
    Write(hosts_, Numbered(4));
    Write(userHosts_, "mine;mine.example;22;me\n");
    t.Enter();
    auto lines = NumberedLines(4);
    lines.push_back("mine  ->  me@mine.example:22");
    ASSERT_TRUE(t.WaitFor(Shows({lines, 0}), "a fresh menu on the first host"));
    ExpectQuits(t);
}

TEST_F(Launcher, RefreshRereadsBothFiles)
{
    Write(hosts_, Numbered(2));
    Write(userHosts_, Numbered(1, "mine"));
    Terminal& t = Launch();
    auto lines = NumberedLines(2);
    lines.push_back(NumberedLines(1, "mine")[0]);
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the menu"));

    Write(hosts_, Numbered(3));
    Write(userHosts_, Numbered(2, "mine"));
    t.Key(VTERM_KEY_DOWN);
    t.Type("r");
    // The user's hosts come after the shared ones; the new pass starts on the first.
    lines = NumberedLines(3);
    for (const auto& l : NumberedLines(2, "mine"))
        lines.push_back(l);
    ASSERT_TRUE(t.WaitFor(Shows({lines, 0}), "the menu with the new hosts"));
    ExpectQuits(t);
}

// ---------------------------------------------------------------------------
// Which files the command line names.

struct ArgsCase {
    std::string name;
    std::vector<std::string> args;  // "HOSTS", "USER" and "MISSING" stand for paths
    std::vector<std::string> lines;
    std::string label = "Ready";
};

class Arguments : public Launcher, public ::testing::WithParamInterface<ArgsCase> {};

TEST_P(Arguments, ListTheRightFiles)
{
    Write(hosts_, Numbered(2));
    Write(userHosts_, Numbered(2, "mine"));
    std::vector<std::string> args;
    for (const auto& a : GetParam().args)
        args.push_back(a == "HOSTS" ? hosts_ : a == "USER" ? userHosts_ : a == "MISSING" ? dir_ / "none" : a);
    // A path that cannot be read is named, in a window wide enough for it.
    std::string label = GetParam().label;
    if (const size_t at = label.find("MISSING"); at != std::string::npos)
        label.replace(at, 7, dir_ / "none");
    Terminal& t = Launch(24, 120, args);
    ASSERT_TRUE(t.WaitFor(Shows({GetParam().lines, 0, 0, label}), "the menu"));
    ExpectQuits(t);
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Arguments,
    ::testing::Values(
        ArgsCase{"BothFiles", {"HOSTS", "USER"}, Concat(NumberedLines(2), NumberedLines(2, "mine"))},
        ArgsCase{"EmptyUserPath", {"HOSTS", ""}, NumberedLines(2)},
        ArgsCase{"HostFileOnly", {"HOSTS"}, NumberedLines(2)},
        ArgsCase{"MissingHostFile", {"MISSING", "USER"}, NumberedLines(2, "mine"), "Cannot read MISSING: No such file or directory"},
        ArgsCase{"ArgumentsAfterTheThirdIgnored",
                 {"HOSTS", "USER", GW_SOURCE_DIR "/examples/help", "MISSING", "extra"},
                 Concat(NumberedLines(2), NumberedLines(2, "mine"))}),
    [](const auto& info) { return info.param.name; });

// Options and paths; what the launcher prints and its status.
struct CliCase {
    std::string name;
    std::vector<std::string> args;
    int status;
    std::string out;  // the start of what goes to stdout
    std::string err;  // the start of what goes to stderr
};

class Cli : public ::testing::TestWithParam<CliCase> {};

TEST_P(Cli, PrintsAndExits)
{
    std::vector<std::string> argv = {GW_BINARY};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    Captured r = RunCaptured(argv);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.out.substr(0, GetParam().out.size()), GetParam().out) << r.out;
    EXPECT_EQ(r.err.substr(0, GetParam().err.size()), GetParam().err) << r.err;
    // Help goes to stdout and nothing else; errors go to stderr and nothing else.
    if (GetParam().out.empty()) {
        EXPECT_EQ(r.out, "");
    }
    if (GetParam().err.empty()) {
        EXPECT_EQ(r.err, "");
    }
    if (GetParam().status == 2) {
        EXPECT_NE(r.err.find("usage: gatewrangler"), std::string::npos) << r.err;
    }
}

const std::string kUsage = "usage: gatewrangler [OPTION]... [--] [HOSTFILE [USERHOSTFILE [HELPFILE]]]\n";

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Cli,
    ::testing::Values(CliCase{"NoArgument", {}, 1, "", "gatewrangler: standard input and output must be a terminal\n"},
                      CliCase{"OnlyOptions", {"--recent", "--no-history"}, 1, "", "gatewrangler: standard input and output must be a terminal\n"},
                      CliCase{"UnknownOption", {"-x", "hosts"}, 2, "", "gatewrangler: unknown option -x\n"},
                      CliCase{"UnknownLongOption", {"--ssh-configs", "hosts"}, 2, "", "gatewrangler: unknown option --ssh-configs\n"},
                      CliCase{"LoneDash", {"-"}, 2, "", "gatewrangler: unknown option -\n"},
                      CliCase{"EmptyConfigFile", {"--ssh-config=", "hosts"}, 2, "", "gatewrangler: unknown option --ssh-config=\n"},
                      CliCase{"ShortHelp", {"-h"}, 0, kUsage, ""},
                      CliCase{"LongHelp", {"--help"}, 0, kUsage, ""},
                      CliCase{"HelpAfterOptions", {"--recent", "--help"}, 0, kUsage, ""},
                      CliCase{"Version", {"--version"}, 0, "Gatewrangler v0.3\n", ""},
                      // Options count after a path too; after -- all is paths, and
                      // without a terminal the launcher goes no further.
                      CliCase{"DashAfterAPath", {"hosts", "-x"}, 2, "", "gatewrangler: unknown option -x\n"},
                      CliCase{"DoubleDashAfterAPath", {"hosts", "--", "-x"}, 1, "", "gatewrangler: standard input and output must be a terminal\n"},
                      CliCase{"DoubleDashEndsOptions", {"--", "-hosts"}, 1, "", "gatewrangler: standard input and output must be a terminal\n"},
                      CliCase{"ConfigNeedsNoPath", {"--ssh-config"}, 1, "", "gatewrangler: standard input and output must be a terminal\n"}),
    [](const auto& info) { return info.param.name; });

// The wait for a file that is no regular file is a number of milliseconds
// from 1 to 60000, or the launcher says so and stops before anything else.
TEST(Wait, OnlyANumberOfMillisecondsInRange)
{
    const std::string refused = "gatewrangler: GATEWRANGLER_WAIT_MS must be a number of milliseconds from 1 to 60000\n";
    const struct {
        std::string value, err;
    } cases[] = {{"100", "gatewrangler: standard input and output must be a terminal\n"},
                 {"60000", "gatewrangler: standard input and output must be a terminal\n"},
                 {"", refused}, {"0", refused}, {"60001", refused}, {"-5", refused}, {" 5", refused},
                 {"5ms", refused}, {"999999999999", refused}};
    for (const auto& c : cases) {
        const Captured r = RunCaptured({"/usr/bin/env", "GATEWRANGLER_WAIT_MS=" + c.value, GW_BINARY, "hosts"});
        EXPECT_EQ(r.status, 1) << c.value;
        EXPECT_EQ(r.err, c.err) << c.value;
    }
}

// ---------------------------------------------------------------------------
// A new terminal size gives a new window by the bounds rule.

struct Size {
    int rows;
    int cols;
};

class Resized : public Launcher, public ::testing::WithParamInterface<Size> {};

TEST_P(Resized, RebuildsTheWindow)
{
    Write(hosts_, Numbered(3));
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3)}), "the menu at 80x24"));
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3), 1}), "the second host current"));

    t.Resize(GetParam().rows, GetParam().cols);
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3)}), "the menu at the new size"));
    // One window only: nothing of the old frame stays.
    EXPECT_EQ(Count(t, "┌"), 1) << t.Report();
    EXPECT_EQ(Count(t, "┘"), 1) << t.Report();

    t.Resize(24, 80);
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3)}), "the menu at 80x24 again"));
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Resized,
                         ::testing::Values(Size{30, 100}, Size{15, 60}, Size{13, 80}, Size{50, 200}),
                         [](const auto& info) {
                             return std::to_string(info.param.cols) + "x" +
                                    std::to_string(info.param.rows);
                         });

// ---------------------------------------------------------------------------

TEST_F(Launcher, EmptyList)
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

// ---------------------------------------------------------------------------
// 40 hosts at 80x24: a page holds 17.

struct ScrollCase {
    std::string name;
    std::vector<VTermKey> keys;
    int top;
    int current;
};

class Scrolling : public Launcher, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(Scrolling, MovesTheSelectionAndThePage)
{
    Write(hosts_, Numbered(40));
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(40)}), "the first page"));
    for (VTermKey k : GetParam().keys)
        t.Key(k);
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(40), GetParam().current, GetParam().top}),
                          "the page from host " + std::to_string(GetParam().top) + ", host " +
                              std::to_string(GetParam().current) + " current"));
    // Enter picks the host that the screen shows as current.
    t.Enter();
    ASSERT_TRUE(t.WaitFor(
        [&](const Terminal& term) { return ssh_.Runs().size() == 1 && Shows({NumberedLines(40)})(term); },
        "the menu back after the client"));
    const std::string n = std::to_string(GetParam().current);
    EXPECT_EQ(ssh_.Runs()[0], (std::vector<std::string>{"ssh", "10.0.0." + n, "-p", "22", "-l", "u" + n}));
    ExpectQuits(t);
}

std::vector<VTermKey> Repeat(VTermKey k, int n, std::vector<VTermKey> then = {})
{
    std::vector<VTermKey> keys(size_t(n), k);
    keys.insert(keys.end(), then.begin(), then.end());
    return keys;
}

constexpr VTermKey kDown = VTERM_KEY_DOWN, kUp = VTERM_KEY_UP, kPgDn = VTERM_KEY_PAGEDOWN,
                   kPgUp = VTERM_KEY_PAGEUP;

INSTANTIATE_TEST_SUITE_P(
    Keys, Scrolling,
    ::testing::Values(ScrollCase{"NoKey", {}, 0, 0},
                      ScrollCase{"UpOnTheFirst", {kUp}, 0, 0},
                      ScrollCase{"DownToTheLastOfThePage", Repeat(kDown, 16), 0, 16},
                      ScrollCase{"DownPastThePageScrollsByOne", Repeat(kDown, 17), 1, 17},
                      ScrollCase{"DownAndUp", Repeat(kDown, 17, {kUp}), 1, 16},
                      ScrollCase{"DownOnTheLast", Repeat(kDown, 45), 23, 39},
                      ScrollCase{"PageDown", {kPgDn}, 17, 17},
                      ScrollCase{"PageDownToTheEnd", {kPgDn, kPgDn}, 23, 23},
                      ScrollCase{"PageDownBeyondTheEnd", {kPgDn, kPgDn, kPgDn}, 23, 23},
                      ScrollCase{"PageUpOnTheFirstPage", {kPgUp}, 0, 0},
                      ScrollCase{"PageDownAndUp", {kPgDn, kPgDn, kPgUp}, 6, 6}),
    [](const auto& info) { return info.param.name; });

// Over a long list the keys move exactly as over a short one: the page and
// the current host follow the menu's own rules, wherever the list is.
TEST_F(Launcher, LongListMovesLikeAShortOne)
{
    const int n = 200, page = 17;
    Write(hosts_, Numbered(n));
    Terminal& t = Launch();
    const std::vector<std::string> lines = NumberedLines(n);
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the first page"));

    int top = 0, current = 0;
    const auto apply = [&](VTermKey key) {
        switch (key) {
        case VTERM_KEY_DOWN:
            current = std::min(current + 1, n - 1);
            top = std::max(top, current - page + 1);
            break;
        case VTERM_KEY_UP:
            current = std::max(current - 1, 0);
            top = std::min(top, current);
            break;
        case VTERM_KEY_PAGEDOWN: {
            const int rows = std::min(page, n - page - top);
            top += std::max(rows, 0);
            current = std::min(current + std::max(rows, 0), n - 1);
            break;
        }
        case VTERM_KEY_PAGEUP: {
            const int rows = std::min(page, top);
            top -= rows;
            current -= rows;
            break;
        }
        case VTERM_KEY_HOME:
            top = current = 0;
            break;
        case VTERM_KEY_END:
            current = n - 1;
            top = n - page;
            break;
        default:
            break;
        }
    };
    const std::vector<std::pair<VTermKey, int>> walk = {
        {VTERM_KEY_PAGEDOWN, 5}, {VTERM_KEY_DOWN, 20}, {VTERM_KEY_UP, 40}, {VTERM_KEY_END, 1},
        {VTERM_KEY_UP, 3},       {VTERM_KEY_PAGEUP, 4}, {VTERM_KEY_DOWN, 30}, {VTERM_KEY_HOME, 1},
        {VTERM_KEY_PAGEDOWN, 12}, {VTERM_KEY_PAGEUP, 1}};
    for (const auto& [key, times] : walk) {
        for (int i = 0; i < times; ++i)
            apply(key);
        t.Key(key, times);
        ASSERT_TRUE(t.WaitFor(Shows({lines, current, top}),
                              "the page from host " + std::to_string(top) + ", host " +
                                  std::to_string(current) + " current"));
    }
    t.Enter();
    ASSERT_TRUE(t.WaitFor([&](const Terminal& term) { return ssh_.Runs().size() == 1 && Shows({lines})(term); },
                          "the menu back after the client"));
    EXPECT_EQ(ssh_.Runs()[0][1], "10.0.0." + std::to_string(current));
    ExpectQuits(t);
}

// ---------------------------------------------------------------------------
// A failed connection stays on the screen until Enter.

struct FailCase {
    std::string name;
    bool clientMissing;
    int status;
    std::string message;       // the client's own words
    std::string expect;        // a line the launcher adds
    bool waits;
};

class FailedConnection : public Launcher, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailedConnection, ShowsWhyThenReturns)
{
    const FailCase& c = GetParam();
    Write(hosts_, Numbered(2));
    ssh_.Set({c.status, c.message});
    EnvOverrides env;
    if (c.clientMissing) {
        // Everything the launcher runs but the client.
        std::filesystem::create_directories(dir_ / "no-ssh");
        std::filesystem::create_symlink("/usr/bin/clear", dir_ / "no-ssh/clear");
        env["PATH"] = dir_ / "no-ssh";
    }
    Terminal& t = Launch(24, 80, {}, env);
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(2)}), "the menu"));
    t.Enter();

    if (!c.waits) {
        ASSERT_TRUE(t.WaitFor(
            [&](const Terminal& term) { return ssh_.Runs().size() == 1 && Shows({NumberedLines(2)})(term); },
            "the menu back at once"));
        EXPECT_EQ(t.Transcript().find("Press Enter"), std::string::npos) << t.Report();
        ExpectQuits(t);
        return;
    }
    auto failure = [&](const Terminal& term) {
        return term.Contains("Connecting to server...") && term.Contains(c.expect) &&
               (c.message.empty() || term.Contains(c.message)) &&
               term.Contains("Press Enter to return to the menu.") &&
               !term.Contains("Gatewrangler v0.3");
    };
    ASSERT_TRUE(t.WaitFor(failure, "the failure and the prompt"));
    // It waits for the user, not for a timer.
    EXPECT_TRUE(t.Holds(failure, "the failure and the prompt", 300ms));
    t.Enter();
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(2)}), "the menu after Enter"));
    EXPECT_EQ(ssh_.Runs().size(), c.clientMissing ? 0u : 1u);
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(
    Clients, FailedConnection,
    ::testing::Values(
        FailCase{"ClientFails", false, 255, "ssh: connect to host 10.0.0.0 port 22: Connection refused",
                 "255", true},
        FailCase{"ClientMissing", true, 0, "", "Cannot start ssh: No such file or directory (not found on PATH)", true},
        FailCase{"RemoteCommandFailed", false, 1, "", "", false},
        FailCase{"OtherStatus", false, 130, "", "", false}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// A terminal too small for the frame.

class TooSmall : public Launcher, public ::testing::WithParamInterface<Size> {};

TEST_P(TooSmall, ShowsANoticeAndRecovers)
{
    const auto [rows, cols] = GetParam();
    const bool fits = cols >= int(std::string("Terminal too small").size());
    auto small = [&](const Terminal& term) {
        return (!fits || term.Contains("Terminal too small")) && !term.Contains("]Exit");
    };
    Write(hosts_, Numbered(3));
    Terminal& t = Launch(rows, cols);
    ASSERT_TRUE(t.WaitFor(small, "the notice"));
    // A key for a menu that is not there.
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(small, "the notice after a key"));

    t.Resize(24, 80);
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3)}), "the menu at 80x24"));

    t.Resize(rows, cols);
    ASSERT_TRUE(t.WaitFor(small, "the notice again"));
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TooSmall,
                         ::testing::Values(Size{1, 1}, Size{5, 40}, Size{4, 80}, Size{24, 21},
                                           Size{2, 10}),
                         [](const auto& info) {
                             return std::to_string(info.param.cols) + "x" +
                                    std::to_string(info.param.rows);
                         });

// As the screen shrinks, curses cuts every window down to it, and a window
// drawn in before it is made anew is read and written past its room: the
// C library's heap checks caught it only now and then. Under valgrind each
// dialog goes through the smallest sizes and back, and must touch no byte
// that is not its own.
struct ShrinkCase {
    std::string name;
    std::string keys;  // from the menu to the dialog
    std::string shown; // what the dialog shows at 80x24
    std::string leave; // back to the menu; "\x1b" for Esc
    bool stays = true; // whether the dialog outlives a resize
};

void PrintTo(const ShrinkCase& c, std::ostream* os)
{
    *os << c.name;
}

class Shrunk : public Launcher, public ::testing::WithParamInterface<ShrinkCase> {};

TEST_P(Shrunk, NoDialogTouchesMemoryOutsideItsWindows)
{
#ifdef GW_SANITIZED
    GTEST_SKIP() << "valgrind does not run a sanitized binary";
#endif
    if (std::system("valgrind --version >/dev/null 2>&1") != 0) {
        if (InCi())
            FAIL() << "valgrind is missing (Debian package valgrind)";
        GTEST_SKIP() << "valgrind is missing";
    }
    const ShrinkCase& c = GetParam();
    Write(hosts_, "");
    Write(userHosts_, Numbered(3));
    const std::string log = dir_ / "valgrind.log";
    Terminal& t = LaunchWith({}, 24, 80, {},
                             {"valgrind", "-q", "--error-exitcode=99", "--log-file=" + log});
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3)}), "the menu", 60s));
    t.Type(c.keys);
    ASSERT_TRUE(t.WaitForText(c.shown, 30s));
    for (const Size size : {Size{1, 1}, Size{5, 1}, Size{1, 30}, Size{3, 20}, Size{24, 80}, Size{1, 1},
                            Size{8, 25}, Size{24, 80}}) {
        const size_t before = t.Transcript().size();
        t.Resize(size.rows, size.cols);
        ASSERT_TRUE(t.WaitFor([&](const Terminal& term) { return term.Transcript().size() > before; },
                              "a redraw at " + std::to_string(size.cols) + "x" + std::to_string(size.rows), 30s));
        // A key at every size, for the dialog to act on; in the delete
        // question too, which it does not answer.
        t.Type("\x0c");
    }
    if (c.stays) {
        ASSERT_TRUE(t.WaitForText(c.shown, 30s));
    }
    if (c.leave == "\x1b")
        t.Key(VTERM_KEY_ESCAPE);
    else
        t.Type(c.leave);
    ASSERT_TRUE(t.WaitFor([](const Terminal& term) { return term.Contains("| Ready |") || term.Contains("| Not deleted |"); },
                          "the menu again", 30s));
    t.Type("q");
    EXPECT_EQ(t.WaitExit(30s), 0) << ReadFile(log);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Shrunk,
    ::testing::Values(ShrinkCase{"HostMenu", "", "| Ready |", ""},
                      ShrinkCase{"FindLine", "/host", "Find: host", "\x1b"},
                      ShrinkCase{"Help", "h", "| Help |", "q"},
                      ShrinkCase{"AddHost", "a", "| Add host |", "\x1b"},
                      ShrinkCase{"Edit", "e", "| Edit host |", "\x1b"},
                      ShrinkCase{"Details", "i", "| Host 0 |", "\x1b"},
                      // A resize answers no.
                      ShrinkCase{"DeleteQuestion", "d", "Delete host 0? y/n", "", false}),
    [](const auto& info) { return info.param.name; });

}  // namespace

// ---------------------------------------------------------------------------
// Digits go to the host with that number; a pause or another key ends it.

namespace {

std::vector<std::string> Ssh(int i)
{
    return {"ssh", "10.0.0." + std::to_string(i), "-p", "22", "-l", "u" + std::to_string(i)};
}

}  // namespace

TEST_F(Launcher, DigitsGoToTheHostWithThatNumber)
{
    Write(hosts_, Numbered(30));
    const std::vector<std::string> lines = NumberedLines(30);
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the menu"));
    // Host 25 is beyond the first page of 17: the page shows it, last.
    t.Type("25");
    ASSERT_TRUE(t.WaitFor(Shows({lines, 25, 9, "Go to 25"}), "host 25 current"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor([&](const Terminal& term) { return ssh_.Runs().size() == 1 && Shows({lines})(term); },
                          "host 25 connected, and the menu back"));
    EXPECT_EQ(ssh_.Runs()[0], Ssh(25));

    // On the page shown, the page stays.
    t.Type("3");
    ASSERT_TRUE(t.WaitFor(Shows({lines, 3, 0, "Go to 3"}), "host 3 current"));
    // A key that is no digit ends the number and does what it does.
    t.Type("j1");
    ASSERT_TRUE(t.WaitFor(Shows({lines, 1, 0, "Go to 1"}), "host 1, not 31"));
    // So does a pause: the label says so.
    ASSERT_TRUE(t.WaitFor(Shows({lines, 1, 0, "Ready"}), "the number ended by the pause"));
    t.Type("2");
    ASSERT_TRUE(t.WaitFor(Shows({lines, 2, 0, "Go to 2"}), "host 2, not 12"));
    t.Type("9");
    ASSERT_TRUE(t.WaitFor(Shows({lines, 29, 13, "Go to 29"}), "host 29"));
    t.Type("9");
    ASSERT_TRUE(t.WaitFor(Shows({lines, 29, 13, "Go to 299: no such host"}), "no host 299: where it was"));
    ExpectQuits(t);
}

// Ctrl-L repaints the whole screen in every dialog, over what others wrote.
struct RedrawCase {
    std::string name;
    std::string keys;  // from the menu to the dialog
    std::function<bool(const Terminal&)> shown;
};

class Redraw : public Launcher, public ::testing::WithParamInterface<RedrawCase> {};

TEST_P(Redraw, CtrlLRepaintsTheScreen)
{
    // The user's own hosts, so that d asks.
    Write(hosts_, "");
    Write(userHosts_, Numbered(3));
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3)}), "the menu"));
    t.Type(GetParam().keys);
    ASSERT_TRUE(t.WaitFor(GetParam().shown, "the dialog"));
    {
        std::ofstream tty("/proc/" + std::to_string(t.Pid()) + "/fd/1");
        tty << "\x1b[1;1HJUNK\x1b[12;30Hmore junk" << std::flush;
    }
    ASSERT_TRUE(t.WaitFor([](const Terminal& term) { return term.Contains("more junk"); }, "the junk"));
    t.Type("\x0c");
    ASSERT_TRUE(t.WaitFor(GetParam().shown, "the dialog repainted"));
    EXPECT_FALSE(t.Contains("JUNK")) << t.Report();
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, Redraw,
    ::testing::Values(
        RedrawCase{"HostMenu", "", Shows({NumberedLines(3)})},
        RedrawCase{"FindLine", "/host-1",
                   [](const Terminal& t) { return t.Contains("Find: host-1") && t.Contains("| 1 of 3 |") &&
                                                  !t.Contains("junk"); }},
        RedrawCase{"Help", "h",
                   [](const Terminal& t) { return t.Contains("| Help |") && t.Contains("GATEWRANGLER") &&
                                                  !t.Contains("junk"); }},
        RedrawCase{"AddHost", "a",
                   [](const Terminal& t) { return t.Contains("| Add host |") && t.Contains("Name:") &&
                                                  !t.Contains("junk"); }},
        RedrawCase{"Details", "i",
                   [](const Terminal& t) { return t.Contains("| Host 0 |") && t.Contains("From:") &&
                                                  !t.Contains("junk"); }},
        // The question stays asked: Ctrl-L is no answer.
        RedrawCase{"DeleteQuestion", "d",
                   [](const Terminal& t) { return t.Contains("| Delete host 0? y/n |") &&
                                                  t.Contains(NumberedLines(3)[2]) && !t.Contains("junk"); }}),
    [](const auto& info) { return info.param.name; });

// A terminal too small for the menu shows only that, and Ctrl-L repaints
// that too.
TEST_F(Launcher, CtrlLRepaintsTheTooSmallNotice)
{
    Write(hosts_, Numbered(3));
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3)}), "the menu"));
    t.Resize(6, 30);
    ASSERT_TRUE(t.WaitForText("Terminal too small"));
    {
        std::ofstream tty("/proc/" + std::to_string(t.Pid()) + "/fd/1");
        tty << "\x1b[1;1HJUNK" << std::flush;
    }
    ASSERT_TRUE(t.WaitForText("JUNK"));
    t.Type("\x0c");
    ASSERT_TRUE(t.WaitFor([](const Terminal& term) { return !term.Contains("JUNK") && term.Contains("Terminal too small"); },
                          "the notice repainted"));
    t.Resize(24, 80);
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3)}), "the menu again"));
    ExpectQuits(t);
}

// ---------------------------------------------------------------------------
// A narrow pane, such as half of a tmux window, still gets its list: the
// hint bar keeps the items that fit before the status label.

struct NarrowCase {
    Size size;
    std::string bar;  // as it shows, from window column 4
};

class NarrowPane : public Launcher, public ::testing::WithParamInterface<NarrowCase> {};

TEST_P(NarrowPane, ShowsTheListAndTheBarThatFits)
{
    const NarrowCase& c = GetParam();
    Write(hosts_, Numbered(3));
    Terminal& t = Launch(c.size.rows, c.size.cols);
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3)}), "the menu"));
    const Window w = Bounds(c.size.rows, c.size.cols);
    // Then the border: no piece of an item that did not fit.
    const std::string bar = c.bar + "─";
    EXPECT_EQ(t.Text(w.bottom(), w.left + 4, int(c.bar.size()) + 1), bar) << t.Report();
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3), 1}), "the second host current"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor([&](const Terminal& term) { return ssh_.Runs().size() == 1 && Shows({NumberedLines(3)})(term); },
                          "the second host connected"));
    EXPECT_EQ(ssh_.Runs()[0], Ssh(1));
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, NarrowPane,
    ::testing::Values(NarrowCase{{24, 22}, ""}, NarrowCase{{24, 30}, ""}, NarrowCase{{24, 40}, "| [q]Exit |"},
                      NarrowCase{{24, 55}, "| [q]Exit [r]Refresh |"}, NarrowCase{{24, 56}, "| [q]Exit [r]Refresh |"},
                      NarrowCase{{20, 62}, "| [q]Exit [r]Refresh [Return]Select |"}),
    [](const auto& info) {
        return std::to_string(info.param.size.cols) + "x" + std::to_string(info.param.size.rows);
    });

// ---------------------------------------------------------------------------
// A mark stays on its host, wherever its line moves, across every pass; the
// marks of hosts that are gone go with them.

TEST_F(Launcher, MarksStayOnTheirHosts)
{
    const std::string four = "a;a.example;22;u\nb;b.example;22;u\nc;c.example;22;u\nd;d.example;22;u\n";
    Write(hosts_, "");
    Write(userHosts_, four);
    Terminal& t = Launch();
    const auto marked = [](const std::vector<std::string>& names) {
        return [names](const Terminal& term) {
            if (!term.Contains("| Ready |") && !term.Contains("| Saved |"))
                return false;
            int count = 0;
            for (int r = 0; r < term.rows(); ++r) {
                const std::string row = term.Row(r);
                const size_t plus = row.find(":+");
                if (plus == std::string::npos)
                    continue;
                ++count;
                if (std::find_if(names.begin(), names.end(), [&](const std::string& n) {
                        return row.find(":+ " + n + "  ->") != std::string::npos;
                    }) == names.end())
                    return false;
            }
            return count == int(names.size());
        };
    };
    ASSERT_TRUE(t.WaitFor(marked({}), "the menu"));
    t.Key(VTERM_KEY_DOWN, 2);
    t.Type(" ");
    ASSERT_TRUE(t.WaitFor(marked({"c"}), "c marked"));

    // A line added above it, and the file read again: the mark moves with c.
    Write(userHosts_, "new;new.example;22;u\n" + four);
    t.Type("r");
    ASSERT_TRUE(t.WaitFor(marked({"c"}), "c marked after r"));
    t.Resize(30, 100);
    ASSERT_TRUE(t.WaitFor(marked({"c"}), "c marked after a resize"));
    t.Type("h");
    ASSERT_TRUE(t.WaitForText("| Help |"));
    t.Type("q");
    ASSERT_TRUE(t.WaitFor(marked({"c"}), "c marked after the help"));
    t.Key(VTERM_KEY_DOWN);
    t.Type(" ");
    ASSERT_TRUE(t.WaitFor(marked({"a", "c"}), "a marked too"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor([&](const Terminal& term) { return ssh_.Runs().size() == 1 && marked({"a", "c"})(term); },
                          "both marked after a connection"));

    // c's line gone: its mark goes; a's stays.
    Write(userHosts_, "a;a.example;22;u\nb;b.example;22;u\nd;d.example;22;u\nc;c.example;2222;u\n");
    t.Type("r");
    ASSERT_TRUE(t.WaitFor(marked({"a"}), "only a marked"));
    ExpectQuits(t);
}
