// Lines of the host files that make no host are never skipped in silence:
// --check prints each as FILE:LINE: why and fails, --list fails on a file
// it was given that cannot be read, and the menu's label counts them, with
// i listing them.
#include "dialogs.h"

using namespace gwterm;

namespace {

// Every kind of line that is skipped, among those that are not.
const std::string kMixed = "# a comment; of any kind\n"
                           "## Group\n"
                           "web;gw.example;22;ops\n"
                           "name;host;22;\n"          // 3: an empty user written with one ";"
                           "\n"
                           "   \t \n"                 // blanks alone: an empty line to the eye
                           "a;b;c\n"                  // 7
                           "a;b;c;d;e\n"              // 8
                           "just words\r\n"           // 9
                           "nas;nas.local;;;\r\n" +
                           std::string(300, 'x') + ";y;z;w\n" + // 11
                           "#" + std::string(300, 'c') + "\n" +
                           "last;l.example;22;u";

std::string Why(const std::string& file)
{
    return file + ":4: 3 fields, not 4; an empty last field takes \";;\" at the end\n" +
           file + ":7: 3 fields, not 4\n" +
           file + ":8: 5 fields, not 4\n" +
           file + ":9: no \";\" between fields\n" +
           file + ":11: longer than 254 bytes\n";
}

class Check : public Launcher {
protected:
    Captured Run(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {"/usr/bin/env", "-i", "LANG=C.UTF-8", "XDG_STATE_HOME=" + dir_ / "state",
                                         GW_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCaptured(argv);
    }
};

TEST_F(Check, PrintsEverySkippedLineAndFails)
{
    Write(hosts_, kMixed);
    Write(userHosts_, "mine;m.example;22;me\n");
    const Captured r = Run({"--check", hosts_, userHosts_});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, Why(hosts_));
    EXPECT_EQ(r.err, "");
}

struct CheckCase {
    std::string name;
    std::vector<std::string> files; // HOSTS, MINE, MISSING stand for the test's files
    int status;
    bool out;       // some lines printed
    std::string err;
};

class CheckStatus : public Check, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckStatus, SaysWhatItFound)
{
    Write(hosts_, kMixed);
    Write(userHosts_, "mine;m.example;22;me\n# only hosts\n\nnas;nas.local;;;\n");
    std::vector<std::string> args = {"--check"};
    for (const std::string& f : GetParam().files)
        args.push_back(f == "HOSTS" ? hosts_ : f == "MINE" ? userHosts_ : dir_ / "missing");
    const Captured r = Run(args);
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    EXPECT_EQ(!r.out.empty(), GetParam().out) << r.out;
    std::string err = GetParam().err;
    if (!err.empty())
        err = "gatewrangler: Cannot read " + dir_ / "missing" + ": No such file or directory\n";
    EXPECT_EQ(r.err, err);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CheckStatus,
    ::testing::Values(CheckCase{"AllHosts", {"MINE"}, 0, false, ""},
                      CheckCase{"SkippedLines", {"MINE", "HOSTS"}, 1, true, ""},
                      // A file that is not there is a fault, whichever place it has.
                      CheckCase{"MissingFile", {"MINE", "MISSING"}, 1, false, "missing"},
                      CheckCase{"MissingAsSecondFile", {"HOSTS", "MISSING"}, 1, true, "missing"},
                      CheckCase{"MoreThanThreeFiles", {"MINE", "MINE", "MINE", "HOSTS"}, 1, true, ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(Check, UsageErrors)
{
    Write(hosts_, kMixed);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--check"}, {"--check", "--list", hosts_}}) {
        const Captured r = Run(args);
        EXPECT_EQ(r.status, 2) << args.size();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
    }
}

// --list fails when a file it was given cannot be read, after what could
// be; a user host file not there yet is no fault, as in the menu.
struct ListCase {
    std::string name;
    std::vector<std::string> args; // HOSTS, MISSING as above
    int status;
    std::string out;
};

class ListStatus : public Check, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListStatus, FailsOnAFileThatCannotBeRead)
{
    Write(hosts_, "web;gw.example;22;ops\n");
    std::vector<std::string> args = {"--list"};
    for (const std::string& a : GetParam().args)
        args.push_back(a == "HOSTS"            ? hosts_
                       : a == "MISSING"        ? dir_ / "missing"
                       : a == "MISSING_CONFIG" ? "--ssh-config=" + dir_ / "missing"
                                               : a);
    const Captured r = Run(args);
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    std::string out = GetParam().out;
    if (!out.empty())
        out += hosts_ + ":1\n";
    EXPECT_EQ(r.out, out);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ListStatus,
    ::testing::Values(ListCase{"Readable", {"HOSTS"}, 0, "0\tweb\tops\tgw.example\t22\t"},
                      ListCase{"UserHostFileNotThereYet", {"HOSTS", "MISSING"}, 0, "0\tweb\tops\tgw.example\t22\t"},
                      ListCase{"HostFileMissing", {"MISSING"}, 1, ""},
                      ListCase{"ClientConfigurationMissing", {"HOSTS", "MISSING_CONFIG"}, 1,
                               "0\tweb\tops\tgw.example\t22\t"},
                      // No words keep every host, as an empty find line does;
                      // only --filter with nothing after it is a usage error.
                      ListCase{"EmptyFilter", {"--filter", "", "HOSTS"}, 0, "0\tweb\tops\tgw.example\t22\t"},
                      ListCase{"BlankFilter", {"--filter", "   ", "HOSTS"}, 0, "0\tweb\tops\tgw.example\t22\t"},
                      ListCase{"FilterWithoutItsArgument", {"HOSTS", "--filter"}, 2, ""}),
    [](const auto& info) { return info.param.name; });

// Skipped lines are no fault of a list, but said on stderr, as the menu
// would say them.
TEST_F(Check, ListSaysHowManyLinesWereSkipped)
{
    Write(hosts_, kMixed);
    const Captured r = Run({"--list", hosts_});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "gatewrangler: 5 lines skipped: --check shows why\n");
}

