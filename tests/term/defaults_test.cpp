// Typed alone the launcher opens on what the user has: the user host file
// under ~/.config (made by the first a) and the client configuration; the
// options file gives defaults that the command line wins over; --connect
// connects to the one host its words find, without the menu.
#include "dialogs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

using namespace gwterm;

namespace {

// A user with no entry in the password database, so that its home is
// $HOME: a scratch home of the test's own, as a fresh account has it.
constexpr uid_t kUser = 4243;

class Defaults : public Launcher {
protected:
    void SetUp() override
    {
        // The user must reach its home and the binary inside the test's folder.
        chmod(dir_.path().c_str(), 0755);
        std::filesystem::create_directories(home_);
        Own(home_);
    }

    static void Own(const std::string& path) { ASSERT_EQ(chown(path.c_str(), kUser, kUser), 0) << path; }

    // The launcher alone, as that user in the scratch home.
    Terminal& LaunchAsUser(std::vector<std::string> args = {})
    {
        StartOptions options;
        options.env = {{"HOME", home_}, {"XDG_CONFIG_HOME", ""}, {"XDG_STATE_HOME", home_ + "/state"}};
        const std::string uid = std::to_string(kUser);
        args.insert(args.begin(), GW_BINARY);
        args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid=" + uid, "--regid=" + uid, "--clear-groups", "--"});
        EnvOverrides all = BaseEnv();
        for (const auto& [k, v] : options.env)
            all[k] = v;
        options.env = all;
        term_ = std::make_unique<Terminal>(24, 80);
        term_->Start(args, options);
        return *term_;
    }

    std::string home_ = dir_ / "home";
};

bool SharedHostFileHere()
{
    return access("/etc/gatewrangler/hosts", F_OK) == 0;
}

// A fresh home: the label says where hosts go; a makes the file and its
// folders for the user alone, and the new host is listed.
TEST_F(Defaults, FirstRunSaysWhereHostsGoAndAMakesTheUserHostFile)
{
    if (SharedHostFileHere())
        GTEST_SKIP() << "this machine has a shared host file";
    Terminal& t = LaunchAsUser();
    ASSERT_TRUE(t.WaitFor(Shows({{}, 0, 0, "No hosts yet: a adds one to ~/.config/gatewrangler/hosts"}),
                          "the empty menu saying where hosts go"));
    t.Type("a");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({}), "the empty form"));
    Send(t, {"web", kTab, "web.example", kTab, "22", kTab, "deploy"});
    t.Enter();
    ASSERT_TRUE(t.WaitFor(Shows({{"web  ->  deploy@web.example:22"}, 0, 0, "Saved"}), "the new host"));
    const std::string file = home_ + "/.config/gatewrangler/hosts";
    EXPECT_EQ(ReadFile(file), "web;web.example;22;deploy\n");
    for (const std::string& dir : {home_ + "/.config", home_ + "/.config/gatewrangler"}) {
        struct stat st;
        ASSERT_EQ(stat(dir.c_str(), &st), 0) << dir;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << dir;
        EXPECT_EQ(st.st_uid, kUser) << dir;
    }
    ExpectQuits(t);
}

// The client configuration of the home is listed after the user's hosts,
// and Enter connects to its alias as ssh would be typed.
TEST_F(Defaults, OpensOnTheClientConfigurationAndTheUserHostFile)
{
    if (SharedHostFileHere())
        GTEST_SKIP() << "this machine has a shared host file";
    const std::string ssh = home_ + "/.ssh";
    std::filesystem::create_directories(ssh);
    Own(ssh);
    const std::string config = ssh + "/config";
    WriteFile(config, "Host build\n  HostName build.example\n  User ci\n", 0600);
    Own(config);
    const std::string dir = home_ + "/.config/gatewrangler";
    std::filesystem::create_directories(dir);
    Own(home_ + "/.config");
    Own(dir);
    WriteFile(dir + "/hosts", "web;web.example;22;deploy\n", 0600);
    Own(dir + "/hosts");
    Terminal& t = LaunchAsUser();
    ASSERT_TRUE(t.WaitFor(Shows({{"web  ->  deploy@web.example:22", "build  ->  ci@build.example:"}}),
                          "the user's hosts, then the client configuration's"));
    ExpectQuits(t);
}

// A named host file keeps the command line as it always was: no defaults.
TEST_F(Defaults, ANamedHostFileListsThatAlone)
{
    Write(hosts_, "one;one.example;22;me\n");
    Terminal& t = Launch(24, 80, {hosts_});
    ASSERT_TRUE(t.WaitFor(Shows({{"one  ->  me@one.example:22"}}), "the named file's host alone"));
    t.Type("a");
    ASSERT_TRUE(t.WaitFor(Shows({{"one  ->  me@one.example:22"}, 0, 0, "No user host file"}), "no user host file"));
    ExpectQuits(t);
}

