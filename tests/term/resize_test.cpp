// A new terminal size gives a new window by the bounds rule; a terminal too
// small for the frame gets a notice, and no dialog touches memory outside
// its windows as it shrinks.
#include "launcher.h"

using namespace gwterm;

namespace {

class Resized : public Launcher, public ::testing::WithParamInterface<Size> {};

TEST_P(Resized, RebuildsTheWindow)
{
    Write(hosts_, NumberedHosts(3));
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3)}), "the menu at 80x24"));
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3), 1}), "the second host current"));

    t.Resize(GetParam().rows, GetParam().cols);
    ASSERT_TRUE(t.WaitFor(ShowsCurrent(NumberedLines(3), 1), "the menu at the new size, the host still current"));
    // One window only: nothing of the old frame stays.
    EXPECT_EQ(Count(t, "┌"), 1) << t.Report();
    EXPECT_EQ(Count(t, "┘"), 1) << t.Report();

    t.Resize(24, 80);
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3), 1}), "the menu at 80x24 again"));
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Resized,
                         ::testing::Values(Size{30, 100}, Size{15, 60}, Size{13, 80}, Size{50, 200}),
                         [](const auto& info) { return SizeName(info.param); });

// ---------------------------------------------------------------------------
// A terminal too small for the frame.

class TooSmall : public Launcher, public ::testing::WithParamInterface<Size> {};

TEST_P(TooSmall, ShowsANoticeAndRecovers)
{
    const auto [rows, cols] = GetParam();
    const auto small = TooSmallShown(cols);
    Write(hosts_, NumberedHosts(3));
    Terminal& t = Launch(rows, cols);
    ASSERT_TRUE(t.WaitFor(small, "the notice"));
    // A key for a menu that is not there.
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(small, "the notice after a key"));

    t.Resize(24, 80);
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3)}), "the menu at 80x24"));

    t.Resize(rows, cols);
    ASSERT_TRUE(t.WaitFor(small, "the notice again"));
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TooSmall,
                         ::testing::Values(Size{1, 1}, Size{5, 40}, Size{4, 80}, Size{24, 21},
                                           Size{2, 10}),
                         [](const auto& info) { return SizeName(info.param); });

// As the screen shrinks, curses cuts every window down to it, and a window
// drawn in before it is made anew is read and written past its room: the
// C library's heap checks caught it only now and then. Under valgrind each
// dialog goes through the smallest sizes and back, and must touch no byte
// that is not its own.
struct ShrinkCase {
    std::string name;
    std::string keys;  // from the menu to the dialog
    std::string shown; // what the dialog shows at 80x24
    std::string leave; // back to the menu; "\x1b" for Esc
    bool stays = true; // whether the dialog outlives a resize
};

void PrintTo(const ShrinkCase& c, std::ostream* os)
{
    *os << c.name;
}

class Shrunk : public Launcher, public ::testing::WithParamInterface<ShrinkCase> {};

TEST_P(Shrunk, NoDialogTouchesMemoryOutsideItsWindows)
{
#ifdef GW_SANITIZED
    GTEST_SKIP() << "valgrind does not run a sanitized binary";
#endif
    if (std::system("valgrind --version >/dev/null 2>&1") != 0) {
        if (InCi())
            FAIL() << "valgrind is missing (Debian package valgrind)";
        GTEST_SKIP() << "valgrind is missing";
    }
    const ShrinkCase& c = GetParam();
    Write(hosts_, "");
    Write(userHosts_, NumberedHosts(3));
    const std::string log = dir_ / "valgrind.log";
    Terminal& t = Launch(24, 80, {}, {},
                         {"valgrind", "-q", "--error-exitcode=99", "--log-file=" + log});
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3)}), "the menu", 60s));
    t.Type(c.keys);
    ASSERT_TRUE(t.WaitForText(c.shown, 30s));
    for (const Size size : {Size{1, 1}, Size{5, 1}, Size{1, 30}, Size{3, 20}, Size{24, 80}, Size{1, 1},
                            Size{8, 25}, Size{24, 80}}) {
        const size_t before = t.Transcript().size();
        t.Resize(size.rows, size.cols);
        ASSERT_TRUE(t.WaitFor([&](const Terminal& term) { return term.Transcript().size() > before; },
                              "a redraw at " + std::to_string(size.cols) + "x" + std::to_string(size.rows), 30s));
        // A key at every size, for the dialog to act on; in the delete
        // question too, which it does not answer.
        t.Type("\x0c");
    }
    if (c.stays) {
        ASSERT_TRUE(t.WaitForText(c.shown, 30s));
    }
    if (c.leave == "\x1b")
        t.Key(VTERM_KEY_ESCAPE);
    else
        t.Type(c.leave);
    ASSERT_TRUE(t.WaitFor([](const Terminal& term) { return term.Contains("| Ready |") || term.Contains("| Not deleted |"); },
                          "the menu again", 30s));
    t.Type("q");
    EXPECT_EQ(t.WaitExit(30s), 0) << ReadFile(log);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Shrunk,
    ::testing::Values(ShrinkCase{"HostMenu", "", "| Ready |", ""},
                      ShrinkCase{"FindLine", "/host", "Find: host", "\x1b"},
                      ShrinkCase{"Help", "h", "| Help |", "q"},
                      ShrinkCase{"AddHost", "a", "| Add host |", "\x1b"},
                      ShrinkCase{"Edit", "e", "| Edit host |", "\x1b"},
                      ShrinkCase{"Details", "i", "| Host 0 |", "\x1b"},
                      // A resize answers no.
                      ShrinkCase{"DeleteQuestion", "d", "Delete host 0? y/n", "", false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
