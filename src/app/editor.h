#ifndef EDITOR_H
#define EDITOR_H

#include <string>
#include <vector>

// The user's editor, started on a host's file at its line. Free of curses.
namespace editor {

// $VISUAL, else $EDITOR, else vi: a command text of the user's own, which
// may hold words and options ("code --wait", "emacs -nw").
std::string Text();

// What names the editor in a failure: Text(), with stand-ins for what the
// screen cannot show.
std::string Name();

// The argument list that starts the editor on path at line (from 1), as
// version control tools start theirs: the editor's text run by sh -c with
// "$@" after it, and +LINE and the path as positional parameters, so that
// the path is never part of a command text. A path that begins with "-"
// or "+" gets "./" before it, so that the editor takes no option or command
// from it.
std::vector<std::string> Command(const std::string& path, std::size_t line);

} // namespace editor

#endif
