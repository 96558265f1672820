/*
 * Turns the words of a Match line into a list of criteria, then holds that list against what is
 * known of one connection so far. ParseMatch stops at the first word it cannot take and leaves an
 * error text, and Evaluate answers NO for a line with one, so a parsed line can be passed straight
 * on. The criteria are joined by AND and a leading '!' turns a test round. One that is not tested
 * here leaves the answer open unless another criterion fails.
 */
#include "sshconfig/match.h"

#include <strings.h>

#include "sshconfig/keywords.h"
#include "text.h"

namespace sshconfig {

namespace {

// A string_view need not end in a NUL, so the lengths are compared first and strncasecmp is held
// to that length. This also keeps "hostname" from passing as "host".
bool Is(std::string_view word, const char* lower)
{
    return word.size() == std::strlen(lower) && strncasecmp(word.data(), lower, word.size()) == 0;
}

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = text::LowerAscii(c);
    return out;
}

// Criteria of later clients than the one this was held against: known,
// taken as not decided rather than refused.
bool Later(std::string_view name)
{
    for (const char* later : {"tagged", "localnetwork", "sessiontype", "command", "version"}) {
        if (Is(name, later))
            return true;
    }
    return false;
}

} // namespace

t_match ParseMatch(const std::vector<std::string_view>& lineWords, const char* path, std::size_t line)
{
    t_match match;
    const std::string where = std::string(path) + " line " + std::to_string(line + 1) + ": ";
    // The client splits a Match line at '=' too.
    std::vector<std::string_view> words;
    for (std::string_view word : lineWords) {
        // Each pass cuts off the text before one '=' and drops it if empty, so "host=web", "host=
        // web" and "host==web" all give the two words "host" and "web".
        for (std::size_t at; (at = word.find('=')) != std::string_view::npos; word.remove_prefix(at + 1)) {
            if (at > 0)
                words.push_back(word.substr(0, at));
        }
        if (!word.empty())
            words.push_back(word);
    }
    if (words.empty()) {
        match.error = where + "no argument after keyword \"match\"";
        return match;
    }
    std::size_t attributes = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string_view name = words[i];
        t_criterion c;
        c.negated = !name.empty() && name[0] == '!';
        if (c.negated)
            name.remove_prefix(1);
        if (Is(name, "all")) {
            // attributes counts the criteria before this one: "canonical all" has 1 and passes,
            // "canonical final all" has 2 and is refused, as is "all" with a word after it.
            if (attributes > 1 || i + 1 < words.size()) {
                match.error = where + "'" + std::string(words[i]) + "' cannot be combined with other Match attributes";
                return match;
            }
            c.kind = t_criterion::ALL;
            match.criteria.push_back(c);
            return match;
        }
        ++attributes;
        if (Is(name, "canonical") || Is(name, "final")) {
            c.kind = Is(name, "final") ? t_criterion::FINAL : t_criterion::CANONICAL;
            // Set for "!final" as well, and kept when a later word gets the line refused;
            // MatchLine reads it before it looks at the error.
            match.final = match.final || c.kind == t_criterion::FINAL;
            match.criteria.push_back(c);
            continue;
        }
        const bool known = Is(name, "host") || Is(name, "originalhost") || Is(name, "user") ||
                           Is(name, "localuser") || Is(name, "exec") || Later(name);
        if (!known) {
            match.error = where + "Unsupported Match attribute " + std::string(name);
            return match;
        }
        if (i + 1 == words.size()) {
            match.error = where + "Missing Match criteria for " + std::string(name);
            return match;
        }
        // The next word is taken whatever it says, so "user all" names a user called "all". The
        // check above keeps ++i inside the list.
        c.argument = std::string(words[++i]);
        c.kind = Is(name, "host")           ? t_criterion::HOST
                 : Is(name, "originalhost") ? t_criterion::ORIGINALHOST
                 : Is(name, "user")         ? t_criterion::USER
                 : Is(name, "localuser")    ? t_criterion::LOCALUSER
                                            : t_criterion::UNDECIDED;
        // The '!' is already gone from name here. Evaluate hands this text out when the criterion
        // stays undecided.
        c.name = Lower(name);
        match.criteria.push_back(c);
    }
    return match;
}

int PatternList(std::string_view s, std::string_view list, bool lower)
{
    const std::string name = lower ? Lower(s) : std::string(s);
    bool positive = false;
    // With "<=" an empty list, or the end after a last comma, still gives one empty pattern.
    // Without a further comma, from ends one past the size and the loop stops.
    for (std::size_t from = 0; from <= list.size();) {
        std::size_t end = list.find(',', from);
        if (end == std::string_view::npos)
            end = list.size();
        std::string_view pattern = list.substr(from, end - from);
        from = end + 1;
        const bool negated = !pattern.empty() && pattern[0] == '!';
        if (negated)
            pattern.remove_prefix(1);
        const std::string p = lower ? Lower(pattern) : std::string(pattern);
        if (Wildcard(name, p)) {
            // A negated hit decides at once, a plain one has to wait for the rest: against
            // "web*,!web2" the name "web2" matches the first pattern and still gives -1, while
            // "web1" gives 1.
            if (negated)
                return -1;
            positive = true;
        }
    }
    return positive ? 1 : 0;
}

namespace {

// Whether a fact is among a criterion's patterns; host names in any case.
bool Listed(const t_criterion& c, const t_facts& facts)
{
    const bool host = c.kind == t_criterion::HOST || c.kind == t_criterion::ORIGINALHOST;
    const std::string_view fact = c.kind == t_criterion::HOST           ? facts.host
                                  : c.kind == t_criterion::ORIGINALHOST ? facts.originalHost
                                  : c.kind == t_criterion::USER         ? facts.user
                                                                        : facts.localUser;
    // 0 and -1 both count as not listed, so a '!' before the whole criterion makes it pass in
    // either case.
    return PatternList(fact, c.argument, host) == 1;
}

} // namespace

Outcome Evaluate(const t_match& match, const t_facts& facts, std::string* undecided)
{
    if (!match.error.empty())
        return Outcome::NO;
    bool result = true;
    bool open = false;
    for (const t_criterion& c : match.criteria) {
        bool r = true;
        switch (c.kind) {
        case t_criterion::ALL:
            break;
        case t_criterion::CANONICAL:
        case t_criterion::FINAL:
            r = facts.finalPass;
            break;
        case t_criterion::HOST:
        case t_criterion::ORIGINALHOST:
        case t_criterion::USER:
        case t_criterion::LOCALUSER:
            r = Listed(c, facts);
            break;
        case t_criterion::UNDECIDED:
            // The client runs exec only while all before it matched.
            if (result && !open) {
                open = true;
                if (undecided)
                    *undecided = c.name;
            }
            // Skips the negation test below, since the opposite of an unknown answer is unknown
            // too.
            continue;
        }
        // Equal values mean failure: a plain criterion that is false or a negated one that is
        // true, so "!all" fails here. Once false, result stays false.
        if (r == c.negated)
            result = false;
    }
    // A failure outweighs an open criterion wherever it stands. The caller's undecided text may
    // have been filled even so, and counts only with UNDECIDED.
    if (!result)
        return Outcome::NO;
    return open ? Outcome::UNDECIDED : Outcome::YES;
}

} // namespace sshconfig