const std::string kHosts = "db-prim;db1.example;5432;pg\n"
                           "db-sec;db2.example;5432;pg\n"
                           "web;web.example;22;deploy\n";
const std::vector<std::string> kLines = {"db-prim  ->  pg@db1.example:5432", "db-sec  ->  pg@db2.example:5432",
                                         "web  ->  deploy@web.example:22"};

class OptionsFileMenu : public Launcher {
protected:
    std::string WriteOptions(const std::string& text, mode_t mode = 0600)
    {
        return dir_.Write("xdg-config/gatewrangler/config", text, mode);
    }
};

// The file's --filter opens the find line on its words; the command line's wins.
TEST_F(OptionsFileMenu, GivesDefaultsThatTheCommandLineWins)
{
    Write(hosts_, kHosts);
    WriteOptions("# mine\n\n--filter=db\n");
    {
        Terminal& t = Launch(24, 80, {hosts_});
        ASSERT_TRUE(t.WaitFor(ShowsFindLine({kLines, {0, 1}, "db"}), "the file's words in the find line"));
        t.Key(VTERM_KEY_ESCAPE);
        ASSERT_TRUE(t.WaitFor(Shows({kLines}), "every host again"));
        ExpectQuits(t);
    }
    {
        Terminal& t = Launch(24, 80, {hosts_, "--filter", "web"});
        ASSERT_TRUE(t.WaitFor(ShowsFindLine({kLines, {2}, "web"}), "the command line's words"));
        t.Key(VTERM_KEY_ESCAPE);
        ASSERT_TRUE(t.WaitFor(Shows({kLines, 2}), "every host again"));
        ExpectQuits(t);
    }
    {
        Terminal& t = Launch(24, 80, {hosts_, "--no-config"});
        ASSERT_TRUE(t.WaitFor(Shows({kLines}), "no find line without the file"));
        ExpectQuits(t);
    }
}

// A file that others may write is passed over, and the label says so.
TEST_F(OptionsFileMenu, ThatOthersMayWriteIsNotRead)
{
    Write(hosts_, kHosts);
    const std::string file = WriteOptions("--filter=db\n", 0666);
    Terminal& t = Launch(24, 80, {hosts_});
    ASSERT_TRUE(t.WaitFor(Shows({kLines, 0, 0, "Options file not read: others can write it"}),
                          "the menu without the file's words, saying why"));
    ExpectQuits(t);
    (void)file;
}

