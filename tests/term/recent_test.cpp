// Recent hosts first: s switches the order, the history keeps it between
// runs, and the numbers stay the hosts' own.
#include "launcher.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

using namespace gwterm;

namespace {

std::string Line(int i)
{
    return "host-" + std::to_string(i) + "  ->  u@10.0.0." + std::to_string(i) + ":22";
}

// The menu listing the hosts in the order given, each under its own number.
std::function<bool(const Terminal&)> ShowsOrder(const std::vector<int>& order, int count, int current,
                                                const std::string& label)
{
    return [=](const Terminal& t) {
        if (!FrameShown(t, label))
            return false;
        const Window w = Bounds(t.rows(), t.cols());
        for (size_t k = 0; k < order.size(); ++k) {
            const std::string want = Trim(ItemText(order[k], count, Line(order[k]), int(k) == current));
            const std::string got = Trim(t.Text(w.top + 2 + int(k), w.left + 1, w.width - 2));
            // Most recent first, a host connected to ends with how long ago.
            const std::string age = got.compare(0, want.size(), want) == 0 ? got.substr(want.size()) : "";
            const bool aged = label == "Recent first" && age.size() > 2 && age.compare(0, 2, "  ") == 0 &&
                              age.substr(age.find_first_not_of(' ')) == "now";
            if (got != want && !aged)
                return false;
        }
        return true;
    };
}

class Recent : public Launcher {
protected:
    Terminal& Start(std::vector<std::string> options = {})
    {
        Write(hosts_, OneUserHosts(6));
        options.insert(options.end(), {hosts_, "", GW_SOURCE_DIR "/examples/help"});
        return Launch(24, 80, options, {{"XDG_STATE_HOME", state_}});
    }

    // Enter on the host shown at place k, and the menu back.
    void ConnectTo(Terminal& t, int place, const std::vector<int>& order, const std::string& label)
    {
        const size_t runs = ssh_.Runs().size();
        t.Key(VTERM_KEY_HOME);
        t.Key(VTERM_KEY_DOWN, place);
        ASSERT_TRUE(t.WaitFor(ShowsOrder(order, 6, place, label), "place " + std::to_string(place) + " current"));
        t.Enter();
        ASSERT_TRUE(t.WaitFor(
            [&](const Terminal& term) { return ssh_.Runs().size() == runs + 1 && FrameShown(term, label); },
            "the menu back"));
    }

