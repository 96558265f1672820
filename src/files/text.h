#ifndef TEXT_H
#define TEXT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text as the screen shows it: characters decoded by the locale, their
// widths in columns, cuts that never split a character, and control
// characters turned into visible stand-ins. Free of curses; every place that
// shows or cuts text goes through here.
namespace text {

// Appends the words of a field to out: runs of bytes that are neither
// blank nor tab.
void AppendWords(std::vector<std::string>& out, std::string_view field);

// One character at the start of a text.
struct t_char {
    std::size_t length; // bytes, at least 1
    int width;          // columns as shown: a stand-in takes one
    bool printable;     // shown as it is; otherwise as a stand-in
};

// The character at the start of s, which must not be empty. A byte that
// begins no character of the locale is one unprintable character.
t_char Next(std::string_view s);

// What stands on the screen for s: a tab as one blank, every other
// character that cannot be shown as it is (a control, an invalid byte, a
// format character such as a bidi control or a zero-width one) as "?".
// Never longer than s.
std::string Visible(std::string_view s);
// The same, appended to out.
void AppendVisible(std::string& out, std::string_view s);

// Whether s is printable ASCII only, which every locale shows as it is.
bool PlainAscii(std::string_view s);

// c in lower case when it is an ASCII capital; every other byte as it is.
constexpr char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Columns that s takes on the screen, stand-ins included.
int Width(std::string_view s);

// Bytes of the longest start of s that fits in columns.
std::size_t FitColumns(std::string_view s, int columns);

// Where the longest end of s that fits in columns begins.
std::size_t TailColumns(std::string_view s, int columns);

// Bytes of the longest start of s that holds at most max bytes and ends
// where a character ends.
std::size_t CutBytes(std::string_view s, std::size_t max);

// Where the last character of s begins (0 for an empty s).
std::size_t LastChar(std::string_view s);

} // namespace text

#endif
