/*
 * Turns the launcher's command line and the text of its options file into settings in a
 * t_arguments. Parse walks argv and ParseOptionsFile walks lines, but both look a word up with
 * Match and apply it with Take, so an option means the same in either place. Parse starts from a
 * copy of the settings it is given, so what an options file put there holds until the command line
 * sets it again. A usage error is reported by setting outcome to USAGE and error to the reason,
 * and reading stops there. Which options go together is judged at the end of Parse, as they may
 * come in any order.
 */
#include "arguments.h"

#include <cstring>

#include "text.h"

namespace arguments {

// Plain text that is not built from Options(), so a new option has to be described here as well as
// given a row in the table and a case in Take.
const char* const USAGE =
    "usage: gatewrangler [OPTION]... [--] [HOSTFILE [USERHOSTFILE [HELPFILE]]]\n"
    "       gatewrangler [OPTION]... -c WORDS... [OPTION]... [-- PATHS]\n"
    "\n"
    "Lists the hosts of HOSTFILE, then those of USERHOSTFILE (\"\" for none), and\n"
    "connects to the one picked with ssh. HELPFILE is the text the help shows.\n"
    "Without HOSTFILE it lists /etc/gatewrangler/hosts when it exists, the user\n"
    "host file ~/.config/gatewrangler/hosts (a makes it) and the client\n"
    "configuration. Options may come before, between or after the paths; after\n"
    "-- all are paths. The options file ~/.config/gatewrangler/config (or the\n"
    "file GATEWRANGLER_CONFIG names) holds options, one a line, which the\n"
    "command line wins over.\n"
    "\n"
    "  --ssh-config        also list the hosts of ~/.ssh/config and /etc/ssh/ssh_config\n"
    "  --ssh-config=FILE   also list the hosts of FILE alone, as ssh -F FILE reads it\n"
    "  --recent            start with the most recently connected hosts first\n"
    "  --no-history        neither read nor write the history of connections\n"
    "  --list              print the hosts the menu would show, one a line, and exit:\n"
    "                      number, name, user, host, port and FILE:LINE, tab-separated\n"
    "  --json              with --list, one JSON object a line instead\n"
    "  --all               with --list or --connect, also the hosts that \"#@ hidden\"\n"
    "                      hides\n"
    "  --filter WORDS      only the hosts whose line holds every word of WORDS, as the\n"
    "                      find line keeps them; without --list, open the menu with\n"
    "                      the find line holding WORDS\n"
    "  -c, --connect WORDS\n"
    "                      connect to the one host that WORDS find, as the find line\n"
    "                      keeps them, without the menu, and exit with the client's\n"
    "                      status; with several, open the menu with the find line\n"
    "                      holding WORDS; the words run up to the next option or --\n"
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
    "  --no-config         do not read the options file\n"
    "  -h, --help          show this text\n"
    "  --version           show the version\n"
    "  --                  the end of the options\n";

// The table is built on the first call and then lives as long as the program, which keeps the
// pointers that Match returns into it valid. Rows with the same option value are aliases, such as
// -c and --connect. The order of rows does not matter, because Match accepts a name only when it
// is the whole argument or is followed by "=".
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
        {"--no-config", O::NO_CONFIG, O::NONE},
        {"--all", O::ALL, O::NONE},
        {"--json", O::JSON, O::NONE},
        {"-c", O::CONNECT, O::REQUIRED},
        {"--connect", O::CONNECT, O::REQUIRED},
    };
    return options;
}

