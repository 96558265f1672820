// The form keeps what is typed: a field can be emptied from its end, takes
// text longer than its columns and scrolls within them, and refuses only
// what a host line cannot hold, saying so.
#include "dialogs.h"

using namespace gwterm;

namespace {

const std::string kAws = "ec2-203-0-113-25.eu-west-1.compute.amazonaws.com";

class FormFields : public Launcher {
protected:
    // The menu over the shared two hosts and the user's lines.
    Terminal& Open(const std::string& mine, int rows = 24, int cols = 80)
    {
        Write(hosts_, kTwoHosts);
        Write(userHosts_, mine);
        Terminal& t = Launch(rows, cols);
        EXPECT_TRUE(t.WaitForText("| Ready |")) << t.Report();
        return t;
    }
};

// The text a field shows on the screen and where the cursor stands, by the
// cells from the field's first column.
struct FieldView {
    int field;
    std::string shown;
    int cursor; // -1: the cursor is not in this field
};

std::function<bool(const Terminal&)> FieldShows(FieldView v, const std::string& label)
{
    return [v, label](const Terminal& t) {
        if (!DialogFrameShown(t, kAddHostHint, label))
            return false;
        const Window w = DialogBounds(t.rows(), t.cols());
        const int row = w.top + 1 + v.field;
        if (Trim(t.Text(row, w.left + 9, kFormWidths[size_t(v.field)])) != v.shown)
            return false;
        if (v.cursor < 0)
            return true;
        return t.CursorVisible() && t.Cursor().row == row && t.Cursor().col == w.left + 9 + v.cursor;
    };
}

// A full Port field: the cursor comes after its last digit, so that
// Backspace takes them all; what is typed then is the whole port.
struct PortCase {
    std::string name;
    Presses keys; // after Tab, Tab into the port of 22022
    std::string line;
};

class PortField : public FormFields, public ::testing::WithParamInterface<PortCase> {};

TEST_P(PortField, EditedFromItsEnd)
{
    Terminal& t = Open("mine;m.example;22022;me\n");
    t.Key(VTERM_KEY_END);
    t.Type("e");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"mine", "m.example", "22022", "me"}, 0, -1, "Edit host"}), "the form"));
    Send(t, {kTab, kTab});
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"mine", "m.example", "22022", "me"}, 2, 5, "Edit host"}),
                          "the cursor after the port's last digit"));
    Send(t, GetParam().keys);
    t.Enter();
    ASSERT_TRUE(t.WaitForText("| Saved |")) << t.Report();
    EXPECT_EQ(ReadFile(userHosts_), GetParam().line);
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PortField,
    ::testing::Values(PortCase{"ClearedAndRetyped", Times(kBackspace, 5, {"2222"}), "mine;m.example;2222;me\n"},
                      PortCase{"Cleared", Times(kBackspace, 5), "mine;m.example;;me\n"},
                      PortCase{"EndThenCleared", {kHome, kEnd, kBackspace, kBackspace, kBackspace, kBackspace,
                                                  kBackspace, "22"},
                               "mine;m.example;22;me\n"},
                      PortCase{"LastDigitReplaced", {kBackspace, "3"}, "mine;m.example;22023;me\n"}),
    [](const auto& info) { return info.param.name; });

// A host longer than its field, typed or pasted, is stored whole; the form
// shows the end being typed, and the start again once the field is left.
TEST_F(FormFields, ALongHostIsStoredWholeAndCanBeEdited)
{
    Terminal& t = Open("");
    t.Type("a");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({}), "the empty form"));
    Send(t, {"aws1", kTab, kAws});
    // 49 characters in 40 columns: the last 39 and the cursor after them.
    ASSERT_TRUE(t.WaitFor(FieldShows({1, kAws.substr(kAws.size() - 39), 39}, "Add host"), "the host's end"));
    t.Key(VTERM_KEY_TAB);
    ASSERT_TRUE(t.WaitFor(FieldShows({1, kAws.substr(0, 40), -1}, "Add host"), "the host's start once left"));
    t.Enter();
    const std::vector<std::string> lines = {kTwoHostLines[0], kTwoHostLines[1], "aws1  ->  @" + kAws + ":"};
    ASSERT_TRUE(t.WaitFor(Shows({lines, 2, 0, "Saved"}), "the menu with the host, current"));
    EXPECT_EQ(ReadFile(userHosts_), "aws1;" + kAws + ";;;\n");

    // e opens it, and End in the host goes after its last character.
    t.Key(VTERM_KEY_END);
    t.Type("e");
    ASSERT_TRUE(t.WaitFor(FieldShows({1, kAws.substr(0, 40), -1}, "Edit host"), "the form over the host"));
    Send(t, {kTab, kHome, kEnd, "x"});
    ASSERT_TRUE(t.WaitFor(FieldShows({1, kAws.substr(kAws.size() - 38) + "x", 39}, "Edit host"),
                          "x typed after the host's end"));
    Send(t, {kBackspace, kEnter});
    ASSERT_TRUE(t.WaitFor(Shows({lines, 2, 0, "Saved"}), "the menu, the host edited current"));
    EXPECT_EQ(ReadFile(userHosts_), "aws1;" + kAws + ";;;\n");
    ExpectQuits(t);
}

