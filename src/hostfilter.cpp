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
        std::string word = text.substr(pos, end - pos);
        for (char& c : word)
            c = Lower(c);
        words.push_back(std::move(word));
        pos = end;
    }
}

bool HostFilter::Matches(const char* line) const
{
    if (words.empty())
        return true;
    // Menu lines fit a 255-byte buffer; anything longer is cut here too.
    char lowered[256];
    std::size_t len = 0;
    for (; len < sizeof lowered && line[len]; ++len)
        lowered[len] = Lower(line[len]);
    for (const std::string& word : words) {
        if (!memmem(lowered, len, word.data(), word.size()))
            return false;
    }
    return true;
}
