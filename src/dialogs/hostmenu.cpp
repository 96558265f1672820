#include "hostmenu.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "gatewrangler.h"
#include "hostfilter.h"
#include "menustretch.h"
#include "palette.h"
#include "text.h"

namespace {

// A pause this long after a digit ends the number.
constexpr std::chrono::milliseconds kGoToPause(1000);
// No host has a longer number.
constexpr std::size_t kGoToDigits = 5;
// T opens up to this many panes at once; more only when asked.
constexpr std::size_t kPanesWithoutAsking = 8;

const t_frame_style kHostMenuFrame = {
    15, 2, 4, {{"q", "Exit"}, {"r", "Refresh"}, {"Return", "Select"}, {"h", "Help"}},
};

// While the find line is open, letters are typed: its own keys show.
const std::vector<t_hint> kFindHints = {{"Esc", "Close"}, {"Return", "Select"}};

const char kMark[] = " * ";
// The column of which hosts answer, at the end of each line: "unresolved"
// and a blank before it.
constexpr int kReachColumns = 11;
const char kReady[] = "Ready";
const char kRecentFirst[] = "Recent first";
// Before the line of a hidden host that H lists.
const char kHiddenSign[] = "(hidden) ";

// Text cut to columns, ending in a sign that there is more: an ellipsis,
// or where the locale has no such character, ">".
std::string CutTo(std::string_view text, int columns)
{
    if (columns < 1 || text::FitColumns(text, columns) >= text.size())
        return std::string(text);
    std::string cut(text.substr(0, text::FitColumns(text, columns - 1)));
    cut += MB_CUR_MAX > 1 ? "\u2026" : ">";
    return cut;
}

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
    const attr_t attrs = palette::Attr(palette::Role::FIND);
    wattron(win, attrs);
    mvwaddstr(win, 1, 2, prompt);
    wattroff(win, attrs);
    if (room > 0)
        waddstr(win, find.Text().c_str() + text::TailColumns(find.Text(), room));
}

} // namespace

HostMenu::HostMenu(char**& items, int size, t_menu_state& state, t_menu_actions actions, const t_groups& groups,
                   reach::Checker* checker)
    : frame(kHostMenuFrame), size(size), lines(items), state(state), actions(std::move(actions)), groups(groups),
      find(items, size, &groups), fileOrder(static_cast<std::size_t>(size)), recentMade(false), list(&fileRows),
      first(0), formatted(false), movedInFind(false), currentGone(false),
      // The menu aligns the lines after the widest name it holds; it holds a
      // stretch of the list, so every name is as wide as the widest of all.
      nameWidth(std::to_string(size > 0 ? size - 1 : 0).size() + 2), checker(checker)
{
    find.SetNotes(&this->actions.annotated.notes);
    MakeFileOrder();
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
    KeepPlace();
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
        Restore();
    }
    // A question cut short is asked again only about the host it was about.
    const t_menu_state::Question asking = state.asking;
    const int askedAbout = state.current;
    state.asking = t_menu_state::Question::NONE;
    bool asked = !menu || asking == t_menu_state::Question::NONE;

    if (!state.status.empty())
        status = state.status;
    else if (size == 0)
        status = "No hosts found";
    else
        status = Label();
    state.status.clear();
    if (state.checkHosts && menu) {
        state.checkHosts = false;
        CheckHosts();
        status = Label();
    }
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
        if (!asked) {
            asked = true;
            if (const t_outcome result = AskAgain(asking, askedAbout))
                return Finish(*result);
            draw = true;
            continue;
        }
        const keys::t_key key = frame.ReadKey();
        if (frame.SizeChanged())
            continue;
        // Checks under way move on between keys; what they learnt is drawn
        // at once, over the lines it is about.
        if (checker && checker->Busy() > 0 && checker->Step() && key.kind == keys::t_key::NONE && menu) {
            DrawReach();
            PlaceCursor();
            frame.Refresh();
        }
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
        const t_outcome result = find.IsOpen() ? FindKey(key) : MenuKey(key);
        if (result)
            return Finish(*result);
    }
}

// The find line closes with the menu, except under the details of a host
// found, which close back into it.
int HostMenu::Finish(int result)
{
    state.finding = find.IsOpen() && result == RESULT_DETAILS;
    state.findText = state.finding ? find.Text() : std::string();
    return result;
}

HostMenu::t_outcome HostMenu::AskAgain(t_menu_state::Question question, int host)
{
    switch (question) {
    case t_menu_state::Question::DELETE:
        if (host >= 0 && GetItem() == host)
            return DeleteHost(host);
        break;
    case t_menu_state::Question::WINDOWS:
        if (!state.marks.empty())
            OpenMarked(GetItem());
        break;
    case t_menu_state::Question::NONE:
        break;
    }
    return std::nullopt;
}

