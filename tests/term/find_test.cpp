// The find line that / opens in the host menu, and the movement keys.
#include "dialogs.h"

using namespace gwterm;

namespace {

// Runs the host menu in an emulated terminal and checks which hosts typed text leaves, how the
// movement keys change the page, and which ssh command Enter starts. A Host holds three forms of
// one entry: line is written to the hosts file, shown is compared with the screen, and argv with
// the recorded client run. The find tests start from OpenFind, which leaves an empty find line,
// then send keys and wait until ShowsFind matches. MenuKeys moves in the plain menu instead. Each
// test ends in ExpectConnected or ExpectQuits, so the program is always asked to leave.
struct Host {
    std::string line;  // in the host file
    std::string shown;  // in the menu
    std::vector<std::string> argv;
};

// The index of a host here is its number in the menu and in the found lists below, so inserting or
// reordering entries shifts those numbers. Adding one even at the end changes the literal "1 of
// 11" in LayoutAt80x24. An empty port leaves a bare colon in the menu and no -p in argv (router);
// an empty user leaves a bare @ and no -l (nas).
const std::vector<Host> kHosts = {
    {"web-prod-1;web1.example;22;deploy", "web-prod-1  ->  deploy@web1.example:22",
     {"ssh", "web1.example", "-p", "22", "-l", "deploy"}},
    {"web-test;web2.example;22;deploy", "web-test  ->  deploy@web2.example:22",
     {"ssh", "web2.example", "-p", "22", "-l", "deploy"}},
    {"prod-web;pw.example;2222;ops", "prod-web  ->  ops@pw.example:2222",
     {"ssh", "pw.example", "-p", "2222", "-l", "ops"}},
    {"db-prod;db.example;5432;postgres", "db-prod  ->  postgres@db.example:5432",
     {"ssh", "db.example", "-p", "5432", "-l", "postgres"}},
    {"qa-db;qa.example;22;quinn", "qa-db  ->  quinn@qa.example:22",
     {"ssh", "qa.example", "-p", "22", "-l", "quinn"}},
    {"jk-hr;hr.example;22;kim", "jk-hr  ->  kim@hr.example:22", {"ssh", "hr.example", "-p", "22", "-l", "kim"}},
    {"router;192.168.1.1;;admin", "router  ->  admin@192.168.1.1:", {"ssh", "192.168.1.1", "-l", "admin"}},
    {"nas;nas.local;22;;", "nas  ->  @nas.local:22", {"ssh", "nas.local", "-p", "22"}},
    {"Mail-Relay;mx.example;25;postmaster", "Mail-Relay  ->  postmaster@mx.example:25",
     {"ssh", "mx.example", "-p", "25", "-l", "postmaster"}},
    {"build;ci.example;22;jenkins", "build  ->  jenkins@ci.example:22",
     {"ssh", "ci.example", "-p", "22", "-l", "jenkins"}},
    {"backup;bk.example;22;root", "backup  ->  root@bk.example:22", {"ssh", "bk.example", "-p", "22", "-l", "root"}},
};

// One line per host, each ended by a newline, in vector order; that order is what gives the hosts
// their numbers.
std::string HostFile(const std::vector<Host>& hosts)
{
    std::string file;
    for (const auto& h : hosts)
        file += h.line + "\n";
    return file;
}

std::vector<std::string> MenuLines(const std::vector<Host>& hosts)
{
    std::vector<std::string> lines;
    for (const auto& h : hosts)
        lines.push_back(h.shown);
    return lines;
}

std::vector<Host> Numbered(int n)
{
    std::vector<Host> hosts;
    for (int i = 0; i < n; ++i) {
        const std::string s = std::to_string(i), tag = i % 2 ? "odd" : "even";
        hosts.push_back({"host-" + s + ";10.0.0." + s + ";22;" + tag, "host-" + s + "  ->  " + tag + "@10.0.0." + s + ":22",
                         {"ssh", "10.0.0." + s, "-p", "22", "-l", tag}});
    }
    return hosts;
}

// The numbers that the text "even" must find among Numbered(n): n itself is excluded, so Evens(60)
// is 0, 2, up to 58, which makes 30.
std::vector<int> Evens(int n)
{
    std::vector<int> out;
    for (int i = 0; i < n; i += 2)
        out.push_back(i);
    return out;
}

// The host menu with the find line open on the row under the top border:
// the hosts found keep their numbers and their order.
struct FindView {
    std::vector<std::string> lines;  // every host's menu line
    std::vector<int> found;          // the hosts listed, by number
    std::string text;                // as typed
    int current = 0;                 // place in found
    int top = 0;                     // place in found of the page's first row
};

// Builds a condition for WaitFor from the expected view. The view is captured by value because the
// condition is used after this call has returned. Bounds are worked out from the terminal's size
// at each check, so the same view can be expected before and after a resize.
std::function<bool(const Terminal&)> ShowsFind(FindView v)
{
    return [v](const Terminal& t) {
        if (!FindFrameShown(t, v.found.size(), v.lines.size()))
            return false;
        const Window w = Bounds(t.rows(), t.cols());
        // The find line takes the first row inside the frame, one below the top border, and the
        // hosts found start under it.
        const int row = w.top + 1;
        // The prompt fills seven cells after the left border, so the text starts at left + 8, and
        // its field is the width less two borders and the prompt, hence 9. Both sides are trimmed
        // because blanks typed at the end look the same as empty cells.
        if (t.Text(row, w.left + 1, 7) != " Find: " || Trim(t.Text(row, w.left + 8, w.width - 9)) != Trim(v.text))
            return false;
        if (!FoundRowsShown(t, w, v.lines, v.found, v.top, v.current))
            return false;
        // The cursor shows what trimming hides: its column counts the untrimmed text, so a
        // trailing blank that was lost would put it one cell too far left. It counts characters,
        // not bytes: "ünï" moves it by 3 although it takes 5 bytes in UTF-8.
        const Pos cur = t.Cursor();
        return Blank(t.Text(w.bottom() - 1, w.left + 1, w.width - 2)) && t.CursorVisible() && cur.row == row &&
               cur.col == w.left + 8 + int(Utf8Chars(v.text).size());
    };
}

// The found list when nothing is ruled out: 0 to n - 1 in order, as an empty find text must give.
std::vector<int> All(size_t n)
{
    std::vector<int> out;
    for (int i = 0; i < int(n); ++i)
        out.push_back(i);
    return out;
}

class Find : public Launcher {
protected:
    // Writes the hosts file before launching, then waits for the menu before typing /, so that the
    // key reaches the menu and not a program still starting. The checks are EXPECT and not ASSERT
    // because a fatal gtest assertion can't be used in a function that returns a value.
    Terminal& OpenFind(const std::vector<Host>& hosts, int rows = 24, int cols = 80)
    {
        hostList_ = hosts;
        Write(hosts_, HostFile(hosts));
        Terminal& t = Launch(rows, cols);
        EXPECT_TRUE(t.WaitFor(Shows({MenuLines(hosts)}), "the host menu"));
        t.Type("/");
        EXPECT_TRUE(t.WaitFor(ShowsFind({MenuLines(hosts), All(hosts.size()), ""}), "the empty find line"));
        return t;
    }

