#ifndef WINDOWS_H
#define WINDOWS_H

#include <functional>
#include <string>
#include <vector>

class Config;

// The marked hosts (or the one under the cursor) opened in tmux from the
// menu, which stays: one host in a window of its own, several in one window
// with a pane each.
namespace windows {

// The chosen hosts as the menu shows them, whatever the order of marking:
// by number, or by their place in shown's order when there is one (every
// host once); shown is asked only when more than one host is chosen.
std::vector<int> Ordered(const std::vector<int>& chosen, const std::function<std::vector<int>()>& shown);

// Opens the chosen hosts, all or none: a host that Enter would refuse stops
// them all. remember notes each host opened, giving "" or why it was not.
// status says what happened; true when the window opened. adjust, when
// given, changes each host's command before it is opened.
bool Open(Config& hosts, const std::vector<int>& chosen, const std::function<std::vector<int>()>& shown,
          const std::function<std::string(int)>& remember, std::string& status,
          const std::function<void(std::vector<std::string>&, int)>& adjust = {});

} // namespace windows

#endif