// The keys that move in the list, in both modes.
bool HostMenu::MoveKey(keys::Action action)
{
    const int request = DialogFrame::MenuRequest(action);
    if (request != 0)
        Move(request);
    return request != 0;
}

HostMenu::t_outcome HostMenu::MenuKey(keys::t_key key)
{
    const keys::Action action = keys::Lookup(keys::Dialog::HOST_MENU, key);
    // Any key but a digit ends a number being typed, and then acts as ever.
    if (action == keys::Action::GO_TO) {
        GoTo(key.value - '0');
        return std::nullopt;
    }
    goTo.clear();
    if (MoveKey(action))
        return std::nullopt;
    if (IsGroupKey(action, CurrentRow())) {
        GroupKey(action);
        return std::nullopt;
    }
    return HostKey(action);
}

// The keys that end the menu, or act on the current host or the marks.
HostMenu::t_outcome HostMenu::HostKey(keys::Action action)
{
    // Keys that act on a host need a menu on screen to choose it from.
    const int host = menu ? GetItem() : -1;
    switch (action) {
    case keys::Action::CONNECT:
        if (menu)
            return Leave("Connecting...", host);
        break;
    case keys::Action::ADD_HOST:
        return AddHost();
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
        Sort();
        break;
    case keys::Action::REDRAW:
        frame.Redraw();
        break;
    case keys::Action::EDIT_HOST:
        return EditHost(host);
    case keys::Action::DELETE_HOST:
        return DeleteHost(host);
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
        return Choose(host, "File transfer...", RESULT_SFTP);
    case keys::Action::COPY_ID:
        return Choose(host, "Key install...", RESULT_COPY_ID);
    case keys::Action::MARK:
        if (host >= 0)
            Mark(host);
        break;
    case keys::Action::WINDOW:
        OpenWindow(host);
        break;
    case keys::Action::WINDOWS:
        OpenMarked(host);
        break;
    case keys::Action::CLEAR_MARKS:
        if (menu)
            ClearMarks();
        break;
    case keys::Action::CHECK_HOSTS:
        if (menu)
            CheckHosts();
        break;
    case keys::Action::SHOW_HIDDEN:
        ToggleHidden();
        break;
    default:
        refresh();
        break;
    }
    return std::nullopt;
}

HostMenu::t_outcome HostMenu::Choose(int host, const char* status, int result)
{
    if (host < 0)
        return std::nullopt;
    state.chosen = host;
    return Leave(status, result);
}

HostMenu::t_outcome HostMenu::AddHost()
{
    if (actions.noAdd.empty())
        return Leave("Add host...", RESULT_ADD_HOST);
    status = actions.noAdd;
    return std::nullopt;
}

HostMenu::t_outcome HostMenu::EditHost(int host)
{
    if (!Editable(host))
        return std::nullopt;
    state.chosen = host;
    return Leave("Edit host...", RESULT_EDIT_HOST);
}

HostMenu::t_outcome HostMenu::DeleteHost(int host)
{
    if (!Editable(host))
        return std::nullopt;
    switch (Confirm("Delete host " + std::to_string(host) + "? y/n")) {
    case Answer::YES: {
        const std::string why = actions.deleteHost ? actions.deleteHost(host) : "Not deleted";
        if (why.empty()) {
            state.status = "Deleted";
            currentGone = true;
            return RESULT_REFRESH;
        }
        status = why;
        break;
    }
    case Answer::NO:
        status = "Not deleted";
        break;
    case Answer::LATER:
        if (!frame.Leaving())
            state.asking = t_menu_state::Question::DELETE;
        break;
    }
    return std::nullopt;
}

void HostMenu::Sort()
{
    if (!actions.recent) {
        status = "No history (--no-history)";
    } else if (menu) {
        // The host current stays current in the other order.
        const t_spot spot = CurrentSpot();
        state.recentFirst = !state.recentFirst;
        ShowSpot(Rows(), spot);
        status = state.recentFirst ? kRecentFirst : "File order";
    }
}

void HostMenu::OpenWindow(int host)
{
    if (host >= 0)
        OpenWindows({host}, false);
}

void HostMenu::OpenMarked(int host)
{
    if (host < 0 && state.marks.empty())
        return;
    const std::vector<int> hosts = state.marks.empty() ? std::vector<int>{host} : state.marks;
    // So many panes are hard to read and all take what is typed: ask first.
    if (hosts.size() > kPanesWithoutAsking) {
        switch (Confirm("Open " + std::to_string(hosts.size()) + " panes? y/n")) {
        case Answer::YES:
            break;
        case Answer::NO:
            status = "Not opened";
            return;
        case Answer::LATER:
            if (!frame.Leaving())
                state.asking = t_menu_state::Question::WINDOWS;
            return;
        }
    }
    OpenWindows(hosts, true);
}