    // Enter has run the client on host and the fresh menu is back, find line closed.
    void ExpectConnected(Terminal& t, int host)
    {
        ASSERT_TRUE(t.WaitFor(
            AfterRuns(1, ShowsCurrent(MenuLines(hostList_), host)),
            "the menu back after the client, the host still current"));
        EXPECT_EQ(ssh_.Runs()[0], hostList_[size_t(host)].argv);
        ExpectQuits(t);
    }

    std::vector<Host> hostList_;
};

// ---------------------------------------------------------------------------

TEST_F(Find, LayoutAt80x24)
{
    Terminal& t = OpenFind(kHosts);
    t.Type("nas");
    ASSERT_TRUE(t.WaitFor(ShowsFind({MenuLines(kHosts), {7}, "nas"}), "one host found"));
    // Fixed positions, written out rather than derived from the bounds rule.
    EXPECT_EQ(t.Text(3, 5, 10), " Find: nas");
    EXPECT_EQ(t.Cursor().row, 3);
    EXPECT_EQ(t.Cursor().col, 15);
    EXPECT_TRUE(t.CursorVisible());
    EXPECT_EQ(t.Text(4, 5, 6), " * 7: ");
    EXPECT_TRUE(t.At(4, 8).reverse);
    EXPECT_EQ(t.Text(22, 61, 14), "| 1 of 11 |───");
    // The hint bar shows the find line's own keys.
    EXPECT_EQ(t.Text(22, 8, int(kFindHint.size())), kFindHint);

    t.Type("x");
    ASSERT_TRUE(t.WaitFor(ShowsFind({MenuLines(kHosts), {}, "nasx"}), "no host found"));
    EXPECT_EQ(t.Text(22, 60, 15), "| No match |───");
    t.Key(VTERM_KEY_BACKSPACE);
    ASSERT_TRUE(t.WaitFor(ShowsFind({MenuLines(kHosts), {7}, "nas"}), "the host found again"));
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor(Shows({MenuLines(kHosts), 7}), "all hosts, the one found current"));
    ExpectQuits(t);
}

