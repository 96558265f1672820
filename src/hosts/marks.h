#ifndef MARKS_H
#define MARKS_H

#include <cstddef>
#include <string>
#include <vector>

// The hosts marked with Space, kept from one pass to the next by what
// identifies each host, not by its number: its source and its line there.
// The same line may stand twice in one file, so each is also told by how
// many of the same came before it. Free of curses.
class Marks {
public:
    // Notes the marked hosts of a pass; keys[i] identifies host i.
    void Keep(const std::vector<std::string>& keys, const std::vector<int>& marked);
    // The marks kept, as host indexes of a pass whose keys are these; the
    // marks of hosts that are gone are dropped.
    std::vector<int> Find(const std::vector<std::string>& keys) const;
    // A host's key changed (its line was edited): its mark goes with it.
    void Rename(const std::string& from, const std::string& to);
    bool Empty() const { return kept.empty(); }

private:
    struct t_mark {
        std::string key;
        std::size_t occurrence; // of the same key before it
    };
    std::vector<t_mark> kept;
};

#endif
