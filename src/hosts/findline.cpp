#include "findline.h"

#include <algorithm>
#include <climits>
#include <cwchar>

#include "hostfilter.h"
#include "text.h"

FindLine::FindLine(char** lines, int size, const t_groups* groups)
    : lines(lines), size(size), groups(groups && groups->Any() ? groups : nullptr), open(false), from(nullptr),
      fromSize(0)
{
}

void FindLine::SetNotes(const std::vector<std::string>* given)
{
    notes = given && !given->empty() ? given : nullptr;
    lowered.clear();
    starts.clear();
    masks.clear();
    from = nullptr;
}

void FindLine::Open(const std::string& typed)
{
    open = true;
    text = typed;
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
    if (n != static_cast<std::size_t>(-1))
        text.append(bytes, n);
}

bool FindLine::Erase()
{
    if (text.empty())
        return false;
    text.erase(text::LastChar(text));
    return true;
}

void FindLine::Lower()
{
    // Each group's name follows its hosts' lines, lowered once for all of
    // them, after a byte that no word holds, so that no word spans the two.
    // Hosts of no group (group 0) get nothing.
    std::vector<std::string> names(1);
    std::vector<std::uint64_t> nameMasks(1, 0);
    if (groups) {
        for (std::size_t g = 1; g < groups->names.size(); ++g) {
            names.emplace_back(1, '\x1f');
            HostFilter::AppendLowered(names.back(), groups->names[g]);
            nameMasks.push_back(HostFilter::Mask(names.back()));
        }
    }
    auto groupOf = [this](int i) -> std::size_t { return groups ? groups->of[static_cast<std::size_t>(i)] : 0; };
    std::size_t total = 0;
    for (int i = 0; i < size; ++i)
        total += std::char_traits<char>::length(lines[i]) + names[groupOf(i)].size();
    lowered.reserve(total + HostFilter::kPadding);
    starts.reserve(static_cast<std::size_t>(size) + 1);
    masks.reserve(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        const std::size_t at = lowered.size();
        starts.push_back(static_cast<std::uint32_t>(at));
        HostFilter::AppendLowered(lowered, lines[i]);
        const std::size_t group = groupOf(i);
        // A note follows as a group's name does, after a byte no word holds.
        if (notes && !(*notes)[static_cast<std::size_t>(i)].empty()) {
            lowered += '\x1f';
            HostFilter::AppendLowered(lowered, (*notes)[static_cast<std::size_t>(i)]);
        }
        masks.push_back(HostFilter::Mask(std::string_view(lowered).substr(at)) | nameMasks[group]);
        lowered += names[group];
    }
    starts.push_back(static_cast<std::uint32_t>(lowered.size()));
    // Every line is followed by bytes that a search may read.
    lowered.append(HostFilter::kPadding, '\0');
}

namespace {

constexpr std::uint32_t kUnknown = UINT32_MAX;
constexpr std::size_t kAhead = 16;

} // namespace

bool FindLine::Narrow(const std::vector<int>& order)
{
    if (starts.empty() && size > 0)
        Lower();
    const HostFilter filter(text);
    bool changed;
    // Typing on at the end only takes hosts away, so only the hosts found
    // so far are looked at.
    if (from == &order && fromSize == order.size() && text.compare(0, foundFor.size(), foundFor) == 0) {
        changed = NarrowFound(filter);
    } else {
        std::vector<int> before = found;
        found = order;
        lastAt.assign(found.size(), kUnknown);
        KeepMatching(filter, 0, false);
        changed = from == nullptr || found != before;
    }
    from = &order;
    fromSize = order.size();
    foundFor = text;
    foundWords = filter.Words();
    return changed;
}

// The text grew at its end: the words found before are still there, but
// the last of them may be longer, and more may follow it. Only those are
// looked for, and a longer last word first where the shorter one was.
bool FindLine::NarrowFound(const HostFilter& filter)
{
    const std::vector<std::string>& words = filter.Words();
    const std::size_t before = foundWords.size();
    const bool grown = before > 0 && words[before - 1].size() != foundWords[before - 1].size();
    if (!grown && words.size() == before)
        return false;
    const std::size_t count = found.size();
    KeepMatching(filter, grown ? before - 1 : before, grown);
    return found.size() != count;
}

// Keeps the hosts found whose lines hold the words from index first on;
// with grown, the first of them is a longer form of the word that was
// last, whose places are in lastAt.
void FindLine::KeepMatching(const HostFilter& filter, std::size_t first, bool grown)
{
    // Most lines lack a byte of the words, which their masks tell. Taking
    // those out first, without a branch on each, leaves only the searches.
    const std::uint64_t need = filter.Need();
    std::size_t kept = 0;
    for (std::size_t k = 0; k < found.size(); ++k) {
        found[kept] = found[k];
        lastAt[kept] = lastAt[k];
        kept += (masks[static_cast<std::size_t>(found[k])] & need) == need;
    }
    found.resize(kept);
    lastAt.resize(kept);

    const std::vector<std::string>& words = filter.Words();
    bool search = grown;
    for (std::size_t i = first; i < words.size(); ++i)
        search = search || !HostFilter::ByMask(words[i]);
    if (!search) {
        // Found by the masks alone: where the last word stands is not known.
        if (first < words.size())
            std::fill(lastAt.begin(), lastAt.end(), kUnknown);
        return;
    }
    std::vector<HostFilter::Finder> finders;
    for (std::size_t i = first; i < words.size(); ++i)
        finders.emplace_back(words[i]);
    const char* const text = lowered.data();
    kept = 0;
    for (std::size_t k = 0; k < found.size(); ++k) {
        // The lines are far apart in memory after a pause between keys:
        // asking for those a few hosts on early hides most of the wait.
        if (k + kAhead < found.size()) {
            const char* ahead = text + starts[static_cast<std::size_t>(found[k + kAhead])];
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        const std::size_t host = static_cast<std::size_t>(found[k]);
        const char* const line = text + starts[host];
        const std::size_t size = starts[host + 1] - starts[host];
        std::size_t at = lastAt[k];
        bool holds = true;
        std::size_t i = 0;
        if (grown) {
            // The longer word starts no sooner than the shorter one did.
            const HostFilter::Finder& longer = finders[0];
            if (at == kUnknown)
                at = longer.In(line, size);
            else if (!longer.At(line + at, size - at))
                at = longer.In(line, size, at + 1);
            holds = at != std::string_view::npos;
            i = 1;
        }
        for (; holds && i < finders.size(); ++i) {
            if (HostFilter::ByMask(words[first + i])) {
                at = kUnknown;
            } else {
                at = finders[i].In(line, size);
                holds = at != std::string_view::npos;
            }
        }
        if (holds) {
            found[kept] = found[k];
            lastAt[kept] = static_cast<std::uint32_t>(at);
            ++kept;
        }
    }
    found.resize(kept);
    lastAt.resize(kept);
}
