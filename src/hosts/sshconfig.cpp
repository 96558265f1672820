#include "sshconfig.h"

#include <arpa/inet.h>
#include <glob.h>
#include <sys/stat.h>
#include <netdb.h>
#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "linereader.h"
#include "simd.h"
#include "text.h"

namespace sshconfig {

namespace {

// The client stops at this include depth; its top file is depth 0.
constexpr int MAX_DEPTH = 16;
// A file that includes itself twice would be read 2^17 times before the
// depth ends it; this bounds the files of one read instead.
constexpr std::size_t MAX_FILES = 4096;

// What the client skips around a keyword and strips at the end of a line.
const char WHITESPACE[] = " \t\r\n";
const char TRAILING[] = " \t\r\n\f";

// The keywords that matter here; all others are skipped unsplit.
enum class Key {
    OTHER, HOST, MATCH, INCLUDE, HOSTNAME, USER, PORT, CANONICALIZE, PROXYJUMP, PROXYCOMMAND,
    IDENTITYFILE, FORWARDAGENT, LOCALFORWARD, REMOTEFORWARD, DYNAMICFORWARD, CLEARFORWARDINGS,
    CONTROLMASTER, CONTROLPATH, CONTROLPERSIST
};

// Sections that never apply: under Match, or after a Host line that
// matches nothing or could not be read.
constexpr int NEVER = -1;
// Settings before any Host line of a top file apply to every alias.
constexpr int EVERY = 0;

// What a byte is to the reader, as bits; every line goes through these,
// so each question is one look.
enum : unsigned char {
    BLANK = 1,       // what the client skips around a keyword: blank, tab, CR, LF
    LETTER = 2,      // of a keyword
    ODD = 4,         // a quote or a backslash, which the plain split cannot take
    SEPARATOR = 8,   // between arguments: blank and tab only
    UNLISTABLE = 16, // never in a pattern that names one host
    WILD = 32,       // a wildcard of a pattern
    TAIL = 64,       // stripped at the end of a line: BLANK and a form feed
};

constexpr std::array<unsigned char, 256> Classes()
{
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        unsigned char k = 0;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            k |= BLANK | TAIL;
        if (c == '\f')
            k |= TAIL;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            k |= LETTER;
        if (c == '"' || c == '\'' || c == '\\')
            k |= ODD;
        if (c == ' ' || c == '\t')
            k |= SEPARATOR;
        if (c <= ' ' || c == 0x7f)
            k |= UNLISTABLE;
        switch (c) {
        case '*': case '?':
            k |= WILD | UNLISTABLE;
            break;
        case '@': case '\'': case '"': case '`': case '$': case '\\': case ';': case '&':
        case '<': case '>': case '|': case '(': case ')': case '{': case '}': case ',':
            k |= UNLISTABLE;
            break;
        }
        classes[static_cast<std::size_t>(c)] = k;
    }
    return classes;
}

constexpr std::array<unsigned char, 256> kClasses = Classes();

inline unsigned char ClassOf(char c)
{
    return kClasses[static_cast<unsigned char>(c)];
}

bool IsWhitespace(char c)
{
    return ClassOf(c) & BLANK;
}

// Eight bytes of a keyword in lower case as one number, the first in the
// lowest byte; bytes past its end count as zeros.
constexpr std::uint64_t Packed(const char* lower, std::size_t from)
{
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < 8 && lower[from + i] != '\0'; ++i)
        word |= static_cast<std::uint64_t>(static_cast<unsigned char>(lower[from + i])) << (8 * i);
    return word;
}

constexpr std::size_t Length(const char* lower)
{
    std::size_t n = 0;
    while (lower[n] != '\0')
        ++n;
    return n;
}

// A keyword in lower case, eight bytes to a number.
struct t_packed {
    std::uint64_t word[3];
};

constexpr t_packed Pack(const char* lower)
{
    return t_packed{{Packed(lower, 0), Length(lower) > 8 ? Packed(lower, 8) : 0,
                     Length(lower) > 16 ? Packed(lower, 16) : 0}};
}

// The keyword of length bytes that starts at keyword, which may be read
// LINE_PAD bytes past its end: by its length, then eight bytes at a time,
// in lower case, as numbers. A letter with 0x20 set is lower case, and no
// other byte becomes a letter that way.
inline Key PaddedLookup(const char* keyword, std::size_t length)
{
    // The keywords of most lines come first.
    constexpr std::uint64_t LOWER = 0x2020202020202020ull;
    std::uint64_t head;
    std::memcpy(&head, keyword, 8);
    head |= LOWER;
    if (length == 4) {
        head &= 0xFFFFFFFFull;
        return head == Packed("host", 0)   ? Key::HOST
               : head == Packed("user", 0) ? Key::USER
               : head == Packed("port", 0) ? Key::PORT
                                           : Key::OTHER;
    }
    if (length == 8)
        return head == Packed("hostname", 0) ? Key::HOSTNAME : Key::OTHER;
    if (length == 12) {
        std::uint32_t tail;
        std::memcpy(&tail, keyword + 8, 4);
        tail |= 0x20202020u;
        static constexpr struct {
            std::uint64_t head;
            std::uint32_t tail;
            Key key;
        } kTwelve[] = {
            {Packed("identityfile", 0), static_cast<std::uint32_t>(Packed("identityfile", 8)), Key::IDENTITYFILE},
            {Packed("proxycommand", 0), static_cast<std::uint32_t>(Packed("proxycommand", 8)), Key::PROXYCOMMAND},
            {Packed("forwardagent", 0), static_cast<std::uint32_t>(Packed("forwardagent", 8)), Key::FORWARDAGENT},
            {Packed("localforward", 0), static_cast<std::uint32_t>(Packed("localforward", 8)), Key::LOCALFORWARD},
        };
        for (const auto& k : kTwelve) {
            if (head == k.head && tail == k.tail)
                return k.key;
        }
        return Key::OTHER;
    }
    if (length > 24)
        return Key::OTHER;
    std::uint64_t word[3] = {0, 0, 0};
    for (std::size_t at = 0; at < length; at += 8) {
        std::memcpy(&word[at / 8], keyword + at, 8);
        word[at / 8] |= 0x2020202020202020ull;
        if (length - at < 8)
            word[at / 8] &= (1ull << (8 * (length - at))) - 1;
    }
    const auto is = [&word](const t_packed& k) {
        return word[0] == k.word[0] && word[1] == k.word[1] && word[2] == k.word[2];
    };
    static constexpr t_packed kMatch = Pack("match"), kInclude = Pack("include"), kProxyJump = Pack("proxyjump"),
                              kRemoteForward = Pack("remoteforward"), kDynamicForward = Pack("dynamicforward"),
                              kClearAllForwardings = Pack("clearallforwardings"),
                              kCanonicalizeHostname = Pack("canonicalizehostname"),
                              kControlMaster = Pack("controlmaster"), kControlPath = Pack("controlpath"),
                              kControlPersist = Pack("controlpersist");
    switch (length) {
    case 5:
        return is(kMatch) ? Key::MATCH : Key::OTHER;
    case 7:
        return is(kInclude) ? Key::INCLUDE : Key::OTHER;
    case 9:
        return is(kProxyJump) ? Key::PROXYJUMP : Key::OTHER;
    case 11:
        return is(kControlPath) ? Key::CONTROLPATH : Key::OTHER;
    case 13:
        return is(kRemoteForward) ? Key::REMOTEFORWARD : is(kControlMaster) ? Key::CONTROLMASTER : Key::OTHER;
    case 14:
        return is(kDynamicForward)   ? Key::DYNAMICFORWARD
               : is(kControlPersist) ? Key::CONTROLPERSIST
                                     : Key::OTHER;
    case 19:
        return is(kClearAllForwardings) ? Key::CLEARFORWARDINGS : Key::OTHER;
    case 20:
        return is(kCanonicalizeHostname) ? Key::CANONICALIZE : Key::OTHER;
    default:
        return Key::OTHER;
    }
}

