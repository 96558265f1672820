#include "reuse.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "process.h"
#include "signals.h"

namespace reuse {

std::string Sharing::Open(const std::string& dir, bool keep)
{
    keep_ = keep;
    // The folders up to it as history's are made: for the owner alone.
    for (std::size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1)) {
        const std::string up = dir.substr(0, slash);
        struct stat st;
        if (lstat(up.c_str(), &st) != 0 && mkdir(up.c_str(), 0700) != 0 && errno != EEXIST)
            return up + ": " + std::strerror(errno);
    }
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return dir + ": " + std::strerror(errno);
    const std::string why = Distrust(dir);
    if (!why.empty())
        return why;
    // Readable by the user alone, too: what runs there is theirs.
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return dir + ": " + std::strerror(errno);
    struct stat st;
    const bool tight = fstat(fd, &st) == 0 && ((st.st_mode & 077) == 0 || fchmod(fd, 0700) == 0);
    close(fd);
    if (!tight)
        return dir + ": " + std::strerror(errno);
    dir_ = dir;
    local_ = LocalHost();
    // A master that died left its socket: the client would take it for a
    // master and fail, so what no master answers on goes.
    for (const std::string& name : Sockets()) {
        if (!Control(name, "check"))
            unlink((dir_ + "/" + name).c_str());
    }
    before_ = Sockets();
    return std::string();
}

std::set<std::string> Sharing::Sockets() const
{
    std::set<std::string> out;
    DIR* d = opendir(dir_.c_str());
    if (!d)
        return out;
    while (const dirent* e = readdir(d)) {
        if (!HashName(e->d_name))
            continue;
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode) &&
            st.st_uid == geteuid())
            out.insert(e->d_name);
    }
    closedir(d);
    return out;
}

bool Sharing::Control(const std::string& name, const char* command) const
{
    // No configuration file: a Match there could run a command, and the
    // socket's path alone says which master is meant.
    const std::vector<std::string> argv = {
        "ssh", "-F", "/dev/null", "-o", "ControlPath=" + dir_ + "/" + name, "-O", command, "gatewrangler"};
    const int none = open("/dev/null", O_RDWR | O_CLOEXEC);
    int err = 0;
    const pid_t pid = process::Start(argv, none, none, none, &err);
    if (none >= 0)
        close(none);
    if (pid < 0)
        return false;
    int status = 0;
    return process::Wait(pid, &status) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

t_plan Sharing::Plan(const Config& hosts, int index) const
{
    t_plan plan;
    if (!IsOpen()) {
        plan.why = "--reuse is not given";
        return plan;
    }
    return PlanFor(hosts, index, local_);
}

t_plan Sharing::Add(std::vector<std::string>& argv, const Config& hosts, int index) const
{
    const t_plan plan = Plan(hosts, index);
    if (plan.reuse && !argv.empty()) {
        const std::vector<std::string> options = Options(dir_);
        argv.insert(argv.begin() + 1, options.begin(), options.end());
    }
    return plan;
}

bool Sharing::Running(const std::string& hash, std::time_t* since) const
{
    if (!IsOpen() || !HashName(hash))
        return false;
    const std::string path = dir_ + "/" + hash;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid())
        return false;
    // A master answers a connection; a socket left behind refuses it.
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    if (answers && since)
        *since = st.st_mtime;
    return answers;
}

void Sharing::Warm(const Config& hosts, const std::vector<int>& chosen)
{
    if (!IsOpen())
        return;
    Reap(false);
    std::map<std::string, std::vector<int>> byMaster;
    for (int index : chosen) {
        if (index < 0 || index >= hosts.Count() || !hosts.BriefRefusal(index).empty())
            continue;
        const t_plan plan = Plan(hosts, index);
        if (plan.reuse)
            byMaster[plan.hash].push_back(index);
    }
    const int none = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (const auto& [hash, indexes] : byMaster) {
        if (indexes.size() < 2 || Running(hash))
            continue;
        std::vector<std::string> argv;
        hosts.GetCommand(Config::Tool::SSH, argv, indexes.front());
        Add(argv, hosts, indexes.front());
        // Into the background once logged in, with no session of its own.
        const std::vector<std::string> master = {"-o", "BatchMode=yes", "-N", "-f"};
        argv.insert(argv.begin() + 1, master.begin(), master.end());
        int err = 0;
        const pid_t pid = process::Start(argv, none, none, none, &err);
        if (pid > 0)
            warming_.push_back(pid);
    }
    if (none >= 0)
        close(none);
    // The sessions start once their master is up (the client goes into
    // the background then) or has failed; a host slow to answer holds the
    // menu no longer than this, and its sessions connect on their own.
    constexpr int kWaitMs = 2000, kStepMs = 5;
    for (int waited = 0; !warming_.empty() && waited < kWaitMs && !signals::Ending(); waited += kStepMs) {
        Reap(false);
        if (!warming_.empty())
            usleep(kStepMs * 1000);
    }
}

void Sharing::Reap(bool end)
{
    for (auto it = warming_.begin(); it != warming_.end();) {
        int status = 0;
        if (waitpid(*it, &status, WNOHANG) != 0) {
            it = warming_.erase(it);
        } else if (end) {
            kill(*it, SIGTERM);
            process::Wait(*it, &status);
            it = warming_.erase(it);
        } else {
            ++it;
        }
    }
}

void Sharing::End()
{
    if (!IsOpen() || keep_)
        return;
    // One still logging in would be a master once the launcher is gone.
    Reap(true);
    for (const std::string& name : Sockets()) {
        if (before_.count(name) == 0 && Control(name, "stop"))
            before_.insert(name);
    }
}

std::vector<t_detail> Details(const Sharing& sharing, const Config& hosts, int index)
{
    std::vector<t_detail> lines;
    if (!sharing.IsOpen())
        return lines;
    const t_plan plan = sharing.Plan(hosts, index);
    if (!plan.reuse) {
        lines.push_back({"Reuse", "no: " + plan.why});
        return lines;
    }
    lines.push_back({"Reuse", "yes, over " + sharing.Dir() + "/" + plan.hash});
    std::time_t since = 0;
    if (sharing.Running(plan.hash, &since)) {
        char when[64] = {};
        struct tm local;
        if (localtime_r(&since, &local))
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
        lines.push_back({"Master", std::string("running since ") + when});
    } else {
        lines.push_back({"Master", "none running; the next connection starts one"});
    }
    return lines;
}

} // namespace reuse
