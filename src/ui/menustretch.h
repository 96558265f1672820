#ifndef MENUSTRETCH_H
#define MENUSTRETCH_H

#include <cstddef>

// A curses menu lays out and draws every item it holds when it is posted,
// which makes a long host list slow to show. So it holds only a stretch of
// the list: the visible page and a page on either side (but none before the
// first page), enough for every move to go as over the whole list. Before a
// move that could leave the stretch, the menu is given a new one around the
// visible page.
struct t_span {
    std::size_t first; // list position of the stretch's first item
    std::size_t count; // items in the stretch
};

namespace menustretch {

// The stretch for a list of total items, pages of page rows, the visible
// page starting at top.
t_span Around(std::size_t total, std::size_t page, std::size_t top);
// The least stretch that shows that page: the page alone. Quick to make
// for a list that changes with every key; the first move then makes a
// roomy one.
t_span Tight(std::size_t total, std::size_t page, std::size_t top);
// Whether span still holds a page on either side of the visible page, or
// reaches the list's end on that side.
bool Roomy(t_span span, std::size_t total, std::size_t page, std::size_t top);

} // namespace menustretch

#endif
