/*
 * Keeps the text typed into a find line and the indexes of the host lines that match it. Type and
 * Erase change only the text; found stays as it was until Narrow is called with the order to
 * search. The first Narrow also builds lowered copies and masks of the lines, which later calls
 * reuse.
 */
#include "findline.h"

#include <climits>
#include <cwchar>

#include "hostfilter.h"
#include "text.h"

FindLine::FindLine(char** lines, int size)
    : lines(lines), size(size), open(false), from(nullptr), fromSize(0)
{
}

void FindLine::Open(const std::string& typed)
{
    open = true;
    text = typed;
    // Forgetting the order makes the next Narrow look at every host in it and report a change,
    // even when the result is the same.
    from = nullptr;
}

void FindLine::Close()
{
    open = false;
    text.clear();
    from = nullptr;
}

void FindLine::Type(int c)
{
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(c), &state);
    // A character that the locale cannot encode leaves the text as it was.
    if (n != static_cast<std::size_t>(-1))
        text.append(bytes, n);
}

bool FindLine::Erase()
{
    if (text.empty())
        return false;
    // A character of several bytes goes whole.
    text.erase(text::LastChar(text));
    return true;
}

void FindLine::Lower()
{
    std::size_t total = 0;
    for (int i = 0; i < size; ++i)
        total += std::char_traits<char>::length(lines[i]);
    lowered.reserve(total);
    starts.reserve(static_cast<std::size_t>(size) + 1);
    masks.reserve(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        const std::size_t at = lowered.size();
        starts.push_back(static_cast<std::uint32_t>(at));
        HostFilter::AppendLowered(lowered, lines[i]);
        masks.push_back(HostFilter::Mask(std::string_view(lowered).substr(at)));
    }
    // One start more than there are lines, so that starts[i + 1] ends the last one too: lowered
    // lines of 2 and 3 bytes give 0, 2, 5.
    starts.push_back(static_cast<std::uint32_t>(lowered.size()));
}

bool FindLine::Narrow(const std::vector<int>& order)
{
    if (starts.empty() && size > 0)
        Lower();
    const HostFilter filter(text);
    const std::string_view all(lowered);
    const auto matches = [&](int host) {
        const std::size_t i = static_cast<std::size_t>(host);
        return filter.MatchesLowered(all.substr(starts[i], starts[i + 1] - starts[i]), masks[i]);
    };
    bool changed;
    // Typing on at the end only takes hosts away: the words are the same
    // or longer, or one more. So only the hosts found so far are looked at.
    if (from == &order && fromSize == order.size() && text.compare(0, foundFor.size(), foundFor) == 0) {
        // Packed in place: kept never passes the entry being read, and the hosts stay in order.
        std::size_t kept = 0;
        for (int host : found) {
            if (matches(host))
                found[kept++] = host;
        }
        changed = kept != found.size();
        found.resize(kept);
    } else {
        std::vector<int> next;
        for (int host : order) {
            if (matches(host))
                next.push_back(host);
        }
        changed = from == nullptr || next != found;
        found.swap(next);
    }
    from = &order;
    fromSize = order.size();
    foundFor = text;
    return changed;
}

void FindLine::Draw(WINDOW* win, int width) const
{
    mvwhline(win, 1, 1, ' ', width - 2);
    if (!open)
        return;
    static const char prompt[] = "Find: ";
    // The text keeps clear of the border, with a column left for the cursor.
    const int room = width - 3 - static_cast<int>(sizeof prompt - 1) - 1;
    mvwaddstr(win, 1, 2, prompt);
    if (room > 0)
        waddstr(win, text.c_str() + text::TailColumns(text, room));
}