// The fields together hold what a host line can, 254 bytes: the character
// that would make the line longer is refused, saying why, and what fits is
// stored and read back whole.
TEST_F(FormFields, WhatTheLineCannotHoldIsRefused)
{
    Terminal& t = Open("");
    t.Type("a");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({}), "the empty form"));
    // name;host;;; with the empty port and user: 4 bytes besides the two.
    const std::string name(200, 'n');
    const std::string host(50, 'h');
    Send(t, {name, kTab, host});
    ASSERT_TRUE(t.WaitFor(FieldShows({1, host.substr(11), 39}, "Add host"), "the line full"));
    // The euro sign takes three bytes of the line: none of it goes in.
    t.Type("h\xe2\x82\xac");
    ASSERT_TRUE(t.WaitFor(FieldShows({1, host.substr(11), 39}, "Too long: a host line holds 254 bytes"),
                          "the refusal"));
    t.Enter();
    ASSERT_TRUE(t.WaitForText("| Saved |")) << t.Report();
    const std::string line = name + ";" + host + ";;;";
    EXPECT_EQ(line.size(), 254u);
    EXPECT_EQ(ReadFile(userHosts_), line + "\n");
    // Read back as a host, not skipped.
    t.Key(VTERM_KEY_END);
    t.Type("e");
    ASSERT_TRUE(t.WaitFor(FieldShows({0, name.substr(0, 39), 39}, "Edit host"), "the stored host in the form"));
    // The user is a field of its own now: one byte of the line is free.
    Send(t, {kUp, kUp, "u"});
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{name.substr(0, 40), host.substr(0, 40), "", "u"}, 3, -1, "Edit host"}),
                          "a user of one character"));
    t.Type("v");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{name.substr(0, 40), host.substr(0, 40), "", "u"}, 3, -1,
                                        "Too long: a host line holds 254 bytes"}),
                          "a second refused"));
    t.Enter();
    ASSERT_TRUE(t.WaitForText("| Saved |")) << t.Report();
    EXPECT_EQ(ReadFile(userHosts_), name + ";" + host + ";;u\n");
    ExpectQuits(t);
}

// Where the terminal marks pastes, a paste is taken whole or not at all; a
// line end after it, as a copied line brings, is no part of it.
TEST_F(FormFields, APasteIsTakenWholeOrNotAtAll)
{
    Terminal& t = Open("");
    t.Type("a");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({}), "the empty form"));
    Send(t, {"aws1", kTab});
    t.Driver().Paste(std::string(300, 'x'));
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"aws1"}, 1, -1, "Too long: a host line holds 254 bytes"}),
                          "a paste too long for the line refused, none of it typed"));
    t.Driver().Paste("a\nb");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({{"aws1"}, 1, -1, "Not pasted: one line of text only"}),
                          "two lines refused"));
    t.Driver().Paste(kAws + "\n");
    ASSERT_TRUE(t.WaitFor(FieldShows({1, kAws.substr(kAws.size() - 39), 39}, "Add host"), "the host pasted whole"));
    t.Enter();
    ASSERT_TRUE(t.WaitForText("| Saved |")) << t.Report();
    EXPECT_EQ(ReadFile(userHosts_), "aws1;" + kAws + ";;;\n");
    // The terminal marks pastes for the form alone.
    const std::string& out = t.Transcript();
    EXPECT_LT(out.find("\x1b[?2004h"), out.rfind("\x1b[?2004l"));
    ExpectQuits(t);
}

// Every refusal of the form fits its label in the narrowest window that
// shows the form, 64 columns.
struct LabelCase {
    std::string name;
    Presses keys;
    std::string label;
};

class RefusalLabel : public FormFields, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(RefusalLabel, FitsTheNarrowestForm)
{
    Terminal& t = Open("", 24, 64);
    t.Type("a");
    ASSERT_TRUE(t.WaitFor(ShowsAddHost({}), "the form at 64 columns"));
    Send(t, GetParam().keys);
    ASSERT_TRUE(t.WaitFor(
        [&](const Terminal& term) { return DialogFrameShown(term, kAddHostHint, GetParam().label); },
        "the whole refusal in the label"));
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitForText("| Ready |")) << t.Report();
    ExpectQuits(t);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalLabel,
    ::testing::Values(LabelCase{"TooLong", {std::string(248, 'n'), kTab, "hhh"}, "Too long: a host line holds 254 bytes"},
                      LabelCase{"NameAsLongHost", {kTab, std::string(140, 'h'), kEnter}, "Entry too long"},
                      LabelCase{"Port", {kTab, "gw", kTab, "99999", kEnter}, "Port must be 1 to 65535"},
                      LabelCase{"Hash", {"#x", kTab, "gw", kEnter}, "Name cannot start with #"}),
    [](const auto& info) { return info.param.name; });

} // namespace
