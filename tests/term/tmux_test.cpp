// t and T open hosts in tmux windows: the launcher inside a private tmux
// server, a fake ssh that records its arguments, and the server asked
// what it has.
#include "launcher.h"
#include "tmuxserver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

using namespace gwterm;

namespace {

const std::string kHosts = "web;web.example;22;ops\ndb;db.example;5432;pg\nnas;nas.local;;;\ncache;10.0.0.9;22;u\n";

using Environment = std::map<std::string, std::string>;

// The variables that one of a and b lacks or that differ, each with its
// values.
std::vector<std::string> Differing(const Environment& a, const Environment& b)
{
    std::vector<std::string> differ;
    const auto value = [](const Environment& env, const std::string& name) {
        const auto found = env.find(name);
        return found == env.end() ? std::string("(none)") : "\"" + found->second + "\"";
    };
    std::set<std::string> names;
    for (const auto& [name, v] : a)
        names.insert(name);
    for (const auto& [name, v] : b)
        names.insert(name);
    for (const std::string& name : names)
        if (value(a, name) != value(b, name))
            differ.push_back(name + ": " + value(a, name) + " against " + value(b, name));
    return differ;
}

// n hosts, hN;hN.example;;;
std::string ManyHosts(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "h" + std::to_string(i) + ";h" + std::to_string(i) + ".example;;;\n";
    return text;
}

// Space and Down for each of n hosts from the current one on.
std::vector<std::string> MarkAll(int n)
{
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i)
        keys.insert(keys.end(), {"Space", "Down"});
    return keys;
}

// A tmux server of the test's own.
class Tmux : public Launcher {
protected:
    void SetUp() override
    {
        if (!TmuxThere())
            return;
        // Before the fake client on PATH: a client that notes, by the tmux
        // pane it runs in, its environment and arguments, and then runs
        // the fake one.
        std::filesystem::create_directories(records_);
        const std::string fake = ssh_.Env().at("PATH")->substr(0, ssh_.Env().at("PATH")->find(':'));
        dir_.Write("record-bin/ssh",
                   "#!/bin/sh\n"
                   "p=${TMUX_PANE:-none}\n"
                   "printf '%s\\0' \"$@\" > " + ShellQuote(records_) + "/\"$p.args\"\n"
                   "env -0 > " + ShellQuote(records_) + "/\"$p.part\" && mv " + ShellQuote(records_) +
                       "/\"$p.part\" " + ShellQuote(records_) + "/\"$p.env\"\n"
                   "exec " + ShellQuote(fake + "/ssh") + " \"$@\"\n",
                   0755);
    }
    void TearDown() override { Run({"kill-server"}); }

    Captured Run(std::vector<std::string> args) const { return TmuxOn(server_, std::move(args)); }

    // The launcher in the session's first window, over hosts, with args
    // after its path (the host file by default) and env over that of the
    // fake client. Nothing of the fake client's is in the server's own
    // environment.
    void Start(const std::string& hosts = kHosts, std::vector<std::string> args = {}, const EnvOverrides& env = {})
    {
        Write(hosts_, hosts);
        if (args.empty())
            args = {hosts_};
        EnvOverrides all = ssh_.Env();
        all["PATH"] = PathWith(dir_ / "record-bin");
        all["XDG_STATE_HOME"] = dir_ / "state";
        all["LANG"] = "C.UTF-8";
        for (const auto& [k, v] : env)
            all[k] = v;
        // In a folder of its own, which its windows' clients share.
        std::filesystem::create_directories(dir_ / "work");
        std::string command = "cd " + ShellQuote(dir_ / "work") + " && env";
        for (const auto& [k, v] : all)
            command += " " + ShellQuote(k + "=" + v.value_or(""));
        command += " " GW_BINARY;
        for (const std::string& arg : args)
            command += " " + ShellQuote(arg);
        const Captured r = Run({"-f", "/dev/null", "new-session", "-d", "-s", "gw", "-x", "100", "-y", "30", command});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(WaitScreen("gw:0", "| Ready |")) << Screen("gw:0");
    }