// The same for a keyword that ends with a NUL, in a copy of it.
Key Lookup(const char* keyword)
{
    const std::size_t length = std::strlen(keyword);
    char padded[32 + linereader::LINE_PAD] = {};
    if (length > 32)
        return Key::OTHER;
    std::memcpy(padded, keyword, length);
    return PaddedLookup(padded, length);
}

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

// The client's wildcard match: '*' any run, '?' any one byte, case kept.
// Backtracks to the last '*' only, so that no pattern takes exponential time.
bool Wildcard(std::string_view s, std::string_view p)
{
    // "Host *" is the most common pattern of all.
    if (p.size() == 1 && p[0] == '*')
        return true;
    std::size_t si = 0, pi = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == '*') {
            star = ++pi;
            resume = si;
        } else if (pi < p.size() && (p[pi] == '?' || p[pi] == s[si])) {
            ++si;
            ++pi;
        } else if (star != std::string_view::npos) {
            pi = star;
            si = ++resume;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

// A Host line applies when one of its plain patterns matches and none of
// its negated ones does. Its count patterns follow each other from
// patterns, each with its NUL.
bool LineMatches(const char* patterns, std::size_t count, std::string_view name)
{
    bool matched = false;
    const char* p = patterns;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = std::strlen(p);
        if (*p == '!') {
            if (Wildcard(name, std::string_view(p + 1, length - 1)))
                return false;
        } else if (!matched && Wildcard(name, std::string_view(p, length))) {
            matched = true;
        }
        p += length + 1;
    }
    return matched;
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

// The classes of all bytes of a pattern together.
unsigned char ClassesOf(std::string_view pattern)
{
    unsigned char all = 0;
    for (const char c : pattern)
        all |= ClassOf(c);
    return all;
}

// A pattern names one host the client takes as a destination: no wildcard,
// no negation, no option, and none of the bytes it refuses in a host name;
// classes are those of all its bytes. The client takes a user@ and an
// ssh:// off the destination before it matches, so a pattern that holds
// them matches no alias typed.
bool Listable(std::string_view pattern, unsigned char classes)
{
    return !pattern.empty() && pattern[0] != '!' && pattern[0] != '-' && !(classes & UNLISTABLE) &&
           pattern.compare(0, 6, "ssh://") != 0;
}

// HostName's %h is the alias and %% a percent; other sequences stay. The
// value itself when it has no %, else out with the value expanded.
std::string_view ExpandHostName(std::string_view value, std::string_view alias, std::string& out)
{
    if (value.find('%') == std::string_view::npos)
        return value;
    out.clear();
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == 'h') {
            out += alias;
            ++i;
        } else if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

// Whether two words are the same in any case, as the client's values are.
bool SameWord(std::string_view a, const char* lower)
{
    return a.size() == std::strlen(lower) && strncasecmp(a.data(), lower, a.size()) == 0;
}

// CanonicalizeHostname yes or always; the client takes its values in any case.
bool Canonicalizes(std::string_view value)
{
    return SameWord(value, "yes") || SameWord(value, "true") || SameWord(value, "always");
}

// Reads the files as the client does, line by line, Includes at their
// place, and hands on the Host lines and the settings that matter to what
// is made of them: the list of aliases, or what one alias is given.
class Walker {
public:
    Walker() : pass(linereader::Pass(linereader::MAX_FILE_BYTES)) {}
    virtual ~Walker() = default;
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    // False when the file could not be opened, with errno saying why.
    bool ReadTop(const t_file& file) { return ReadFile(file.path.c_str(), file, 0, EVERY); }
    // The Match lines read so far, whose sections apply nothing here.
    std::size_t MatchLines() const { return matchLines; }
    // Lines under a Match that set a connection's sharing or forwards.
    std::size_t MatchSharingLines() const { return matchSharing; }

protected:
    static constexpr std::size_t NO_PATH = static_cast<std::size_t>(-1);
    // Where one file is: the section it was included in, the current one,
    // and the line being read.
    struct t_place {
        const t_file* file;
        const char* path;
        int depth;
        int top;
        int current;
        std::size_t line;   // from 0
        std::size_t listed; // its place among the paths of the entries, or NO_PATH
    };

    // A Host line whose patterns are in words; it sets place.current to
    // the section it starts, or leaves it NEVER.
    virtual void HostLine(t_place& place) = 0;
    // A setting under a section that may apply; rest holds the n bytes of
    // its arguments, none when n is 0.
    virtual void Setting(const t_place& place, Key key, const char* rest, std::size_t n) = 0;
    // A "## " comment line, with the n bytes after the "## ".
    virtual void Group(const char* name, std::size_t n)
    {
        (void)name;
        (void)n;
    }
    // A regular file of size bytes is about to be read.
    virtual void Opened(std::size_t size) { (void)size; }
    // Whether Setting does something with key; the walker's own keys it
    // takes in any case.
    virtual bool Wants(Key key) const
    {
        (void)key;
        return true;
    }

    // Splits arguments into words as the client does; false when a quote
    // does not close. They last until the next line is read.
    bool Split(const char* s, std::size_t n);
    // The first of those words, when there is one; as quick as a look at
    // it alone when it is the only one and holds no quote.
    bool FirstWord(const char* s, std::size_t n, std::string_view& word);
    std::vector<std::string_view> words;

private:
    std::size_t matchLines = 0;
    std::size_t matchSharing = 0;
    bool inMatch = false; // the lines read are a Match section's
    bool ReadFile(const char* path, const t_file& file, int depth, int top);
    bool Lines(t_place& place, const char* data, std::size_t size, bool nul);
    std::size_t PlainLine(t_place& place, const char* line, std::size_t left);
    bool TakeLine(t_place& place, const char* line, std::size_t length);
    void Line(t_place& place, char* line);
    void Keyword(t_place& place, Key key, const char* rest, std::size_t n);
    void Include(const t_place& place);

    // Words that had quotes or escapes, as they come out; kept across lines for their buffers.
    std::vector<std::string> args;
    // A line of a form that QuickKeyword leaves, to split in place.
    std::string scratch;
    // The arguments being split may be read LINE_PAD bytes past their end.
    bool padded = false;
    // They are one word of plain bytes, which PlainLine found.
    bool oneWord = false;
    // The bytes of all files, held to one file's limit, and one deadline
    // for all that are not regular files.
    linereader::t_pass pass;
    std::size_t files = 0;
    bool stopped = false;
};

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
    const Key key = PaddedLookup(line + first, keyword - first);
    if (key != Key::OTHER && Wants(key)) {
        padded = true;
        oneWord = true;
        Keyword(place, key, line + value, end - value);
        oneWord = false;
    }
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
        inMatch = false;
        if (n > 0 && Split(rest, n))
            HostLine(place);
        break;
    case Key::MATCH:
        place.current = NEVER;
        inMatch = true;
        ++matchLines;
        break;
    case Key::INCLUDE:
        if (n > 0 && Split(rest, n))
            Include(place);
        break;
    case Key::OTHER:
        break;
    default:
        if (place.current != NEVER) {
            Setting(place, key, rest, n);
        } else if (inMatch) {
            switch (key) {
            case Key::CONTROLMASTER:
            case Key::CONTROLPATH:
            case Key::CONTROLPERSIST:
            case Key::LOCALFORWARD:
            case Key::REMOTEFORWARD:
            case Key::DYNAMICFORWARD:
                ++matchSharing;
                break;
            default:
                break;
            }
        }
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
        glob_t found;
        std::memset(&found, 0, sizeof found);
        if (glob(pattern.c_str(), GLOB_TILDE | GLOB_NOSORT, nullptr, &found) == 0) {
            // Byte order, as the client's own glob sorts, whatever the locale.
            std::vector<const char*> paths(found.gl_pathv, found.gl_pathv + found.gl_pathc);
            std::sort(paths.begin(), paths.end(),
                      [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
            for (const char* path : paths)
                ReadFile(path, file, place.depth + 1, place.current);
        }
        globfree(&found);
    }
}

bool Walker::FirstWord(const char* s, std::size_t n, std::string_view& word)
{
    if (oneWord) {
        word = std::string_view(s, n);
        return true;
    }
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
    if (plain)
        return true;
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

// The values a section may give an entry of the menu, and
// CanonicalizeHostname, which decides whether the client reads its
// configuration a second time.
enum Field { HOSTNAME_FIELD, USER_FIELD, PORT_FIELD, CANONICALIZE_FIELD, FIELDS };
constexpr std::uint32_t UNSET = UINT32_MAX;
constexpr std::uint32_t NO_NAME = UINT32_MAX;

// Bytes kept one after another, each run with a NUL after it, and found
// again by where they start: a run that starts earlier was kept earlier.
class t_store {
public:
    std::uint32_t Add(std::string_view bytes)
    {
        if (size + bytes.size() + 1 > room)
            Grow(bytes.size() + 1);
        const std::size_t at = size;
        std::memcpy(data.get() + at, bytes.data(), bytes.size());
        data[at + bytes.size()] = '\0';
        size += bytes.size() + 1;
        return static_cast<std::uint32_t>(at);
    }
    const char* At(std::uint32_t at) const { return data.get() + at; }
    // The bytes, which are no longer the store's.
    std::unique_ptr<char[]> Release()
    {
        size = room = 0;
        return std::move(data);
    }
    // Room for more bytes to come.
    void Reserve(std::size_t more)
    {
        if (size + more > room)
            Grow(more);
    }
    // The run that starts at at, without its NUL.
    std::string_view Run(std::uint32_t at) const { return std::string_view(data.get() + at); }

private:
    void Grow(std::size_t more)
    {
        room = std::max<std::size_t>({2 * room, size + more, 64u << 10});
        std::unique_ptr<char[]> bigger(new char[room]);
        if (size > 0)
            std::memcpy(bigger.get(), data.get(), size);
        data = std::move(bigger);
    }

    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t room = 0;
};

// The settings under one Host line, and when they apply: when its patterns
// match and so does the section that the file holding it was included from.
struct t_section {
    int parent = EVERY;
    // Its patterns, where the first starts in Lister::store, each with its NUL.
    std::uint32_t patterns = 0;
    std::uint32_t patternCount = 0;
    std::uint32_t name = NO_NAME; // of its one pattern, when that is listed
    // The first value of each field under this line, by where it starts in
    // Lister::store; a later one in the same section can never win.
    std::uint32_t value[FIELDS] = {UNSET, UNSET, UNSET, UNSET};
    bool literal = false; // every plain pattern names one alias
    bool negated = false; // some pattern is
    bool filed = false;   // among the candidates of Entries
};

// The aliases of the files with the menu's values: every section is read
// once and kept, and each alias then takes its values from the sections
// that apply to it.
class Lister : public Walker {
public:
    Lister() : sections(1), slots(1024, 0), groups(1) {}

    std::size_t Count() const { return listed; }
    // Each file read of its own, not as an Include, starts outside a
    // group, as each host file does.
    void OutsideGroups() { group = 0; }
    // Hands the first most entries to take, in the order listed.
    void Entries(std::size_t most, const std::function<void(const t_view&)>& take);
    // The bytes that the entries' views stand in, which are no longer the lister's.
    void Release(std::vector<std::unique_ptr<char[]>>& bytes);
    // The files where aliases were first listed, by t_entry::file.
    std::vector<std::string> paths;

private:
    // What a name is: listed or not, where, and the sections whose plain
    // patterns are all literal and hold it. The other sections are tried
    // for all.
    struct t_name {
        std::uint32_t key;    // where its bytes start in store
        std::uint32_t length;
        std::uint32_t hash;
        int section = NEVER;  // the first; most names have one
        int more = NEVER;     // the others, as a chain in links
        std::uint32_t file = 0;
        std::uint32_t line = 0;
        std::uint32_t group = 0; // in groups
        bool listed = false;
    };

    void HostLine(t_place& place) override;
    void Setting(const t_place& place, Key key, const char* rest, std::size_t n) override;
    void Group(const char* name, std::size_t n) override;
    void Opened(std::size_t size) override;
    bool Wants(Key key) const override
    {
        switch (key) {
        case Key::HOSTNAME:
        case Key::USER:
        case Key::PORT:
        case Key::CANONICALIZE:
            return true;
        default:
            return key == Key::HOST || key == Key::MATCH || key == Key::INCLUDE;
        }
    }
    // A copy of bytes where it stays.
    std::string_view Keep(const std::string& bytes);
    // The name of alias, whose bytes stand at key in store, listed here
    // unless it was before.
    std::uint32_t List(t_place& place, std::uint32_t key, std::string_view alias);
    std::uint32_t Find(std::string_view name, std::uint32_t hash, std::size_t& slot) const;
    std::uint32_t Find(std::string_view name) const;
    std::uint32_t Name(std::uint32_t key, std::uint32_t length);
    void Rehash(std::size_t count);
    bool Applies(int section, std::string_view name, bool named) const;
    void FirstValues(std::string_view name, const t_name* literal, std::uint32_t first[FIELDS]) const;

    std::vector<t_section> sections; // [EVERY] holds the settings before any Host line
    // The patterns and values of all sections, in the order read: a value
    // that starts earlier was read earlier.
    t_store store;
    // The names, found by their bytes through slots: open addressing, each
    // slot 0 or one more than an index into names, never more than half full.
    std::vector<t_name> names;
    std::vector<std::uint32_t> slots;
    std::vector<std::pair<int, int>> links; // a section, and the next link
    std::vector<int> others;
    // Names that are listed, in names: a name is listed when it is made or
    // never, so names holds them in the order listed.
    std::size_t listed = 0;
    std::vector<std::string> groups;    // [0] is none
    std::uint32_t group = 0;            // the one in effect
    // Host names with %h expanded, in pieces that never move.
    std::vector<std::unique_ptr<char[]>> expanded;
    std::size_t expandedUsed = 0;
    std::size_t expandedRoom = 0;
};

std::string_view Lister::Keep(const std::string& bytes)
{
    if (expandedRoom - expandedUsed < bytes.size()) {
        expandedRoom = std::max<std::size_t>(bytes.size(), 16u << 10);
        expanded.emplace_back(new char[expandedRoom]);
        expandedUsed = 0;
    }
    char* const to = expanded.back().get() + expandedUsed;
    std::memcpy(to, bytes.data(), bytes.size());
    expandedUsed += bytes.size();
    return std::string_view(to, bytes.size());
}

void Lister::Release(std::vector<std::unique_ptr<char[]>>& bytes)
{
    bytes.push_back(store.Release());
    for (std::unique_ptr<char[]>& piece : expanded)
        bytes.push_back(std::move(piece));
    expanded.clear();
}

// A name's hash, eight bytes at a time.
std::uint32_t Hash(std::string_view name)
{
    std::uint64_t h = name.size() * 0x9E3779B97F4A7C15ull;
    std::size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, name.data() + i, 8);
        h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    std::uint64_t tail = 0;
    if (i < name.size() && name.size() >= 8) {
        // The last eight bytes, some of them hashed already.
        std::memcpy(&tail, name.data() + name.size() - 8, 8);
    } else {
        for (std::size_t shift = 0; i < name.size(); ++i, shift += 8)
            tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << shift;
    }
    h = (h ^ tail) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

std::uint32_t Lister::Find(std::string_view name, std::uint32_t hash, std::size_t& slot) const
{
    const std::size_t mask = slots.size() - 1;
    for (slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t at = slots[slot];
        if (at == 0)
            return NO_NAME;
        const t_name& n = names[at - 1];
        if (n.hash == hash && n.length == name.size() &&
            std::memcmp(store.At(n.key), name.data(), name.size()) == 0)
            return at - 1;
    }
}

std::uint32_t Lister::Find(std::string_view name) const
{
    std::size_t slot;
    return Find(name, Hash(name), slot);
}

// The name whose bytes stand at key in store, made when it is new.
// Room in slots for count names at least, twice as many as the last time.
void Lister::Rehash(std::size_t count)
{
    std::size_t size = 2 * slots.size();
    while (size < 2 * count)
        size *= 2;
    std::vector<std::uint32_t> bigger(size, 0);
    const std::size_t mask = bigger.size() - 1;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::size_t at = names[i].hash & mask;
        while (bigger[at] != 0)
            at = (at + 1) & mask;
        bigger[at] = static_cast<std::uint32_t>(i + 1);
    }
    slots.swap(bigger);
}

std::uint32_t Lister::Name(std::uint32_t key, std::uint32_t length)
{
    const std::string_view name(store.At(key), length);
    const std::uint32_t hash = Hash(name);
    std::size_t slot;
    const std::uint32_t found = Find(name, hash, slot);
    if (found != NO_NAME)
        return found;
    if ((names.size() + 1) * 2 > slots.size()) {
        Rehash(names.size() + 1);
        Find(name, hash, slot);
    }
    names.push_back(t_name{key, length, hash});
    slots[slot] = static_cast<std::uint32_t>(names.size());
    return static_cast<std::uint32_t>(names.size() - 1);
}

void Lister::HostLine(t_place& place)
{
    std::uint32_t start = UNSET;
    bool plain = false;
    bool literal = true;
    bool negated = false;
    std::uint32_t named = NO_NAME;
    for (const std::string_view pattern : words) {
        const std::uint32_t key = store.Add(pattern);
        if (start == UNSET)
            start = key;
        const unsigned char classes = ClassesOf(pattern);
        if (Listable(pattern, classes))
            named = List(place, key, pattern);
        if (pattern.empty() || pattern[0] != '!') {
            plain = true;
            literal = literal && !(classes & WILD);
        } else {
            negated = true;
        }
    }
    // Under a section that never applies, and with only negated patterns,
    // nothing here can match.
    if (place.top == NEVER || !plain)
        return;
    t_section section;
    section.parent = place.top;
    section.patterns = start;
    section.patternCount = static_cast<std::uint32_t>(words.size());
    section.literal = literal;
    section.negated = negated;
    // The name of a line of one pattern is known already when it is filed.
    section.name = words.size() == 1 ? named : NO_NAME;
    sections.push_back(section);
    place.current = static_cast<int>(sections.size() - 1);
}

std::uint32_t Lister::List(t_place& place, std::uint32_t key, std::string_view alias)
{
    const std::uint32_t index = Name(key, static_cast<std::uint32_t>(alias.size()));
    t_name& name = names[index];
    if (name.listed)
        return index;
    if (place.listed == NO_PATH) {
        place.listed = paths.size();
        paths.emplace_back(place.path);
    }
    name.listed = true;
    name.file = static_cast<std::uint32_t>(place.listed);
    name.line = static_cast<std::uint32_t>(place.line);
    name.group = group;
    ++listed;
    return index;
}

// Room for what a file of this size gives, at most or as configurations
// are, taken at once rather than again and again as it fills: what is
// never written costs no memory.
void Lister::Opened(std::size_t size)
{
    store.Reserve(size);
    const std::size_t more = size / 24; // a Host line and its settings take more
    sections.reserve(sections.size() + more);
    names.reserve(names.size() + more);
    // The name table is written all over, so it is made about as large as
    // a configuration of hosts of a few settings each needs.
    const std::size_t expected = names.size() + size / 128;
    if (2 * expected > slots.size())
        Rehash(expected);
}

void Lister::Group(const char* name, std::size_t n)
{
    // As a keyword's line: up to a NUL byte, without blanks around it.
    if (const void* nul = std::memchr(name, '\0', n))
        n = static_cast<std::size_t>(static_cast<const char*>(nul) - name);
    while (n > 0 && (ClassOf(*name) & TAIL)) {
        ++name;
        --n;
    }
    while (n > 0 && (ClassOf(name[n - 1]) & TAIL))
        --n;
    const std::string_view now(name, n);
    if (now == groups[group])
        return;
    if (now.empty()) {
        group = 0;
        return;
    }
    groups.emplace_back(now);
    group = static_cast<std::uint32_t>(groups.size() - 1);
}

void Lister::Setting(const t_place& place, Key key, const char* rest, std::size_t n)
{
    Field field;
    switch (key) {
    case Key::HOSTNAME:
        field = HOSTNAME_FIELD;
        break;
    case Key::USER:
        field = USER_FIELD;
        break;
    case Key::PORT:
        field = PORT_FIELD;
        break;
    case Key::CANONICALIZE:
        field = CANONICALIZE_FIELD;
        break;
    default:
        return;
    }
    if (sections[place.current].value[field] != UNSET)
        return;
    std::string_view value;
    if (n == 0 || !FirstWord(rest, n, value) || value.empty())
        return;
    t_section& section = sections[place.current];
    section.value[field] = store.Add(value);
    if (section.filed)
        return;
    section.filed = true;
    if (place.current != EVERY && section.literal) {
        std::uint32_t at = section.patterns;
        for (std::uint32_t i = 0; i < section.patternCount; ++i) {
            const std::string_view pattern = store.Run(at);
            if (pattern.empty() || pattern[0] != '!') {
                t_name& name = names[section.name != NO_NAME
                                         ? section.name
                                         : Name(at, static_cast<std::uint32_t>(pattern.size()))];
                if (name.section == NEVER) {
                    name.section = place.current;
                } else {
                    links.emplace_back(place.current, name.more);
                    name.more = static_cast<int>(links.size() - 1);
                }
            }
            at += static_cast<std::uint32_t>(pattern.size()) + 1;
        }
    } else {
        others.push_back(place.current);
    }
}

// named: the section's own patterns are known to name it; then only
// negated ones could keep the section from applying.
bool Lister::Applies(int section, std::string_view name, bool named) const
{
    if (named && !sections[section].negated)
        section = sections[section].parent;
    for (; section != EVERY; section = sections[section].parent) {
        const t_section& s = sections[section];
        if (!LineMatches(store.At(s.patterns), s.patternCount, name))
            return false;
    }
    return true;
}

// The first value of each field among the sections that apply to name, by
// where it starts in store, or UNSET; literal holds the sections whose
// patterns name it, if any. The value read first wins, so the order in
// which the candidates are tried does not matter.
void Lister::FirstValues(std::string_view name, const t_name* literal, std::uint32_t first[FIELDS]) const
{
    std::fill(first, first + FIELDS, UNSET);
    const auto consider = [&](int id, bool named) {
        const t_section& s = sections[id];
        bool earlier = false;
        for (int f = 0; f < FIELDS; ++f)
            earlier = earlier || s.value[f] < first[f];
        if (!earlier || !Applies(id, name, named))
            return;
        for (int f = 0; f < FIELDS; ++f)
            first[f] = std::min(first[f], s.value[f]);
    };
    if (literal && literal->section != NEVER)
        consider(literal->section, true);
    for (int link = literal ? literal->more : NEVER; link != NEVER; link = links[link].second)
        consider(links[link].first, true);
    for (const int id : others)
        consider(id, false);
}

void Lister::Entries(std::size_t most, const std::function<void(const t_view&)>& take)
{
    std::string hostname;
    std::string host;
    std::size_t given = 0;
    for (std::size_t i = 0; i < names.size() && given < most; ++i) {
        const t_name& name = names[i];
        if (!name.listed)
            continue;
        ++given;
        t_view entry;
        entry.alias = std::string_view(store.At(name.key), name.length);
        std::uint32_t first[FIELDS];
        FirstValues(entry.alias, &name, first);
        if (first[HOSTNAME_FIELD] != UNSET) {
            entry.hostname = ExpandHostName(store.Run(first[HOSTNAME_FIELD]), entry.alias, hostname);
            // Kept where it does not move, as the other values are.
            if (entry.hostname.data() == hostname.data())
                entry.hostname = Keep(hostname);
        }
        // With CanonicalizeHostname the client reads everything again, the
        // Host lines matched against the host name it has by then, in lower
        // case. What the first pass set stays, the host name too.
        if (first[CANONICALIZE_FIELD] != UNSET && Canonicalizes(store.Run(first[CANONICALIZE_FIELD])) &&
            (first[USER_FIELD] == UNSET || first[PORT_FIELD] == UNSET)) {
            host.assign(entry.hostname.empty() ? entry.alias : entry.hostname);
            for (char& c : host)
                c = text::LowerAscii(c);
            const std::uint32_t found = Find(host);
            std::uint32_t again[FIELDS];
            FirstValues(host, found == NO_NAME ? nullptr : &names[found], again);
            for (const Field f : {USER_FIELD, PORT_FIELD}) {
                if (first[f] == UNSET)
                    first[f] = again[f];
            }
        }
        if (first[USER_FIELD] != UNSET)
            entry.user = store.Run(first[USER_FIELD]);
        if (first[PORT_FIELD] != UNSET)
            entry.port = store.Run(first[PORT_FIELD]);
        entry.group = groups[name.group];
        entry.file = name.file;
        entry.line = name.line;
        take(entry);
    }
}

// A port as the client reads one: a number up to 65535, or the name of a
// TCP service; -1 for anything else.
long PortNumber(const std::string& s)
{
    if (s.empty())
        return -1;
    const std::size_t sign = s[0] == '+' ? 1 : 0;
    if (sign < s.size() && s.find_first_not_of("0123456789", sign) == std::string::npos) {
        const std::size_t digits = s.find_first_not_of('0', sign);
        if (digits == std::string::npos)
            return 0;
        if (s.size() - digits > 5)
            return -1;
        const long n = std::strtol(s.c_str() + digits, nullptr, 10);
        return n <= 65535 ? n : -1;
    }
    const servent* service = getservbyname(s.c_str(), "tcp");
    return service ? ntohs(static_cast<std::uint16_t>(service->s_port)) : -1;
}

// One hop of a ProxyJump, [user@]host[:port] or ssh://[user@]host[:port][/],
// as the client shows it: a host that is numeric or holds a ':' in brackets,
// a port only when one is given. False when it is none the client takes.
bool JumpHop(std::string hop, std::string& out)
{
    bool uri = false;
    if (hop.compare(0, 6, "ssh://") == 0) {
        uri = true;
        hop.erase(0, 6);
        if (!hop.empty() && hop.back() == '/')
            hop.pop_back();
    }
    std::string user;
    const std::size_t at = uri ? hop.find('@') : hop.rfind('@');
    if (at != std::string::npos) {
        user = hop.substr(0, at);
        hop.erase(0, at + 1);
        if (user.empty())
            return false;
    }
    std::string host, port;
    if (!hop.empty() && hop[0] == '[') {
        const std::size_t close = hop.find(']');
        if (close == std::string::npos || (close + 1 < hop.size() && hop[close + 1] != ':'))
            return false;
        host = hop.substr(1, close - 1);
        if (close + 1 < hop.size())
            port = hop.substr(close + 2);
    } else {
        const std::size_t colon = hop.find(':');
        host = hop.substr(0, colon);
        if (colon != std::string::npos)
            port = hop.substr(colon + 1);
    }
    long number = 0;
    if (!port.empty() && (number = PortNumber(port)) <= 0)
        return false;
    if (host.empty())
        return false;
    const bool numeric = host.find(':') != std::string::npos ||
                         host.find_first_not_of("0123456789.") == std::string::npos;
    out = user.empty() ? std::string() : user + "@";
    out += numeric ? "[" + host + "]" : host;
    if (number > 0)
        out += ":" + std::to_string(number);
    return true;
}

// What the client takes of a ProxyJump's arguments: up to a blank or a #,
// the hops before the last as they are written and the last as JumpHop
// shows it; false when a hop is none the client takes.
bool Jump(std::string_view value, std::string& out)
{
    const std::size_t end = value.find_first_of(" \t\r\n#");
    value = value.substr(0, end);
    const std::size_t comma = value.rfind(',');
    std::string last;
    if (!JumpHop(std::string(value.substr(comma == std::string_view::npos ? 0 : comma + 1)), last))
        return false;
    out.clear();
    if (comma != std::string_view::npos) {
        std::string before;
        for (std::size_t from = 0; from <= comma;) {
            const std::size_t next = value.find(',', from);
            if (!JumpHop(std::string(value.substr(from, next - from)), before))
                return false;
            from = next + 1;
        }
        out.assign(value.substr(0, comma + 1));
    }
    out += last;
    return true;
}

// One end of a forwarding: a host (empty for none) and a port, or a path.
struct t_end {
    std::string host;
    long port = -1;
    std::string path; // a socket, when set
};

// How the client shows one end: a path as it is, a port alone, or
// "[host]:port".
std::string Shown(const t_end& end)
{
    if (!end.path.empty())
        return end.path;
    if (end.host.empty())
        return std::to_string(end.port);
    return "[" + end.host + "]:" + std::to_string(end.port);
}

// A forwarding as the client reads one: value is the listening end and the
// target, joined by a ':', or for a dynamic one its listening end alone.
// The fields are separated by ':', a field in brackets taken as it is, a
// backslash escaping the next byte, and a field with a '/' is a path. The
// shown form is the listening end, then the target, as the client shows
// them; false when the client would refuse it.
bool Forward(const std::string& value, bool dynamic, bool remote, std::string& shown)
{
    std::vector<std::pair<std::string, bool>> fields; // the text, and whether it is a path
    std::size_t i = value.find_first_not_of(" \t\r\n\f\v");
    if (i == std::string::npos)
        return false;
    while (i < value.size() && fields.size() < 4) {
        std::string field;
        bool path = false;
        if (value[i] == '[') {
            const std::size_t close = value.find(']', i);
            if (close == std::string::npos || (close + 1 < value.size() && value[close + 1] != ':'))
                return false;
            field = value.substr(i + 1, close - i - 1);
            path = field.find('/') != std::string::npos;
            i = close + 2;
        } else {
            for (; i < value.size() && value[i] != ':'; ++i) {
                if (value[i] == '\\' && ++i == value.size())
                    return false;
                path = path || value[i] == '/';
                field += value[i];
            }
            ++i;
        }
        fields.emplace_back(field, path);
    }
    if (i < value.size())
        return false; // more than four fields
    t_end listen, target;
    const auto port = [](const std::pair<std::string, bool>& f) { return PortNumber(f.first); };
    switch (fields.size()) {
    case 1:
        if (fields[0].second)
            listen.path = fields[0].first;
        else
            listen.port = port(fields[0]);
        target.host = "socks";
        target.port = 0;
        break;
    case 2:
        if (fields[1].second) {
            if (fields[0].second)
                listen.path = fields[0].first;
            else
                listen.port = port(fields[0]);
            target.path = fields[1].first;
        } else {
            listen.host = fields[0].first;
            listen.port = port(fields[1]);
            target.host = "socks";
            target.port = 0;
        }
        break;
    case 3:
        if (fields[0].second) {
            listen.path = fields[0].first;
            target.host = fields[1].first;
            target.port = port(fields[2]);
        } else if (fields[2].second) {
            listen.host = fields[0].first;
            listen.port = port(fields[1]);
            target.path = fields[2].first;
        } else {
            listen.port = port(fields[0]);
            target.host = fields[1].first;
            target.port = port(fields[2]);
        }
        break;
    default:
        listen.host = fields[0].first;
        listen.port = port(fields[1]);
        target.host = fields[2].first;
        target.port = port(fields[3]);
        break;
    }
    const bool paths = !listen.path.empty() || !target.path.empty();
    if (dynamic) {
        if (fields.size() > 2)
            return false;
    } else if ((fields.size() < 3 && !paths) || (target.port <= 0 && target.path.empty())) {
        return false;
    }
    if (listen.path.empty() && (listen.port < 0 || (!remote && listen.port == 0)))
        return false;
    // A remote one without a target is a SOCKS proxy at the far end.
    shown = Shown(listen);
    if (!dynamic || remote)
        shown += " " + Shown(target);
    return true;
}

// yes, no and their other spellings, as the client's flags take them; ""
// for anything else.
const char* Flag(std::string_view value)
{
    if (SameWord(value, "yes") || SameWord(value, "true"))
        return "yes";
    if (SameWord(value, "no") || SameWord(value, "false"))
        return "no";
    return "";
}

// What the client holds while it reads for one alias, beyond the values
// themselves: what has been given, including what shows as nothing.
struct t_state {
    std::string canonicalize;
    bool jump = false;    // a ProxyJump was taken, "none" too
    bool command = false; // a ProxyCommand was taken, or a jump host stands in for it
    std::string agent;    // the first ForwardAgent: "yes" or "no"
    std::string agentPath;
    std::string clear;    // the first ClearAllForwardings
    std::vector<std::pair<std::string, bool>> identities; // and whether from a user's file
};

// What the client takes for one name, line by line as it reads, from the
// sections that apply to it.
class Resolver : public Walker {
public:
    // alias is what the user typed; name what the Host lines are matched
    // against: the alias, or in the second pass the host name.
    Resolver(const std::string& alias, std::string name, bool second, t_settings& settings, t_state& state)
        : alias(alias), name(std::move(name)), second(second), out(settings), state(state)
    {
    }

private:
    void HostLine(t_place& place) override;
    void Setting(const t_place& place, Key key, const char* rest, std::size_t n) override;
    void AddForward(std::vector<std::string>& to, const std::string& value, bool dynamic, bool remote);

    const std::string& alias;
    const std::string name;
    const bool second;
    t_settings& out;
    t_state& state;
};

void Resolver::HostLine(t_place& place)
{
    if (place.top == NEVER)
        return;
    bool matched = false;
    for (const std::string_view pattern : words) {
        if (!pattern.empty() && pattern[0] == '!') {
            if (Wildcard(name, pattern.substr(1)))
                return;
        } else if (!matched && Wildcard(name, pattern)) {
            matched = true;
        }
    }
    if (matched)
        place.current = EVERY;
}

void Resolver::AddForward(std::vector<std::string>& to, const std::string& value, bool dynamic, bool remote)
{
    std::string shown;
    if (Forward(value, dynamic, remote, shown) && std::find(to.begin(), to.end(), shown) == to.end())
        to.push_back(shown);
}

void Resolver::Setting(const t_place& place, Key key, const char* rest, std::size_t n)
{
    if (n == 0 || !Split(rest, n) || words.empty() || words[0].empty())
        return;
    const std::string_view first = words[0];
    // ProxyJump and ProxyCommand take the line after the keyword as it is.
    std::size_t skip = 0;
    while (skip < n && (IsWhitespace(rest[skip]) || rest[skip] == '='))
        ++skip;
    const std::string_view line(rest + skip, n - skip);
    switch (key) {
    case Key::HOSTNAME:
        // In the second pass the host name is what the first gave.
        if (!second && out.hostname.empty()) {
            std::string expanded;
            out.hostname = ExpandHostName(first, alias, expanded);
        }
        break;
    case Key::USER:
        if (out.user.empty())
            out.user = first;
        break;
    case Key::PORT:
        if (out.port.empty())
            out.port = first;
        break;
    case Key::CANONICALIZE:
        if (state.canonicalize.empty())
            state.canonicalize = first;
        break;
    case Key::PROXYJUMP: {
        // The first of the two wins; a jump host stands in for a command,
        // but "none" leaves a ProxyCommand free to come.
        std::string jump;
        if (state.jump || state.command || !Jump(line, jump))
            break;
        state.jump = true;
        if (!SameWord(jump, "none")) {
            out.proxyJump = jump;
            state.command = true;
        }
        break;
    }
    case Key::PROXYCOMMAND:
        if (state.command)
            break;
        state.command = true;
        if (!SameWord(line, "none"))
            out.proxyCommand.assign(line.data(), line.size());
        break;
    case Key::IDENTITYFILE: {
        // Each file once; the same path from the user's and the system's
        // file counts twice.
        const std::pair<std::string, bool> identity(first, place.file->user);
        if (std::find(state.identities.begin(), state.identities.end(), identity) == state.identities.end()) {
            state.identities.push_back(identity);
            out.identityFiles.emplace_back(first);
        }
        break;
    }
    case Key::FORWARDAGENT: {
        // Anything but a flag is the agent's socket, and also means yes.
        const char* flag = Flag(first);
        if (state.agent.empty())
            state.agent = *flag ? flag : "yes";
        if (!*flag && state.agentPath.empty())
            state.agentPath = first;
        break;
    }
    case Key::LOCALFORWARD:
        if (words.size() >= 2 && !words[1].empty())
            AddForward(out.localForwards, std::string(first) + ":" + std::string(words[1]), false, false);
        break;
    case Key::REMOTEFORWARD:
        if (words.size() >= 2 && !words[1].empty())
            AddForward(out.remoteForwards, std::string(first) + ":" + std::string(words[1]), false, true);
        else
            AddForward(out.remoteForwards, std::string(first), true, true);
        break;
    case Key::DYNAMICFORWARD:
        AddForward(out.dynamicForwards, std::string(first), true, false);
        break;
    case Key::CLEARFORWARDINGS:
        if (state.clear.empty())
            state.clear = first;
        break;
    case Key::CONTROLMASTER:
        if (out.controlMaster.empty())
            out.controlMaster = first;
        break;
    case Key::CONTROLPATH:
        if (out.controlPath.empty())
            out.controlPath = first;
        break;
    case Key::CONTROLPERSIST:
        if (out.controlPersist.empty())
            out.controlPersist = first;
        break;
    default:
        break;
    }
}

} // namespace

