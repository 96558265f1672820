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
