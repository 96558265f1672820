#include "title.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text.h"

// Last: its macros take common words.
#include <curses.h>
#include <term.h>

namespace title {

namespace {

// Terminals that take xterm's title sequences, by the start of TERM.
bool XtermKind(const char* term)
{
    static const char* const kFamilies[] = {"xterm", "rxvt", "alacritty", "kitty", "foot", "st-", "vte",
                                            "gnome", "konsole", "putty", "wezterm", "contour", "mlterm"};
    for (const char* family : kFamilies) {
        if (std::strncmp(term, family, std::strlen(family)) == 0)
            return true;
    }
    return std::strcmp(term, "st") == 0;
}

const char* Capability(const char* name)
{
    if (!cur_term)
        return nullptr;
    char* cap = tigetstr(name);
    return cap && cap != reinterpret_cast<char*>(-1) ? cap : nullptr;
}

// The way to the status line, at its first column: tsl takes the column
// as its parameter. Only a terminal that says it has a status line has one.
std::string ToStatusLine()
{
    const char* to = tigetflag("hs") > 0 ? Capability("tsl") : nullptr;
    if (!to)
        return std::string();
    const char* at = tiparm(to, 0);
    return at ? at : "";
}

void Say(const std::string& bytes)
{
    std::fputs(bytes.c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

Session::Session(const std::string& text) : kind(Kind::NONE)
{
    const char* term = std::getenv("TERM");
    const char* inside = std::getenv("TMUX");
    if (text.empty() || !term)
        return;
    if (inside && *inside) {
        renamed = tmux::RenameOwnWindow(text);
        if (renamed.done)
            kind = Kind::TMUX;
        return;
    }
    // What the title shows is text: no byte of a name may end the sequence.
    const std::string shown = text::Visible(text);
    const std::string toStatus = ToStatusLine();
    const char* fromStatus = Capability("fsl");
    if (!toStatus.empty() && fromStatus) {
        kind = Kind::STATUS_LINE;
        Say(toStatus + shown + fromStatus);
    } else if (XtermKind(term)) {
        kind = Kind::XTERM;
        // The old title onto the stack, then the new one.
        Say("\x1b[22;0t\x1b]2;" + shown + "\x07");
    }
}

Session::~Session()
{
    switch (kind) {
    case Kind::XTERM:
        Say("\x1b[23;0t");
        break;
    case Kind::STATUS_LINE:
        // A status line has no stack to give the old title back; an empty one says nothing.
        if (const char* fromStatus = Capability("fsl"))
            Say(ToStatusLine() + fromStatus);
        break;
    case Kind::TMUX:
        tmux::Restore(renamed);
        break;
    case Kind::NONE:
        break;
    }
}

} // namespace title
