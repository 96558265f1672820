// What the dialogs over the host menu look like, as screen predicates, and
// key presses written as tables.
#pragma once

#include "launcher.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace gwterm {

inline const std::string kHelpHint = "| [q]Exit |";
inline const std::string kAddHostHint = "| [Esc]Exit [Return]Save |";

// Two hosts: enough to tell the host menu from a dialog.
inline const std::string kTwoHosts = "web;gw.example;2222;ops\nnas;nas.local;22;;\n";
inline const std::vector<std::string> kTwoHostLines = {"web  ->  ops@gw.example:2222",
                                                       "nas  ->  @nas.local:22"};

// The dialogs give up 20 % of the height where the host menu gives up 15.
inline Window DialogBounds(int rows, int cols)
{
    return Bounds(rows, cols, 20);
}

// The host menu underneath is gone.
inline bool DialogFrameShown(const Terminal& t, const std::string& hint, const std::string& label)
{
    return FrameShown(t, DialogBounds(t.rows(), t.cols()), hint, label);
}

// The help dialog: one entry a row from the top border down, "# " and then
// the text, cut where the menu's subwindow ends, 8 columns before the border.
struct HelpView {
    std::vector<std::string> entries;  // the texts as they should show
    int current = 0;
    int top = 0;  // the entry on the first row
    std::string label = "Help";
};

inline std::function<bool(const Terminal&)> ShowsHelp(HelpView v)
{
    return [v](const Terminal& t) {
        if (!DialogFrameShown(t, kHelpHint, v.label) || t.CursorVisible())
            return false;
        const Window w = DialogBounds(t.rows(), t.cols());
        const int n = int(v.entries.size());
        const size_t room = size_t(w.width - 13);
        for (int k = 0; k < w.height - 2; ++k) {
            const int row = w.top + 1 + k;
            const int i = v.top + k;
            const std::string got = Trim(t.Text(row, w.left + 1, w.width - 2));
            const std::string want = i < n ? Trim("#  " + FirstCells(v.entries[i], room)) : "";
            if (got != want || t.At(row, w.left + 1).reverse != (i < n && i == v.current))
                return false;
        }
        return true;
    };
}

// The add-host dialog's form: the labels on the window's rows 1 to 5 from
// column 2, each field underlined from window column 9, and the cursor
// where typing goes.
inline const std::array<std::string, 5> kFormLabels = {"Name:", "Host:", "Port:", "User:", "Note:"};
inline const std::array<int, 5> kFormWidths = {40, 40, 6, 20, 40};

struct AddHostView {
    std::array<std::string, 5> fields;  // as shown, without trailing blanks
    int current = 0;  // -1: the cursor is not checked
    int at = -1;      // cells of the current field before the cursor; -1: after the text
    std::string label = "Add host";
};

inline std::function<bool(const Terminal&)> ShowsAddHost(AddHostView v)
{
    return [v](const Terminal& t) {
        if (!DialogFrameShown(t, kAddHostHint, v.label))
            return false;
        const Window w = DialogBounds(t.rows(), t.cols());
        for (int i = 0; i < int(kFormLabels.size()); ++i) {
            const int row = w.top + 1 + i;
            const int width = kFormWidths[size_t(i)];
            if (t.Text(row, w.left + 1, 8) != " " + kFormLabels[size_t(i)] + "  ")
                return false;
            for (int c = w.left + 1; c < w.right(); ++c)
                if (t.At(row, c).underline != (c >= w.left + 9 && c < w.left + 9 + width))
                    return false;
            if (Trim(t.Text(row, w.left + 9, width)) != v.fields[size_t(i)] ||
                !Blank(t.Text(row, w.left + 9 + width, w.width - 10 - width)))
                return false;
        }
        for (int r = w.top + 1 + int(kFormLabels.size()); r < w.bottom(); ++r)
            if (!Blank(t.Text(r, w.left + 1, w.width - 2)))
                return false;
        if (v.current < 0)
            return true;
        const int at = v.at >= 0 ? v.at : int(Utf8Chars(v.fields[size_t(v.current)]).size());
        const Pos cur = t.Cursor();
        return t.CursorVisible() && cur.row == w.top + 1 + v.current && cur.col == w.left + 9 + at;
    };
}

// The host menu's frame while the find line is open: the find line's own
// keys in the hint bar, and a label that counts the hosts found among all.
inline const std::string kFindHint = "| [Esc]Close [Return]Select |";

inline bool FindFrameShown(const Terminal& t, size_t found, size_t total)
{
    return FrameShown(t, Bounds(t.rows(), t.cols()), kFindHint,
                      found ? std::to_string(found) + " of " + std::to_string(total) : std::string("No match"));
}

