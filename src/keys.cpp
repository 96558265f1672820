/*
 * Turns key presses into actions through one table of bindings, each tied to a dialog, so the same
 * key can act differently from one dialog to the next. Lookup first brings the variants of Enter
 * and Backspace to one form with Normalize, then scans the table. IsText answers a separate
 * question, whether a key is a printable character, and does not consult the table.
 */
#include "keys.h"

#include <curses.h>

#include <cwctype>

namespace keys {

namespace {

// The kind is part of a key's identity because the numbers overlap: in ncurses KEY_UP is 259,
// which is also the code of a letter, U+0103.
constexpr t_key Char(int c)
{
    return t_key{t_key::CHAR, c, false};
}

constexpr t_key Code(int c)
{
    return t_key{t_key::CODE, c, false};
}

constexpr int ESC = 27;

} // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. Rows for
// Enter and Backspace must use Code: Lookup normalizes the pressed key first, so a row with
// Char('\n') would never match.
const std::vector<t_binding>& Table()
{
    using D = Dialog;
    using A = Action;
    static const std::vector<t_binding> table = {
        {D::HOST_MENU, Code(KEY_UP), A::UP, "Up"},
        {D::HOST_MENU, Char('k'), A::UP, "k"},
        {D::HOST_MENU, Code(KEY_DOWN), A::DOWN, "Down"},
        {D::HOST_MENU, Char('j'), A::DOWN, "j"},
        {D::HOST_MENU, Code(KEY_PPAGE), A::PAGE_UP, "PgUp"},
        {D::HOST_MENU, Code(KEY_NPAGE), A::PAGE_DOWN, "PgDn"},
        {D::HOST_MENU, Code(KEY_HOME), A::FIRST, "Home"},
        {D::HOST_MENU, Code(KEY_END), A::LAST, "End"},
        {D::HOST_MENU, Code(KEY_ENTER), A::CONNECT, "Enter"},
        {D::HOST_MENU, Char('/'), A::FIND, "/"},
        {D::HOST_MENU, Char('r'), A::REFRESH, "r"},
        {D::HOST_MENU, Char('h'), A::HELP, "h"},
        {D::HOST_MENU, Char('a'), A::ADD_HOST, "a"},
        {D::HOST_MENU, Char('e'), A::EDIT_HOST, "e"},
        {D::HOST_MENU, Char('d'), A::DELETE_HOST, "d"},
        {D::HOST_MENU, Char('s'), A::SORT, "s"},
        {D::HOST_MENU, Char(' '), A::MARK, "Space"},
        {D::HOST_MENU, Char('t'), A::WINDOW, "t"},
        {D::HOST_MENU, Char('T'), A::WINDOWS, "T"},
        {D::HOST_MENU, Char('q'), A::QUIT, "q"},

        // Letters are text in the find line, so only keys that are not move.
        {D::FIND_LINE, Code(KEY_UP), A::UP, "Up"},
        {D::FIND_LINE, Code(KEY_DOWN), A::DOWN, "Down"},
        {D::FIND_LINE, Code(KEY_PPAGE), A::PAGE_UP, "PgUp"},
        {D::FIND_LINE, Code(KEY_NPAGE), A::PAGE_DOWN, "PgDn"},
        {D::FIND_LINE, Code(KEY_HOME), A::FIRST, "Home"},
        {D::FIND_LINE, Code(KEY_END), A::LAST, "End"},
        {D::FIND_LINE, Code(KEY_ENTER), A::CONNECT, "Enter"},
        {D::FIND_LINE, Code(KEY_BACKSPACE), A::ERASE, "Backspace"},
        {D::FIND_LINE, Char(ESC), A::CANCEL, "Esc"},

        {D::HELP, Code(KEY_UP), A::UP, "Up"},
        {D::HELP, Char('k'), A::UP, "k"},
        {D::HELP, Code(KEY_DOWN), A::DOWN, "Down"},
        {D::HELP, Char('j'), A::DOWN, "j"},
        {D::HELP, Code(KEY_PPAGE), A::PAGE_UP, "PgUp"},
        {D::HELP, Code(KEY_NPAGE), A::PAGE_DOWN, "PgDn"},
        {D::HELP, Code(KEY_HOME), A::FIRST, "Home"},
        {D::HELP, Code(KEY_END), A::LAST, "End"},
        {D::HELP, Char('q'), A::QUIT, "q"},

        {D::ADD_HOST, Char('\t'), A::NEXT_FIELD, "Tab"},
        {D::ADD_HOST, Code(KEY_DOWN), A::NEXT_FIELD, "Down"},
        {D::ADD_HOST, Code(KEY_BTAB), A::PREVIOUS_FIELD, "Shift-Tab"},
        {D::ADD_HOST, Code(KEY_UP), A::PREVIOUS_FIELD, "Up"},
        {D::ADD_HOST, Code(KEY_LEFT), A::LEFT, "Left"},
        {D::ADD_HOST, Code(KEY_RIGHT), A::RIGHT, "Right"},
        {D::ADD_HOST, Code(KEY_HOME), A::LINE_START, "Home"},
        {D::ADD_HOST, Code(KEY_END), A::LINE_END, "End"},
        {D::ADD_HOST, Code(KEY_BACKSPACE), A::ERASE, "Backspace"},
        {D::ADD_HOST, Code(KEY_DC), A::DELETE_CHAR, "Del"},
        {D::ADD_HOST, Code(KEY_ENTER), A::SAVE, "Enter"},
        {D::ADD_HOST, Char(ESC), A::CANCEL, "Esc"},

        {D::CONFIRM, Char('y'), A::YES, "y"},
    };
    return table;
}

// Terminals send Enter as 10 or 13 and Backspace as 127 or 8, so 13 becomes the code KEY_ENTER.
// The alt flag is carried over, and any other key comes back unchanged.
t_key Normalize(t_key key)
{
    if (key.kind == t_key::CHAR) {
        if (key.value == '\n' || key.value == '\r')
            return t_key{t_key::CODE, KEY_ENTER, key.alt};
        if (key.value == 127 || key.value == 8)
            return t_key{t_key::CODE, KEY_BACKSPACE, key.alt};
    }
    return key;
}

Action Lookup(Dialog dialog, t_key key)
{
    // No row is bound with Alt, so Alt+q must not pass for a plain q and quit.
    if (key.kind == t_key::NONE || key.alt)
        return Action::NONE;
    key = Normalize(key);
    // The first matching row wins, so a second row for the same dialog and key would have no
    // effect.
    for (const t_binding& b : Table()) {
        if (b.dialog == dialog && b.key.kind == key.kind && b.key.value == key.value)
            return b.action;
    }
    return Action::NONE;
}

// A 'k' in FIND_LINE has no binding but is text here, while Tab and Esc are not printable. The
// kind is tested first, which keeps key codes away from iswprint, whose answer depends on the
// locale.
bool IsText(t_key key)
{
    return key.kind == t_key::CHAR && !key.alt && std::iswprint(static_cast<wint_t>(key.value));
}

} // namespace keys