std::vector<t_file> DefaultFiles()
{
    // The client takes the home folder from the password database, not $HOME.
    std::vector<t_file> files;
    const char* home = nullptr;
    if (const passwd* pw = getpwuid(getuid()))
        home = pw->pw_dir;
    else
        home = std::getenv("HOME");
    if (home)
        files.push_back(t_file{std::string(home) + "/.ssh/config", "~/.ssh", true});
    files.push_back(t_file{"/etc/ssh/ssh_config", "/etc/ssh", false});
    return files;
}

std::vector<t_file> OnlyFile(const std::string& path)
{
    if (strcasecmp(path.c_str(), "none") == 0)
        return {};
    return {t_file{path, "~/.ssh", true, true}};
}

std::size_t ForEachEntry(const std::vector<t_file>& files, std::size_t maxEntries,
                         const std::function<void(const t_view&)>& take, std::string* problem,
                         std::vector<std::string>* paths, std::vector<std::unique_ptr<char[]>>* bytes)
{
    Lister lister;
    for (const t_file& file : files) {
        lister.OutsideGroups();
        if (!lister.ReadTop(file) && file.named && problem && problem->empty())
            *problem = "Cannot read " + text::Visible(file.path) + ": " + std::strerror(errno);
    }
    lister.Entries(maxEntries, take);
    if (paths)
        *paths = std::move(lister.paths);
    if (bytes)
        lister.Release(*bytes);
    return lister.Count();
}