// The page of the host menu listing the hosts found from place top on, the
// one at place current marked. With a nameWidth the names are padded to
// it; without one, to whatever width the menu gave them.
inline bool FoundRowsShown(const Terminal& t, const Window& w, const std::vector<std::string>& lines,
                           const std::vector<int>& found, int top, int current, size_t nameWidth = 0)
{
    const int n = int(found.size());
    for (int k = 0; k < w.height - 4; ++k) {
        const int i = top + k;
        const std::string got = Trim(t.Text(w.top + 2 + k, w.left + 1, w.width - 2));
        if (i >= n) {
            if (!got.empty())
                return false;
            continue;
        }
        const int host = found[size_t(i)];
        std::string name = (i == current ? " * " : "   ") + std::to_string(host) + ": ";
        std::string want;
        if (nameWidth > 0) {
            name.resize(3 + nameWidth, ' ');
            want = name + " " + lines[size_t(host)];
        } else {
            // The host's own number, then the line after the menu's
            // padding, however wide that is.
            if (got.rfind(name + " ", 0) != 0)
                return false;
            const size_t pad = got.find_first_not_of(' ', name.size()) - name.size();
            want = name + std::string(pad, ' ') + lines[size_t(host)];
        }
        if (got != Trim(CutCells(want, size_t(w.width - 10))) ||
            t.At(w.top + 2 + k, w.left + 4).reverse != (i == current))
            return false;
    }
    return true;
}

// The host menu with the find line open on the row under the top border,
// the first host found current on the first page.
struct FindLineView {
    std::vector<std::string> lines;  // every host's menu line
    std::vector<int> found;          // the hosts listed, by number
    std::string shown;               // the text the find line shows
    int columns = -1;                // the columns that text takes; -1: one a character
};

inline std::function<bool(const Terminal&)> ShowsFindLine(FindLineView v)
{
    return [v](const Terminal& t) {
        if (!FindFrameShown(t, v.found.size(), v.lines.size()))
            return false;
        const Window w = Bounds(t.rows(), t.cols());
        const int row = w.top + 1;
        const int columns = v.columns >= 0 ? v.columns : int(Utf8Chars(v.shown).size());
        if (t.Text(row, w.left + 1, 7) != " Find: " || t.Text(row, w.left + 8, columns) != v.shown ||
            !Blank(t.Text(row, w.left + 8 + columns, w.width - 9 - columns)))
            return false;
        const size_t nameWidth = std::to_string(v.lines.size() - 1).size() + 2;
        if (!FoundRowsShown(t, w, v.lines, v.found, 0, 0, nameWidth))
            return false;
        const Pos cur = t.Cursor();
        return Blank(t.Text(w.bottom() - 1, w.left + 1, w.width - 2)) && t.CursorVisible() &&
               cur.row == row && cur.col == w.left + 8 + columns;
    };
}

// One key press in a table of keys: a terminal key, or text typed as it is.
struct Press {
    Press(VTermKey k, VTermModifier m = VTERM_MOD_NONE) : key(k), mod(m) {}
    Press(const char* s) : text(s) {}
    Press(std::string s) : text(std::move(s)) {}
    VTermKey key = VTERM_KEY_NONE;
    VTermModifier mod = VTERM_MOD_NONE;
    std::string text;
};
using Presses = std::vector<Press>;

inline void Send(Terminal& t, const Presses& presses)
{
    for (const Press& p : presses) {
        if (!p.text.empty())
            t.Type(p.text);
        else
            t.KeyWith(p.key, p.mod);
    }
}

inline const Press kUp{VTERM_KEY_UP}, kDown{VTERM_KEY_DOWN}, kLeft{VTERM_KEY_LEFT},
    kRight{VTERM_KEY_RIGHT}, kPgUp{VTERM_KEY_PAGEUP}, kPgDn{VTERM_KEY_PAGEDOWN},
    kHome{VTERM_KEY_HOME}, kEnd{VTERM_KEY_END}, kTab{VTERM_KEY_TAB},
    kShiftTab{VTERM_KEY_TAB, VTERM_MOD_SHIFT}, kBackspace{VTERM_KEY_BACKSPACE},
    kDelete{VTERM_KEY_DEL}, kEnter{VTERM_KEY_ENTER}, kEsc{VTERM_KEY_ESCAPE};

inline Presses Times(const Press& p, int n, Presses then = {})
{
    Presses out(size_t(n), p);
    out.insert(out.end(), then.begin(), then.end());
    return out;
}

}  // namespace gwterm
