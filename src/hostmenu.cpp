#include "hostmenu.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "gatewrangler.h"
#include "hostfilter.h"
#include "menuwindow.h"

namespace {

const t_frame_style kHostMenuFrame = {
    15, 2, 4, "| [ ]Exit [ ]Refresh [      ]Select [ ]Help |",
    {{7, "q"}, {15, "r"}, {26, "Return"}, {41, "h"}},
};

} // namespace

HostMenu::HostMenu(char**& items, int size)
    : frame(kHostMenuFrame), size(size), menu(nullptr), menu_items(nullptr),
      itemsFreed(false), lines(items), finding(false), first(0)
{
    menu_items = new ITEM*[size + 1]();
    itemNames.reserve(size);
    // The menu aligns the lines after the widest name it holds; it holds a
    // stretch of the list, so every name is as wide as the widest of all.
    const std::size_t widest = std::to_string(size > 0 ? size - 1 : 0).size() + 2;
    for (int i = 0; i < size; ++i) {
        std::string name = std::to_string(i) + ": ";
        name.resize(widest, ' ');
        itemNames.push_back(ToCharArray(name));
        menu_items[i] = new_item(itemNames.back(), items[i]);
        // An item's index is its place in the menu shown, which the find
        // line narrows; the host index stays with the item itself.
        set_item_userptr(menu_items[i], reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    }
    Initialize();
}

HostMenu::~HostMenu()
{
    Gatewrangler::Log("Destory host menu");
    if (!itemsFreed) {
        for (int i = 0; i < size; ++i)
            free_item(menu_items[i]);
    }
    delete[] menu_items;
    for (char* name : itemNames)
        delete[] name;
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
        menu = new_menu(nullptr);
        set_menu_win(menu, frame.scrn);
        set_menu_sub(menu, frame.sub);
        set_menu_mark(menu, " * ");
        list.assign(menu_items, menu_items + size);
        Place(0, 0);
    }

    const char* status = size == 0 ? "No hosts found" : "Ready";
    bool draw = true;
    for (;;) {
        if (draw) {
            ShowMenu(status);
            status = "Ready";
        }
        if (frame.SizeChanged())
            return RESULT_RESIZE;
        wint_t key;
        const int kind = frame.ReadWideKey(&key);
        // A read that timed out is no key: nothing changes.
        draw = kind != ERR;
        if (!draw)
            continue;
        const int result = finding ? FindKey(kind, key) : MenuKey(kind, key);
        if (result != KEEP_GOING)
            return result;
    }
}

// The keys that move in the list, in both modes; j and k only where they
// are no text. True when key was one of them.
bool HostMenu::MoveKey(int kind, wint_t key, bool letters)
{
    if (kind == KEY_CODE_YES) {
        switch (key) {
        case KEY_DOWN:
            OneStepDown();
            return true;
        case KEY_UP:
            OneStepUp();
            return true;
        case KEY_NPAGE:
            PageDown();
            return true;
        case KEY_PPAGE:
            PageUp();
            return true;
        case KEY_HOME:
            First();
            return true;
        case KEY_END:
            Last();
            return true;
        }
    } else if (letters && (key == 'j' || key == 'k')) {
        if (key == 'j')
            OneStepDown();
        else
            OneStepUp();
        return true;
    }
    return false;
}

int HostMenu::MenuKey(int kind, wint_t key)
{
    if (MoveKey(kind, key, true))
        return KEEP_GOING;
    if (kind == OK) {
        switch (key) {
        case '\n':
            // Without a menu on screen there is nothing to choose.
            if (menu)
                return Leave("Connecting...", GetItem());
            return KEEP_GOING;
        case 'a':
            return Leave("Add host...", RESULT_ADD_HOST);
        case 'h':
            return Leave("Help...", RESULT_HELP);
        case 'q':
            return Leave("Quiting...", RESULT_EXIT);
        case 'r':
            return Leave("Refreshing...", RESULT_REFRESH);
        case '/':
            if (menu)
                OpenFind();
            return KEEP_GOING;
        }
    }
    refresh();
    return KEEP_GOING;
}

int HostMenu::FindKey(int kind, wint_t key)
{
    if (MoveKey(kind, key, false))
        return KEEP_GOING;
    const bool enter = kind == OK ? key == '\n' || key == '\r' : key == KEY_ENTER;
    const bool backspace = kind == OK ? key == 127 || key == 8 : key == KEY_BACKSPACE;
    if (enter) {
        if (current_item(menu))
            return Leave("Connecting...", GetItem());
    } else if (backspace) {
        if (!findText.empty()) {
            // Drop the last character, with all the bytes it took.
            std::size_t end = findText.size() - 1;
            while (end > 0 && (static_cast<unsigned char>(findText[end]) & 0xC0) == 0x80)
                --end;
            findText.erase(end);
            Narrow();
        }
    } else if (kind == OK && key == 27) { // Esc
        CloseFind();
    } else if (kind == OK && iswprint(key)) {
        char bytes[MB_LEN_MAX];
        mbstate_t state{};
        const std::size_t n = wcrtomb(bytes, static_cast<wchar_t>(key), &state);
        if (n != static_cast<std::size_t>(-1)) {
            findText.append(bytes, n);
            Narrow();
        }
    }
    return KEEP_GOING;
}

int HostMenu::Leave(const char* status, int result)
{
    frame.ShowLastStatus(status);
    return result;
}

