#include "windows.h"

#include <algorithm>
#include <cstddef>

#include "config.h"
#include "tmux.h"

namespace windows {

std::vector<int> Ordered(const std::vector<int>& chosen, const std::function<std::vector<int>()>& shown)
{
    std::vector<int> order = chosen;
    if (!shown) {
        std::sort(order.begin(), order.end());
    } else if (order.size() > 1) {
        const std::vector<int> list = shown();
        std::vector<std::size_t> place(list.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            place[static_cast<std::size_t>(list[i])] = i;
        std::sort(order.begin(), order.end(), [&place](int a, int b) {
            return place[static_cast<std::size_t>(a)] < place[static_cast<std::size_t>(b)];
        });
    }
    return order;
}

bool Open(Config& hosts, const std::vector<int>& chosen, const std::function<std::vector<int>()>& shown,
          const std::function<std::string(int)>& remember, std::string& status,
          const std::function<void(std::vector<std::string>&, int)>& adjust)
{
    status = tmux::Unavailable();
    if (!status.empty())
        return false;
    const std::vector<int> order = Ordered(chosen, shown);
    std::vector<std::vector<std::string>> cmds;
    for (int index : order) {
        const std::string refusal = hosts.BriefRefusal(index);
        if (!refusal.empty()) {
            status = "Host " + std::to_string(index) + ": " + refusal;
            return false;
        }
        cmds.emplace_back();
        hosts.GetSshCommandById(cmds.back(), index);
        if (adjust)
            adjust(cmds.back(), index);
    }
    const std::string name = hosts.Host(order.front()).name;
    const std::string why = order.size() == 1
                                ? tmux::OpenWindow(name, cmds.front())
                                : tmux::OpenPanes(name + "+" + std::to_string(order.size() - 1), cmds);
    if (!why.empty()) {
        status = why;
        return false;
    }
    std::string unsaved;
    for (int index : order) {
        const std::string notRemembered = remember(index);
        if (!notRemembered.empty())
            unsaved = "; " + notRemembered;
    }
    status = (chosen.size() == 1 ? "Opened window " + name
                                 : "Opened " + std::to_string(chosen.size()) + " panes") + unsaved;
    return true;
}

} // namespace windows
