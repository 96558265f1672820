#include "hostfilter.h"

#include <cstring>

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

HostFilter::HostFilter(const std::string& text)
{
    std::size_t pos = 0;
    while ((pos = text.find_first_not_of(' ', pos)) != std::string::npos) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string word;
        AppendLowered(word, std::string_view(text).substr(pos, end - pos));
        words.push_back(std::move(word));
        pos = end;
    }
}

void HostFilter::AppendLowered(std::string& out, std::string_view line)
{
    const std::size_t at = out.size();
    out.append(line);
    for (std::size_t i = at; i < out.size(); ++i)
        out[i] = Lower(out[i]);
}

bool HostFilter::Matches(const char* line) const
{
    std::string lowered;
    AppendLowered(lowered, line);
    return MatchesLowered(lowered);
}

bool HostFilter::MatchesLowered(std::string_view lowered) const
{
    for (const std::string& word : words) {
        if (!memmem(lowered.data(), lowered.size(), word.data(), word.size()))
            return false;
    }
    return true;
}
