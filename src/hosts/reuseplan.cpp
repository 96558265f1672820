/*
 * Works out from a host's configuration whether its sessions may share one connection, and which
 * folder and socket name they would use. PlanFor leads: it turns away hosts with another client,
 * has TargetOf settle the target, lets Judge look for settings that rule sharing out, and hashes
 * the target only when sharing is on. ChooseFolder goes by the path alone, while Distrust looks at
 * the disk and creates nothing, so a folder must exist before it can pass.
 */
#include "reuseplan.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sha1.h"
#include "text.h"

namespace reuse {

namespace {

// Bytes that a path may hold for the client to take it as it is in a
// ControlPath: no token (%), no quote, no blank, no escape.
bool PathByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._-+,@=").find(c) != std::string_view::npos;
}

bool Plain(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    for (char c : path) {
        if (!PathByte(c))
            return false;
    }
    return true;
}

std::vector<std::string> Words(const std::string& field)
{
    std::vector<std::string> out;
    text::AppendWords(out, field);
    return out;
}

std::string LoginName()
{
    const struct passwd* pw = getpwuid(getuid());
    return pw && pw->pw_name ? std::string(pw->pw_name) : std::string();
}

// The host the client connects to, by its rules: in lower case.
std::string Lower(std::string s)
{
    for (char& c : s)
        c = text::LowerAscii(c);
    return s;
}

// What of the host the plan and the socket's name are made from.
struct t_target {
    bool known = false; // the fields are one word each, none an option
    sshconfig::t_settings settings;
    std::string host, port, user;
};

// A host from an ssh configuration is looked up by its name; any other is split into words, and
// its own port and user win over the configured ones. When known comes back false, the settings
// and the rest are still empty, so a caller must test known first, as PlanFor does.
t_target TargetOf(const Config& hosts, int index)
{
    t_target t;
    const t_host h = hosts.Host(index);
    if (hosts.SourceOf(index) == Config::Source::SSH_CONFIG) {
        t.settings = sshconfig::SettingsOf(hosts.SshConfigFilesOf(index), h.name);
        t.known = true;
        t.host = t.settings.hostname.empty() ? h.name : t.settings.hostname;
        t.port = t.settings.port;
        t.user = t.settings.user;
    } else {
        const std::vector<std::string> host = Words(h.host), port = Words(h.port), user = Words(h.user);
        t.known = host.size() == 1 && port.size() <= 1 && user.size() <= 1;
        for (const std::vector<std::string>* words : {&host, &port, &user}) {
            // A leading dash would make the client take the word as an option, so one such word
            // among the three fields is enough to clear known.
            for (const std::string& w : *words)
                t.known = t.known && w[0] != '-';
        }
        if (!t.known)
            return t;
        // The client reads its configuration for the host as typed; -p
        // and -l win over what it says.
        t.settings = sshconfig::SettingsOf(sshconfig::DefaultFiles(), host[0]);
        t.host = t.settings.hostname.empty() ? host[0] : t.settings.hostname;
        t.port = port.empty() ? t.settings.port : port[0];
        t.user = user.empty() ? t.settings.user : user[0];
    }
    // The defaults are filled in and the host lowered before anything is hashed, so that an unset
    // port and a written 22 give the same socket name.
    if (t.port.empty())
        t.port = "22";
    if (t.user.empty())
        t.user = LoginName();
    t.host = Lower(t.host);
    return t;
}

} // namespace

std::string ConnectionHash(const std::string& local, const std::string& host, const std::string& port,
                           const std::string& user)
{
    // The four are joined with nothing between them, in this order: "pc", "box", "22" and "ann"
    // are hashed as "pcbox22ann".
    return sha1::Hex(local + host + port + user);
}

