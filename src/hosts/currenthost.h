#ifndef CURRENTHOST_H
#define CURRENTHOST_H

#include <cstddef>
#include <string>

#include "config.h"

// The host current in the menu, kept from one pass to the next by what
// identifies it, as marks are, not by its number: its source, its file and
// its line there, with how many of the same line came before it in that
// file. Free of curses.
class CurrentHost {
public:
    // Notes host index of hosts; -1 for none.
    void Keep(const Config& hosts, int index);
    // The host's line was edited: it is the same host on its new line.
    void Rename(const std::string& line);
    // A host is being added at the end of the file at path, a file of
    // source: the next list that holds more hosts of that file than hosts
    // does has it as its last; else the host kept stays current.
    void Adding(const Config& hosts, Config::Source source, const std::string& path);
    // The host's index in hosts, the list of a later pass, or -1 when it is
    // gone (or none was kept).
    int Find(const Config& hosts) const;

private:

    bool kept = false;
    Config::Source source = Config::Source::HOST_FILE;
    std::string path;
    std::string line;
    std::size_t occurrence = 0; // of the same line before it in its file
    // A host being added, which goes before the one kept once it is there.
    bool adding = false;
    Config::Source addedSource = Config::Source::HOST_FILE;
    std::string addedPath;
    std::size_t countBefore = 0; // hosts of that file before it
};

#endif
