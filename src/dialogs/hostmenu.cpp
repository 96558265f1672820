#include "hostmenu.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "gatewrangler.h"
#include "menustretch.h"
#include "text.h"

namespace {

// A pause this long after a digit ends the number.
constexpr std::chrono::milliseconds kGoToPause(1000);
// No host has a longer number.
constexpr std::size_t kGoToDigits = 5;

const t_frame_style kHostMenuFrame = {
    15, 2, 4, {{"q", "Exit"}, {"r", "Refresh"}, {"Return", "Select"}, {"h", "Help"}},
};

const char kMark[] = " * ";
const char kReady[] = "Ready";
const char kRecentFirst[] = "Recent first";

// The find line on the row under the top border, or that row blank while
// it is closed; the window's cursor is left where the next character goes.
void DrawFindLine(WINDOW* win, int width, const FindLine& find)
{
    mvwhline(win, 1, 1, ' ', width - 2);
    if (!find.IsOpen())
        return;
    static const char prompt[] = "Find: ";
    // The text keeps clear of the border, with a column left for the cursor.
    const int room = width - 3 - static_cast<int>(sizeof prompt - 1) - 1;
    mvwaddstr(win, 1, 2, prompt);
    if (room > 0)
        waddstr(win, find.Text().c_str() + text::TailColumns(find.Text(), room));
}

} // namespace

HostMenu::HostMenu(char**& items, int size, t_menu_state& state, t_menu_actions actions, const t_groups& groups)
    : frame(kHostMenuFrame), size(size), lines(items), state(state), actions(std::move(actions)), groups(groups),
      find(items, size, &groups), fileOrder(static_cast<std::size_t>(size)), recentMade(false), list(&fileOrder),
      first(0), formatted(false), movedInFind(false),
      // The menu aligns the lines after the widest name it holds; it holds a
      // stretch of the list, so every name is as wide as the widest of all.
      nameWidth(std::to_string(size > 0 ? size - 1 : 0).size() + 2)
{
    std::iota(fileOrder.begin(), fileOrder.end(), 0);
    if (groups.Any()) {
        groupSizes.assign(groups.names.size(), 0);
        for (const std::uint16_t group : groups.of)
            ++groupSizes[group];
        // A group folded once that is gone stays folded should it come back.
        MakeRows(fileOrder, true, fileRows);
    }
    Initialize();
}

HostMenu::~HostMenu()
{
    Gatewrangler::Log("Destory host menu");
}

int HostMenu::ShowDialog()
{
    ShowTitle();
    int result = Loop();
    CloseDialog();
    return result;
}

void HostMenu::Initialize()
{
    Gatewrangler::Log("Initialize host menu");
    frame.Open();
    Screen();
}

void HostMenu::Screen()
{
    frame.CalculateBounds();
}

int HostMenu::Loop()
{
    if (frame.OpenWindow()) {
        // Every setting made with items connected measures them all again,
        // so the items come last.
        menu.reset(new_menu(nullptr));
        set_menu_win(menu.get(), frame.Window());
        set_menu_sub(menu.get(), frame.Sub());
        set_menu_mark(menu.get(), kMark);
        if (state.finding)
            OpenFind(state.findText);
        else
            Show(Rows(), -1);
    }

    if (!state.status.empty())
        status = state.status;
    else if (size == 0)
        status = "No hosts found";
    else
        status = Label();
    state.status.clear();
    bool draw = true;
    for (;;) {
        // Once the size has changed, curses has cut the windows down to the
        // new screen, and nothing may be drawn in them before they are made
        // anew: at a column or a row, the border alone goes past their room.
        if (draw && !frame.SizeChanged()) {
            ShowMenu(status);
            status = Label();
        }
        if (frame.Leaving())
            return RESULT_EXIT;
        if (frame.SizeChanged()) {
            // The find line is open again at the new size, as it was; on a
            // terminal too small for a menu it waits for one.
            if (menu) {
                state.finding = find.IsOpen();
                state.findText = find.Text();
            }
            return RESULT_RESIZE;
        }
        const keys::t_key key = frame.ReadKey();
        if (frame.SizeChanged())
            continue;
        // A read that timed out is no key: nothing changes, but a number
        // being typed may have ended.
        draw = key.kind != keys::t_key::NONE;
        if (!draw) {
            if (!goTo.empty() && GoToEnded()) {
                goTo.clear();
                draw = true;
            }
            continue;
        }
        const int result = find.IsOpen() ? FindKey(key) : MenuKey(key);
        if (result != KEEP_GOING) {
            state.finding = false;
            state.findText.clear();
            return result;
        }
    }
}

