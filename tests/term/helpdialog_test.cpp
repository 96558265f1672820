// The help dialog that h opens over the host menu.
#include "dialogs.h"

#include <optional>
#include <set>

using namespace gwterm;

namespace {

std::vector<std::string> Entries(int n, const std::string& prefix = "entry")
{
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i)
        lines.push_back(prefix + " " + std::to_string(i));
    return lines;
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string file;
    for (const auto& l : lines)
        file += l + "\n";
    return file;
}

class Help : public Launcher {
protected:
    // The host menu over two hosts, then h; nullopt: no help file at all.
    Terminal& OpenHelp(const std::optional<std::string>& bytes, int rows = 24, int cols = 80)
    {
        Write(hosts_, kTwoHosts);
        if (bytes)
            Write(help_, *bytes);
        Terminal& t = Launch(rows, cols, {hosts_, userHosts_, help_});
        EXPECT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu"));
        t.Type("h");
        return t;
    }

    // q from the dialog gives the host menu, and q from there ends the program.
    static void ExpectLeaves(Terminal& t, const std::vector<std::string>& lines = kTwoHostLines)
    {
        t.Type("q");
        ASSERT_TRUE(t.WaitFor(Shows({lines}), "the host menu after the help"));
        ExpectQuits(t);
    }

    std::string help_ = dir_ / "help";
};

// ---------------------------------------------------------------------------

TEST_F(Help, LayoutAt80x24)
{
    Terminal& t = OpenHelp(Lines(Entries(25)));
    ASSERT_TRUE(t.WaitFor(ShowsHelp({Entries(25)}), "the help dialog"));

    // Fixed positions, written out rather than derived from the bounds rule.
    EXPECT_EQ(t.Text(1, 32, 17), "Gatewrangler v0.3");
    EXPECT_EQ(t.At(3, 4).text, "┌");
    EXPECT_EQ(t.At(3, 75).text, "┐");
    EXPECT_EQ(t.At(22, 4).text, "└");
    EXPECT_EQ(t.At(22, 75).text, "┘");
    EXPECT_TRUE(Blank(t.Row(2)));
    ExpectBottomAt80x24(t, "| [q]Exit |", {11}, 64, "| Help |");

    // A page is 18 entries, rows 4 to 21.
    EXPECT_EQ(t.Text(4, 5, 10), "#  entry 0");
    EXPECT_EQ(t.Text(5, 5, 3), "#  ");
    EXPECT_EQ(t.Text(5, 8, 7), "entry 1");
    EXPECT_EQ(Trim(t.Text(21, 5, 70)), "#  entry 17");
    EXPECT_FALSE(t.Contains("entry 18"));
    EXPECT_TRUE(t.At(4, 5).reverse);
    EXPECT_TRUE(t.At(4, 8).reverse);
    EXPECT_FALSE(t.At(5, 5).reverse);
    EXPECT_FALSE(t.CursorVisible());

    ExpectLeaves(t);
}

// ---------------------------------------------------------------------------
// What the lines of a help file become.

struct FileCase {
    std::string name;
    std::optional<std::string> bytes;  // nullopt: no such file
    std::vector<std::string> entries;
    int cols = 80;
};

class HelpFile : public Help, public ::testing::WithParamInterface<FileCase> {};

TEST_P(HelpFile, ShownAsEntries)
{
    const FileCase& c = GetParam();
    Terminal& t = OpenHelp(c.bytes, 24, c.cols);
    ASSERT_TRUE(t.WaitFor(ShowsHelp({c.entries}), "the entries"));
    // End lands on the file's last line: no empty entry after it.
    const int last = std::max(0, int(c.entries.size()) - 1);
    t.Key(VTERM_KEY_END);
    ASSERT_TRUE(t.WaitFor(ShowsHelp({c.entries, last}), "the last entry current"));
    // Every entry fits the page: the page keys have nowhere to go.
    t.Key(VTERM_KEY_PAGEUP);
    t.Key(VTERM_KEY_PAGEDOWN);
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(ShowsHelp({c.entries, last}), "the last entry still current"));
    ExpectLeaves(t);
}

// A help file that cannot be read is named, with why, in the label.
TEST_F(Help, MissingFileNamedInTheLabel)
{
    Terminal& t = OpenHelp(std::nullopt, 24, 100);
    const std::string label = "Cannot read " + help_ + ": No such file or directory";
    ASSERT_TRUE(t.WaitFor(ShowsHelp({{}, 0, 0, label}), "the frame naming the file"));
    t.Key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.WaitFor(ShowsHelp({{}, 0, 0, label}), "still so after a key"));
    ExpectLeaves(t);
}

const std::string k254 = std::string(253, 'a') + "A";
const std::string k300 = std::string(254, 'b') + std::string(46, 'B');

