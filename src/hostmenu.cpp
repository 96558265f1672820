#include "hostmenu.h"

#include <cstring>

#include "gatewrangler.h"

namespace {

const t_frame_style kHostMenuFrame = {
    15, 2, 4, "| [ ]Exit [ ]Refresh [      ]Select [ ]Help |",
    {{7, "q"}, {15, "r"}, {26, "Return"}, {41, "h"}},
};

} // namespace

HostMenu::HostMenu(char**& items, int size)
    : currentIndex(0), frame(kHostMenuFrame), size(0), menu(nullptr), menu_items(nullptr),
      itemsFreed(false)
{
    this->size = size;
    menu_items = new ITEM*[size + 1]();
    itemNames.reserve(size);
    for (int i = 0; i < size; ++i) {
        itemNames.push_back(ToCharArray(std::to_string(i) + ": "));
        menu_items[i] = new_item(itemNames.back(), items[i]);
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
        menu = new_menu(menu_items);
        set_menu_win(menu, frame.scrn);
        set_menu_sub(menu, frame.sub);
        set_menu_format(menu, frame.height - 4, 1);
        set_menu_mark(menu, " * ");
        post_menu(menu);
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
        const int key = frame.ReadKey();
        draw = true;
        switch (key) {
        case ERR: // the read timed out: no key
            draw = false;
            break;
        case '\n':
            // Without a menu on screen there is nothing to choose.
            if (menu)
                return Leave("Connecting...", GetItem());
            break;
        case 'a':
            return Leave("Add host...", RESULT_ADD_HOST);
        case 'h':
            return Leave("Help...", RESULT_HELP);
        case 'q':
            return Leave("Quiting...", RESULT_EXIT);
        case 'r':
            return Leave("Refreshing...", RESULT_REFRESH);
        case KEY_DOWN:
            OneStepDown();
            break;
        case KEY_UP:
            OneStepUp();
            break;
        case KEY_NPAGE:
            PageDown();
            break;
        case KEY_PPAGE:
            PageUp();
            break;
        default:
            refresh();
            break;
        }
    }
}

int HostMenu::Leave(const char* status, int result)
{
    frame.ShowLastStatus(status);
    return result;
}

void HostMenu::OneStepUp()
{
    menu_driver(menu, REQ_UP_ITEM);
}

void HostMenu::OneStepDown()
{
    menu_driver(menu, REQ_DOWN_ITEM);
}

void HostMenu::PageUp()
{
    menu_driver(menu, REQ_SCR_UPAGE);
}

void HostMenu::PageDown()
{
    menu_driver(menu, REQ_SCR_DPAGE);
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
    SetStatuslabel(status);
    frame.Refresh();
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
    return item_index(current_item(menu));
}

char* HostMenu::ToCharArray(const std::string& value)
{
    char* text = new char[value.size() + 1];
    std::memcpy(text, value.c_str(), value.size() + 1);
    return text;
}
