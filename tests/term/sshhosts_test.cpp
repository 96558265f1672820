// Hosts of the OpenSSH client configuration, listed after the host files
// with --ssh-config=FILE, and connected to by their alias.
#include "launcher.h"

using namespace gwterm;

namespace {

const std::string kConfig = "Host web1 web2\n"
                            "  HostName %h.example.com\n"
                            "  User deploy\n"
                            "Host *.internal db\n"
                            "  Port 2222\n"
                            "Match host db\n"
                            "  User dba\n"
                            "Host db\n"
                            "  HostName 10.0.0.5\n"
                            "Host *\n"
                            "  User fallback\n";
const std::vector<std::string> kConfigLines = {"web1  ->  deploy@web1.example.com:",
                                               "web2  ->  deploy@web2.example.com:", "db  ->  dba@10.0.0.5:2222"};

class SshHosts : public Launcher {};

TEST_F(SshHosts, ConfigHostsComeAfterTheHostFilesAndConnectByAlias)
{
    Write(hosts_, "shared;shared.example;22;me\n");
    Write(userHosts_, "mine;mine.example;22;me\n");
    const std::string config = dir_.Write("ssh config", kConfig);
    Terminal& t = Launch(24, 80, {"--ssh-config=" + config, hosts_, userHosts_});
    std::vector<std::string> lines = {"shared  ->  me@shared.example:22", "mine  ->  me@mine.example:22"};
    lines.insert(lines.end(), kConfigLines.begin(), kConfigLines.end());
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the host files' hosts, then the configuration's"));
    t.Key(VTERM_KEY_DOWN, 4);
    t.Enter();
    ASSERT_TRUE(t.WaitFor(AfterRuns(1, Shows({lines, 4})),
                          "the menu after the client, the host still current"));
    // The client applies its whole configuration itself: no -p, no -l.
    EXPECT_EQ(ssh_.Runs()[0], (std::vector<std::string>{"ssh", "-F", config, "db"}));
    ExpectQuits(t);
}

// With --ssh-config no path is needed, and an empty one means no host file.
TEST_F(SshHosts, ConfigHostsAlone)
{
    const std::string config = dir_.Write("config", kConfig);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--ssh-config=" + config},
                                                 std::vector<std::string>{"--ssh-config=" + config, "", ""}}) {
        Terminal& t = Launch(24, 80, args);
        ASSERT_TRUE(t.WaitFor(Shows({kConfigLines}), "the configuration's hosts alone"));
        t.Enter();
        ASSERT_TRUE(t.WaitFor([&](const Terminal& term) { return !ssh_.Runs().empty() && Shows({kConfigLines})(term); },
                              "the menu after the client"));
        EXPECT_EQ(ssh_.Runs().back(), (std::vector<std::string>{"ssh", "-F", config, "web1"}));
        ExpectQuits(t);
    }
}

// Read again in every pass, like the host files. Without a HostName the
// client connects to the alias itself, so the alias shows as the host.
TEST_F(SshHosts, ConfigIsReadAgainInEveryPass)
{
    const std::string config = dir_.Write("config", "Host one\n");
    Terminal& t = Launch(24, 80, {"--ssh-config=" + config});
    ASSERT_TRUE(t.WaitFor(Shows({{"one  ->  @one:"}}), "one alias"));
    Write(config, "Host one two\n  User u\n");
    t.Type("r");
    ASSERT_TRUE(t.WaitFor(Shows({{"one  ->  u@one:", "two  ->  u@two:"}}), "both aliases"));
    ExpectQuits(t);
}

}  // namespace