namespace {

// The option that arg names, and whether a value came joined to it with
// "=" (then in value); nullptr for none.
const t_option* Match(const std::string& arg, bool& joined, std::string& value)
{
    // A shared beginning is not yet a match: "--check-hosts" also begins with "--" and "--check",
    // but both take no value, so the loop passes them by and goes on to the full name.
    for (const t_option& o : Options()) {
        const std::size_t n = std::strlen(o.name);
        if (arg.compare(0, n, o.name) != 0)
            continue;
        // From here on arg[n] exists whenever joined is true, which the test of "=" below relies
        // on.
        joined = arg.size() > n;
        if (!joined)
            return &o;
        // An empty FILE would name no file at all: "--ssh-config=" is no option.
        if (o.value == t_option::NONE || arg[n] != '=' || (o.value == t_option::OPTIONAL && arg.size() == n + 1))
            continue;
        // Only the first "=" after the name separates, so the value may hold more of them. For a
        // REQUIRED option it may also be empty: "--filter=" gives empty words, not an error.
        value = arg.substr(n + 1);
        return &o;
    }
    return nullptr;
}

// Words for the find line, as --filter and --connect take them: one
// argument, whatever it begins with, as getopt takes an option's required
// argument; joined, or the next one (next, nullptr for none).
bool TakeWords(const char* name, bool joined, const std::string& value, const char* next, std::string& words,
               std::string& error)
{
    if (joined) {
        words = value;
    } else if (next) {
        // Taken even when it begins with a dash: "--filter --list" looks for the words "--list"
        // and does not list.
        words = next;
    } else {
        error = std::string(name) + " needs words";
        return false;
    }
    // They stand in the find line as if typed, and only printable
    // characters can be typed there.
    if (text::Visible(words) != words) {
        error = std::string(name) + " takes printable text";
        return false;
    }
    return true;
}

// Takes one option into a; usedNext tells that its value was next. False
// with a.error set on a usage error; HELP and VERSION end the reading.
bool Take(t_arguments& a, const t_option& option, const std::string& arg, bool joined, const std::string& value,
          const char* next, bool& usedNext)
{
    // Cleared first so that each early return leaves it false; only FILTER and CONNECT can set it.
    usedNext = false;
    switch (option.option) {
    case t_option::END:
        break;
    case t_option::HELP:
        a.outcome = t_arguments::HELP;
        break;
    case t_option::VERSION:
        a.outcome = t_arguments::VERSION;
        break;
    case t_option::SSH_CONFIG:
        a.sshConfig = true;
        // Empty without "=FILE", so a plain --ssh-config after --ssh-config=FILE drops the earlier
        // FILE again.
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
    case t_option::REUSE:
        // The value is checked before anything is stored, so a refused --reuse leaves reuse and
        // keepMasters as they were.
        if (joined && value != "keep") {
            a.outcome = t_arguments::USAGE;
            a.error = "--reuse takes only =keep";
            return false;
        }
        a.reuse = true;
        // The only joined value that gets this far is "keep"; a later plain --reuse therefore
        // turns keeping off again.
        a.keepMasters = joined;
        break;
    case t_option::NO_CONFIG:
        a.config = false;
        break;
    case t_option::JSON:
        a.json = true;
        break;
    case t_option::ALL:
        a.all = true;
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
            return false;
        }
        break;
    case t_option::FILTER:
    case t_option::CONNECT: {
        const bool connect = option.option == t_option::CONNECT;
        // The name as the user typed it, for the error text: "-c=db" gives "-c" and "--connect=db"
        // gives "--connect". Without "=" find returns npos and substr takes the whole argument.
        const std::string name = connect ? arg.substr(0, arg.find('=')) : "--filter";
        std::string words;
        if (!TakeWords(name.c_str(), joined, value, next, words, a.error)) {
            a.outcome = t_arguments::USAGE;
            return false;
        }
        usedNext = !joined;
        if (connect) {
            a.connecting = true;
            // Assigned, not appended, so a second --connect replaces the words of the first, as a
            // second --filter does.
            a.connect = words;
        } else {
            a.filtering = true;
            a.filter = words;
        }
        break;
    }
    }
    return true;
}

// What the command line alone may ask for: an options file that held one
// of these would stop every start from opening the menu.
bool CommandLineOnly(t_option::Option option)
{
    switch (option) {
    case t_option::END:
    case t_option::HELP:
    case t_option::VERSION:
    case t_option::LIST:
    case t_option::CHECK:
    case t_option::JSON:
    case t_option::CONNECT:
    case t_option::NO_CONFIG:
        return true;
    // Whatever is not named above is accepted in an options file, so a new option that replaces
    // the menu or ends the program needs its own case.
    default:
        return false;
    }
}

} // namespace

