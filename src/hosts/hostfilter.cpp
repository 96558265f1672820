#include "hostfilter.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "simd.h"
#include "text.h"

namespace {

constexpr unsigned kShared = 63;
constexpr char kOwnBits[] = " .-_@:/,+=#!%~()[]*?&$'\";<>";
static_assert(26 + 10 + sizeof kOwnBits - 1 == kShared, "every bit but the last has one byte");

constexpr std::array<unsigned char, 256> MakeBits()
{
    std::array<unsigned char, 256> bits{};
    for (auto& bit : bits)
        bit = kShared;
    for (int c = 0; c < 26; ++c) {
        bits['a' + c] = static_cast<unsigned char>(c);
        bits['A' + c] = static_cast<unsigned char>(c);
    }
    for (int c = 0; c < 10; ++c)
        bits['0' + c] = static_cast<unsigned char>(26 + c);
    for (unsigned i = 0; kOwnBits[i] != '\0'; ++i)
        bits[static_cast<unsigned char>(kOwnBits[i])] = static_cast<unsigned char>(36 + i);
    return bits;
}

constexpr std::array<unsigned char, 256> kBits = MakeBits();

} // namespace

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
    char* const p = &out[at];
    const std::size_t n = line.size();
    bool beyond = false; // a byte past ASCII
    if (n >= 16) {
        // Lowering twice changes nothing, so the last sixteen bytes stand
        // in for a shorter end.
        for (std::size_t i = 0; i + 16 < n; i += 16)
            beyond |= simd::Lower16(p + i);
        beyond |= simd::Lower16(p + n - 16);
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            beyond |= static_cast<unsigned char>(p[i]) >= 0x80;
            p[i] = text::LowerAscii(p[i]);
        }
    }
    if (beyond) {
        out.resize(at);
        AppendFolded(out, line);
    }
}

// A line with more than ASCII: its characters lowered by the locale, once,
// whatever their lengths become. ASCII is lowered as in every other line,
// whatever the locale says of it, and bytes that make no character stay.
void HostFilter::AppendFolded(std::string& out, std::string_view line)
{
    std::mbstate_t state{};
    for (std::size_t pos = 0; pos < line.size();) {
        const char c = line[pos];
        if (static_cast<unsigned char>(c) < 0x80) {
            out += text::LowerAscii(c);
            ++pos;
            continue;
        }
        wchar_t wc;
        const std::size_t n = std::mbrtowc(&wc, line.data() + pos, line.size() - pos, &state);
        if (n == 0 || n > line.size() - pos) { // invalid or cut short
            out += c;
            ++pos;
            state = std::mbstate_t{};
            continue;
        }
        char folded[MB_LEN_MAX];
        std::mbstate_t back{};
        const std::size_t m = std::wcrtomb(folded, static_cast<wchar_t>(std::towlower(static_cast<wint_t>(wc))), &back);
        if (m == static_cast<std::size_t>(-1))
            out.append(line, pos, n);
        else
            out.append(folded, m);
        pos += n;
    }
}

std::vector<std::pair<std::size_t, std::size_t>> HostFilter::Spans(std::string_view line) const
{
    // The line lowered a character at a time, each lowered byte knowing
    // the character of line it came from.
    std::string lowered;
    std::vector<std::size_t> from; // by lowered byte: where its character starts in line
    std::vector<std::size_t> to;   // and where it ends
    // ASCII keeps its length: a byte lowered is the byte it came from.
    const bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        AppendLowered(lowered, line);
    for (std::size_t pos = 0; !ascii && pos < line.size();) {
        std::size_t n = 1;
        if (static_cast<unsigned char>(line[pos]) >= 0x80) {
            std::mbstate_t state{};
            const std::size_t m = std::mbrtowc(nullptr, line.data() + pos, line.size() - pos, &state);
            if (m != 0 && m <= line.size() - pos)
                n = m;
        }
        AppendLowered(lowered, line.substr(pos, n));
        from.resize(lowered.size(), pos);
        to.resize(lowered.size(), pos + n);
        pos += n;
    }
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (const std::string& word : words) {
        if (word.empty())
            continue;
        for (std::size_t at = Find(lowered, word); at != std::string_view::npos; at = Find(lowered, word, at + 1))
            spans.emplace_back(ascii ? at : from[at], ascii ? at + word.size() : to[at + word.size() - 1]);
    }
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<std::size_t, std::size_t>> merged;
    for (const auto& span : spans) {
        if (!merged.empty() && span.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    }
    return merged;
}

bool HostFilter::Matches(const char* line) const
{
    std::string lowered;
    AppendLowered(lowered, line);
    for (const std::string& word : words) {
        if (Find(lowered, word) == std::string_view::npos)
            return false;
    }
    return true;
}

std::uint64_t HostFilter::Mask(std::string_view text)
{
    std::uint64_t mask = 0;
    for (const char c : text)
        mask |= std::uint64_t(1) << kBits[static_cast<unsigned char>(c)];
    return mask;
}

bool HostFilter::ByMask(std::string_view word)
{
    return word.size() == 1 && kBits[static_cast<unsigned char>(word[0])] != kShared;
}

std::size_t HostFilter::Find(std::string_view text, std::string_view word, std::size_t from)
{
    const std::size_t n = word.size();
    if (from > text.size() || n > text.size() - from)
        return std::string_view::npos;
    if (n == 0)
        return from;
    const char* const s = text.data();
    const char* p = s + from;
    const char* const last = s + (text.size() - n);
    while (p <= last) {
        p = static_cast<const char*>(std::memchr(p, word[0], static_cast<std::size_t>(last - p) + 1));
        if (!p)
            return std::string_view::npos;
        if (std::memcmp(p + 1, word.data() + 1, n - 1) == 0)
            return static_cast<std::size_t>(p - s);
        ++p;
    }
    return std::string_view::npos;
}

HostFilter::Finder::Finder(std::string_view word) : word(word), head{}, heads(0)
{
    const std::size_t n = std::min<std::size_t>(word.size(), sizeof head);
    std::memcpy(head, word.data(), n);
    heads = n == sizeof head ? 0xFFFFu : (1u << n) - 1;
}

std::size_t HostFilter::Finder::In(const char* text, std::size_t size, std::size_t from) const
{
#if GW_SIMD
    const std::size_t n = word.size();
    if (n >= 2 && from <= size && n <= size - from) {
        const std::size_t last = size - n; // the last place the word may start
        // Where both of the word's first bytes stand, sixteen places at
        // once; a place past the end of the text only ever reads the padding.
        for (std::size_t i = from; i <= last; i += 16) {
            for (unsigned both = simd::Pairs(text + i, word[0], word[1]); both != 0; both &= both - 1) {
                const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(both));
                if (at > last)
                    return std::string_view::npos;
                if (n == 2 || At(text + at, size - at))
                    return at;
            }
        }
        return std::string_view::npos;
    }
#endif
    return Find(std::string_view(text, size), word, from);
}

bool HostFilter::Finder::At(const char* text, std::size_t size) const
{
    const std::size_t n = word.size();
    if (n > size)
        return false;
#if GW_SIMD
    // The first sixteen bytes in one comparison: the padding may be read.
    if ((simd::Same(text, head) & heads) != heads)
        return false;
    return n <= sizeof head || std::memcmp(text + sizeof head, word.data() + sizeof head, n - sizeof head) == 0;
#else
    return std::memcmp(text, word.data(), n) == 0;
#endif
}