    std::string state_ = dir_ / "state";
    std::string history_ = dir_ / "state/gatewrangler/history";
};

TEST_F(Recent, SListsTheRecentFirstAndTheRestInFileOrder)
{
    Terminal& t = Start();
    const std::vector<int> files = {0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(t.WaitFor(ShowsOrder(files, 6, 0, "Ready"), "the files' order"));
    ConnectTo(t, 3, files, "Ready");
    ConnectTo(t, 1, files, "Ready");
    EXPECT_EQ(ssh_.Runs()[0][1], "10.0.0.3");
    EXPECT_EQ(ssh_.Runs()[1][1], "10.0.0.1");

    t.Type("s");
    const std::vector<int> recent = {1, 3, 0, 2, 4, 5};
    ASSERT_TRUE(t.WaitFor(ShowsOrder(recent, 6, 0, "Recent first"), "the recent first"));
    // The order holds across passes, and Enter takes the host shown.
    t.Type("r");
    ASSERT_TRUE(t.WaitFor(ShowsOrder(recent, 6, 0, "Recent first"), "still the recent first"));
    ConnectTo(t, 2, recent, "Recent first");
    EXPECT_EQ(ssh_.Runs()[2][1], "10.0.0.0");
    ASSERT_TRUE(t.WaitFor(ShowsOrder({0, 1, 3, 2, 4, 5}, 6, 0, "Recent first"), "host 0 first now"));

    t.Type("s");
    ASSERT_TRUE(t.WaitFor(ShowsOrder(files, 6, 0, "File order"), "the files' order again"));
    ExpectQuits(t);

    struct stat st;
    ASSERT_EQ(stat(history_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// --recent starts with the recent first; the history is the last run's.
TEST_F(Recent, TheHistoryOutlivesTheRun)
{
    {
        Terminal& t = Start();
        ASSERT_TRUE(t.WaitFor(ShowsOrder({0, 1, 2, 3, 4, 5}, 6, 0, "Ready"), "the files' order"));
        ConnectTo(t, 4, {0, 1, 2, 3, 4, 5}, "Ready");
        ExpectQuits(t);
    }
    Terminal& t = Start({"--recent"});
    ASSERT_TRUE(t.WaitFor(ShowsOrder({4, 0, 1, 2, 3, 5}, 6, 0, "Recent first"), "the recent first at start"));
    // The find line narrows in the order shown.
    t.Type("/host-");
    ASSERT_TRUE(t.WaitFor([](const Terminal& term) { return term.Contains("Find: host-") && term.Contains("6 of 6"); },
                          "the find line"));
    EXPECT_TRUE(t.At(Bounds(24, 80).top + 2, Bounds(24, 80).left + 4).text == "4") << t.Report();
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor(ShowsOrder({4, 0, 1, 2, 3, 5}, 6, 0, "Recent first"), "every host again"));
    ExpectQuits(t);
}

// Without a history nothing is recent: --recent and s keep the files'
// order, and s says why.
TEST_F(Recent, NoHistoryNeitherReadsNorWrites)
{
    Terminal& t = Start({"--no-history", "--recent"});
    const std::vector<int> files = {0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(t.WaitFor(ShowsOrder(files, 6, 0, "Ready"), "nothing is recent"));
    ConnectTo(t, 2, files, "Ready");
    t.Type("s");
    ASSERT_TRUE(t.WaitFor(ShowsOrder(files, 6, 2, "No history (--no-history)"), "s says there is no history"));
    t.Type("j");
    ASSERT_TRUE(t.WaitFor(ShowsOrder(files, 6, 3, "Ready"), "still the files' order"));
    ExpectQuits(t);
    EXPECT_FALSE(std::filesystem::exists(state_));
}

// A history that cannot be written never stops a connection; the next
// menu says so.
TEST_F(Recent, AnUnwritableHistoryStopsNoConnection)
{
    Write(state_, "a file where the folder should be");
    Terminal& t = Start();
    ASSERT_TRUE(t.WaitFor(ShowsOrder({0, 1, 2, 3, 4, 5}, 6, 0, "Ready"), "the menu"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor(
        [&](const Terminal& term) { return ssh_.Runs().size() == 1 && term.Contains("| History not saved"); },
        "the connection, then the menu saying so"));
    EXPECT_EQ(ssh_.Runs()[0][1], "10.0.0.0");
    ExpectQuits(t);
}

// A history that another launcher holds locked never holds up the client:
// the client starts while the lock is held, and the history is written once
// the lock is let go.
TEST_F(Recent, ALockedHistoryDoesNotHoldUpTheClient)
{
    ASSERT_EQ(mkdir(state_.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((state_ + "/gatewrangler").c_str(), 0700), 0);
    WriteFile(history_, "", 0600);
    const int held = open(history_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ssh_.Set({0, "", /*waitForEnter=*/true});
    Terminal& t = Start();
    ASSERT_TRUE(t.WaitFor(ShowsOrder({0, 1, 2, 3, 4, 5}, 6, 0, "Ready"), "the menu"));
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(ShowsOrder({0, 1, 2, 3, 4, 5}, 6, 1, "Ready"), "host 1 current"));
    t.Enter();
    ASSERT_TRUE(t.WaitForText("fake-ssh: waiting"));
    close(held);
    t.Type("\n");
    ASSERT_TRUE(t.WaitFor(ShowsOrder({0, 1, 2, 3, 4, 5}, 6, 1, "Ready"), "the menu back, nothing to report"));
    EXPECT_NE(ReadFile(history_).find("host-1;10.0.0.1;22;u"), std::string::npos) << ReadFile(history_);
    ExpectQuits(t);
}

// An edited host is the same host on its new line: it stays recent, its
// mark stays on it, and the history forgets the old line.
TEST_F(Recent, AnEditedHostKeepsItsPlaceAndItsMark)
{
    Write(hosts_, "");
    Write(userHosts_, OneUserHosts(3));
    Terminal& t = Launch(24, 80, {hosts_, userHosts_, GW_SOURCE_DIR "/examples/help"}, {{"XDG_STATE_HOME", state_}});
    const std::vector<int> files = {0, 1, 2};
    ASSERT_TRUE(t.WaitFor(ShowsOrder(files, 3, 0, "Ready"), "the menu"));
    ConnectTo(t, 2, files, "Ready");
    t.Key(VTERM_KEY_DOWN, 2);
    t.Type(" e");
    ASSERT_TRUE(t.WaitForText("| Edit host |"));
    // Into the port field, after its text.
    t.Key(VTERM_KEY_DOWN, 2);
    t.Type("0");
    t.Enter();
    ASSERT_TRUE(t.WaitFor([](const Terminal& term) {
        return term.Contains("| Saved |") && term.Contains("2:+ host-2  ->  u@10.0.0.2:220");
    }, "the edited host, still marked"));
    EXPECT_EQ(ReadFile(history_).find("host-2;10.0.0.2;22;u\n"), std::string::npos) << ReadFile(history_);
    EXPECT_NE(ReadFile(history_).find("host-2;10.0.0.2;220;u"), std::string::npos) << ReadFile(history_);
    t.Type("s");
    ASSERT_TRUE(t.WaitFor([](const Terminal& term) {
        const Window w = Bounds(24, 80);
        return term.Contains("| Recent first |") && term.Text(w.top + 2, w.left + 4, 3) == "2:+";
    }, "the edited host first, recent"));
    ExpectQuits(t);
}

}  // namespace