void HostMenu::ClearMarks()
{
    if (state.marks.empty()) {
        status = "No marks";
        return;
    }
    const std::size_t count = state.marks.size();
    state.marks.clear();
    Place(Top(), Current(), false, Names::CHANGED);
    status = "Unmarked " + std::to_string(count) + (count == 1 ? " host" : " hosts");
}

HostMenu::t_outcome HostMenu::FindKey(keys::t_key key)
{
    const keys::Action action = keys::Lookup(keys::Dialog::FIND_LINE, key);
    // Right after a move among the hosts found, i shows the current one's
    // details, as it does in the menu; otherwise it is typed.
    const bool moved = movedInFind;
    movedInFind = false;
    if (MoveKey(action)) {
        movedInFind = true;
        return std::nullopt;
    }
    // A heading is never current here: nothing is folded while finding.
    if (moved && keys::IsText(key) && key.value == 'i' && GetItem() >= 0)
        return Choose(GetItem(), "Details...", RESULT_DETAILS);
    switch (action) {
    case keys::Action::CONNECT:
        if (GetItem() >= 0)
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
    return std::nullopt;
}

HostMenu::t_outcome HostMenu::Leave(const char* status, int result)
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
        if (!state.showHidden && actions.annotated.hiddenCount > 0)
            recentOrder.erase(std::remove_if(recentOrder.begin(), recentOrder.end(),
                                             [this](int host) { return actions.annotated.Hidden(host); }),
                              recentOrder.end());
        menurows::Flat(recentOrder, recentRows);
        recentMade = true;
    }
    return recentOrder;
}

// What is listed when nothing is being found: the files' order with the
// groups' headings, or the most recent first, flat.
const std::vector<t_row>& HostMenu::Rows()
{
    if (!state.recentFirst)
        return fileRows;
    Order();
    return recentRows;
}

// The hosts in the files' order, the hidden ones only while H shows them;
// a hidden host keeps its number all the same.
void HostMenu::MakeFileOrder()
{
    fileOrder.clear();
    for (int host = 0; host < size; ++host)
        if (state.showHidden || !actions.annotated.Hidden(host))
            fileOrder.push_back(host);
    if (groups.Any()) {
        groupSizes.assign(groups.names.size(), 0);
        for (const int host : fileOrder)
            ++groupSizes[groups.of[static_cast<std::size_t>(host)]];
    }
    // A group folded once that is gone stays folded should it come back.
    MakeFileRows();
}

// H: the hidden hosts listed, or no longer; the current row stays current
// where it is still listed.
void HostMenu::ToggleHidden()
{
    const std::size_t hidden = actions.annotated.hiddenCount;
    if (hidden == 0) {
        status = "No hidden hosts";
        return;
    }
    const t_spot spot = CurrentSpot();
    state.showHidden = !state.showHidden;
    MakeFileOrder();
    recentMade = false;
    if (menu && !find.IsOpen())
        ShowSpot(Rows(), spot);
    status = (state.showHidden ? "Showing " : "Hiding ") + std::to_string(hidden) +
             (hidden == 1 ? " hidden host" : " hidden hosts");
}

void HostMenu::MakeFileRows()
{
    if (groups.Any())
        menurows::Grouped(fileOrder, groups, [this](std::uint16_t group) { return Folded(group); }, fileRows);
    else
        menurows::Flat(fileOrder, fileRows);
}

const t_row* HostMenu::CurrentRow() const
{
    if (!menu || list->empty())
        return nullptr;
    ITEM* current = current_item(menu.get());
    if (!current)
        return nullptr;
    return &(*list)[first + static_cast<std::size_t>(item_index(current))];
}

std::uint16_t HostMenu::GroupOf(const t_row& row) const
{
    if (row.IsHeading())
        return row.Group();
    return row.index >= 0 && groups.Any() ? groups.of[static_cast<std::size_t>(row.index)] : 0;
}

bool HostMenu::Folded(std::uint16_t group) const
{
    return group != 0 && state.folded.count(groups.names[group]) > 0;
}

