#ifndef HELPFILE_H
#define HELPFILE_H

#include <cstddef>
#include <string>
#include <vector>

// The lines of a help file, ready to be shown one per menu entry. Free of
// curses, so that the rules are tested without a terminal.
namespace helpfile {

constexpr std::size_t MAX_LINES = 10000;
constexpr int TAB_STOP = 8;

// Appends the file's lines to lines; false when it cannot be opened.
bool Read(const char* path, std::vector<std::string>& lines);

// One line without its newline, as it is shown: a CR at its end dropped,
// tabs expanded to the next stop by columns, other control characters as
// stand-ins, cut to linereader::MAX_LINE bytes.
std::string Clean(const char* line, std::size_t len);

} // namespace helpfile

#endif
