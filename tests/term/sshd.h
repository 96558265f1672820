// A throwaway OpenSSH server on 127.0.0.1 with its own keys and config, and
// an `ssh` wrapper that points the real client at it.
#pragma once

#include "terminal.h"

#include <string>

namespace gwterm {

class Sshd {
public:
    // Empty when the server can run here, else why not.
    static std::string Unavailable();

    Sshd();  // throws std::runtime_error with the server's log when it fails
    ~Sshd();
    Sshd(const Sshd&) = delete;
    Sshd& operator=(const Sshd&) = delete;

    int port() const { return port_; }
    const std::string& user() const { return user_; }
    // PATH with the wrapper first: plain `ssh HOST -p PORT -l USER` reaches
    // this server without prompts.
    EnvOverrides Env() const;
    std::string Log() const;
    // A client configuration of the test's own that reaches this server
    // needs these: the client's key and the server's known key.
    std::string KeyFile() const { return dir_ / "client_key"; }
    std::string KnownHosts() const { return dir_ / "known_hosts"; }
    static const char* HostKeyAlias();
    // A client configuration's section for the alias gw-alias that reaches
    // this server with that key, and nothing else.
    std::string AliasConfig() const;

private:
    TempDir dir_;
    int port_ = 0;
    pid_t pid_ = -1;
    std::string user_;
};

}  // namespace gwterm
