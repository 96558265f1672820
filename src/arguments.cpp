/*
 * Turns argv into a t_arguments in one pass from left to right. Parse begins with the struct's
 * defaults and lets each option overwrite what it stands for, so a repeated option keeps its last
 * value. Help, version and errors return at once: the first one met decides the outcome, and
 * nothing after it is read. Whether there is any source of hosts can only be judged once the loop
 * has seen every argument.
 */
#include "arguments.h"

#include <cstring>

#include "text.h"

namespace arguments {

// Parse does not consult this text, so an option added or changed there must be changed here by
// hand.
const char* const USAGE =
    "usage: gatewrangler [OPTION]... [--] HOSTFILE [USERHOSTFILE [HELPFILE]]\n"
    "       gatewrangler --ssh-config[=FILE] [OPTION]... [--] [HOSTFILE [USERHOSTFILE [HELPFILE]]]\n"
    "\n"
    "Lists the hosts of HOSTFILE, then those of USERHOSTFILE (\"\" for none), and\n"
    "connects to the one picked with ssh. HELPFILE is the text the help shows.\n"
    "Options may come before, between or after the paths; after -- all are paths.\n"
    "\n"
    "  --ssh-config        also list the hosts of ~/.ssh/config and /etc/ssh/ssh_config\n"
    "  --ssh-config=FILE   also list the hosts of FILE alone, as ssh -F FILE reads it\n"
    "  --recent            start with the most recently connected hosts first\n"
    "  --no-history        neither read nor write the history of connections\n"
    "  --list              print the hosts the menu would show, one a line, and exit:\n"
    "                      number, name, user, host, port and FILE:LINE, tab-separated\n"
    "  --filter WORDS      only the hosts whose line holds every word of WORDS, as the\n"
    "                      find line keeps them; without --list, open the menu with\n"
    "                      the find line holding WORDS\n"
    "  --no-title          leave the terminal's title alone while a session runs\n"
    "  -h, --help          show this text\n"
    "  --version           show the version\n"
    "  --                  the end of the options\n";

// argv[0] is skipped. When the outcome is not RUN, the other members hold only what was read up to
// that point.
t_arguments Parse(int argc, const char* const* argv)
{
    t_arguments a;
    // Options may stand before, between and after the paths, as with the
    // GNU tools: "hosts --recent" is not a user host file named --recent.
    // After -- everything is a path.
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The empty test comes before arg[0] and makes "" a path, which is how USERHOSTFILE can be
        // given as none. A lone "-" is not a path and ends as an unknown option.
        if (!options || arg.empty() || arg[0] != '-') {
            if (a.paths.size() < 3)
                a.paths.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options = false;
        } else if (arg == "-h" || arg == "--help") {
            a.outcome = t_arguments::HELP;
            return a;
        } else if (arg == "--version") {
            a.outcome = t_arguments::VERSION;
            return a;
        } else if (arg == "--ssh-config") {
            a.sshConfig = true;
            // Undoes an earlier --ssh-config=FILE, so the later of the two forms wins.
            a.sshConfigFile.clear();
        } else if (arg.compare(0, 13, "--ssh-config=") == 0 && arg.size() > 13) {
            a.sshConfig = true;
            // The prefix is 13 characters long; "--ssh-config=" with nothing after it fails the
            // size test above and is reported as unknown.
            a.sshConfigFile = arg.substr(13);
        } else if (arg == "--recent") {
            a.recent = true;
        } else if (arg == "--no-history") {
            a.history = false;
        } else if (arg == "--list") {
            a.list = true;
        } else if (arg == "--no-title") {
            a.title = false;
        } else if (arg == "--filter" || arg.compare(0, 9, "--filter=") == 0) {
            // The words are one argument, whatever it begins with, as
            // getopt takes an option's required argument.
            if (arg != "--filter") {
                a.filter = arg.substr(9);
            } else if (i + 1 < argc) {
                // Stepping i here keeps the loop from reading the words again: "--filter --list"
                // searches for "--list" and leaves list false.
                a.filter = argv[++i];
            } else {
                a.outcome = t_arguments::USAGE;
                a.error = "--filter needs words";
                return a;
            }
            // They stand in the find line as if typed, and only printable
            // characters can be typed there.
            if (text::Visible(a.filter) != a.filter) {
                a.outcome = t_arguments::USAGE;
                a.error = "--filter takes printable text";
                return a;
            }
            // Kept apart from the text, so that "--filter=" with no words still counts as given.
            a.filtering = true;
        } else {
            a.outcome = t_arguments::USAGE;
            a.error = "unknown option " + arg;
            return a;
        }
    }
    // An empty path counts too, since only the number of paths is tested.
    if (a.paths.empty() && !a.sshConfig) {
        a.outcome = t_arguments::USAGE;
        a.error = "no host file";
    }
    return a;
}

} // namespace arguments
