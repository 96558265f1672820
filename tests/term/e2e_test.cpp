// The launcher with the real OpenSSH client against a local server.
#include "launcher.h"
#include "sshd.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

using namespace gwterm;

namespace {

// A throwaway server on 127.0.0.1 for each test; without one the tests
// are skipped, except in CI, where that is a failure.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartSshd(sshd);
    }
    // The remote shell's prompt, a command run there, exit, and the menu
    // with lines back.
    void RemoteShellAndBack(Terminal& t, const std::vector<std::string>& lines, int current = 0)
    {
        // A prompt: the remote shell wrote something and waits after it.
        ASSERT_TRUE(t.WaitFor(
            RemotePrompt,
            "the remote shell's prompt", 20s))
            << "server log:\n" << sshd->Log();

        // The shell computes the number, so the echoed command line cannot match.
        t.Type("echo remote-$((6*7))\n");
        ASSERT_TRUE(t.WaitFor(
            [](const Terminal& term) {
                for (int r = 0; r < term.rows(); ++r)
                    if (Trim(term.Row(r)) == "remote-42")
                        return true;
                return false;
            },
            "the remote command's output"))
            << "server log:\n" << sshd->Log();

        t.Type("exit\n");
        ASSERT_TRUE(t.WaitFor(Shows({lines, current}), "the menu after the remote shell, on the same host", 20s))
            << "server log:\n" << sshd->Log();
    }

    // Then q: the launcher ends with status zero.
    void RemoteShellThenQuit(Terminal& t, const std::vector<std::string>& lines, int current = 0)
    {
        RemoteShellAndBack(t, lines, current);
        if (HasFatalFailure())
            return;
        t.Type("q");
        EXPECT_EQ(t.WaitExit(), 0) << t.Report();
    }

    // The launcher over the server's alias alone, with the client on the
    // search path as it is, without the test wrapper; the alias's line.
    std::vector<std::string> StartOnAlias(Terminal& t, const TempDir& dir) const
    {
        t.Start({GW_BINARY, "--ssh-config=" + AliasConfig(dir)}, {{"XDG_STATE_HOME", dir / "state"}});
        return {"gw-alias  ->  " + sshd->user() + "@127.0.0.1:" + std::to_string(sshd->port())};
    }

    std::string AliasConfig(const TempDir& dir) const;

    std::unique_ptr<Sshd> sshd;
};

TEST_F(EndToEnd, RemoteShellAndBackToTheMenu)
{
    TempDir dir;
    const std::string port = std::to_string(sshd->port());
    const std::string hosts = dir.Write(
        "hosts", "nowhere;nowhere.invalid;22;nobody\nlocal;127.0.0.1;" + port + ";" + sshd->user() + "\n");
    const std::vector<std::string> lines = {"nowhere  ->  nobody@nowhere.invalid:22",
                                            "local  ->  " + sshd->user() + "@127.0.0.1:" + port};
    Terminal t(24, 80);
    EnvOverrides env = sshd->Env();
    env["XDG_STATE_HOME"] = dir / "state";
    t.Start({GW_BINARY, hosts, ""}, env);
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the menu"));
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(Shows({lines, 1}), "the local server current"));
    t.Enter();
    RemoteShellThenQuit(t, lines, 1);
}

// The real client reaches the server through an alias of a client
// configuration of the test's own, which sets everything the connection
// needs: the launcher only names the file and the alias.
TEST_F(EndToEnd, ThroughAnAliasOfTheClientConfiguration)
{
    TempDir dir;
    Terminal t(24, 80);
    const std::vector<std::string> lines = StartOnAlias(t, dir);
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the alias"));
    t.Enter();
    RemoteShellThenQuit(t, lines);
}

// f: the real file transfer reaches the server through the same alias,
// lists a folder there and leaves, and the menu comes back.
TEST_F(EndToEnd, FileTransferListsAFolderAndLeaves)
{
    TempDir dir;
    dir.Write("shared/marker-file-42", "x");
    Terminal t(24, 80);
    const std::vector<std::string> lines = StartOnAlias(t, dir);
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the alias"));
    t.Type("f");
    ASSERT_TRUE(t.WaitForText("sftp> ", 20s)) << t.Report() << "server log:\n" << sshd->Log();
    t.Type("ls " + dir / "shared" + "\n");
    ASSERT_TRUE(t.WaitForText("marker-file-42")) << t.Report() << "server log:\n" << sshd->Log();
    t.Type("bye\n");
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the menu after the transfer", 20s)) << sshd->Log();
    t.Type("q");
    EXPECT_EQ(t.WaitExit(), 0) << t.Report();
}

// The server's alias in a client configuration of the test's own.
std::string EndToEnd::AliasConfig(const TempDir& dir) const
{
    return dir.Write("ssh_config", sshd->AliasConfig(), 0600);
}

}  // namespace
