/*
 * Shows a text file in a scrolling curses menu, one item a line. Initialize must come before
 * ShowDialog, because it reads the file and makes the items that the menu is built from.
 * ShowDialog then opens the frame, handles keys until q and closes again. A resize replaces the
 * menu and its windows, while the items and their texts last until the destructor.
 */
#include "helpdialog.h"

#include <cstring>
#include <string>

#include "gatewrangler.h"
#include "helpfile.h"

namespace {

const t_frame_style kHelpFrame = {20, 1, 2, "| [ ]Exit |", {{7, "q"}}};

// Every entry shows this name before its text.
const char kEntryName[] = "# ";

} // namespace

HelpDialog::HelpDialog()
    : filename("manual"), frame(kHelpFrame), size(0), menu(nullptr), menu_items(nullptr)
{
}

HelpDialog::~HelpDialog()
{
    Gatewrangler::Log("Destory help dialog");
    // The items go before the texts they point at, and free_item works only once Close has freed
    // the menu they were connected to.
    for (int i = 0; i < size; ++i)
        free_item(menu_items[i]);
    delete[] menu_items;
    for (char* text : texts)
        delete[] text;
}

void HelpDialog::Initialize(const char* file)
{
    Gatewrangler::Log("Read manual");
    filename = file;
    std::vector<std::string> lines;
    if (!HelpFile::Read(filename, lines))
        Gatewrangler::Log("Manual not found!");
    texts.reserve(lines.size());
    for (const std::string& line : lines) {
        char* text = new char[line.size() + 1];
        std::memcpy(text, line.c_str(), line.size() + 1);
        texts.push_back(text);
    }
    GenerateMenu(texts);
}

void HelpDialog::GenerateMenu(std::vector<char*>& items)
{
    size = static_cast<int>(items.size());
    // The extra null slot ends the array for new_menu. Each line goes in as a description, since
    // new_item refuses an empty name and a help line may be blank.
    menu_items = new ITEM*[size + 1]();
    for (int i = 0; i < size; ++i)
        menu_items[i] = new_item(kEntryName, items[i]);
}

int HelpDialog::ShowDialog()
{
    Start();
    const int result = Loop();
    Close();
    return result;
}

void HelpDialog::Start()
{
    frame.Open();
    CalcualteBounds();
}

void HelpDialog::CalcualteBounds()
{
    frame.CalculateBounds();
}

void HelpDialog::OpenMenu()
{
    // Without a window menu stays null; menu_driver then refuses the requests, and q still leaves.
    if (!frame.OpenWindow())
        return;
    menu = new_menu(menu_items);
    set_menu_win(menu, frame.scrn);
    set_menu_sub(menu, frame.sub);
    set_menu_format(menu, frame.height - 2, 1);
    set_menu_mark(menu, "");
    post_menu(menu);
    ShowWindow();
}

int HelpDialog::Loop()
{
    OpenMenu();
    for (;;) {
        if (frame.SizeChanged())
            Resize();
        const int key = frame.ReadKey();
        switch (key) {
        // This continues the for loop: a timeout skips the redraw but still leads to the size
        // check.
        case ERR: // the read timed out: no key
            continue;
        case 'q':
            frame.ShowLastStatus("Quiting...");
            return 0;
        case KEY_UP:
        case 'k':
            OneStepUp();
            break;
        case KEY_DOWN:
        case 'j':
            OneStepDown();
            break;
        case KEY_HOME:
            First();
            break;
        case KEY_END:
            Last();
            break;
        case KEY_PPAGE:
            PageUp();
            break;
        case KEY_NPAGE:
            PageDown();
            break;
        default:
            break;
        }
        ShowWindow();
    }
}

void HelpDialog::Resize()
{
    // Close must free the old menu first, as an item can belong to only one menu at a time. The
    // new menu starts at the first line again.
    Close();
    Start();
    OpenMenu();
    frame.Refresh();
}

void HelpDialog::Close()
{
    frame.Close();
    // free_menu refuses a posted menu, and unposting still writes to the menu's window, so the
    // windows are deleted last.
    if (menu) {
        unpost_menu(menu);
        free_menu(menu);
        menu = nullptr;
    }
    frame.DeleteWindows();
}

void HelpDialog::ShowWindow()
{
    frame.DrawBorder();
    ShowTitle();
    ShowHintLabel();
    SetStatuslabel("Help");
    frame.Refresh();
}

void HelpDialog::ShowTitle()
{
    frame.ShowTitle();
}

void HelpDialog::ShowHintLabel()
{
    frame.ShowHintLabel();
}

void HelpDialog::SetStatuslabel(const char* msg)
{
    frame.SetStatuslabel(msg);
}

// At the first line the driver denies the request and nothing moves.
void HelpDialog::OneStepUp()
{
    menu_driver(menu, REQ_UP_ITEM);
}

void HelpDialog::OneStepDown()
{
    menu_driver(menu, REQ_DOWN_ITEM);
}

void HelpDialog::PageUp()
{
    menu_driver(menu, REQ_SCR_UPAGE);
}

void HelpDialog::PageDown()
{
    menu_driver(menu, REQ_SCR_DPAGE);
}

void HelpDialog::First()
{
    menu_driver(menu, REQ_FIRST_ITEM);
}

void HelpDialog::Last()
{
    menu_driver(menu, REQ_LAST_ITEM);
}
