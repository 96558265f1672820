// A private tmux server for a test, reached by a socket name of its own,
// and the polling the tests do against it.
#pragma once

#include "launcher.h"

#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace gwterm {

// Polls pred until it holds or timeout has passed.
inline bool Until(const std::function<bool()>& pred, Millis timeout = kWait)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// False, with the test skipped (failed in CI), where tmux is missing.
inline bool TmuxThere()
{
    if (access("/usr/bin/tmux", X_OK) == 0)
        return true;
    Missing("tmux is missing (Debian package tmux)", "tmux is missing");
    return false;
}

// tmux with args, on the server named server.
inline Captured TmuxOn(const std::string& server, std::vector<std::string> args)
{
    args.insert(args.begin(), {"/usr/bin/tmux", "-L", server});
    return RunCaptured(args);
}

// What the pane target shows.
inline std::string TmuxScreen(const std::string& server, const std::string& target)
{
    return TmuxOn(server, {"capture-pane", "-p", "-t", target}).out;
}

// keys sent to the session's first window.
inline void TmuxKeys(const std::string& server, const std::vector<std::string>& keys)
{
    std::vector<std::string> args = {"send-keys", "-t", "gw:0"};
    args.insert(args.end(), keys.begin(), keys.end());
    TmuxOn(server, args);
}

}  // namespace gwterm
