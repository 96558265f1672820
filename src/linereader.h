#ifndef LINEREADER_H
#define LINEREADER_H

#include <cstddef>
#include <functional>

// Reads a file line by line, for the readers of host and help files.
class LineReader {
public:
    // Called with each line, its LF removed: the first `kept` bytes of it
    // (at most the keep given to Read) and its whole length. Returns false
    // to stop the reading.
    using Take = std::function<bool(const char* line, std::size_t kept, std::size_t length)>;

    // Reads at most maxBytes of the file at path; false when it cannot be
    // opened. The last line needs no LF, but a line cut off by the byte
    // limit or a read error is not passed on: it is not the whole line.
    static bool Read(const char* path, std::size_t maxBytes, std::size_t keep, const Take& take);
};

#endif