// ---------------------------------------------------------------------------
// Which hosts a text leaves, and Enter on the first of them.

// Hosts whose letters are not all ASCII: find folds their case too, by the
// locale's rules, even where a letter's folded form is shorter.
const std::vector<Host> kAccented = {
    {"Ünïcødé;uni.example;22;ops", "Ünïcødé  ->  ops@uni.example:22", {"ssh", "uni.example", "-p", "22", "-l", "ops"}},
    {"Büro;buero.local;22;JÜRGEN", "Büro  ->  JÜRGEN@buero.local:22",
     {"ssh", "buero.local", "-p", "22", "-l", "JÜRGEN"}},
    {"İzmir;10.0.0.9;22;ops", "İzmir  ->  ops@10.0.0.9:22", {"ssh", "10.0.0.9", "-p", "22", "-l", "ops"}},
    {"web;web.example;22;ops", "web  ->  ops@web.example:22", {"ssh", "web.example", "-p", "22", "-l", "ops"}},
};

struct NarrowCase {
    // Becomes the last part of the gtest name, so it must be unique in the suite and hold only
    // letters, digits and underscores; that is why the text "jk-hr" is named JKHAndR.
    std::string name;
    std::string text;
    // Host numbers in menu order. The first is the one Enter connects to, as no movement key is
    // pressed; an empty list selects the no-match path of the test.
    std::vector<int> found;
    // Points at a list with static storage, so it stays valid however often gtest copies the case.
    // A list local to a function would not do.
    const std::vector<Host>* hosts = &kHosts;
};

class Narrowing : public Find, public ::testing::WithParamInterface<NarrowCase> {};

TEST_P(Narrowing, ListsTheHostsThatHoldEveryWord)
{
    const NarrowCase& c = GetParam();
    const std::vector<Host>& hosts = *c.hosts;
    Terminal& t = OpenFind(hosts);
    t.Type(c.text);
    ASSERT_TRUE(t.WaitFor(ShowsFind({MenuLines(hosts), c.found, c.text}), "the hosts found"));
    // Pressed in both cases: with hosts found it connects to the first, with none it must do
    // nothing.
    t.Enter();
    if (!c.found.empty()) {
        ExpectConnected(t, c.found[0]);
        return;
    }
    // Nothing to connect to: Enter leaves the find line as it was, Esc
    // closes it and the menu works as before.
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor(Shows({MenuLines(hosts)}), "all hosts again"));
    // Checked only once the full menu is back: Esc was sent after Enter, so by now Enter has been
    // handled and a client it had started would show up here.
    EXPECT_TRUE(ssh_.Runs().empty());
    t.Enter();
    ExpectConnected(t, 0);
}