// Hosts can be current, and so can a folded group's heading, which stands
// for its hosts; the heading of an open group is passed over.
bool HostMenu::Selectable(const t_row& row) const
{
    return !row.IsHeading() || (!find.IsOpen() && Folded(row.Group()));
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
// stands where current stood: a host, or the heading of its run; an open
// group's heading gives way to its first host.
void HostMenu::Refold(const t_spot& current)
{
    MakeFileRows();
    list = &fileRows;
    std::size_t at = Locate(current);
    if (at < list->size() && (*list)[at].IsHeading() && !Folded((*list)[at].Group()) && at + 1 < list->size())
        ++at;
    if (at >= list->size())
        at = 0;
    const std::size_t top = Top();
    Place(at >= top && at < top + Page() ? top : (at >= Page() ? at - Page() + 1 : 0), at, false, Names::CHANGED);
    Land(1);
}

HostMenu::t_spot HostMenu::CurrentSpot() const
{
    const t_row* row = CurrentRow();
    if (!row)
        return t_spot{t_row::Host(-1), 0};
    return t_spot{*row, row->IsHeading() ? menurows::RunAt(*list, Current()) : 0};
}

std::size_t HostMenu::Locate(const t_spot& spot) const
{
    if (spot.row.IsHeading())
        return menurows::HeadingAt(*list, spot.row.Group(), spot.run);
    const auto it = std::find(list->begin(), list->end(), spot.row);
    if (it != list->end())
        return static_cast<std::size_t>(it - list->begin());
    const int host = spot.row.index;
    if (list == &fileRows && host >= 0 && host < size && Folded(GroupOf(spot.row))) {
        const std::uint16_t group = GroupOf(spot.row);
        return menurows::HeadingAt(fileRows, group, menurows::RunOf(fileOrder, groups, host));
    }
    return list->size();
}

void HostMenu::Stand(std::size_t at, std::size_t pageRow)
{
    const std::size_t page = Page();
    const std::size_t total = list->size();
    std::size_t top = at - std::min({pageRow, at, page - 1});
    // No blank rows below the list's end while it could fill the page.
    const std::size_t most = total > page ? total - page : 0;
    if (top > most)
        top = most;
    Place(top, at);
}

// Lists rows with spot current where it is listed, on the same row of the
// page; else as Show does.
void HostMenu::ShowSpot(const std::vector<t_row>& rows, const t_spot& spot)
{
    const std::size_t pageRow = CurrentRow() ? Current() - Top() : 0;
    list = &rows;
    const std::size_t at = Locate(spot);
    if (at >= list->size()) {
        Show(rows, -1);
        return;
    }
    Stand(at, pageRow);
    Land(1);
}

// The place the last menu left: its host where it is listed now, else the
// row nearest to where it stood.
void HostMenu::Restore()
{
    if (!menu || list->empty())
        return;
    std::size_t at = list->size();
    if (state.current >= 0 && state.current < size) {
        at = Locate(t_spot{t_row::Host(state.current), 0});
    } else if (!state.currentGroup.empty()) {
        const auto it = std::find(groups.names.begin() + (groups.names.empty() ? 0 : 1), groups.names.end(),
                                  state.currentGroup);
        if (it != groups.names.end())
            at = Locate(t_spot{t_row::Heading(static_cast<std::uint16_t>(it - groups.names.begin())),
                               state.currentRun});
    }
    if (at >= list->size()) {
        if (state.position == t_menu_state::NOWHERE)
            return;
        at = std::min(state.position, list->size() - 1);
    }
    Stand(at, state.pageRow);
    Land(1);
}

// What Restore takes up in the next menu. A terminal too small for a menu
// has none to keep: the place stays what it was.
void HostMenu::KeepPlace()
{
    if (!menu)
        return;
    state.current = -1;
    state.currentGroup.clear();
    state.currentRun = 0;
    state.position = t_menu_state::NOWHERE;
    state.pageRow = 0;
    const t_row* row = CurrentRow();
    if (!row)
        return;
    if (row->IsHeading()) {
        state.currentGroup = groups.names[row->Group()];
        state.currentRun = menurows::RunAt(*list, Current());
    } else if (!currentGone) {
        state.current = row->index;
    }
    state.position = Current();
    state.pageRow = Current() - Top();
}

bool HostMenu::IsGroupKey(keys::Action action, const t_row* row)
{
    switch (action) {
    case keys::Action::FOLD:
    case keys::Action::UNFOLD:
    case keys::Action::FOLD_ALL:
    case keys::Action::UNFOLD_ALL:
    case keys::Action::PREVIOUS_GROUP:
    case keys::Action::NEXT_GROUP:
    case keys::Action::MARK_GROUP:
        return true;
    case keys::Action::CONNECT:
        // Enter on a folded heading opens it.
        return row && row->IsHeading();
    default:
        return false;
    }
}

void HostMenu::GroupKey(keys::Action action)
{
    const t_row* row = CurrentRow();
    if (!row || !groups.Any())
        return;
    if (state.recentFirst) {
        status = "Groups show in the files' order";
        return;
    }
    switch (action) {
    case keys::Action::FOLD:
        Fold(GroupOf(*row));
        break;
    case keys::Action::CONNECT:
    case keys::Action::UNFOLD:
        Unfold(*row);
        break;
    case keys::Action::FOLD_ALL:
    case keys::Action::UNFOLD_ALL:
        FoldAll(action == keys::Action::FOLD_ALL);
        break;
    case keys::Action::PREVIOUS_GROUP:
    case keys::Action::NEXT_GROUP:
        ToGroup(action == keys::Action::NEXT_GROUP);
        break;
    case keys::Action::MARK_GROUP:
        MarkGroup(GroupOf(*row));
        break;
    default:
        break;
    }
}

void HostMenu::Fold(std::uint16_t group)
{
    if (group == 0 || Folded(group))
        return;
    const t_spot current = CurrentSpot();
    state.folded.insert(groups.names[group]);
    Refold(current);
}

void HostMenu::Unfold(const t_row& row)
{
    if (!row.IsHeading() || !Folded(row.Group()))
        return;
    const t_spot current = CurrentSpot();
    state.folded.erase(groups.names[row.Group()]);
    Refold(current);
}

void HostMenu::FoldAll(bool fold)
{
    const t_spot current = CurrentSpot();
    for (std::size_t g = 1; g < groups.names.size(); ++g) {
        if (fold)
            state.folded.insert(groups.names[g]);
        else
            state.folded.erase(groups.names[g]);
    }
    Refold(current);
}

// The heading of the group before or after the current one, then its
// first host, or the heading itself when it is folded.
void HostMenu::ToGroup(bool next)
{
    const std::size_t at = Current();
    std::size_t heading = at;
    bool found = false;
    if (next) {
        for (std::size_t k = at + 1; k < list->size() && !found; ++k)
            if ((*list)[k].IsHeading())
                heading = k, found = true;
    } else {
        std::size_t own = at;
        bool inGroup = false;
        for (std::size_t k = at + 1; k-- > 0;)
            if ((*list)[k].IsHeading()) {
                own = k, inGroup = true;
                break;
            }
        for (std::size_t k = inGroup ? own : 0; inGroup && k-- > 0;)
            if ((*list)[k].IsHeading()) {
                heading = k, found = true;
                break;
            }
    }
    if (!found)
        return;
    const std::size_t target = Folded((*list)[heading].Group()) ? heading : heading + 1;
    const std::size_t top = Top();
    Place(target >= top && target < top + Page() ? top : heading, target);
}

// Marks every host of the group, wherever it stands in the files; on a
// group marked in full, unmarks them all.
void HostMenu::MarkGroup(std::uint16_t group)
{
    if (group == 0)
        return;
    // The hosts listed: a hidden one only while H shows it.
    std::vector<int> members;
    for (const int host : fileOrder) {
        if (groups.of[static_cast<std::size_t>(host)] == group)
            members.push_back(host);
    }
    const auto marked = [this](int host) {
        return std::find(state.marks.begin(), state.marks.end(), host) != state.marks.end();
    };
    const bool all = std::all_of(members.begin(), members.end(), marked);
    if (all) {
        state.marks.erase(std::remove_if(state.marks.begin(), state.marks.end(),
                                         [&](int host) { return groups.of[static_cast<std::size_t>(host)] == group; }),
                          state.marks.end());
    } else {
        for (const int host : members) {
            if (!marked(host))
                state.marks.push_back(host);
        }
    }
    const std::size_t count = members.size();
    Place(Top(), Current(), false, Names::CHANGED);
    status = (all ? "Unmarked " : "Marked ") + std::to_string(count) + (count == 1 ? " host of " : " hosts of ") +
             text::Visible(groups.names[group]);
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
        if (!(*list)[at].IsHeading() || columns < 1)
            continue;
        const std::string heading = CutTo(HeadingText((*list)[at].Group()), columns);
        const attr_t attrs =
            at == current ? palette::Current(palette::Role::HEADING) : palette::Attr(palette::Role::HEADING);
        wattron(sub, attrs);
        mvwaddstr(sub, r, static_cast<int>(sizeof kMark - 1), heading.c_str());
        wattroff(sub, attrs);
    }
}

