// What the attack review found, met as a user meets it: a host that would
// be a path for the file transfer, a link or folder that lends no trust,
// and a host line that no link of another user may redirect.
#include "launcher.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace gwterm;

namespace {

// A user that is neither the one running the tests nor root.
constexpr uid_t kOther = 4242;

bool RowHolds(const Terminal& term, const std::string& a, const std::string& b = "")
{
    for (int r = 0; r < term.rows(); ++r) {
        const std::string row = term.Row(r);
        if (row.find(a) != std::string::npos && row.find(b) != std::string::npos)
            return true;
    }
    return false;
}

class TrustPath : public Launcher {};

struct PathCase {
    std::string name;
    std::string key;
    std::string program;
};

class HostIsNoPath : public TrustPath, public ::testing::WithParamInterface<PathCase> {};

// The host field of a file the user owns fetches no file over one of the
// user's: nothing is started, and the refusal names the tool and why.
TEST_P(HostIsNoPath, RefusedForTheTool)
{
    const PathCase& c = GetParam();
    const std::string line = "bashrc;[127.0.0.1]:/home/me/.bashrc;2299;me";
    Write(hosts_, line + "\n");
    Write(userHosts_, "");
    const std::vector<std::string> lines = {"bashrc  ->  me@[127.0.0.1]:/home/me/.bashrc:2299"};
    Terminal& t = Launch(24, 200);
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the host menu"));
    if (c.key == "\r")
        t.Enter();
    else
        t.Type(c.key);
    ASSERT_TRUE(t.WaitFor(
        [&](const Terminal& term) {
            return RowHolds(term, c.program + " not started: the host \"[127.0.0.1]:/home/me/.bashrc\"",
                            "as more than a host") &&
                   term.Contains("Press Enter to return to the menu.");
        },
        "the refusal"))
        << t.Report();
    t.Enter();
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the host menu after the refusal"));
    EXPECT_TRUE(ssh_.Runs().empty());
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(Keys, HostIsNoPath,
                         ::testing::Values(PathCase{"Enter", "\r", "ssh"}, PathCase{"FileTransfer", "f", "sftp"},
                                           PathCase{"KeyInstall", "K", "ssh-copy-id"}),
                         [](const auto& info) { return info.param.name; });

// A host file that another user's link leads to, though the file is root's
// and mode 0444, gives no option words; the refusal names the link.
TEST_F(TrustPath, TheirLinkLendsNoTrust)
{
    const std::string real = dir_ / "roots-file";
    WriteFile(real, "x;x;-oProxyCommand=touch;u\n", 0444);
    ASSERT_EQ(symlink(real.c_str(), hosts_.c_str()), 0);
    ASSERT_EQ(lchown(hosts_.c_str(), kOther, kOther), 0);
    Write(userHosts_, "");
    const std::vector<std::string> lines = {"(!) x  ->  u@x:-oProxyCommand=touch"};
    Terminal& t = Launch(24, 250);
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the host menu"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor(
        [&](const Terminal& term) {
            return RowHolds(term, "\"-oProxyCommand=touch\"", "the link \"" + hosts_ + "\" belongs to another user") &&
                   term.Contains("Press Enter to return to the menu.");
        },
        "the refusal naming the link"))
        << t.Report();
    t.Enter();
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the host menu after the refusal"));
    EXPECT_TRUE(ssh_.Runs().empty());
    ExpectQuits(t);
}

// a saves no host line through another user's link at the user host file's
// path: the file it leads to keeps its bytes, and the label says why.
TEST_F(TrustPath, NoHostAddedThroughTheirLink)
{
    Write(hosts_, "web;gw;22;ops\n");
    const std::string bashrc = dir_ / "bashrc";
    WriteFile(bashrc, "# alias ls='ls -F'\n");
    ASSERT_EQ(symlink(bashrc.c_str(), userHosts_.c_str()), 0);
    ASSERT_EQ(lchown(userHosts_.c_str(), kOther, kOther), 0);
    Terminal& t = Launch(24, 200);
    ASSERT_TRUE(t.WaitFor(Shows({{"web  ->  ops@gw:22"}}), "the host menu"));
    t.Type("a");
    t.Type("new");
    t.Key(VTERM_KEY_TAB);
    t.Type("new.example");
    t.Enter();
    ASSERT_TRUE(t.WaitFor(
        [&](const Terminal& term) {
            return RowHolds(term, "Not saved: the link \"" + userHosts_ + "\" belongs to another user");
        },
        "the label naming the link"))
        << t.Report();
    EXPECT_EQ(ReadFile(bashrc), "# alias ls='ls -F'\n");
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor(
        [](const Terminal& term) { return !term.CursorVisible() && term.Contains("web  ->  ops@gw:22"); },
        "the host menu again"))
        << t.Report();
    EXPECT_EQ(ReadFile(bashrc), "# alias ls='ls -F'\n");
    ExpectQuits(t);
}

} // namespace
