#ifndef REUSEPLAN_H
#define REUSEPLAN_H

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "config.h"

// What --reuse decides without starting anything: where the sockets of
// shared connections (the client's ControlMaster, ControlPath and
// ControlPersist) go, which hosts share, and what the client names a
// connection's socket. Free of curses.
namespace reuse {

// How long a master outlives its last session.
constexpr const char* PERSIST = "10m";

// The longest folder whose sockets fit a unix socket's address: the
// client binds DIR/%C (40 hex digits) first under a temporary name 17
// bytes longer.
constexpr std::size_t MAX_FOLDER = 107 - 1 - 40 - 17;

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

// The plan for the host at index of hosts, its socket named for a client
// on the local host of that name.
t_plan PlanFor(const Config& hosts, int index, const std::string& local);

// This machine's host name, as the client takes it for %l.
std::string LocalHost();

} // namespace reuse

#endif
