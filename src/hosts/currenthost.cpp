/*
 * Records what identifies a host in one list and searches a later list for it. Find changes
 * nothing, so an Adding stays in force until the next Keep clears it.
 */
#include "currenthost.h"

void CurrentHost::Keep(const Config& hosts, int index)
{
    adding = false;
    kept = index >= 0 && index < hosts.Count();
    // The old fields stay filled in, but Find reads them only while kept is true.
    if (!kept)
        return;
    source = hosts.SourceOf(index);
    path = hosts.PathOf(index);
    line = hosts.LineOf(index);
    occurrence = 0;
    for (int i = 0; i < index; ++i) {
        if (hosts.SourceOf(i) == source && hosts.PathOf(i) == path && hosts.LineOf(i) == line)
            ++occurrence;
    }
}

void CurrentHost::Rename(const std::string& to)
{
    line = to;
}

void CurrentHost::Adding(const Config& hosts, Config::Source from, const std::string& file)
{
    adding = true;
    addedSource = from;
    addedPath = file;
    countBefore = 0;
    for (int i = 0; i < hosts.Count(); ++i)
        countBefore += hosts.SourceOf(i) == from && hosts.PathOf(i) == file;
}

int CurrentHost::Find(const Config& hosts) const
{
    if (adding) {
        std::size_t count = 0;
        int last = -1;
        for (int i = 0; i < hosts.Count(); ++i) {
            if (hosts.SourceOf(i) == addedSource && hosts.PathOf(i) == addedPath) {
                ++count;
                last = i;
            }
        }
        // With two hosts of the file before, a count of 3 returns the last; at 2 the kept host is
        // sought.
        if (count > countBefore)
            return last;
    }
    if (!kept)
        return -1;
    std::size_t seen = 0;
    for (int i = 0; i < hosts.Count(); ++i) {
        // seen grows only on a full match, as && stops earlier: with occurrence 1, the first twin
        // is passed over and the second returned.
        if (hosts.SourceOf(i) == source && hosts.PathOf(i) == path && hosts.LineOf(i) == line &&
            seen++ == occurrence)
            return i;
    }
    return -1;
}
