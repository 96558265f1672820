// Files for the unit tests: those of every kind of test, and what only the
// unit tests need besides, the hosts and menu lines of a host file among them.
#pragma once

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testfiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace testfiles {

// The names in a folder, hidden ones too.
inline std::set<std::string> Names(const std::string& dir)
{
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.insert(n);
        }
        closedir(d);
    }
    return names;
}

// Runs fn in a child that cannot override file permissions, even under
// root; dir gets mode first, so that the child can reach what it needs.
template <typename Fn>
void AsUnprivileged(const std::string& dir, mode_t mode, Fn fn)
{
    chmod(dir.c_str(), mode);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        _exit(fn() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Runs fn in a child process whose files may grow to at most limit bytes;
// the test expects fn to say true there.
template <typename Fn>
void WithFileSizeLimit(rlim_t limit, Fn fn)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        struct rlimit bound = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &bound);
        _exit(fn() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// The hosts that a host file of these bytes gives.
inline std::vector<t_host> HostsOf(const std::string& bytes)
{
    TempDir dir;
    std::string file = dir.Write("hosts", bytes);
    Config config;
    config.Initialize(file.c_str());
    return config.GetHosts();
}

// The menu lines of a host list, as the menu gets them.
inline std::vector<std::string> MenuLines(Config& config)
{
    char** list = nullptr;
    int n = config.CopyToCharArray(list);
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) {
        lines.emplace_back(list[i]);
        delete[] list[i];
    }
    delete[] list;
    return lines;
}

} // namespace testfiles
