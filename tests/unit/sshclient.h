// The real client for the tests that hold the configuration reader to it:
// what ssh -G prints, and HOME for one scope.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "sshconfig.h"

namespace sshclient {

// The client to check against is missing: the test is skipped, but fails
// in CI, which needs the client. The caller returns after it.
inline void ClientMissing(const char* ssh)
{
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true")
        FAIL() << ssh << " is missing, and CI needs the client to check against";
    GTEST_SKIP() << ssh << " is missing: no client to check against";
}

// s with its ASCII capitals made small, as the client compares names.
inline std::string Lower(std::string s)
{
    for (char& c : s)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return s;
}

// Sets HOME, which the glob of an Include expands ~ with, for one scope.
class HomeIs {
public:
    explicit HomeIs(const std::string& home)
    {
        if (const char* old = std::getenv("HOME"))
            old_ = old;
        had_ = std::getenv("HOME") != nullptr;
        setenv("HOME", home.c_str(), 1);
    }
    ~HomeIs()
    {
        if (had_)
            setenv("HOME", old_.c_str(), 1);
        else
            unsetenv("HOME");
    }

private:
    std::string old_;
    bool had_ = false;
};

// What ssh -G prints of an alias: its exit status, and every value it
// prints by keyword, in order.
struct t_client {
    int status = -1;
    std::string output;
    std::map<std::string, std::string> values;
    std::map<std::string, std::vector<std::string>> all;
};

inline t_client RunClient(const char* ssh, const std::string& config, const std::string& alias)
{
    t_client client;
    int fds[2];
    if (pipe(fds) != 0)
        return client;
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        const char* argv[] = {ssh, "-G", "-F", config.c_str(), alias.c_str(), nullptr};
        execv(ssh, const_cast<char* const*>(argv));
        _exit(127);
    }
    close(fds[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            client.output.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        client.status = WEXITSTATUS(status);
    std::size_t pos = 0;
    while (pos < client.output.size()) {
        std::size_t end = client.output.find('\n', pos);
        if (end == std::string::npos)
            end = client.output.size();
        const std::string line = client.output.substr(pos, end - pos);
        for (const char* key : {"hostname", "user", "port"}) {
            const std::string prefix = std::string(key) + " ";
            if (line.compare(0, prefix.size(), prefix) == 0 && !client.values.count(key))
                client.values[key] = line.substr(prefix.size());
        }
        const std::size_t blank = line.find(' ');
        if (blank != std::string::npos)
            client.all[line.substr(0, blank)].push_back(line.substr(blank + 1));
        pos = end + 1;
    }
    return client;
}

// The details read for alias hold what ssh -G printed of all else the
// configuration sets: nothing for a proxy that is not set, "no" for an
// agent not forwarded, and its own identity files where none is named.
inline void ExpectSettingsAsClient(const t_client& client, const sshconfig::t_settings& s, const std::string& alias)
{
    const auto all = [&client](const char* key) {
        const auto found = client.all.find(key);
        return found == client.all.end() ? std::vector<std::string>() : found->second;
    };
    const auto one = [](const std::string& value) {
        return value.empty() ? std::vector<std::string>() : std::vector<std::string>{value};
    };
    EXPECT_EQ(all("proxyjump"), one(s.proxyJump)) << alias;
    EXPECT_EQ(all("proxycommand"), one(s.proxyCommand)) << alias;
    EXPECT_EQ(all("forwardagent"), std::vector<std::string>{s.forwardAgent.empty() ? "no" : s.forwardAgent}) << alias;
    if (!s.identityFiles.empty()) {
        EXPECT_EQ(all("identityfile"), s.identityFiles) << alias;
    }
    EXPECT_EQ(all("localforward"), s.localForwards) << alias;
    EXPECT_EQ(all("remoteforward"), s.remoteForwards) << alias;
    EXPECT_EQ(all("dynamicforward"), s.dynamicForwards) << alias;
}

} // namespace sshclient
