#ifndef HELPFILE_H
#define HELPFILE_H

#include <cstddef>
#include <string>
#include <vector>

// The lines of a help file, ready to be shown one per menu entry. Kept free
// of curses so that the rules are tested without a terminal.
class HelpFile {
public:
    static constexpr std::size_t MAX_LINE = 254;  // bytes a shown line keeps
    static constexpr std::size_t MAX_LINES = 10000;
    static constexpr std::size_t MAX_FILE_BYTES = 16u << 20;
    static constexpr int TAB_STOP = 8;

    // Appends the file's lines to lines; false when it cannot be opened.
    static bool Read(const char* path, std::vector<std::string>& lines);
    // One line without its newline, as it is shown: a CR at its end dropped,
    // tabs expanded, cut to MAX_LINE bytes.
    static std::string Clean(const char* line, std::size_t len);
};

#endif