// The keys that move in the list, in both modes.
bool HostMenu::MoveKey(keys::Action action)
{
    const int request = DialogFrame::MenuRequest(action);
    if (request != 0)
        Move(request);
    return request != 0;
}

int HostMenu::MenuKey(keys::t_key key)
{
    const keys::Action action = keys::Lookup(keys::Dialog::HOST_MENU, key);
    // Any key but a digit ends a number being typed, and then acts as ever.
    if (action == keys::Action::GO_TO) {
        GoTo(key.value - '0');
        return KEEP_GOING;
    }
    goTo.clear();
    if (MoveKey(action))
        return KEEP_GOING;
    // Keys that act on a host need a menu on screen to choose it from.
    const int row = menu ? GetItem() : -1;
    const int host = IsHeading(row) ? -1 : row;
    const int grouped = GroupKey(action, row);
    if (grouped != KEEP_GOING + 1)
        return grouped;
    switch (action) {
    case keys::Action::CONNECT:
        if (menu)
            return Leave("Connecting...", host);
        break;
    case keys::Action::ADD_HOST:
        if (!actions.noAdd.empty()) {
            status = actions.noAdd;
            break;
        }
        return Leave("Add host...", RESULT_ADD_HOST);
    case keys::Action::HELP:
        return Leave("Help...", RESULT_HELP);
    case keys::Action::QUIT:
        return Leave("Quiting...", RESULT_EXIT);
    case keys::Action::REFRESH:
        return Leave("Refreshing...", RESULT_REFRESH);
    case keys::Action::FIND:
        if (menu)
            OpenFind(std::string());
        break;
    case keys::Action::SORT:
        if (!actions.recent) {
            status = "No history (--no-history)";
        } else if (menu) {
            state.recentFirst = !state.recentFirst;
            Show(Rows(), -1);
            status = state.recentFirst ? kRecentFirst : "File order";
        }
        break;
    case keys::Action::REDRAW:
        frame.Redraw();
        break;
    case keys::Action::EDIT_HOST:
        if (!Editable(host))
            break;
        state.chosen = host;
        return Leave("Edit host...", RESULT_EDIT_HOST);
    case keys::Action::DELETE_HOST:
        if (!Editable(host))
            break;
        if (Confirm("Delete host " + std::to_string(host) + "? y/n")) {
            const std::string why = actions.deleteHost ? actions.deleteHost(host) : "Not deleted";
            if (why.empty()) {
                state.status = "Deleted";
                return RESULT_REFRESH;
            }
            status = why;
        } else if (!frame.Leaving()) {
            status = "Not deleted";
        }
        break;
    case keys::Action::DETAILS:
        if (host < 0 && !actions.skipped)
            break;
        state.chosen = host;
        return Leave("Details...", RESULT_DETAILS);
    case keys::Action::OPEN_EDITOR:
        if (host < 0)
            break;
        state.chosen = host;
        return Leave("Editor...", RESULT_OPEN_EDITOR);
    case keys::Action::SFTP:
    case keys::Action::COPY_ID:
        if (host < 0)
            break;
        state.chosen = host;
        return action == keys::Action::SFTP ? Leave("File transfer...", RESULT_SFTP)
                                            : Leave("Key install...", RESULT_COPY_ID);
    case keys::Action::MARK:
        if (host >= 0)
            Mark(host);
        break;
    case keys::Action::WINDOW:
        if (host >= 0)
            OpenWindows({host}, false);
        break;
    case keys::Action::WINDOWS:
        if (host >= 0 || !state.marks.empty())
            OpenWindows(state.marks.empty() ? std::vector<int>{host} : state.marks, true);
        break;
    default:
        refresh();
        break;
    }
    return KEEP_GOING;
}

