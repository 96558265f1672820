#ifndef PATTERN_H
#define PATTERN_H

#include <cstddef>
#include <string>
#include <vector>

#include "linereader.h"

// Expands a file name pattern as the shell's glob does (*, ? and [...] in
// any part, a leading ~ or ~user, a backslash taking the next byte as it
// is, a leading dot matched only by a dot), one folder at a time, within
// the bounds of a pass: its deadline, its bytes (the names read take them
// off) and its stop; and it looks at no more than a number of files and
// folders. Free of curses.
namespace pattern {

// The most files and folders one expansion looks at.
constexpr std::size_t MAX_VISITS = 20000;

struct t_expanded {
    // The paths found, in byte order.
    std::vector<std::string> paths;
    // Why the expansion ended before it was done, in a few words; "" when
    // it was done.
    std::string cut;
};

t_expanded Expand(const std::string& pattern, linereader::t_pass& pass, std::size_t maxVisits = MAX_VISITS);

} // namespace pattern

#endif
