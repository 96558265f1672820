// The add-host dialog that a opens over the host menu, and what it stores.
#include "dialogs.h"

#include <array>
#include <filesystem>
#include <optional>
#include <set>

using namespace gwterm;

namespace {

// The labels on the window's rows 1 to 5 from column 2.
bool LabelsShown(const Terminal& t, const Window& w)
{
    for (int i = 0; i < int(kFormLabels.size()); ++i)
        if (t.Text(w.top + 1 + i, w.left + 1, 8) != " " + kFormLabels[size_t(i)] + "  ")
            return false;
    return true;
}

// A terminal too small for the form: the frame and the labels, no field.
bool LabelsWithoutFields(const Terminal& t)
{
    if (!DialogFrameShown(t, kAddHostHint, "Too small for the form") ||
        !LabelsShown(t, DialogBounds(t.rows(), t.cols())))
        return false;
    for (int r = 0; r < t.rows(); ++r)
        for (int c = 0; c < t.cols(); ++c)
            if (t.At(r, c).underline)
                return false;
    return true;
}

class AddHost : public Launcher {
protected:
    // The host menu over two hosts and the user's, then a.
    Terminal& OpenForm(int rows = 24, int cols = 80, std::vector<std::string> args = {},
                       const std::string& label = "Ready")
    {
        Write(hosts_, kTwoHosts);
        if (args.empty())
            args = {hosts_, userHosts_, GW_SOURCE_DIR "/examples/help"};
        Terminal& t = Launch(rows, cols, args);
        EXPECT_TRUE(t.WaitFor(Shows({MenuLines(), 0, 0, label}), "the host menu"));
        t.Type("a");
        return t;
    }

    // The menu as the user host file makes it now.
    std::vector<std::string> MenuLines() const
    {
        std::vector<std::string> lines = kTwoHostLines;
        lines.insert(lines.end(), userLines_.begin(), userLines_.end());
        return lines;
    }

    std::vector<std::string> userLines_;
};

const std::string kOld = "old;old.example;22;me\n";
const std::string kOldLine = "old  ->  me@old.example:22";

// ---------------------------------------------------------------------------

TEST_F(AddHost, LayoutAt80x24)
{
    Terminal& t = OpenForm();
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({}), "the empty form"));

    // Fixed positions, written out rather than derived from the bounds rule.
    EXPECT_EQ(t.Text(1, 32, 17), "Gatewrangler v0.3");
    EXPECT_EQ(t.At(3, 4).text, "┌");
    EXPECT_EQ(t.At(3, 75).text, "┐");
    EXPECT_EQ(t.At(22, 4).text, "└");
    EXPECT_EQ(t.At(22, 75).text, "┘");
    for (int i = 0; i < int(kFormLabels.size()); ++i)
        EXPECT_EQ(t.Text(4 + i, 6, 5), kFormLabels[size_t(i)]);
    // Name and Host 13 to 52, Port 13 to 18, User 13 to 32, Note 13 to 52.
    const std::array<int, 5> lastColumn = {52, 52, 18, 32, 52};
    for (int i = 0; i < int(kFormLabels.size()); ++i)
        for (int col = 11; col <= 60; ++col)
            EXPECT_EQ(t.At(4 + i, col).underline, col >= 13 && col <= lastColumn[size_t(i)])
                << "row " << 4 + i << ", column " << col;

    ExpectBottomAt80x24(t, "| [Esc]Exit [Return]Save |", {11, 12, 13, 21, 22, 23, 24, 25, 26}, 60, "| Add host |");

    EXPECT_TRUE(t.CursorVisible());
    EXPECT_EQ(t.Cursor().row, 4);
    EXPECT_EQ(t.Cursor().col, 13);

    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor(Shows({MenuLines()}), "the host menu, cursor hidden again"));
    ExpectQuits(t);
    EXPECT_FALSE(std::filesystem::exists(userHosts_));
}

// ---------------------------------------------------------------------------
// Typing, editing and moving between the fields.

struct FormCase {
    std::string name;
    Presses keys;
    AddHostView view;
};