int HostMenu::FindKey(keys::t_key key)
{
    const keys::Action action = keys::Lookup(keys::Dialog::FIND_LINE, key);
    // Right after a move among the hosts found, i shows the current one's
    // details, as it does in the menu; otherwise it is typed.
    const bool moved = movedInFind;
    movedInFind = false;
    if (MoveKey(action)) {
        movedInFind = true;
        return KEEP_GOING;
    }
    // A heading is never current here: nothing is folded while finding.
    if (moved && keys::IsText(key) && key.value == 'i' && current_item(menu.get()) && !IsHeading(GetItem())) {
        state.chosen = GetItem();
        return Leave("Details...", RESULT_DETAILS);
    }
    switch (action) {
    case keys::Action::CONNECT:
        if (current_item(menu.get()) && !IsHeading(GetItem()))
            return Leave("Connecting...", GetItem());
        break;
    case keys::Action::ERASE:
        if (find.Erase())
            Narrow();
        break;
    case keys::Action::CANCEL:
        CloseFind();
        break;
    case keys::Action::REDRAW:
        frame.Redraw();
        break;
    default:
        if (keys::IsText(key)) {
            find.Type(key.value);
            Narrow();
        }
        break;
    }
    return KEEP_GOING;
}

int HostMenu::Leave(const char* status, int result)
{
    frame.ShowLastStatus(status);
    return result;
}

const std::vector<int>& HostMenu::Order()
{
    if (!state.recentFirst)
        return fileOrder;
    if (!recentMade) {
        recentOrder = actions.recent ? actions.recent() : fileOrder;
        recentMade = true;
    }
    return recentOrder;
}

// What is listed when nothing is being found: the files' order with the
// groups' headings, or the most recent first, flat.
const std::vector<int>& HostMenu::Rows()
{
    if (state.recentFirst || !groups.Any())
        return Order();
    return fileRows;
}

void HostMenu::MakeRows(const std::vector<int>& hosts, bool folding, std::vector<int>& rows) const
{
    rows.clear();
    rows.reserve(hosts.size() + groups.names.size());
    // Whether a group is folded is looked up once, at its heading.
    std::vector<bool> headed(groups.names.size(), false), hidden(groups.names.size(), false);
    for (const int host : hosts) {
        const std::uint16_t group = groups.of[static_cast<std::size_t>(host)];
        if (group != 0 && !headed[group]) {
            headed[group] = true;
            hidden[group] = folding && Folded(group);
            rows.push_back(HeadingOf(group));
        }
        if (!hidden[group])
            rows.push_back(host);
    }
}

std::uint16_t HostMenu::GroupOf(int row) const
{
    if (IsHeading(row))
        return GroupOfRow(row);
    return row >= 0 && groups.Any() ? groups.of[static_cast<std::size_t>(row)] : 0;
}

bool HostMenu::Folded(std::uint16_t group) const
{
    return group != 0 && state.folded.count(groups.names[group]) > 0;
}

// Hosts can be current, and so can a folded group's heading, which stands
// for its hosts; the heading of an open group is passed over.
bool HostMenu::Selectable(int row) const
{
    return !IsHeading(row) || (!find.IsOpen() && Folded(GroupOfRow(row)));
}

// After a move onto a heading that cannot be current, on to the next row
// that can in that direction, or else back the other way.
void HostMenu::Land(int direction)
{
    if (!menu || list->empty() || !current_item(menu.get()))
        return;
    const std::size_t at = Current();
    if (Selectable((*list)[at]))
        return;
    for (const int step : {direction, -direction}) {
        for (std::size_t k = at; step > 0 ? k + 1 < list->size() : k > 0;) {
            k = step > 0 ? k + 1 : k - 1;
            if (!Selectable((*list)[k]))
                continue;
            if (k >= first && k < first + menu_items.size() - 1)
                set_current_item(menu.get(), menu_items[k - first]);
            else
                Place(k < Top() ? k : Top(), k);
            return;
        }
    }
}