// Words are split at blanks and each must occur, in any order and case: "web prod" finds 0 and 2
// but not 1, which lacks "prod". The match covers the text as the menu shows it, since
// "deploy@web2" and ":2222" do not occur in the file's semicolon form. "b u" finds 4, 9 and 10, so
// one-digit and two-digit numbers stand in one list.
INSTANTIATE_TEST_SUITE_P(
    Texts, Narrowing,
    ::testing::Values(NarrowCase{"Nothing", "", All(kHosts.size())},
                      NarrowCase{"OneWord", "web", {0, 1, 2}},
                      NarrowCase{"EveryWordInAnyOrder", "web prod", {0, 2}},
                      NarrowCase{"CaseIgnored", "PROD Web", {0, 2}},
                      NarrowCase{"UpperCaseInTheLine", "mail-relay", {8}},
                      NarrowCase{"BlanksAround", "  prod   db ", {3}},
                      NarrowCase{"UserAndHost", "deploy@web2", {1}},
                      NarrowCase{"Port", ":2222", {2}},
                      NarrowCase{"QAndA", "qa", {4}},
                      NarrowCase{"JKHAndR", "jk-hr", {5}},
                      NarrowCase{"NumbersKeptAcrossWidths", "b u", {4, 9, 10}},
                      NarrowCase{"NoMatch", "zzz", {}},
                      NarrowCase{"OneWordMatchesNone", "web zzz", {}},
                      NarrowCase{"LowerFindsUpperBeyondAscii", "ünï", {0}, &kAccented},
                      NarrowCase{"UpperFindsLowerBeyondAscii", "ÜNÏCØDÉ", {0}, &kAccented},
                      NarrowCase{"MixedCaseBeyondAscii", "bÜro jürgen", {1}, &kAccented},
                      NarrowCase{"AFoldThatIsShorter", "izmir", {2}, &kAccented},
                      NarrowCase{"AShorterFoldTyped", "İZMİR", {2}, &kAccented}),
    [](const auto& info) { return info.param.name; });

// Backspace takes back the last character and the hosts it had ruled out.
TEST_F(Find, BackspaceWidens)
{
    Terminal& t = OpenFind(kHosts);
    t.Type("web prx");
    ASSERT_TRUE(t.WaitFor(ShowsFind({MenuLines(kHosts), {}, "web prx"}), "no match"));
    t.Key(VTERM_KEY_BACKSPACE);
    // Dropping the x brings back 0 and 2, which hold "pr" in "prod". One character less also lets
    // in 1, through the p in "deploy".
    ASSERT_TRUE(t.WaitFor(ShowsFind({MenuLines(kHosts), {0, 2}, "web pr"}), "web pr"));
    // Sends the byte 0x08 itself, which must take back a character just as the Backspace key does.
    t.Type("\b");
    ASSERT_TRUE(t.WaitFor(ShowsFind({MenuLines(kHosts), {0, 1, 2}, "web p"}), "web p"));
    // Five presses for the five characters of "web p", blank included, which empties the text
    // without closing the find line.
    t.Key(VTERM_KEY_BACKSPACE, 5);
    ASSERT_TRUE(t.WaitFor(ShowsFind({MenuLines(kHosts), All(kHosts.size()), ""}), "all hosts, still finding"));
    // Nothing left to take back: the find line stays open.
    t.Key(VTERM_KEY_BACKSPACE);
    t.Type("nas");
    ASSERT_TRUE(t.WaitFor(ShowsFind({MenuLines(kHosts), {7}, "nas"}), "nas"));
    t.Enter();
    ExpectConnected(t, 7);
}

// ---------------------------------------------------------------------------
// Moving in a narrowed list of 30 of 60 hosts: a page holds 17.

struct MoveCase {
    std::string name;
    Presses keys;
    int top;
    int current;
};

class FindMoves : public Find, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(FindMoves, InTheHostsFound)
{
    const auto hosts = Numbered(60);
    Terminal& t = OpenFind(hosts);
    t.Type("even");
    ASSERT_TRUE(t.WaitFor(ShowsFind({MenuLines(hosts), Evens(60), "even"}), "the even hosts"));
    Send(t, GetParam().keys);
    // FindView takes current before top, the reverse of MoveCase, so swapping the two here would
    // still compile.
    ASSERT_TRUE(t.WaitFor(ShowsFind({MenuLines(hosts), Evens(60), "even", GetParam().current, GetParam().top}),
                          "the page from place " + std::to_string(GetParam().top) + ", place " +
                              std::to_string(GetParam().current) + " current"));
    t.Enter();
    // Turns the place into a host number before looking up the argv: for End, place 29 is host 58.
    ExpectConnected(t, Evens(60)[size_t(GetParam().current)]);
}

