#ifndef KEYS_H
#define KEYS_H

#include <vector>

// The one table from keys to what they do, for every dialog. The help file
// and the manual list the same keys under the names given here, and the
// README those of the host menu; a test holds them to it.
namespace keys {

enum class Dialog { HOST_MENU, FIND_LINE, HELP, ADD_HOST, CONFIRM, DETAILS };

enum class Action {
    NONE,
    // moving in a list
    UP,
    DOWN,
    PAGE_UP,
    PAGE_DOWN,
    FIRST,
    LAST,
    // the host menu
    CONNECT,
    FIND,
    REFRESH,
    HELP,
    ADD_HOST,
    EDIT_HOST,
    DELETE_HOST,
    SORT,
    MARK,
    WINDOW,
    WINDOWS,
    SFTP,
    COPY_ID,
    DETAILS,
    OPEN_EDITOR,
    FOLD,
    UNFOLD,
    FOLD_ALL,
    UNFOLD_ALL,
    PREVIOUS_GROUP,
    NEXT_GROUP,
    MARK_GROUP,
    CLEAR_MARKS,
    CHECK_HOSTS, // which hosts answer
    SHOW_HIDDEN,
    GO_TO, // a digit of a host's number
    QUIT,
    // every dialog
    REDRAW,
    // the find line and the form
    ERASE,
    CANCEL,
    // the form
    NEXT_FIELD,
    PREVIOUS_FIELD,
    LEFT,
    RIGHT,
    DELETE_CHAR,
    LINE_START,
    LINE_END,
    SAVE,
    // a question
    YES,
};

// A key as it was read.
struct t_key {
    enum Kind { NONE, CHAR, CODE } kind = NONE; // no key, a character, a curses key code
    int value = 0;
    bool alt = false; // it came together with an Esc: Alt and the key
};

struct t_binding {
    Dialog dialog;
    t_key key;
    Action action;
    const char* name; // as the help file and the manual write it
};

const std::vector<t_binding>& Table();

// The same key, however the terminal sent it: Enter as the newline, the
// carriage return or the keypad's Enter; Backspace as DEL, ^H or the key code.
t_key Normalize(t_key key);

// What key does in dialog; an Alt-key does nothing anywhere.
Action Lookup(Dialog dialog, t_key key);

// A character that is typed into text as it is.
bool IsText(t_key key);

} // namespace keys

#endif
