// How long the details take to lay out one long value (a ProxyCommand of
// megabytes, say) at a given width: the time should double with the length,
// not grow fourfold. Prints one line per length.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "details.h"

int main()
{
    std::printf("| value | columns | rows | ms |\n|---|---|---|---|\n");
    for (const std::size_t megabytes : {1u, 2u, 4u, 8u, 16u}) {
        std::string value;
        value.reserve(megabytes << 20);
        // Words of a few letters, as a long command has them.
        while (value.size() < (megabytes << 20))
            value += "word-";
        const std::vector<details::t_line> lines = {{"ProxyCommand", value}};
        const auto start = std::chrono::steady_clock::now();
        const std::vector<std::string> rows = details::Layout(lines, 76);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        std::printf("| %zu MB | 76 | %zu | %.1f |\n", megabytes, rows.size(), took.count());
    }
    return 0;
}
