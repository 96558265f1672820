#ifndef PALETTE_H
#define PALETTE_H

#include <curses.h>

#include "colors.h"

// What carries meaning on the screen, and how it is drawn: in the 8 basic
// colours over the terminal's own background, or, without colour, in
// bold, dim, underline and reverse alone.
namespace palette {

enum class Role {
    HEADING, // a group's heading
    MARK,    // the sign of a marked host
    FIND,    // the find line's prompt
    FOUND,   // a word the find line found, in a host's line
    REFUSED, // a host that Enter would refuse
    UP,      // a host that answers
    DOWN,    // one that does not: refused, timeout, no ssh, unresolved
    QUIET,   // a check under way, or a host behind a jump: not known
};

// Before curses starts: what the command line asked for.
void Choose(colors::When when);
// Once curses has started: colours on, when chosen and the terminal has them.
void Start();
bool On();
// The attributes of a role, its colour pair included where colour is on.
attr_t Attr(Role role);
// The same on the current row, which keeps the menu's highlight: reverse,
// and what tells the role without colour.
attr_t Current(Role role);

} // namespace palette

#endif
