// --filter opens the menu with the find line holding its words, as if / and
// they had been typed; --no-title leaves the terminal's title alone.
#include "dialogs.h"

using namespace gwterm;

namespace {

// Runs the program with --filter, --no-title and wrong option pairs, and checks what the user
// would see. The filter and title tests write the host file before launching, wait for a known
// screen before each step that depends on it, and then compare the client runs recorded in ssh_ or
// the terminal's title and output. The filter tests share three tables in one host order, so a
// host number means the same in each. The usage tests need no menu: they run the binary directly
// and read its exit status and output.
const std::string kHostFile = "web-prod-1;web1.example;22;deploy\n"
                              "web-test;web2.example;22;deploy\n"
                              "prod-web;pw.example;2222;ops\n"
                              "db-prod;db.example;5432;postgres\n"
                              "Büro;buero.local;22;jürgen\n";
// Same order as kHostFile: a host added or moved there must be added or moved here and in kArgv
// too, and the numbers in the cases below change with it.
const std::vector<std::string> kLines = {
    "web-prod-1  ->  deploy@web1.example:22", "web-test  ->  deploy@web2.example:22",
    "prod-web  ->  ops@pw.example:2222", "db-prod  ->  postgres@db.example:5432",
    "Büro  ->  jürgen@buero.local:22"};
const std::vector<std::vector<std::string>> kArgv = {
    {"ssh", "web1.example", "-p", "22", "-l", "deploy"}, {"ssh", "web2.example", "-p", "22", "-l", "deploy"},
    {"ssh", "pw.example", "-p", "2222", "-l", "ops"}, {"ssh", "db.example", "-p", "5432", "-l", "postgres"},
    {"ssh", "buero.local", "-p", "22", "-l", "jürgen"}};

struct FilterCase {
    // Becomes part of the test's name, so googletest wants letters, digits or underscores only,
    // and no two alike in a suite.
    std::string name;
    std::vector<std::string> options;
    std::string shown;       // in the find line
    // Host numbers in menu order. The first is the host Enter connects to; an empty list takes the
    // test's other path.
    std::vector<int> found;
};

class FilterOption : public Launcher, public ::testing::WithParamInterface<FilterCase> {};
class FilterMenu : public Launcher {};

// The find line as if typed: more keys narrow it, Enter connects to the
// first host found, and the menu comes back whole.
TEST_P(FilterOption, OpensTheMenuFinding)
{
    const FilterCase& c = GetParam();
    Write(hosts_, kHostFile);
    std::vector<std::string> args = c.options;
    // The paths go by position: the empty second one keeps the help directory third.
    args.insert(args.end(), {hosts_, "", GW_SOURCE_DIR "/examples/help"});
    Terminal& t = Launch(24, 80, args);
    ASSERT_TRUE(t.WaitFor(ShowsFindLine({kLines, c.found, c.shown}), "the find line holding the words"));
    if (c.found.empty()) {
        // Nothing to connect to: Esc shows every host, and q quits.
        t.Key(VTERM_KEY_ESCAPE);
        ASSERT_TRUE(t.WaitFor(Shows({kLines}), "all hosts"));
        ExpectQuits(t);
        EXPECT_TRUE(ssh_.Runs().empty());
        return;
    }
    t.Enter();
    // The current host is given by its number among all hosts, not its place in the narrowed list:
    // for "bÜro" that is 4, though it was the first row found.
    ASSERT_TRUE(t.WaitFor(AfterRuns(1, Shows({kLines, c.found[0]})),
                          "the whole menu back after the client, the host found current"));
    // Indexing is sound here because the wait above has already seen one run.
    EXPECT_EQ(ssh_.Runs()[0], kArgv[size_t(c.found[0])]);
    ExpectQuits(t);
}

// Every word must occur, in any order and case: "web prod" leaves 0 and 2, since web-test lacks
// prod and db-prod lacks web. An empty value after the equals sign is accepted and rules out
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Words, FilterOption,
    ::testing::Values(FilterCase{"TwoWordsInOneArgument", {"--filter", "web prod"}, "web prod", {0, 2}},
                      FilterCase{"WithEquals", {"--filter=PROD"}, "PROD", {0, 2, 3}},
                      FilterCase{"BeyondAscii", {"--filter", "bÜro"}, "bÜro", {4}},
                      FilterCase{"NothingFound", {"--filter", "zzz"}, "zzz", {}},
                      FilterCase{"NoWordsAtAll", {"--filter="}, "", {0, 1, 2, 3, 4}}),
    [](const auto& info) { return info.param.name; });

