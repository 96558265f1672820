#include "sshconfig/walker.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pattern.h"
#include "simd.h"
#include "text.h"

namespace sshconfig {

namespace {

// What the client skips around a keyword and strips at the end of a line.
const char WHITESPACE[] = " \t\r\n";
const char TRAILING[] = " \t\r\n\f";

// Nearly every line has a keyword of the plain form: blanks, letters, then
// a blank, a '=' or the end. Such a line is taken here as Delimit would take
// it, without copying it; at is where its arguments start. False for any
// other form, which is then split in full.
// The line may be read LINE_PAD bytes past its end.
bool QuickKeyword(const char* line, std::size_t n, Key& key, std::size_t& at)
{
    std::size_t i = 0;
    while (i < n && (ClassOf(line[i]) & BLANK))
        ++i;
    if (i == n || line[i] == '#' || line[i] == '\0') {
        key = Key::OTHER; // empty, or a comment
        return true;
    }
    const std::size_t start = i;
    while (i < n && (ClassOf(line[i]) & LETTER))
        ++i;
    if (i == start || (i < n && !IsWhitespace(line[i]) && line[i] != '=' && line[i] != '\0'))
        return false;
    key = PaddedLookup(line + start, i - start);
    if (i < n && line[i] != '\0') {
        const bool equals = line[i] == '=';
        for (++i; i < n && IsWhitespace(line[i]);)
            ++i;
        if (!equals && i < n && line[i] == '=') {
            for (++i; i < n && IsWhitespace(line[i]);)
                ++i;
        }
    }
    at = i;
    return true;
}

// Takes the next word off *s as the client takes a keyword: up to a blank,
// a double quote or a '=', with one '=' among the blanks after it skipped.
// A keyword in double quotes may hold anything; nullptr when its quote
// does not close. *s becomes nullptr when no separator was found.
char* Delimit(char** s)
{
    if (!*s)
        return nullptr;
    char* const old = *s;
    *s = std::strpbrk(*s, " \t\r\n\"=");
    if (!*s)
        return old;
    if (**s == '"') {
        std::memmove(*s, *s + 1, std::strlen(*s)); // the NUL too
        *s = std::strchr(*s, '"');
        if (!*s)
            return nullptr;
        **s = '\0';
        *s += std::strspn(*s + 1, WHITESPACE) + 1;
        return old;
    }
    const bool equals = **s == '=';
    **s = '\0';
    *s += std::strspn(*s + 1, WHITESPACE) + 1;
    if (**s == '=' && !equals)
        *s += std::strspn(*s + 1, WHITESPACE) + 1;
    return old;
}

// The bytes that may end, quote or escape an argument.
bool IsSplitByte(char c)
{
    return ClassOf(c) & (SEPARATOR | ODD);
}

// Where the first byte from i on that may end, quote or escape an argument
// stands in the n bytes at s, or n; sixteen at a time where they can be,
// past n too when padded says that s may be read LINE_PAD bytes past it.
inline std::size_t WordEnd(const char* s, std::size_t i, std::size_t n, bool padded)
{
#if GW_SIMD
    for (; i + 16 <= n || (padded && i < n); i += 16) {
        unsigned mask = simd::AnyOf<' ', '\t', '"', '\'', '\\'>(s + i);
        if (n - i < 16)
            mask |= 1u << (n - i); // the end
        if (mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#else
    (void)padded;
#endif
    while (i < n && !IsSplitByte(s[i]))
        ++i;
    return i;
}

} // namespace

bool Walker::ReadFile(const char* path, const t_file& file, int depth, int top)
{
    if (depth > MAX_DEPTH || stopped || files >= MAX_FILES)
        return true;
    ++files;
    // The client reads lines of any length, so all of each line is kept. A
    // top file may be a FIFO, but an Include of anything that is not a
    // regular file is skipped, so that none holds the pass. What matters of
    // a line is copied, so a chunk at a time is read: a file of many hosts
    // costs no more memory than that.
    t_place place{&file, path, depth, top, top, 0, NO_PATH};
    struct stat st;
    if (stat(path, &st) == 0 && S_ISREG(st.st_mode))
        Opened(static_cast<std::size_t>(st.st_size));
    const bool opened = linereader::ReadLines(
        path, pass, depth == 0 ? linereader::Accept::ANY : linereader::Accept::REGULAR,
        [this, &place](const char* data, std::size_t size, bool nul) { return Lines(place, data, size, nul); });
    // Included files share the bytes, so that no nesting reads more; once
    // they are spent, or a stop came, nothing more is read.
    if (pass.stopped || pass.bytes == 0)
        stopped = true;
    return opened;
}

// The lines of one piece that ReadLines hands on, each with its LF but for
// the last one of a file without it.
bool Walker::Lines(t_place& place, const char* data, std::size_t size, bool nul)
{
    const char* p = data;
    const char* const end = data + size;
    while (p < end) {
        if (!nul) {
            if (const std::size_t taken = PlainLine(place, p, static_cast<std::size_t>(end - p))) {
                p += taken;
                ++place.line;
                if (stopped)
                    return false;
                continue;
            }
        }
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* const after = lf ? lf : end;
        std::size_t n = static_cast<std::size_t>(after - p);
        // The client sees a line up to a NUL byte.
        if (nul) {
            if (const void* at = std::memchr(p, '\0', n))
                n = static_cast<std::size_t>(static_cast<const char*>(at) - p);
        }
        const bool going = TakeLine(place, p, n);
        ++place.line;
        if (!going || !lf)
            return going;
        p = lf + 1;
    }
    return true;
}

// Most lines are blank or a keyword and one plain word: blanks, letters,
// blanks, then bytes that are no blank, quote, backslash or control
// character, and blanks and an LF (a CR before it too) to end them. Such a
// line is taken here as TakeLine would take it, sixteen bytes at a time;
// the bytes it took, its LF with them, or 0 for a line that TakeLine is to
// take. left bytes are there, which may be read LINE_PAD bytes past them.
std::size_t Walker::PlainLine(t_place& place, const char* line, std::size_t left)
{
#if GW_SIMD
    // The indent, the keyword and the blanks after it: blanks and letters
    // of the first sixteen bytes, and of sixteen more where they go on.
    std::uint32_t blank = 0, letter = 0;
    const auto look = [&](unsigned at) {
        blank |= static_cast<std::uint32_t>(simd::AnyOf<' ', '\t'>(line + at)) << at;
        letter |= static_cast<std::uint32_t>(simd::Letters(line + at)) << at;
    };
    look(0);
    const auto clearFrom = [](std::uint32_t bits, unsigned from) {
        return from + static_cast<unsigned>(__builtin_ctzll(~static_cast<std::uint64_t>(bits >> from)));
    };
    const unsigned first = clearFrom(blank, 0);
    if (first >= 16 || first >= left)
        return 0;
    if (line[first] == '\n')
        return first + 1; // a blank line
    if (!(letter >> first & 1))
        return 0;
    unsigned keyword = clearFrom(letter, first);
    if (keyword >= 16) {
        look(16);
        keyword = clearFrom(letter, first);
    }
    if (keyword >= 32 || keyword >= left || !(blank >> keyword & 1))
        return 0;
    // A keyword that nothing here takes: what follows it does not matter.
    const Key key = PaddedLookup(line + first, keyword - first);
    if (key == Key::OTHER || !Wants(key)) {
        for (std::size_t i = keyword; i < left; i += 16) {
            unsigned lf = simd::AnyOf<'\n'>(line + i);
            if (left - i < 16)
                lf &= (1u << (left - i)) - 1;
            if (lf != 0)
                return i + static_cast<unsigned>(__builtin_ctz(lf)) + 1;
        }
        return 0;
    }
    unsigned at = clearFrom(blank, keyword);
    if (at >= 16 && keyword < 16) {
        look(16);
        at = clearFrom(blank, keyword);
    }
    if (at >= 32 || at >= left)
        return 0;
    const std::size_t value = at;
    if (line[value] == '#' || line[value] == '=')
        return 0;
    // The word runs to the first blank, quote, backslash or control byte.
    std::size_t end = value;
    for (;; end += 16) {
        if (end >= left)
            return 0; // the last line of the file, without its LF
        const unsigned stop = simd::Controls(line + end) | simd::AnyOf<'"', '\'', ' ', '\\'>(line + end);
        if (stop != 0) {
            end += static_cast<unsigned>(__builtin_ctz(stop));
            break;
        }
    }
    if (end == value || end >= left)
        return 0;
    // Blanks after the word, and a CR before the LF; most lines have none.
    std::size_t eol = end;
    if (line[eol] != '\n') {
        while (eol < left && (line[eol] == ' ' || line[eol] == '\t'))
            ++eol;
        if (eol + 1 < left && line[eol] == '\r')
            ++eol;
        if (eol >= left || line[eol] != '\n')
            return 0;
    }
    padded = true;
    oneWord = true;
    Keyword(place, key, line + value, end - value);
    oneWord = false;
    return eol + 1;
#else
    (void)place;
    (void)line;
    (void)left;
    return 0;
#endif
}

// The n bytes of the line are those the client sees, up to a NUL byte;
// it may be read LINE_PAD bytes past them.
bool Walker::TakeLine(t_place& place, const char* line, std::size_t n)
{
    // Split afresh, also in a file that the Include of a plain line reads.
    oneWord = false;
    // A CR before the LF belongs to the line end, as in the host files.
    if (n > 0 && line[n - 1] == '\r')
        --n;
    // To the client a comment like any other.
    if (n >= 3 && line[0] == '#' && line[1] == '#' && line[2] == ' ') {
        Group(line + 3, n - 3);
        return true;
    }
    Key key = Key::OTHER;
    std::size_t at = 0;
    if (QuickKeyword(line, n, key, at)) {
        if (key == Key::OTHER)
            return true;
        // What the client sees, without the blanks at the end.
        std::size_t end = n;
        while (end > at && (ClassOf(line[end - 1]) & TAIL))
            --end;
        padded = true;
        Keyword(place, key, line + at, end - at);
        return !stopped;
    }
    // A copy to split in place; its room stays for the next such line.
    scratch.assign(line, n);
    padded = false;
    Line(place, &scratch[0]);
    return !stopped;
}

// The client's own split, for the lines QuickKeyword leaves: a quoted
// keyword or a leading '='.
void Walker::Line(t_place& place, char* line)
{
    std::size_t len = std::strlen(line);
    if (len == 0)
        return;
    for (--len; len > 0 && std::strchr(TRAILING, line[len]); --len)
        line[len] = '\0';
    char* rest = line;
    const char* keyword = Delimit(&rest);
    if (keyword && !*keyword)
        keyword = Delimit(&rest);
    if (!keyword)
        return;
    if (!*keyword || *keyword == '#')
        return;
    const Key key = Lookup(keyword);
    if (key == Key::OTHER)
        return;
    if (rest)
        rest += std::strspn(rest, WHITESPACE);
    Keyword(place, key, rest, rest ? std::strlen(rest) : 0);
}

void Walker::Keyword(t_place& place, Key key, const char* rest, std::size_t n)
{
    switch (key) {
    case Key::HOST:
        place.current = NEVER;
        if (n > 0 && Split(rest, n))
            HostLine(place);
        break;
    case Key::MATCH:
        place.current = NEVER;
        ++matchLines;
        if (n == 0 || !Split(rest, n))
            words.clear();
        MatchLine(place);
        break;
    case Key::INCLUDE:
        if (n > 0 && Split(rest, n))
            Include(place);
        break;
    case Key::OTHER:
        break;
    default:
        if (place.current != NEVER)
            Setting(place, key, rest, n);
        break;
    }
}

void Walker::Include(const t_place& place)
{
    if (place.depth >= MAX_DEPTH)
        return;
    const t_file& file = *place.file;
    // The included files' lines need words, so these are copied first.
    const std::vector<std::string> arguments(words.begin(), words.end());
    for (const std::string& arg : arguments) {
        if (arg.empty() || (arg[0] == '~' && !file.user))
            continue;
        const std::string pattern =
            arg[0] == '/' || arg[0] == '~' ? arg : file.includeDir + "/" + arg;
        // In byte order, as the client's own glob sorts, whatever the
        // locale; within the pass's bounds, so that no pattern runs for ever.
        const pattern::t_expanded found = pattern::Expand(pattern, pass);
        if (!found.cut.empty() && cut.empty())
            cut = "Include " + text::Visible(pattern) + " cut short, " + found.cut + ": the rest left out";
        if (pass.stopped)
            stopped = true;
        for (const std::string& path : found.paths)
            ReadFile(path.c_str(), file, place.depth + 1, place.current);
    }
}

bool Walker::FirstOfWords(const char* s, std::size_t n, std::string_view& word)
{
    std::size_t i = 0;
    while (i < n && (ClassOf(s[i]) & SEPARATOR))
        ++i;
    if (i < n && s[i] != '#' && !(ClassOf(s[i]) & ODD)) {
        const std::size_t end = WordEnd(s, i, n, padded);
        if (end == n) {
            word = std::string_view(s + i, n - i);
            return true;
        }
    }
    if (!Split(s, n) || words.empty())
        return false;
    word = words[0];
    return true;
}

// Splits arguments as the client does: blanks separate them, quotes group
// them, a backslash escapes a quote, itself or (unquoted) a blank, and a #
// that begins one ends the line. False when a quote does not close.
bool Walker::Split(const char* s, std::size_t n)
{
    words.clear();
    wordsPadded = false;
    if (oneWord) {
        words.emplace_back(s, n);
        return true;
    }
    // Most lines hold no quote and no backslash: then blanks alone separate
    // the words, and each is a run of the line's own bytes.
    bool plain = true;
    for (std::size_t i = 0; i < n && plain;) {
        if (ClassOf(s[i]) & SEPARATOR) {
            ++i;
            continue;
        }
        if (s[i] == '#')
            break;
        const std::size_t end = WordEnd(s, i, n, padded);
        plain = end == n || !(ClassOf(s[end]) & ODD);
        words.emplace_back(s + i, end - i);
        i = end;
    }
    if (plain) {
        wordsPadded = padded;
        return true;
    }
    words.clear();
    std::size_t argc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (s[i] == ' ' || s[i] == '\t')
            continue;
        if (s[i] == '#')
            break;
        if (argc == args.size())
            args.emplace_back();
        std::string& arg = args[argc++];
        arg.clear();
        char quote = 0;
        for (; i < n; ++i) {
            // Bytes that mean nothing here are taken as one run.
            std::size_t plain = i;
            while (plain < n && !IsSplitByte(s[plain]))
                ++plain;
            if (plain > i) {
                arg.append(s + i, plain - i);
                i = plain;
                if (i == n)
                    break;
            }
            const char c = s[i];
            const char next = i + 1 < n ? s[i + 1] : '\0';
            if (c == '\\' && (next == '\'' || next == '"' || next == '\\' ||
                              (quote == 0 && next == ' '))) {
                arg += next;
                ++i;
            } else if (quote == 0 && (c == ' ' || c == '\t')) {
                break;
            } else if (quote == 0 && (c == '"' || c == '\'')) {
                quote = c;
            } else if (quote != 0 && c == quote) {
                quote = 0;
            } else {
                arg += c;
            }
        }
        if (i == n) {
            if (quote != 0)
                return false;
            break;
        }
    }
    // The words stand in args, which no longer grows.
    for (std::size_t i = 0; i < argc; ++i)
        words.emplace_back(args[i]);
    return true;
}

} // namespace sshconfig
