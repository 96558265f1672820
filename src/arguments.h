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
    std::vector<std::string> paths; // host file, user host file, help file
};

namespace arguments {

extern const char* const USAGE;

// Reads argv; paths after the third are ignored, options after it are not.
t_arguments Parse(int argc, const char* const* argv);

} // namespace arguments

#endif