void HostMenu::CheckHosts()
{
    if (!checker || !actions.target) {
        status = "No check here";
        return;
    }
    std::vector<int> hosts = state.marks;
    if (hosts.empty()) {
        const std::size_t top = Top();
        for (std::size_t at = top; at < top + Page() && at < list->size(); ++at)
            if (!(*list)[at].IsHeading())
                hosts.push_back((*list)[at].index);
    }
    if (hosts.empty())
        return;
    for (const int host : hosts) {
        const t_target target = actions.target(host);
        const std::string& key = ReachKey(host);
        if (target.via.empty())
            checker->Ask(key, target.host, target.port);
        else
            checker->Via(key, target.via);
    }
    checker->Step();
    status = "Checking " + std::to_string(hosts.size()) + (hosts.size() == 1 ? " host" : " hosts");
    if (!state.reachColumn) {
        // The lines make room for the column.
        state.reachColumn = true;
        Place(Top(), Current(), false, Names::CHANGED);
    }
}

// A host's key in the checker: where it is checked, so that hosts that
// share an address and port share a check, and a result outlives the pass.
const std::string& HostMenu::ReachKey(int host)
{
    if (reachKeys.empty())
        reachKeys.resize(static_cast<std::size_t>(size));
    std::string& key = reachKeys[static_cast<std::size_t>(host)];
    if (key.empty() && actions.target) {
        const t_target target = actions.target(host);
        key = target.via.empty() ? target.host + '\n' + (target.port.empty() ? "22" : target.port)
                                 : "via\n" + target.via;
    }
    return key;
}

