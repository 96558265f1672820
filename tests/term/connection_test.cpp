// A connection: the terminal is the client's while it runs, then a new
// pass; a failed one stays on the screen until Enter.
#include "launcher.h"

#include <filesystem>

using namespace gwterm;

namespace {

class Connection : public Launcher {};

TEST_F(Connection, ConnectionHandsOverTheTerminalThenShowsAFreshMenu)
{
    Write(hosts_, NumberedHosts(3));
    // The fake client stays until Enter, so the screen it was handed can be examined before the
    // menu comes back.
    ssh_.Set({0, "", /*waitForEnter=*/true});
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3)}), "the menu"));
    t.Key(VTERM_KEY_DOWN, 2);
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3), 2}), "the third host current"));
    t.Enter();

    // Matching rows 0 and 1 exactly shows that the menu was cleared first: text left above the
    // client's would push these lines down or spoil them.
    ASSERT_TRUE(t.WaitFor(
        [](const Terminal& term) {
            return Trim(term.Row(0)) == "Connecting to server..." &&
                   Trim(term.Row(1)) == "fake-ssh: waiting";
        },
        "the cleared screen with the client on it"));
    EXPECT_TRUE(t.CursorVisible());
    EXPECT_FALSE(t.Contains("Gatewrangler v0.3"));
    EXPECT_EQ(ssh_.Runs(), (std::vector<std::vector<std::string>>{
                               {"ssh", "10.0.0.2", "-p", "22", "-l", "u2"}}));

    // Both files are read again once the client ends.
    Write(hosts_, NumberedHosts(4));
    Write(userHosts_, "mine;mine.example;22;me\n");
    // This Enter goes to the waiting client, not to the menu. The files are rewritten before it,
    // as the launcher may read them as soon as the client ends.
    t.Enter();
    auto lines = NumberedLines(4);
    lines.push_back("mine  ->  me@mine.example:22");
    ASSERT_TRUE(t.WaitFor(Shows({lines, 2}), "a fresh menu, the host connected still current"));
    ExpectQuits(t);
}

TEST_F(Connection, RefreshRereadsBothFiles)
{
    Write(hosts_, NumberedHosts(2));
    Write(userHosts_, NumberedHosts(1, "mine"));
    Terminal& t = Launch();
    auto lines = NumberedLines(2);
    lines.push_back(NumberedLines(1, "mine")[0]);
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the menu"));

    Write(hosts_, NumberedHosts(3));
    Write(userHosts_, NumberedHosts(2, "mine"));
    // Row 1 is a shared host. The shared list grows from 2 to 3 behind it, so it keeps its row,
    // while the first of the user's hosts moves from row 2 to row 3.
    t.Key(VTERM_KEY_DOWN);
    t.Type("r");
    // The user's hosts come after the shared ones; the host current stays so.
    lines = NumberedLines(3);
    for (const auto& l : NumberedLines(2, "mine"))
        lines.push_back(l);
    ASSERT_TRUE(t.WaitFor(Shows({lines, 1}), "the menu with the new hosts"));
    ExpectQuits(t);
}

// ---------------------------------------------------------------------------
// A failed connection stays on the screen until Enter.

struct FailCase {
    std::string name;
    bool clientMissing;
    int status;
    std::string message;       // the client's own words
    std::string expect;        // a line the launcher adds
    // True where the launcher must hold the screen for Enter, false where the menu must return by
    // itself.
    bool waits;
};

class FailedConnection : public Launcher, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailedConnection, ShowsWhyThenReturns)
{
    const FailCase& c = GetParam();
    Write(hosts_, NumberedHosts(2));
    ssh_.Set({c.status, c.message});
    EnvOverrides env;
    if (c.clientMissing) {
        // Everything the launcher runs but the client.
        std::filesystem::create_directories(dir_ / "no-ssh");
        std::filesystem::create_symlink("/usr/bin/clear", dir_ / "no-ssh/clear");
        // This replaces the whole PATH, so the fake client cannot be found either and no run of it
        // is recorded.
        env["PATH"] = dir_ / "no-ssh";
    }
    Terminal& t = Launch(24, 80, {}, env);
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(2)}), "the menu"));
    t.Enter();

    if (!c.waits) {
        // The same menu was on the screen before Enter, so it proves nothing alone. The recorded
        // run shows that the client was started in between.
        ASSERT_TRUE(t.WaitFor(
            [&](const Terminal& term) { return ssh_.Runs().size() == 1 && Shows({NumberedLines(2)})(term); },
            "the menu back at once"));
        // The transcript is searched, not the screen, as a prompt shown briefly would already be
        // gone.
        EXPECT_EQ(t.Transcript().find("Press Enter"), std::string::npos) << t.Report();
        ExpectQuits(t);
        return;
    }
    // Used twice: first to wait for the failure to appear, then to see that it stays.
    auto failure = [&](const Terminal& term) {
        return term.Contains("Connecting to server...") && term.Contains(c.expect) &&
               (c.message.empty() || term.Contains(c.message)) &&
               term.Contains("Press Enter to return to the menu.") &&
               !term.Contains("Gatewrangler v0.3");
    };
    ASSERT_TRUE(t.WaitFor(failure, "the failure and the prompt"));
    // It waits for the user, not for a timer.
    EXPECT_TRUE(t.Holds(failure, "the failure and the prompt", 300ms));
    t.Enter();
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(2)}), "the menu after Enter"));
    EXPECT_EQ(ssh_.Runs().size(), c.clientMissing ? 0u : 1u);
    ExpectQuits(t);
}

// Only status 255, which ssh gives for its own errors, and a client that cannot start hold the
// screen; 1 and 130 go straight back to the menu.
INSTANTIATE_TEST_SUITE_P(
    Clients, FailedConnection,
    ::testing::Values(
        FailCase{"ClientFails", false, 255, "ssh: connect to host 10.0.0.0 port 22: Connection refused",
                 "255", true},
        FailCase{"ClientMissing", true, 0, "", "Cannot start ssh: No such file or directory (not found on PATH)", true},
        FailCase{"RemoteCommandFailed", false, 1, "", "", false},
        FailCase{"OtherStatus", false, 130, "", "", false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
