#ifndef MENUSTATE_H
#define MENUSTATE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

// The groups of the hosts listed.
struct t_groups {
    std::vector<std::uint16_t> of;  // each host's, by host index; 0 for none
    std::vector<std::string> names; // by group; [0] is no group
    bool Any() const { return names.size() > 1; }
};

// What the annotations of the hosts give the menu; empty when no host
// has any.
struct t_annotated {
    std::vector<std::string> notes; // by host index, "" for none
    std::vector<bool> hidden;       // by host index
    std::size_t hiddenCount = 0;
    bool Hidden(int host) const
    {
        return !hidden.empty() && hidden[static_cast<std::size_t>(host)];
    }
    const std::string* Note(int host) const
    {
        return notes.empty() || notes[static_cast<std::size_t>(host)].empty() ? nullptr
                                                                              : &notes[static_cast<std::size_t>(host)];
    }
};

// What carries over from one host menu to the next.
struct t_menu_state {
    bool recentFirst = false; // the order shown: most recent first, or the files' order
    std::string status;       // said once by the next menu, in place of its usual label
    bool finding = false;     // the find line, which stays open across a resize
    std::string findText;
    std::vector<int> marks;   // hosts marked with Space, by host index
    int chosen = -1;          // the host that the menu's result is about
    std::set<std::string> folded; // the groups folded, by name
    bool showHidden = false;      // H: the hidden hosts listed too

    // Where the menu stood, so that the next one stands there too: the host
    // current (by its index in this pass; the loop finds it again in the
    // next), or else the folded group whose heading was current, and which
    // of its headings; where that stood in the list, for when it is gone;
    // and its row on the page.
    int current = -1;
    std::string currentGroup;
    std::size_t currentRun = 0;
    static constexpr std::size_t NOWHERE = static_cast<std::size_t>(-1);
    std::size_t position = NOWHERE;
    std::size_t pageRow = 0;
    // A question that a resize cut short, asked again by the next menu.
    enum class Question { NONE, DELETE, WINDOWS } asking = Question::NONE;
    // The next menu checks which of its hosts answer as soon as it shows.
    bool checkHosts = false;
    // The column of which hosts answer shows, once p was pressed.
    bool reachColumn = false;
};

// Where a check of whether a host answers goes: the address and port that
// Enter would connect to, or the jump host or proxy that stands between.
struct t_target {
    std::string host;
    std::string port;
    std::string via; // the first jump host, or "proxy"; then nothing is checked
};

// What the host menu asks of the application for the keys that act on hosts.
struct t_menu_actions {
    // Host indexes, the most recently connected first, then the others in
    // the files' order; asked for only when that order is shown.
    std::function<std::vector<int>()> recent;
    // How long ago the host was last connected to ("3m", "2h", "5d"), or
    // "" for never: shown at the end of its line in that order.
    std::function<std::string(int host)> ago;
    // Whether e and d may change the host.
    std::function<bool(int host)> editable;
    // Deletes the host's line; "" when done, else why not.
    std::function<std::string(int host)> deleteHost;
    // Why a cannot add a host, or "" when it can.
    std::string noAdd;
    // Lines of the host files were skipped: i lists them, with no host too.
    bool skipped = false;
    // Opens the hosts in a new window; true when it did, and what to say.
    std::function<bool(const std::vector<int>& hosts, std::string& status)> openWindows;
    // Where p checks a host; p does nothing without it.
    std::function<t_target(int host)> target;
    // Whether Enter would refuse the host: its line shows it.
    std::function<bool(int host)> refused;
    // The notes and the hidden hosts.
    t_annotated annotated;
};

#endif
