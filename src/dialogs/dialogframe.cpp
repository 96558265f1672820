#include "dialogframe.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "palette.h"
#include "signals.h"
#include "text.h"

DialogFrame::DialogFrame(const t_frame_style& style)
    : style(style), startPosX(0), startPosY(0), screenWidth(0), screenHeight(0), width(0), height(0),
      labelAt(0), shownHints(&style.hints)
{
}

void DialogFrame::Open()
{
    // Curses has no screen before the first dialog of the run opens.
    const bool first = stdscr == nullptr;
    clear();
    initscr();
    cbreak();
    keypad(stdscr, TRUE);
    noecho();
    curs_set(0);
    palette::Start();
    timeout(KEY_TIMEOUT_MS);
    set_escdelay(ESCAPE_DELAY_MS);
    // Until its first endwin, curses writes its output at every cursor
    // move, a system call for each few bytes; once resumed from an endwin
    // it writes each refresh at once. So the first screen starts out ended,
    // and the first refresh resumes it, before anything is drawn.
    if (first)
        endwin();
}

void DialogFrame::CalculateBounds()
{
    const int H = getmaxy(stdscr);
    const int W = getmaxx(stdscr);
    screenHeight = H;
    screenWidth = W;
    width = W - (W * 10) / 100;
    height = H - (H * style.spaceH) / 100;
    startPosY = (H - height) / 2 + 1;
    startPosX = (W - width) / 2;
}

// The frame needs a few columns of content and the room for its status
// label; the hint bar makes do with what is left.
bool DialogFrame::Fits() const
{
    return height - style.subRowsLess >= 1 && width - 10 >= MIN_CONTENT_COLUMNS &&
           startPosY + height <= screenHeight && startPosX + width <= screenWidth;
}

bool DialogFrame::SizeChanged() const
{
    return getmaxy(stdscr) != screenHeight || getmaxx(stdscr) != screenWidth;
}

WINDOW* DialogFrame::OpenWindow()
{
    refresh();
    if (!Fits()) {
        ShowTooSmall();
        return nullptr;
    }
    scrn.reset(newwin(height, width, startPosY, startPosX));
    labelAt = width - 1;
    if (scrn)
        sub.reset(derwin(scrn.get(), height - style.subRowsLess, width - 10, style.subTop, 1));
    return scrn.get();
}

void DialogFrame::ShowTooSmall()
{
    static const char notice[] = "Terminal too small";
    const int len = static_cast<int>(sizeof notice) - 1;
    const int shown = len < screenWidth ? len : screenWidth;
    erase();
    // Leave the bottom-right cell alone: writing there may scroll the screen.
    const int row = (screenHeight - 1) / 2;
    const int col = (screenWidth - shown) / 2;
    if (row == screenHeight - 1 && col + shown >= screenWidth)
        mvaddnstr(row, col, notice, shown - 1);
    else
        mvaddnstr(row, col, notice, shown);
    refresh();
}

void DialogFrame::DrawBorder()
{
    if (scrn)
        box(scrn.get(), 0, 0);
}

void DialogFrame::ShowTitle()
{
    const int len = static_cast<int>(std::strlen(TITLE));
    if (Fits() && screenWidth >= len)
        mvprintw(1, screenWidth / 2 - len / 2, "%s", TITLE);
}

void DialogFrame::ShowHintLabel()
{
    if (scrn)
        DrawHints();
}

// The items of the hint bar that end before the status label, with a cell
// of the border between the two.
void DialogFrame::DrawHints()
{
    WINDOW* win = scrn.get();
    const int row = height - 1;
    const int last = labelAt - 2; // the last column the bar may take
    int barWidth = 3;             // "|" and " |"
    std::size_t shown = 0;
    const std::vector<t_hint>& hints = *shownHints;
    for (; shown < hints.size(); ++shown) {
        const t_hint& hint = hints[shown];
        const int item = 3 + static_cast<int>(std::strlen(hint.key) + std::strlen(hint.label)); // " [k]label"
        if (4 + barWidth + item - 1 > last)
            break;
        barWidth += item;
    }
    if (shown == 0)
        return;
    int column = 4;
    mvwaddstr(win, row, column, "|");
    ++column;
    for (std::size_t i = 0; i < shown; ++i) {
        const t_hint& hint = hints[i];
        mvwaddstr(win, row, column, " [");
        column += 2;
        wattron(win, A_BOLD);
        mvwaddstr(win, row, column, hint.key);
        wattroff(win, A_BOLD);
        column += static_cast<int>(std::strlen(hint.key));
        mvwaddstr(win, row, column, "]");
        waddstr(win, hint.label);
        column += 1 + static_cast<int>(std::strlen(hint.label));
    }
    mvwaddstr(win, row, column, " |");
}

