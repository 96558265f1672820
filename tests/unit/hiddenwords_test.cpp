// What you see is what runs: a run of blanks in a field shows as one blank,
// and a host whose connection carries option words or a remote command
// shows the sign first, where no narrow pane cuts it off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config.h"
#include "details.h"
#include "files.h"

using testfiles::TempDir;

namespace {

std::vector<std::string> MenuLines(Config& config)
{
    char** list = nullptr;
    const int n = config.CopyToCharArray(list);
    std::vector<std::string> lines(list, list + n);
    for (int i = 0; i < n; ++i)
        delete[] list[i];
    delete[] list;
    return lines;
}

struct LineCase {
    std::string line;
    std::string shown;
    std::vector<std::string> options, command;
};

} // namespace

TEST(HiddenWords, BlanksCollapseAndTheSignShows)
{
    const std::string blanks(150, ' ');
    const LineCase cases[] = {
        {"web;gw;22;deploy", "web  ->  deploy@gw:22", {}, {}},
        // Blanks that would push the option beyond the edge.
        {"web-prod-1;10.0.10.11" + blanks + "-oProxyCommand=touch${IFS}pwned;22;deploy",
         "(!) web-prod-1  ->  deploy@10.0.10.11 -oProxyCommand=touch${IFS}pwned:22",
         {"-oProxyCommand=touch${IFS}pwned"},
         {}},
        {"a  \t b;gw;22;u", "a b  ->  u@gw:22", {}, {}},
        {"n;gw \t ls  /tmp;22;u", "(!) n  ->  u@gw ls /tmp:22", {}, {"ls", "/tmp"}},
        {"n;-J bastion gw;22;u", "(!) n  ->  u@-J bastion gw:22", {"-J"}, {"gw"}},
        {"n;gw;22;bob\tid", "(!) n  ->  bob id@gw:22", {}, {"id"}},
        {"n;gw;-oPort=2;u", "(!) n  ->  u@gw:-oPort=2", {"-oPort=2"}, {}},
        {"n;  gw  ;22;u", "n  ->  u@ gw :22", {}, {}},
    };
    for (const LineCase& c : cases) {
        TempDir dir;
        const std::string file = dir.Write("hosts", c.line + "\n");
        Config config;
        config.Initialize(file.c_str());
        ASSERT_EQ(config.Count(), 1) << c.line;
        EXPECT_EQ(MenuLines(config), std::vector<std::string>{c.shown}) << c.line;
        const Config::t_extras extras = config.Extras(0);
        EXPECT_EQ(extras.options, c.options) << c.line;
        EXPECT_EQ(extras.command, c.command) << c.line;
    }
}

// i names the words that the sign stands for.
TEST(HiddenWords, TheDetailsNameTheWords)
{
    TempDir dir;
    const std::string file =
        dir.Write("hosts", "web;10.0.10.11" + std::string(150, ' ') + "-oProxyCommand=touch${IFS}pwned uptime;22;d\n");
    Config config;
    config.Initialize(file.c_str());
    const std::vector<details::t_line> lines = details::Of(config, 0);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[3].label, "Options");
    EXPECT_EQ(lines[3].value, "'-oProxyCommand=touch${IFS}pwned'");
    EXPECT_EQ(lines[4].label, "Remote");
    EXPECT_EQ(lines[4].value, "uptime");
}

// The client configuration's hosts connect with their alias alone: no sign.
TEST(HiddenWords, NoSignForConfigurationHosts)
{
    TempDir dir;
    const std::string file = dir.Write("config", "Host web\n  HostName gw\n  User a\n");
    Config config;
    config.AppendSshConfig(sshconfig::OnlyFile(file), file);
    EXPECT_EQ(MenuLines(config), std::vector<std::string>{"web  ->  a@gw:"});
    EXPECT_TRUE(config.Extras(0).options.empty());
}