bool HashName(std::string_view name)
{
    if (name.size() != 40)
        return false;
    for (char c : name) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::string ChooseFolder(const char* runtime, const std::string& stateFolder, uid_t uid, std::string* why)
{
    std::string dir;
    if (runtime && *runtime)
        dir = std::string(runtime) + "/gatewrangler";
    else if (!stateFolder.empty())
        dir = stateFolder + "/sockets";
    // This path skips the checks below: its 18 bytes and the 10 digits at most of a 32-bit uid
    // make 28, under MAX_FOLDER, and all are bytes that Plain takes.
    const std::string shorter = "/tmp/gatewrangler-" + std::to_string(uid);
    if (dir.empty())
        return shorter;
    if (!Plain(dir)) {
        if (why)
            *why = text::Visible(dir) + " is not a plain absolute path";
        return shorter;
    }
    // MAX_FOLDER comes to 49, so a path of 49 bytes stays and one of 50 gives way.
    if (dir.size() > MAX_FOLDER) {
        if (why)
            *why = dir + " is too long for the sockets' names";
        return shorter;
    }
    return dir;
}

std::string Distrust(const std::string& dir)
{
    const std::size_t slash = dir.find_last_of('/');
    if (dir.empty() || dir[0] != '/' || slash == std::string::npos)
        return dir + " is no absolute path";
    // The folders on the way, as they really are, links resolved.
    const std::string parent = slash == 0 ? "/" : dir.substr(0, slash);
    char real[PATH_MAX];
    if (!realpath(parent.c_str(), real))
        return parent + ": " + std::strerror(errno);
    std::string way = real;
    // Cuts one name off the end each round: "/run/user/1000" is followed by "/run/user", "/run"
    // and, with at 0, the root, which is checked before the loop ends.
    for (std::size_t at = way.size();; at = way.find_last_of('/', at - 1)) {
        const std::string folder = at == 0 ? "/" : way.substr(0, at);
        struct stat st;
        if (stat(folder.c_str(), &st) != 0)
            return folder + ": " + std::strerror(errno);
        if (st.st_uid != 0 && st.st_uid != geteuid())
            return folder + " belongs to another user";
        // In a sticky folder others may add names but not remove or rename the user's own, which
        // is why /tmp passes.
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
            return "others may write " + folder;
        if (at == 0)
            break;
    }
    struct stat st;
    // lstat reports on dir itself, where stat would follow a link to its target. The sticky bit
    // excuses nothing here, since others could still add names beside the sockets.
    if (lstat(dir.c_str(), &st) != 0)
        return dir + ": " + std::strerror(errno);
    if (S_ISLNK(st.st_mode))
        return dir + " is a link";
    if (!S_ISDIR(st.st_mode))
        return dir + ": " + std::strerror(ENOTDIR);
    if (st.st_uid != geteuid())
        return dir + " belongs to another user";
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return "others may write " + dir;
    return std::string();
}

std::vector<std::string> Options(const std::string& dir)
{
    return {"-o", "ControlMaster=auto", "-o", "ControlPath=" + dir + "/%C", "-o",
            std::string("ControlPersist=") + PERSIST};
}

// The first test that applies gives why. A sharing keyword counts by being set at all, so even
// "ControlMaster no" keeps the host out, and reuse turns true only when no test applied.
t_plan Judge(const sshconfig::t_settings& s)
{
    t_plan plan;
    const auto own = [&plan](const char* what) { plan.why = std::string("its own ") + what + " is kept"; };
    if (!s.controlMaster.empty())
        own("ControlMaster");
    else if (!s.controlPath.empty())
        own("ControlPath");
    else if (!s.controlPersist.empty())
        own("ControlPersist");
    else if (!s.localForwards.empty() || !s.remoteForwards.empty() || !s.dynamicForwards.empty())
        plan.why = "it has forwards, which would outlive the session on a shared connection";
    else if (std::any_of(s.undecided.begin(), s.undecided.end(), [](const auto& u) {
                 const std::string& k = u.first;
                 // Matches a keyword that begins with Control, or that ends in Forward with
                 // something before it: LocalForward does by its last 7 letters, ForwardAgent does
                 // not.
                 return k.rfind("Control", 0) == 0 ||
                        (k.size() > 7 && k.compare(k.size() - 7, 7, "Forward") == 0);
             }))
        plan.why = "a Match section that is not decided here may set its sharing or forwards";
    else
        plan.reuse = true;
    return plan;
}

std::string LocalHost()
{
    // gethostname is told of one byte less than there is, so the last stays zero and ends even a
    // name cut short.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return name;
}

t_plan PlanFor(const Config& hosts, int index, const std::string& local)
{
    // Another client takes none of the client's options.
    if (hosts.ClientOf(index) != "ssh") {
        t_plan plan;
        plan.why = "it connects with a client of its own (#@ " +
                   std::string(hosts.ClientOf(index) == "command" ? "command" : "client") + ")";
        return plan;
    }
    const t_target t = TargetOf(hosts, index);
    if (!t.known) {
        t_plan plan;
        plan.why = "its fields are more than a host, a port and a user";
        return plan;
    }
    t_plan plan = Judge(t.settings);
    if (plan.reuse)
        plan.hash = ConnectionHash(local, t.host, t.port, t.user);
    return plan;
}

} // namespace reuse
