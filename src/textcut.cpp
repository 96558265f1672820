#include "textcut.h"

std::size_t CutLength(const char* s, std::size_t len, std::size_t max)
{
    if (len <= max)
        return len;
    const auto byte = [s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // A cut before a byte that continues a sequence moves back to its start.
    std::size_t cut = max;
    while (cut > 0 && (byte(cut) & 0xC0) == 0x80 && max - cut < 3)
        --cut;
    if ((byte(cut) & 0xC0) == 0x80)
        return max; // not UTF-8 after all: plain bytes
    return cut;
}