// The files' order made again after a fold, with the row current that now
// stands where current stood: a host, or its group's heading.
void HostMenu::Refold(int current)
{
    MakeRows(fileOrder, true, fileRows);
    int row = current;
    if (!IsHeading(row) && row >= 0 && Folded(GroupOf(row)))
        row = HeadingOf(GroupOf(row));
    if (IsHeading(row) && !Folded(GroupOfRow(row))) {
        // An open group: its first host.
        const std::uint16_t group = GroupOfRow(row);
        const auto it = std::find_if(fileOrder.begin(), fileOrder.end(), [&](int host) {
            return groups.of[static_cast<std::size_t>(host)] == group;
        });
        row = it == fileOrder.end() ? -1 : *it;
    }
    const auto it = std::find(fileRows.begin(), fileRows.end(), row);
    const std::size_t at = it == fileRows.end() ? 0 : static_cast<std::size_t>(it - fileRows.begin());
    list = &fileRows;
    const std::size_t top = Top();
    Place(at >= top && at < top + Page() ? top : (at >= Page() ? at - Page() + 1 : 0), at, false, Names::CHANGED);
    Land(1);
}

// The keys of groups, and Enter on a folded heading. Returns KEEP_GOING + 1
// for a key that is none of these.
int HostMenu::GroupKey(keys::Action action, int row)
{
    const bool headingKey = IsHeading(row) && action == keys::Action::CONNECT;
    switch (action) {
    case keys::Action::FOLD:
    case keys::Action::UNFOLD:
    case keys::Action::FOLD_ALL:
    case keys::Action::UNFOLD_ALL:
    case keys::Action::PREVIOUS_GROUP:
    case keys::Action::NEXT_GROUP:
    case keys::Action::MARK_GROUP:
        break;
    default:
        if (!headingKey)
            return KEEP_GOING + 1;
    }
    if (!menu || !groups.Any())
        return KEEP_GOING;
    if (state.recentFirst) {
        status = "Groups show in the files' order";
        return KEEP_GOING;
    }
    const std::uint16_t group = GroupOf(row);
    switch (action) {
    case keys::Action::FOLD:
        if (group != 0 && !Folded(group)) {
            state.folded.insert(groups.names[group]);
            Refold(row);
        }
        break;
    case keys::Action::CONNECT:
    case keys::Action::UNFOLD:
        if (IsHeading(row) && Folded(group)) {
            state.folded.erase(groups.names[group]);
            Refold(row);
        }
        break;
    case keys::Action::FOLD_ALL:
        for (std::size_t g = 1; g < groups.names.size(); ++g)
            state.folded.insert(groups.names[g]);
        Refold(row);
        break;
    case keys::Action::UNFOLD_ALL:
        for (std::size_t g = 1; g < groups.names.size(); ++g)
            state.folded.erase(groups.names[g]);
        Refold(row);
        break;
    case keys::Action::PREVIOUS_GROUP:
    case keys::Action::NEXT_GROUP: {
        // The heading of the group before or after the current one, then
        // its first host, or the heading itself when it is folded.
        const std::size_t at = Current();
        std::size_t heading = at;
        bool found = false;
        if (action == keys::Action::NEXT_GROUP) {
            for (std::size_t k = at + 1; k < list->size() && !found; ++k)
                if (IsHeading((*list)[k]))
                    heading = k, found = true;
        } else {
            std::size_t own = at;
            bool inGroup = false;
            for (std::size_t k = at + 1; k-- > 0;)
                if (IsHeading((*list)[k])) {
                    own = k, inGroup = true;
                    break;
                }
            for (std::size_t k = inGroup ? own : 0; inGroup && k-- > 0;)
                if (IsHeading((*list)[k])) {
                    heading = k, found = true;
                    break;
                }
        }
        if (!found)
            break;
        const std::size_t target = Folded(GroupOfRow((*list)[heading])) ? heading : heading + 1;
        const std::size_t top = Top();
        Place(target >= top && target < top + Page() ? top : heading, target);
        break;
    }
    case keys::Action::MARK_GROUP: {
        if (group == 0)
            break;
        for (int host = 0; host < size; ++host) {
            if (groups.of[static_cast<std::size_t>(host)] == group &&
                std::find(state.marks.begin(), state.marks.end(), host) == state.marks.end())
                state.marks.push_back(host);
        }
        const std::size_t count = groupSizes[group];
        Place(Top(), Current(), false, Names::CHANGED);
        status = "Marked " + std::to_string(count) + (count == 1 ? " host of " : " hosts of ") +
                 text::Visible(groups.names[group]);
        break;
    }
    default:
        break;
    }
    return KEEP_GOING;
}