// After the paths too; keys go on from the words as if they had been typed.
TEST_F(FilterMenu, AfterThePathsAndGoesOnAsTyped)
{
    Write(hosts_, kHostFile);
    Terminal& t = Launch(24, 80, {hosts_, "", GW_SOURCE_DIR "/examples/help", "--filter", "web"});
    ASSERT_TRUE(t.WaitFor(ShowsFindLine({kLines, {0, 1, 2}, "web"}), "web"));
    t.Type(" t");
    ASSERT_TRUE(t.WaitFor(ShowsFindLine({kLines, {1}, "web t"}), "web t"));
    // Four characters back from "web t" leaves "w", so words given on the command line can be
    // erased like typed ones. The w in prod-web's line keeps host 2.
    t.Key(VTERM_KEY_BACKSPACE, 4);
    ASSERT_TRUE(t.WaitFor(ShowsFindLine({kLines, {0, 1, 2}, "w"}), "w"));
    t.Type("eb prod");
    ASSERT_TRUE(t.WaitFor(ShowsFindLine({kLines, {0, 2}, "web prod"}), "web prod"));
    // Moves to the second host found, number 2, so that Esc has something other than the first
    // host to keep current.
    t.Key(VTERM_KEY_DOWN);
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor(Shows({kLines, 2}), "all hosts, the one found current"));
    ExpectQuits(t);
}

// The find line stays open across a resize, as one opened by /.
TEST_F(FilterMenu, StaysOpenAcrossAResize)
{
    Write(hosts_, kHostFile);
    // The word occurs only as a user name, so the whole menu line is searched, not just the host's
    // name.
    Terminal& t = Launch(24, 80, {"--filter", "deploy", hosts_});
    ASSERT_TRUE(t.WaitFor(ShowsFindLine({kLines, {0, 1}, "deploy"}), "deploy"));
    t.Resize(30, 100);
    ASSERT_TRUE(t.WaitFor(ShowsFindLine({kLines, {0, 1}, "deploy"}), "deploy at 100 x 30"));
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor(Shows({kLines}), "all hosts"));
    ExpectQuits(t);
}

// ---------------------------------------------------------------------------

struct TitleCase {
    std::string name;
    std::vector<std::string> before;  // the host file
    std::vector<std::string> after;
    // Also decides whether the title sequences are expected in the output at all.
    std::string title;  // while the client runs; "" for none set
};

class NoTitleOption : public Launcher, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(NoTitleOption, LeavesTheTitleAlone)
{
    const TitleCase& c = GetParam();
    Write(hosts_, "web;gw.example;22;ops\n");
    // The fake client stays until it gets Enter, which holds the title still long enough to be
    // read.
    ssh_.Set({0, "", /*waitForEnter=*/true});
    std::vector<std::string> args = c.before;
    args.push_back(hosts_);
    args.insert(args.end(), c.after.begin(), c.after.end());
    // TERM is fixed so that the sequences looked for below do not depend on where the tests run.
    Terminal& t = Launch(24, 80, args, {{"TERM", "xterm-256color"}});
    ASSERT_TRUE(t.WaitForText("| Ready |"));
    t.Enter();
    ASSERT_TRUE(t.WaitForText("fake-ssh: waiting"));
    EXPECT_EQ(t.Title(), c.title);
    t.Type("\n");
    // The output is searched only once the menu is back, so that what is written after the client
    // ends is in it too. With a title expected, all three sequences must be there; with none, not
    // one.
    ASSERT_TRUE(t.WaitForText("| Ready |"));
    // Neither set nor pushed and popped.
    for (const char* sequence : {"\x1b]2;", "\x1b[22;0t", "\x1b[23;0t"})
        EXPECT_EQ(t.Transcript().find(sequence) != std::string::npos, !c.title.empty())
            << ShellQuote(sequence) << t.Report();
    ExpectQuits(t);
}

// The default case shows that the checks can see a title when one is set; without it the other two
// could pass for the wrong reason.
INSTANTIATE_TEST_SUITE_P(Options, NoTitleOption,
                         ::testing::Values(TitleCase{"TitleByDefault", {}, {}, "ssh web"},
                                           TitleCase{"NoTitle", {"--no-title"}, {}, ""},
                                           TitleCase{"NoTitleAfterThePath", {}, {"--no-title"}, ""}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------

struct UsageCase {
    std::string name;
    std::vector<std::string> args;
    std::string error;  // the first line on stderr
};

class NewOptionErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(NewOptionErrors, AreUsageErrors)
{
    std::vector<std::string> argv = {GW_BINARY};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    const Captured r = RunCaptured(argv);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // Compares up to and including the first newline. With no newline, npos + 1 wraps to 0 and the
    // empty string fails the comparison instead of throwing.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), GetParam().error + "\n") << r.err;
    // The leading newline makes the usage text start a line of its own after the error.
    EXPECT_NE(r.err.find("\nusage: gatewrangler"), std::string::npos) << r.err;
}

// In JsonWithoutList, "hosts" is taken as the filter's words, so no path is left, yet the error
// reported is the one about --json.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, NewOptionErrors,
    ::testing::Values(UsageCase{"FilterWithoutWords", {"hosts", "--filter"}, "gatewrangler: --filter needs words"},
                      UsageCase{"JsonWithoutList", {"--filter", "hosts", "--json"}, "gatewrangler: --json goes with --list"},
                      UsageCase{"FilterWithAControlCharacter", {"--filter", "a\x1b[2Jb", "hosts"},
                                "gatewrangler: --filter takes printable text"},
                      UsageCase{"ConnectWithList", {"--list", "-c", "db", "hosts"}, "gatewrangler: --connect and --list do not go together"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
