#ifndef SSHCONFIG_H
#define SSHCONFIG_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The hosts of the OpenSSH client's configuration files, read as the client
// reads them, for the menu: one entry per Host alias that names a single
// host; and, for one alias, what the client will use. Free of curses, and
// it starts no process.
namespace sshconfig {

// One alias with what the menu shows of it; a value that no section sets
// stays empty.
struct t_entry {
    std::string alias;
    std::string hostname; // %h and %% expanded
    std::string user;
    std::string port;
    // The group where the alias is first listed: the name a "## " comment
    // line gave last before it, "" for none.
    std::string group;
    // Where the alias is first listed: its file, by its place among the
    // paths the read gives, and the line of its Host line there, from 0.
    std::size_t file = 0;
    std::size_t line = 0;
};

// One file to read, and how the client treats it.
struct t_file {
    std::string path;
    // Where a relative Include is taken from: "~/.ssh" for the user's file
    // and a -F file, "/etc/ssh" for the system file.
    std::string includeDir;
    // The user's file may Include paths that begin with ~; the system file may not.
    bool user = true;
    // A file named on the command line is to be there; the default ones may not be.
    bool named = false;
};

// What --ssh-config reads: ~/.ssh/config (the home folder from the password
// database), then /etc/ssh/ssh_config.
std::vector<t_file> DefaultFiles();
// What --ssh-config=FILE reads: FILE alone, as ssh -F FILE does; for
// "none", in any case, nothing at all.
std::vector<t_file> OnlyFile(const std::string& path);

// An entry as ForEachEntry hands it on: the same values, whose bytes stand
// in the reader for the one call.
struct t_view {
    std::string_view alias, hostname, user, port, group;
    std::size_t file = 0;
    std::size_t line = 0;
};

// Calls take with the entries of the files in the order the client reads
// them, each alias once, at most maxEntries of them. Returns how many the
// files list in all. A file that cannot be read adds nothing. The files
// and all they include are read under one bound, linereader::MAX_FILE_BYTES
// in all, with lines of any length. problem, when given, learns why a named
// file could not be read; paths, when given, the files that t_entry::file
// counts; bytes, when given, takes the bytes that the views of alias,
// hostname, user and port stand in, which then stay good for as long as it
// keeps them.
std::size_t ForEachEntry(const std::vector<t_file>& files, std::size_t maxEntries,
                         const std::function<void(const t_view&)>& take, std::string* problem = nullptr,
                         std::vector<std::string>* paths = nullptr,
                         std::vector<std::unique_ptr<char[]>>* bytes = nullptr);

// The same entries, at most maxEntries of them, as a list.
std::vector<t_entry> Read(const std::vector<t_file>& files, std::size_t maxEntries,
                          std::string* problem = nullptr, std::vector<std::string>* paths = nullptr);

// What the client will use for one alias, by its rules: each value the
// first that applies, those that the client gathers all of in its order,
// each once, Match blocks decided as the client decides them, but for exec,
// which is never run: its blocks are taken as not matching. Values as the
// client shows them: the host name in lower case, the port a number, the
// % tokens, ${VAR}s and ~ of socket paths expanded. Empty where nothing
// sets a value.
struct t_settings {
    std::string hostname; // %h and %% expanded
    std::string user;
    std::string port;
    // As the client takes it: the hops before the last as written, then the
    // last as [user@]host[:port], a numeric host in brackets.
    std::string proxyJump;
    std::string proxyCommand;
    std::vector<std::string> identityFiles;
    std::string forwardAgent; // "yes", "no" or the agent's socket
    // Each as the client shows it: "[host]:port" or "port" or a socket's path,
    // the listening end first.
    std::vector<std::string> localForwards;
    std::vector<std::string> remoteForwards;
    std::vector<std::string> dynamicForwards;
    // The Match lines of the files.
    std::size_t matchLines = 0;
    // Each keyword, as the client spells it, whose value a Match block that
    // is not decided here could change, with why: "depends on Match exec at
    // FILE:LINE"; in the order found, each keyword once.
    std::vector<std::pair<std::string, std::string>> undecided;
    // As written, the first of each; a ControlPath's tokens unexpanded.
    std::string controlMaster;
    std::string controlPath;
    std::string controlPersist;
    // The client's own words for the first line it refuses to read, which
    // stops it, or "".
    std::string refusal;
};

// The settings of alias from the files, read afresh (twice where
// CanonicalizeHostname says the client reads twice).
t_settings SettingsOf(const std::vector<t_file>& files, const std::string& alias);

} // namespace sshconfig

#endif
