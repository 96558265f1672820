#ifndef REUSE_H
#define REUSE_H

#include <sys/types.h>

#include <ctime>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"
#include "reuseplan.h"

// The shared connections of a run with --reuse: the folder of their
// sockets, the options added to what the launcher starts, and the masters
// it started, which end when it ends.
namespace reuse {

// The shared connections of one run of the launcher.
class Sharing {
public:
    Sharing() = default;
    Sharing(const Sharing&) = delete;
    Sharing& operator=(const Sharing&) = delete;

    // Takes dir for the sockets: made when missing (mode 0700), checked,
    // and cleared of sockets whose master no longer answers. "" or why not.
    std::string Open(const std::string& dir, bool keep);
    bool IsOpen() const { return !dir_.empty(); }
    const std::string& Dir() const { return dir_; }

    // What becomes of the host at index.
    t_plan Plan(const Config& hosts, int index) const;
    // Adds the options to argv, the command of a tool (ssh, sftp or
    // ssh-copy-id, which all take -o) for the host at index, when the host
    // reuses; returns the plan.
    t_plan Add(std::vector<std::string>& argv, const Config& hosts, int index) const;

    // Whether a master answers on the socket of that name, and since when it
    // runs (its socket's time).
    bool Running(const std::string& hash, std::time_t* since = nullptr) const;

    // Before several sessions to one host open at once (T), starts the
    // master they are to share, when none runs, and waits a little for it:
    // otherwise each would make a connection of its own, racing to be the
    // master. Only where no prompt is needed (BatchMode).
    void Warm(const Config& hosts, const std::vector<int>& chosen);

    // Stops the masters started since Open, unless they are to be kept: an
    // idle one ends at once, one with sessions (in tmux windows) when its
    // last session does. Quick; safe to call more than once.
    void End();

private:
    // The sockets in the folder now, by name.
    std::set<std::string> Sockets() const;
    // Reaps the masters of Warm that have gone into the background or
    // failed; with end, ends those still logging in.
    void Reap(bool end);
    // Runs ssh -O command on the socket; true when it succeeded.
    bool Control(const std::string& name, const char* command) const;

    std::string dir_;
    bool keep_ = false;
    std::set<std::string> before_;
    std::string local_;
    std::vector<pid_t> warming_;
};

// The lines the details show for the host: whether it reuses, and its master.
struct t_detail {
    std::string label;
    std::string value;
};
std::vector<t_detail> Details(const Sharing& sharing, const Config& hosts, int index);

} // namespace reuse

#endif