INSTANTIATE_TEST_SUITE_P(
    Files, HelpFile,
    ::testing::Values(
        FileCase{"WithFinalNewline", "one\ntwo\nthree\n", {"one", "two", "three"}},
        FileCase{"WithoutFinalNewline", "one\ntwo\nthree", {"one", "two", "three"}},
        FileCase{"EmptyLinesStay", "one\n\n\ntwo\n\n", {"one", "", "", "two", ""}},
        FileCase{"OnlyANewline", "\n", {""}},
        FileCase{"ZeroBytes", "", {}},
        FileCase{"TabsToEightColumnStops", "a\tb\n\tx\nabcdefgh\ti\nab\t\tc\n",
                 {"a       b", "        x", "abcdefgh        i", "ab              c"}},
        FileCase{"CrLf", "one\r\ntwo\r\n", {"one", "two"}},
        FileCase{"CrLfWithoutFinalLf", "one\r\ntwo\r", {"one", "two"}},
        FileCase{"Utf8", "Grüße aus Köln\n→ café\n", {"Grüße aus Köln", "→ café"}},
        // Cut where the subwindow ends: 59 cells at 80 columns.
        FileCase{"LongLineCutOnScreen", std::string(100, 'x') + "\nnext\n",
                 {std::string(100, 'x'), "next"}},
        // 300 columns show a whole 254-byte text.
        FileCase{"LinesOf255BytesAndMoreCutTo254", k254 + "\n" + k300 + "\n" + std::string(255, 'c') + "\nafter\n",
                 {k254, std::string(254, 'b'), std::string(254, 'c'), "after"}, 300}),
    [](const auto& info) { return info.param.name; });

// The help file that ships is the one shown when the command line names none.
TEST_F(Help, DefaultIsTheShippedFile)
{
    std::vector<std::string> shipped;
    {
        const std::string bytes = ReadFile(GW_SOURCE_DIR "/examples/help");
        ASSERT_FALSE(bytes.empty());
        size_t start = 0;
        for (size_t lf; (lf = bytes.find('\n', start)) != std::string::npos; start = lf + 1)
            shipped.push_back(bytes.substr(start, lf - start));
        ASSERT_EQ(start, bytes.size()) << "the shipped help ends with a newline";
        ASSERT_GT(shipped.size(), 18u);
    }
    Write(hosts_, kTwoHosts);
    Terminal& t = Launch(24, 80, {hosts_, userHosts_});
    ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu"));
    t.Type("h");
    ASSERT_TRUE(t.WaitFor(ShowsHelp({shipped}), "the shipped help"));
    t.Key(VTERM_KEY_END);
    const int last = int(shipped.size()) - 1;
    ASSERT_TRUE(t.WaitFor(ShowsHelp({shipped, last, last - 17}), "its last page"));
    ExpectLeaves(t);
}

// ---------------------------------------------------------------------------
// 50 entries at 80 x 24: a page holds 18.

struct KeyCase {
    std::string name;
    Presses keys;
    int top;
    int current;
};

class HelpKeys : public Help, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(HelpKeys, MoveTheEntryAndThePage)
{
    Terminal& t = OpenHelp(Lines(Entries(50)));
    ASSERT_TRUE(t.WaitFor(ShowsHelp({Entries(50)}), "the first page"));
    Send(t, GetParam().keys);
    ASSERT_TRUE(t.WaitFor(ShowsHelp({Entries(50), GetParam().current, GetParam().top}),
                          "the page from entry " + std::to_string(GetParam().top) + ", entry " +
                              std::to_string(GetParam().current) + " current"));
    ExpectLeaves(t);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HelpKeys,
    ::testing::Values(KeyCase{"UpOnTheFirst", {kUp}, 0, 0},
                      KeyCase{"KOnTheFirst", {"k"}, 0, 0},
                      KeyCase{"DownAndJ", {kDown, "j", "j"}, 0, 3},
                      KeyCase{"UpAndK", {"jjjj", kUp, "k"}, 0, 2},
                      KeyCase{"DownToTheLastOfThePage", Times(kDown, 17), 0, 17},
                      KeyCase{"DownPastThePageScrollsByOne", Times("j", 18), 1, 18},
                      KeyCase{"PageDown", {kPgDn}, 18, 18},
                      KeyCase{"PageDownToTheEnd", {kPgDn, kPgDn}, 32, 32},
                      KeyCase{"PageDownBeyondTheEnd", {kPgDn, kPgDn, kPgDn}, 32, 32},
                      KeyCase{"PageUpOnTheFirstPage", {kPgUp}, 0, 0},
                      KeyCase{"PageDownAndUp", {kPgDn, kPgDn, kPgUp}, 14, 14},
                      KeyCase{"End", {kEnd}, 32, 49},
                      KeyCase{"EndThenK", {kEnd, "k"}, 32, 48},
                      KeyCase{"DownOnTheLast", {kEnd, kDown, "j"}, 32, 49},
                      KeyCase{"EndThenHome", {kEnd, kHome}, 0, 0}),
    [](const auto& info) { return info.param.name; });