// The column of which hosts answer, over the end of each host's line; the
// current row keeps the menu's highlight.
void HostMenu::DrawReach()
{
    WINDOW* sub = frame.Sub();
    if (!state.reachColumn || !checker || !menu || !sub || list->empty())
        return;
    const int at0 = getmaxx(sub) - kReachColumns + 1;
    if (at0 < static_cast<int>(sizeof kMark - 1 + nameWidth))
        return;
    const int page = static_cast<int>(Page());
    const std::size_t top = Top();
    const std::size_t current = Current();
    for (int r = 0; r < page && top + static_cast<std::size_t>(r) < first + menu_items.size() - 1; ++r) {
        const std::size_t at = top + static_cast<std::size_t>(r);
        const t_row& row = (*list)[at];
        if (row.IsHeading())
            continue;
        const reach::t_result* result = checker->Result(ReachKey(row.index));
        // A jump host's name comes from a file: shown as text, never as codes.
        std::string label = result ? CutTo(text::Visible(reach::Label(*result)), kReachColumns - 1) : std::string();
        label.append(static_cast<std::size_t>(std::max(0, kReachColumns - 1 - text::Width(label))), ' ');
        palette::Role role = palette::Role::QUIET;
        if (result && result->state == reach::State::UP)
            role = palette::Role::UP;
        else if (result && result->state != reach::State::PENDING && result->state != reach::State::VIA)
            role = palette::Role::DOWN;
        const attr_t attrs = at == current ? palette::Current(role) : palette::Attr(role);
        wattron(sub, attrs);
        mvwaddstr(sub, r, at0, label.c_str());
        wattroff(sub, attrs);
    }
    // The window goes out on refresh: it learns which of its lines changed.
    wsyncup(sub);
}

bool HostMenu::Refused(int host)
{
    if (!actions.refused)
        return false;
    if (refusedHosts.empty())
        refusedHosts.assign(static_cast<std::size_t>(size), -1);
    signed char& known = refusedHosts[static_cast<std::size_t>(host)];
    if (known < 0)
        known = actions.refused(host) ? 1 : 0;
    return known == 1;
}

// The attributes change where the menu drew its text, which stays as it is.
void HostMenu::DrawMeaning()
{
    WINDOW* sub = frame.Sub();
    if (!menu || !sub || list->empty())
        return;
    const int page = static_cast<int>(Page());
    const std::size_t top = Top();
    const std::size_t current = Current();
    const int textAt = static_cast<int>(sizeof kMark - 1 + nameWidth) + 1;
    const int right = getmaxx(sub) - (state.reachColumn ? kReachColumns : 0);
    std::unique_ptr<HostFilter> filter;
    if (find.IsOpen() && find.Text().find_first_not_of(' ') != std::string::npos)
        filter = std::make_unique<HostFilter>(find.Text());
    // attr_t and a pair, as chgat takes them.
    const auto change = [sub](int row, int col, int n, attr_t attrs) {
        if (n > 0)
            mvwchgat(sub, row, col, n, attrs & ~A_COLOR, static_cast<short>(PAIR_NUMBER(attrs)), nullptr);
    };
    for (int r = 0; r < page && top + static_cast<std::size_t>(r) < first + menu_items.size() - 1; ++r) {
        const std::size_t at = top + static_cast<std::size_t>(r);
        const t_row& row = (*list)[at];
        if (row.IsHeading())
            continue;
        const bool isCurrent = at == current;
        const auto attrOf = [isCurrent](palette::Role role) {
            return isCurrent ? palette::Current(role) : palette::Attr(role);
        };
        const t_entry& entry = stretch[at - first];
        const std::string_view text(entry.cut ? entry.cut.get() : lines[row.index]);
        const int width = std::min(text::Width(text), right - textAt);
        if (Refused(row.index))
            change(r, textAt, width, attrOf(palette::Role::REFUSED));
        if (std::find(state.marks.begin(), state.marks.end(), row.index) != state.marks.end())
            change(r, static_cast<int>(sizeof kMark - 1 + std::to_string(row.index).size()) + 1, 1,
                   attrOf(palette::Role::MARK));
        if (!filter)
            continue;
        // Only the host's own line: not a hidden host's sign, its note or
        // how long ago it was used.
        const std::size_t own = actions.annotated.Hidden(row.index) ? sizeof kHiddenSign - 1 : 0;
        const std::string_view line =
            text.substr(std::min(own, text.size()), std::strlen(lines[row.index]));
        for (const auto& [from, to] : filter->Spans(line)) {
            const int col = textAt + text::Width(text.substr(0, own + from));
            const int n = std::min(text::Width(line.substr(from, to - from)), right - col);
            change(r, col, n, attrOf(palette::Role::FOUND));
        }
    }
    wsyncup(sub);
}