std::string HostMenu::HeadingText(std::uint16_t group) const
{
    const std::size_t n = groupSizes[group];
    // Nothing is folded while finding.
    const bool folded = !find.IsOpen() && Folded(group);
    return (folded ? "[+] " : "[-] ") + text::Visible(groups.names[group]) + " (" + std::to_string(n) +
           (n == 1 ? " host" : " hosts") + (folded ? ", folded)" : ")");
}

// A heading's item shows nothing of itself: its text is drawn over it, in
// bold, from where the numbers stand.
void HostMenu::DrawHeadings()
{
    WINDOW* sub = frame.Sub();
    if (!menu || !sub || list->empty())
        return;
    const int page = static_cast<int>(Page());
    const int columns = frame.Width() - 10 - static_cast<int>(sizeof kMark - 1);
    const std::size_t top = Top();
    const std::size_t current = Current();
    for (int r = 0; r < page && top + static_cast<std::size_t>(r) < first + menu_items.size() - 1; ++r) {
        const std::size_t at = top + static_cast<std::size_t>(r);
        if (!IsHeading((*list)[at]) || columns < 1)
            continue;
        std::string heading = HeadingText(GroupOfRow((*list)[at]));
        heading.resize(text::FitColumns(heading, columns));
        const attr_t attrs = A_BOLD | (at == current ? A_REVERSE : A_NORMAL);
        wattron(sub, attrs);
        mvwaddstr(sub, r, static_cast<int>(sizeof kMark - 1), heading.c_str());
        wattroff(sub, attrs);
    }
}

std::string HostMenu::Label() const
{
    return state.recentFirst ? kRecentFirst : kReady;
}

void HostMenu::OpenFind(const std::string& text)
{
    find.Open(text);
    Narrow();
    curs_set(1);
}

void HostMenu::CloseFind()
{
    // The host found stays current among all hosts, its group unfolded.
    const int current = GetItem();
    find.Close();
    if (current >= 0 && !state.recentFirst && Folded(GroupOf(current))) {
        state.folded.erase(groups.names[GroupOf(current)]);
        MakeRows(fileOrder, true, fileRows);
    }
    Show(Rows(), current);
    curs_set(0);
}

void HostMenu::Narrow()
{
    const bool changed = find.Narrow(Order());
    // A host found shows under its heading; nothing is folded then.
    if (groups.Any() && !state.recentFirst) {
        if (changed || list != &foundRows)
            MakeRows(find.Found(), false, foundRows);
        Show(foundRows, -1, changed);
    } else {
        Show(find.Found(), -1, changed);
    }
}

// Lists hosts, the first current, or host when it is listed: then on the
// last row of the page if it is not on the first page.
void HostMenu::Show(const std::vector<int>& hosts, int host, bool changed)
{
    // A key that leaves the same hosts leaves the menu as it is.
    if (&hosts == list && !changed && host < 0)
        return;
    list = &hosts;
    std::size_t at = 0;
    if (host >= 0) {
        const auto it = std::find(hosts.begin(), hosts.end(), host);
        at = it == hosts.end() ? 0 : static_cast<std::size_t>(it - hosts.begin());
    }
    const std::size_t page = Page();
    // Lists that change with every key get the least stretch that shows them.
    Place(at >= page ? at - page + 1 : 0, at, host < 0);
    Land(1);
}

void HostMenu::Mark(int host)
{
    auto it = std::find(state.marks.begin(), state.marks.end(), host);
    if (it == state.marks.end())
        state.marks.push_back(host);
    else
        state.marks.erase(it);
    // The name shows the mark: the stretch is made again where it stands.
    Place(Top(), Current(), false, Names::CHANGED);
}

// A digit of the number of the host to go to: the host with the number
// typed so far becomes current, where it is listed.
void HostMenu::GoTo(int digit)
{
    if (GoToEnded())
        goTo.clear();
    goToAt = std::chrono::steady_clock::now();
    if (goTo.size() < kGoToDigits)
        goTo += static_cast<char>('0' + digit);
    const int host = std::stoi(goTo);
    // A host of a folded group is there all the same: its group opens.
    if (menu && !find.IsOpen() && host < size && list == &fileRows && Folded(GroupOf(host))) {
        state.folded.erase(groups.names[GroupOf(host)]);
        Refold(host);
    }
    const bool listed = menu && std::find(list->begin(), list->end(), host) != list->end();
    if (listed)
        Reveal(host);
    status = "Go to " + goTo + (listed ? "" : ": no such host");
}

