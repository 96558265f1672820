// Keys that act on many hosts: M toggles a group's marks, u clears them
// all, T asks before it opens more than 8 panes; and a group that starts
// again folds where it stands.
#include "dialogs.h"

using namespace gwterm;

namespace {

// Production twice, Test between.
const std::string kHosts = "## Production\n"
                           "web;web.example;;;\n"
                           "db;db.example;;;\n"
                           "## Test\n"
                           "t1;t1.example;;;\n"
                           "## Production\n"
                           "cache;cache.example;;;\n";

// The hosts marked on screen, by the names after their "+".
std::function<bool(const Terminal&)> Marked(const std::string& label, const std::vector<std::string>& names)
{
    return [=](const Terminal& t) {
        if (!t.Contains("| " + label + " |"))
            return false;
        std::vector<std::string> seen;
        for (int r = 0; r < t.rows(); ++r) {
            const std::string row = t.Row(r);
            const size_t plus = row.find(":+ ");
            if (plus != std::string::npos)
                seen.push_back(row.substr(plus + 3, row.find(' ', plus + 3) - plus - 3));
        }
        return seen == names;
    };
}

class MarkKeys : public Launcher {
protected:
    Terminal& Open(const std::string& file, int rows = 24, int cols = 80)
    {
        Write(hosts_, file);
        // Outside tmux, so that T can only say so once it has asked.
        Terminal& t = Launch(rows, cols, {hosts_}, {{"TMUX", std::nullopt}});
        EXPECT_TRUE(t.WaitForText("| Ready |"));
        return t;
    }
};

TEST_F(MarkKeys, MTogglesAGroupAndUClearsEveryMark)
{
    Terminal& t = Open(kHosts);
    t.Type("M");
    ASSERT_TRUE(t.WaitFor(Marked("Marked 3 hosts of Production", {"web", "db", "cache"}), "Production marked"));
    t.Type("M");
    ASSERT_TRUE(t.WaitFor(Marked("Unmarked 3 hosts of Production", {}), "a second M unmarks it"));
    // A group marked in part is marked in full.
    t.Type(" ");
    ASSERT_TRUE(t.WaitFor(Marked("Ready", {"web"}), "web marked"));
    t.Type("M");
    ASSERT_TRUE(t.WaitFor(Marked("Marked 3 hosts of Production", {"web", "db", "cache"}), "the rest marked"));
    t.Key(VTERM_KEY_END);
    t.Type(" ");
    t.Key(VTERM_KEY_UP);
    t.Type(" ");
    ASSERT_TRUE(t.WaitFor(Marked("Ready", {"web", "db", "t1"}), "cache unmarked, t1 marked"));
    t.Type("u");
    ASSERT_TRUE(t.WaitFor(Marked("Unmarked 3 hosts", {}), "u clears every mark"));
    t.Type("u");
    ASSERT_TRUE(t.WaitFor(Marked("No marks", {}), "nothing to clear"));
    ExpectQuits(t);
}

// Up to 8 panes T opens at once; above, it asks, and a resize keeps the
// question.
TEST_F(MarkKeys, TAboveEightPanesAsksFirst)
{
    std::string file;
    for (int i = 0; i < 9; ++i)
        file += "h" + std::to_string(i) + ";h" + std::to_string(i) + ".example;;;\n";
    Terminal& t = Open(file);
    for (int i = 0; i < 8; ++i) {
        t.Type(" ");
        t.Key(VTERM_KEY_DOWN);
    }
    ASSERT_TRUE(t.WaitFor([](const Terminal& term) { return term.Contains("7:+"); }, "eight marked"));
    t.Type("T");
    ASSERT_TRUE(t.WaitForText("| Not in tmux |")) << t.Report();
    t.Type(" ");
    ASSERT_TRUE(t.WaitFor([](const Terminal& term) { return term.Contains("8:+"); }, "nine marked"));
    t.Type("T");
    ASSERT_TRUE(t.WaitForText("| Open 9 panes? y/n |")) << t.Report();
    t.Type("n");
    ASSERT_TRUE(t.WaitForText("| Not opened |")) << t.Report();
    EXPECT_TRUE(t.Contains("8:+")) << "the marks stay";
    t.Type("T");
    ASSERT_TRUE(t.WaitForText("| Open 9 panes? y/n |")) << t.Report();
    t.Resize(30, 100);
    ASSERT_TRUE(t.WaitFor(
        [](const Terminal& term) {
            return FrameShown(term, Bounds(30, 100), kHintBar, "Open 9 panes? y/n") && term.Contains("8:+");
        },
        "the question at the new size"))
        << t.Report();
    t.Type("y");
    ASSERT_TRUE(t.WaitForText("| Not in tmux |")) << t.Report();
    ExpectQuits(t);
}

// Left on a host of a group's second place folds the group with that
// place's heading current, where it stands, not the first one's.
TEST_F(MarkKeys, AGroupThatStartsAgainFoldsWhereItStands)
{
    Terminal& t = Open(kHosts);
    const Window w = Bounds(24, 80);
    t.Key(VTERM_KEY_END);
    ASSERT_TRUE(t.WaitFor([&](const Terminal& term) { return term.Text(w.top + 2 + 6, w.left + 1, 10) == " * 3:  cac"; },
                          "cache current, under its own heading"))
        << t.Report();
    EXPECT_EQ(Trim(t.Text(w.top + 2 + 5, w.left + 1, w.width - 2)), "   [-] Production (3 hosts)") << t.Report();
    t.Key(VTERM_KEY_LEFT);
    ASSERT_TRUE(t.WaitFor(
        [&](const Terminal& term) {
            return Trim(term.Text(w.top + 2 + 0, w.left + 1, w.width - 2)) == "   [+] Production (3 hosts, folded)" &&
                   Trim(term.Text(w.top + 2 + 3, w.left + 1, w.width - 2)) == " * [+] Production (3 hosts, folded)" &&
                   term.At(w.top + 2 + 3, w.left + 4).reverse;
        },
        "the second heading current"))
        << t.Report();
    // Right opens it again, back on cache.
    t.Key(VTERM_KEY_RIGHT);
    ASSERT_TRUE(t.WaitFor([&](const Terminal& term) { return term.Text(w.top + 2 + 6, w.left + 1, 10) == " * 3:  cac"; },
                          "cache current again"))
        << t.Report();
    ExpectQuits(t);
}

} // namespace
