// The terminal's cursor stands on what is current, where a screen reader
// or a braille display that follows it looks: the menu's current row, the
// help's, the end of the find line, the form's field being typed in. It
// shows only where typing goes.
#include "launcher.h"

using namespace gwterm;

namespace {

const std::string kHosts = "## Servers\n"
                           "alpha;alpha.example;22;me\n"
                           "bravo;bravo.example;22;me\n"
                           "charlie;charlie.example;22;me\n";

// The cursor is on the row that shows text, and unseen.
std::function<bool(const Terminal&)> CursorOn(const std::string& text, bool visible)
{
    return [=](const Terminal& t) {
        const auto at = t.Find(text);
        return at && t.Cursor().row == at->row && t.CursorVisible() == visible;
    };
}

class Cursor : public Launcher {};

TEST_F(Cursor, OnTheMenusCurrentRowAndAtTheFindLinesEnd)
{
    Write(hosts_, kHosts);
    Write(userHosts_, "");
    Terminal& t = Launch(24, 80);
    ASSERT_TRUE(t.WaitForText("| Ready |"));
    EXPECT_TRUE(t.WaitFor(CursorOn("alpha  ->", false), "on the first host")) << t.Dump();
    t.Key(VTERM_KEY_DOWN, 2);
    EXPECT_TRUE(t.WaitFor(CursorOn("charlie  ->", false), "on the host moved to"));
    t.Key(VTERM_KEY_UP, 3);
    EXPECT_TRUE(t.WaitFor(CursorOn("alpha  ->", false), "back up"));
    // The find line: where the next character goes, and seen.
    t.Type("/br");
    ASSERT_TRUE(t.WaitForText("Find: br"));
    const auto prompt = t.Find("Find: br");
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(t.WaitFor(
        [&](const Terminal& t) {
            return t.Cursor().row == prompt->row && t.Cursor().col == prompt->col + 8 && t.CursorVisible();
        },
        "at the find line's end"))
        << t.Cursor().row << "," << t.Cursor().col;
    t.Key(VTERM_KEY_ESCAPE);
    EXPECT_TRUE(t.WaitFor(CursorOn("bravo  ->", false), "back on the host found, unseen"));
    // Help: on its current row.
    t.Type("h");
    ASSERT_TRUE(t.WaitForText("| Help |"));
    const int first = t.Cursor().row;
    const auto top = t.Find("┌");
    ASSERT_TRUE(top);
    EXPECT_EQ(first, top->row + 1) << "the help's first row";
    t.Key(VTERM_KEY_DOWN, 3);
    EXPECT_TRUE(t.WaitFor([&](const Terminal& t) { return t.Cursor().row == first + 3 && !t.CursorVisible(); },
                          "three rows down"))
        << t.Cursor().row;
    t.Type("q");
    ASSERT_TRUE(t.WaitForText("| Ready |"));
    // The form: in the field typed in.
    t.Type("a");
    ASSERT_TRUE(t.WaitForText("Name:"));
    t.Type("zulu");
    const auto name = t.Find("Name:");
    ASSERT_TRUE(name);
    EXPECT_TRUE(t.WaitFor(
        [&](const Terminal& t) {
            const auto typed = t.Find("zulu");
            return typed && t.Cursor().row == name->row && t.Cursor().col == typed->col + 4 && t.CursorVisible();
        },
        "after what was typed in Name"));
    t.Type("\t");
    const auto host = t.Find("Host:");
    ASSERT_TRUE(host);
    EXPECT_TRUE(t.WaitFor([&](const Terminal& t) { return t.Cursor().row == host->row && t.CursorVisible(); },
                          "in Host"));
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitForText("| Ready |"));
    ExpectQuits(t);
}

}  // namespace