// With 30 hosts found and 17 to a page, the last page starts at place 30 - 17 = 13. PageDown
// therefore stops at 13 rather than 17, with that first row current, while End keeps the same page
// but goes to place 29. Seventeen presses of Down reach place 17, one past the first page, and
// scroll it by one.
INSTANTIATE_TEST_SUITE_P(Keys, FindMoves,
                         ::testing::Values(MoveCase{"NoKey", {}, 0, 0},
                                           MoveCase{"Down", {kDown, kDown}, 0, 2},
                                           MoveCase{"DownAndUp", {kDown, kDown, kUp}, 0, 1},
                                           MoveCase{"UpOnTheFirst", {kUp}, 0, 0},
                                           MoveCase{"DownPastThePage", Times(kDown, 17), 1, 17},
                                           MoveCase{"PageDown", {kPgDn}, 13, 13},
                                           MoveCase{"PageDownAndUp", {kPgDn, kPgUp}, 0, 0},
                                           MoveCase{"End", {kEnd}, 13, 29},
                                           MoveCase{"EndThenHome", {kEnd, kHome}, 0, 0}),
                         [](const auto& info) { return info.param.name; });

// Esc shows every host again, with the one found still current.
TEST_F(Find, EscKeepsTheHostFound)
{
    const auto hosts = Numbered(60);
    Terminal& t = OpenFind(hosts);
    t.Type("host-5");
    // Every host with "host-5" in its name, so 5 itself and then 50 to 59. Three presses of Down
    // from place 0 reach place 3, which is host 52.
    const std::vector<int> found = {5, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59};
    ASSERT_TRUE(t.WaitFor(ShowsFind({MenuLines(hosts), found, "host-5"}), "the hosts found"));
    t.Key(VTERM_KEY_DOWN, 3);
    ASSERT_TRUE(t.WaitFor(ShowsFind({MenuLines(hosts), found, "host-5", 3}), "host 52 current"));
    t.Key(VTERM_KEY_ESCAPE);
    // Any page that shows host 52 will do.
    ASSERT_TRUE(t.WaitFor(
        [&](const Terminal& term) {
            // A page holds 17 hosts, so host 52 is on it when the top is between 36, with 52 on
            // the last row, and 52, with it on the first.
            for (int top = 52 - 16; top <= 52; ++top)
                if (Shows({MenuLines(hosts), 52, top})(term))
                    return true;
            return false;
        },
        "every host, 52 current"));
    // Keys are the menu's again: j moves rather than types.
    t.Type("j");
    ASSERT_TRUE(t.WaitFor(
        [&](const Terminal& term) {
            for (int top = 53 - 16; top <= 53; ++top)
                if (Shows({MenuLines(hosts), 53, top})(term))
                    return true;
            return false;
        },
        "every host, 53 current"));
    t.Enter();
    ExpectConnected(t, 53);
}

// A resize keeps the find line open, with its text and the hosts it found,
// and the letters typed after it are still text: a would add a host, q quit.
TEST_F(Find, ResizeKeepsTheFindLine)
{
    Terminal& t = OpenFind(kHosts);
    t.Type("web");
    ASSERT_TRUE(t.WaitFor(ShowsFind({MenuLines(kHosts), {0, 1, 2}, "web"}), "the hosts found"));
    t.Resize(30, 100);
    ASSERT_TRUE(t.WaitFor(ShowsFind({MenuLines(kHosts), {0, 1, 2}, "web"}), "the same hosts found at 100x30"));
    // The blank starts a second word. No host holds both "web" and "qa", so the list becomes
    // empty, and the next resize is tried with nothing found.
    t.Type(" qa");
    ASSERT_TRUE(t.WaitFor(ShowsFind({MenuLines(kHosts), {}, "web qa"}), "no match for web qa"));
    t.Resize(20, 70);
    ASSERT_TRUE(t.WaitFor(ShowsFind({MenuLines(kHosts), {}, "web qa"}), "still no match at 70x20"));
    t.Key(VTERM_KEY_BACKSPACE, 3);
    ASSERT_TRUE(t.WaitFor(ShowsFind({MenuLines(kHosts), {0, 1, 2}, "web"}), "the hosts found again"));
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor(Shows({MenuLines(kHosts)}), "every host"));
    ExpectQuits(t);
}