class FormKeys : public AddHost, public ::testing::WithParamInterface<FormCase> {};

TEST_P(FormKeys, EditTheFields)
{
    Terminal& t = OpenForm();
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({}), "the empty form"));
    Send(t, GetParam().keys);
    ASSERT_TRUE(t.WaitFor(ShowsAddHost(GetParam().view), "the fields after the keys"));
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor(Shows({MenuLines()}), "the host menu"));
    ExpectQuits(t);
    EXPECT_FALSE(std::filesystem::exists(userHosts_));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FormKeys,
    ::testing::Values(
        FormCase{"TypedIntoName", {"web"}, {{"web"}}},
        FormCase{"TabAndDownGoToTheNextField", {"a", kTab, "b", kDown, "c", kTab, "d"}, {{"a", "b", "c", "d"}, 3}},
        FormCase{"ShiftTabAndUpGoBack", {kTab, kTab, kTab, "u", kShiftTab, "p", kUp, "h"}, {{"", "h", "p", "u"}, 1}},
        FormCase{"NextAfterNoteIsName", {kTab, kDown, kTab, kDown, kTab, "n"}, {{"n"}, 0}},
        FormCase{"PreviousBeforeNameIsNote", {kShiftTab, "u", kTab, kUp, "v"}, {{"", "", "", "", "uv"}, 4}},
        // A field left and entered again goes on after its text.
        FormCase{"BackToTheEndOfTheText", {"web", kTab, "gw", kShiftTab, "x", kDown, "y"}, {{"webx", "gwy"}, 1}},
        FormCase{"LeftAndRightInTheField", {"wb", kLeft, "e", kRight, "x", kLeft}, {{"webx"}, 0, 3}},
        FormCase{"LeftAtTheFirstColumn", {kLeft, kLeft, "a"}, {{"a"}}},
        FormCase{"BackspaceKey", {"webx", kBackspace}, {{"web"}}},
        FormCase{"CtrlHIsABackspace", {"webx", "\b"}, {{"web"}}},
        FormCase{"BackspaceInsideTheText", {"wxeb", kLeft, kLeft, kBackspace}, {{"web"}, 0, 1}},
        FormCase{"DeleteAtTheCursor", {"wxeb", kLeft, kLeft, kLeft, kDelete}, {{"web"}, 0, 1}},
        FormCase{"EveryPrintableIsTyped", {"qa-db", kTab, "Quinn q!~ 7/", kTab, "h", kTab, "jkra"},
                 {{"qa-db", "Quinn q!~ 7/", "h", "jkra"}, 3}},
        FormCase{"Utf8", {"Grüße", kTab, "→x", kLeft}, {{"Grüße", "→x"}, 1, 1}},
        // A field takes more than its columns and scrolls: the port's
        // first digit goes out of sight, the cursor stays after the last.
        FormCase{"LongerThanTheField", {kTab, kTab, "6553512"}, {{"", "", "53512"}, 2, 5}},
        // Double-width characters: the cursor counts columns, and a field
        // entered again, or End, goes on after the text.
        FormCase{"WideBackToTheEnd", {"名前", kTab, "h", kShiftTab}, {{"名前", "h"}, 0, 4}},
        FormCase{"WideEnd", {"名前x", kHome, kEnd, "y"}, {{"名前xy"}, 0, 6}},
        FormCase{"WideLeftAndRight", {"名前", kLeft, "x", kRight, "y"}, {{"名x前y"}, 0, 6}}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Enter stores exactly one line, and the next menu lists the host.

struct SaveCase {
    std::string name;
    std::optional<std::string> before;  // the user host file; nullopt: none yet
    Presses keys;                       // Enter follows
    std::string line;                   // what the file gains
    std::string shown;                  // the new host's menu line
};

class Saving : public AddHost, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(Saving, AppendsTheHostAndTheMenuListsIt)
{
    const SaveCase& c = GetParam();
    if (c.before) {
        Write(userHosts_, *c.before);
        if (!c.before->empty())
            userLines_ = {kOldLine};
    }
    Terminal& t = OpenForm();
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({}), "the empty form"));
    Send(t, c.keys);
    t.Enter();
    userLines_.push_back(c.shown);
    ASSERT_TRUE(t.WaitFor(ShowsCurrent(MenuLines(), int(MenuLines().size()) - 1, "Saved"), "the host menu with the new host, saying so"));
    std::string want = c.before.value_or("");
    if (!want.empty() && want.back() != '\n')
        want += '\n';
    EXPECT_EQ(ReadFile(userHosts_), want + c.line);
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, Saving,
    ::testing::Values(
        SaveCase{"AllFields", kOld, {"web", kTab, "gw.example", kTab, "2222", kTab, "ops"},
                 "web;gw.example;2222;ops\n", "web  ->  ops@gw.example:2222"},
        SaveCase{"BlanksAroundTrimmed", kOld, {"  my web ", kTab, " gw.example  ", kTab, " 22", kTab, "ops  "},
                 "my web;gw.example;22;ops\n", "my web  ->  ops@gw.example:22"},
        SaveCase{"EmptyNameTakesTheHost", kOld, {kTab, " gw.example", kTab, "22", kTab, "ops"},
                 "gw.example;gw.example;22;ops\n", "gw.example  ->  ops@gw.example:22"},
        SaveCase{"EmptyUserStaysAField", kOld, {"nas", kTab, "nas.local", kTab, "22"},
                 "nas;nas.local;22;;\n", "nas  ->  @nas.local:22"},
        SaveCase{"OnlyTheHost", kOld, {kDown, "h.example"}, "h.example;h.example;;;\n", "h.example  ->  @h.example:"},
        SaveCase{"LowestPort", kOld, {"a", kTab, "a.example", kTab, "1"}, "a;a.example;1;;\n", "a  ->  @a.example:1"},
        SaveCase{"HighestPort", kOld, {"a", kTab, "a.example", kTab, "65535"}, "a;a.example;65535;;\n",
                 "a  ->  @a.example:65535"},
        SaveCase{"LettersThatAreKeysElsewhere", kOld, {"qa-db", kTab, "qa.example", kTab, kTab, "quinn"},
                 "qa-db;qa.example;;quinn\n", "qa-db  ->  quinn@qa.example:"},
        SaveCase{"Utf8", kOld, {"Büro", kTab, "buero.local", kTab, kTab, "jürgen"}, "Büro;buero.local;;jürgen\n",
                 "Büro  ->  jürgen@buero.local:"},
        // Typed where the cursor shows after double-width text, not at the field's end.
        SaveCase{"WideCharacters", kOld, {"名前", kTab, "h.example", kShiftTab, "X"}, "名前X;h.example;;;\n",
                 "名前X  ->  @h.example:"},
        // Enter in a field that still holds its edits.
        SaveCase{"EnterInTheNameField", kOld, {kTab, "gw", kUp, "web"}, "web;gw;;;\n", "web  ->  @gw:"},
        SaveCase{"NewFile", std::nullopt, {"web", kTab, "gw"}, "web;gw;;;\n", "web  ->  @gw:"},
        SaveCase{"EmptyFile", "", {"web", kTab, "gw"}, "web;gw;;;\n", "web  ->  @gw:"},
        SaveCase{"FileWithoutFinalLf", "old;old.example;22;me", {"web", kTab, "gw"}, "web;gw;;;\n",
                 "web  ->  @gw:"}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// What Enter refuses: the dialog stays with all that was typed, the file as it was.

enum class UserFile { Regular, EmptyArgument, Folder, FolderMissing };

struct RefuseCase {
    std::string name;
    Presses keys;  // Enter follows
    AddHostView view;
    UserFile file = UserFile::Regular;
};

class Refused : public AddHost, public ::testing::WithParamInterface<RefuseCase> {};

TEST_P(Refused, KeepsTheDialogAndTheFile)
{
    const RefuseCase& c = GetParam();
    std::string path = userHosts_;
    switch (c.file) {
    case UserFile::Regular:
        Write(userHosts_, kOld);
        userLines_ = {kOldLine};
        break;
    case UserFile::EmptyArgument:
        path = "";
        break;
    case UserFile::Folder:
        std::filesystem::create_directory(userHosts_);
        break;
    case UserFile::FolderMissing:
        path = dir_ / "none/user-hosts";
        break;
    }
    // A user host file that cannot be read is named; one not made yet is not.
    const std::string label = c.file == UserFile::Folder ? "Cannot read " + userHosts_ + ": Is a directory" : "Ready";
    Terminal& t = OpenForm(24, 80, {hosts_, path, GW_SOURCE_DIR "/examples/help"}, label);
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({}), "the empty form"));
    Send(t, c.keys);
    t.Enter();
    ASSERT_TRUE(t.WaitFor(ShowsAddHost(c.view), "the form with \"" + c.view.label + "\""));
    EXPECT_TRUE(t.Holds(ShowsAddHost(c.view), "the form with \"" + c.view.label + "\"", 250ms));

    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor(Shows({MenuLines(), 0, 0, label}), "the host menu as before"));
    ExpectQuits(t);
    switch (c.file) {
    case UserFile::Regular:
        EXPECT_EQ(ReadFile(userHosts_), kOld);
        break;
    case UserFile::Folder:
        EXPECT_TRUE(std::filesystem::is_empty(userHosts_));
        break;
    case UserFile::FolderMissing:
        EXPECT_FALSE(std::filesystem::exists(dir_ / "none"));
        break;
    case UserFile::EmptyArgument:
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Input, Refused,
    ::testing::Values(
        RefuseCase{"EmptyHost", {"web", kTab, kTab, "22"}, {{"web", "", "22"}, 2, -1, "Host is empty"}},
        RefuseCase{"BlankHost", {"web", kTab, "   "}, {{"web"}, 1, 3, "Host is empty"}},
        RefuseCase{"NameStartsWithHash", {"#web", kTab, "gw"}, {{"#web", "gw"}, 1, -1, "Name cannot start with #"}},
        RefuseCase{"HashAfterBlanks", {"  #web", kTab, "gw"}, {{"  #web", "gw"}, 1, -1, "Name cannot start with #"}},
        RefuseCase{"SemicolonInTheName", {"a;b", kTab, "gw"}, {{"a;b", "gw"}, 1, -1, "No ; in a field"}},
        RefuseCase{"SemicolonInTheHost", {kTab, "gw;x"}, {{"", "gw;x"}, 1, -1, "No ; in a field"}},
        RefuseCase{"SemicolonInThePort", {kTab, "gw", kTab, "2;2"}, {{"", "gw", "2;2"}, 2, -1, "No ; in a field"}},
        RefuseCase{"SemicolonInTheUser", {kTab, "gw", kUp, kUp, kUp, ";"}, {{"", "gw", "", ";"}, 3, -1, "No ; in a field"}},
        RefuseCase{"PortZero", {kTab, "gw", kTab, "0"}, {{"", "gw", "0"}, 2, -1, "Port must be 1 to 65535"}},
        RefuseCase{"PortTooHigh", {kTab, "gw", kTab, "65536"}, {{"", "gw", "65536"}, 2, -1, "Port must be 1 to 65535"}},
        RefuseCase{"PortNotANumber", {kTab, "gw", kTab, "22a"}, {{"", "gw", "22a"}, 2, -1, "Port must be 1 to 65535"}},
        RefuseCase{"PortNegative", {kTab, "gw", kTab, "-1"}, {{"", "gw", "-1"}, 2, -1, "Port must be 1 to 65535"}},
        RefuseCase{"PortOfTwoWords", {kTab, "gw", kTab, "2 2"}, {{"", "gw", "2 2"}, 2, -1, "Port must be 1 to 65535"}},
        RefuseCase{"PathIsAFolder", {"web", kTab, "gw"}, {{"web", "gw"}, 1, -1, "Not saved: Is a directory"},
                   UserFile::Folder},
        RefuseCase{"FolderMissing", {"web", kTab, "gw"},
                   {{"web", "gw"}, 1, -1, "Not saved: No such file or directory"}, UserFile::FolderMissing}),
    [](const auto& info) { return info.param.name; });

