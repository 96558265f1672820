#ifndef ARGUMENTS_H
#define ARGUMENTS_H

#include <string>
#include <vector>

// The command line: options anywhere before --, and up to three paths;
// before it, the options file. Free of curses.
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
    bool config = true;             // --no-config: the options file is not read
    bool json = false;              // --json: --list prints JSON objects
    bool connecting = false;        // --connect WORDS or -c WORDS
    std::string connect;            // WORDS: the find line's text for them
    bool check = false;             // --check: the skipped lines of the files, no menu
    bool reuse = false;             // --reuse or --reuse=keep: connections share a master
    bool keepMasters = false;       // --reuse=keep: the masters outlive the launcher
    bool checkHosts = false;        // --check-hosts: the first menu checks which hosts answer
    enum Color { AUTO, ALWAYS, NEVER } color = AUTO; // --color=WHEN
    bool all = false;               // --all: --list lists the hidden hosts too
    std::vector<std::string> paths; // host file, user host file, help file
    std::vector<std::string> files; // every path, for --check
};

namespace arguments {

extern const char* const USAGE;

// The options the parser knows, one entry a name. The help file, the
// manual and the README list the same names; a test holds them to it.
struct t_option {
    enum Option {
        END, HELP, VERSION, SSH_CONFIG, RECENT, NO_HISTORY, LIST, FILTER, NO_TITLE, CHECK, REUSE, NO_CONFIG, JSON,
        CONNECT, ALL, CHECK_HOSTS, COLOR
    };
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
// The options of argv are taken on top of those in from, which they win over.
t_arguments Parse(int argc, const char* const* argv, const t_arguments& from = t_arguments());

// The options file: one option a line as it would be written on the
// command line (a value after "=", or for an option that needs one, after
// blanks), "#" comment lines and blank lines. Its options go into a; name
// is the file as the error names it. A line that is no option, or one
// that only the command line can give (such as --help or --list), makes a
// USAGE outcome whose error names NAME:LINE.
void ParseOptionsFile(const std::string& text, const std::string& name, t_arguments& a);

} // namespace arguments

#endif
