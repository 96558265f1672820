/*
 * Shows a text file as a one-column curses menu that scrolls, one item per line. Initialize reads
 * the file and builds the items once, before ShowDialog opens the screen, loops over keys and
 * closes it again. The texts and items outlast every screen; a resize frees and remakes only the
 * menu and the windows.
 */
#include "helpdialog.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "gatewrangler.h"
#include "helpfile.h"
#include "text.h"

namespace {

// The frame keeps a reference to this style, so it must outlive every dialog.
const t_frame_style kHelpFrame = {20, 1, 2, {{"q", "Exit"}}};

// Every entry shows this name before its text.
const char kEntryName[] = "# ";

} // namespace

HelpDialog::HelpDialog() : filename("manual"), frame(kHelpFrame), size(0), label("Help") {}

HelpDialog::~HelpDialog()
{
    Gatewrangler::Log("Destory help dialog");
}

void HelpDialog::Initialize(const char* file)
{
    Gatewrangler::Log("Read manual");
    filename = file;
    std::vector<std::string> lines;
    // A failed read is not reported to the caller: it shows only as the status label.
    if (!helpfile::Read(filename, lines)) {
        Gatewrangler::Log("Manual not found!");
        label = "Cannot read " + text::Visible(filename ? filename : "") + ": " + std::strerror(errno);
    }
    texts.reserve(lines.size());
    for (const std::string& line : lines) {
        texts.emplace_back(new char[line.size() + 1]);
        std::memcpy(texts.back().get(), line.c_str(), line.size() + 1);
    }
    GenerateMenu(texts);
}

void HelpDialog::GenerateMenu(std::vector<std::unique_ptr<char[]>>& entries)
{
    size = static_cast<int>(entries.size());
    items.reserve(entries.size());
    for (const auto& text : entries) {
        // The menu library refuses an item with an empty name, so the line, which may be blank,
        // goes in as the description.
        items.emplace_back(new_item(kEntryName, text.get()));
        menu_items.push_back(items.back().get());
    }
    menu_items.push_back(nullptr);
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
    // Without a window menu stays null, until a resize comes back here.
    if (!frame.OpenWindow())
        return;
    menu.reset(new_menu(menu_items.data()));
    set_menu_win(menu.get(), frame.Window());
    set_menu_sub(menu.get(), frame.Sub());
    // Two rows fewer, as in kHelpFrame's subwindow: a height of 20 shows 18 lines. A posted menu
    // refuses a new format, so this precedes post_menu.
    set_menu_format(menu.get(), frame.Height() - 2, 1);
    set_menu_mark(menu.get(), "");
    post_menu(menu.get());
    ShowWindow();
}

int HelpDialog::Loop()
{
    OpenMenu();
    keys::t_key key;
    keys::Action action;
    // Resize may run inside this call, so menu can be another one afterwards.
    while (frame.NextKey(keys::Dialog::HELP, [this] { Resize(); }, key, action)) {
        if (action == keys::Action::QUIT)
            return frame.Quit();
        if (const int request = DialogFrame::MenuRequest(action))
            menu_driver(menu.get(), request);
        ShowWindow();
    }
    return 0;
}

void HelpDialog::Resize()
{
    // An item belongs to one menu at a time: the old menu must go before OpenMenu connects the
    // same items again.
    Close();
    Start();
    OpenMenu();
    frame.Refresh();
}

void HelpDialog::Close()
{
    frame.Close(menu);
}

void HelpDialog::ShowWindow()
{
    frame.DrawBorder();
    ShowTitle();
    ShowHintLabel();
    SetStatuslabel(label.c_str());
    // The terminal's cursor, unseen, on the current row: where a screen
    // reader looks.
    if (menu && pos_menu_cursor(menu.get()) == E_OK && frame.Sub())
        wcursyncup(frame.Sub());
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
