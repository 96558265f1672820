// Ctrl-L repaints the whole screen, over what others wrote.
#include "launcher.h"

#include <fstream>

using namespace gwterm;

namespace {

// Ctrl-L repaints the whole screen in every dialog, over what others wrote.
struct RedrawCase {
    std::string name;
    std::string keys;  // from the menu to the dialog
    std::function<bool(const Terminal&)> shown;
};

// A dialog by two of its texts, and none of the junk.
std::function<bool(const Terminal&)> Clean(const std::string& one, const std::string& other)
{
    return [one, other](const Terminal& t) { return t.Contains(one) && t.Contains(other) && !t.Contains("junk"); };
}

class Redraw : public Launcher, public ::testing::WithParamInterface<RedrawCase> {};

TEST_P(Redraw, CtrlLRepaintsTheScreen)
{
    // The user's own hosts, so that d asks.
    Write(hosts_, "");
    Write(userHosts_, NumberedHosts(3));
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3)}), "the menu"));
    t.Type(GetParam().keys);
    ASSERT_TRUE(t.WaitFor(GetParam().shown, "the dialog"));
    {
        std::ofstream tty("/proc/" + std::to_string(t.Pid()) + "/fd/1");
        tty << "\x1b[1;1HJUNK\x1b[12;30Hmore junk" << std::flush;
    }
    ASSERT_TRUE(t.WaitFor([](const Terminal& term) { return term.Contains("more junk"); }, "the junk"));
    t.Type("\x0c");
    ASSERT_TRUE(t.WaitFor(GetParam().shown, "the dialog repainted"));
    EXPECT_FALSE(t.Contains("JUNK")) << t.Report();
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, Redraw,
    ::testing::Values(
        RedrawCase{"HostMenu", "", Shows({NumberedLines(3)})},
        RedrawCase{"FindLine", "/host-1", Clean("Find: host-1", "| 1 of 3 |")},
        RedrawCase{"Help", "h", Clean("| Help |", "GATEWRANGLER")},
        RedrawCase{"AddHost", "a", Clean("| Add host |", "Name:")},
        RedrawCase{"Details", "i", Clean("| Host 0 |", "From:")},
        // The question stays asked: Ctrl-L is no answer.
        RedrawCase{"DeleteQuestion", "d", Clean("| Delete host 0? y/n |", NumberedLines(3)[2])}),
    [](const auto& info) { return info.param.name; });

class Repaint : public Launcher {};

// A terminal too small for the menu shows only that, and Ctrl-L repaints
// that too.
TEST_F(Repaint, CtrlLRepaintsTheTooSmallNotice)
{
    Write(hosts_, NumberedHosts(3));
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3)}), "the menu"));
    t.Resize(6, 30);
    ASSERT_TRUE(t.WaitForText("Terminal too small"));
    {
        std::ofstream tty("/proc/" + std::to_string(t.Pid()) + "/fd/1");
        tty << "\x1b[1;1HJUNK" << std::flush;
    }
    ASSERT_TRUE(t.WaitForText("JUNK"));
    t.Type("\x0c");
    ASSERT_TRUE(t.WaitFor([](const Terminal& term) { return !term.Contains("JUNK") && term.Contains("Terminal too small"); },
                          "the notice repainted"));
    t.Resize(24, 80);
    ASSERT_TRUE(t.WaitFor(Shows({NumberedLines(3)}), "the menu again"));
    ExpectQuits(t);
}

}  // namespace