void HostMenu::PlaceCursor()
{
    WINDOW* win = frame.Window();
    WINDOW* sub = frame.Sub();
    if (!win || !menu)
        return;
    if (find.IsOpen()) {
        // Where the next character typed goes.
        static const char prompt[] = "Find: ";
        const int room = frame.Width() - 3 - static_cast<int>(sizeof prompt - 1) - 1;
        const std::string& typed = find.Text();
        const int shown = room > 0 ? text::Width(std::string_view(typed).substr(text::TailColumns(typed, room))) : 0;
        wmove(win, 1, 2 + static_cast<int>(sizeof prompt - 1) + shown);
        return;
    }
    if (!list->empty() && pos_menu_cursor(menu.get()) == E_OK && sub)
        wcursyncup(sub);
}

std::string HostMenu::Label() const
{
    std::string label = state.recentFirst ? kRecentFirst : kReady;
    const std::size_t hidden = actions.annotated.hiddenCount;
    if (hidden > 0)
        label += " (" + std::to_string(hidden) + (state.showHidden ? " hidden shown)" : " hidden, H shows)");
    return label;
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
    if (current >= 0 && !state.recentFirst && Folded(GroupOf(t_row::Host(current)))) {
        state.folded.erase(groups.names[GroupOf(t_row::Host(current))]);
        MakeFileRows();
    }
    Show(Rows(), current);
    curs_set(0);
}

void HostMenu::Narrow()
{
    const bool changed = find.Narrow(Order());
    // A host found shows under its heading; nothing is folded then.
    if (changed || list != &foundRows) {
        if (groups.Any() && !state.recentFirst)
            menurows::Grouped(find.Found(), groups, nullptr, foundRows);
        else
            menurows::Flat(find.Found(), foundRows);
    }
    Show(foundRows, -1, changed);
}

