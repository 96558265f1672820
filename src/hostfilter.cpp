/*
 * Tests whether a menu line holds every word of a search text. The constructor splits the text
 * into lowered words and merges their masks into need. Matches lowers a line itself, while both
 * forms of MatchesLowered expect one already lowered, as AppendLowered does it. A text without
 * words matches every line.
 */
#include "hostfilter.h"

#include <cstring>

#include "text.h"

HostFilter::HostFilter(const std::string& text) : need(0)
{
    std::size_t pos = 0;
    while ((pos = text.find_first_not_of(' ', pos)) != std::string::npos) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string word;
        AppendLowered(word, std::string_view(text).substr(pos, end - pos));
        need |= Mask(word);
        words.push_back(std::move(word));
        pos = end;
    }
}

void HostFilter::AppendLowered(std::string& out, std::string_view line)
{
    const std::size_t at = out.size();
    out.append(line);
    char* p = &out[at];
    std::size_t n = line.size();
    // Sixteen bytes at a time: every byte from A to Z gets 0x20 more.
    typedef unsigned char t_bytes __attribute__((vector_size(16)));
    for (; n >= 16; n -= 16, p += 16) {
        t_bytes v;
        std::memcpy(&v, p, 16);
        // The subtraction wraps below 'A', so one comparison tests both ends: 'C' gives 2 and is
        // taken, '@' gives 255 and is not.
        const t_bytes upper = (t_bytes)((v - (unsigned char)'A') < (unsigned char)26);
        v += upper & (unsigned char)0x20;
        std::memcpy(p, &v, 16);
    }
    for (; n > 0; --n, ++p)
        *p = text::LowerAscii(*p);
}

bool HostFilter::Matches(const char* line) const
{
    std::string lowered;
    AppendLowered(lowered, line);
    return MatchesLowered(lowered);
}

std::uint64_t HostFilter::Mask(std::string_view text)
{
    std::uint64_t mask = 0;
    // Bytes 64 apart share a bit: 'a' (97) and '!' (33) both set bit 33. A set bit proves nothing,
    // but a clear one proves the byte absent.
    for (const char c : text)
        mask |= std::uint64_t(1) << (static_cast<unsigned char>(c) & 63);
    return mask;
}

bool HostFilter::MatchesLowered(std::string_view lowered, std::uint64_t mask) const
{
    return (mask & need) == need && MatchesLowered(lowered);
}

bool HostFilter::MatchesLowered(std::string_view lowered) const
{
    for (const std::string& word : words) {
        if (!Contains(lowered, word))
            return false;
    }
    return true;
}

// A line is short and a word shorter: finding the word's first byte and
// comparing the rest there beats a general search.
bool HostFilter::Contains(std::string_view text, std::string_view word)
{
    if (word.size() > text.size())
        return false;
    const char* p = text.data();
    const char* const last = text.data() + (text.size() - word.size());
    while (p <= last) {
        // word[0] needs a word that is not empty, and the constructor stores no other. The + 1
        // makes last itself a possible start: 10 bytes and a word of 3 allow offsets 0 to 7.
        p = static_cast<const char*>(std::memchr(p, word[0], static_cast<std::size_t>(last - p) + 1));
        if (!p)
            return false;
        if (std::memcmp(p + 1, word.data() + 1, word.size() - 1) == 0)
            return true;
        ++p;
    }
    return false;
}
