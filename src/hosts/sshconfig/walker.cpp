#include "sshconfig/walker.h"

#include "sshconfig/lister.h"
#include "sshconfig/resolver.h"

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

} // namespace

template <class Steps>
bool Walker<Steps>::ReadFile(const char* path, const t_file& file, int depth, int top)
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
        steps.Opened(static_cast<std::size_t>(st.st_size));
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
template <class Steps>
bool Walker<Steps>::Lines(t_place& place, const char* data, std::size_t size, bool nul)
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
template <class Steps>
std::size_t Walker<Steps>::PlainLine(t_place& place, const char* line, std::size_t left)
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
    words.From(true, true);
    Keyword(place, key, line + value, end - value);
    words.From(true, false);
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
template <class Steps>
bool Walker<Steps>::TakeLine(t_place& place, const char* line, std::size_t n)
{
    // Split afresh, also in a file that the Include of a plain line reads.
    words.From(true, false);
    // A CR before the LF belongs to the line end, as in the host files.
    if (n > 0 && line[n - 1] == '\r')
        --n;
    // To the client a comment like any other.
    if (n >= 3 && line[0] == '#' && line[1] == '#' && line[2] == ' ') {
        steps.Group(line + 3, n - 3);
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
        words.From(true, false);
        Keyword(place, key, line + at, end - at);
        return !stopped;
    }
    // A copy to split in place; its room stays for the next such line.
    scratch.assign(line, n);
    words.From(false, false);
    Line(place, &scratch[0]);
    return !stopped;
}

// The client's own split, for the lines QuickKeyword leaves: a quoted
// keyword or a leading '='.
template <class Steps>
void Walker<Steps>::Line(t_place& place, char* line)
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

template <class Steps>
void Walker<Steps>::Keyword(t_place& place, Key key, const char* rest, std::size_t n)
{
    switch (key) {
    case Key::HOST:
        place.current = NEVER;
        if (n > 0 && words.Split(rest, n))
            steps.HostLine(place, words);
        break;
    case Key::MATCH:
        place.current = NEVER;
        ++matchLines;
        if (n == 0 || !words.Split(rest, n))
            words.Clear();
        steps.MatchLine(place, words);
        break;
    case Key::INCLUDE:
        if (n > 0 && words.Split(rest, n))
            Include(place);
        break;
    case Key::OTHER:
        break;
    default:
        if (place.current != NEVER)
            steps.Setting(place, key, rest, n, words);
        break;
    }
}

template <class Steps>
void Walker<Steps>::Include(const t_place& place)
{
    if (place.depth >= MAX_DEPTH)
        return;
    const t_file& file = *place.file;
    // The included files' lines need words, so these are copied first.
    const std::vector<std::string> arguments(words.List().begin(), words.List().end());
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

// Made here once for each reader.
template class Walker<Lister>;
template class Walker<Resolver>;

} // namespace sshconfig
