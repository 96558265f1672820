// i shows what a connection to the current host will do, before it does it.
#include "dialogs.h"

#include <sys/stat.h>

using namespace gwterm;

namespace {

const std::string kHosts = "web;gw.example;2222;ops\nodd;h.example;22;it's me\nx;gw;22 23;u\n";
const std::vector<std::string> kLines = {"web  ->  ops@gw.example:2222", "(!) odd  ->  it's me@h.example:22",
                                         "(!) x  ->  u@gw:22 23"};

// The details dialog with these rows from its top, and label.
std::function<bool(const Terminal&)> ShowsDetails(const std::vector<std::string>& rows, const std::string& label)
{
    return [=](const Terminal& t) {
        if (!DialogFrameShown(t, "| [q]Exit |", label))
            return false;
        const Window w = DialogBounds(t.rows(), t.cols());
        for (size_t k = 0; k < rows.size(); ++k)
            if (Trim(t.Text(w.top + 1 + int(k), w.left + 2, w.width - 3)) != rows[k])
                return false;
        return true;
    };
}

class Details : public Launcher {
protected:
    Terminal& Open(int rows = 24, int cols = 100)
    {
        WriteFile(hosts_, kHosts, 0600);
        Terminal& t = Launch(rows, cols, {hosts_});
        EXPECT_TRUE(t.WaitFor(Shows({kLines}), "the menu"));
        return t;
    }
};

TEST_F(Details, ShowTheFileTheLineAndTheCommandThenClose)
{
    Terminal& t = Open();
    t.Key(VTERM_KEY_DOWN);
    for (const Press& close : {Press("\x1b"), Press("q"), Press("i")}) {
        ASSERT_TRUE(t.WaitFor(Shows({kLines, 1}), "the second host current"));
        t.Type("i");
        // Each argument quoted as a shell needs it: it's and me are two.
        ASSERT_TRUE(t.WaitFor(ShowsDetails({"Host:    1: odd", "From:    " + hosts_ + ", line 2",
                                            "Command: ssh h.example -p 22 -l 'it'\\''s' me"},
                                           "Host 1"),
                              "the details"))
            << t.Report();
        Send(t, {close});
        // Back where it was: the menu is read again, the same host current.
        ASSERT_TRUE(t.WaitFor(Shows({kLines, 1}), "the menu again"));
    }
    EXPECT_TRUE(ssh_.Runs().empty());
    ExpectQuits(t);
}

// Details longer than the window scroll; a refused host says why.
TEST_F(Details, ScrollWhenLongerThanTheWindow)
{
    Terminal& t = Open(9, 50);
    ASSERT_EQ(chmod(hosts_.c_str(), 0666), 0);
    t.Type("r");
    ASSERT_TRUE(t.WaitFor(Shows({kLines}), "the menu"));
    t.Key(VTERM_KEY_END);
    ASSERT_TRUE(t.WaitFor(Shows({kLines, 2}), "the refused host current"));
    t.Type("i");
    const std::vector<std::string> top = {"Host:    2: x", "From:    " + hosts_ + ", line"};
    ASSERT_TRUE(t.WaitFor(ShowsDetails(top, "Host 2"), "the first rows")) << t.Report();
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(ShowsDetails({top[1]}, "Host 2"), "one row on")) << t.Report();
    t.Key(VTERM_KEY_END);
    ASSERT_TRUE(t.WaitFor([](const Terminal& term) { return term.Contains("be written by others."); }, "the last rows"))
        << t.Report();
    t.Key(VTERM_KEY_HOME);
    ASSERT_TRUE(t.WaitFor(ShowsDetails(top, "Host 2"), "the first rows again")) << t.Report();
    t.Type("q");
    ASSERT_TRUE(t.WaitFor(Shows({kLines, 2}), "the menu again, the host still current"));
    ExpectQuits(t);
}

// In the find line, i is typed; right after a move among the hosts found it
// shows the current one's details.
TEST_F(Details, FromTheFindLineAfterAMove)
{
    Terminal& t = Open();
    t.Type("/i");
    ASSERT_TRUE(t.WaitFor([](const Terminal& term) { return term.Contains("Find: i") && term.Contains("| 1 of 3 |"); },
                          "i typed"));
    t.Key(VTERM_KEY_BACKSPACE);
    t.Type("h.ex");
    ASSERT_TRUE(t.WaitFor([](const Terminal& term) { return term.Contains("| 1 of 3 |"); }, "odd found"));
    t.Key(VTERM_KEY_DOWN);
    t.Type("i");
    ASSERT_TRUE(t.WaitFor(ShowsDetails({"Host:    1: odd"}, "Host 1"), "its details")) << t.Report();
    t.Key(VTERM_KEY_ESCAPE);
    // Back into the same find, on the same host.
    ASSERT_TRUE(t.WaitFor(ShowsFindLine({kLines, {1}, "h.ex"}), "the find line again")) << t.Report();
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor(Shows({kLines, 1}), "the menu again, the host still current"));
    ExpectQuits(t);
}

}  // namespace
