// Digits go to the host with that number; a pause or another key ends it.
#include "launcher.h"

using namespace gwterm;

namespace {

class GoToNumber : public Launcher {};

TEST_F(GoToNumber, DigitsGoToTheHostWithThatNumber)
{
    Write(hosts_, NumberedHosts(30));
    const std::vector<std::string> lines = NumberedLines(30);
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the menu"));
    // Host 25 is beyond the first page of 17: the page shows it, last.
    t.Type("25");
    ASSERT_TRUE(t.WaitFor(Shows({lines, 25, 9, "Go to 25"}), "host 25 current"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor([&](const Terminal& term) { return ssh_.Runs().size() == 1 && Shows({lines, 25, 9})(term); },
                          "host 25 connected, and the menu back on it"));
    EXPECT_EQ(ssh_.Runs()[0], NumberedSsh(25));

    // On the page shown, the page stays.
    t.Type("3");
    ASSERT_TRUE(t.WaitFor(Shows({lines, 3, 0, "Go to 3"}), "host 3 current"));
    // A key that is no digit ends the number and does what it does.
    t.Type("j1");
    ASSERT_TRUE(t.WaitFor(Shows({lines, 1, 0, "Go to 1"}), "host 1, not 31"));
    // So does a pause: the label says so.
    ASSERT_TRUE(t.WaitFor(Shows({lines, 1, 0, "Ready"}), "the number ended by the pause"));
    t.Type("2");
    ASSERT_TRUE(t.WaitFor(Shows({lines, 2, 0, "Go to 2"}), "host 2, not 12"));
    t.Type("9");
    ASSERT_TRUE(t.WaitFor(Shows({lines, 29, 13, "Go to 29"}), "host 29"));
    t.Type("9");
    ASSERT_TRUE(t.WaitFor(Shows({lines, 29, 13, "Go to 299: no such host"}), "no host 299: where it was"));
    ExpectQuits(t);
}

}  // namespace
