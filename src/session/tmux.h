#ifndef TMUX_H
#define TMUX_H

#include <string>
#include <vector>

// Connections in windows of the tmux that the launcher runs in, so that
// the launcher stays in its menu. Each window runs the connection command
// as Enter would, with the launcher's environment, and keeps a failure
// readable until Enter. Names and commands reach tmux as text: nothing of
// them is read as a format or as a command of tmux's own.
namespace tmux {

// Why no window can be opened from here, or "" when one can: TMUX is set
// and tmux is on the search path.
std::string Unavailable();

// A new window named name that runs cmd. "" when it opened, else why not.
std::string OpenWindow(const std::string& name, const std::vector<std::string>& cmd);

// One new window named name with a pane for each command, in their order
// left to right and top to bottom, tiled, with the input going to all
// panes at once. All of them or none: "" when it opened, else why not.
std::string OpenPanes(const std::string& name, const std::vector<std::vector<std::string>>& cmds);

// The launcher's own window, renamed for a session: done when it was, which
// its allow-rename option decides; what to give back afterwards.
struct t_renamed {
    bool done = false;
    std::string window;
    std::string oldName;
    bool automatic = false; // tmux named it itself (automatic-rename)
    // automatic-rename as the window itself sets it, "" where it takes
    // the global one: renaming sets it, so it is given back after.
    std::string ownAutomatic;
};
t_renamed RenameOwnWindow(const std::string& name);
void Restore(const t_renamed& renamed);

} // namespace tmux

#endif
