// Which files the command line names, the options, and what the launcher
// prints and its status.
#include "launcher.h"

using namespace gwterm;

namespace {

struct ArgsCase {
    std::string name;
    std::vector<std::string> args;  // "HOSTS", "USER" and "MISSING" stand for paths
    std::vector<std::string> lines;
    std::string label = "Ready";
};

class Arguments : public Launcher, public ::testing::WithParamInterface<ArgsCase> {};

TEST_P(Arguments, ListTheRightFiles)
{
    Write(hosts_, NumberedHosts(2));
    Write(userHosts_, NumberedHosts(2, "mine"));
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

}  // namespace
