#include "text.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace text {

void AppendWords(std::vector<std::string>& out, std::string_view field)
{
    std::size_t pos = 0;
    while (true) {
        pos = field.find_first_not_of(" \t", pos);
        if (pos == std::string_view::npos)
            return;
        std::size_t end = field.find_first_of(" \t", pos);
        if (end == std::string_view::npos)
            end = field.size();
        out.emplace_back(field.substr(pos, end - pos));
        pos = end;
    }
}

namespace {

// The format characters of Unicode (bidi controls, zero-width ones, the
// byte order mark, tags and the like), and the line and paragraph
// separators: the locale calls them printable, but they show nothing of
// their own, or turn what follows around, so text from a file could look
// like other text. They stand in as unprintable.
bool Invisible(wchar_t wc)
{
    static const struct {
        std::uint32_t first, last;
    } kRanges[] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    const std::uint32_t c = static_cast<std::uint32_t>(wc);
    for (const auto& r : kRanges) {
        if (c < r.first)
            return false;
        if (c <= r.last)
            return true;
    }
    return false;
}

} // namespace

t_char Next(std::string_view s)
{
    const unsigned char first = static_cast<unsigned char>(s[0]);
    // Most text is ASCII, which every locale reads alike.
    if (first < 0x80) {
        const bool printable = first >= 0x20 && first != 0x7F;
        return {1, 1, printable};
    }
    std::mbstate_t state{};
    wchar_t wc;
    const std::size_t n = std::mbrtowc(&wc, s.data(), s.size(), &state);
    if (n == 0 || n > s.size()) // invalid, cut short, or a NUL
        return {1, 1, false};
    const int width = std::iswprint(static_cast<wint_t>(wc)) && !Invisible(wc) ? wcwidth(wc) : -1;
    if (width < 0)
        return {n, 1, false};
    return {n, width, true};
}

std::string Visible(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    AppendVisible(out, s);
    return out;
}

bool PlainAscii(std::string_view s)
{
    // Sixteen bytes at a time: moved down by 0x20, a printable byte is below
    // 0x5F and any other at or above it.
    typedef unsigned char t_bytes __attribute__((vector_size(16)));
    const t_bytes low = {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
                         0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    const t_bytes top = {0x5E, 0x5E, 0x5E, 0x5E, 0x5E, 0x5E, 0x5E, 0x5E,
                         0x5E, 0x5E, 0x5E, 0x5E, 0x5E, 0x5E, 0x5E, 0x5E};
    const auto outside = [&](std::size_t at) {
        t_bytes v;
        std::memcpy(&v, s.data() + at, 16);
        const t_bytes out = (v - low) > top;
        std::uint64_t halves[2];
        std::memcpy(halves, &out, 16);
        return (halves[0] | halves[1]) != 0;
    };
    if (s.size() < 8) {
        for (const char c : s) {
            if (static_cast<unsigned char>(c - 0x20) >= 0x5F)
                return false;
        }
        return true;
    }
    if (s.size() < 16) {
        // Two words of eight bytes, overlapping: a byte is outside when its
        // top bit is set, when it is below a blank, or when it is DEL. A
        // borrow or a carry between bytes only follows a byte that is
        // outside anyway.
        constexpr std::uint64_t TOP = 0x8080808080808080ull;
        constexpr std::uint64_t BLANKS = 0x2020202020202020ull;
        constexpr std::uint64_t ONES = 0x0101010101010101ull;
        std::uint64_t first, last;
        std::memcpy(&first, s.data(), 8);
        std::memcpy(&last, s.data() + s.size() - 8, 8);
        const auto bad = [](std::uint64_t w) { return (w | ((w - BLANKS) & ~w) | (w + ONES)) & TOP; };
        return (bad(first) | bad(last)) == 0;
    }
    // The last block overlaps the one before it rather than leave a tail.
    for (std::size_t i = 0; i + 16 < s.size(); i += 16) {
        if (outside(i))
            return false;
    }
    return !outside(s.size() - 16);
}

void AppendVisible(std::string& out, std::string_view s)
{
    if (PlainAscii(s)) {
        out.append(s);
        return;
    }
    std::size_t pos = 0;
    while (pos < s.size()) {
        // Runs of printable ASCII are copied as they are.
        std::size_t run = pos;
        while (run < s.size()) {
            const unsigned char c = static_cast<unsigned char>(s[run]);
            if (c < 0x20 || c >= 0x7F)
                break;
            ++run;
        }
        out.append(s, pos, run - pos);
        pos = run;
        if (pos == s.size())
            break;
        const t_char c = Next(s.substr(pos));
        if (c.printable)
            out.append(s, pos, c.length);
        else
            out += s[pos] == '\t' ? ' ' : '?';
        pos += c.length;
    }
}

int Width(std::string_view s)
{
    int columns = 0;
    for (std::size_t pos = 0; pos < s.size();) {
        const t_char c = Next(s.substr(pos));
        columns += c.width;
        pos += c.length;
    }
    return columns;
}

std::size_t FitColumns(std::string_view s, int columns)
{
    std::size_t pos = 0;
    while (pos < s.size()) {
        const t_char c = Next(s.substr(pos));
        if (c.width > columns)
            break;
        columns -= c.width;
        pos += c.length;
    }
    return pos;
}

std::size_t TailColumns(std::string_view s, int columns)
{
    std::vector<std::size_t> starts;
    std::vector<int> widths;
    for (std::size_t pos = 0; pos < s.size();) {
        const t_char c = Next(s.substr(pos));
        starts.push_back(pos);
        widths.push_back(c.width);
        pos += c.length;
    }
    // The end begins on a character that takes a column, never on an
    // accent that belongs to the character before it.
    std::size_t begin = s.size();
    for (std::size_t i = starts.size(); i-- > 0;) {
        if (widths[i] > columns)
            return begin;
        columns -= widths[i];
        if (widths[i] > 0)
            begin = starts[i];
    }
    return 0;
}

std::size_t CutBytes(std::string_view s, std::size_t max)
{
    if (s.size() <= max)
        return s.size();
    std::size_t pos = 0;
    while (pos < max) {
        const std::size_t next = pos + Next(s.substr(pos)).length;
        if (next > max)
            break;
        pos = next;
    }
    return pos;
}

std::size_t LastChar(std::string_view s)
{
    std::size_t last = 0;
    for (std::size_t pos = 0; pos < s.size(); pos += Next(s.substr(pos)).length)
        last = pos;
    return last;
}

} // namespace text
