#ifndef SSHCONFIG_MATCH_H
#define SSHCONFIG_MATCH_H

#include <string>
#include <string_view>
#include <vector>

// A Match line as the client reads it, and whether it applies, decided
// without running anything: exec is never run.
namespace sshconfig {

// One criterion of a Match line, negated or not.
struct t_criterion {
    enum Kind { CANONICAL, FINAL, HOST, ORIGINALHOST, USER, LOCALUSER, ALL, UNDECIDED };
    Kind kind = ALL;
    bool negated = false;
    std::string name; // as written, for one that is not decided here
    std::string argument;
};

struct t_match {
    std::vector<t_criterion> criteria;
    // Why the client refuses the line, as it says so, "" when it takes it.
    std::string error;
    // A final criterion makes the client read its files once more.
    bool final = false;
};

// The words after the keyword, as the walker splits them; path and line
// (from 0) name the line in the client's own error.
t_match ParseMatch(const std::vector<std::string_view>& words, const char* path, std::size_t line);

// What the criteria are held against where the line is read.
struct t_facts {
    std::string_view host;         // the host name so far, or the alias
    std::string_view originalHost; // the alias as typed
    std::string_view user;         // the remote user so far, or the local one
    std::string_view localUser;
    bool finalPass = false;
};

enum class Outcome { NO, YES, UNDECIDED };

// YES or NO as the client decides; UNDECIDED when only a criterion that is
// not evaluated here (exec, or one of a later client) could make it apply,
// with its name in undecided. A refused line never applies.
Outcome Evaluate(const t_match& match, const t_facts& facts, std::string* undecided = nullptr);

// A comma-separated list of patterns, each may be negated: -1 when a
// negated one matches, 1 when a plain one does, else 0. lower compares
// in lower case, as the client does for host names.
int PatternList(std::string_view s, std::string_view list, bool lower);

} // namespace sshconfig

#endif
