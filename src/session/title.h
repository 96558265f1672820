#ifndef TITLE_H
#define TITLE_H

#include <string>

#include "tmux.h"

// The terminal's title while a session runs, where the terminal has one:
// its status line (terminfo tsl and fsl), or the title of terminals of the
// xterm kind, whose title stack then gives the old one back. Inside tmux the
// window of the launcher is renamed instead, where its allow-rename lets
// programs do so, and named as before afterwards.
namespace title {

// Names the session for as long as it lives; an empty text leaves the
// title alone.
class Session {
public:
    explicit Session(const std::string& text);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    enum class Kind { NONE, STATUS_LINE, XTERM, TMUX } kind;
    tmux::t_renamed renamed; // inside tmux: the launcher's window
};

} // namespace title

#endif
