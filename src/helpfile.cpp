#include "helpfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "textcut.h"

bool HelpFile::Read(const char* path, std::vector<std::string>& lines)
{
    FILE* in = path ? std::fopen(path, "rb") : nullptr;
    if (!in)
        return false;
    std::string line;
    std::size_t total = 0;
    bool pending = false; // bytes after the last newline
    char chunk[1 << 16];
    while (lines.size() < MAX_LINES && total < MAX_FILE_BYTES) {
        std::size_t want = std::min(sizeof chunk, MAX_FILE_BYTES - total);
        std::size_t got = std::fread(chunk, 1, want, in);
        total += got;
        const char* p = chunk;
        const char* end = chunk + got;
        while (p < end && lines.size() < MAX_LINES) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
            const char* stop = nl ? nl : end;
            // Only so much of a line can be shown; the rest is skipped.
            if (line.size() < 2 * MAX_LINE)
                line.append(p, std::min<std::size_t>(stop - p, 2 * MAX_LINE - line.size()));
            pending = true;
            if (!nl)
                break;
            lines.push_back(Clean(line.data(), line.size()));
            line.clear();
            pending = false;
            p = nl + 1;
        }
        if (got < want)
            break;
    }
    if (pending && lines.size() < MAX_LINES)
        lines.push_back(Clean(line.data(), line.size()));
    std::fclose(in);
    return true;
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
