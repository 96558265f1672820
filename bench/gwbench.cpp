// Start-up, key and exit times of the launcher and of two other terminal
// pickers over the same generated hosts, seen through a terminal emulator
// on a pseudo-terminal at 80 x 24. See README.md for what is measured.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hostgen.h"
#include "ptyterm.h"

namespace {

using PtyTerm = ptyterm::Terminal;
using ptyterm::Millis;

// The 17 and 14 visible items in Launcher and Dialog are fixed numbers that belong to this screen
// size; only Fzf derives its count from kRows. A change here means working out those two again.
constexpr int kRows = 24;
constexpr int kCols = 80;
// A frame counts as complete once it has held this long without output.
constexpr Millis kPaintQuiet(50);
// After a key the program has nothing more to say long before this.
constexpr Millis kKeyQuiet(30);
// Stands for "not measured". Median drops it, Num prints it as n/a, and several of the target
// notes test for it before they compare.
const double kNaN = std::nan("");
// The client configuration case lists its entries after this many hosts of
// the host file, to compare with the plain row of the same size.
constexpr std::size_t kConfigBase = 100;

// The three counts that default to -1 stay negative until main has read the whole command line,
// because their real defaults depend on whether --wrap was given.
struct Options {
    std::string program = GW_BENCH_PROGRAM;
    std::vector<std::size_t> sizes = {100, 1000, 10010};
    std::vector<std::string> tools = {"gatewrangler", "dialog", "fzf"};
    int runs = 15;
    int steps = 8;
    bool find = true;
    std::string query = "web";
    std::vector<std::string> wrap; // runs the launcher under this, e.g. valgrind
    int timeoutMs = 10000;
    std::string out;               // also write the table here
    long configEntries = -1; // 0: no client configuration case; -1: the default
    std::size_t configFiles = 10;
    long oneFileEntries = -1; // the same for the case of a configuration alone
    long groups = -1;         // the same for the case of the largest host file in groups
    std::string work;
    bool keep = false;
    bool verbose = false;
};

// One generated host list in the forms the tools read.
struct Case {
    // Kept equal to hosts.size() and lines.size(), also after configuration hosts are appended.
    // Item k on a tool's screen is lines[k], counted from 0.
    std::size_t n = 0;                 // all hosts listed
    std::string label;                 // the table's hosts column
    std::vector<GenHost> hosts;
    std::vector<std::string> lines;    // menu lines
    std::vector<std::string> numbered; // "k: menu line", as the launcher shows them
    std::string hostFile, numberedFile;
    // A client configuration whose hosts follow the host file's; only the
    // launcher reads one.
    std::string sshConfig;
    // The entries asked for, used in the notes' wording; the hosts that came of them are counted
    // in n.
    std::size_t configEntries = 0, configFiles = 0;
    bool configAlone = false; // the configuration's hosts only, from one file
    std::size_t groups = 0;   // the host file's hosts in this many groups
};

// The last host on the launcher's first page of visible rows, where each
// group's heading takes a row of its own before its first host.
std::size_t FirstPageLast(const Case& c, std::size_t visible)
{
    // Without headings the page holds the first visible hosts: 100 hosts and 17 rows give index
    // 16, 10 hosts give index 9.
    if (c.groups == 0)
        return std::min(c.n, visible) - 1;
    // Counts screen rows host by host. With 17 rows and groups of 5, hosts 0 to 4 and their
    // heading fill rows 1 to 6, the second group ends on row 12, the third heading is row 13 and
    // hosts 10 to 13 take rows 14 to 17. Host 14 would be row 18, so the result is 13.
    std::size_t rows = 0;
    for (std::size_t i = 0; i < c.n; ++i) {
        // A heading is counted where the group number changes between neighbours, which relies on
        // the hosts of a group standing together in the list.
        if (i == 0 || GroupOf(i - 1, c.n, c.groups) != GroupOf(i, c.n, c.groups))
            ++rows;
        if (++rows > visible)
            return i - 1;
    }
    // The whole list fits on the page, headings included.
    return c.n - 1;
}

// The start of a menu line that every tool shows uncut, ending on a
// character boundary.
std::string Prefix(const std::string& s, std::size_t max = 16)
{
    if (s.size() <= max)
        return s;
    // s[max] is the first byte left out. If it is a UTF-8 continuation byte, the cut would split a
    // character, so the cut moves back to that character's lead byte. With a two-byte character at
    // bytes 15 and 16, s[16] is a continuation byte and 15 bytes are kept.
    while (max > 0 && (static_cast<unsigned char>(s[max]) & 0xC0) == 0x80)
        --max;
    return s.substr(0, max);
}

// Changes the letters A to Z only, whatever the locale, so the bytes of multi-byte UTF-8
// characters pass through untouched.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// How many hosts the find line should keep for query: those whose menu line
// holds every blank-separated word, ASCII case ignored.
std::size_t ExpectedMatches(const Case& c, const std::string& query)
{
    std::vector<std::string> words;
    std::istringstream in(Lower(query));
    // Reading with >> splits at any run of blanks and ignores leading and trailing ones. A query
    // of blanks gives no words, and then every line counts as a match.
    for (std::string w; in >> w;)
        words.push_back(w);
    std::size_t n = 0;
    for (const std::string& line : c.lines) {
        const std::string l = Lower(line);
        bool all = true;
        // The words may occur in any order and may overlap, since each is searched for in the
        // whole line on its own.
        for (const std::string& w : words)
            all = all && l.find(w) != std::string::npos;
        n += all;
    }
    return n;
}

// What a tool is and how its screen is read.
struct Tool {
    // main compares this with "gatewrangler" to decide who gets the configuration and group cases,
    // and RowTool builds the key of the samples and of the table's rows from it.
    std::string name;
    int visible;       // items on a full first screen
    bool exitWithQ;    // else Esc
    bool hasFind;
    // The full command line with the program first, built anew for every run from the options and
    // the case.
    std::function<std::vector<std::string>(const Options&, const Case&)> argv;
    std::function<std::string(const Case&)> stdinFile;
    // The first complete frame: frame, first and last visible item.
    std::function<bool(const PtyTerm&, const Case&)> painted;
    // Item k is the current one.
    std::function<bool(const PtyTerm&, const Case&, std::size_t)> current;
};

// A plain substring test: neither the order of a and b nor their distance is checked. An empty b
// asks for a alone.
bool RowHas(const std::string& row, const std::string& a, const std::string& b = "")
{
    return row.find(a) != std::string::npos && (b.empty() || row.find(b) != std::string::npos);
}

// A row that holds both texts, or -1.
int FindRow2(const PtyTerm& t, const std::string& a, const std::string& b)
{
    // The search goes from the top, so the uppermost matching row wins when several hold both
    // texts.
    for (int r = 0; r < t.Rows(); ++r)
        if (RowHas(t.Row(r), a, b))
            return r;
    return -1;
}

// This is an index, so it is also the number of Down keys that reach the bottom of the first page
// from item 0: 16 for 17 visible items.
std::size_t LastVisible(const Tool& tool, const Case& c)
{
    return FirstPageLast(c, static_cast<std::size_t>(tool.visible));
}

// The launcher: "k: " is the item's name, the menu line its description,
// the mark " * " shows the current item, "| Ready |" sits on the bottom border.
Tool Launcher()
{
    Tool t;
    t.name = "gatewrangler";
    t.visible = 17;
    t.exitWithQ = true;
    t.hasFind = true;
    t.argv = [](const Options& o, const Case& c) {
        // The wrapper's words come first and the launcher's path after them, so that the wrapper
        // is the program started and the launcher is its argument.
        std::vector<std::string> a = o.wrap;
        a.push_back(o.program);
        if (!c.sshConfig.empty())
            a.push_back("--ssh-config=" + c.sshConfig);
        // The case of a configuration alone leaves hostFile unset, so the launcher then gets no
        // host file argument.
        if (!c.hostFile.empty())
            a.push_back(c.hostFile);
        return a;
    };
    t.stdinFile = [](const Case&) { return std::string(); };
    // The lambda takes a copy of this number. It must not refer to t, which is local to this
    // function and gone by the time the check runs.
    const int visible = t.visible;
    t.painted = [visible](const PtyTerm& term, const Case& c) {
        bool frame = false;
        for (int r = 0; r < term.Rows() && !frame; ++r) {
            const std::string row = term.Row(r);
            // Both corners and the Ready label must be on the same row, which makes it the bottom
            // border and not some other row of the frame.
            frame = RowHas(row, "└", "┘") && RowHas(row, "| Ready |");
        }
        // An empty case has no first or last item to look for, so the frame alone decides.
        if (!frame || c.n == 0)
            return frame;
        // In a grouped list the first group's open heading has to be there too, as the item checks
        // below would not notice that it is missing.
        if (c.groups > 0 && term.FindRow("[-] " + GroupName(0) + " (") < 0)
            return false;
        const std::size_t last = FirstPageLast(c, static_cast<std::size_t>(visible));
        // Looks for the number and the start of the menu line together, so a number whose text has
        // not been drawn yet does not count. The blank before the number keeps "0: " from matching
        // inside "10: ". With 100 ungrouped hosts the last item is " 16: ".
        return FindRow2(term, " 0: ", Prefix(c.lines[0])) >= 0 &&
               FindRow2(term, " " + std::to_string(last) + ": ", Prefix(c.lines[last])) >= 0;
    };
    t.current = [](const PtyTerm& term, const Case& c, std::size_t k) {
        // The mark, the number and the text must share one row, so a mark still standing on the
        // previous item does not pass.
        return FindRow2(term, " * " + std::to_string(k) + ": ", Prefix(c.lines[k])) >= 0;
    };
    return t;
}

bool SameBg(const VTermScreenCell& a, const VTermScreenCell& b)
{
    // An item can stand out through its background colour or through reverse video, which leaves
    // the stored colours alone, so both have to agree for two cells to look the same.
    return vterm_color_is_equal(&a.bg, &b.bg) && a.attrs.reverse == b.attrs.reverse;
}

// dialog --menu in a box of the launcher's window size: tags are the
// indexes, items the menu lines; the current item is drawn in another colour.
Tool Dialog()
{
    Tool t;
    t.name = "dialog";
    t.visible = 14;
    t.exitWithQ = false;
    t.hasFind = false;
    t.argv = [](const Options&, const Case& c) {
        // After the text, dialog takes the box's height and width and then the height of the menu:
        // a box of 21 by 72 with a menu height of 15. The checks below count on 14 items in view.
        std::vector<std::string> a = {"dialog", "--menu", "Pick a host", "21", "72", "15"};
        // All hosts travel on the command line as pairs of tag and item, so 10010 hosts make 20020
        // arguments after the six above.
        for (std::size_t i = 0; i < c.n; ++i) {
            a.push_back(std::to_string(i));
            a.push_back(c.lines[i]);
        }
        return a;
    };
    t.stdinFile = [](const Case&) { return std::string(); };
    const int visible = t.visible;
    t.painted = [visible](const PtyTerm& term, const Case& c) {
        // Top border, bottom border and the button row are each searched for on their own, as they
        // lie on different rows.
        if (FindRow2(term, "┌", "┐") < 0 || FindRow2(term, "└", "┘") < 0 ||
            FindRow2(term, "<  OK  >", "<Cancel>") < 0)
            return false;
        if (c.n == 0)
            return true;
        const std::size_t last = std::min<std::size_t>(c.n, visible) - 1;
        // The tag follows directly on a vertical line, so "│1 " cannot match the row of tag 11.
        // With 100 hosts the last tag looked for is 13.
        return FindRow2(term, "│0 ", Prefix(c.lines[0])) >= 0 &&
               FindRow2(term, "│" + std::to_string(last) + " ", Prefix(c.lines[last])) >= 0;
    };
    t.current = [](const PtyTerm& term, const Case& c, std::size_t k) {
        const std::string tag = "│" + std::to_string(k) + " ";
        // The row is found by tag and text first; whether it is the current one is then read from
        // the cells' colours, which the row's text does not show.
        const int r = FindRow2(term, tag, Prefix(c.lines[k]));
        if (r < 0)
            return false;
        // The item's text against the box's left border on the same row.
        int border = -1, text = -1;
        // One pass from left to right: the first vertical line (U+2502, the "│" of the tag) gives
        // the border, and the first cell more than two columns beyond it that holds the menu
        // line's first byte gives the text. That byte is compared as a code point, so it fits menu
        // lines that begin with an ASCII character.
        for (int col = 0; col < term.Cols(); ++col) {
            const VTermScreenCell cell = term.ScreenCell(r, col);
            if (border < 0 && cell.chars[0] == 0x2502)
                border = col;
            if (border >= 0 && cell.chars[0] == static_cast<uint32_t>(c.lines[k][0]) &&
                col > border + 2) {
                text = col;
                break;
            }
        }
        // The border cell serves as the sample of the ordinary background. If the text has the
        // same one, the item is not highlighted.
        return border >= 0 && text >= 0 &&
               !SameBg(term.ScreenCell(r, border), term.ScreenCell(r, text));
    };
    return t;
}

// fzf over the numbered menu lines on its standard input, full screen and
// listed from the top down like the menus, so that Down goes to the next
// item: the counter "M/M" once all are read, ">" at the current item.
Tool Fzf()
{
    Tool t;
    t.name = "fzf";
    // Two of the 24 rows go to the prompt and the counter, which leaves 22 for items.
    t.visible = kRows - 2;
    t.exitWithQ = false;
    t.hasFind = false;
    t.argv = [](const Options&, const Case&) { return std::vector<std::string>{"fzf", "--layout=reverse"}; };
    t.stdinFile = [](const Case& c) { return c.numberedFile; };
    const int visible = t.visible;
    t.painted = [visible](const PtyTerm& term, const Case& c) {
        // For 100 hosts this is "100/100". While fzf is still reading its input the counter shows
        // smaller numbers, so an early screen with its first items in place does not pass as
        // complete.
        const std::string count = std::to_string(c.n) + "/" + std::to_string(c.n);
        if (FindRow2(term, "  " + count + " ", "") < 0)
            return false;
        if (c.n == 0)
            return true;
        const std::size_t last = std::min<std::size_t>(c.n, visible) - 1;
        return FindRow2(term, " 0: ", Prefix(c.lines[0])) >= 0 &&
               FindRow2(term, " " + std::to_string(last) + ": ", Prefix(c.lines[last])) >= 0;
    };
    t.current = [](const PtyTerm& term, const Case& c, std::size_t k) {
        const int r = FindRow2(term, " " + std::to_string(k) + ": ", Prefix(c.lines[k]));
        // rfind with position 0 can match only at the start of the row, so this asks whether the
        // pointer is in the first column.
        return r >= 0 && term.Row(r).rfind(">", 0) == 0;
    };
    return t;
}

bool Installed(const std::string& name)
{
    // As in a shell, a name with a slash is a path and PATH is not searched.
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::istringstream in(path ? path : "");
    // Empty parts of PATH are passed over, and an unset PATH has no parts at all, so nothing is
    // found then.
    for (std::string dir; std::getline(in, dir, ':');)
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0)
            return true;
    return false;
}