bool HostMenu::GoToEnded() const
{
    return std::chrono::steady_clock::now() - goToAt >= kGoToPause;
}

// Makes host current: on the page shown when it is there, else on a page
// that shows it.
void HostMenu::Reveal(int host)
{
    const std::size_t at = static_cast<std::size_t>(std::find(list->begin(), list->end(), host) - list->begin());
    const std::size_t top = Top();
    if (at >= top && at < top + Page())
        Place(top, at);
    else
        Show(*list, host);
}

// Whether e and d may change the host; the status label says why not.
bool HostMenu::Editable(int host)
{
    if (host < 0)
        return false;
    if (actions.editable && actions.editable(host))
        return true;
    status = "Host " + std::to_string(host) + " is read-only";
    return false;
}

bool HostMenu::Confirm(const std::string& question)
{
    frame.ShowLastStatus(question.c_str());
    for (;;) {
        if (frame.Leaving() || frame.SizeChanged())
            return false;
        const keys::t_key key = frame.ReadKey();
        if (key.kind == keys::t_key::NONE || frame.SizeChanged())
            continue;
        const keys::Action action = keys::Lookup(keys::Dialog::CONFIRM, key);
        if (action != keys::Action::REDRAW)
            return action == keys::Action::YES;
        // A repaint is no answer: the question stays.
        frame.Redraw();
        frame.ShowLastStatus(question.c_str());
    }
}

void HostMenu::OpenWindows(std::vector<int> hosts, bool clearMarks)
{
    if (!actions.openWindows) {
        status = "Not in tmux";
        return;
    }
    std::string said;
    if (actions.openWindows(hosts, said) && clearMarks && !state.marks.empty()) {
        state.marks.clear();
        Place(Top(), Current(), false, Names::CHANGED);
    }
    status = said;
}

std::string HostMenu::Name(int host) const
{
    const bool marked = std::find(state.marks.begin(), state.marks.end(), host) != state.marks.end();
    std::string name = std::to_string(host) + (marked ? ":+" : ": ");
    name.resize(nameWidth, ' ');
    return name;
}

std::size_t HostMenu::Page() const
{
    return static_cast<std::size_t>(frame.Height() - 4);
}

std::size_t HostMenu::Top() const
{
    return first + static_cast<std::size_t>(top_row(menu.get()));
}

std::size_t HostMenu::Current() const
{
    return first + static_cast<std::size_t>(item_index(current_item(menu.get())));
}

// Gives the menu the stretch of the list around the page that starts at
// top, with the host at list position current as the current item. Hosts
// that stay in the stretch keep their items, unless their names changed.
void HostMenu::Place(std::size_t top, std::size_t current, bool tight, Names names)
{
    unpost_menu(menu.get());
    // The menu lets go of its items by walking the array it holds, so the
    // array may change only once the menu holds none.
    set_menu_items(menu.get(), nullptr);
    menu_items.clear();
    std::vector<t_entry> before;
    before.swap(stretch);
    if (names == Names::CHANGED)
        before.clear();
    if (list->empty()) {
        first = 0;
        return;
    }
    const t_span span = tight ? menustretch::Tight(list->size(), Page(), top)
                              : menustretch::Around(list->size(), Page(), top);
    first = span.first;
    stretch.reserve(span.count);
    menu_items.reserve(span.count + 1);
    std::size_t seen = 0; // where the last host taken over stood in before
    for (std::size_t i = span.first; i < span.first + span.count; ++i) {
        const int host = (*list)[i];
        // The stretches are in list order, so a host is looked for from
        // where the one before it was.
        std::size_t k = 0;
        for (; k < before.size(); ++k) {
            const std::size_t at = (seen + k) % before.size();
            if (before[at].item && before[at].host == host && before[at].recent == state.recentFirst) {
                stretch.push_back(std::move(before[at]));
                seen = at + 1;
                break;
            }
        }
        if (k == before.size())
            stretch.push_back(Entry(host));
        menu_items.push_back(stretch.back().item.get());
    }
    menu_items.push_back(nullptr);
    set_menu_items(menu.get(), menu_items.data());
    // The format takes items to measure and stays with the menu after that.
    if (!formatted) {
        set_menu_format(menu.get(), static_cast<int>(Page()), 1);
        formatted = true;
    }
    post_menu(menu.get());
    set_top_row(menu.get(), static_cast<int>(top - first));
    set_current_item(menu.get(), menu_items[current - first]);
}

