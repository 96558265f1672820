#include "menustretch.h"

#include <algorithm>

namespace menustretch {

t_span Around(std::size_t total, std::size_t page, std::size_t top)
{
    // A page above the visible one, the visible one, and one below it:
    // what a page up or a page down shows. Nothing is held beyond the
    // list's ends.
    const std::size_t first = top >= page ? top - page : 0;
    const std::size_t end = std::min(total, top + 2 * page);
    return {first, end - first};
}

t_span Tight(std::size_t total, std::size_t page, std::size_t top)
{
    const std::size_t first = std::min(top, total);
    return {first, std::min(total - first, page)};
}

bool Roomy(t_span span, std::size_t total, std::size_t page, std::size_t top)
{
    const std::size_t end = span.first + span.count;
    const bool before = span.first == 0 || top >= span.first + page;
    const bool after = end == total || top + 2 * page <= end;
    return before && after;
}

} // namespace menustretch