// Lists hosts, the first current, or host when it is listed: then on the
// last row of the page if it is not on the first page.
void HostMenu::Show(const std::vector<t_row>& rows, int host, bool changed)
{
    // A key that leaves the same hosts leaves the menu as it is.
    if (&rows == list && !changed && host < 0)
        return;
    list = &rows;
    std::size_t at = 0;
    if (host >= 0) {
        const auto it = std::find(rows.begin(), rows.end(), t_row::Host(host));
        at = it == rows.end() ? 0 : static_cast<std::size_t>(it - rows.begin());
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
    if (menu && !find.IsOpen() && host < size && list == &fileRows && Folded(GroupOf(t_row::Host(host)))) {
        state.folded.erase(groups.names[GroupOf(t_row::Host(host))]);
        Refold(t_spot{t_row::Host(host), 0});
    }
    const bool listed = menu && std::find(list->begin(), list->end(), t_row::Host(host)) != list->end();
    if (listed)
        Reveal(host);
    status = "Go to " + goTo +
             (listed ? "" : host < size && actions.annotated.Hidden(host) ? ": hidden, H shows it" : ": no such host");
}

bool HostMenu::GoToEnded() const
{
    return std::chrono::steady_clock::now() - goToAt >= kGoToPause;
}

// Makes host current: on the page shown when it is there, else on a page
// that shows it.
void HostMenu::Reveal(int host)
{
    const std::size_t at =
        static_cast<std::size_t>(std::find(list->begin(), list->end(), t_row::Host(host)) - list->begin());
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

// A question in the status label, answered by the next key. A resize
// leaves it unanswered: the menu at the new size asks it again.
HostMenu::Answer HostMenu::Confirm(const std::string& question)
{
    frame.ShowLastStatus(question.c_str());
    for (;;) {
        if (frame.Leaving() || frame.SizeChanged())
            return Answer::LATER;
        const keys::t_key key = frame.ReadKey();
        if (key.kind == keys::t_key::NONE || frame.SizeChanged())
            continue;
        const keys::Action action = keys::Lookup(keys::Dialog::CONFIRM, key);
        if (action != keys::Action::REDRAW)
            return action == keys::Action::YES ? Answer::YES : Answer::NO;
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
        const t_row& row = (*list)[i];
        // The stretches are in list order, so a row is looked for from
        // where the one before it was.
        std::size_t k = 0;
        for (; k < before.size(); ++k) {
            const std::size_t at = (seen + k) % before.size();
            if (before[at].item && before[at].row == row && before[at].recent == state.recentFirst) {
                stretch.push_back(std::move(before[at]));
                seen = at + 1;
                break;
            }
        }
        if (k == before.size())
            stretch.push_back(Entry(row));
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
    frame.UseHints(find.IsOpen() ? kFindHints : kHostMenuFrame.hints);
    frame.DrawBorder();
    ShowHintLabel();
    if (find.IsOpen()) {
        const int found = static_cast<int>(find.Found().size());
        const std::string count =
            found > 0 ? std::to_string(found) + " of " + std::to_string(fileOrder.size()) : "No match";
        SetStatuslabel(count.c_str());
    } else {
        SetStatuslabel(label.c_str());
    }
    if (WINDOW* win = frame.Window())
        DrawFindLine(win, frame.Width(), find);
    DrawHeadings();
    DrawMeaning();
    DrawReach();
    PlaceCursor();
    frame.Refresh();
}

void HostMenu::CloseDialog()
{
    frame.Close(menu);
}

// The current host's index, or -1 when no host is current (a heading, or
// an empty list).
int HostMenu::GetItem()
{
    const t_row* row = CurrentRow();
    return row && !row->IsHeading() ? row->index : -1;
}

// A host's item, named by its number and described by its line. The menu
// measures and draws the whole of every line it holds, also what lies
// beyond the subwindow's right edge, so it gets only what can be seen.
HostMenu::t_entry HostMenu::Entry(const t_row& row)
{
    t_entry entry;
    entry.row = row;
    const int host = row.index;
    if (row.IsHeading()) {
        // Its text is drawn over it: the item only takes its row.
        entry.name.reset(ToCharArray(std::string(nameWidth, ' ')));
        entry.cut.reset(ToCharArray(std::string()));
        entry.item.reset(new_item(entry.name.get(), entry.cut.get()));
        return entry;
    }
    entry.name.reset(ToCharArray(Name(host)));
    entry.recent = state.recentFirst;
    const char* line = lines[host];
    const int room = frame.Width() - 10 - static_cast<int>(sizeof kMark - 1) - static_cast<int>(nameWidth) - 1 -
                     (state.reachColumn ? kReachColumns : 0);
    std::string_view whole(line);
    const bool hidden = actions.annotated.Hidden(host);
    const std::string* note = actions.annotated.Note(host);
    std::string made;
    if (hidden || note) {
        // A hidden host that H lists says so first; a note goes after the
        // line where there is room for some of it.
        made = (hidden ? kHiddenSign : "") + std::string(whole);
        const int left = room - text::Width(made);
        constexpr int kNoteLead = 4; // "  # "
        constexpr int kLeastNote = 6;
        if (note && left >= kNoteLead + kLeastNote)
            made += "  # " + CutTo(text::Visible(*note), left - kNoteLead);
        whole = made;
    }
    // A character takes no more columns than it has bytes.
    // Most recent first, how long ago stands at the right, where the line
    // leaves room for it and a gap of two.
    const std::string ago = state.recentFirst && actions.ago ? actions.ago(host) : std::string();
    const int width = ago.empty() ? 0 : text::Width(whole);
    if (!ago.empty() && width + 2 + static_cast<int>(ago.size()) <= room) {
        entry.cut.reset(ToCharArray(std::string(whole) + std::string(static_cast<std::size_t>(room - width) - ago.size(), ' ') + ago));
        line = entry.cut.get();
    } else if (room >= 1 && whole.size() > static_cast<std::size_t>(room)) {
        entry.cut.reset(ToCharArray(CutTo(whole, room)));
        line = entry.cut.get();
    } else if (!made.empty()) {
        entry.cut.reset(ToCharArray(made));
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