void DialogFrame::SetStatuslabel(const char* msg)
{
    if (!scrn)
        return;
    // Placed by the columns it takes, and cut where it would reach the
    // left border; a message may name a file, so nothing in it is raw.
    std::string shown = text::Visible(msg);
    const int room = width - 9;
    if (room < 1)
        return;
    shown.resize(text::FitColumns(shown, room));
    const int len = text::Width(shown);
    // The border row again, then the bar as far as it goes before the label.
    WINDOW* win = scrn.get();
    mvwhline(win, height - 1, 1, ACS_HLINE, width - 2);
    labelAt = width - len - 8;
    DrawHints();
    mvwprintw(win, height - 1, labelAt, "| %s |", shown.c_str());
}

void DialogFrame::Refresh()
{
    // Without a window the screen holds the too-small notice alone.
    if (!scrn) {
        refresh();
        return;
    }
    // The title on the standard screen goes out with the window, and the
    // window's cursor, where a form types, is the one left on the terminal.
    wnoutrefresh(stdscr);
    wnoutrefresh(scrn.get());
    doupdate();
}

int DialogFrame::MenuRequest(keys::Action action)
{
    static const struct {
        keys::Action action;
        int request;
    } kMoves[] = {{keys::Action::UP, REQ_UP_ITEM},        {keys::Action::DOWN, REQ_DOWN_ITEM},
                  {keys::Action::PAGE_UP, REQ_SCR_UPAGE}, {keys::Action::PAGE_DOWN, REQ_SCR_DPAGE},
                  {keys::Action::FIRST, REQ_FIRST_ITEM},  {keys::Action::LAST, REQ_LAST_ITEM}};
    for (const auto& move : kMoves) {
        if (move.action == action)
            return move.request;
    }
    return 0;
}

void DialogFrame::Redraw()
{
    clearok(curscr, TRUE);
}

void DialogFrame::ShowLastStatus(const char* msg)
{
    SetStatuslabel(msg);
    Refresh();
}

keys::t_key DialogFrame::ReadOne()
{
    // Where a character may take several bytes, the library puts them
    // together; elsewhere every byte is a key of its own, so that a byte
    // the locale cannot read never swallows the keys after it.
    if (MB_CUR_MAX > 1) {
        wint_t c;
        const int kind = wget_wch(stdscr, &c);
        if (kind == OK)
            return keys::t_key{keys::t_key::CHAR, static_cast<int>(c), false};
        if (kind == KEY_CODE_YES)
            return keys::t_key{keys::t_key::CODE, static_cast<int>(c), false};
    } else {
        const int c = wgetch(stdscr);
        if (c != ERR)
            return keys::t_key{c >= KEY_MIN ? keys::t_key::CODE : keys::t_key::CHAR, c, false};
    }
    // No key: the read timed out, a signal cut it short, or the terminal
    // is gone, and then every read fails at once.
    signals::TerminalGone(STDIN_FILENO);
    return keys::t_key{};
}

keys::t_key DialogFrame::ReadKey()
{
    keys::t_key key = ReadOne();
    if (key.kind == keys::t_key::CHAR && key.value == 27 && !Leaving()) {
        // What came with the Esc, within the escape delay, is already there.
        timeout(0);
        keys::t_key next = ReadOne();
        timeout(KEY_TIMEOUT_MS);
        if (next.kind != keys::t_key::NONE) {
            next.alt = true;
            return next;
        }
    }
    return key;
}

bool DialogFrame::NextKey(keys::Dialog dialog, const std::function<void()>& resize, keys::t_key& key,
                          keys::Action& action)
{
    for (;;) {
        if (Leaving())
            return false;
        if (SizeChanged())
            resize();
        key = ReadKey();
        if (key.kind == keys::t_key::NONE) // the read timed out: no key
            continue;
        // The windows are made anew before anything is drawn in them again
        // (see HostMenu::ShowDialog); the resize itself is no key.
        if (SizeChanged()) {
            resize();
            if (key.kind == keys::t_key::CODE && key.value == KEY_RESIZE)
                continue;
        }
        action = keys::Lookup(dialog, key);
        if (action == keys::Action::REDRAW)
            Redraw();
        return true;
    }
}

int DialogFrame::Quit()
{
    ShowLastStatus("Quiting...");
    return 0;
}

bool DialogFrame::Leaving() const
{
    return signals::Ending() != 0;
}

void DialogFrame::EndCurses()
{
    clear();
    curs_set(1);
    echo();
    endwin();
}

void DialogFrame::DeleteWindows()
{
    sub.reset();
    scrn.reset();
}
