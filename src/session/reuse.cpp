#include "reuse.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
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

#include "process.h"
#include "text.h"

namespace reuse {

namespace {

std::uint32_t Rotate(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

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
    std::size_t at = 0;
    while (at < field.size()) {
        const std::size_t start = field.find_first_not_of(" \t", at);
        if (start == std::string::npos)
            break;
        std::size_t end = field.find_first_of(" \t", start);
        if (end == std::string::npos)
            end = field.size();
        out.push_back(field.substr(start, end - start));
        at = end;
    }
    return out;
}

std::string LoginName()
{
    const struct passwd* pw = getpwuid(getuid());
    return pw && pw->pw_name ? std::string(pw->pw_name) : std::string();
}

std::string LocalHost()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return name;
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
    if (t.port.empty())
        t.port = "22";
    if (t.user.empty())
        t.user = LoginName();
    t.host = Lower(t.host);
    return t;
}

} // namespace

std::string Sha1Hex(std::string_view bytes)
{
    std::uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    std::string m(bytes);
    const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
    m += static_cast<char>(0x80);
    while (m.size() % 64 != 56)
        m += '\0';
    for (int i = 7; i >= 0; --i)
        m += static_cast<char>((bits >> (8 * i)) & 0xFF);
    for (std::size_t block = 0; block < m.size(); block += 64) {
        std::uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(m.data() + block + 4 * i);
            w[i] = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
        }
        for (int i = 16; i < 80; ++i)
            w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            std::uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999u;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1u;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDCu;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6u;
            }
            const std::uint32_t t = Rotate(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = Rotate(b, 30);
            b = a;
            a = t;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    char out[41];
    for (int i = 0; i < 5; ++i)
        std::snprintf(out + 8 * i, 9, "%08x", h[i]);
    return std::string(out, 40);
}

std::string ConnectionHash(const std::string& local, const std::string& host, const std::string& port,
                           const std::string& user)
{
    return Sha1Hex(local + host + port + user);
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
    const std::string shorter = "/tmp/gatewrangler-" + std::to_string(uid);
    if (dir.empty())
        return shorter;
    if (!Plain(dir)) {
        if (why)
            *why = text::Visible(dir) + " is not a plain absolute path";
        return shorter;
    }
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
    for (std::size_t at = way.size();; at = way.find_last_of('/', at - 1)) {
        const std::string folder = at == 0 ? "/" : way.substr(0, at);
        struct stat st;
        if (stat(folder.c_str(), &st) != 0)
            return folder + ": " + std::strerror(errno);
        if (st.st_uid != 0 && st.st_uid != geteuid())
            return folder + " belongs to another user";
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
            return "others may write " + folder;
        if (at == 0)
            break;
    }
    struct stat st;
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
    else if (s.matchSharingLines > 0)
        plan.why = "a Match section may set its sharing or forwards";
    else
        plan.reuse = true;
    return plan;
}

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
    const t_target t = TargetOf(hosts, index);
    if (!t.known) {
        plan.why = "its fields are more than a host, a port and a user";
        return plan;
    }
    plan = Judge(t.settings);
    if (plan.reuse)
        plan.hash = ConnectionHash(local_, t.host, t.port, t.user);
    return plan;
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

void Sharing::End()
{
    if (!IsOpen() || keep_)
        return;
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
