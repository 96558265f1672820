/*
 * Turns one host of the list into labelled lines and wraps them into rows of text. Of gathers the
 * lines, with the command's arguments joined by CommandLine and quoted for a shell by ShellQuote.
 * Layout takes such lines separately, so the row width matters only there.
 */
#include "details.h"

#include <algorithm>

#include "config.h"
#include "text.h"

namespace details {

namespace {

// Bytes outside ASCII match none of these tests, so a word with an accented letter gets quoted.
bool Plain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
}

} // namespace

std::string ShellQuote(std::string_view word)
{
    // An empty word must become '' or the argument would vanish from the line.
    if (!word.empty() && std::all_of(word.begin(), word.end(), Plain))
        return std::string(word);
    std::string out = "'";
    for (const char c : word) {
        // No escape works inside single quotes, so the quote is closed, escaped and reopened: it's
        // becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string CommandLine(const std::vector<std::string>& argv)
{
    std::string line;
    for (const std::string& arg : argv) {
        if (!line.empty())
            line += ' ';
        line += ShellQuote(arg);
    }
    return line;
}

std::vector<t_line> Of(const Config& hosts, int index)
{
    std::vector<t_line> lines;
    const t_host host = hosts.Host(index);
    lines.push_back({"Host", std::to_string(index) + ": " + host.name});
    lines.push_back({"From", hosts.PathOf(index) + ", line " + std::to_string(hosts.LineNumberOf(index) + 1)});
    std::vector<std::string> cmd;
    hosts.GetCommand(Config::Tool::SSH, cmd, index);
    lines.push_back({"Command", CommandLine(cmd)});
    const std::string refusal = hosts.Refusal(index);
    if (!refusal.empty())
        lines.push_back({"Refused", refusal});
    return lines;
}

std::vector<std::string> Layout(const std::vector<t_line>& lines, int columns)
{
    std::size_t labels = 0;
    for (const t_line& line : lines)
        labels = std::max(labels, line.label.size());
    // Room for the colon and one blank after the longest label: "Command" gives 7 + 2 = 9.
    const int indent = static_cast<int>(labels) + 2;
    std::vector<std::string> out;
    for (const t_line& line : lines) {
        std::string head = line.label + ":";
        head.resize(static_cast<std::size_t>(indent), ' ');
        std::string value = text::Visible(line.value);
        const int room = std::max(1, columns - indent);
        // A value too wide for the row goes on under its start, from after
        // the last blank that fits, or else where a character ends.
        do {
            std::size_t fits = text::FitColumns(value, room);
            // Taking at least one character keeps the loop from running forever.
            if (fits == 0 && !value.empty())
                fits = text::Next(value).length; // wider than the row: on a row of its own
            std::size_t next = fits;
            if (fits < value.size()) {
                // The search includes the byte just past the fit: "ab cd" with room 2 finds the
                // blank at 2 and gives "ab", then "cd".
                const std::size_t blank = value.rfind(' ', fits);
                if (blank != std::string::npos && blank > 0) {
                    fits = blank;
                    next = blank + 1;
                }
            }
            out.push_back(head + value.substr(0, fits));
            value.erase(0, next);
            head.assign(static_cast<std::size_t>(indent), ' ');
        } while (!value.empty());
    }
    return out;
}

} // namespace details