// Without a user host file there is nowhere to add to: a says so at once,
// before anything is typed.
TEST_F(AddHost, NoUserHostFileSaysSoAtOnce)
{
    Terminal& t = OpenForm(24, 80, {hosts_, "", GW_SOURCE_DIR "/examples/help"});
    ASSERT_TRUE(t.WaitFor(Shows({MenuLines(), 0, 0, "No user host file"}), "the menu saying so"));
    t.Type("j");
    ASSERT_TRUE(t.WaitFor(Shows({MenuLines(), 1}), "the menu as ever"));
    ExpectQuits(t);
}

// A refusal leaves the input to be put right, and then Enter stores it.
TEST_F(AddHost, RefusedThenCorrected)
{
    Write(userHosts_, kOld);
    userLines_ = {kOldLine};
    Terminal& t = OpenForm();
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({}), "the empty form"));
    Send(t, {"web", kTab, "gw", kTab, "0", kEnter});
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"web", "gw", "0"}, 2, -1, "Port must be 1 to 65535"}), "the refusal"));
    Send(t, {kBackspace, "7000"});
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"web", "gw", "7000"}, 2}), "the port put right"));
    t.Enter();
    userLines_.push_back("web  ->  @gw:7000");
    ASSERT_TRUE(t.WaitFor(ShowsCurrent(MenuLines(), int(MenuLines().size()) - 1, "Saved"), "the host menu with the new host, saying so"));
    EXPECT_EQ(ReadFile(userHosts_), kOld + "web;gw;7000;;\n");
    ExpectQuits(t);
}

