#include "palette.h"

#include <cstdlib>

namespace palette {

namespace {

colors::When chosen = colors::When::AUTO;
bool on = false;
bool started = false;

struct t_look {
    short fg;
    short bg; // -1: the terminal's own
    attr_t color; // with the colour
    attr_t mono;  // without it
};

// By Role. Yellow and white never stand as text over the terminal's own
// background, where a light theme would lose them.
const t_look kLooks[] = {
    {COLOR_BLUE, -1, A_BOLD, A_BOLD},                       // HEADING
    {COLOR_MAGENTA, -1, A_BOLD, A_BOLD},                    // MARK
    {COLOR_CYAN, -1, A_BOLD, A_BOLD},                       // FIND
    {COLOR_BLACK, COLOR_YELLOW, A_NORMAL, A_BOLD | A_UNDERLINE}, // FOUND
    {COLOR_RED, -1, A_NORMAL, A_DIM},                       // REFUSED
    {COLOR_GREEN, -1, A_NORMAL, A_NORMAL},                  // UP
    {COLOR_RED, -1, A_BOLD, A_BOLD},                        // DOWN
    {-1, -1, A_DIM, A_DIM},                                 // QUIET
};

const t_look& Look(Role role)
{
    return kLooks[static_cast<int>(role)];
}

} // namespace

void Choose(colors::When when)
{
    chosen = when;
}

void Start()
{
    // Once per run: every dialog after the first finds them set.
    if (started)
        return;
    started = true;
    on = colors::Wanted(chosen, std::getenv("NO_COLOR"), has_colors()) && start_color() == OK && COLORS >= 8 &&
         COLOR_PAIRS > static_cast<int>(sizeof kLooks / sizeof kLooks[0]);
    if (!on)
        return;
    // The terminal's own colours stay where no colour is asked for, so a
    // light and a dark theme both keep their look.
    const bool defaults = use_default_colors() == OK;
    short pair = 1;
    for (const t_look& look : kLooks) {
        const short fg = look.fg < 0 && !defaults ? COLOR_WHITE : look.fg;
        const short bg = look.bg < 0 && !defaults ? COLOR_BLACK : look.bg;
        init_pair(pair++, fg, bg);
    }
}

bool On()
{
    return on;
}

attr_t Attr(Role role)
{
    const t_look& look = Look(role);
    if (!on)
        return look.mono;
    return look.color | COLOR_PAIR(static_cast<int>(role) + 1);
}

attr_t Current(Role role)
{
    // Dim fades the highlight itself: the current row never gets it.
    return A_REVERSE | (Look(role).mono & ~A_DIM);
}

} // namespace palette
