// --reuse: sessions to a host share one master connection of the real
// client, against a throwaway server; the user's own sharing and hosts
// with forwards are left alone, and the masters the launcher started end
// with it, however it ends.
#include "launcher.h"
#include "sshd.h"
#include "tmuxserver.h"

#include <dirent.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

using namespace gwterm;

namespace {

// The master processes whose socket is in dir: the client names one that
// went into the background after its first session "ssh: SOCKET [mux]";
// one started with no session (-N -f) keeps its arguments.
std::vector<pid_t> Masters(const std::string& dir)
{
    std::vector<pid_t> out;
    DIR* proc = opendir("/proc");
    if (!proc)
        return out;
    while (const dirent* e = readdir(proc)) {
        const pid_t pid = std::atoi(e->d_name);
        if (pid <= 0)
            continue;
        const std::string cmd = ReadFile("/proc/" + std::string(e->d_name) + "/cmdline");
        const bool detached = cmd.rfind("ssh: " + dir + "/", 0) == 0 && cmd.find("[mux]") != std::string::npos;
        const std::string path = std::string("ControlPath=") + dir + "/%C";
        const bool background = cmd.find(std::string("\0-N\0-f\0", 7)) != std::string::npos &&
                                cmd.find(std::string(1, '\0') + path + '\0') != std::string::npos;
        if (detached || background)
            out.push_back(pid);
    }
    closedir(proc);
    return out;
}

// The names of the sockets in dir.
std::vector<std::string> Sockets(const std::string& dir)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_socket())
            out.push_back(entry.path().filename());
    return out;
}

// The client's connections to the server at port on 127.0.0.1 that are
// established, from /proc/net/tcp.
int Connections(int port)
{
    std::istringstream in(ReadFile("/proc/net/tcp"));
    std::string line;
    std::getline(in, line);
    char want[16];
    std::snprintf(want, sizeof want, "0100007F:%04X", port);
    int n = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        n += remote == want && state == "01";
    }
    return n;
}

// A socket file that no one listens on any more, as a master that was
// killed leaves it.
void StaleSocket(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot bind " + path + ": " + std::strerror(errno));
    close(fd);
}

class Reuse : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartSshd(sshd);
        if (!sshd)
            return;
        std::filesystem::create_directories(run_);
        chmod(run_.c_str(), 0700);
        const std::string port = std::to_string(sshd->port());
        line_ = "local  ->  " + sshd->user() + "@127.0.0.1:" + port;
        hosts_ = dir_.Write("hosts", "local;127.0.0.1;" + port + ";" + sshd->user() + "\n");
    }
    // Whatever a failed test left running ends with it: the masters of the
    // test's own folders, by their ids.
    void TearDown() override
    {
        for (const std::string& dir : {sockets_, own_})
            for (pid_t pid : Masters(dir))
                kill(pid, SIGTERM);
    }

    EnvOverrides Env() const
    {
        EnvOverrides env = sshd ? sshd->Env() : EnvOverrides{};
        env["XDG_STATE_HOME"] = dir_ / "state";
        env["XDG_RUNTIME_DIR"] = run_;
        return env;
    }

    Terminal& Launch(std::vector<std::string> args, const EnvOverrides& extra = {})
    {
        args.insert(args.begin(), GW_BINARY);
        EnvOverrides env = Env();
        for (const auto& [k, v] : extra)
            env[k] = v;
        // Wide enough for the details' reasons on one row.
        term_ = std::make_unique<Terminal>(24, 160);
        term_->Start(args, env);
        return *term_;
    }

    // Enter on the current host, the remote shell's prompt, exit, and the
    // menu back with label.
    void Session(Terminal& t, const std::vector<std::string>& lines, const std::string& label = "Ready")
    {
        t.Enter();
        ASSERT_TRUE(t.WaitFor(
            RemotePrompt,
            "the remote shell's prompt", 20s))
            << "server log:\n" << sshd->Log();
        t.Type("exit\n");
        ASSERT_TRUE(t.WaitFor(Shows({lines, 0, 0, label}), "the menu labelled " + label, 20s))
            << "server log:\n" << sshd->Log();
    }

    // The server's alias in a client configuration of the test's own, with
    // more lines for it.
    std::string AliasConfig(const std::string& more) const
    {
        return dir_.Write("ssh_config", sshd->AliasConfig() + more);
    }

    TempDir dir_;
    std::unique_ptr<Sshd> sshd;
    std::string run_ = dir_ / "run";
    std::string sockets_ = dir_ / "run/gatewrangler";
    std::string own_ = dir_ / "own";
    std::string hosts_;
    std::string line_;
    std::unique_ptr<Terminal> term_;
};