t_arguments Parse(int argc, const char* const* argv, const t_arguments& from)
{
    // Settings carry over from the given arguments, but paths come from this command line alone.
    t_arguments a = from;
    a.paths.clear();
    a.files.clear();
    // Options may stand before, between and after the paths, as with the
    // GNU tools: "hosts --recent" is not a user host file named --recent.
    // After -- everything is a path.
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An empty argument counts as a path, since "" is how the user says there is no user host
        // file. A lone "-" does not: it goes to Match, which knows no such option.
        if (!options || arg.empty() || arg[0] != '-') {
            // paths stops at the three the menu can use, host file, user host file and help file,
            // while files below keeps every one for --check.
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
        if (option->option == t_option::END) {
            options = false;
            continue;
        }
        bool usedNext = false;
        if (!Take(a, *option, arg, joined, value, i + 1 < argc ? argv[i + 1] : nullptr, usedNext))
            return a;
        // HELP or VERSION ends the reading at once, so "--help --bogus" shows the help, while
        // "--bogus --help" is a usage error. Neither reaches the checks of combinations at the
        // end.
        if (a.outcome != t_arguments::RUN)
            return a;
        // Steps over the argument Take used as words, so that it is not read again as a path or an
        // option.
        if (usedNext)
            ++i;
        // "-c db prim": the plain arguments after --connect's are more of
        // its words, up to the next option or --; paths go before it or
        // after --.
        if (option->option == t_option::CONNECT) {
            // With "-c db prim --recent", i already stands on "db"; the loop adds "prim", making
            // "db prim", and stops before "--recent", which the outer loop then reads. An empty
            // argument stops it too and becomes a path. Unlike the first word, these later ones
            // cannot begin with a dash.
            for (; i + 1 < argc && argv[i + 1][0] != '-' && argv[i + 1][0] != '\0'; ++i) {
                std::string more;
                if (!TakeWords(arg.substr(0, arg.find('=')).c_str(), false, "", argv[i + 1], more, a.error)) {
                    a.outcome = t_arguments::USAGE;
                    return a;
                }
                a.connect += " " + more;
            }
        }
    }
    // Only the first failing test is reported. The tests also see settings that came in with from,
    // not just those of this command line.
    if (a.check && a.list) {
        a.outcome = t_arguments::USAGE;
        a.error = "--check and --list do not go together";
    } else if (a.check && a.files.empty()) {
        a.outcome = t_arguments::USAGE;
        a.error = "--check needs a host file";
    } else if (a.json && !a.list) {
        a.outcome = t_arguments::USAGE;
        a.error = "--json goes with --list";
    } else if (a.connecting && a.list) {
        a.outcome = t_arguments::USAGE;
        a.error = "--connect and --list do not go together";
    }
    return a;
}

// Changes a in place, line by line; when a line is refused, the options of the lines before it
// stay set. The name serves only the error messages, which begin with it and the line number.
void ParseOptionsFile(const std::string& text, const std::string& name, t_arguments& a)
{
    std::size_t number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t lf = text.find('\n', at);
        if (lf == std::string::npos)
            lf = text.size();
        std::string line = text.substr(at, lf - at);
        at = lf + 1;
        // Counted before blank and comment lines are skipped, so the number in a message is the
        // one an editor shows.
        ++number;
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        // Trimming both ends also removes the carriage return of a CRLF line. What remains begins
        // and ends with a non-blank, so word below is never empty and some text always follows a
        // gap.
        line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        const std::string where = text::Visible(name) + ":" + std::to_string(number) + ": ";
        // The option, and for one that needs a value, what follows "=" or
        // blanks: "--filter=web prod" and "--filter web prod" alike.
        const std::size_t gap = line.find_first_of(" \t");
        const std::size_t equals = line.find('=');
        // An "=" joins a value only when it comes before the first blank. "--filter=web prod" has
        // it at 8 and the blank at 12, so the whole line is the word; "--filter web=prod" has the
        // blank first, so "web=prod" becomes rest. With no blank, gap is npos and any "=" comes
        // before it.
        const bool joinedLine = equals != std::string::npos && equals < gap;
        const std::string word = joinedLine ? line : line.substr(0, gap);
        std::string rest;
        if (!joinedLine && gap != std::string::npos)
            rest = line.substr(line.find_first_not_of(" \t", gap));
        bool joined = false;
        std::string value;
        const t_option* option = word[0] == '-' ? Match(word, joined, value) : nullptr;
        // Text after a blank is allowed only for an option that requires a value: "--color never"
        // is refused here, while "--color=never" is taken.
        if (!option || (!rest.empty() && (joined || option->value != t_option::REQUIRED))) {
            a.outcome = t_arguments::USAGE;
            a.error = where + "not an option: " + text::Visible(line);
            return;
        }
        // Tested before Take, so a refused option changes no setting, and HELP or VERSION can
        // never become the outcome through an options file.
        if (CommandLineOnly(option->option)) {
            a.outcome = t_arguments::USAGE;
            a.error = where + word.substr(0, word.find('=')) + " belongs on the command line, not in the options file";
            return;
        }
        bool usedNext = false;
        // A missing value is passed as nullptr so that a bare "--filter" gets the "needs words"
        // error. usedNext needs no look afterwards, as rest is all that was left of the line.
        if (!Take(a, *option, word, joined, value, rest.empty() ? nullptr : rest.c_str(), usedNext)) {
            // Take has already set the outcome to USAGE; only the place is put in front of its
            // message.
            a.error = where + a.error;
            return;
        }
    }
}

} // namespace arguments
