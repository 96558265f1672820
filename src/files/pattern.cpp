/*
 * Turns one pattern into the sorted list of paths that match it. Expand resolves a leading tilde,
 * cuts the pattern at its slashes and lets an Expander walk the parts, one level of recursion for
 * each. A part without wildcards is looked up directly; one with them has its folder read and
 * matched name by name. The walk draws on the caller's pass and a visit count, and the first bound
 * it hits ends it, while paths already found are still returned.
 */
#include "pattern.h"

#include <dirent.h>
#include <fnmatch.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace pattern {

namespace {

// An escaped wildcard counts too: "a\*b" goes the longer way through the folder, where fnmatch
// takes the backslash into account.
bool Magic(std::string_view part)
{
    return part.find_first_of("*?[") != std::string_view::npos;
}

// A part without magic, its backslashes taken off.
std::string Unescaped(std::string_view part)
{
    std::string out;
    for (std::size_t i = 0; i < part.size(); ++i) {
        // A backslash at the very end has nothing to escape and stays as a byte of the name.
        if (part[i] == '\\' && i + 1 < part.size())
            ++i;
        out += part[i];
    }
    return out;
}

// "~" and "~/..." as the home folder, "~user/..." as that user's; false
// when there is no such user.
bool Tilde(const std::string& in, std::string& out)
{
    if (in.empty() || in[0] != '~') {
        out = in;
        return true;
    }
    const std::size_t slash = in.find('/');
    // For "~bob/x" the slash is at 4, so the name is the 3 bytes "bob" and the rest "/x".
    const std::string name = in.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::string rest = slash == std::string::npos ? std::string() : in.substr(slash);
    std::string home;
    if (name.empty()) {
        const char* env = std::getenv("HOME");
        // An empty HOME counts as unset, and the password database is asked instead.
        if (env && *env) {
            home = env;
        } else if (const passwd* pw = getpwuid(getuid())) {
            home = pw->pw_dir;
        }
    } else if (const passwd* pw = getpwnam(name.c_str())) {
        home = pw->pw_dir;
    }
    if (home.empty())
        return false;
    out = home + rest;
    return true;
}

class Expander {
public:
    Expander(linereader::t_pass& pass, std::size_t maxVisits) : pass(pass), visitsLeft(maxVisits) {}

    void Walk(const std::string& at, const std::vector<std::string>& parts, std::size_t next)
    {
        if (!Go())
            return;
        if (next == parts.size()) {
            out.paths.push_back(at);
            return;
        }
        const std::string& part = parts[next];
        const bool last = next + 1 == parts.size();
        if (!Magic(part)) {
            const std::string path = Join(at, Unescaped(part));
            struct stat st;
            // With lstat, a link as the last part is found even when it leads nowhere.
            if (!Visit(path.size()) || lstat(path.c_str(), &st) != 0)
                return;
            // A part before another must lead to a folder.
            if (last || S_ISDIR(st.st_mode) || (S_ISLNK(st.st_mode) && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
                Walk(path, parts, next + 1);
            return;
        }
        if (!Visit(at.size()))
            return;
        // An empty path so far means a relative pattern: the current folder is read, but no "./"
        // is put before the results.
        std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(at.empty() ? "." : at.c_str()), closedir);
        if (!dir)
            return;
        std::vector<std::string> names;
        while (Go()) {
            const dirent* e = readdir(dir.get());
            if (!e)
                break;
            const std::size_t n = std::strlen(e->d_name);
            // Entries are paid for whether they match or not, so a huge folder with few matches is
            // bounded as well.
            if (!Visit(n))
                break;
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                continue;
            if (fnmatch(part.c_str(), e->d_name, FNM_PERIOD) == 0)
                names.emplace_back(e->d_name, n);
        }
        // Closed before going deeper, so that the recursion never holds more than one folder open.
        dir.reset();
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            if (!Go())
                return;
            const std::string path = Join(at, name);
            if (last) {
                out.paths.push_back(path);
                continue;
            }
            struct stat st;
            if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                Walk(path, parts, next + 1);
        }
    }

    t_expanded out;

private:
    static std::string Join(const std::string& at, const std::string& name)
    {
        if (at.empty())
            return name;
        return at.back() == '/' ? at + name : at + "/" + name;
    }

    // Whether to go on: no stop asked, the deadline not passed, bytes and
    // visits left. The first that says no is what the label says.
    bool Go()
    {
        // The first reason stays, which makes every outer level of the walk return as well.
        if (!out.cut.empty())
            return false;
        if (linereader::StopAsked()) {
            pass.stopped = true;
            out.cut = "stopped";
        } else if (std::chrono::steady_clock::now() > pass.deadline) {
            out.cut = "it took too long";
        } else if (visitsLeft == 0) {
            out.cut = "it would look at more than " + std::to_string(limit) + " files and folders";
        }
        return out.cut.empty();
    }

    // One more file or folder looked at, whose name takes bytes.
    bool Visit(std::size_t bytes)
    {
        if (!Go())
            return false;
        if (bytes > pass.bytes) {
            pass.bytes = 0;
            out.cut = "the names read would pass the bytes a pass may read";
            return false;
        }
        // Neither count can wrap: Go has seen a visit left, and bytes is no larger than what
        // remains.
        pass.bytes -= bytes;
        --visitsLeft;
        return true;
    }

    linereader::t_pass& pass;
    std::size_t visitsLeft;

public:
    // Needed only for the message, as visitsLeft has counted down to 0 by then; set it before
    // Walk.
    std::size_t limit = 0;
};

} // namespace

t_expanded Expand(const std::string& pattern, linereader::t_pass& pass, std::size_t maxVisits)
{
    std::string path;
    if (!Tilde(pattern, path))
        return {};
    std::vector<std::string> parts;
    std::string at;
    if (!path.empty() && path[0] == '/')
        at = "/";
    std::size_t pos = 0;
    // "/etc//a*" gives "etc" and "a*": empty parts from leading, doubled or trailing slashes are
    // dropped.
    while (pos <= path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        if (end > pos)
            parts.push_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    if (parts.empty())
        return {};
    Expander expander(pass, maxVisits);
    expander.limit = maxVisits;
    expander.Walk(at, parts, 0);
    // Sorting names folder by folder is not enough: "a" comes before "a-b", yet "a-b/x" before
    // "a/x", since '-' is less than '/'.
    std::sort(expander.out.paths.begin(), expander.out.paths.end());
    return std::move(expander.out);
}

} // namespace pattern
