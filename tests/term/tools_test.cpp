// f and K reach the current host with the client's file transfer and key
// install: the same destination, port, user and configuration file as
// Enter, the same hand-over of the terminal, the same failure screen.
#include "launcher.h"

#include <filesystem>

using namespace gwterm;

namespace {

const std::string kHosts = "web;gw.example;2222;ops\nnas;nas.local;;;\nv6;::1;22;u\n";
const std::vector<std::string> kLines = {"web  ->  ops@gw.example:2222", "nas  ->  @nas.local:", "v6  ->  u@::1:22"};

struct ToolCase {
    std::string name;
    std::string key;
    int host;  // the place in the list, from the host file or the configuration
    bool config;
    std::vector<std::string> argv;  // "CONFIG" stands for the configuration's path
};

class Tools : public Launcher, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(Tools, RunWithTheArgumentsOfEnter)
{
    const ToolCase& c = GetParam();
    Write(hosts_, kHosts);
    const std::string config = dir_.Write("ssh config", "Host alias\n  HostName a.example\n  Port 2200\n");
    std::vector<std::string> lines = kLines;
    lines.push_back("alias  ->  @a.example:2200");
    Terminal& t = Launch(24, 80, {"--ssh-config=" + config, hosts_});
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the menu"));
    t.Key(VTERM_KEY_DOWN, c.host);
    ASSERT_TRUE(t.WaitFor(Shows({lines, c.host}), "the host current"));
    t.Type(c.key);
    // What the key install says stays until Enter.
    if (c.key == "K") {
        ASSERT_TRUE(t.WaitFor([&](const Terminal& term) {
            return ssh_.Runs().size() == 1 && term.Contains("Press Enter to return to the menu.");
        }, "the key install's output kept"));
        t.Enter();
    }
    ASSERT_TRUE(t.WaitFor(AfterRuns(1, Shows({lines, c.host})),
                          "the tool run, and the menu back on the same host"));
    std::vector<std::string> want = c.argv;
    for (std::string& arg : want)
        if (arg == "CONFIG")
            arg = config;
    EXPECT_EQ(ssh_.Runs()[0], want);
    // It counts as a connection.
    const std::vector<std::string> fileLines = {"web;gw.example;2222;ops", "nas;nas.local;;;", "v6;::1;22;u"};
    EXPECT_NE(ReadFile(dir_ / "state/gatewrangler/history").find(c.config ? "\talias" : "\t" + fileLines[size_t(c.host)]),
              std::string::npos);
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Tools,
    ::testing::Values(
        ToolCase{"SftpWithPortAndUser", "f", 0, false, {"sftp", "-P", "2222", "-o", "User=ops", "gw.example"}},
        ToolCase{"SftpWithoutEither", "f", 1, false, {"sftp", "nas.local"}},
        ToolCase{"SftpToAnAddressWithColons", "f", 2, false, {"sftp", "-P", "22", "-o", "User=u", "[::1]"}},
        ToolCase{"SftpToAConfigurationHost", "f", 3, true, {"sftp", "-F", "CONFIG", "alias"}},
        ToolCase{"KeyInstallWithPortAndUser", "K", 0, false, {"ssh-copy-id", "-p", "2222", "-o", "User=ops", "gw.example"}},
        ToolCase{"KeyInstallToAnAddressWithColons", "K", 2, false, {"ssh-copy-id", "-p", "22", "-o", "User=u", "::1"}},
        ToolCase{"KeyInstallToAConfigurationHost", "K", 3, true, {"ssh-copy-id", "-F", "CONFIG", "alias"}}),
    [](const auto& info) { return info.param.name; });

// Their own failures stay readable until Enter: the file transfer's 255 as
// the client's, any failure of the key install, and a program not there.
struct FailCase {
    std::string name;
    std::string key;
    int status;
    bool missing;
    std::string said;
};

class ToolFails : public Launcher, public ::testing::WithParamInterface<FailCase> {};

TEST_P(ToolFails, ShowsWhyThenReturns)
{
    const FailCase& c = GetParam();
    Write(hosts_, kHosts);
    ssh_.Set({c.status, "fake: it went wrong"});
    EnvOverrides env;
    if (c.missing) {
        // Nothing else on the path holds it: only what the launcher needs besides.
        const std::string name = c.key == "f" ? "sftp" : "ssh-copy-id";
        ssh_.Remove(name);
        const std::string tools = dir_ / "tools";
        std::filesystem::create_directories(tools);
        std::filesystem::create_symlink("/usr/bin/clear", tools + "/clear");
        env["PATH"] = dir_ / "fake-bin" + ":" + tools;
    }
    Terminal& t = Launch(24, 80, {hosts_}, env);
    ASSERT_TRUE(t.WaitFor(Shows({kLines}), "the menu"));
    t.Type(c.key);
    ASSERT_TRUE(t.WaitFor([&](const Terminal& term) {
        return term.Contains(c.said) && term.Contains("Press Enter to return to the menu.") && !term.Contains(kTitle);
    }, "the reason and the prompt"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor(Shows({kLines}), "the menu back"));
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ToolFails,
    ::testing::Values(FailCase{"SftpOwnFailure", "f", 255, false, "Connection failed: sftp exited with status 255."},
                      FailCase{"KeyInstallFailure", "K", 1, false, "Connection failed: ssh-copy-id exited with status 1."},
                      FailCase{"SftpMissing", "f", 0, true, "Cannot start sftp: No such file or directory (not found on PATH)"},
                      FailCase{"KeyInstallMissing", "K", 0, true, "Cannot start ssh-copy-id: No such file or directory (not found on PATH)"}),
    [](const auto& info) { return info.param.name; });

class HostTools : public Launcher {};

// A session of the file transfer that ends as the remote side wants is no
// failure: the menu comes back at once.
TEST_F(HostTools, SftpThatEndsWellReturnsAtOnce)
{
    Write(hosts_, kHosts);
    ssh_.Set({1, ""});
    Terminal& t = Launch(24, 80, {hosts_});
    ASSERT_TRUE(t.WaitFor(Shows({kLines}), "the menu"));
    t.Type("f");
    ASSERT_TRUE(t.WaitFor(AfterRuns(1, Shows({kLines})),
                          "the menu back"));
    ExpectQuits(t);
}

// Hosts from a file that others can change are refused as for Enter.
TEST_F(HostTools, ToolsRefuseWhatEnterRefuses)
{
    WriteFile(hosts_, "x;x.example -oProxyCommand=id;22;u\n", 0666);
    Terminal& t = Launch(24, 200, {hosts_});
    ASSERT_TRUE(t.WaitFor(Shows({{"(!) x  ->  u@x.example -oProxyCommand=id:22"}}), "the menu"));
    for (const auto& [key, program] : {std::pair<const char*, std::string>{"f", "sftp"}, {"K", "ssh-copy-id"}}) {
        t.Type(key);
        ASSERT_TRUE(t.WaitFor([program = program](const Terminal& term) {
            return term.Contains(program + " not started: \"-oProxyCommand=id\"") &&
                   term.Contains("Press Enter to return to the menu.");
        }, std::string("the refusal after ") + key));
        t.Enter();
        ASSERT_TRUE(t.WaitFor(Shows({{"(!) x  ->  u@x.example -oProxyCommand=id:22"}}), "the menu back"));
    }
    EXPECT_TRUE(ssh_.Runs().empty());
    ExpectQuits(t);
}

}  // namespace