// The menu's label counts the skipped lines, and i shows them after a
// host's details; with no host at all, i shows them alone.
TEST_F(Check, TheMenuSaysSoAndIShowsWhy)
{
    Write(hosts_, kMixed);
    Write(userHosts_, "name;host;22;\n");
    Terminal& t = Launch(30, 120);
    ASSERT_TRUE(t.WaitForText("| 6 lines skipped: i shows why |")) << t.Report();
    t.Type("i");
    ASSERT_TRUE(t.WaitForText("| Host 0 |")) << t.Report();
    std::string why = Why(hosts_) + userHosts_ + ":1: 3 fields, not 4; an empty last field takes \";;\" at the end\n";
    for (std::size_t at = 0, end; (end = why.find('\n', at)) != std::string::npos; at = end + 1)
        EXPECT_TRUE(t.Contains("Skipped: " + why.substr(at, end - at))) << why.substr(at, end - at) << "\n"
                                                                          << t.Report();
    // Every menu says it again: the lines are still there.
    t.Type("q");
    ASSERT_TRUE(t.WaitForText("| 6 lines skipped: i shows why |")) << t.Report();
    ExpectQuits(t);

    // Nothing but skipped lines.
    Write(hosts_, "a;b;c\n");
    Terminal& empty = Launch(24, 100, {hosts_});
    ASSERT_TRUE(empty.WaitForText("| 1 line skipped: i shows why |")) << empty.Report();
    empty.Type("i");
    ASSERT_TRUE(empty.WaitForText("| Skipped lines |")) << empty.Report();
    EXPECT_TRUE(empty.Contains("Skipped: " + hosts_ + ":1: 3 fields, not 4")) << empty.Report();
    empty.Type("q");
    ASSERT_TRUE(empty.WaitForText("| 1 line skipped: i shows why |")) << empty.Report();
    ExpectQuits(empty);
}

} // namespace