// Only the lower-case q leaves.
TEST_F(Help, OtherKeysChangeNothing)
{
    Terminal& t = OpenHelp(Lines(Entries(5)));
    ASSERT_TRUE(t.WaitFor(ShowsHelp({Entries(5)}), "the help dialog"));
    t.Type("j");
    ASSERT_TRUE(t.WaitFor(ShowsHelp({Entries(5), 1}), "the second entry current"));
    t.Type("Qx/ah");
    t.Enter();
    t.Key(VTERM_KEY_KP_ENTER);
    t.Key(VTERM_KEY_ESCAPE);
    t.Key(VTERM_KEY_LEFT);
    // A key that does move proves the others reached the dialog and left it as it was.
    t.Type("j");
    ASSERT_TRUE(t.WaitFor(ShowsHelp({Entries(5), 2}), "the third entry current"));
    ExpectLeaves(t);
    EXPECT_TRUE(ssh_.Runs().empty());
}

// ---------------------------------------------------------------------------
// A new terminal size: a new window, the dialog still open, the file as read.

class HelpResized : public Help, public ::testing::WithParamInterface<Size> {};

TEST_P(HelpResized, RebuildsTheWindowWithTheFirstEntryCurrent)
{
    Terminal& t = OpenHelp(Lines(Entries(50)));
    ASSERT_TRUE(t.WaitFor(ShowsHelp({Entries(50)}), "the help dialog at 80x24"));
    t.Key(VTERM_KEY_PAGEDOWN);
    t.Type("j");
    ASSERT_TRUE(t.WaitFor(ShowsHelp({Entries(50), 19, 18}), "the second page"));

    // Read once per opening: a resize shows what was read, the next opening the new file.
    Write(help_, Lines(Entries(50, "changed")));
    t.Resize(GetParam().rows, GetParam().cols);
    ASSERT_TRUE(t.WaitFor(ShowsHelp({Entries(50)}), "the help dialog at the new size"));
    EXPECT_EQ(Count(t, "┌"), 1) << t.Report();
    EXPECT_EQ(Count(t, "┘"), 1) << t.Report();
    t.Type("j");
    ASSERT_TRUE(t.WaitFor(ShowsHelp({Entries(50), 1}), "the second entry current"));

    // The host menu after it is read afresh.
    Write(hosts_, "new;new.example;22;me\n");
    t.Type("q");
    ASSERT_TRUE(t.WaitFor(Shows({{"new  ->  me@new.example:22"}}), "the new host menu"));
    t.Type("h");
    ASSERT_TRUE(t.WaitFor(ShowsHelp({Entries(50, "changed")}), "the changed help"));
    ExpectLeaves(t, {"new  ->  me@new.example:22"});
}

INSTANTIATE_TEST_SUITE_P(Sizes, HelpResized,
                         ::testing::Values(Size{30, 100}, Size{15, 60}, Size{50, 200}, Size{9, 60}),
                         [](const auto& info) { return SizeName(info.param); });

// A terminal too small for the frame, from the dialog.
class HelpTooSmall : public Help, public ::testing::WithParamInterface<Size> {};

TEST_P(HelpTooSmall, ShowsANoticeAndRecovers)
{
    const auto [rows, cols] = GetParam();
    const auto small = TooSmallShown(cols);
    Terminal& t = OpenHelp(Lines(Entries(30)));
    ASSERT_TRUE(t.WaitFor(ShowsHelp({Entries(30)}), "the help dialog"));

    t.Resize(rows, cols);
    ASSERT_TRUE(t.WaitFor(small, "the notice"));
    t.Key(VTERM_KEY_DOWN);
    t.Key(VTERM_KEY_END);
    ASSERT_TRUE(t.WaitFor(small, "the notice after keys"));
    t.Resize(24, 80);
    ASSERT_TRUE(t.WaitFor(ShowsHelp({Entries(30)}), "the help dialog again"));

    // q leaves while small: grown again, it is the host menu that shows.
    t.Resize(rows, cols);
    ASSERT_TRUE(t.WaitFor(small, "the notice again"));
    // Keys draw nothing on a dialog too small for its frame; the host menu
    // that q opens draws its notice anew.
    const size_t before = t.Transcript().size();
    t.Type("q");
    ASSERT_TRUE(t.WaitFor([&](const Terminal& term) { return term.Transcript().size() > before && small(term); },
                          "the host menu's notice"));
    t.Resize(24, 80);
    ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu"));
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HelpTooSmall,
                         ::testing::Values(Size{1, 1}, Size{2, 10}, Size{4, 80}, Size{24, 12}),
                         [](const auto& info) { return SizeName(info.param); });

}  // namespace
