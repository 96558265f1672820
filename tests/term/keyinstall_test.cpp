// K installs a key: the client's options in a host field reach the key
// install in forms it takes, or the host is refused naming the word; and
// what it says stays on the screen until Enter, however it ends.
#include "launcher.h"

using namespace gwterm;

namespace {

const std::string kPrompt = "Press Enter to return to the menu.";

class KeyInstall : public Launcher {
protected:
    Terminal& Open(const std::string& hosts, const std::vector<std::string>& lines)
    {
        Write(hosts_, hosts);
        Terminal& t = Launch(24, 160, {hosts_});
        EXPECT_TRUE(t.WaitFor(Shows({lines}), "the menu")) << t.Report();
        return t;
    }

    // What the screen says once K has run, before Enter.
    static std::function<bool(const Terminal&)> Says(const std::string& text)
    {
        return [text](const Terminal& t) { return t.Contains(text) && t.Contains(kPrompt) && !t.Contains(kTitle); };
    }
};

struct OptionCase {
    std::string name;
    std::string host; // the host field
    std::vector<std::string> argv;
};

class KeyInstallOptions : public KeyInstall, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(KeyInstallOptions, ReachItInItsOwnForms)
{
    const OptionCase& c = GetParam();
    // Each of these carries options: the sign comes first.
    const std::vector<std::string> lines = {"(!) db2  ->  u@" + c.host + ":22"};
    Terminal& t = Open("db2;" + c.host + ";22;u\n", lines);
    t.Type("K");
    ASSERT_TRUE(t.WaitFor(Says("Connecting to server..."), "the key install's output kept")) << t.Report();
    ASSERT_EQ(ssh_.Runs().size(), 1u);
    EXPECT_EQ(ssh_.Runs()[0], c.argv);
    t.Enter();
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the menu back"));
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(
    HostFields, KeyInstallOptions,
    ::testing::Values(
        OptionCase{"Jump", "-J bastion.example.org db2.internal",
                   {"ssh-copy-id", "-p", "22", "-o", "User=u", "-o", "ProxyJump=bastion.example.org", "db2.internal"}},
        OptionCase{"IdentityAfterTheDestination", "db2.internal -i /k/id",
                   {"ssh-copy-id", "-p", "22", "-o", "User=u", "-o", "IdentityFile=/k/id", "db2.internal"}},
        OptionCase{"OptionsItTakes", "-oProxyJump=b -4 db2",
                   {"ssh-copy-id", "-p", "22", "-o", "User=u", "-o", "ProxyJump=b", "-o", "AddressFamily=inet",
                    "db2"}}),
    [](const auto& info) { return info.param.name; });

// Options without a form, and words the client would run as a command,
// are refused before anything starts, naming them.
TEST_F(KeyInstall, WhatItCannotTakeIsRefusedByName)
{
    const std::vector<std::string> lines = {"(!) f  ->  u@-L 5432:localhost:5432 db:22", "(!) c  ->  u@db uptime:22"};
    Terminal& t = Open("f;-L 5432:localhost:5432 db;22;u\nc;db uptime;22;u\n", lines);
    t.Type("K");
    ASSERT_TRUE(t.WaitFor(Says("ssh-copy-id not started: the host field's \"-L\" is an option of ssh that "
                               "ssh-copy-id does not take."),
                          "the refusal"))
        << t.Report();
    t.Enter();
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the menu back"));
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(Shows({lines, 1}), "the second host current"));
    t.Type("K");
    ASSERT_TRUE(t.WaitFor(Says("more than one destination, \"db\" and \"uptime\""), "the refusal")) << t.Report();
    t.Enter();
    // Whichever host is current then.
    ASSERT_TRUE(t.WaitFor([](const Terminal& term) { return FrameShown(term, "Ready"); }, "the menu back"));
    EXPECT_TRUE(ssh_.Runs().empty());
    ExpectQuits(t);
}

// "Number of key(s) added" is the key install's whole result: it stays,
// when it worked as when it did not, until Enter.
TEST_F(KeyInstall, ItsOutputStaysUntilEnter)
{
    const std::vector<std::string> lines = {"web  ->  ops@gw.example:2222"};
    for (const int status : {0, 1}) {
        ssh_.Set({status, "Number of key(s) added: 1"});
        Terminal& t = Open("web;gw.example;2222;ops\n", lines);
        t.Type("K");
        ASSERT_TRUE(t.WaitFor(Says("Number of key(s) added: 1"), "the result")) << status << "\n" << t.Report();
        // Waiting is no key: it stays.
        EXPECT_TRUE(t.Holds(Says("Number of key(s) added: 1"), "the result kept", 400ms)) << status;
        EXPECT_EQ(t.Contains("Connection failed: ssh-copy-id exited with status 1."), status == 1) << t.Report();
        t.Enter();
        ASSERT_TRUE(t.WaitFor(Shows({lines}), "the menu back")) << status;
        ExpectQuits(t);
    }
}

} // namespace