// Options among the paths are options: the user host file is the second
// path, and no file is made under an option's name.
TEST_F(AddHost, OptionsBetweenAndAfterThePaths)
{
    Write(hosts_, kTwoHosts);
    Write(userHosts_, kOld);
    userLines_ = {kOldLine};
    StartOptions options;
    // Started in the test's folder, where a path taken from an option would land.
    Terminal& t = Launch(24, 80, {hosts_, "--recent", userHosts_, GW_SOURCE_DIR "/examples/help", "--no-history"},
                         options, {"sh", "-c", "cd " + ShellQuote(dir_.path()) + " && exec \"$0\" \"$@\""});
    // Without a history, --recent has nothing to put first.
    ASSERT_TRUE(t.WaitFor(Shows({MenuLines(), 0, 0, "Ready"}), "the menu of both files, in the files' order"));
    t.Type("a");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({}), "the empty form"));
    Send(t, {"web", kTab, "gw"});
    t.Enter();
    userLines_.push_back("web  ->  @gw:");
    ASSERT_TRUE(t.WaitFor(ShowsCurrent(MenuLines(), int(MenuLines().size()) - 1, "Saved"), "the menu with the new host"));
    EXPECT_EQ(ReadFile(userHosts_), kOld + "web;gw;;;\n");
    ExpectQuits(t);
    for (const char* name : {"--recent", "--no-history"})
        EXPECT_FALSE(std::filesystem::exists(dir_ / name)) << name;
}

