#ifndef TEXTCUT_H
#define TEXTCUT_H

#include <cstddef>

// The length of the longest start of s (of len bytes) that holds at most max
// bytes and ends on a character boundary, so that a cut never leaves half of
// a UTF-8 sequence, which would make the whole text unprintable.
std::size_t CutLength(const char* s, std::size_t len, std::size_t max);

#endif
