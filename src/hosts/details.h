#ifndef DETAILS_H
#define DETAILS_H

#include <string>
#include <string_view>
#include <vector>

class Config;

// What the details of a host say: where it comes from, the exact command
// that Enter runs, what the client configuration gives it, and why it is
// refused. Free of curses.
namespace details {

// word as a POSIX shell needs it to stand for itself: as it is when every
// byte is one that no shell takes for anything, else in single quotes.
std::string ShellQuote(std::string_view word);

// The command line that runs argv, each argument quoted.
std::string CommandLine(const std::vector<std::string>& argv);

// One line of the details: a label, and its value.
struct t_line {
    std::string label;
    std::string value;
};

// The details of host index of hosts, in the order shown, and after them
// the lines of the host files that were skipped.
std::vector<t_line> Of(const Config& hosts, int index);

// The skipped lines alone, each as FILE:LINE and why: for a list without
// a host to show.
std::vector<t_line> Skipped(const Config& hosts);

// The lines as shown in columns: the labels padded to one width, values
// that do not fit continued under their start, control characters as
// stand-ins.
std::vector<std::string> Layout(const std::vector<t_line>& lines, int columns);

} // namespace details

#endif
