#ifndef ARGUMENTS_H
#define ARGUMENTS_H

#include <string>
#include <vector>

// The command line: options anywhere before --, and up to three paths.
// Free of curses.
struct t_arguments {
    enum Outcome { RUN, HELP, VERSION, USAGE } outcome = RUN;
    std::string error;              // for USAGE: what was wrong
    bool sshConfig = false;         // --ssh-config or --ssh-config=FILE
    std::string sshConfigFile;      // FILE, or "" for the user's and the system's
    bool recent = false;            // --recent
    bool history = true;            // --no-history turns it off
    bool list = false;              // --list: the hosts on standard output, no menu
    bool filtering = false;         // --filter WORDS or --filter=WORDS
    std::string filter;             // WORDS: the find line's text
    bool title = true;              // --no-title turns the terminal's title off
    bool check = false;             // --check: the skipped lines of the files, no menu
    bool reuse = false;             // --reuse or --reuse=keep: connections share a master
    bool keepMasters = false;       // --reuse=keep: the masters outlive the launcher
    bool checkHosts = false;        // --check-hosts: the first menu checks which hosts answer
    enum Color { AUTO, ALWAYS, NEVER } color = AUTO; // --color=WHEN
    std::vector<std::string> paths; // host file, user host file, help file
    std::vector<std::string> files; // every path, for --check
};

namespace arguments {

extern const char* const USAGE;

// The options the parser knows, one entry a name. The help file, the
// manual and the README list the same names; a test holds them to it.
struct t_option {
    enum Option { END, HELP, VERSION, SSH_CONFIG, RECENT, NO_HISTORY, LIST, FILTER, NO_TITLE, CHECK, REUSE, CHECK_HOSTS, COLOR };
    enum Value {
        NONE,     // the name alone
        OPTIONAL, // the name alone, or NAME=VALUE with a VALUE
        REQUIRED, // NAME VALUE (the next argument, whatever it is) or NAME=VALUE
    };
    const char* name;
    Option option;
    Value value;
};

const std::vector<t_option>& Options();

// Reads argv; paths after the third are ignored, options after it are not.
t_arguments Parse(int argc, const char* const* argv);

} // namespace arguments

#endif
