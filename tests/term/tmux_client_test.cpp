// t and T start a host's own client, as Enter does: the launcher inside a
// private tmux server, fake clients that record their arguments.
#include "launcher.h"
#include "tmuxserver.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace gwterm;

namespace {

class TmuxClient : public Launcher {
protected:
    void SetUp() override
    {
        if (!TmuxThere())
            return;
        // The clients stay until Enter, so that their windows and panes do.
        ssh_.Set({0, "", /*waitForEnter=*/true});
        for (const char* name : {"mosh", "myclient"})
            std::filesystem::copy_file(dir_ / "fake-bin/ssh", dir_ / (std::string("fake-bin/") + name));
    }
    void TearDown() override { Tmux({"kill-server"}); }

    Captured Tmux(std::vector<std::string> args) const { return TmuxOn(server_, std::move(args)); }

    void Start(const std::string& hosts)
    {
        Write(hosts_, hosts);
        std::string command = "env";
        for (const auto& [k, v] : BaseEnv())
            command += " " + ShellQuote(k + "=" + v.value_or(""));
        command += " LANG=C.UTF-8 " GW_BINARY " --no-history " + ShellQuote(hosts_);
        const Captured r = Tmux({"-f", "/dev/null", "new-session", "-d", "-s", "gw", "-x", "100", "-y", "30", command});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(Until([&] { return Screen().find("| Ready") != std::string::npos; })) << Screen();
    }

    std::string Screen() const { return TmuxScreen(server_, "gw:0"); }

    void Keys(const std::vector<std::string>& keys) const { TmuxKeys(server_, keys); }

    const std::string server_ = "gw-client-" + std::to_string(getpid());
};

TEST_F(TmuxClient, WindowsStartTheHostsOwnClient)
{
    Start("#@ client: mosh\n"
          "m;mo.example;2222;me\n"
          "#@ command: myclient {host} -p {port}\n"
          "c;c.example;23;u\n"
          "w;w.example;22;ops\n");
    Keys({"t"});
    ASSERT_TRUE(Until([&] { return ssh_.Runs().size() == 1; })) << Screen();
    Keys({"Down", "Space", "Down", "Space", "T"});
    ASSERT_TRUE(Until([&] { return ssh_.Runs().size() == 3; })) << Screen();
    std::vector<std::vector<std::string>> runs = ssh_.Runs();
    // The panes start in either order.
    std::sort(runs.begin() + 1, runs.end());
    const std::vector<std::vector<std::string>> want = {
        {"mosh", "--ssh=ssh -p 2222", "--", "me@mo.example"},
        {"myclient", "c.example", "-p", "23"},
        {"ssh", "w.example", "-p", "22", "-l", "ops"},
    };
    EXPECT_EQ(runs, want);
}

// From a file others can change, t refuses in the status label.
TEST_F(TmuxClient, RefusedFromAFileOthersCanChange)
{
    Start("#@ client: mosh\nm;mo.example;2222;me\n");
    ASSERT_EQ(chmod(hosts_.c_str(), 0666), 0);
    Keys({"r"});
    Keys({"t"});
    ASSERT_TRUE(Until([&] {
        return Screen().find("Host 0: a client from a file others can change") != std::string::npos;
    })) << Screen();
    EXPECT_TRUE(ssh_.Runs().empty());
}

}  // namespace
