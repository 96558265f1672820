// A narrow pane, such as half of a tmux window, still gets its list: the
// hint bar keeps the items that fit before the status label.
#include "launcher.h"

using namespace gwterm;

namespace {

struct NarrowCase {
    Size size;
    std::string bar;  // as it shows, from window column 4
};

class NarrowPane : public Launcher, public ::testing::WithParamInterface<NarrowCase> {};

TEST_P(NarrowPane, ShowsTheListAndTheBarThatFits)
{
    const NarrowCase& c = GetParam();
    Write(hosts_, NumberedHosts(3));
    Terminal& t = Launch(c.size.rows, c.size.cols);
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3)}), "the menu"));
    const Window w = Bounds(c.size.rows, c.size.cols);
    // Then the border: no piece of an item that did not fit.
    const std::string bar = c.bar + "─";
    EXPECT_EQ(t.Text(w.bottom(), w.left + 4, int(c.bar.size()) + 1), bar) << t.Report();
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3), 1}), "the second host current"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor([&](const Terminal& term) { return ssh_.Runs().size() == 1 && ShowsCurrent(NumberedLines(3), 1)(term); },
                          "the second host connected, and still current"));
    EXPECT_EQ(ssh_.Runs()[0], NumberedSsh(1));
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, NarrowPane,
    ::testing::Values(NarrowCase{{24, 22}, ""}, NarrowCase{{24, 30}, ""}, NarrowCase{{24, 40}, "| [q]Exit |"},
                      NarrowCase{{24, 55}, "| [q]Exit [r]Refresh |"}, NarrowCase{{24, 56}, "| [q]Exit [r]Refresh |"},
                      NarrowCase{{20, 62}, "| [q]Exit [r]Refresh [Return]Select |"}),
    [](const auto& info) { return SizeName(info.param.size); });

}  // namespace
