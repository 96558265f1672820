// --list: the hosts the menu would show, printed for scripts by the real
// binary with no terminal at all: standard input /dev/null, standard output
// a pipe, no TERM.
#include "launcher.h"

using namespace gwterm;

namespace {

const std::string kHostFile = "# shared hosts\n"
                              "web-prod-1;web1.example;22;deploy\n"
                              "web-test;web2.example;22;deploy\n"
                              "\n"
                              "prod-web;pw.example;2222;ops\n"
                              "db-prod;db.example;5432;postgres\n"
                              "router;192.168.1.1;;admin\n"
                              "nas;nas.local;22;;\n";

class ListHosts : public Launcher {
protected:
    // The launcher in an environment of the test's own: no TERM, a UTF-8
    // locale, the history in the test's folder.
    Captured List(const std::vector<std::string>& args, const std::string& lang = "C.UTF-8")
    {
        std::vector<std::string> argv = {"/usr/bin/env", "-i", "LANG=" + lang, "XDG_STATE_HOME=" + dir_ / "state",
                                         GW_BINARY, "--list"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCaptured(argv);
    }

    // Host i of kHostFile as --list prints it.
    std::string Line(int i) const
    {
        static const std::vector<std::string> fields = {
            "web-prod-1\tdeploy\tweb1.example\t22", "web-test\tdeploy\tweb2.example\t22",
            "prod-web\tops\tpw.example\t2222",     "db-prod\tpostgres\tdb.example\t5432",
            "router\tadmin\t192.168.1.1\t",        "nas\t\tnas.local\t22"};
        static const int lines[] = {2, 3, 5, 6, 7, 8};
        return std::to_string(i) + "\t" + fields[size_t(i)] + "\t" + hosts_ + ":" + std::to_string(lines[i]) + "\n";
    }

    std::string Lines(const std::vector<int>& hosts) const
    {
        std::string out;
        for (int i : hosts)
            out += Line(i);
        return out;
    }
};

TEST_F(ListHosts, PrintsTheColumnsWithoutATerminal)
{
    Write(hosts_, kHostFile);
    Write(userHosts_, "Büro;buero.local;22;jürgen\n"
                      "tab\tbed;h\x1b[1mx\x07;2\t2;u\rv\n");
    const Captured r = List({hosts_, userHosts_});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Control characters, tabs included, as "?"; nothing else is escaped.
    EXPECT_EQ(r.out, Lines({0, 1, 2, 3, 4, 5}) + "6\tBüro\tjürgen\tbuero.local\t22\t" + userHosts_ + ":1\n" +
                         "7\ttab?bed\tu?v\th?[1mx?\t2?2\t" + userHosts_ + ":2\n");
}

// Characters the locale has no face for are stand-ins, as on the screen.
TEST_F(ListHosts, BeyondAsciiByTheLocale)
{
    Write(hosts_, "Büro;buero.local;22;ops\n");
    const Captured r = List({hosts_}, "C");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0\tB??ro\tops\tbuero.local\t22\t" + hosts_ + ":1\n");
}

// The menu's order: the most recent first with --recent, from the history
// that connections in the menu wrote.
TEST_F(ListHosts, InTheMenusOrder)
{
    Write(hosts_, kHostFile);
    Terminal& t = Launch(24, 80, {hosts_});
    ASSERT_TRUE(t.WaitForText("| Ready |"));
    for (int host : {3, 1}) {
        const size_t runs = ssh_.Runs().size();
        t.Key(VTERM_KEY_HOME);
        t.Key(VTERM_KEY_DOWN, host);
        t.Enter();
        ASSERT_TRUE(t.WaitFor(
            [&](const Terminal& term) { return ssh_.Runs().size() == runs + 1 && FrameShown(term, "Ready"); },
            "the menu back"));
    }
    ExpectQuits(t);

    const struct {
        std::vector<std::string> args;
        std::vector<int> hosts;
        int status;
    } cases[] = {
        {{hosts_}, {0, 1, 2, 3, 4, 5}, 0},
        {{"--recent", hosts_}, {1, 3, 0, 2, 4, 5}, 0},
        {{hosts_, "--recent", "--no-history"}, {0, 1, 2, 3, 4, 5}, 0},
        // The hosts found keep the order they are shown in.
        {{"--recent", "--filter", "prod", hosts_}, {3, 0, 2}, 0},
        {{"--recent", "--filter=zzz", hosts_}, {}, 1},
    };
    for (const auto& c : cases) {
        const Captured r = List(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        std::string args;
        for (const std::string& a : c.args)
            args += " " + ShellQuote(a);
        EXPECT_EQ(r.out, Lines(c.hosts)) << args;
        EXPECT_EQ(r.err, "");
    }
}

struct FilterCase {
    std::string name;
    std::vector<std::string> filter;
    std::vector<int> hosts;
    int status;
};

class ListFiltered : public ListHosts, public ::testing::WithParamInterface<FilterCase> {};

// The find line's rule: every blank-separated word, in any order and any
// case, anywhere in the menu line; status 1 when no host is left.
TEST_P(ListFiltered, KeepsWhatTheFindLineKeeps)
{
    Write(hosts_, kHostFile);
    std::vector<std::string> args = GetParam().filter;
    args.push_back(hosts_);
    const Captured r = List(args);
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    EXPECT_EQ(r.out, Lines(GetParam().hosts));
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Words, ListFiltered,
    ::testing::Values(FilterCase{"TwoWordsInOneArgument", {"--filter", "web prod"}, {0, 2}, 0},
                      FilterCase{"WithEquals", {"--filter=PROD Web"}, {0, 2}, 0},
                      FilterCase{"UserAndHost", {"--filter", "deploy@web2"}, {1}, 0},
                      FilterCase{"Port", {"--filter", ":2222"}, {2}, 0},
                      FilterCase{"NoWords", {"--filter="}, {0, 1, 2, 3, 4, 5}, 0},
                      FilterCase{"NoMatch", {"--filter", "zzz"}, {}, 1},
                      FilterCase{"OneWordMatchesNone", {"--filter", "web zzz"}, {}, 1}),
    [](const auto& info) { return info.param.name; });

TEST_F(ListHosts, NoHostsIsNoFaultWithoutAFilter)
{
    Write(hosts_, "# nothing yet\n");
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {{{hosts_}, 0}, {{"--filter", "", hosts_}, 1}};
    for (const auto& c : cases) {
        const Captured r = List(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
}

// What the menu says in its status label goes to stderr; the hosts that
// can be read are listed all the same, and the status says it failed.
TEST_F(ListHosts, SaysWhatCannotBeRead)
{
    Write(userHosts_, "nas;nas.local;22;;\n");
    const std::string missing = dir_ / "missing";
    const Captured r = List({missing, userHosts_});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "0\tnas\t\tnas.local\t22\t" + userHosts_ + ":1\n");
    EXPECT_EQ(r.err, "gatewrangler: Cannot read " + missing + ": No such file or directory\n");
}

// A word may be found in a host's group name, as in the menu; a heading
// is no host.
TEST_F(ListHosts, FindsGroupNames)
{
    Write(hosts_, "## Production\nweb;gw.example;22;ops\n## Test\nweb-t;gt.example;22;ops\n");
    const Captured r = List({"--filter", "prod", hosts_});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0\tweb\tops\tgw.example\t22\t" + hosts_ + ":2\n");
    EXPECT_EQ(List({hosts_}).out, "0\tweb\tops\tgw.example\t22\t" + hosts_ + ":2\n" +
                                      "1\tweb-t\tops\tgt.example\t22\t" + hosts_ + ":4\n");
}

// The client configuration's hosts come after the files', from their file.
TEST_F(ListHosts, HostsOfTheClientConfiguration)
{
    Write(hosts_, "web;gw.example;22;ops\n");
    const std::string config = dir_ / "ssh_config";
    Write(config, "Host jump\n  HostName jump.example\n  User admin\n  Port 2200\n");
    const Captured r = List({"--ssh-config=" + config, hosts_});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string first = "0\tweb\tops\tgw.example\t22\t" + hosts_ + ":1\n";
    const std::string second = "1\tjump\tadmin\tjump.example\t2200\t" + config + ":";
    EXPECT_EQ(r.out.substr(0, first.size() + second.size()), first + second) << r.out;
}

TEST_F(ListHosts, AWriteThatFailsIsAFailure)
{
    Write(hosts_, kHostFile);
    const Captured r =
        RunCaptured({"/bin/sh", "-c", ShellQuote(GW_BINARY) + " --list " + ShellQuote(hosts_) + " >/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "gatewrangler: cannot write the list: No space left on device\n");
}

}  // namespace