struct Sample {
    // RunOnce fills these in as it gets to each stage. What a failed run did not reach stays NaN
    // and falls out of the medians.
    double paint = kNaN, exit = kNaN, bytes = kNaN, rssMiB = kNaN;
    std::vector<double> steps;
    std::vector<double> find; // per typed character
};

// Takes its own copy, because it removes and reorders values.
double Median(std::vector<double> v)
{
    // NaN has to go before the sort, since it has no place in the order std::sort needs. {3, NaN,
    // 1, 8, 2} becomes {1, 2, 3, 8}.
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
    if (v.empty())
        return kNaN;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    // An even count takes the mean of the middle two: {1, 2, 3, 8} gives 2.5.
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The count and total of a "| N of M |" label on the bottom rows, if any.
bool FindLabel(const PtyTerm& term, long* n, long* m)
{
    // Starts at the bottom, where the label sits, so that similar text in the list higher up is
    // not met first.
    for (int r = term.Rows() - 1; r >= 0; --r) {
        const std::string row = term.Row(r);
        // A row can hold other bars before the label, so the scan is tried at each "| " in turn.
        for (std::size_t p = row.find("| "); p != std::string::npos; p = row.find("| ", p + 1)) {
            long a, b;
            char end[3] = {0};
            // The third conversion succeeds only if a bar follows the total, so a label that is
            // not fully drawn is refused. "| 12 of 100 |" gives 12 and 100. The 2 in the format
            // leaves room for the terminating zero in end. The results are written on success
            // only.
            if (std::sscanf(row.c_str() + p, "| %ld of %ld %2[|]", &a, &b, end) == 3) {
                *n = a;
                *m = b;
                return true;
            }
        }
    }
    return false;
}

void Fail(const PtyTerm& term, const std::string& what)
{
    // Only reports. Whether the run stops or goes on is up to the caller.
    std::fprintf(stderr, "gwbench: %s; the screen:\n%s", what.c_str(), term.Dump().c_str());
}

// 1 find works, 0 it does not (yet), -1 not tried yet.
int gFindWorks = -1;

// The usual terminal settings come from the driver; on top of them a short
// Esc wait, and every tool runs with its built-in settings.
ptyterm::StartOptions ToolStart(const std::string& stdinFile)
{
    ptyterm::StartOptions start = {{"ESCDELAY", "25"},
                                   {"FZF_DEFAULT_OPTS", std::nullopt},
                                   {"FZF_DEFAULT_COMMAND", std::nullopt},
                                   {"DIALOGRC", std::nullopt},
                                   {"TERMINFO", std::nullopt}};
    start.stdinFile = stdinFile;
    return start;
}

// Each call starts a new process on a new terminal and measures first frame, Down keys, find line
// and exit in that order, as each stage starts from the screen the one before it left. An early
// return hands back what was measured so far, and main stores that sample like any other.
Sample RunOnce(const Options& o, const Tool& tool, const Case& c)
{
    Sample s;
    const Millis timeout(o.timeoutMs);
    PtyTerm term(kRows, kCols);
    if (!term.Start(tool.argv(o, c), ToolStart(tool.stdinFile(c)))) {
        std::fprintf(stderr, "gwbench: cannot start %s: %s\n", tool.name.c_str(),
                     term.Error().c_str());
        return s;
    }
    double paintAt;
    // The screen must satisfy the check and then stay quiet for kPaintQuiet, so a frame that is
    // still being drawn over is not accepted.
    if (!term.WaitStable([&] { return tool.painted(term, c); }, kPaintQuiet, timeout,
                         &paintAt)) {
        Fail(term, tool.name + " at " + std::to_string(c.n) + " hosts: no complete first frame");
        return s;
    }
    // No start time is subtracted here, so the terminal's clock has to count from the start of the
    // tool. The later times are differences between two readings of that clock.
    s.paint = paintAt;
    // Takes the bytes up to the moment of the first frame, not those that arrive while the wait
    // makes sure of the quiet.
    s.bytes = static_cast<double>(term.BytesUntil(paintAt));

    // Down steps inside the first page, so that every one is a plain step.
    const std::size_t steps =
        std::min<std::size_t>(static_cast<std::size_t>(o.steps), LastVisible(tool, c));
    for (std::size_t k = 0; k < steps; ++k) {
        // The clock is read before the key is sent, so the step includes the key's way to the tool
        // and the answer's way back.
        const double t0 = term.Now();
        term.Key(VTERM_KEY_DOWN);
        double at;
        // Item 0 is current at the start, so key number k, counted from 0, must bring the mark to
        // item k + 1.
        if (!term.WaitStable([&] { return tool.current(term, c, k + 1); }, kKeyQuiet, timeout,
                             &at)) {
            Fail(term, tool.name + ": the mark did not move to item " + std::to_string(k + 1));
            return s;
        }
        s.steps.push_back(at - t0);
    }

    // Once one attempt has shown that "/" opens nothing, later runs leave this stage out and do
    // not wait for it again.
    if (o.find && tool.hasFind && gFindWorks != 0 && c.n > 0) {
        term.Char('/');
        // A short limit of its own instead of the full timeout, since a missing find line is an
        // allowed outcome here and not an error.
        const bool opened = term.WaitStable([&] { return term.FindRow("Find: ") >= 0; },
                                            kKeyQuiet, Millis(1000));
        // Settled by the first attempt and kept for the whole process; the notes at the end of
        // main read it too.
        if (gFindWorks < 0)
            gFindWorks = opened ? 1 : 0;
        if (opened) {
            // The count shown after the previous key. No label can show -1, so the first key
            // accepts any count.
            long prev = -1;
            for (std::size_t i = 0; i < o.query.size(); ++i) {
                // The expected count is for the text typed so far, such as "w", "we" and "web",
                // and is worked out before the clock is read so that it does not add to the time.
                const std::size_t want = ExpectedMatches(c, o.query.substr(0, i + 1));
                const double t0 = term.Now();
                term.Char(static_cast<unsigned char>(o.query[i]));
                long n = -1, m = -1;
                double at;
                const bool ok = term.WaitStable(
                    [&] {
                        // The label's total must be the whole list, the count must have changed
                        // from the previous key, and the find line must show the text typed so
                        // far. Together they keep the screen from before the key from being taken
                        // for the answer to it.
                        return FindLabel(term, &n, &m) && m == static_cast<long>(c.n) &&
                               n != prev && term.FindRow("Find: " + o.query.substr(0, i + 1)) >= 0;
                    },
                    kKeyQuiet, timeout, &at);
                if (!ok) {
                    Fail(term, "no narrowed list after typing '" + o.query.substr(0, i + 1) + "'");
                    // Leaves only the typing loop: the find line is still closed below and the
                    // exit still measured.
                    break;
                }
                // A wrong count is reported on stderr, but the time is kept, since it was measured
                // either way.
                if (n != static_cast<long>(want))
                    std::fprintf(stderr, "gwbench: '%s' kept %ld hosts, expected %zu\n",
                                 o.query.substr(0, i + 1).c_str(), n, want);
                prev = n;
                s.find.push_back(at - t0);
            }
            // The find line must be gone before the exit key is sent, because while it is open a
            // "q" would be typed into the query.
            term.Key(VTERM_KEY_ESCAPE);
            if (!term.WaitStable([&] { return term.FindRow("Find: ") < 0; }, kKeyQuiet, timeout))
                Fail(term, "Esc did not close the find line");
        } else if (term.FindRow("Find: ") < 0) {
            // Whatever "/" did, wait until it is over before leaving.
            term.WaitStable([] { return true; }, kKeyQuiet, Millis(1000));
        }
    }

    const double t0 = term.Now();
    if (tool.exitWithQ)
        term.Char('q');
    else
        term.Key(VTERM_KEY_ESCAPE);
    // The exit is timed through a pidfd; what follows it matters little.
    if (!term.WaitExit(timeout, Millis(200))) {
        Fail(term, tool.name + " did not exit");
        // A tool that ignored its exit key is ended here, and its exit time and memory stay NaN.
        term.Kill();
        return s;
    }
    s.exit = term.ExitAt() - t0;
    // From KiB to MiB: 2048 becomes 2.0.
    s.rssMiB = term.MaxRssKiB() / 1024.0;
    return s;
}

// The tool as the table names it: the launcher with a client configuration
// is a row of its own.
std::string RowTool(const Tool& t, const Case& c)
{
    // The suffix keeps these samples apart from those of the plain case with the same number of
    // hosts, as name and host count together are the key in main.
    if (c.groups > 0)
        return t.name + " (groups)";
    return c.sshConfig.empty() ? t.name : t.name + " --ssh-config";
}

// One line of the table: medians over all runs of one tool on one case. find covers the first
// typed character only, findAll all of them. findable tells a tool without a find line, shown as
// "-", from one whose value is missing, shown as n/a.
struct Row {
    std::string tool;
    std::size_t n;
    std::string hosts;
    bool findable;
    double paint, exit, bytes, rss, step, find, findAll;
    int runs;
};

// 1,000 for 1000.
std::string Thousands(std::size_t n)
{
    std::string s = std::to_string(n);
    // Works from the right, so a comma put in does not shift the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567. Up to three digits stay as they are.
    for (std::size_t at = s.size(); at > 3; at -= 3)
        s.insert(at - 3, ",");
    return s;
}

// A comparison with NaN is false and would read as "(NOT met)", which is why several callers test
// for NaN before they call this.
const char* Met(bool met)
{
    return met ? " (met)" : " (NOT met)";
}

std::string Num(double v, int prec)
{
    if (std::isnan(v))
        return "n/a";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", prec, v);
    return buf;
}

std::vector<std::size_t> ParseSizes(const std::string& s)
{
    std::vector<std::size_t> v;
    std::istringstream in(s);
    for (std::string item; std::getline(in, item, ',');)
        v.push_back(std::strtoul(item.c_str(), nullptr, 10));
    return v;
}

std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> v;
    std::istringstream in(s);
    // Dropping empty parts means that doubled blanks in --wrap do not become empty arguments.
    // There is no quoting, so a blank always separates.
    for (std::string item; std::getline(in, item, sep);)
        if (!item.empty())
            v.push_back(item);
    return v;
}