    std::string Screen(const std::string& target) const { return TmuxScreen(server_, target); }

    // Polls the server until what target shows holds text.
    bool WaitScreen(const std::string& target, const std::string& text) const
    {
        return Until([&] { return Screen(target).find(text) != std::string::npos; });
    }

    void Keys(const std::vector<std::string>& keys) const { TmuxKeys(server_, keys); }

    std::vector<std::string> Lines(const std::vector<std::string>& args) const
    {
        std::vector<std::string> lines;
        std::istringstream in(Run(args).out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::vector<std::string> Windows() const { return Lines({"list-windows", "-t", "gw", "-F", "#{window_name}"}); }

    // The panes of target, left to right and top to bottom.
    std::vector<std::string> PanesInPlace(const std::string& target) const
    {
        std::vector<std::tuple<int, int, std::string>> places;
        const std::vector<std::string> args = {"list-panes", "-t", target, "-F", "#{pane_top} #{pane_left} #{pane_id}"};
        for (const std::string& line : Lines(args)) {
            std::istringstream in(line);
            int top = 0, left = 0;
            std::string id;
            in >> top >> left >> id;
            places.emplace_back(top, left, id);
        }
        std::sort(places.begin(), places.end());
        std::vector<std::string> ids;
        for (const auto& place : places)
            ids.push_back(std::get<2>(place));
        return ids;
    }

    std::string PaneOf(const std::string& target) const
    {
        const std::string id = Run({"display-message", "-p", "-t", target, "#{pane_id}"}).out;
        return id.substr(0, id.find('\n'));
    }

    // What the client in tmux pane id started with, once it has.
    std::optional<Environment> EnvironmentIn(const std::string& pane) const
    {
        if (!Until([&] { return access((records_ + "/" + pane + ".env").c_str(), F_OK) == 0; }))
            return std::nullopt;
        Environment env;
        for (const std::string& entry : Fields(ReadFile(records_ + "/" + pane + ".env"))) {
            const size_t eq = entry.find('=');
            env[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
        }
        return env;
    }
    std::vector<std::string> ArgumentsIn(const std::string& pane) const
    {
        if (!EnvironmentIn(pane))
            return {};
        return Fields(ReadFile(records_ + "/" + pane + ".args"));
    }

    static std::vector<std::string> Fields(const std::string& bytes)
    {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\0') {
                fields.push_back(bytes.substr(start, i - start));
                start = i + 1;
            }
        return fields;
    }

    // A socket name of its own; the test's name without the "/" of a case.
    std::string server_ = [] {
        std::string name = "gw-test-" + std::to_string(getpid()) + "-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        return name;
    }();
    std::string records_ = dir_ / "records";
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

// While a session runs in the launcher's window, the window is named for it
// where its allow-rename lets programs rename it, and given its name back
// afterwards: a name of its own, or tmux's automatic one. With --no-title
// it is left alone.
struct RenameCase {
    std::string name;
    bool allowRename;
    std::string ownName;  // "" keeps automatic-rename on
    std::string hosts;
    std::string during;   // "" for no rename
    bool title = true;    // false runs the launcher with --no-title
};
void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.name; }

class SessionName : public Tmux, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(SessionName, NamesTheWindowWhileTheClientRuns)
{
    const RenameCase& c = GetParam();
    ssh_.Set({0, "", /*waitForEnter=*/true});
    Start(c.hosts, c.title ? std::vector<std::string>{} : std::vector<std::string>{hosts_, "--no-title"});
    if (c.allowRename)
        Run({"set-option", "-g", "allow-rename", "on"});
    // tmux expands formats in the name it is given: "##" is its "#".
    if (!c.ownName.empty()) {
        std::string escaped;
        for (const char ch : c.ownName)
            escaped += ch == '#' ? "##" : std::string(1, ch);
        Run({"rename-window", "-t", "gw:0", "--", escaped});
        ASSERT_EQ(Lines({"display-message", "-p", "-t", "gw:0", "#{window_name}"}).at(0), c.ownName);
    }
    const auto name = [&] { return Lines({"display-message", "-p", "-t", "gw:0", "#{window_name}"}).at(0); };
    // tmux's automatic name is that of the command running there.
    const auto command = [&] { return Lines({"display-message", "-p", "-t", "gw:0", "#{pane_current_command}"}).at(0); };
    const std::string before = name();
    // automatic-rename as the window itself has it, if at all.
    const auto own = [&] { return Run({"show-options", "-w", "-v", "-t", "gw:0", "automatic-rename"}).out; };
    const std::string ownBefore = own();
    Keys({"Enter"});
    ASSERT_TRUE(WaitScreen("gw:0", "fake-ssh: waiting")) << Screen("gw:0");
    if (c.during.empty())
        EXPECT_EQ(name().rfind("ssh ", 0), std::string::npos) << name();
    else
        EXPECT_EQ(name(), c.during);
    Keys({"Enter"});
    ASSERT_TRUE(WaitScreen("gw:0", "| Ready |")) << Screen("gw:0");
    ASSERT_TRUE(Until([&] { return name() == (c.ownName.empty() ? command() : c.ownName); }))
        << name() << " for " << before;
    EXPECT_EQ(Lines({"display-message", "-p", "-t", "gw:0", "#{automatic-rename}"}).at(0), c.ownName.empty() ? "1" : "0");
    EXPECT_EQ(own(), ownBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Tmux, SessionName,
    ::testing::Values(RenameCase{"NotAllowed", false, "", kHosts, ""},
                      RenameCase{"AutomaticName", true, "", kHosts, "ssh web"},
                      RenameCase{"NameOfItsOwn", true, "mine", kHosts, "ssh web"},
                      RenameCase{"FormatsInTheHostsName", true, "mine", "x#{session_name};h;22;u\n", "ssh x#{session_name}"},
                      // The name given back is text too, and no option of tmux.
                      RenameCase{"FormatsInItsOwnName", true, "a##b#{session_name}", kHosts, "ssh web"},
                      RenameCase{"OwnNameThatLooksLikeAnOption", true, "-prod", kHosts, "ssh web"},
                      RenameCase{"HostNamedLikeAnOption", true, "mine", "-prod;h;22;u\n", "ssh -prod"},
                      RenameCase{"NoTitle", true, "mine", kHosts, "mine", false},
                      RenameCase{"NoTitleAutomaticName", true, "", kHosts, "", false}),
    [](const auto& info) { return info.param.name; });

// From a file that others can change, t and T refuse what Enter refuses,
// and say so in a few words.
TEST_F(Tmux, TRefusesWhatEnterRefuses)
{
    Start("opt;-oProxyCommand=id;22;u\ncmd;gw;22 23;u\n");
    ASSERT_EQ(chmod(hosts_.c_str(), 0666), 0);
    Keys({"r"});
    ASSERT_TRUE(WaitScreen("gw:0", "| Ready |")) << Screen("gw:0");
    Keys({"t"});
    ASSERT_TRUE(WaitScreen("gw:0", "| Host 0: an option from a file others can change |")) << Screen("gw:0");
    Keys({"Down", "T"});
    ASSERT_TRUE(WaitScreen("gw:0", "| Host 1: a port of several words from a file others can change |"))
        << Screen("gw:0");
    EXPECT_EQ(Windows().size(), 1u);
    EXPECT_TRUE(ssh_.Runs().empty());
}

// From any file, t and T refuse a host that would be more than a host.
TEST_F(Tmux, TRefusesAHostThatIsMoreThanAHost)
{
    Start("web;gw;22;u\npath;build:.bashrc;22;u\n");
    Keys({"Down", "t"});
    ASSERT_TRUE(WaitScreen("gw:0", "| Host 1: a host that ssh would read as more than a host |")) << Screen("gw:0");
    Keys({"Space", "Up", "Space", "T"});
    ASSERT_TRUE(WaitScreen("gw:0", "| Host 1: a host that ssh would read as more than a host |")) << Screen("gw:0");
    EXPECT_EQ(Windows().size(), 1u);
    EXPECT_TRUE(ssh_.Runs().empty());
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
    // Named after the first host and how many more there are.
    EXPECT_EQ(Windows()[1], "web+2");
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

// M marks a whole group, which T then opens in panes, even from a
// folded group's heading, with a marked host of another group.
TEST_F(Tmux, MThenTOpensTheWholeGroup)
{
    ssh_.Set({0, "", /*waitForEnter=*/true});
    Start("solo;solo.example;;;\n## Web\nweb1;w1.example;;;\nweb2;w2.example;;;\n## Db\ndb;db.example;;;\n");
    Keys({"Down", "Left", "M"});
    ASSERT_TRUE(WaitScreen("gw:0", "| Marked 2 hosts of Web |")) << Screen("gw:0");
    // And a host of another group: marks work across groups.
    Keys({"Down", "Space"});
    ASSERT_TRUE(Until([&] { return Screen("gw:0").find("3:+") != std::string::npos; })) << Screen("gw:0");
    Keys({"T"});
    ASSERT_TRUE(WaitScreen("gw:0", "| Opened 3 panes |")) << Screen("gw:0");
    ASSERT_TRUE(Until([&] { return Windows().size() == 2; }));
    EXPECT_EQ(Windows()[1], "web1+2");
    ASSERT_TRUE(Until([&] { return ssh_.Runs().size() == 3; }));
    const auto all = ssh_.Runs();
    EXPECT_EQ(std::set<std::vector<std::string>>(all.begin(), all.end()),
              (std::set<std::vector<std::string>>{{"ssh", "w1.example"}, {"ssh", "w2.example"}, {"ssh", "db.example"}}));
}

// The panes stand in the order of the list as it is shown, whatever the
// order of marking.
struct OrderCase {
    std::string name;
    bool recentFirst;  // the last host connected to once, then s
    std::vector<std::string> marks;
    std::vector<std::string> hosts;   // what the panes connect to, left to right, top to bottom
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class PaneOrder : public Tmux, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(PaneOrder, PanesFollowTheListLeftToRightTopToBottom)
{
    Start();
    if (GetParam().recentFirst) {
        Keys({"End", "Enter"});
        // The screen was cleared for the client before it started.
        ASSERT_TRUE(Until([&] { return ssh_.Runs().size() == 1; })) << Screen("gw:0");
        ASSERT_TRUE(WaitScreen("gw:0", "| Ready |")) << Screen("gw:0");
        Keys({"s"});
        ASSERT_TRUE(WaitScreen("gw:0", "| Recent first |")) << Screen("gw:0");
    }
    ssh_.Set({0, "", /*waitForEnter=*/true});
    Keys(GetParam().marks);
    ASSERT_TRUE(Until([&] {
        const std::string s = Screen("gw:0");
        return std::count(s.begin(), s.end(), '+') == 4;
    })) << Screen("gw:0");
    Keys({"T"});
    ASSERT_TRUE(WaitScreen("gw:0", "| Opened 4 panes |")) << Screen("gw:0");
    std::vector<std::string> hosts;
    for (const std::string& pane : PanesInPlace("gw:1")) {
        const std::vector<std::string> args = ArgumentsIn(pane);
        hosts.push_back(args.empty() ? "(nothing in " + pane + ")" : args[0]);
    }
    EXPECT_EQ(hosts, GetParam().hosts);
}

INSTANTIATE_TEST_SUITE_P(
    Tmux, PaneOrder,
    ::testing::Values(
        // Marked as nas, web, cache, db.
        OrderCase{"FilesOrder", false, {"Down", "Down", "Space", "Up", "Up", "Space", "Down", "Down", "Down", "Space",
                                         "Up", "Up", "Space"},
                  {"web.example", "db.example", "nas.local", "10.0.0.9"}},
        // cache connected to once, then the most recent first.
        OrderCase{"RecentFirst", true, {"Home", "Space", "Down", "Space", "Down",
                                                                          "Space", "Down", "Space"},
                  {"10.0.0.9", "web.example", "db.example", "nas.local"}}),
    [](const auto& info) { return info.param.name; });

// A window's client starts with the launcher's environment and folder, as
// Enter's does (the shell before it sets PWD to the folder it runs in);
// only TMUX_PANE names its own pane.
struct EnvironmentCase {
    std::string name;
    std::vector<std::string> keys;
    std::string label;
    size_t panes;
};
void PrintTo(const EnvironmentCase& c, std::ostream* os) { *os << c.name; }

class WindowEnvironment : public Tmux, public ::testing::WithParamInterface<EnvironmentCase> {};

TEST_P(WindowEnvironment, IsTheLaunchersAsForEnter)
{
    const std::string odd = "a #{session_name} #(id) 'q' \"d\" $HOME\nsecond line;";
    Start(kHosts, {},
          {{"SSH_AUTH_SOCK", dir_ / "agent.sock"}, {"HOME", dir_ / "home"}, {"GW_ODD", odd}});
    // What the server itself would hand on.
    Run({"set-environment", "-g", "SSH_AUTH_SOCK", "/server/agent.sock"});
    Run({"set-environment", "-g", "GW_SERVER_ONLY", "yes"});
    Keys({"Enter"});
    const std::optional<Environment> enter = EnvironmentIn(PaneOf("gw:0"));
    ASSERT_TRUE(enter) << Screen("gw:0");
    EXPECT_EQ(enter->at("SSH_AUTH_SOCK"), dir_ / "agent.sock");
    EXPECT_EQ(enter->at("GW_ODD"), odd);
    ASSERT_TRUE(WaitScreen("gw:0", "| Ready |")) << Screen("gw:0");

    ssh_.Set({0, "", /*waitForEnter=*/true});
    Keys(GetParam().keys);
    ASSERT_TRUE(WaitScreen("gw:0", "| " + GetParam().label + " |")) << Screen("gw:0");
    const std::vector<std::string> panes = PanesInPlace("gw:1");
    ASSERT_EQ(panes.size(), GetParam().panes);
    for (const std::string& pane : panes) {
        std::optional<Environment> window = EnvironmentIn(pane);
        ASSERT_TRUE(window) << Screen("gw:1");
        EXPECT_EQ(window->at("TMUX_PANE"), pane);
        EXPECT_EQ(window->count("GW_SERVER_ONLY"), 0u);
        Environment launcher = *enter;
        launcher.erase("TMUX_PANE");
        window->erase("TMUX_PANE");
        EXPECT_EQ(Differing(*window, launcher), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tmux, WindowEnvironment,
    ::testing::Values(EnvironmentCase{"Window", {"t"}, "Opened window web", 1},
                      EnvironmentCase{"Panes", {"Space", "Down", "Space", "T"}, "Opened 2 panes", 2}),
    [](const auto& info) { return info.param.name; });

// tmux expands formats in window names; host files hold what anyone
// wrote. The names show as the list shows them, and the client gets the
// fields as they are.
TEST_F(Tmux, FormatsInHostsReachTmuxAndTheClientAsText)
{
    const std::string ran = dir_ / "ran";
    const std::string name = "n#{session_name}#(id>" + ran + ")\x01##";
    // A host holds no "/", or it would be refused as more than a host.
    Start(name + ";h#{session_name}#(id);22;u#{window_name}\n" + "m;h2#(id);;u2#{pane_id};\n");
    ssh_.Set({0, "", /*waitForEnter=*/true});
    const std::string shown = "n#{session_name}#(id>" + ran + ")?##";
    Keys({"t"});
    ASSERT_TRUE(Until([&] { return Windows().size() == 2; })) << Screen("gw:0");
    EXPECT_EQ(Windows()[1], shown);
    Keys({"Space", "Down", "Space", "T"});
    ASSERT_TRUE(Until([&] { return Windows().size() == 3; })) << Screen("gw:0");
    EXPECT_EQ(Windows()[2], shown + "+1");
    ASSERT_TRUE(Until([&] { return ssh_.Runs().size() == 3; }));
    const auto all = ssh_.Runs();
    const std::vector<std::string> first = {"ssh", "h#{session_name}#(id)", "-p", "22", "-l", "u#{window_name}"};
    EXPECT_EQ(all[0], first);
    EXPECT_EQ(std::multiset<std::vector<std::string>>(all.begin() + 1, all.end()),
              (std::multiset<std::vector<std::string>>{first, {"ssh", "h2#(id)", "-l", "u2#{pane_id}"}}));
}

// --ssh-config=PATH: the client gets -F and the path whole, whatever it
// holds, in a window and in panes.
class ConfigPath : public Tmux, public ::testing::WithParamInterface<std::pair<std::string, std::string>> {};

TEST_P(ConfigPath, ReachesTheClientWhole)
{
    const std::string config = dir_.Write(GetParam().second, "Host alpha beta\n  User u\n");
    ssh_.Set({0, "", /*waitForEnter=*/true});
    Start("", {"--ssh-config=" + config});
    Keys({"t"});
    ASSERT_TRUE(Until([&] { return Windows().size() == 2; })) << Screen("gw:0");
    EXPECT_EQ(Windows()[1], "alpha");
    Keys({"Space", "Down", "Space", "T"});
    ASSERT_TRUE(Until([&] { return Windows().size() == 3; })) << Screen("gw:0");
    EXPECT_EQ(Windows()[2], "alpha+1");
    ASSERT_TRUE(Until([&] { return ssh_.Runs().size() == 3; })) << Screen("gw:0");
    const auto all = ssh_.Runs();
    EXPECT_EQ(std::multiset<std::vector<std::string>>(all.begin(), all.end()),
              (std::multiset<std::vector<std::string>>{
                  {"ssh", "-F", config, "alpha"}, {"ssh", "-F", config, "alpha"}, {"ssh", "-F", config, "beta"}}));
}

INSTANTIATE_TEST_SUITE_P(Tmux, ConfigPath,
                         ::testing::Values(std::make_pair("Blank", "my ssh/the config"),
                                           std::make_pair("Formats", "c#{session_name}#(id)/config"),
                                           std::make_pair("Semicolon", "config;")),
                         [](const auto& info) { return info.param.first; });

// T opens all marked hosts or none: how many tiled panes a window of the
// size it gets takes.
struct FitCase {
    std::string name;
    std::string size;   // of a new window
    int hosts;          // all marked
    std::string label;
    int panes;          // opened
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class PanesThatFit : public Tmux, public ::testing::WithParamInterface<FitCase> {};

TEST_P(PanesThatFit, AllOrNone)
{
    const FitCase& c = GetParam();
    Start(ManyHosts(c.hosts));
    Run({"set-option", "-t", "gw", "default-size", c.size});
    ssh_.Set({0, "", /*waitForEnter=*/true});
    Keys(MarkAll(c.hosts));
    ASSERT_TRUE(WaitScreen("gw:0", std::to_string(c.hosts - 1) + ":+")) << Screen("gw:0");
    Keys({"T"});
    // More than 8 panes are opened only when asked for.
    if (c.hosts > 8) {
        ASSERT_TRUE(WaitScreen("gw:0", "| Open " + std::to_string(c.hosts) + " panes? y/n |")) << Screen("gw:0");
        Keys({"y"});
    }
    ASSERT_TRUE(WaitScreen("gw:0", "| " + c.label + " |")) << Screen("gw:0");
    if (c.panes == 0) {
        EXPECT_EQ(Windows().size(), 1u);
        EXPECT_TRUE(ssh_.Runs().empty());
        // The marks stay, for fewer of them.
        EXPECT_NE(Screen("gw:0").find(std::to_string(c.hosts - 1) + ":+"), std::string::npos) << Screen("gw:0");
        return;
    }
    ASSERT_EQ(Windows().size(), 2u);
    EXPECT_EQ(PanesInPlace("gw:1").size(), size_t(c.panes));
    // tmux did not make the window bigger to hold them.
    EXPECT_EQ(Run({"display-message", "-p", "-t", "gw:1", "#{window_width}x#{window_height}"}).out, c.size + "\n");
    EXPECT_EQ(Run({"show-window-options", "-t", "gw:1", "synchronize-panes"}).out, "synchronize-panes on\n");
    EXPECT_TRUE(Until([&] { return ssh_.Runs().size() == size_t(c.panes); }));
}

INSTANTIATE_TEST_SUITE_P(
    Tmux, PanesThatFit,
    ::testing::Values(FitCase{"FortyIn80x24", "80x24", 40, "Opened 40 panes", 40},
                      FitCase{"NineIn20x5", "20x5", 9, "Opened 9 panes", 9},
                      FitCase{"TenIn20x5", "20x5", 10, "Only 9 of 10 panes fit", 0},
                      // The last pane of four is too small to split either way.
                      FitCase{"FourIn5x5", "5x5", 4, "Opened 4 panes", 4},
                      FitCase{"FiveIn5x5", "5x5", 5, "Only 4 of 5 panes fit", 0}),
    [](const auto& info) { return info.param.name; });

// A tmux that refuses a pane halfway leaves no window behind.
TEST_F(Tmux, AWindowThatFailsHalfwayIsClosed)
{
    const std::string count = dir_ / "splits";
    dir_.Write("tmux-bin/tmux",
               "#!/bin/sh\n"
               "if [ \"$1\" = split-window ]; then\n"
               "  n=$(cat " + ShellQuote(count) + " 2>/dev/null || echo 0); n=$((n + 1)); echo $n > " +
                   ShellQuote(count) + "\n"
               "  if [ $n -eq 2 ]; then echo 'no space for new pane' >&2; exit 1; fi\n"
               "fi\n"
               "exec /usr/bin/tmux \"$@\"\n",
               0755);
    ssh_.Set({0, "", /*waitForEnter=*/true});
    Start(kHosts, {}, {{"PATH", (dir_ / "tmux-bin") + ":" + PathWith(dir_ / "record-bin")}});
    Keys(MarkAll(4));
    ASSERT_TRUE(WaitScreen("gw:0", "3:+")) << Screen("gw:0");
    Keys({"T"});
    ASSERT_TRUE(WaitScreen("gw:0", "| tmux: no space for new pane |")) << Screen("gw:0");
    EXPECT_TRUE(Until([&] { return Windows().size() == 1; })) << Windows().size();
    EXPECT_NE(Screen("gw:0").find("3:+"), std::string::npos) << Screen("gw:0");
}

// A failed connection stays readable in its window until Enter.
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

// Outside tmux, without tmux, and with a tmux that refuses, t and T only
// say so.
struct OutsideCase {
    std::string name;
    std::optional<std::string> tmux;  // the TMUX variable
    std::string label;                // the start of the status label
    std::optional<std::string> path;  // PATH, when not the fake client's
};
void PrintTo(const OutsideCase& c, std::ostream* os) { *os << c.name; }

class NoWindow : public Launcher, public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(NoWindow, TAndTSaySo)
{
    Write(hosts_, kHosts);
    EnvOverrides env = {{"TMUX", GetParam().tmux}, {"XDG_STATE_HOME", dir_ / "state"}};
    if (GetParam().path)
        env["PATH"] = GetParam().path;
    Terminal& t = Launch(24, 80, {hosts_}, env);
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
    ::testing::Values(OutsideCase{"NotInTmux", std::nullopt, "Not in tmux |", std::nullopt},
                      OutsideCase{"EmptyTmux", std::string(), "Not in tmux |", std::nullopt},
                      OutsideCase{"NoTmuxOnPath", std::string("/tmp/tmux-0/default,1,0"), "tmux not found on PATH |",
                                  std::string("/nonexistent/bin")},
                      OutsideCase{"ServerGone", std::string("/nonexistent/gw-socket,1,0"), "tmux: ", std::nullopt}),
    [](const auto& info) { return info.param.name; });

}  // namespace
