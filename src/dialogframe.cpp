/*
 * Puts a bordered curses window on the terminal, with a title, a hint bar and a status label.
 * Open, CalculateBounds and OpenWindow run in that order, since the window is made from the stored
 * bounds; drawing then waits in curses' buffers until Refresh. Close leaves scrn and sub to
 * DeleteWindows, which has to run before another OpenWindow overwrites them.
 */
#include "dialogframe.h"

#include <cstring>

DialogFrame::DialogFrame(const t_frame_style& style)
    : startPosX(0), startPosY(0), screenWidth(0), screenHeight(0), width(0), height(0),
      scrn(nullptr), sub(nullptr), style(style)
{
}

void DialogFrame::Open()
{
    clear();
    initscr();
    cbreak();
    keypad(stdscr, TRUE);
    noecho();
    curs_set(0);
    timeout(KEY_TIMEOUT_MS);
    set_escdelay(ESCAPE_DELAY_MS);
}

void DialogFrame::CalculateBounds()
{
    const int H = getmaxy(stdscr);
    const int W = getmaxx(stdscr);
    screenHeight = H;
    screenWidth = W;
    width = W - (W * 10) / 100;
    height = H - (H * style.spaceH) / 100;
    // On 80 columns by 24 rows with spaceH 20, the window is 72 by 20 at column 4, row 3. Because
    // of the extra row here, a margin that rounds down to no rows makes Fits fail.
    startPosY = (H - height) / 2 + 1;
    startPosX = (W - width) / 2;
}

bool DialogFrame::Fits() const
{
    // The hint has to end before the window's last column, which holds the border's corner.
    const int hintEnd = 4 + static_cast<int>(std::strlen(style.hint));
    return height - style.subRowsLess >= 1 && width - 10 >= 1 && width >= hintEnd + 1 &&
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
    scrn = newwin(height, width, startPosY, startPosX);
    if (scrn)
        sub = derwin(scrn, height - style.subRowsLess, width - 10, style.subTop, 1);
    return scrn;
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
        box(scrn, 0, 0);
}

void DialogFrame::ShowTitle()
{
    const int len = static_cast<int>(std::strlen(TITLE));
    if (Fits() && screenWidth >= len)
        mvprintw(1, screenWidth / 2 - len / 2, "%s", TITLE);
}

void DialogFrame::ShowHintLabel()
{
    if (!scrn)
        return;
    mvwprintw(scrn, height - 1, 4, "%s", style.hint);
    for (const t_frame_style::Hot& hot : style.hot) {
        if (!hot.letters)
            break;
        for (int i = 0; hot.letters[i]; ++i) {
            const int column = hot.column + i;
            // The unsigned cast keeps a byte above 127 from sign-extending into the attribute bits
            // of chtype.
            if (column < width)
                mvwaddch(scrn, height - 1, column,
                         static_cast<chtype>(static_cast<unsigned char>(hot.letters[i])) | A_BOLD);
        }
    }
}

void DialogFrame::SetStatuslabel(const char* msg)
{
    if (!scrn)
        return;
    const int len = static_cast<int>(std::strlen(msg));
    // The label takes len + 4 columns and leaves four to its right: in 72 columns, "Saved" runs
    // from 59 to 67. A message too long for the window is dropped whole.
    const int column = width - len - 8;
    if (column >= 0)
        mvwprintw(scrn, height - 1, column, "| %s |", msg);
}

void DialogFrame::Refresh()
{
    if (!scrn)
        return;
    // The title on the standard screen goes out with the window, and the
    // window's cursor, where a form types, is the one left on the terminal.
    wnoutrefresh(stdscr);
    wnoutrefresh(scrn);
    doupdate();
}

void DialogFrame::ShowLastStatus(const char* msg)
{
    SetStatuslabel(msg);
    Refresh();
}

int DialogFrame::ReadKey()
{
    // Open sets keypad and the timeout on stdscr alone; a read from scrn would block and leave
    // function keys undecoded.
    return wgetch(stdscr);
}

int DialogFrame::ReadWideKey(wint_t* key)
{
    return wget_wch(stdscr, key);
}

void DialogFrame::Close()
{
    clear();
    curs_set(1);
    echo();
    endwin();
}

void DialogFrame::DeleteWindows()
{
    // A derived window shares its parent's cells, so it is deleted first.
    if (sub)
        delwin(sub);
    if (scrn)
        delwin(scrn);
    sub = nullptr;
    scrn = nullptr;
}
