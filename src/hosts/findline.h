#ifndef FINDLINE_H
#define FINDLINE_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "menustate.h"

class HostFilter;

// The find line of the host menu: what is typed and which hosts it leaves.
// Free of curses; the host menu draws it.
class FindLine {
public:
    // lines: the menu line of every host, by host index; they must outlive
    // the find line.
    FindLine(char** lines, int size, const t_groups* groups = nullptr);

    // A host's note is found as its line is; notes by host index, "" for
    // none, outliving the find line; null or empty for no notes.
    void SetNotes(const std::vector<std::string>* notes);

    bool IsOpen() const { return open; }
    void Open(const std::string& text = std::string());
    void Close();
    const std::string& Text() const { return text; }

    // A printable character typed at the end; the last character taken back.
    void Type(int c);
    bool Erase();

    // Finds the hosts of order (host indexes in the order shown) whose
    // lines hold every word typed, in any order, and keeps them in the
    // order given; true when they are not the ones found before.
    bool Narrow(const std::vector<int>& order);
    const std::vector<int>& Found() const { return found; }

private:
    void Lower();
    bool NarrowFound(const HostFilter& filter);
    void KeepMatching(const HostFilter& filter, std::size_t first, bool grown);

    char** lines;
    int size;
    const t_groups* groups; // a host's group name is found as its line is
    const std::vector<std::string>* notes = nullptr;
    bool open;
    std::string text;
    // Every line in lower case, one after another, made once the find line
    // is used, so that a key does not fold ten thousand lines again.
    std::string lowered;
    std::vector<std::uint32_t> starts; // where line i begins in lowered; one more at the end
    std::vector<std::uint64_t> masks;  // the bytes each line holds
    // The last narrowing, which a longer text can only narrow further.
    const std::vector<int>* from;
    std::size_t fromSize;
    std::string foundFor;
    std::vector<std::string> foundWords;
    std::vector<int> found;
    // Where the last word first occurs in each line found, or UINT32_MAX
    // where it was not looked for; a longer word is looked for from there.
    std::vector<std::uint32_t> lastAt;
};

#endif
