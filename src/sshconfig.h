#ifndef SSHCONFIG_H
#define SSHCONFIG_H

#include <cstddef>
#include <string>
#include <vector>

// The hosts of the OpenSSH client's configuration files, read as the client
// reads them, for the menu: one entry per Host alias that names a single
// host. Free of curses, and it starts no process.
namespace sshconfig {

// One alias with what the menu shows of it; a value that no section sets
// stays empty.
struct t_entry {
    std::string alias;
    std::string hostname; // %h and %% expanded
    std::string user;
    std::string port;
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

// The entries of the files in the order the client reads them, each alias
// once, at most maxEntries of them. A file that cannot be read adds nothing.
// The files and all they include are read under the byte limit of one
// host file, linereader::MAX_FILE_BYTES in all, with lines of any length.
// problem, when given, learns why a named file could not be read.
std::vector<t_entry> Read(const std::vector<t_file>& files, std::size_t maxEntries,
                          std::string* problem = nullptr);

} // namespace sshconfig

#endif
