/*
 * Turns a text file into lines fit for display. Read loads the file through linereader and hands
 * each line to Clean, which drops what the menu cannot show and expands tabs, and the results are
 * appended to the caller's vector.
 */
#include "helpfile.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "linereader.h"
#include "text.h"

namespace helpfile {

using linereader::MAX_LINE;

bool Read(const char* path, std::vector<std::string>& lines)
{
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    const linereader::t_read read = linereader::ReadAll(path, linereader::MAX_FILE_BYTES, data, size);
    if (!read.opened)
        return false;
    // Only so much of a line can be shown: what the tabs leave after
    // expanding to at most MAX_LINE bytes.
    linereader::ForEachLine(data.get(), size, read.complete, 2 * MAX_LINE,
                            [&lines](const char* line, std::size_t kept, std::size_t) {
                                // Entries already in lines on the call count towards the limit
                                // too.
                                if (lines.size() >= MAX_LINES)
                                    return false;
                                lines.push_back(Clean(line, kept));
                                return lines.size() < MAX_LINES;
                            });
    // True once the file was opened, even when the reading broke off early or the limit cut the
    // lines short.
    return true;
}

std::string Clean(const char* line, std::size_t len)
{
    if (len > 0 && line[len - 1] == '\r')
        --len;
    // The menu only shows text up to a NUL.
    if (const void* nul = std::memchr(line, '\0', len))
        len = static_cast<const char*>(nul) - line;
    const std::string_view in(line, len);
    std::string shown;
    shown.reserve(len);
    // Counts screen columns, not bytes, so that tabs line up after wide or multibyte characters: a
    // tab at column 3 adds 5 spaces, one at column 8 adds 8.
    int column = 0;
    for (std::size_t pos = 0; pos < in.size() && shown.size() <= MAX_LINE;) {
        const text::t_char c = text::Next(in.substr(pos));
        if (in[pos] == '\t') {
            do {
                shown += ' ';
            } while (++column % TAB_STOP != 0);
        } else {
            shown += text::Visible(in.substr(pos, c.length));
            column += c.width;
        }
        pos += c.length;
    }
    shown.resize(text::CutBytes(shown, MAX_LINE));
    return shown;
}

} // namespace helpfile
