// The current host stays current: every way back to the menu keeps it and
// its page, a host that is gone leaves the nearest row, and the find line
// and its questions outlive a resize.
#include "dialogs.h"

using namespace gwterm;

namespace {

std::vector<std::string> NumberedLines(int n)
{
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i)
        lines.push_back("host-" + std::to_string(i) + "  ->  u@10.0.0." + std::to_string(i) + ":22");
    return lines;
}

// The details dialog of host n.
std::function<bool(const Terminal&)> DetailsOf(int n)
{
    const std::string label = "Host " + std::to_string(n);
    const std::string row = "Host:    " + std::to_string(n) + ": host-" + std::to_string(n);
    return [=](const Terminal& t) { return DialogFrameShown(t, "| [q]Exit |", label) && t.Contains(row); };
}

class Place : public Launcher {
protected:
    // Forty hosts of the user host file, host 25 current on the page from 9.
    Terminal& OnHost25()
    {
        Write(hosts_, "");
        Write(userHosts_, OneUserHosts(40));
        Terminal& t = Launch();
        EXPECT_TRUE(t.WaitFor(Shows({lines_}), "the menu"));
        t.Type("25");
        EXPECT_TRUE(t.WaitFor(Shows({lines_, 25, 9, "Go to 25"}), "host 25 current"));
        return t;
    }

    const std::vector<std::string> lines_ = NumberedLines(40);
};

struct WayBack {
    std::string name;
    std::function<void(Terminal&)> go;
    std::string label; // of the menu it comes back to
    size_t runs;       // of the fake client by then
};
void PrintTo(const WayBack& w, std::ostream* os) { *os << w.name; }

class EveryWayBack : public Place, public ::testing::WithParamInterface<WayBack> {};

TEST_P(EveryWayBack, KeepsTheHostAndItsPage)
{
    const WayBack& w = GetParam();
    Terminal& t = OnHost25();
    w.go(t);
    ASSERT_TRUE(t.WaitFor([&](const Terminal& term) { return ssh_.Runs().size() == w.runs && Shows({lines_, 25, 9, w.label})(term); },
                          "host 25 current on the same page after " + w.name));
    // And the next key acts on it.
    t.Type("i");
    ASSERT_TRUE(t.WaitFor(DetailsOf(25), "its details")) << t.Report();
    t.Type("q");
    ASSERT_TRUE(t.WaitFor(Shows({lines_, 25, 9}), "the menu again"));
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(
    Place, EveryWayBack,
    ::testing::Values(
        WayBack{"Refresh", [](Terminal& t) { t.Type("r"); }, "Ready", 0},
        WayBack{"Help", [](Terminal& t) {
                    t.Type("h");
                    ASSERT_TRUE(t.WaitForText("| Help |"));
                    t.Type("q");
                }, "Ready", 0},
        WayBack{"AddHostLeft", [](Terminal& t) {
                    t.Type("a");
                    ASSERT_TRUE(t.WaitForText("| Add host |"));
                    t.Key(VTERM_KEY_ESCAPE);
                }, "Ready", 0},
        WayBack{"EditLeft", [](Terminal& t) {
                    t.Type("e");
                    ASSERT_TRUE(t.WaitForText("| Edit host |"));
                    t.Key(VTERM_KEY_ESCAPE);
                }, "Ready", 0},
        WayBack{"SortTwice", [](Terminal& t) {
                    t.Type("s");
                    ASSERT_TRUE(t.WaitForText("| Recent first |"));
                    t.Type("s");
                }, "File order", 0},
        WayBack{"ResizedAndBack", [](Terminal& t) {
                    t.Resize(30, 100);
                    ASSERT_TRUE(t.WaitFor(ShowsCurrent(NumberedLines(40), 25), "host 25 at the new size"));
                    t.Resize(24, 80);
                }, "Ready", 0},
        WayBack{"Connection", [](Terminal& t) { t.Enter(); }, "Ready", 1},
        WayBack{"FileTransfer", [](Terminal& t) { t.Type("f"); }, "Ready", 1},
        WayBack{"KeyInstall", [](Terminal& t) {
                    t.Type("K");
                    ASSERT_TRUE(t.WaitForText("Press Enter to return to the menu."));
                    t.Enter();
                }, "Ready", 1}),
    [](const auto& info) { return info.param.name; });

// The host that was current is gone: the row where it stood is current, or
// the last one when the list got shorter than that.
TEST_F(Place, AHostThatIsGoneLeavesTheNearestRow)
{
    Terminal& t = OnHost25();
    std::string without = OneUserHosts(40);
    const std::string gone = "host-25;10.0.0.25;22;u\n";
    without.erase(without.find(gone), gone.size());
    Write(userHosts_, without);
    t.Type("r");
    std::vector<std::string> lines = lines_;
    lines.erase(lines.begin() + 25);
    ASSERT_TRUE(t.WaitFor(Shows({lines, 25, 9}), "host-26, now number 25, where host-25 stood"));
    EXPECT_TRUE(t.Contains("25:  host-26")) << t.Report();
    Write(userHosts_, OneUserHosts(5));
    t.Type("r");
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(5), 4}), "the last host of a shorter list"));
    ExpectQuits(t);
}

// With the find line open, a resize keeps the host found current, not the
// first one found; and the details of a host found close back into the find.
TEST_F(Place, TheFindLineKeepsItsHostAcrossAResizeAndTheDetails)
{
    Write(hosts_, OneUserHosts(40));
    Terminal& t = Launch(24, 80, {"--filter", "host-1", hosts_});
    // host-1 and host-10 to host-19.
    const std::vector<int> found = {1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    ASSERT_TRUE(t.WaitFor(ShowsFindLine({lines_, found, "host-1"}), "the hosts found"));
    t.Key(VTERM_KEY_DOWN, 3);
    const auto onHost12 = [&](const Terminal& term) {
        return FindFrameShown(term, found.size(), 40) && term.Contains("Find: host-1") &&
               FoundRowsShown(term, Bounds(term.rows(), term.cols()), lines_, found, 0, 3, 4);
    };
    ASSERT_TRUE(t.WaitFor(onHost12, "host 12 current among them"));
    t.Resize(30, 100);
    ASSERT_TRUE(t.WaitFor(onHost12, "still host 12 at the new size"));
    // i right after a move shows the details.
    t.Key(VTERM_KEY_DOWN);
    t.Key(VTERM_KEY_UP);
    t.Type("i");
    ASSERT_TRUE(t.WaitFor(DetailsOf(12), "host 12's details")) << t.Report();
    t.Type("q");
    ASSERT_TRUE(t.WaitFor(onHost12, "back in the same find, on host 12"));
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor(ShowsCurrent(lines_, 12), "every host, host 12 current"));
    ExpectQuits(t);
}

// The question of d stays across a resize, and its answer still counts.
TEST_F(Place, AResizeKeepsTheDeleteQuestion)
{
    Terminal& t = OnHost25();
    t.Type("d");
    ASSERT_TRUE(t.WaitFor(Shows({lines_, 25, 9, "Delete host 25? y/n"}), "the question"));
    t.Resize(30, 100);
    ASSERT_TRUE(t.WaitFor(ShowsCurrent(lines_, 25, "Delete host 25? y/n"), "the question at the new size"));
    t.Type("y");
    std::vector<std::string> lines = lines_;
    lines.erase(lines.begin() + 25);
    ASSERT_TRUE(t.WaitFor(ShowsCurrent(lines, 25, "Deleted"), "deleted, the next host in its place"));
    EXPECT_EQ(ReadFile(userHosts_).find("host-25;"), std::string::npos);
    ExpectQuits(t);
}

} // namespace
