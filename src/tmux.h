#ifndef TMUX_H
#define TMUX_H

#include <string>
#include <vector>

// Connections in windows of the tmux that the launcher runs in, so that
// the launcher stays in its menu. Each window runs the connection command
// as Enter would, and keeps a failure readable until Enter.
namespace tmux {

// Inside tmux: TMUX is set and tmux is on the search path.
bool Inside();

// A new window named name that runs cmd. "" when it opened, else why not.
std::string OpenWindow(const std::string& name, const std::vector<std::string>& cmd);

// One new window named name with a pane for each command, tiled, with the
// input going to all panes at once. "" when it opened, else why not.
std::string OpenPanes(const std::string& name, const std::vector<std::vector<std::string>>& cmds);

} // namespace tmux

#endif
