#ifndef REUSE_H
#define REUSE_H

#include <sys/types.h>

#include <ctime>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"

// Connections that share one master connection of the client's own
// (ControlMaster, ControlPath, ControlPersist), asked for with --reuse: the
// launcher adds the three options to what it starts, for a host whose own
// configuration sets none of them and no forward, with a socket in a
// folder of the launcher's own named by the client's %C alone, and ends
// the masters it started when it ends.
namespace reuse {

// How long a master outlives its last session.
constexpr const char* PERSIST = "10m";

// The longest folder whose sockets fit a unix socket's address: the
// client binds DIR/%C (40 hex digits) first under a temporary name 17
// bytes longer.
constexpr std::size_t MAX_FOLDER = 107 - 1 - 40 - 17;

// SHA-1 of bytes, in lower-case hex: what the client names a connection by.
std::string Sha1Hex(std::string_view bytes);

// The client's %C for a connection: the local host name, the host name it
// connects to, the port and the remote user.
std::string ConnectionHash(const std::string& local, const std::string& host, const std::string& port,
                           const std::string& user);

// Whether a name in the folder is one the client's %C gives.
bool HashName(std::string_view name);

// The folder for the sockets: $XDG_RUNTIME_DIR/gatewrangler when that is
// set (runtime), else the state folder's "sockets"; one whose sockets would
// not fit a unix socket, or whose path the client would read as more than
// a path, gives way to /tmp/gatewrangler-UID. why says so when it did.
std::string ChooseFolder(const char* runtime, const std::string& stateFolder, uid_t uid, std::string* why);

// Why dir will not do for sockets of the effective user's, or "": every
// folder on its way owned by that user or root and not writable by others
// unless sticky (like /tmp), and dir itself a folder, no link, the user's,
// not writable by group or others.
std::string Distrust(const std::string& dir);

// What the client is told for a host that reuses: -o ControlMaster=auto,
// -o ControlPath=DIR/%C, -o ControlPersist=10m, in that order.
std::vector<std::string> Options(const std::string& dir);

// What becomes of one host.
struct t_plan {
    bool reuse = false;
    std::string why;  // when it does not: why not, in a few words
    std::string hash; // the socket's name, when it does and it is known
};

// The plan for a host from what its configuration sets.
t_plan Judge(const sshconfig::t_settings& settings);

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

    // Stops the masters started since Open, unless they are to be kept: an
    // idle one ends at once, one with sessions (in tmux windows) when its
    // last session does. Quick; safe to call more than once.
    void End();

private:
    // The sockets in the folder now, by name.
    std::set<std::string> Sockets() const;
    // Runs ssh -O command on the socket; true when it succeeded.
    bool Control(const std::string& name, const char* command) const;

    std::string dir_;
    bool keep_ = false;
    std::set<std::string> before_;
    std::string local_;
};

// The lines the details show for the host: whether it reuses, and its master.
struct t_detail {
    std::string label;
    std::string value;
};
std::vector<t_detail> Details(const Sharing& sharing, const Config& hosts, int index);

} // namespace reuse

#endif
