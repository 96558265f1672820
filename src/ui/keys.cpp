/*
 * Turns a key press into an action by way of one table, built on first use and unchanged after
 * that. Lookup drops Alt-keys, brings the key to one form with Normalize and scans the rows for
 * the dialog and key. A key without a row gives Action::NONE, and IsText, which does not look at
 * the table, tells whether it is a character to type.
 */
#include "keys.h"

#include <curses.h>

#include <cwctype>

namespace keys {

namespace {

constexpr t_key Char(int c)
{
    return t_key{t_key::CHAR, c, false};
}

constexpr t_key Code(int c)
{
    return t_key{t_key::CODE, c, false};
}

constexpr int ESC = 27;
constexpr int CTRL_L = 12;

// The keys that move in a list, in every dialog that has one; j and k
// only where letters are no text.
void AddMoves(std::vector<t_binding>& table, Dialog dialog, bool letters)
{
    using A = Action;
    const t_binding moves[] = {
        {dialog, Code(KEY_UP), A::UP, "Up"},           {dialog, Char('k'), A::UP, "k"},
        {dialog, Code(KEY_DOWN), A::DOWN, "Down"},     {dialog, Char('j'), A::DOWN, "j"},
        {dialog, Code(KEY_PPAGE), A::PAGE_UP, "PgUp"}, {dialog, Code(KEY_NPAGE), A::PAGE_DOWN, "PgDn"},
        {dialog, Code(KEY_HOME), A::FIRST, "Home"},    {dialog, Code(KEY_END), A::LAST, "End"},
    };
    for (const t_binding& b : moves) {
        // With letters false the rows for k and j are left out, so six of the eight are added.
        if (letters || b.key.kind == t_key::CODE)
            table.push_back(b);
    }
}

// Rows hold keys in the form Normalize returns: Enter is bound as KEY_ENTER, since a row for '\n'
// would never be matched. Lookup takes the first match, so a second row for the same dialog and
// key would have no effect.
std::vector<t_binding> MakeTable()
{
    using D = Dialog;
    using A = Action;
    std::vector<t_binding> table;
    AddMoves(table, D::HOST_MENU, true);
    table.insert(table.end(), {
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
        {D::HOST_MENU, Char('f'), A::SFTP, "f"},
        {D::HOST_MENU, Char('K'), A::COPY_ID, "K"},
        {D::HOST_MENU, Char('i'), A::DETAILS, "i"},
        {D::HOST_MENU, Char('E'), A::OPEN_EDITOR, "E"},
        {D::HOST_MENU, Code(KEY_LEFT), A::FOLD, "Left"},
        {D::HOST_MENU, Code(KEY_RIGHT), A::UNFOLD, "Right"},
        {D::HOST_MENU, Char('z'), A::FOLD_ALL, "z"},
        {D::HOST_MENU, Char('Z'), A::UNFOLD_ALL, "Z"},
        {D::HOST_MENU, Char('['), A::PREVIOUS_GROUP, "["},
        {D::HOST_MENU, Char(']'), A::NEXT_GROUP, "]"},
        {D::HOST_MENU, Char('M'), A::MARK_GROUP, "M"},
        {D::HOST_MENU, Char('u'), A::CLEAR_MARKS, "u"},
        {D::HOST_MENU, Char('p'), A::CHECK_HOSTS, "p"},
        {D::HOST_MENU, Char('H'), A::SHOW_HIDDEN, "H"},
        {D::HOST_MENU, Char('q'), A::QUIT, "q"},
    });
    // The ten rows share one action, which does not say which digit was typed; that is only in the
    // key's value, as '7' - '0' gives 7.
    for (int digit = '0'; digit <= '9'; ++digit)
        table.push_back({D::HOST_MENU, Char(digit), A::GO_TO, "0-9"});
    AddMoves(table, D::DETAILS, true);
    table.insert(table.end(), {
        {D::DETAILS, Char(ESC), A::QUIT, "Esc"},
        {D::DETAILS, Char('q'), A::QUIT, "q"},
        {D::DETAILS, Char('i'), A::QUIT, "i"},
    });
    // Junk written to the terminal by others goes at this key, everywhere.
    for (D dialog : {D::HOST_MENU, D::FIND_LINE, D::HELP, D::ADD_HOST, D::DETAILS, D::CONFIRM})
        table.push_back({dialog, Char(CTRL_L), A::REDRAW, "Ctrl-L"});
    // Letters are text in the find line, so only keys that are not move.
    AddMoves(table, D::FIND_LINE, false);
    table.insert(table.end(), {
        {D::FIND_LINE, Code(KEY_ENTER), A::CONNECT, "Enter"},
        {D::FIND_LINE, Code(KEY_BACKSPACE), A::ERASE, "Backspace"},
        {D::FIND_LINE, Char(ESC), A::CANCEL, "Esc"},
    });
    AddMoves(table, D::HELP, true);
    table.insert(table.end(), {
        {D::HELP, Char('q'), A::QUIT, "q"},
    });
    // The form does not use AddMoves, because Up and Down change the field here, and Home and End
    // move within the line.
    table.insert(table.end(), {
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
    });
    return table;
}

} // namespace

const std::vector<t_binding>& Table()
{
    // Made on the first call and kept until the program ends, so the reference stays valid.
    static const std::vector<t_binding> table = MakeTable();
    return table;
}

// The alt flag is carried over, and other keys come back as they were. A carriage return, CHAR 13,
// becomes CODE KEY_ENTER.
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
    // The comparison below does not look at alt, so without this test Alt and q would quit the
    // host menu.
    if (key.kind == t_key::NONE || key.alt)
        return Action::NONE;
    key = Normalize(key);
    for (const t_binding& b : Table()) {
        // The kind has to match as well, as characters and key codes share numbers: in ncurses
        // KEY_DOWN is 258, and so is the character U+0102.
        if (b.dialog == dialog && b.key.kind == key.kind && b.key.value == key.value)
            return b.action;
    }
    return Action::NONE;
}

bool IsText(t_key key)
{
    // What counts as printable depends on the current locale. Space passes, while Tab and Esc do
    // not.
    return key.kind == t_key::CHAR && !key.alt && std::iswprint(static_cast<wint_t>(key.value));
}

} // namespace keys
