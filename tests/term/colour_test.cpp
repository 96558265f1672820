// Colour where it carries meaning, and the same meaning without colour:
// group headings, marks, hosts Enter would refuse, the find line and the
// words it found; the current row keeps the menu's highlight. Colour
// follows --color, NO_COLOR and what the terminal has.
#include "launcher.h"

using namespace gwterm;

namespace {

const std::string kHosts = "## Servers\n"
                           "alpha;alpha.example;22;me\n"
                           "bravo;bravo.example;22;me\n"
                           // Enter refuses it: ssh would read the host as an address.
                           "charlie;ssh://charlie.example;22;me\n"
                           "Wide-日本;日本.example;22;me\n";

struct t_case {
    const char* what;
    EnvOverrides env;
    std::vector<std::string> args;
    bool colour;
};

// The first cell of text on the screen, or -1 -1.
Pos At(const Terminal& t, const std::string& text)
{
    const auto p = t.Find(text);
    return p ? *p : Pos{-1, -1};
}

bool AnyColour(const Terminal& t)
{
    for (int r = 0; r < t.rows(); ++r)
        for (int c = 0; c < t.cols(); ++c)
            if (t.At(r, c).fg != -1 || t.At(r, c).bg != -1)
                return true;
    return false;
}

class Colour : public Launcher, public ::testing::WithParamInterface<t_case> {};
class FoundWords : public Launcher {};

TEST_P(Colour, MeaningIsShownWithColourOrWithout)
{
    const t_case& c = GetParam();
    Write(hosts_, kHosts);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {hosts_, ""});
    Terminal& t = Launch(24, 80, args, c.env);
    ASSERT_TRUE(t.WaitForText("| Ready |")) << t.Dump();
    // alpha marked, the current row on bravo.
    t.Type(" ");
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor([](const Terminal& t) { return t.Contains("0:+ alpha"); }, "alpha marked"));
    ASSERT_TRUE(t.WaitFor([](const Terminal& t) { const Pos p = At(t, "bravo"); return p.row >= 0 && t.At(p.row, p.col).reverse; },
                          "bravo current"));

    const Pos heading = At(t, "[-] Servers");
    ASSERT_GE(heading.row, 0) << t.Dump();
    EXPECT_TRUE(t.At(heading.row, heading.col).bold) << "a heading is bold, with colour or without";
    const Pos plus = At(t, "0:+");
    const Cell mark = t.At(plus.row, plus.col + 2);
    EXPECT_TRUE(mark.bold) << "the mark";
    const Pos refused = At(t, "charlie");
    const Cell charlie = t.At(refused.row, refused.col);
    EXPECT_FALSE(charlie.reverse);
    if (c.colour) {
        EXPECT_EQ(t.At(heading.row, heading.col).fg, 4) << "headings in blue";
        EXPECT_EQ(mark.fg, 5) << "marks in magenta";
        EXPECT_EQ(charlie.fg, 1) << "a host Enter would refuse in red";
        // The current row keeps the menu's own highlight, not a colour.
        const Pos bravo = At(t, "bravo");
        EXPECT_TRUE(t.At(bravo.row, bravo.col).reverse);
        EXPECT_EQ(t.At(bravo.row, bravo.col).fg, -1);
    } else {
        EXPECT_FALSE(AnyColour(t)) << t.Dump();
    }

    // The find line and its found words, a wide character's cells too.
    t.Type("/");
    t.Type("EXAMPLE");
    ASSERT_TRUE(t.WaitForText("Find: EXAMPLE"));
    ASSERT_TRUE(t.WaitFor([](const Terminal& t) { return t.Contains("4 of 4"); }, "all four found"));
    const Pos prompt = At(t, "Find:");
    EXPECT_TRUE(t.At(prompt.row, prompt.col).bold) << "the find line's prompt";
    // bravo's line is not current: its "example" is highlighted, case folded,
    // and the text around it is not.
    const Pos alphaHost = At(t, "bravo.example");
    ASSERT_GE(alphaHost.row, 0);
    ASSERT_FALSE(t.At(alphaHost.row, alphaHost.col).reverse) << t.Dump();
    const Cell before = t.At(alphaHost.row, alphaHost.col + 5);  // the "."
    for (int i = 6; i < 6 + 7; ++i) {
        const Cell found = t.At(alphaHost.row, alphaHost.col + i);
        if (c.colour) {
            EXPECT_EQ(found.bg, 3) << "found on yellow, cell " << i;
            EXPECT_EQ(found.fg, 0) << "in black, cell " << i;
        } else {
            EXPECT_TRUE(found.bold && found.underline) << "found in bold and underlined, cell " << i;
        }
    }
    EXPECT_FALSE(before.underline || before.bg != -1) << "only the word";
    // 日 in both of the wide host's places, both cells of each, on the
    // current row: in the highlight, bold and underlined.
    t.Type(" 日");
    ASSERT_TRUE(t.WaitFor([](const Terminal& t) { return t.Contains("1 of 4"); }, "the wide host found"));
    const Pos wide = At(t, "Wide-");
    ASSERT_GE(wide.row, 0);
    const std::string row = t.Row(wide.row);
    int hits = 0;
    for (int col = 0; col < t.cols(); ++col) {
        const Cell cell = t.At(wide.row, col);
        const bool marked = cell.reverse && cell.underline && cell.bold;
        if (marked && (cell.text == "日" || cell.text.empty()))
            ++hits;
        if (marked && cell.text == "本")
            ADD_FAILURE() << "本 was not looked for";
    }
    EXPECT_EQ(hits, 2 * 2 + 0 * 1) << "日 twice, two cells each, in " << row;
    if (!c.colour) {
        EXPECT_FALSE(AnyColour(t)) << t.Dump();
    }

    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitForText("| Ready |"));
    ExpectQuits(t);
}

// A found word is highlighted in the host's own line only: not in its note.
TEST_F(FoundWords, AWordInANoteIsNotHighlighted)
{
    Write(hosts_, "#@ note: web in the note\nweb;web.example;22;me\nother;o.example;22;me\n");
    Terminal& t = Launch(24, 100, {hosts_, ""});
    ASSERT_TRUE(t.WaitForText("| Ready |"));
    t.Key(VTERM_KEY_DOWN);
    t.Type("/");
    t.Type("web");
    ASSERT_TRUE(t.WaitFor([](const Terminal& t) { return t.Contains("1 of 2") && t.Contains("# web in the note"); },
                          "web found, its note shown"))
        << t.Dump();
    const auto note = t.Find("# web in the note");
    const auto host = t.Find("web.example");
    ASSERT_TRUE(note && host);
    EXPECT_TRUE(t.At(host->row, host->col).underline) << "in the line";
    EXPECT_FALSE(t.At(note->row, note->col + 2).underline) << "not in the note";
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitForText("| Ready |"));
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, Colour,
    ::testing::Values(t_case{"xterm", {}, {}, true}, t_case{"linux", {{"TERM", "linux"}}, {}, true},
                      t_case{"vt100", {{"TERM", "vt100"}}, {}, false},
                      t_case{"NO_COLOR", {{"NO_COLOR", "1"}}, {}, false},
                      t_case{"NO_COLOR_empty", {{"NO_COLOR", ""}}, {}, false},
                      t_case{"never", {}, {"--color=never"}, false},
                      t_case{"always_over_NO_COLOR", {{"NO_COLOR", "1"}}, {"--color=always"}, true},
                      t_case{"always_on_vt100", {{"TERM", "vt100"}}, {"--color"}, false}),
    [](const ::testing::TestParamInfo<t_case>& info) { return std::string(info.param.what); });

}  // namespace
