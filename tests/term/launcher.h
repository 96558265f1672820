// What the launcher's host menu looks like, as screen predicates, and a
// fixture that starts the launcher over host files of the test's own.
#pragma once

#include "sshd.h"
#include "terminal.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace gwterm {

inline const std::string kTitle = "Gatewrangler v0.3";
inline const std::string kHintBar = "| [q]Exit [r]Refresh [Return]Select [h]Help |";

inline std::string Trim(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

inline std::string FirstCells(const std::string& s, size_t cells)
{
    std::string out;
    auto chars = Utf8Chars(s);
    for (size_t i = 0; i < chars.size() && i < cells; ++i)
        out += chars[i];
    return out;
}

// What a menu row of n cells shows of s: all of it, or when it is longer,
// the cells but one and an ellipsis, the sign that it is cut.
inline std::string CutCells(const std::string& s, size_t cells)
{
    if (Utf8Chars(s).size() <= cells)
        return s;
    return FirstCells(s, cells - 1) + "…";
}

// A dialog's window on a screen of rows x cols: 10 % of the width and
// heightMargin % of the height given up (15 for the host menu, 20 for the
// other dialogs), centred across, one row below centre down.
struct Window {
    int top, left, height, width;
    int bottom() const { return top + height - 1; }
    int right() const { return left + width - 1; }
};

inline Window Bounds(int rows, int cols, int heightMargin = 15)
{
    const int width = cols - cols * 10 / 100;
    const int height = rows - rows * heightMargin / 100;
    return {(rows - height) / 2 + 1, (cols - width) / 2, height, width};
}

// The hint bar "| [k]Label [k]Label |" as far as it fits in room cells:
// the items that do not fit are left out from the right, and with none
// left there is no bar.
inline std::string HintBarBefore(const std::string& hint, int room)
{
    std::vector<std::string> items;
    const std::string inner = hint.substr(2, hint.size() - 4);
    for (size_t at = 0; at < inner.size();) {
        size_t end = inner.find(" [", at + 1);
        if (end == std::string::npos)
            end = inner.size();
        items.push_back(inner.substr(at, end - at));
        at = end + 1;
    }
    std::string bar = "|";
    size_t shown = 0;
    for (const std::string& item : items) {
        if (int(bar.size() + 1 + item.size() + 2) > room)
            break;
        bar += " " + item;
        ++shown;
    }
    return shown ? bar + " |" : std::string();
}

inline bool Blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// The border of window w, its hint bar and status label, and nothing outside
// the window but the title.
inline bool FrameShown(const Terminal& t, const Window& w, const std::string& hint,
                       const std::string& label)
{
    const int inner = w.width - 2;
    std::string line;
    for (int i = 0; i < inner; ++i)
        line += "─";
    if (t.At(w.top, w.left).text != "┌" || t.At(w.top, w.right()).text != "┐" ||
        t.At(w.bottom(), w.left).text != "└" || t.At(w.bottom(), w.right()).text != "┘" ||
        t.Text(w.top, w.left + 1, inner) != line)
        return false;
    for (int r = w.top + 1; r < w.bottom(); ++r)
        if (t.At(r, w.left).text != "│" || t.At(r, w.right()).text != "│")
            return false;
    // The label ends three cells before the corner; the bar shows the items
    // that end before it, with a cell of the border between the two.
    const int len = int(Utf8Chars(label).size());
    const int labelAt = w.left + w.width - len - 8;
    const std::string bar = HintBarBefore(hint, labelAt - 1 - (w.left + 4));
    const int barCells = int(bar.size());
    std::string between;
    for (int c = w.left + 1; c < labelAt; ++c)
        if (c < w.left + 4 || c >= w.left + 4 + barCells)
            between += t.At(w.bottom(), c).text;
    if (t.Text(w.bottom(), labelAt, len + 4) != "| " + label + " |" ||
        t.Text(w.bottom(), w.left + 4, barCells) != bar ||
        between.find_first_not_of("─") != std::string::npos ||
        t.Text(w.bottom(), labelAt + len + 4, 3) != "───")
        return false;
    for (int r = 0; r < t.rows(); ++r) {
        if (r >= w.top && r <= w.bottom()) {
            if (!Blank(t.Text(r, 0, w.left)) || !Blank(t.Text(r, w.right() + 1, t.cols() - w.right() - 1)))
                return false;
        } else if (r == 1) {
            if (t.Text(1, t.cols() / 2 - 8, 17) != kTitle ||
                !Blank(t.Text(1, 0, t.cols() / 2 - 8)) ||
                !Blank(t.Text(1, t.cols() / 2 + 9, t.cols())))
                return false;
        } else if (!Blank(t.Row(r))) {
            return false;
        }
    }
    return true;
}

// In CI a tool that a test needs and does not find is a failure, not a skip.
inline bool InCi()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// A tool the test needs is missing: the test is skipped, but fails in CI.
// The caller returns after it.
inline void Missing(const std::string& failure, const std::string& skip)
{
    if (InCi())
        FAIL() << failure;
    GTEST_SKIP() << skip;
}

// Starts a server for the test into sshd; where none can run the test is
// skipped (fails in CI), and where it does not start the test fails.
// The caller returns when sshd stays empty.
inline void StartSshd(std::unique_ptr<Sshd>& sshd)
{
    if (std::string why = Sshd::Unavailable(); !why.empty()) {
        Missing(why, "no local OpenSSH server to test against: " + why);
        return;
    }
    try {
        sshd = std::make_unique<Sshd>();
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
}

// The remote shell's prompt after the launcher's line: the shell wrote
// something below it and waits after it.
inline bool RemotePrompt(const Terminal& t)
{
    return Trim(t.Row(0)) == "Connecting to server..." && t.Cursor().row >= 1 && t.Cursor().col > 0;
}

// The host menu's frame.
inline bool FrameShown(const Terminal& t, const std::string& label)
{
    return FrameShown(t, Bounds(t.rows(), t.cols()), kHintBar, label);
}

// A host row of the menu, for a host NAME at NAME.example with no port or user.
inline std::string ListHost(int n, const std::string& name, bool current = false, bool marked = false)
{
    return std::string(current ? " * " : "   ") + std::to_string(n) + (marked ? ":+" : ": ") + " " + name +
           "  ->  @" + name + ".example:";
}

// A group heading row of the menu.
inline std::string ListHeading(const std::string& name, int hosts, bool folded = false, bool current = false)
{
    return std::string(current ? " * " : "   ") + (folded ? "[+] " : "[-] ") + name + " (" +
           std::to_string(hosts) + (hosts == 1 ? " host" : " hosts") + (folded ? ", folded)" : ")");
}

// The menu's rows from the top of its page, and nothing below them.
inline std::function<bool(const Terminal&)> ListShows(const std::vector<std::string>& rows,
                                                     const std::string& label = "Ready",
                                                     const std::string& hint = kHintBar)
{
    return [=](const Terminal& t) {
        if (!FrameShown(t, Bounds(t.rows(), t.cols()), hint, label))
            return false;
        const Window w = Bounds(t.rows(), t.cols());
        for (int k = 0; k < w.height - 4; ++k) {
            const std::string got = Trim(t.Text(w.top + 2 + k, w.left + 1, w.width - 2));
            if (got != (size_t(k) < rows.size() ? rows[size_t(k)] : ""))
                return false;
        }
        return true;
    };
}

// One menu item as the menu library shows it: the mark or blanks, the
// number padded to the widest one, a blank, the menu line.
inline std::string ItemText(int index, int count, const std::string& line, bool current)
{
    const size_t nameWidth = std::to_string(count - 1).size() + 2;
    std::string name = std::to_string(index) + ": ";
    name.resize(nameWidth, ' ');
    return (current ? " * " : "   ") + name + " " + line;
}

struct MenuView {
    std::vector<std::string> lines;  // an empty line: only the number is checked
    int current = 0;
    int top = 0;  // the host on the page's first row
    std::string label = "Ready";
};

inline std::function<bool(const Terminal&)> Shows(MenuView v)
{
    return [v](const Terminal& t) {
        if (!FrameShown(t, v.label))
            return false;
        const Window w = Bounds(t.rows(), t.cols());
        const int n = int(v.lines.size());
        const int page = w.height - 4;
        // A blank row below the top border and above the bottom one.
        if (!Blank(t.Text(w.top + 1, w.left + 1, w.width - 2)) ||
            !Blank(t.Text(w.bottom() - 1, w.left + 1, w.width - 2)))
            return false;
        for (int k = 0; k < page; ++k) {
            const int i = v.top + k;
            const std::string got = Trim(t.Text(w.top + 2 + k, w.left + 1, w.width - 2));
            if (i >= n) {
                if (!got.empty())
                    return false;
                continue;
            }
            const std::string want = ItemText(i, n, v.lines[i], i == v.current);
            if (v.lines[i].empty()) {
                if (got.rfind(Trim(want), 0) != 0)
                    return false;
            } else if (got != Trim(CutCells(want, size_t(w.width - 10)))) {
                return false;
            }
            if (i == v.current && !t.At(w.top + 2 + k, w.left + 4).reverse)
                return false;
        }
        return !t.CursorVisible();
    };
}

// The menu over lines with host current, whichever host the page starts at.
inline std::function<bool(const Terminal&)> ShowsCurrent(const std::vector<std::string>& lines, int current,
                                                         const std::string& label = "Ready")
{
    return [=](const Terminal& t) {
        for (int top = 0; top <= current; ++top)
            if (Shows({lines, current, top, label})(t))
                return true;
        return false;
    };
}

inline int Count(const Terminal& t, const std::string& cell)
{
    int n = 0;
    for (int r = 0; r < t.rows(); ++r)
        for (int c = 0; c < t.cols(); ++c)
            n += t.At(r, c).text == cell;
    return n;
}

// A terminal size, and its name in a test's name: columns x rows.
struct Size {
    int rows;
    int cols;
};

inline std::string SizeName(const Size& s) { return std::to_string(s.cols) + "x" + std::to_string(s.rows); }

// The notice of a terminal too small for the frame (where the notice fits
// in cols), and no frame.
inline std::function<bool(const Terminal&)> TooSmallShown(int cols)
{
    const bool fits = cols >= int(std::string("Terminal too small").size());
    return [fits](const Terminal& term) {
        return (!fits || term.Contains("Terminal too small")) && !term.Contains("]Exit");
    };
}

// A dialog's bottom border at 80x24, written out rather than derived from
// the bounds rule: its hint bar from column 8 with exactly the hot letters
// bold, the label at labelAt, then the border to the corner.
inline void ExpectBottomAt80x24(const Terminal& t, const std::string& bar, const std::set<int>& bold,
                                int labelAt, const std::string& label)
{
    EXPECT_EQ(t.Text(22, 8, int(bar.size())), bar);
    for (int col = 8; col < 8 + int(bar.size()); ++col)
        EXPECT_EQ(t.At(22, col).bold, bold.count(col) == 1) << "column " << col;
    EXPECT_EQ(t.Text(22, labelAt, int(label.size())), label);
    EXPECT_EQ(t.Text(22, 72, 3), "───");
}

// A host's menu line from its fields.
inline std::string MenuLine(const std::string& name, const std::string& host, const std::string& port,
                            const std::string& user)
{
    return name + "  ->  " + user + "@" + host + ":" + port;
}

// n hosts "host-I;10.0.0.I;22;u", all with the one user.
inline std::string OneUserHosts(int n)
{
    std::string file;
    for (int i = 0; i < n; ++i)
        file += "host-" + std::to_string(i) + ";10.0.0." + std::to_string(i) + ";22;u\n";
    return file;
}

// n hosts "host-I;10.0.0.I;22;uI" (or another prefix than host), their menu
// lines, and the arguments Enter gives the client for host i.
inline std::string NumberedHosts(int n, const std::string& prefix = "host")
{
    std::string file;
    for (int i = 0; i < n; ++i)
        file += prefix + "-" + std::to_string(i) + ";10.0.0." + std::to_string(i) + ";22;u" +
                std::to_string(i) + "\n";
    return file;
}

inline std::vector<std::string> NumberedLines(int n, const std::string& prefix = "host")
{
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i)
        lines.push_back(prefix + "-" + std::to_string(i) + "  ->  u" + std::to_string(i) +
                        "@10.0.0." + std::to_string(i) + ":22");
    return lines;
}

inline std::vector<std::string> NumberedSsh(int i)
{
    return {"ssh", "10.0.0." + std::to_string(i), "-p", "22", "-l", "u" + std::to_string(i)};
}

class Launcher : public ::testing::Test {
protected:
    static void Write(const std::string& path, const std::string& bytes) { WriteFile(path, bytes); }

    // No arguments: the host file, the user host file and the shipped help.
    // The options are the environment (a map or a braced list of variables
    // will do) and the rest of the start (signals ignored at the start);
    // runner, the words of a command that runs the launcher (as
    // `sh -c '...'`) before its path.
    Terminal& Launch(int rows = 24, int cols = 80, std::vector<std::string> args = {},
                     StartOptions options = {}, const std::vector<std::string>& runner = {})
    {
        if (args.empty())
            args = {hosts_, userHosts_, GW_SOURCE_DIR "/examples/help"};
        args.insert(args.begin(), GW_BINARY);
        args.insert(args.begin(), runner.begin(), runner.end());
        EnvOverrides all = BaseEnv();
        for (const auto& [k, v] : options.env)
            all[k] = v;
        options.env = all;
        term_ = std::make_unique<Terminal>(rows, cols);
        term_->Start(args, options);
        return *term_;
    }

    // The fake client first on PATH, and the history in the test's folder,
    // never in the home folder of whoever runs the tests.
    EnvOverrides BaseEnv() const
    {
        EnvOverrides env = ssh_.Env();
        env["XDG_STATE_HOME"] = dir_ / "state";
        // Nor the options file and user host file of whoever runs them.
        env["XDG_CONFIG_HOME"] = dir_ / "xdg-config";
        return env;
    }

    // The screen that shown accepts once the client has run runs times.
    std::function<bool(const Terminal&)> AfterRuns(std::size_t runs,
                                                   std::function<bool(const Terminal&)> shown) const
    {
        return [this, runs, shown](const Terminal& term) { return ssh_.Runs().size() == runs && shown(term); };
    }

    // q from the menu; a sanitizer report would make the status non-zero.
    static void ExpectQuits(Terminal& t)
    {
        t.Type("q");
        EXPECT_EQ(t.WaitExit(), 0) << t.Report();
    }

    TempDir dir_;
    FakeSsh ssh_{dir_};
    std::string hosts_ = dir_ / "hosts";
    std::string userHosts_ = dir_ / "user-hosts";
    std::unique_ptr<Terminal> term_;
};

}  // namespace gwterm