// Two sessions, one master: the second rides on the first's connection and
// says so, and q ends the master.
TEST_F(Reuse, SessionsShareOneMasterThatEndsOnQ)
{
    Terminal& t = Launch({"--reuse", hosts_});
    ASSERT_TRUE(t.WaitFor(Shows({{line_}}), "the menu"));
    struct stat st;
    ASSERT_EQ(stat(sockets_.c_str(), &st), 0) << t.Report();
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    Session(t, {line_});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(Masters(sockets_).size(), 1u);
    // The master keeps the connection.
    EXPECT_EQ(Connections(sshd->port()), 1);
    const pid_t master = Masters(sockets_).front();
    ASSERT_EQ(Sockets(sockets_).size(), 1u);

    Session(t, {line_}, "reused");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Masters(sockets_), std::vector<pid_t>{master});

    t.Type("q");
    EXPECT_EQ(t.WaitExit(), 0) << t.Report();
    EXPECT_TRUE(Until([&] { return Masters(sockets_).empty() && Sockets(sockets_).empty(); }))
        << Masters(sockets_).size() << " masters left";
}

// However the launcher ends, the master it started ends with it; with
// --reuse=keep it stays.
struct EndCase {
    std::string name;
    int signal;  // 0: q; SIGHUP: the terminal hangs up
    bool keep;
    int status;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ReuseEnd : public Reuse, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ReuseEnd, EndsTheMastersItStarted)
{
    const EndCase& c = GetParam();
    Terminal& t = Launch({c.keep ? "--reuse=keep" : "--reuse", hosts_});
    ASSERT_TRUE(t.WaitFor(Shows({{line_}}), "the menu"));
    Session(t, {line_});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(Masters(sockets_).size(), 1u);
    if (c.signal == SIGHUP)
        t.HangUp();
    else if (c.signal != 0)
        ASSERT_TRUE(t.Signal(c.signal));
    else
        t.Type("q");
    EXPECT_EQ(t.WaitExit(), c.status) << t.Report();
    if (c.keep) {
        EXPECT_EQ(Masters(sockets_).size(), 1u);
        EXPECT_EQ(Sockets(sockets_).size(), 1u);
    } else {
        EXPECT_TRUE(Until([&] { return Masters(sockets_).empty() && Sockets(sockets_).empty(); }))
            << Masters(sockets_).size() << " masters left";
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, ReuseEnd,
                         ::testing::Values(EndCase{"Quit", 0, false, 0}, EndCase{"Terminate", SIGTERM, false, 128 + SIGTERM},
                                           EndCase{"HangUp", SIGHUP, false, 128 + SIGHUP},
                                           EndCase{"QuitKeeping", 0, true, 0}),
                         [](const auto& info) { return info.param.name; });

// A host whose configuration shares on its own terms, or has forwards, gets
// nothing added: no socket of the launcher's, the details say why, and
// what the user's own settings started is not the launcher's to end.
struct AloneCase {
    std::string name;
    std::string more;   // configuration lines; OWN stands for a folder of the test's
    std::string why;    // what the details say after "Reuse:"
    bool ownMaster;     // the user's ControlPath gets a master
};
void PrintTo(const AloneCase& c, std::ostream* os) { *os << c.name; }

class ReuseLeavesAlone : public Reuse, public ::testing::WithParamInterface<AloneCase> {};

TEST_P(ReuseLeavesAlone, HostsWithTheirOwnSharingOrForwards)
{
    const AloneCase& c = GetParam();
    std::filesystem::create_directories(own_);
    chmod(own_.c_str(), 0700);
    std::string more = c.more;
    for (size_t at; (at = more.find("OWN")) != std::string::npos;)
        more.replace(at, 3, own_);
    for (size_t at; (at = more.find("FREEPORT")) != std::string::npos;)
        more.replace(at, 8, std::to_string(sshd->port() + 1));
    const std::string config = AliasConfig(more);
    const std::string line = "gw-alias  ->  " + sshd->user() + "@127.0.0.1:" + std::to_string(sshd->port());
    // The client on the search path as it is: the file says everything.
    Terminal& t = Launch({"--reuse", "--ssh-config=" + config}, {{"PATH", std::getenv("PATH")}});
    ASSERT_TRUE(t.WaitFor(Shows({{line}}), "the menu"));
    t.Type("i");
    ASSERT_TRUE(t.WaitForText("Reuse:")) << t.Report();
    EXPECT_TRUE(t.Contains("no: " + c.why)) << t.Report();
    EXPECT_FALSE(t.Contains("ControlMaster=auto")) << t.Report();
    t.Type("q");
    ASSERT_TRUE(t.WaitFor(Shows({{line}}), "the menu again"));

    Session(t, {line});
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(Sockets(sockets_).empty());
    EXPECT_TRUE(Masters(sockets_).empty());
    EXPECT_EQ(Masters(own_).size(), c.ownMaster ? 1u : 0u);
    t.Type("q");
    EXPECT_EQ(t.WaitExit(), 0) << t.Report();
    // The user's own master is theirs.
    EXPECT_EQ(Masters(own_).size(), c.ownMaster ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ReuseLeavesAlone,
    ::testing::Values(
        AloneCase{"OwnControlMaster", "  ControlMaster auto\n  ControlPath OWN/%C\n  ControlPersist 1m\n",
                  "its own ControlMaster is kept", true},
        AloneCase{"OwnControlPath", "  ControlPath OWN/%C\n", "its own ControlPath is kept", false},
        AloneCase{"LocalForward", "  LocalForward 127.0.0.1:FREEPORT 127.0.0.1:22\n",
                  "it has forwards, which would outlive the session on a shared connection", false},
        AloneCase{"DynamicForward", "  DynamicForward 127.0.0.1:FREEPORT\n",
                  "it has forwards, which would outlive the session on a shared connection", false},
        AloneCase{"ForwardInAMatch", "Match host 127.0.0.1\n  RemoteForward 127.0.0.1:FREEPORT 127.0.0.1:22\n",
                  "it has forwards, which would outlive the session on a shared connection", false}),
    [](const auto& info) { return info.param.name; });

// At start, a socket that no master answers on goes; a live master's
// stays, and is not the launcher's to end.
TEST_F(Reuse, StaleSocketsGoLiveMastersStay)
{
    std::filesystem::create_directories(sockets_);
    chmod(sockets_.c_str(), 0700);
    const std::string stale = sockets_ + "/" + std::string(40, 'a');
    StaleSocket(stale);
    dir_.Write("run/gatewrangler/notes", "not a socket\n");
    // A master of an earlier run: started the way the launcher starts it.
    const Captured started = RunCaptured(
        {"/usr/bin/env", "PATH=" + *sshd->Env().at("PATH"), "ssh", "-o", "ControlMaster=auto", "-o",
         "ControlPath=" + sockets_ + "/%C", "-o", "ControlPersist=1m", "127.0.0.1", "true"},
        20s);
    ASSERT_EQ(started.status, 0) << started.err << sshd->Log();
    ASSERT_TRUE(Until([&] { return Masters(sockets_).size() == 1; }));
    const pid_t earlier = Masters(sockets_).front();

    Terminal& t = Launch({"--reuse", hosts_});
    ASSERT_TRUE(t.WaitFor(Shows({{line_}}), "the menu"));
    EXPECT_NE(access(stale.c_str(), F_OK), 0) << "the stale socket is still there";
    EXPECT_EQ(access((sockets_ + "/notes").c_str(), F_OK), 0);
    EXPECT_EQ(Sockets(sockets_).size(), 1u);
    // The details know it, and the session rides on it.
    t.Type("i");
    ASSERT_TRUE(t.WaitForText("Master:")) << t.Report();
    EXPECT_TRUE(t.Contains("running since")) << t.Report();
    t.Type("q");
    ASSERT_TRUE(t.WaitFor(Shows({{line_}}), "the menu again"));
    Session(t, {line_}, "reused");
    if (HasFatalFailure())
        return;
    t.Type("q");
    EXPECT_EQ(t.WaitExit(), 0) << t.Report();
    EXPECT_EQ(Masters(sockets_), std::vector<pid_t>{earlier});
}

// A folder for the sockets that others could have prepared is refused
// before the screen opens, with why.
TEST_F(Reuse, RefusesAFolderOthersMayWrite)
{
    std::filesystem::create_directories(sockets_);
    chmod(sockets_.c_str(), 0777);
    Terminal& t = Launch({"--reuse", hosts_});
    EXPECT_EQ(t.WaitExit(), 1) << t.Report();
    EXPECT_NE(t.Transcript().find("gatewrangler: --reuse: no folder for the shared connections: others may write " +
                                  sockets_ + "\r\n"),
              std::string::npos)
        << t.Report();
}

// f and K take the same options, and the details show Enter's command with them.
struct ToolCase {
    std::string name;
    std::string key;
    std::string program;
};
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

class ReuseTools : public Launcher, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(ReuseTools, GetTheOptionsFirst)
{
    const ToolCase& c = GetParam();
    Write(hosts_, "web;gw.example;2222;ops\n");
    const std::string run = dir_ / "run";
    std::filesystem::create_directories(run);
    chmod(run.c_str(), 0700);
    const std::vector<std::string> lines = {"web  ->  ops@gw.example:2222"};
    Terminal& t = Launch(24, 100, {"--reuse", hosts_}, {{"XDG_RUNTIME_DIR", run}});
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the menu"));
    t.Type(c.key);
    // What the key install says stays until Enter.
    if (c.program == "ssh-copy-id") {
        ASSERT_TRUE(t.WaitFor(
            [&](const Terminal& term) {
                return ssh_.Runs().size() == 1 && term.Contains("Press Enter to return to the menu.");
            },
            "the run, and its output kept"));
        t.Enter();
    }
    ASSERT_TRUE(t.WaitFor([&](const Terminal& term) { return ssh_.Runs().size() == 1 && Shows({lines})(term); },
                          "the run, and the menu back"));
    const std::vector<std::string> run0 = ssh_.Runs()[0];
    const std::vector<std::string> want = {c.program, "-o", "ControlMaster=auto", "-o",
                                           "ControlPath=" + run + "/gatewrangler/%C", "-o", "ControlPersist=10m"};
    ASSERT_GE(run0.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(run0.begin(), run0.begin() + long(want.size())), want);
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(Keys, ReuseTools,
                         ::testing::Values(ToolCase{"Enter", "\r", "ssh"}, ToolCase{"FileTransfer", "f", "sftp"},
                                           ToolCase{"KeyInstall", "K", "ssh-copy-id"}),
                         [](const auto& info) { return info.param.name; });

// t and T: what each window's or pane's client starts with, in a private
// tmux server.
class ReuseTmux : public Launcher {
protected:
    void SetUp() override
    {
        if (!TmuxThere())
            return;
        std::filesystem::create_directories(run_);
        chmod(run_.c_str(), 0700);
    }
    void TearDown() override { Tmux({"kill-server"}); }

    Captured Tmux(std::vector<std::string> args) const { return TmuxOn(server_, std::move(args)); }
    std::string Screen() const { return TmuxScreen(server_, "gw:0"); }

    std::string run_ = dir_ / "run";
    std::string server_ = "gw-test-reuse-" + std::to_string(getpid());
};

TEST_F(ReuseTmux, WindowsAndPanesGetTheOptions)
{
    ssh_.Set({0, "", /*waitForEnter=*/true});
    Write(hosts_, "web;web.example;22;ops\ndb;db.example;5432;pg\n");
    EnvOverrides env = ssh_.Env();
    env["XDG_STATE_HOME"] = dir_ / "state";
    env["XDG_RUNTIME_DIR"] = run_;
    std::string command = "env";
    for (const auto& [k, v] : env)
        command += " " + ShellQuote(k + "=" + v.value_or(""));
    command += " " GW_BINARY " --reuse " + ShellQuote(hosts_);
    const Captured r = Tmux({"-f", "/dev/null", "new-session", "-d", "-s", "gw", "-x", "100", "-y", "30", command});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(Until([&] { return Screen().find("| Ready |") != std::string::npos; })) << Screen();
    const std::vector<std::string> options = {"-o", "ControlMaster=auto", "-o",
                                              "ControlPath=" + run_ + "/gatewrangler/%C", "-o", "ControlPersist=10m"};
    const auto with = [&options](std::vector<std::string> argv) {
        argv.insert(argv.begin() + 1, options.begin(), options.end());
        return argv;
    };
    Tmux({"send-keys", "-t", "gw:0", "t"});
    ASSERT_TRUE(Until([&] { return ssh_.Runs().size() == 1; })) << Screen();
    EXPECT_EQ(ssh_.Runs()[0], with({"ssh", "web.example", "-p", "22", "-l", "ops"}));
    Tmux({"send-keys", "-t", "gw:0", "Space", "Down", "Space", "T"});
    ASSERT_TRUE(Until([&] { return ssh_.Runs().size() == 3; })) << Screen();
    const auto all = ssh_.Runs();
    const std::set<std::vector<std::string>> panes(all.begin() + 1, all.end());
    EXPECT_EQ(panes, (std::set<std::vector<std::string>>{with({"ssh", "web.example", "-p", "22", "-l", "ops"}),
                                                        with({"ssh", "db.example", "-p", "5432", "-l", "pg"})}));
}

// T over panes of one host with the real client: one master for all of
// them; q stops it from taking more sessions, while the panes' sessions
// go on, and it ends with the last of them.
class ReusePanes : public Reuse {
protected:
    void TearDown() override
    {
        Tmux({"kill-server"});
        Reuse::TearDown();
    }
    Captured Tmux(std::vector<std::string> args) const { return TmuxOn(server_, std::move(args)); }
    std::string Screen(const std::string& target) const { return TmuxScreen(server_, target); }
    std::string server_ = "gw-test-reuse-panes-" + std::to_string(getpid());
};

TEST_F(ReusePanes, ShareOneMasterThatOutlivesTheLauncherOnlyWithThem)
{
    if (access("/usr/bin/tmux", X_OK) != 0)
        GTEST_SKIP() << "tmux is missing";
    const std::string port = std::to_string(sshd->port());
    const std::string hosts = dir_.Write("panes", "a;127.0.0.1;" + port + ";" + sshd->user() + "\nb;127.0.0.1;" +
                                                      port + ";" + sshd->user() + "\nc;127.0.0.1;" + port + ";" +
                                                      sshd->user() + "\n");
    std::string command = "env";
    for (const auto& [k, v] : Env())
        command += " " + ShellQuote(k + "=" + v.value_or(""));
    command += " LANG=C.UTF-8 " GW_BINARY " --reuse " + ShellQuote(hosts);
    const Captured r = Tmux({"-f", "/dev/null", "new-session", "-d", "-s", "gw", "-x", "120", "-y", "40", command});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(Until([&] { return Screen("gw:0").find("| Ready |") != std::string::npos; })) << Screen("gw:0");
    Tmux({"send-keys", "-t", "gw:0", "Space", "Down", "Space", "Down", "Space"});
    ASSERT_TRUE(Until([&] { return Screen("gw:0").find("2:+") != std::string::npos; })) << Screen("gw:0");
    Tmux({"send-keys", "-t", "gw:0", "T"});
    ASSERT_TRUE(Until([&] { return Screen("gw:0").find("| Opened 3 panes |") != std::string::npos; }, 20s))
        << Screen("gw:0");
    // Input goes to all panes: each answers once its session runs.
    const auto answered = [&](const std::string& what) {
        const std::string panes = Tmux({"list-panes", "-t", "gw:1", "-F", "#{pane_id}"}).out;
        std::istringstream in(panes);
        int n = 0;
        for (std::string id; std::getline(in, id);)
            n += Screen(id).find(what) != std::string::npos;
        return n == 3;
    };
    ASSERT_TRUE(Until(
        [&] {
            Tmux({"send-keys", "-t", "gw:1", "echo up-$((6*7))", "Enter"});
            return Until([&] { return answered("up-42"); }, 500ms);
        },
        20s))
        << Screen("gw:1") << sshd->Log();
    ASSERT_EQ(Masters(sockets_).size(), 1u);
    // All three sessions over one connection.
    EXPECT_EQ(Connections(sshd->port()), 1) << Tmux({"list-panes", "-a", "-F", "#{pane_id} #{pane_pid}"}).out;
    const pid_t master = Masters(sockets_).front();
    // Alive, and no zombie.
    const auto alive = [](pid_t pid) {
        const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
    };

    Tmux({"send-keys", "-t", "gw:0", "q"});
    ASSERT_TRUE(Until([&] { return Tmux({"list-windows", "-t", "gw", "-F", "#{window_index}"}).out == "1\n"; }))
        << Tmux({"list-windows", "-t", "gw"}).out;
    // No more sessions over it, but those there go on.
    EXPECT_TRUE(Until([&] { return Sockets(sockets_).empty(); }));
    Tmux({"send-keys", "-t", "gw:1", "echo still-$((6*7))", "Enter"});
    EXPECT_TRUE(Until([&] { return answered("still-42"); })) << Screen("gw:1");
    EXPECT_TRUE(alive(master));
    Tmux({"send-keys", "-t", "gw:1", "exit", "Enter"});
    EXPECT_TRUE(Until([&] { return !alive(master); }, 20s)) << "the master is still there";
}

}  // namespace