// Esc stores nothing, not even a missing newline, and the next form is empty.
TEST_F(AddHost, EscLeavesWithoutSaving)
{
    const std::string before = "old;old.example;22;me";
    Write(userHosts_, before);
    userLines_ = {kOldLine};
    Terminal& t = OpenForm();
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({}), "the empty form"));
    Send(t, {"web", kTab, "gw.example", kTab, "22", kTab, "ops"});
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"web", "gw.example", "22", "ops"}, 3}), "the typed host"));
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor(Shows({MenuLines()}), "the host menu as before"));
    EXPECT_EQ(ReadFile(userHosts_), before);
    t.Type("a");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({}), "an empty form again"));
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor(Shows({MenuLines()}), "the host menu"));
    ExpectQuits(t);
    EXPECT_EQ(ReadFile(userHosts_), before);
}

// ---------------------------------------------------------------------------
// A new terminal size keeps what was typed, the field being typed in too.

class FormResized : public AddHost, public ::testing::WithParamInterface<Size> {};

TEST_P(FormResized, KeepsTheTextAndTheField)
{
    Terminal& t = OpenForm();
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({}), "the empty form"));
    Send(t, {"web", kTab, "gw.example", kTab, "22", kTab, "ops", kUp});
    Send(t, {kLeft, "0"});  // the Port field holds "202", uncommitted
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"web", "gw.example", "202", "ops"}, 2, 2}), "the typed host"));

    t.Resize(GetParam().rows, GetParam().cols);
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"web", "gw.example", "202", "ops"}, 2}), "the form at the new size"));
    EXPECT_EQ(Count(t, "┌"), 1) << t.Report();
    // The next key goes on after the text rather than replacing it.
    t.Type("2");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"web", "gw.example", "2022", "ops"}, 2}), "the port typed on"));
    t.Enter();
    userLines_ = {"web  ->  ops@gw.example:2022"};
    ASSERT_TRUE(t.WaitFor(ShowsCurrent(MenuLines(), int(MenuLines().size()) - 1, "Saved"), "the host menu with the new host, saying so"));
    EXPECT_EQ(ReadFile(userHosts_), "web;gw.example;2022;ops\n");
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FormResized,
                         ::testing::Values(Size{30, 100}, Size{50, 200}, Size{9, 64}),
                         [](const auto& info) { return SizeName(info.param); });

