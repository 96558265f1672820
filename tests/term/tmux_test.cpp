// t and T open hosts in tmux windows: the launcher inside a private tmux
// server, a fake ssh that records its arguments, and the server asked
// what it has.
#include "launcher.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

using namespace gwterm;

namespace {

const std::string kHosts = "web;web.example;22;ops\ndb;db.example;5432;pg\nnas;nas.local;;;\ncache;10.0.0.9;22;u\n";

bool InCi()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// A tmux server of the test's own.
class Tmux : public Launcher {
protected:
    void SetUp() override
    {
        if (access("/usr/bin/tmux", X_OK) != 0) {
            if (InCi())
                FAIL() << "tmux is missing (Debian package tmux)";
            GTEST_SKIP() << "tmux is missing";
        }
    }
    void TearDown() override { Run({"kill-server"}); }

    Captured Run(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"/usr/bin/tmux", "-L", server_});
        return RunCaptured(args);
    }

    // The launcher in the session's first window.
    void Start()
    {
        Write(hosts_, kHosts);
        std::string command = "env";
        for (const auto& [k, v] : ssh_.Env())
            command += " '" + k + "=" + *v + "'";
        command += " 'XDG_STATE_HOME=" + dir_ / "state" + "' LANG=C.UTF-8 " GW_BINARY " " + hosts_;
        const Captured r = Run({"-f", "/dev/null", "new-session", "-d", "-s", "gw", "-x", "100", "-y", "30", command});
        ASSERT_EQ(r.status, 0) << r.err;
        // New windows take the server's environment, as a user's tmux would
        // give them theirs; the fake client needs to know where to log.
        for (const auto& [k, v] : ssh_.Env())
            if (k != "PATH")
                Run({"set-environment", "-g", k, *v});
        ASSERT_TRUE(WaitScreen("gw:0", "| Ready |")) << Screen("gw:0");
    }

    std::string Screen(const std::string& target) const { return Run({"capture-pane", "-p", "-t", target}).out; }

    // Polls the server until what target shows holds text.
    bool WaitScreen(const std::string& target, const std::string& text) const
    {
        return Until([&] { return Screen(target).find(text) != std::string::npos; });
    }

    static bool Until(const std::function<bool()>& pred)
    {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    void Keys(const std::vector<std::string>& keys) const
    {
        std::vector<std::string> args = {"send-keys", "-t", "gw:0"};
        args.insert(args.end(), keys.begin(), keys.end());
        Run(args);
    }

    std::vector<std::string> Windows() const
    {
        std::vector<std::string> names;
        std::istringstream in(Run({"list-windows", "-t", "gw", "-F", "#{window_name}"}).out);
        for (std::string line; std::getline(in, line);)
            names.push_back(line);
        return names;
    }

    std::string server_ = "gw-test-" + std::to_string(getpid()) + "-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

TEST_F(Tmux, TOpensTheHostInANewWindowNamedAfterIt)
{
    ssh_.Set({0, "", /*waitForEnter=*/true});
    Start();
    Keys({"Down"});
    Keys({"t"});
    ASSERT_TRUE(WaitScreen("gw:0", "| Opened window db |")) << Screen("gw:0");
    ASSERT_TRUE(Until([&] { return Windows().size() == 2; }));
    EXPECT_EQ(Windows()[1], "db");
    ASSERT_TRUE(WaitScreen("gw:1", "fake-ssh: waiting")) << Screen("gw:1");
    EXPECT_EQ(ssh_.Runs(), (std::vector<std::vector<std::string>>{{"ssh", "db.example", "-p", "5432", "-l", "pg"}}));
    // The launcher stays in its menu, its window the current one.
    EXPECT_NE(Screen("gw:0").find("Gatewrangler v0.3"), std::string::npos);
    EXPECT_EQ(Run({"display-message", "-p", "-t", "gw", "#{window_index}"}).out, "0\n");
}

TEST_F(Tmux, TMarkedHostsOpenInOneWindowWithAPaneEachAndInputToAll)
{
    ssh_.Set({0, "", /*waitForEnter=*/true});
    Start();
    Keys({"Space", "Down", "Down", "Space", "Down", "Space"});
    ASSERT_TRUE(Until([&] {
        const std::string s = Screen("gw:0");
        return s.find("0:+") != std::string::npos && s.find("2:+") != std::string::npos &&
               s.find("3:+") != std::string::npos && s.find("1:+") == std::string::npos;
    })) << Screen("gw:0");
    Keys({"T"});
    ASSERT_TRUE(WaitScreen("gw:0", "| Opened 3 panes |")) << Screen("gw:0");
    ASSERT_TRUE(Until([&] { return Windows().size() == 2; }));
    const std::string panes = Run({"list-panes", "-t", "gw:1", "-F", "#{pane_id}"}).out;
    EXPECT_EQ(std::count(panes.begin(), panes.end(), '\n'), 3) << panes;
    EXPECT_EQ(Run({"show-window-options", "-t", "gw:1", "synchronize-panes"}).out, "synchronize-panes on\n");
    ASSERT_TRUE(Until([&] { return ssh_.Runs().size() == 3; }));
    const auto all = ssh_.Runs();
    const std::set<std::vector<std::string>> runs(all.begin(), all.end());
    EXPECT_EQ(runs, (std::set<std::vector<std::string>>{{"ssh", "web.example", "-p", "22", "-l", "ops"},
                                                        {"ssh", "nas.local"},
                                                        {"ssh", "10.0.0.9", "-p", "22", "-l", "u"}}));
    // Then the marks are gone.
    ASSERT_TRUE(Until([&] { return Screen("gw:0").find(":+") == std::string::npos; })) << Screen("gw:0");
}

// A connection that fails stays readable in its window until Enter.
TEST_F(Tmux, AFailedConnectionStaysReadableInItsWindow)
{
    ssh_.Set({255, "ssh: connect to host db.example port 5432: Connection refused"});
    Start();
    Keys({"Down", "t"});
    ASSERT_TRUE(Until([&] { return Windows().size() == 2; }));
    ASSERT_TRUE(WaitScreen("gw:1", "Connection failed: ssh exited with status 255.")) << Screen("gw:1");
    EXPECT_NE(Screen("gw:1").find("Connection refused"), std::string::npos);
    ASSERT_TRUE(WaitScreen("gw:1", "Press Enter to close this window.")) << Screen("gw:1");
    Run({"send-keys", "-t", "gw:1", "Enter"});
    ASSERT_TRUE(Until([&] { return Windows().size() == 1; }));
}

// Outside tmux, and with a tmux that refuses, t and T only say so.
struct OutsideCase {
    std::string name;
    std::optional<std::string> tmux;  // the TMUX variable
    std::string label;                // the start of the status label
};

class NoWindow : public Launcher, public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(NoWindow, TAndTSaySo)
{
    Write(hosts_, kHosts);
    Terminal& t = Launch(24, 80, {hosts_}, {{"TMUX", GetParam().tmux}, {"XDG_STATE_HOME", dir_ / "state"}});
    ASSERT_TRUE(t.WaitFor([](const Terminal& term) { return term.Contains("| Ready |"); }, "the menu"));
    for (const char* key : {"t", "T"}) {
        t.Type(key);
        ASSERT_TRUE(t.WaitFor([&](const Terminal& term) { return term.Contains("| " + GetParam().label); },
                              GetParam().label + " after " + key));
        t.Type("j");
        ASSERT_TRUE(t.WaitFor([](const Terminal& term) { return term.Contains("| Ready |"); }, "the menu again"));
    }
    ExpectQuits(t);
    EXPECT_TRUE(ssh_.Runs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tmux, NoWindow,
    ::testing::Values(OutsideCase{"NotInTmux", std::nullopt, "Not in tmux |"},
                      OutsideCase{"EmptyTmux", std::string(), "Not in tmux |"},
                      OutsideCase{"ServerGone", std::string("/nonexistent/gw-socket,1,0"), "tmux: "}),
    [](const auto& info) { return info.param.name; });

}  // namespace
