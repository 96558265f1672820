#include "linereader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

bool LineReader::Read(const char* path, std::size_t maxBytes, std::size_t keep, const Take& take)
{
    FILE* in = path ? std::fopen(path, "rb") : nullptr;
    if (!in)
        return false;
    std::vector<char> line(keep);
    std::size_t length = 0; // of the current line so far
    std::size_t total = 0;  // bytes read from the file
    char chunk[1 << 16];
    bool going = true;
    bool complete = false;  // read to its end, not cut by the limit or an error
    while (going) {
        const std::size_t want = std::min(sizeof chunk, maxBytes - total);
        if (want == 0)
            break;
        const std::size_t got = std::fread(chunk, 1, want, in);
        total += got;
        const char* p = chunk;
        const char* const end = chunk + got;
        while (going && p < end) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
            const std::size_t n = (lf ? lf : end) - p;
            if (length < keep)
                std::memcpy(line.data() + length, p, std::min(n, keep - length));
            length += n;
            if (!lf)
                break;
            going = take(line.data(), std::min(length, keep), length);
            length = 0;
            p = lf + 1;
        }
        if (got < want) {
            complete = !std::ferror(in);
            break;
        }
    }
    if (going && complete && length > 0)
        take(line.data(), std::min(length, keep), length);
    std::fclose(in);
    return true;
}
