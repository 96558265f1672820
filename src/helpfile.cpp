#include "helpfile.h"

#include <cstring>

#include "linereader.h"
#include "textcut.h"

bool HelpFile::Read(const char* path, std::vector<std::string>& lines)
{
    // Only so much of a line can be shown: what the tabs leave after
    // expanding to at most MAX_LINE bytes.
    return linereader::Read(path, MAX_FILE_BYTES, 2 * MAX_LINE,
                            [&lines](const char* line, std::size_t kept, std::size_t) {
                                if (lines.size() >= MAX_LINES)
                                    return false;
                                lines.push_back(Clean(line, kept));
                                return lines.size() < MAX_LINES;
                            });
}

std::string HelpFile::Clean(const char* line, std::size_t len)
{
    if (len > 0 && line[len - 1] == '\r')
        --len;
    // The menu only shows text up to a NUL.
    if (const void* nul = std::memchr(line, '\0', len))
        len = static_cast<const char*>(nul) - line;
    std::string shown;
    shown.reserve(len);
    int column = 0;
    for (std::size_t i = 0; i < len && shown.size() <= MAX_LINE; ++i) {
        const char c = line[i];
        if (c == '\t') {
            do {
                shown += ' ';
            } while (++column % TAB_STOP != 0);
            continue;
        }
        shown += c;
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++column;
    }
    shown.resize(CutLength(shown.data(), shown.size(), MAX_LINE));
    return shown;
}