std::vector<t_entry> Read(const std::vector<t_file>& files, std::size_t maxEntries, std::string* problem,
                          std::vector<std::string>* paths)
{
    std::vector<t_entry> entries;
    ForEachEntry(
        files, maxEntries,
        [&entries](const t_view& v) {
            entries.push_back(t_entry{std::string(v.alias), std::string(v.hostname), std::string(v.user),
                                      std::string(v.port), std::string(v.group), v.file, v.line});
        },
        problem, paths);
    return entries;
}

t_settings SettingsOf(const std::vector<t_file>& files, const std::string& alias)
{
    t_settings settings;
    t_state state;
    {
        Resolver first(alias, alias, false, settings, state);
        for (const t_file& file : files)
            first.ReadTop(file);
        settings.matchLines = first.MatchLines();
        settings.matchSharingLines = first.MatchSharingLines();
    }
    // With CanonicalizeHostname the client reads everything again, the Host
    // lines matched against the host name it has by then, in lower case;
    // what the first pass set stays, the host name too.
    if (!state.canonicalize.empty() && Canonicalizes(state.canonicalize)) {
        std::string host = settings.hostname.empty() ? alias : settings.hostname;
        for (char& c : host)
            c = text::LowerAscii(c);
        Resolver again(alias, host, true, settings, state);
        for (const t_file& file : files)
            again.ReadTop(file);
    }
    if (!state.agent.empty())
        settings.forwardAgent = state.agent == "yes" && !state.agentPath.empty() ? state.agentPath : state.agent;
    if (std::strcmp(Flag(state.clear), "yes") == 0) {
        settings.localForwards.clear();
        settings.remoteForwards.clear();
        settings.dynamicForwards.clear();
    }
    return settings;
}

} // namespace sshconfig
