#ifndef HOSTFILTER_H
#define HOSTFILTER_H

#include <string>
#include <vector>

// The find line's rule: a menu line matches when it contains every
// blank-separated word of the text, ignoring ASCII case.
class HostFilter {
public:
    explicit HostFilter(const std::string& text);
    bool Matches(const char* line) const;

private:
    std::vector<std::string> words; // in lower case
};

#endif
