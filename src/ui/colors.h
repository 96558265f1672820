#ifndef COLORS_H
#define COLORS_H

// Whether the screen is drawn in colour. Free of curses: the terminal's
// side comes in as whether it has colours.
namespace colors {

enum class When { AUTO, ALWAYS, NEVER };

// NO_COLOR set to anything turns auto off; --color=always is the user's
// own word for this run and stands over it, never over a terminal that
// has no colours at all.
bool Wanted(When when, const char* noColor, bool terminalHasColors);

} // namespace colors

#endif
