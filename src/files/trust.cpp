#include "trust.h"

#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include "text.h"

namespace trust {

namespace {

// As the kernel follows them: more links than this on one way is a loop.
constexpr int MAX_LINKS = 40;

// The magic numbers of the pseudo file systems whose files say what others
// do (a socket's name in /proc/net/unix, say).
constexpr long PROC_MAGIC = 0x9fa0;
constexpr long SYSFS_MAGIC = 0x62656572;

bool Ours(uid_t owner)
{
    return owner == 0 || owner == geteuid();
}

std::string Quoted(const std::string& path)
{
    return "\"" + text::Visible(path) + "\"";
}

std::string Join(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path.append(name);
    return path;
}

std::string Parent(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// Why others could swap the entry, owned by owner, in the folder; "" when they cannot.
std::string FolderWhy(const std::string& folder, const struct stat& st, uid_t owner)
{
    if (!Ours(st.st_uid))
        return "the folder " + Quoted(folder) + " belongs to another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return std::string();
    if (st.st_mode & S_ISVTX)
        return Ours(owner) ? std::string() : "another user's entry in the folder " + Quoted(folder);
    return "the folder " + Quoted(folder) + " may be written by others";
}

// Splits a path into its names, empty ones and "." left out.
void PushNames(std::string_view path, std::vector<std::string>& names)
{
    // Pushed last first, so that the next name to walk is at the back.
    std::vector<std::string> ahead;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view name = path.substr(pos, end - pos);
        if (!name.empty() && name != ".")
            ahead.emplace_back(name);
        pos = end + 1;
    }
    names.insert(names.end(), ahead.rbegin(), ahead.rend());
}

} // namespace

t_judged Judge(const char* path, Use use)
{
    t_judged out;
    if (!path || !*path) {
        out.why = "no path";
        return out;
    }
    std::string folder;
    if (path[0] == '/') {
        folder = "/";
    } else {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) {
            out.why = "the current folder cannot be found";
            return out;
        }
        folder = cwd;
    }
    // The folders walked so far lie on the way too: their own folders are
    // judged as each is entered.
    std::vector<std::string> names;
    if (path[0] != '/') {
        PushNames(path, names);
        std::vector<std::string> from;
        PushNames(folder, from);
        names.insert(names.end(), from.begin(), from.end());
        folder = "/";
    } else {
        PushNames(path, names);
    }
    struct stat here{};
    if (lstat(folder.c_str(), &here) != 0) {
        out.why = "the folder " + Quoted(folder) + " cannot be read";
        return out;
    }
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.back();
        names.pop_back();
        if (name == "..") {
            folder = Parent(folder);
            lstat(folder.c_str(), &here);
            continue;
        }
        const std::string entry = Join(folder, name);
        struct stat st{};
        if (lstat(entry.c_str(), &st) != 0) {
            if (errno == ENOENT && use == Use::WRITE) {
                // What would hold a new file there is what counts.
                out.why = FolderWhy(folder, here, geteuid());
                return out;
            }
            out.why = Quoted(entry) + " cannot be read";
            return out;
        }
        out.why = FolderWhy(folder, here, st.st_uid);
        if (!out.why.empty())
            return out;
        if (S_ISLNK(st.st_mode)) {
            if (!Ours(st.st_uid)) {
                out.why = "the link " + Quoted(entry) + " belongs to another user";
                return out;
            }
            if (++links > MAX_LINKS) {
                out.why = std::strerror(ELOOP);
                return out;
            }
            std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
            const ssize_t n = readlink(entry.c_str(), target.data(), target.size());
            if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
                out.why = "the link " + Quoted(entry) + " cannot be read";
                return out;
            }
            const std::string_view to(target.data(), static_cast<std::size_t>(n));
            // A descriptor's link (/dev/fd/N of a shell's <(command)) names
            // no path but the pipe itself, which is judged as the file.
            struct statfs fs{};
            if (names.empty() && (to.empty() || to[0] != '/') && statfs(folder.c_str(), &fs) == 0 &&
                static_cast<long>(fs.f_type) == PROC_MAGIC && to.find(":[") != std::string_view::npos) {
                if (stat(entry.c_str(), &st) != 0) {
                    out.why = Quoted(entry) + " cannot be read";
                    return out;
                }
                out.found = true;
                out.st = st;
                if (use == Use::READ && (!Ours(st.st_uid) || (st.st_mode & (S_IWGRP | S_IWOTH))))
                    out.why = "the pipe " + Quoted(entry) + " may be written by others";
                return out;
            }
            PushNames(to, names);
            if (!to.empty() && to[0] == '/') {
                folder = "/";
                lstat(folder.c_str(), &here);
            }
            continue;
        }
        if (!names.empty()) {
            if (!S_ISDIR(st.st_mode)) {
                out.why = Quoted(entry) + " is no folder";
                return out;
            }
            folder = entry;
            here = st;
            continue;
        }
        // The file itself.
        out.found = true;
        out.st = st;
        if (use == Use::WRITE)
            return out;
        if (!Ours(st.st_uid)) {
            out.why = "the file " + Quoted(entry) + " belongs to another user";
            return out;
        }
        if (st.st_mode & (S_IWGRP | S_IWOTH)) {
            out.why = "the file " + Quoted(entry) + " may be written by others";
            return out;
        }
        struct statfs fs{};
        if (statfs(entry.c_str(), &fs) == 0 &&
            (static_cast<long>(fs.f_type) == PROC_MAGIC || static_cast<long>(fs.f_type) == SYSFS_MAGIC)) {
            out.why = "the file " + Quoted(entry) + " lies on a pseudo file system, whose text others may name";
            return out;
        }
        return out;
    }
    // The path named a folder, or "/" itself.
    out.found = true;
    out.st = here;
    return out;
}

} // namespace trust