void HostMenu::OpenFind()
{
    finding = true;
    findText.clear();
    Narrow();
    curs_set(1);
}

void HostMenu::CloseFind()
{
    // The host found stays current among all hosts, on the last row of the
    // page if it is not on the first page.
    const int current = GetItem();
    finding = false;
    findText.clear();
    list.assign(menu_items, menu_items + size);
    const std::size_t page = Page();
    if (current >= 0) {
        const std::size_t at = static_cast<std::size_t>(current);
        Place(at >= page ? at - page + 1 : 0, at);
    } else {
        Place(0, 0);
    }
    curs_set(0);
}

void HostMenu::Narrow()
{
    HostFilter filter(findText);
    std::vector<ITEM*> found;
    found.reserve(size);
    for (int i = 0; i < size; ++i) {
        if (filter.Matches(lines[i]))
            found.push_back(menu_items[i]);
    }
    // A key that leaves the same hosts leaves the menu as it is.
    if (found == list)
        return;
    list.swap(found);
    Place(0, 0);
}

std::size_t HostMenu::Page() const
{
    return static_cast<std::size_t>(frame.height - 4);
}

std::size_t HostMenu::Top() const
{
    return first + static_cast<std::size_t>(top_row(menu));
}

std::size_t HostMenu::Current() const
{
    return first + static_cast<std::size_t>(item_index(current_item(menu)));
}

// Gives the menu the stretch of the list around the page that starts at
// top, with the host at list position current as the current item.
void HostMenu::Place(std::size_t top, std::size_t current)
{
    unpost_menu(menu);
    // The menu lets go of its items by walking the array it holds, so the
    // array may change only once the menu holds none.
    set_menu_items(menu, nullptr);
    if (list.empty()) {
        first = 0;
        slice.clear();
        return;
    }
    const t_span span = MenuWindow::Around(list.size(), Page(), top);
    first = span.first;
    slice.assign(list.begin() + span.first, list.begin() + span.first + span.count);
    slice.push_back(nullptr);
    set_menu_items(menu, slice.data());
    set_menu_format(menu, static_cast<int>(Page()), 1);
    post_menu(menu);
    set_top_row(menu, static_cast<int>(top - first));
    set_current_item(menu, slice[current - first]);
}

// One request of the menu driver, with the stretch moved first where the
// request could reach beyond it.
void HostMenu::Move(int request)
{
    if (!menu || list.empty())
        return;
    const std::size_t total = list.size();
    const std::size_t page = Page();
    const t_span span{first, slice.size() - 1};
    if (request == REQ_FIRST_ITEM) {
        if (span.first != 0)
            Place(0, 0);
    } else if (request == REQ_LAST_ITEM) {
        if (span.first + span.count != total)
            Place(total > page ? total - page : 0, total - 1);
    } else if (!MenuWindow::Roomy(span, total, page, Top())) {
        Place(Top(), Current());
    }
    menu_driver(menu, request);
}

void HostMenu::OneStepUp()
{
    Move(REQ_UP_ITEM);
}

void HostMenu::OneStepDown()
{
    Move(REQ_DOWN_ITEM);
}

void HostMenu::PageUp()
{
    Move(REQ_SCR_UPAGE);
}

void HostMenu::PageDown()
{
    Move(REQ_SCR_DPAGE);
}

void HostMenu::First()
{
    Move(REQ_FIRST_ITEM);
}

void HostMenu::Last()
{
    Move(REQ_LAST_ITEM);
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

void HostMenu::ShowMenu(const char* status)
{
    frame.DrawBorder();
    ShowHintLabel();
    if (finding) {
        const int found = static_cast<int>(list.size());
        const std::string count =
            found > 0 ? std::to_string(found) + " of " + std::to_string(size) : "No match";
        SetStatuslabel(count.c_str());
    } else {
        SetStatuslabel(status);
    }
    ShowFindLine();
    frame.Refresh();
}

// The find line stands on the blank row under the top border, with the
// terminal's cursor where the next character goes.
void HostMenu::ShowFindLine()
{
    WINDOW* win = frame.scrn;
    if (!win)
        return;
    mvwhline(win, 1, 1, ' ', frame.width - 2);
    if (!finding)
        return;
    static const char prompt[] = "Find: ";
    const int room = frame.width - 3 - static_cast<int>(sizeof prompt - 1) - 1;
    // Too long a text shows its end, where the typing goes on.
    const char* text = findText.c_str();
    int columns = 0;
    for (const char* p = text; *p; ++p)
        columns += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
    while (columns > room && *text) {
        ++text;
        while ((static_cast<unsigned char>(*text) & 0xC0) == 0x80)
            ++text;
        --columns;
    }
    mvwaddstr(win, 1, 2, prompt);
    waddstr(win, text);
}

void HostMenu::CloseDialog()
{
    frame.Close();
    if (menu) {
        unpost_menu(menu);
        free_menu(menu);
        menu = nullptr;
    }
    for (int i = 0; i < size; ++i)
        free_item(menu_items[i]);
    itemsFreed = true;
    frame.DeleteWindows();
}

int HostMenu::GetItem()
{
    ITEM* current = current_item(menu);
    if (!current)
        return -1;
    return static_cast<int>(reinterpret_cast<intptr_t>(item_userptr(current)));
}

char* HostMenu::ToCharArray(const std::string& value)
{
    char* text = new char[value.size() + 1];
    std::memcpy(text, value.c_str(), value.size() + 1);
    return text;
}