// Alt and a letter is neither Esc nor the letter: Alt-q neither closes the
// find line nor quits.
TEST_F(Find, AltKeysAreIgnored)
{
    Terminal& t = OpenFind(kHosts);
    t.Type("web");
    ASSERT_TRUE(t.WaitFor(ShowsFind({MenuLines(kHosts), {0, 1, 2}, "web"}), "the hosts found"));
    // An escape byte with a letter right behind it is how a terminal sends Alt and that letter.
    t.Type("\x1bq");
    // The literal is split because a is a hex digit: written as one, "\x1ba" would be read as a
    // single, longer escape.
    t.Type("\x1b" "a");
    // Ignored keys change nothing that could be waited for, so ordinary letters follow them.
    // "web-p" can only appear if the find line is still open and neither q nor a was added to it.
    t.Type("-p");
    ASSERT_TRUE(t.WaitFor(ShowsFind({MenuLines(kHosts), {0}, "web-p"}), "web-p"));
    t.Enter();
    ExpectConnected(t, 0);
}

// ---------------------------------------------------------------------------
// j, k, Home and End in the host menu, over 40 hosts: a page holds 17.

struct MenuKeyCase {
    std::string name;
    Presses keys;
    int top;
    int current;
};

class MenuKeys : public Launcher, public ::testing::WithParamInterface<MenuKeyCase> {};

TEST_P(MenuKeys, MoveTheSelection)
{
    const auto hosts = Numbered(40);
    Write(hosts_, HostFile(hosts));
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({MenuLines(hosts)}), "the first page"));
    Send(t, GetParam().keys);
    ASSERT_TRUE(t.WaitFor(Shows({MenuLines(hosts), GetParam().current, GetParam().top}),
                          "the page from host " + std::to_string(GetParam().top) + ", host " +
                              std::to_string(GetParam().current) + " current"));
    t.Enter();
    ASSERT_TRUE(t.WaitFor(
        [&](const Terminal& term) {
            return ssh_.Runs().size() == 1 &&
                   Shows({MenuLines(hosts), GetParam().current, GetParam().top})(term);
        },
        "the menu back after the client, the same page and host current"));
    EXPECT_EQ(ssh_.Runs()[0], hosts[size_t(GetParam().current)].argv);
    ExpectQuits(t);
}

// With 40 hosts and 17 to a page, the last page starts at 40 - 17 = 23 and the last host is 39. A
// string such as "jjj" stands for three presses. After End, k moves to 38 without scrolling,
// because 38 is still on that page.
INSTANTIATE_TEST_SUITE_P(Keys, MenuKeys,
                         ::testing::Values(MenuKeyCase{"J", {"jjj"}, 0, 3},
                                           MenuKeyCase{"JAndK", {"jjj", "k"}, 0, 2},
                                           MenuKeyCase{"KOnTheFirst", {"k"}, 0, 0},
                                           MenuKeyCase{"JPastThePage", Times("j", 17), 1, 17},
                                           MenuKeyCase{"End", {kEnd}, 23, 39},
                                           MenuKeyCase{"JOnTheLast", {kEnd, "j"}, 23, 39},
                                           MenuKeyCase{"EndThenK", {kEnd, "k"}, 23, 38},
                                           MenuKeyCase{"EndThenHome", {kEnd, kHome}, 0, 0},
                                           MenuKeyCase{"HomeOnTheFirstPage", {"jj", kHome}, 0, 0}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Wide characters in the find line are placed by the columns they take:
// the end of the text shows, and the border stays.

TEST_F(Find, FindLineOfWideCharacters)
{
    Write(hosts_, kTwoHosts);
    Terminal& t = Launch();
    ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu"));
    t.Type("/");
    ASSERT_TRUE(t.WaitFor(ShowsFindLine({kTwoHostLines, {0, 1}, ""}), "the empty find line"));
    std::string typed;
    for (int i = 0; i < 36; ++i)
        typed += i == 35 ? "京" : "東";
    t.Type(typed);
    // 62 columns for text at 80: the last 31 characters.
    std::string shown;
    for (int i = 5; i < 36; ++i)
        shown += i == 35 ? "京" : "東";
    ASSERT_TRUE(t.WaitFor(ShowsFindLine({kTwoHostLines, {}, shown, 62}), "the end of the text"));
    t.Key(VTERM_KEY_BACKSPACE, 36);
    ASSERT_TRUE(t.WaitFor(ShowsFindLine({kTwoHostLines, {0, 1}, ""}), "the empty find line again"));
    t.Key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.WaitFor(Shows({kTwoHostLines}), "the host menu"));
    ExpectQuits(t);
}

}  // namespace
