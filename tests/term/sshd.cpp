/*
 * Starts a real sshd on a free loopback port and gives tests what they need to reach it without
 * prompts. The constructor does everything in order: it picks the port, makes both key pairs,
 * writes the server and client files that name them, has sshd check its config, then forks and
 * polls until the port accepts. Everything lives in dir_, and port_ and user_ are fixed from then
 * on, so the accessors and AliasConfig only put these values together. The destructor stops the
 * server and reaps it.
 */
#include "sshd.h"

#include "loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace gwterm {

namespace {

constexpr const char* kSshd = "/usr/sbin/sshd";
constexpr const char* kSsh = "/usr/bin/ssh";
constexpr const char* kKeygen = "/usr/bin/ssh-keygen";
// known_hosts is keyed by this name, so it does not depend on the port.
constexpr const char* kHostAlias = "gw-test-sshd";

int FreePort()
{
    const int port = loopback::FreePort();
    if (port < 0)
        throw std::runtime_error("no free port on 127.0.0.1");
    return port;
}

using loopback::Accepts;

void Keygen(const std::string& file)
{
    // The empty -N means no passphrase; with one, the client could not load its key under
    // BatchMode, which forbids prompts.
    Captured r = RunCaptured({kKeygen, "-q", "-t", "ed25519", "-N", "", "-C", "gw-test", "-f", file});
    if (r.status != 0)
        throw std::runtime_error("ssh-keygen failed: " + r.err);
}

std::string Trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

}  // namespace

std::string Sshd::AliasConfig() const
{
    // Matches only the name gw-alias. HostKeyAlias has to be the name that known_hosts was written
    // with, or StrictHostKeyChecking refuses the server.
    return "Host gw-alias\n"
           "  HostName 127.0.0.1\n"
           "  Port " + std::to_string(port_) + "\n"
           "  User " + user_ + "\n"
           "  IdentityFile " + KeyFile() + "\n"
           "  IdentitiesOnly yes\n"
           "  HostKeyAlias " + HostKeyAlias() + "\n"
           "  UserKnownHostsFile " + KnownHosts() + "\n"
           "  GlobalKnownHostsFile /dev/null\n"
           "  StrictHostKeyChecking yes\n"
           "  BatchMode yes\n"
           "  LogLevel ERROR\n"
           "  KexAlgorithms curve25519-sha256\n";
}

std::string Sshd::Unavailable()
{
    for (const char* p : {kSshd, kSsh, kKeygen})
        if (access(p, X_OK) != 0)
            return std::string(p) + " is missing (Debian packages openssh-server, openssh-client)";
    return "";
}

Sshd::Sshd()
{
    if (std::string why = Unavailable(); !why.empty())
        throw std::runtime_error(why);
    // sshd insists on its privilege separation folder when run as root.
    if (geteuid() == 0 && access("/run/sshd", F_OK) != 0)
        mkdir("/run/sshd", 0755);

    passwd* pw = getpwuid(geteuid());
    if (!pw)
        throw std::runtime_error("no passwd entry for the current user");
    // getpwuid returns storage that a later call may overwrite, so the name is copied at once.
    user_ = pw->pw_name;
    port_ = FreePort();

    const std::string d = dir_.path();
    Keygen(d + "/host_key");
    Keygen(d + "/client_key");
    dir_.Write("authorized_keys", ReadFile(d + "/client_key.pub"), 0600);
    // A public key file reads "ssh-ed25519 KEY gw-test"; with the alias in front it becomes a
    // known_hosts line, "gw-test-sshd ssh-ed25519 KEY gw-test".
    dir_.Write("known_hosts", std::string(kHostAlias) + " " + ReadFile(d + "/host_key.pub"), 0600);

    std::string config = dir_.Write("sshd_config",
        "Port " + std::to_string(port_) + "\n"
        "ListenAddress 127.0.0.1\n"
        "HostKey " + d + "/host_key\n"
        "PidFile " + d + "/sshd.pid\n"
        "AuthorizedKeysFile " + d + "/authorized_keys\n"
        "StrictModes no\n"
        "UsePAM no\n"
        "PasswordAuthentication no\n"
        "KbdInteractiveAuthentication no\n"
        "PermitRootLogin prohibit-password\n"
        "PrintMotd no\n"
        "PrintLastLog no\n"
        "Subsystem sftp internal-sftp\n");
    // "Host *" with a fixed HostName sends whatever host a test names to this server. Options on
    // the command line win over this file, so -p and -l still count.
    std::string clientConfig = dir_.Write("ssh_config",
        "Host *\n"
        "  HostName 127.0.0.1\n"
        "  Port " + std::to_string(port_) + "\n"
        "  User " + user_ + "\n"
        "  IdentityFile " + d + "/client_key\n"
        "  IdentitiesOnly yes\n"
        "  HostKeyAlias " + kHostAlias + "\n"
        "  UserKnownHostsFile " + d + "/known_hosts\n"
        "  GlobalKnownHostsFile /dev/null\n"
        "  StrictHostKeyChecking yes\n"
        "  BatchMode yes\n"
        "  LogLevel ERROR\n"
        "  KexAlgorithms curve25519-sha256\n");
    // The wrapper calls ssh by its full path; a bare name would find the wrapper itself again, as
    // its folder comes first on PATH.
    dir_.Write("bin/ssh", "#!/bin/sh\nexec " + std::string(kSsh) + " -F '" + clientConfig + "' \"$@\"\n",
               0755);

    Captured check = RunCaptured({kSshd, "-t", "-f", config});
    if (check.status != 0)
        throw std::runtime_error("sshd -t rejects the config: " + check.err);

    std::string log = d + "/sshd.log";
    pid_ = fork();
    if (pid_ == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // -D keeps sshd in the foreground, so pid_ stays the server's own process; -E is needed
        // because stderr now goes to /dev/null.
        execl(kSshd, kSshd, "-D", "-f", config.c_str(), "-E", log.c_str(), (char*)nullptr);
        // Reached only when execl fails; _exit skips the exit handlers and buffers copied from the
        // test process.
        _exit(127);
    }
    // It listens some tens of milliseconds after start; poll the port.
    auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!Accepts(port_)) {
        int st = 0;
        // WNOHANG gives 0 while sshd still runs, so a server that dies early is reported at once,
        // not after kWait.
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("sshd ended at start:\n" + Log());
        }
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("sshd does not listen on port " + std::to_string(port_) +
                                     ":\n" + Log());
        std::this_thread::sleep_for(5ms);
    }
}

Sshd::~Sshd()
{
    // The check matters: kill with -1 would signal every process this user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

const char* Sshd::HostKeyAlias()
{
    return kHostAlias;
}

EnvOverrides Sshd::Env() const { return {{"PATH", PathWith(dir_ / "bin")}}; }

std::string Sshd::Log() const { return Trimmed(ReadFile(dir_ / "sshd.log")); }

}  // namespace gwterm
