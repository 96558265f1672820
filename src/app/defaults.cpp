#include "defaults.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "linereader.h"
#include "text.h"

namespace defaults {

const char* const SHARED_HOST_FILE = "/etc/gatewrangler/hosts";

namespace {

// The home folder of the effective user, as the client takes it, not
// $HOME: under sudo -E that is another user's.
std::string Home()
{
    if (const passwd* pw = getpwuid(geteuid()))
        return pw->pw_dir ? pw->pw_dir : "";
    if (const char* home = std::getenv("HOME"))
        return home;
    return std::string();
}

bool Mine(uid_t owner)
{
    return owner == geteuid() || owner == 0;
}

// Why a folder on the way to the options file lets others change what it
// holds, or "": another user's, or one that group or others may write
// without the sticky bit that keeps each one's entries their own.
std::string FolderProblem(const std::string& dir)
{
    struct stat st;
    if (stat(dir.c_str(), &st) != 0)
        return std::string();
    if (!Mine(st.st_uid))
        return "its folder " + text::Visible(dir) + " is another user's";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
        return "others can write its folder " + text::Visible(dir);
    return std::string();
}

// The same for every folder above path.
std::string FoldersProblem(const std::string& path)
{
    for (std::size_t slash = path.find_last_of('/'); slash != std::string::npos && slash > 0;
         slash = path.find_last_of('/', slash - 1)) {
        const std::string why = FolderProblem(path.substr(0, slash));
        if (!why.empty())
            return why;
    }
    return path.compare(0, 1, "/") == 0 ? FolderProblem("/") : std::string();
}

} // namespace

std::string ConfigHome()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/')
        return config;
    const std::string home = Home();
    return home.empty() ? std::string() : home + "/.config";
}

std::string UserHostFile()
{
    const std::string dir = ConfigHome();
    return dir.empty() ? std::string() : dir + "/gatewrangler/hosts";
}

bool OptionsFileNamed()
{
    const char* named = std::getenv("GATEWRANGLER_CONFIG");
    return named && *named;
}

std::string OptionsFile()
{
    if (OptionsFileNamed())
        return std::getenv("GATEWRANGLER_CONFIG");
    const std::string dir = ConfigHome();
    return dir.empty() ? std::string() : dir + "/gatewrangler/config";
}

std::string Shown(const std::string& path)
{
    const std::string home = Home();
    if (home.size() > 1 && path.compare(0, home.size(), home) == 0 && path.size() > home.size() &&
        path[home.size()] == '/')
        return "~" + path.substr(home.size());
    return path;
}

std::string ReadOptionsFile(const std::string& path, bool missingIsFine, std::string& text, std::string* brief)
{
    text.clear();
    const std::string named = "The options file " + text::Visible(path);
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    linereader::t_source seen;
    const linereader::t_read read = linereader::ReadAll(path.c_str(), linereader::MAX_FILE_BYTES, data, size, &seen);
    if (!read.opened) {
        const int why = errno;
        if (why == ENOENT && missingIsFine)
            return std::string();
        if (brief)
            *brief = std::string("Options file not read: ") + std::strerror(why);
        return named + " cannot be read: " + std::strerror(why);
    }
    std::string problem;
    if (!seen.regular)
        problem = "it is no regular file";
    else if (!Mine(seen.owner))
        problem = "it is another user's";
    else if ((seen.mode & (S_IWGRP | S_IWOTH)) != 0)
        problem = "others can write it";
    // The folders of the path as given, and those of where a link leads.
    if (problem.empty())
        problem = FoldersProblem(path);
    if (problem.empty()) {
        char real[PATH_MAX];
        if (realpath(path.c_str(), real))
            problem = FoldersProblem(real);
    }
    if (!read.complete)
        problem = "it cannot be read whole";
    if (!problem.empty()) {
        if (brief)
            *brief = "Options file not read: " + problem;
        return named + " is not read: " + problem + ".";
    }
    text.assign(data.get(), size);
    return std::string();
}

} // namespace defaults