void Usage()
{
    std::fputs(
        "usage: gwbench [options]\n"
        "  --program PATH    the launcher to measure (default: the one built here)\n"
        "  --sizes LIST      host counts, comma-separated (default 100,1000,10010)\n"
        "  --tools LIST      gatewrangler,dialog,fzf (those not installed are skipped)\n"
        "  --runs N          runs of each case (default 15)\n"
        "  --steps N         down-key steps per run (default 8)\n"
        "  --query TEXT      typed into the find line (default web); --no-find skips it\n"
        "  --wrap 'CMD ...'  start the launcher under CMD (e.g. valgrind); implies long waits\n"
        "  --config-entries N\n"
        "                    Host entries of a generated client configuration that the\n"
        "                    launcher also lists, with --ssh-config, in a row of its own\n"
        "                    beside the 100-host row (default 1000, none under --wrap;\n"
        "                    0 skips that row)\n"
        "  --config-files N  included files those entries are spread over (default 10)\n"
        "  --config-alone N  Host entries of a client configuration in one file that the\n"
        "                    launcher lists alone, with --ssh-config=FILE and no host\n"
        "                    file, beside the 10010-host row (default 10000, none under\n"
        "                    --wrap; 0 skips that row)\n"
        "  --groups N        the largest host file again, its hosts in N groups, in a row\n"
        "                    of its own (default 100, none under --wrap; 0 skips it)\n"
        "  --timeout MS      longest wait for a screen (default 10000)\n"
        "  --out FILE        also write the table as markdown to FILE\n"
        "  --work DIR        where the host files go (default: a new folder, removed after)\n"
        "  --keep            keep that folder\n"
        "  --verbose         one line per run\n",
        stderr);
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything large is made: see StartSpawner.
    PtyTerm::StartSpawner();
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the option's value and moves i past it, so the loop does not read the value as an
        // option. A missing value ends the program with status 2.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        // The counts that use -1 for "not given" are held at 0 or above when they are read, so a
        // negative argument means none and not the default. The number of included files is at
        // least 1.
        if (a == "--program")
            o.program = next();
        else if (a == "--sizes")
            o.sizes = ParseSizes(next());
        else if (a == "--tools")
            o.tools = Split(next(), ',');
        else if (a == "--runs")
            o.runs = std::atoi(next().c_str());
        else if (a == "--steps")
            o.steps = std::atoi(next().c_str());
        else if (a == "--query")
            o.query = next();
        else if (a == "--no-find")
            o.find = false;
        else if (a == "--wrap")
            o.wrap = Split(next(), ' ');
        else if (a == "--config-entries")
            o.configEntries = std::max(0L, std::strtol(next().c_str(), nullptr, 10));
        else if (a == "--config-files")
            o.configFiles = std::max<std::size_t>(1, std::strtoul(next().c_str(), nullptr, 10));
        else if (a == "--config-alone")
            o.oneFileEntries = std::max(0L, std::strtol(next().c_str(), nullptr, 10));
        else if (a == "--groups")
            o.groups = std::max(0L, std::strtol(next().c_str(), nullptr, 10));
        else if (a == "--timeout")
            o.timeoutMs = std::atoi(next().c_str());
        else if (a == "--out")
            o.out = next();
        else if (a == "--work")
            o.work = next();
        else if (a == "--keep")
            o.keep = true;
        else if (a == "--verbose")
            o.verbose = true;
        else {
            Usage();
            // Asking for help is a success; any other unknown argument is an error.
            return a == "-h" || a == "--help" ? 0 : 2;
        }
    }
    // The default value is what marks the timeout as not given. A wrapper such as valgrind slows
    // the launcher a great deal, hence two minutes.
    if (!o.wrap.empty() && o.timeoutMs == 10000)
        o.timeoutMs = 120000;
    // A wrapper's output files are named by host count, which this row shares.
    if (o.configEntries < 0)
        o.configEntries = o.wrap.empty() ? 1000 : 0;
    if (o.oneFileEntries < 0)
        o.oneFileEntries = o.wrap.empty() ? 10000 : 0;
    if (o.groups < 0)
        o.groups = o.wrap.empty() ? 100 : 0;

    // Remembers whether the folder was created here, as only then may it be deleted at the end. A
    // folder named with --work is left alone.
    bool madeWork = false;
    if (o.work.empty()) {
        // An array and not a pointer to a literal, because mkdtemp writes the final name over the
        // X's.
        char tmpl[] = "/tmp/gwbench-XXXXXX";
        if (!mkdtemp(tmpl)) {
            std::perror("gwbench: mkdtemp");
            return 1;
        }
        o.work = tmpl;
        madeWork = true;
    } else {
        // The result is not looked at, since the folder may well exist already. If it cannot be
        // used, writing the host files fails and says so.
        mkdir(o.work.c_str(), 0755);
    }
    // The configuration's Include lines need an absolute path.
    if (char* abs = realpath(o.work.c_str(), nullptr)) {
        // realpath allocates the result, so it is copied and freed. If it returns null, the path
        // stays as given.
        o.work = abs;
        std::free(abs);
    }

    const std::map<std::string, std::function<Tool()>> known = {
        {"gatewrangler", Launcher}, {"dialog", Dialog}, {"fzf", Fzf}};
    std::vector<Tool> tools;
    for (const std::string& name : o.tools) {
        auto it = known.find(name);
        if (it == known.end()) {
            std::fprintf(stderr, "gwbench: unknown tool %s\n", name.c_str());
            // An unknown name stops the program, while a known tool that is not installed is only
            // skipped below, so the default list works on machines without dialog or fzf.
            return 2;
        }
        Tool t = it->second();
        // The launcher is looked up by its --program path; the others go by their names through
        // PATH.
        const std::string exe = name == "gatewrangler" ? o.program : name;
        if (!Installed(exe)) {
            std::fprintf(stderr, "gwbench: %s not installed, skipped\n", exe.c_str());
            continue;
        }
        tools.push_back(t);
    }

    std::vector<Case> cases;
    for (std::size_t n : o.sizes) {
        Case c;
        c.n = n;
        c.label = std::to_string(n);
        c.hosts = GenerateHosts(n);
        for (std::size_t i = 0; i < n; ++i) {
            c.lines.push_back(c.hosts[i].MenuLine());
            // The number must be the position in the list, as the checks look for "k: " together
            // with lines[k].
            c.numbered.push_back(std::to_string(i) + ": " + c.lines.back());
        }
        c.hostFile = o.work + "/hosts-" + std::to_string(n);
        c.numberedFile = o.work + "/lines-" + std::to_string(n);
        if (!WriteHostFile(c.hostFile, c.hosts) || !WriteLines(c.numberedFile, c.numbered)) {
            std::fprintf(stderr, "gwbench: cannot write to %s\n", o.work.c_str());
            return 1;
        }
        cases.push_back(std::move(c));
    }
    // The launcher at 100 hosts again, with a client configuration after them.
    const bool launcher = std::any_of(tools.begin(), tools.end(),
                                      [](const Tool& t) { return t.name == "gatewrangler"; });
    const auto base = std::find_if(cases.begin(), cases.end(),
                                   [](const Case& c) { return c.n == kConfigBase; });
    if (launcher && base != cases.end() && o.configEntries > 0) {
        // A copy, so the plain case stays as it is. It also has to be taken before the push_back
        // below, which can move the vector's elements and leave base dangling.
        Case c = *base;
        GenSshConfig config;
        const auto entries = static_cast<std::size_t>(o.configEntries);
        if (!WriteSshConfig(o.work, entries, o.configFiles, &config)) {
            std::fprintf(stderr, "gwbench: cannot write the client configuration to %s\n",
                         o.work.c_str());
            return 1;
        }
        c.sshConfig = config.topFile;
        c.configEntries = entries;
        c.configFiles = o.configFiles;
        c.label = std::to_string(c.n) + " + " + std::to_string(config.hosts.size());
        // Appended in the order the launcher lists them, after the host file's, so with a base of
        // 100 the first configuration host is item 100.
        for (const GenHost& h : config.hosts) {
            c.hosts.push_back(h);
            c.lines.push_back(h.MenuLine());
        }
        // The checks and the expected total of the find label use n, so it must count the added
        // hosts.
        c.n = c.hosts.size();
        // Only fzf reads the numbered lines, and it is not run on this case.
        c.numbered.clear();
        c.numberedFile.clear();
        cases.push_back(std::move(c));
    }
    // The largest host file again with group headings, to compare with the
    // same hosts without them.
    const auto largest = std::max_element(
        cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.n < b.n; });
    if (launcher && largest != cases.end() && o.groups > 0 && largest->n > 0) {
        Case c = *largest;
        // No more groups than hosts: 100 groups asked for over 20 hosts become 20.
        c.groups = std::min(static_cast<std::size_t>(o.groups), c.n);
        c.label = std::to_string(c.n) + " in " + std::to_string(c.groups) + " groups";
        // A name of its own, so that the plain file with the same number of hosts is not
        // overwritten.
        c.hostFile = o.work + "/hosts-" + std::to_string(c.n) + "-groups";
        c.numbered.clear();
        c.numberedFile.clear();
        if (!WriteHostFile(c.hostFile, c.hosts, c.groups)) {
            std::fprintf(stderr, "gwbench: cannot write to %s\n", o.work.c_str());
            return 1;
        }
        cases.push_back(std::move(c));
    }
    // The launcher on a large client configuration alone, to compare with
    // a host file of about as many hosts.
    if (launcher && o.oneFileEntries > 0) {
        // hostFile is left unset, which makes the launcher's command line carry the configuration
        // and nothing else.
        Case c;
        GenSshConfig config;
        const auto entries = static_cast<std::size_t>(o.oneFileEntries);
        if (!WriteOneSshConfig(o.work + "/ssh_config-" + std::to_string(entries), entries, &config)) {
            std::fprintf(stderr, "gwbench: cannot write the client configuration to %s\n",
                         o.work.c_str());
            return 1;
        }
        c.sshConfig = config.topFile;
        c.configEntries = entries;
        c.configFiles = 0;
        c.configAlone = true;
        c.hosts = config.hosts;
        for (const GenHost& h : config.hosts)
            c.lines.push_back(h.MenuLine());
        c.n = c.hosts.size();
        c.label = std::to_string(c.n);
        cases.push_back(std::move(c));
    }

    // Runs go round the tools and sizes, so that a slow spell of the
    // machine hits every case alike.
    std::map<std::pair<std::string, std::size_t>, std::vector<Sample>> samples;
    for (int run = 0; run < o.runs; ++run) {
        for (const Case& c : cases) {
            for (const Tool& t : tools) {
                // The other tools read neither a configuration nor group headings. The loop that
                // builds the rows has the same test, so both cover the same pairs.
                if ((!c.sshConfig.empty() || c.groups > 0) && t.name != "gatewrangler")
                    continue;
                Sample s = RunOnce(o, t, c);
                if (o.verbose)
                    std::fprintf(stderr,
                                 "run %2d %-25s %10s: paint %.2f ms, exit %.2f ms, %0.f bytes, "
                                 "%.1f MiB, step %.3f ms, find %.2f ms\n",
                                 run + 1, RowTool(t, c).c_str(), c.label.c_str(), s.paint, s.exit,
                                 s.bytes, s.rssMiB, Median(s.steps),
                                 s.find.empty() ? kNaN : s.find[0]);
                // Moved last, as the verbose line above still reads it.
                samples[{RowTool(t, c), c.n}].push_back(std::move(s));
            }
        }
    }

    std::vector<Row> rows;
    // Here the tools are the outer loop, unlike in the runs, so the table keeps each tool's rows
    // together.
    for (const Tool& t : tools) {
        for (const Case& c : cases) {
            if ((!c.sshConfig.empty() || c.groups > 0) && t.name != "gatewrangler")
                continue;
            const std::vector<Sample>& v = samples[{RowTool(t, c), c.n}];
            std::vector<double> paint, exit, bytes, rss, steps, find, findAll;
            for (const Sample& s : v) {
                paint.push_back(s.paint);
                exit.push_back(s.exit);
                bytes.push_back(s.bytes);
                rss.push_back(s.rssMiB);
                // Steps of all runs go into one pool, so 15 runs of 8 steps give a median over 120
                // values and not a median of medians.
                steps.insert(steps.end(), s.steps.begin(), s.steps.end());
                // A run without a find stage has no first key to add.
                if (!s.find.empty())
                    find.push_back(s.find[0]);
                findAll.insert(findAll.end(), s.find.begin(), s.find.end());
            }
            // The values are matched to Row's fields by position, and most are doubles, so a
            // swapped pair would compile without complaint.
            rows.push_back(Row{RowTool(t, c), c.n, c.label, t.hasFind, Median(paint),
                               Median(exit), Median(bytes), Median(rss), Median(steps),
                               Median(find), Median(findAll), static_cast<int>(v.size())});
        }
    }

    std::ostringstream table;
    table << "| tool | hosts | first paint ms | q/Esc to exit ms | first-paint bytes | peak RSS MiB "
             "| down step ms | find: 1st key ms | find: each key ms |\n"
          << "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    for (const Row& r : rows) {
        table << "| " << r.tool << " | " << r.hosts << " | " << Num(r.paint, 2) << " | "
              << Num(r.exit, 2) << " | " << Num(r.bytes, 0) << " | " << Num(r.rss, 1) << " | "
              << Num(r.step, 3) << " | " << (r.findable ? Num(r.find, 2) : "-") << " | "
              << (r.findable ? Num(r.findAll, 2) : "-") << " |\n";
    }

    // The targets, from the rows above.
    auto get = [&](const std::string& tool, std::size_t n) -> const Row* {
        // The name must match in full, suffix included. The pointers handed out point into rows,
        // which must not grow from here on; null means that tool or size was not run, and the
        // notes that need it are left out.
        for (const Row& r : rows)
            if (r.tool == tool && r.n == n)
                return &r;
        return nullptr;
    };
    std::ostringstream notes;
    notes << "\nMedians of " << o.runs << " runs (down step and find: of every key of every run); "
          << kRows << "x" << kCols << ", TERM=xterm-256color, LANG=C.UTF-8, ESCDELAY=25; find query \""
          << o.query << "\".\n\nTargets (ratio gatewrangler / other; below 1 is faster):\n";
    const Row* g100 = get("gatewrangler", 100);
    for (const char* other : {"dialog", "fzf"}) {
        const Row* r = get(other, 100);
        if (g100 && r)
            notes << "- first paint at 100 hosts vs " << other << ": " << Num(g100->paint / r->paint, 2)
                  << (g100->paint < r->paint ? " (met)" : " (NOT met)") << "\n";
    }
    for (std::size_t n : {std::size_t(1000), std::size_t(10010)}) {
        const Row* g = get("gatewrangler", n);
        const Row* d = get("dialog", n);
        if (g && d)
            notes << "- first paint at " << n << " hosts vs dialog: " << Num(g->paint / d->paint, 2)
                  << (g->paint < d->paint ? " (met)" : " (NOT met)") << "\n";
    }
    std::vector<const Row*> mine;
    // The exact name leaves out the rows with a configuration or groups, so what remains is the
    // series of plain host files in the order of --sizes.
    for (const Row& r : rows)
        if (r.tool == "gatewrangler")
            mine.push_back(&r);
    for (std::size_t i = 1; i < mine.size(); ++i) {
        const Row* a = mine[i - 1];
        const Row* b = mine[i];
        const double hostRatio = static_cast<double>(b->n) / static_cast<double>(a->n);
        const double timeRatio = b->paint / a->paint;
        // The power of the host count by which the time grows: 1 is linear, 0 is no growth. If
        // 1000 hosts take 4 ms and 10010 take 5 ms, the ratios are 10.01 and 1.25, the exponent is
        // about 0.10 and the cost about 0.11 ms per 1000 more hosts.
        const double exponent = std::log(timeRatio) / std::log(hostRatio);
        const double perK = (b->paint - a->paint) / static_cast<double>(b->n - a->n) * 1000.0;
        notes << "- growth " << a->n << " -> " << b->n << " hosts (x" << Num(hostRatio, 2)
              << "): first paint x" << Num(timeRatio, 2) << ", exponent " << Num(exponent, 2)
              << ", " << Num(perK, 2) << " ms per 1000 more hosts"
              << (exponent <= 1.0 ? " (no worse than linear)" : " (WORSE than linear)") << "\n";
    }
    if (mine.size() >= 3) {
        // Slopes between neighbouring sizes, from the first three only. Paint times of 3, 3.9 and
        // 12.91 ms at 100, 1000 and 10010 hosts give 0.001 ms per host in both ranges and so a
        // ratio of 1.
        const double a = (mine[1]->paint - mine[0]->paint) / double(mine[1]->n - mine[0]->n);
        const double b = (mine[2]->paint - mine[1]->paint) / double(mine[2]->n - mine[1]->n);
        notes << "- cost of one more host, upper range / lower range: " << Num(b / a, 2)
              << " (about 1 for linear growth)\n";
    }
    double worstStep = 0;
    for (const Row* r : mine)
        worstStep = std::max(worstStep, r->step);
    if (!mine.empty())
        notes << "- down step under 1 ms at every size: slowest median " << Num(worstStep, 3)
              << " ms" << (worstStep < 1.0 ? " (met)" : " (NOT met)") << "\n";
    // A first frame shows one screen whatever the length of the list, so a ratio near 1 is what to
    // look for here.
    if (mine.size() >= 2) {
        notes << "- first-paint bytes, " << mine.back()->n << " vs " << mine.front()->n
              << " hosts: x" << Num(mine.back()->bytes / mine.front()->bytes, 2) << " ("
              << Num(mine.back()->bytes, 0) << " bytes for a screen of " << kRows * kCols
              << " cells)\n";
    }
    for (const Case& c : cases) {
        // The grouped case keeps the host count of the case it was copied from, so the same n
        // finds both rows.
        const Row* grouped = c.groups > 0 ? get("gatewrangler (groups)", c.n) : nullptr;
        const Row* flat = c.groups > 0 ? get("gatewrangler", c.n) : nullptr;
        if (grouped && flat) {
            const double paint = grouped->paint / flat->paint;
            const double first = grouped->find / flat->find;
            const double each = grouped->findAll / flat->findAll;
            notes << "- " << Thousands(c.n) << " hosts in " << c.groups
                  << " groups / the same hosts without headings: first paint x" << Num(paint, 2)
                  << Met(paint <= 1.2) << ", find 1st key x" << Num(first, 2)
                  << (o.find ? Met(first <= 1.2) : " (not measured)") << ", find each key x"
                  << Num(each, 2) << (o.find ? Met(each <= 1.2) : " (not measured)")
                  << " (target at most 1.2)\n";
            // A grouped case is finished here and does not go on to the configuration notes.
            continue;
        }
        const Row* cfg = c.sshConfig.empty() ? nullptr : get("gatewrangler --ssh-config", c.n);
        if (cfg && c.configAlone) {
            // The comparison is tied to the 10010-host row, so the note is left out when --sizes
            // lacks that size.
            const Row* plain = get("gatewrangler", 10010);
            if (!plain)
                continue;
            const double ratio = cfg->paint / plain->paint;
            notes << "- first paint with a client configuration of " << Thousands(c.configEntries)
                  << " Host entries alone / at 10010 hosts of a host file: " << Num(ratio, 2)
                  << " (target at most 1.5)"
                  << (std::isnan(ratio) ? " (not measured)" : Met(ratio <= 1.5)) << "\n";
            continue;
        }
        // Plain cases also get this far; they have no cfg row and are passed over below.
        const Row* plain = get("gatewrangler", kConfigBase);
        if (!cfg || !plain)
            continue;
        // A difference in milliseconds and not a ratio: 5.3 ms against 4.1 ms adds 1.20 ms, within
        // the target of 2.
        const double added = cfg->paint - plain->paint;
        notes << "- the client configuration (" << Thousands(c.configEntries)
              << " Host entries over " << c.configFiles << " Includes) adds " << Num(added, 2)
              << " ms to the first paint at " << kConfigBase << " hosts (target: at most 2 ms)"
              << (std::isnan(added) ? " (not measured)" : Met(added <= 2.0)) << "\n";
    }
    const Row* g10010 = get("gatewrangler", 10010);
    if (g100 && g10010) {
        const double ratio = g10010->paint / g100->paint;
        notes << "- first paint at 10010 hosts / first paint at 100 hosts: " << Num(ratio, 2)
              << " (target at most 1.5)"
              << (std::isnan(ratio) ? " (not measured)" : Met(ratio <= 1.5)) << "\n";
    }
    // No target: most of a key is the round trip through the terminal.
    if (g100 && g10010 && o.find) {
        notes << "- find, each key at 10010 hosts: " << Num(g10010->findAll, 3) << " ms, x"
              << Num(g10010->findAll / g100->findAll, 2) << " that at 100 hosts\n";
    }
    const Row* f10010 = get("fzf", 10010);
    // Without a figure for fzf there is nothing to hold the launcher's against, so the note is
    // left out.
    if (g10010 && f10010 && !std::isnan(f10010->rss)) {
        notes << "- peak RSS at 10010 hosts: " << Num(g10010->rss, 2) << " MiB, fzf "
              << Num(f10010->rss, 2) << " MiB (target no larger than fzf's)"
              << (std::isnan(g10010->rss) ? " (not measured)" : Met(g10010->rss <= f10010->rss))
              << "\n";
    }
    if (gFindWorks == 0)
        notes << "- find: \"/\" opened no find line in this build, so n/a\n";

    // Put together once, so that standard output and the --out file get the same text.
    const std::string text = table.str() + notes.str();
    std::fputs(text.c_str(), stdout);
    if (!o.out.empty()) {
        FILE* f = std::fopen(o.out.c_str(), "w");
        if (f) {
            std::fputs(text.c_str(), f);
            std::fclose(f);
        }
    }
    // The quotes make the path a single word for the shell. This must come after the last run, as
    // the tools read their host files from this folder.
    if (madeWork && !o.keep)
        std::system(("rm -rf '" + o.work + "'").c_str());
    PtyTerm::StopSpawner();
    return 0;
}