// One request of the menu driver, with the stretch moved first where the
// request could reach beyond it.
void HostMenu::Move(int request)
{
    if (!menu || list->empty())
        return;
    const std::size_t total = list->size();
    const std::size_t page = Page();
    const t_span span{first, menu_items.size() - 1};
    if (request == REQ_FIRST_ITEM) {
        if (span.first != 0)
            Place(0, 0);
    } else if (request == REQ_LAST_ITEM) {
        if (span.first + span.count != total)
            Place(total > page ? total - page : 0, total - 1);
    } else if (!menustretch::Roomy(span, total, page, Top())) {
        Place(Top(), Current());
    }
    menu_driver(menu.get(), request);
    const bool back = request == REQ_UP_ITEM || request == REQ_SCR_UPAGE || request == REQ_LAST_ITEM;
    Land(back ? -1 : 1);
}

void HostMenu::ShowTitle()
{
    frame.ShowTitle();
}

void HostMenu::ShowHintLabel()
{
    frame.ShowHintLabel();
}

void HostMenu::SetStatuslabel(const char* msg)
{
    frame.SetStatuslabel(msg);
}

void HostMenu::ShowMenu(const std::string& label)
{
    frame.DrawBorder();
    ShowHintLabel();
    if (find.IsOpen()) {
        const int found = static_cast<int>(find.Found().size());
        const std::string count =
            found > 0 ? std::to_string(found) + " of " + std::to_string(size) : "No match";
        SetStatuslabel(count.c_str());
    } else {
        SetStatuslabel(label.c_str());
    }
    if (WINDOW* win = frame.Window())
        DrawFindLine(win, frame.Width(), find);
    DrawHeadings();
    frame.Refresh();
}

void HostMenu::CloseDialog()
{
    frame.Close(menu);
}

int HostMenu::GetItem()
{
    ITEM* current = current_item(menu.get());
    if (!current)
        return -1;
    return (*list)[first + static_cast<std::size_t>(item_index(current))];
}

// A host's item, named by its number and described by its line. The menu
// measures and draws the whole of every line it holds, also what lies
// beyond the subwindow's right edge, so it gets only what can be seen.
HostMenu::t_entry HostMenu::Entry(int host)
{
    t_entry entry;
    entry.host = host;
    if (IsHeading(host)) {
        // Its text is drawn over it: the item only takes its row.
        entry.name.reset(ToCharArray(std::string(nameWidth, ' ')));
        entry.cut.reset(ToCharArray(std::string()));
        entry.item.reset(new_item(entry.name.get(), entry.cut.get()));
        return entry;
    }
    entry.name.reset(ToCharArray(Name(host)));
    entry.recent = state.recentFirst;
    const char* line = lines[host];
    const int room = frame.Width() - 10 - static_cast<int>(sizeof kMark - 1) - static_cast<int>(nameWidth) - 1;
    const std::string_view whole(line);
    // A character takes no more columns than it has bytes.
    // Most recent first, how long ago stands at the right, where the line
    // leaves room for it and a gap of two.
    const std::string ago = state.recentFirst && actions.ago ? actions.ago(host) : std::string();
    const int width = ago.empty() ? 0 : text::Width(whole);
    if (!ago.empty() && width + 2 + static_cast<int>(ago.size()) <= room) {
        entry.cut.reset(ToCharArray(std::string(whole) + std::string(static_cast<std::size_t>(room - width) - ago.size(), ' ') + ago));
        line = entry.cut.get();
    } else if (room >= 1 && whole.size() > static_cast<std::size_t>(room)) {
        entry.cut.reset(ToCharArray(std::string(whole.substr(0, text::FitColumns(whole, room)))));
        line = entry.cut.get();
    }
    entry.item.reset(new_item(entry.name.get(), line));
    return entry;
}

char* HostMenu::ToCharArray(const std::string& value)
{
    char* text = new char[value.size() + 1];
    std::memcpy(text, value.c_str(), value.size() + 1);
    return text;
}