// Before the screen is taken, on stderr, as a usage error: FILE:LINE.
TEST_F(OptionsFileMenu, ABadLineIsAUsageErrorNamingFileAndLine)
{
    const std::string file = WriteOptions("--recent\n# x\n--verbose\n");
    const Captured r = RunCaptured({"/usr/bin/env", "XDG_CONFIG_HOME=" + dir_ / "xdg-config", GW_BINARY, "--list"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "gatewrangler: " + file + ":3: not an option: --verbose");
    EXPECT_NE(r.err.find("\nusage: gatewrangler"), std::string::npos) << r.err;
    // GATEWRANGLER_CONFIG names another, which must exist.
    Write(hosts_, kHosts);
    const std::string named = dir_ / "named";
    const Captured missing = RunCaptured({"/usr/bin/env", "GATEWRANGLER_CONFIG=" + named, GW_BINARY, "--list", "--no-history", hosts_});
    EXPECT_EQ(missing.err, "gatewrangler: The options file " + named +
                               " cannot be read: No such file or directory Going on without it.\n");
    const Captured skipped = RunCaptured({"/usr/bin/env", "XDG_CONFIG_HOME=" + dir_ / "xdg-config", GW_BINARY,
                                          "--no-config", "--list", hosts_});
    EXPECT_EQ(skipped.status, 0) << skipped.err;
}

// What to list comes from the command line alone: the options file's
// --ssh-config=FILE adds FILE to the defaults, while the same option on the
// command line lists FILE alone, as it always has.
TEST_F(OptionsFileMenu, ItsSshConfigKeepsTheDefaultsTheCommandLinesListsItAlone)
{
    dir_.Write("xdg-config/gatewrangler/hosts", "mine;mine.example;22;me\n", 0600);
    const std::string config = dir_.Write("client", "Host gw-alias\n  HostName alias.example\n", 0600);
    WriteOptions("--ssh-config=" + config + "\n");
    const auto names = [this](std::vector<std::string> args) {
        args.insert(args.begin(), {"/usr/bin/env", "XDG_CONFIG_HOME=" + dir_ / "xdg-config", GW_BINARY, "--list",
                                   "--no-history"});
        const Captured r = RunCaptured(args);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> listed;
        std::size_t start = 0;
        for (std::size_t lf; (lf = r.out.find('\n', start)) != std::string::npos; start = lf + 1) {
            const std::string row = r.out.substr(start, lf - start);
            const std::size_t tab = row.find('\t');
            listed.push_back(row.substr(tab + 1, row.find('\t', tab + 1) - tab - 1));
        }
        return listed;
    };
    EXPECT_EQ(names({}), (std::vector<std::string>{"mine", "gw-alias"}));
    EXPECT_EQ(names({"--ssh-config=" + config}), (std::vector<std::string>{"gw-alias"}));
    EXPECT_EQ(names({"--ssh-config=" + config, "--no-config"}), (std::vector<std::string>{"gw-alias"}));
}

class Connect : public Launcher {
protected:
    // The launcher without a terminal of its own: the fake client and the
    // history of the test.
    Captured Run(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {"/usr/bin/env"};
        for (const auto& [k, v] : BaseEnv()) {
            if (v)
                argv.push_back(k + "=" + *v);
            else
                argv.insert(argv.end(), {"-u", k});
        }
        argv.push_back(GW_BINARY);
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCaptured(argv);
    }
};

// One host found: the client runs at once with that host's command, and its
// status is the launcher's; none: said, status 1.
TEST_F(Connect, OneHostConnectsAndGivesTheClientsStatus)
{
    Write(hosts_, kHosts);
    ssh_.Set({7, "", false});
    const Captured r = Run({hosts_, "-c", "db", "prim"});
    EXPECT_EQ(r.status, 7) << r.err;
    ASSERT_EQ(ssh_.Runs().size(), 1u);
    EXPECT_EQ(ssh_.Runs()[0], (std::vector<std::string>{"ssh", "db1.example", "-p", "5432", "-l", "pg"}));
    // Remembered as Enter remembers it: first with --recent.
    const Captured listed = Run({"--list", "--recent", hosts_});
    EXPECT_EQ(listed.out.substr(0, listed.out.find('\t')), "0");
    // The words run up to the next option: a path after them is a word.
    EXPECT_EQ(Run({"--connect=web", hosts_}).status, 1);
    const Captured web = Run({hosts_, "--connect=web"});
    EXPECT_EQ(web.status, 7);
    EXPECT_EQ(Run({"--list", "--recent", hosts_}).out.substr(0, 2), "2\t");

    const Captured none = Run({hosts_, "-c", "nothing"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "gatewrangler: no host matches nothing\n");
    EXPECT_EQ(ssh_.Runs().size(), 2u);
}

// With --reuse the one host's client gets the sharing options, as Enter's does.
TEST_F(Connect, ReuseGivesTheSharingOptions)
{
    Write(hosts_, kHosts);
    const Captured r = Run({hosts_, "--reuse", "-c", "web"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(ssh_.Runs().empty());
    const std::vector<std::string> argv = ssh_.Runs()[0];
    EXPECT_EQ(argv[0], "ssh");
    EXPECT_NE(std::find(argv.begin(), argv.end(), "ControlMaster=auto"), argv.end());
    EXPECT_EQ(argv.back(), "deploy");
}

// The refusals of Enter hold: an option from a file that others may write
// starts nothing.
TEST_F(Connect, RefusesAsEnterDoes)
{
    Write(hosts_, "evil;-oProxyCommand=true;22;me\n");
    chmod(hosts_.c_str(), 0666);
    const Captured r = Run({hosts_, "-c", "evil"});
    EXPECT_EQ(r.status, 1);
    // The refusal's own words, on stderr, as the one line Enter shows.
    EXPECT_EQ(r.err.rfind("gatewrangler: ssh not started: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("-oProxyCommand=true"), std::string::npos) << r.err;
    EXPECT_TRUE(ssh_.Runs().empty());
}

// Several: the menu opens with the find line holding the words.
TEST_F(Connect, SeveralHostsOpenTheMenuOnThem)
{
    Write(hosts_, kHosts);
    Terminal& t = Launch(24, 80, {hosts_, "", GW_SOURCE_DIR "/examples/help", "-c", "db"});
    ASSERT_TRUE(t.WaitFor(ShowsFindLine({kLines, {0, 1}, "db"}), "the find line holding the words"));
    t.Key(VTERM_KEY_DOWN);
    t.Enter();
    ASSERT_TRUE(t.WaitFor([&](const Terminal& term) { return ssh_.Runs().size() == 1 && Shows({kLines, 1})(term); },
                          "the menu after the client, the host still current"));
    EXPECT_EQ(ssh_.Runs()[0], (std::vector<std::string>{"ssh", "db2.example", "-p", "5432", "-l", "pg"}));
    ExpectQuits(t);
}

}  // namespace