// Too small for the form: the labels alone, or on a terminal too small for
// the frame as well, the notice; Esc still leaves, and growing brings the
// form back with what was typed.
struct SmallCase {
    int rows;
    int cols;
    bool labels;  // the frame fits
};

class FormTooSmall : public AddHost, public ::testing::WithParamInterface<SmallCase> {};

TEST_P(FormTooSmall, ShowsTheLabelsAndRecovers)
{
    const auto [rows, cols, labels] = GetParam();
    auto small = [&](const Terminal& term) {
        return labels ? LabelsWithoutFields(term) : !term.Contains("Name:") && !term.Contains("]Exit");
    };
    Terminal& t = OpenForm();
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({}), "the empty form"));
    Send(t, {"web", kTab, "gw"});
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"web", "gw"}, 1}), "the typed text"));

    t.Resize(rows, cols);
    ASSERT_TRUE(t.WaitFor(small, "the dialog without its form"));
    t.Type("x");
    t.Key(VTERM_KEY_BACKSPACE);
    t.Enter();
    ASSERT_TRUE(t.WaitFor(small, "the dialog without its form after keys"));
    t.Resize(24, 80);
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"web", "gw"}, -1}), "the form with the typed text"));
    EXPECT_TRUE(ShowsAddHost({{"web", "gw"}, 1})(t)) << "the cursor after the text of Host\n" << t.Report();

    t.Resize(rows, cols);
    ASSERT_TRUE(t.WaitFor(small, "the dialog without its form again"));
    // Where the frame fits, so does the host menu; where it does not, the
    // host menu's notice is drawn anew, which no key does on the dialog.
    const size_t before = t.Transcript().size();
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor(
        [&](const Terminal& term) {
            return labels ? Shows({MenuLines()})(term) : term.Transcript().size() > before && small(term);
        },
        "the host menu after Esc"));
    t.Resize(24, 80);
    ASSERT_TRUE(t.WaitFor(Shows({MenuLines()}), "the host menu at 80x24"));
    ExpectQuits(t);
    EXPECT_FALSE(std::filesystem::exists(userHosts_));
}

INSTANTIATE_TEST_SUITE_P(Sizes, FormTooSmall,
                         ::testing::Values(SmallCase{8, 80, true}, SmallCase{24, 63, true},
                                           SmallCase{1, 1, false}),
                         [](const auto& info) { return SizeName({info.param.rows, info.param.cols}); });

// ---------------------------------------------------------------------------
// With the list full, a host the add-host dialog saves cannot show: the
// menu says so.

