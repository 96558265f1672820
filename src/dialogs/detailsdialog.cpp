/*
 * Shows prepared lines in a scrollable window until the user quits or the frame delivers no more
 * keys. Start lays the content out into rows for the window's width, Scroll moves top over them
 * and ShowWindow draws from top on. Resize closes and starts again, so that the rows match the new
 * width.
 */
#include "detailsdialog.h"

#include <algorithm>

namespace {

const t_frame_style kDetailsFrame = {20, 1, 2, {{"q", "Exit"}}};

} // namespace

DetailsDialog::DetailsDialog() : frame(kDetailsFrame), top(0) {}

void DetailsDialog::Initialize(std::vector<details::t_line> lines, const std::string& statusLabel)
{
    content = std::move(lines);
    label = statusLabel;
}

int DetailsDialog::ShowDialog()
{
    Start();
    const int result = Loop();
    Close();
    return result;
}

void DetailsDialog::Start()
{
    frame.Open();
    CalcualteBounds();
    // Text starts at column 2; four columns less leaves the border and a blank on either side.
    if (frame.OpenWindow())
        rows = details::Layout(content, frame.Width() - 4);
}

void DetailsDialog::CalcualteBounds()
{
    frame.CalculateBounds();
}

int DetailsDialog::Loop()
{
    ShowWindow();
    keys::t_key key;
    keys::Action action;
    while (frame.NextKey(keys::Dialog::DETAILS, [this] { Resize(); }, key, action)) {
        if (action == keys::Action::QUIT)
            return frame.Quit();
        Scroll(action);
        ShowWindow();
    }
    return 0;
}

void DetailsDialog::Scroll(keys::Action action)
{
    const std::size_t page = static_cast<std::size_t>(std::max(1, frame.Height() - 2));
    // The highest top that still fills the window: 50 rows at height 20 give a page of 18 and a
    // last of 32. Content that fits gives 0.
    const std::size_t last = rows.size() > page ? rows.size() - page : 0;
    switch (action) {
    case keys::Action::UP:
        // top is unsigned, so a step below 0 would wrap round to a huge row.
        top = top > 0 ? top - 1 : 0;
        break;
    case keys::Action::DOWN:
        top = std::min(top + 1, last);
        break;
    case keys::Action::PAGE_UP:
        top = top > page ? top - page : 0;
        break;
    case keys::Action::PAGE_DOWN:
        top = std::min(top + page, last);
        break;
    case keys::Action::FIRST:
        top = 0;
        break;
    case keys::Action::LAST:
        top = last;
        break;
    default:
        break;
    }
}

void DetailsDialog::Resize()
{
    Close();
    Start();
    // Lines break elsewhere at a new width, so the old top could lie past the end.
    top = 0;
    ShowWindow();
}

void DetailsDialog::Close()
{
    frame.Close(nothing);
}

void DetailsDialog::ShowWindow()
{
    frame.DrawBorder();
    ShowTitle();
    ShowHintLabel();
    SetStatuslabel(label.c_str());
    if (WINDOW* win = frame.Window()) {
        const int page = frame.Height() - 2;
        for (int r = 0; r < page; ++r) {
            // Blanks the row first, or the tail of a longer one would stay after scrolling.
            mvwhline(win, r + 1, 1, ' ', frame.Width() - 2);
            const std::size_t at = top + static_cast<std::size_t>(r);
            if (at < rows.size())
                mvwaddstr(win, r + 1, 2, rows[at].c_str());
        }
    }
    frame.Refresh();
}

void DetailsDialog::ShowTitle()
{
    frame.ShowTitle();
}

void DetailsDialog::ShowHintLabel()
{
    frame.ShowHintLabel();
}

void DetailsDialog::SetStatuslabel(const char* msg)
{
    frame.SetStatuslabel(msg);
}
