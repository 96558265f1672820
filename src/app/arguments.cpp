#include "arguments.h"

#include <cstring>

#include "text.h"

namespace arguments {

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
    "  --check             print each line of the paths, all taken as host files,\n"
    "                      that makes no host, as FILE:LINE: why, and exit: 0 when\n"
    "                      there is none, 1 when there is or a file cannot be read\n"
    "  --reuse             connections to a host share one connection of the\n"
    "                      client's (ControlMaster), ended when the launcher ends\n"
    "  --reuse=keep        the same, and the shared connections stay for 10 minutes\n"
    "                      after their last session, beyond the launcher's end\n"
    "  --check-hosts       check at start which hosts on screen answer, as p does\n"
    "  --color             colour always, as --color=always\n"
    "  --color=WHEN        colour: auto (when the terminal has it; the default),\n"
    "                      always or never; NO_COLOR set turns it off\n"
    "  -h, --help          show this text\n"
    "  --version           show the version\n"
    "  --                  the end of the options\n";

const std::vector<t_option>& Options()
{
    using O = t_option;
    static const std::vector<t_option> options = {
        {"--", O::END, O::NONE},
        {"-h", O::HELP, O::NONE},
        {"--help", O::HELP, O::NONE},
        {"--version", O::VERSION, O::NONE},
        {"--ssh-config", O::SSH_CONFIG, O::OPTIONAL},
        {"--recent", O::RECENT, O::NONE},
        {"--no-history", O::NO_HISTORY, O::NONE},
        {"--list", O::LIST, O::NONE},
        {"--filter", O::FILTER, O::REQUIRED},
        {"--no-title", O::NO_TITLE, O::NONE},
        {"--check", O::CHECK, O::NONE},
        {"--reuse", O::REUSE, O::OPTIONAL},
        {"--check-hosts", O::CHECK_HOSTS, O::NONE},
        {"--color", O::COLOR, O::OPTIONAL},
    };
    return options;
}

namespace {

// The option that arg names, and whether a value came joined to it with
// "=" (then in value); nullptr for none.
const t_option* Match(const std::string& arg, bool& joined, std::string& value)
{
    for (const t_option& o : Options()) {
        const std::size_t n = std::strlen(o.name);
        if (arg.compare(0, n, o.name) != 0)
            continue;
        joined = arg.size() > n;
        if (!joined)
            return &o;
        // An empty FILE would name no file at all: "--ssh-config=" is no option.
        if (o.value == t_option::NONE || arg[n] != '=' || (o.value == t_option::OPTIONAL && arg.size() == n + 1))
            continue;
        value = arg.substr(n + 1);
        return &o;
    }
    return nullptr;
}

} // namespace

t_arguments Parse(int argc, const char* const* argv)
{
    t_arguments a;
    // Options may stand before, between and after the paths, as with the
    // GNU tools: "hosts --recent" is not a user host file named --recent.
    // After -- everything is a path.
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!options || arg.empty() || arg[0] != '-') {
            if (a.paths.size() < 3)
                a.paths.push_back(arg);
            a.files.push_back(arg);
            continue;
        }
        bool joined = false;
        std::string value;
        const t_option* option = Match(arg, joined, value);
        if (!option) {
            a.outcome = t_arguments::USAGE;
            a.error = "unknown option " + arg;
            return a;
        }
        switch (option->option) {
        case t_option::END:
            options = false;
            break;
        case t_option::HELP:
            a.outcome = t_arguments::HELP;
            return a;
        case t_option::VERSION:
            a.outcome = t_arguments::VERSION;
            return a;
        case t_option::SSH_CONFIG:
            a.sshConfig = true;
            a.sshConfigFile = value;
            break;
        case t_option::RECENT:
            a.recent = true;
            break;
        case t_option::NO_HISTORY:
            a.history = false;
            break;
        case t_option::LIST:
            a.list = true;
            break;
        case t_option::NO_TITLE:
            a.title = false;
            break;
        case t_option::CHECK:
            a.check = true;
            break;
        case t_option::CHECK_HOSTS:
            a.checkHosts = true;
            break;
        case t_option::COLOR:
            // Alone it is always, as with the common tools.
            if (!joined || value == "always") {
                a.color = t_arguments::ALWAYS;
            } else if (value == "auto") {
                a.color = t_arguments::AUTO;
            } else if (value == "never") {
                a.color = t_arguments::NEVER;
            } else {
                a.outcome = t_arguments::USAGE;
                a.error = "--color takes auto, always or never";
                return a;
            }
            break;
        case t_option::REUSE:
            if (joined && value != "keep") {
                a.outcome = t_arguments::USAGE;
                a.error = "--reuse takes only =keep";
                return a;
            }
            a.reuse = true;
            a.keepMasters = joined;
            break;
        case t_option::FILTER:
            // The words are one argument, whatever it begins with, as
            // getopt takes an option's required argument.
            if (joined) {
                a.filter = value;
            } else if (i + 1 < argc) {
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
            a.filtering = true;
            break;
        }
    }
    if (a.check && a.list) {
        a.outcome = t_arguments::USAGE;
        a.error = "--check and --list do not go together";
    } else if (a.check && a.files.empty()) {
        a.outcome = t_arguments::USAGE;
        a.error = "--check needs a host file";
    } else if (a.paths.empty() && !a.sshConfig) {
        a.outcome = t_arguments::USAGE;
        a.error = "no host file";
    }
    return a;
}

} // namespace arguments
