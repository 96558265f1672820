// What the dialogs over the host menu look like, as screen predicates, and
// key presses written as tables.
#pragma once

#include "launcher.h"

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
    const int width = cols - cols * 10 / 100;
    const int height = rows - rows * 20 / 100;
    return {(rows - height) / 2 + 1, (cols - width) / 2, height, width};
}

// The border, the hint bar, the status label, and nothing outside the window
// but the title: the host menu underneath is gone.
inline bool DialogFrameShown(const Terminal& t, const std::string& hint, const std::string& label)
{
    const Window w = DialogBounds(t.rows(), t.cols());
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
    // A long label covers the end of the bar.
    const int len = int(Utf8Chars(label).size());
    const int labelAt = w.left + w.width - len - 8;
    const int barCells = std::max(0, std::min(int(hint.size()), labelAt - (w.left + 4)));
    if (t.Text(w.bottom(), labelAt, len + 4) != "| " + label + " |" ||
        t.Text(w.bottom(), w.left + 4, barCells) != hint.substr(0, size_t(barCells)) ||
        t.Text(w.bottom(), labelAt + len + 4, 3) != "───")
        return false;
    for (int r = 0; r < t.rows(); ++r) {
        if (r >= w.top && r <= w.bottom()) {
            if (!Blank(t.Text(r, 0, w.left)) || !Blank(t.Text(r, w.right() + 1, t.cols() - w.right() - 1)))
                return false;
        } else if (r == 1) {
            if (t.Text(1, t.cols() / 2 - 8, 17) != kTitle || !Blank(t.Text(1, 0, t.cols() / 2 - 8)) ||
                !Blank(t.Text(1, t.cols() / 2 + 9, t.cols())))
                return false;
        } else if (!Blank(t.Row(r))) {
            return false;
        }
    }
    return true;
}

// The help dialog: one entry a row from the top border down, "# " and then
// the text, cut where the menu's subwindow ends, 8 columns before the border.
struct HelpView {
    std::vector<std::string> entries;  // the texts as they should show
    int current = 0;
    int top = 0;  // the entry on the first row
};

inline std::function<bool(const Terminal&)> ShowsHelp(HelpView v)
{
    return [v](const Terminal& t) {
        if (!DialogFrameShown(t, kHelpHint, "Help") || t.CursorVisible())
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
