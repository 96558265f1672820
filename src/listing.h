#ifndef LISTING_H
#define LISTING_H

#include <string>
#include <string_view>
#include <vector>

#include "menustate.h"

class Config;

// What --list prints, for scripts: a host a line, with its number, name,
// user, host, port and FILE:LINE, tab-separated. The manual promises these
// columns; a new one may only be added at the end. Free of curses.
namespace listing {

// A field as the screen shows it, except that a tab, which separates the
// columns here, is a "?" like every other character without a face.
std::string Field(std::string_view s);

// The host's line, its LF included.
std::string Line(const Config& hosts, int index);

// The groups of the hosts, as the menu and its find line take them.
t_groups GroupsOf(const Config& hosts);

// The hosts of order that the find line keeps for words, in that order.
std::vector<int> Matching(Config& hosts, const std::vector<int>& order, const std::string& words);

} // namespace listing

#endif