TEST_F(AddHost, SavedIntoAFullList)
{
    const int n = 10010;
    std::string file;
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) {
        const std::string s = std::to_string(i);
        file += "h" + s + ";10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256) + ";22;u\n";
        lines.push_back(MenuLine("h" + s, "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256), "22", "u"));
    }
    Write(hosts_, file);
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({lines}), "the full menu"));
    t.Type("a");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({}), "the add-host dialog"));
    Send(t, {"extra", kTab, "extra.example"});
    t.Enter();
    ASSERT_TRUE(t.WaitFor(Shows({lines, 0, 0, "Saved; list full"}), "the full menu, saying so"));
    EXPECT_EQ(ReadFile(userHosts_), "extra;extra.example;;;\n");
    t.Key(VTERM_KEY_END);
    ASSERT_TRUE(t.WaitFor(Shows({lines, n - 1, n - 17}), "the last host, not the new one"));
    // Each pass says what the list leaves out.
    Write(userHosts_, "extra;extra.example;;;\nmore;more.example;;;\n");
    t.Type("r");
    ASSERT_TRUE(t.WaitFor(Shows({lines, n - 1, n - 17, "List full: 2 hosts left out"}),
                          "the menu on the same host, saying what is left out"));
    ExpectQuits(t);
}

// ---------------------------------------------------------------------------
// In the add-host dialog, keys that are not text change no field.

struct KeyCase {
    std::string name;
    Presses keys;
};

class FormKeysThatAreNoText : public AddHost, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(FormKeysThatAreNoText, LeaveTheFieldAsItWas)
{
    Terminal& t = OpenForm();
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({}), "the add-host dialog"));
    Send(t, {"web-server-one", kLeft});
    Send(t, GetParam().keys);
    // A key that does type proves the others reached the dialog.
    t.Type("!");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"web-server-on!e"}, 0, 14}), "the name with one more letter"));
    Send(t, {kBackspace, kTab, "gw"});
    t.Enter();
    userLines_ = {MenuLine("web-server-one", "gw", "", "")};
    ASSERT_TRUE(t.WaitFor(ShowsCurrent(MenuLines(), int(MenuLines().size()) - 1, "Saved"), "the host menu with the new host current"));
    EXPECT_EQ(ReadFile(userHosts_), "web-server-one;gw;;;\n");
    ExpectQuits(t);
}

const Press kCtrlLeft{VTERM_KEY_LEFT, VTERM_MOD_CTRL}, kAltLeft{VTERM_KEY_LEFT, VTERM_MOD_ALT},
    kAltBackspace{VTERM_KEY_BACKSPACE, VTERM_MOD_ALT};

INSTANTIATE_TEST_SUITE_P(
    Keys, FormKeysThatAreNoText,
    ::testing::Values(KeyCase{"CtrlLeft", {kCtrlLeft}}, KeyCase{"AltLeft", {kAltLeft}},
                      KeyCase{"AltBackspace", {kAltBackspace}}, KeyCase{"AltLetter", {"\x1bx"}},
                      KeyCase{"ControlCharacters", {"\x01\x02\x05\x0b\x0c\x15\x17"}}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Editing at the start of a field, and Home and End.

struct EditCase {
    std::string name;
    Presses keys;
    AddHostView view;
};

class FieldStart : public AddHost, public ::testing::WithParamInterface<EditCase> {};

TEST_P(FieldStart, Edits)
{
    Terminal& t = OpenForm();
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({}), "the add-host dialog"));
    Send(t, GetParam().keys);
    ASSERT_TRUE(t.WaitFor(ShowsAddHost(GetParam().view), "the fields after the keys"));
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu"));
    ExpectQuits(t);
    EXPECT_FALSE(std::filesystem::exists(userHosts_));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FieldStart,
    ::testing::Values(
        EditCase{"BackspaceAtTheStartStaysInTheField", {"web", kTab, "gw", kHome, kBackspace}, {{"web", "gw"}, 1, 0}},
        EditCase{"BackspaceAtTheStartOfTheFirstField", {"web", kHome, kBackspace, kBackspace}, {{"web"}, 0, 0}},
        EditCase{"TypingAtTheStartInserts", {kTab, kTab, "222", kHome, kBackspace, "1"}, {{"", "", "1222"}, 2, 1}},
        EditCase{"HomeThenEnd", {"web", kHome, "x", kEnd, "s"}, {{"xwebs"}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
