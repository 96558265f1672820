#ifndef DIALOGFRAME_H
#define DIALOGFRAME_H

#include <curses.h>
#include <menu.h>

#include <functional>
#include <string>
#include <vector>

#include "keys.h"
#include "owned.h"

// One item of a hint bar, shown as [key]label with the key in bold.
struct t_hint {
    const char* key;
    const char* label;
};

// What tells one dialog's frame from another's.
struct t_frame_style {
    int spaceH;          // height margin in percent
    int subTop;          // window row where the content's subwindow starts
    int subRowsLess;     // rows of the window that the subwindow leaves out
    // The hint bar on the bottom border, from window column 4, left to
    // right; the items that do not fit before the status label are left
    // out from the right.
    std::vector<t_hint> hints;
};

// The frame that every dialog shares: curses mode on and off, the bounds of
// the bordered window, the title, the hint bar, the status label, the size
// check and the key read. A terminal too small for the frame gets a notice
// instead of a window; then there is no window and every drawing call is a
// no-op.
class DialogFrame {
public:
    // How long a key read waits, so that a resize is never missed for long.
    static constexpr int KEY_TIMEOUT_MS = 100;
    // The fewest columns of content a window is drawn with: a narrow pane
    // still gets its list.
    static constexpr int MIN_CONTENT_COLUMNS = 10;
    static constexpr int ESCAPE_DELAY_MS = 25;
    static constexpr const char* TITLE = "Gatewrangler v0.3";

    explicit DialogFrame(const t_frame_style& style);

    void Open();             // curses mode on; the dialog takes its bounds next
    void CalculateBounds();
    bool SizeChanged() const;
    // Refreshes the standard screen and makes the window and its subwindow,
    // or shows the notice when the terminal is too small. Returns the window.
    WINDOW* OpenWindow();
    WINDOW* Window() const { return scrn.get(); }
    WINDOW* Sub() const { return sub.get(); }
    int Width() const { return width; }
    int Height() const { return height; }

    // The hint bar shows hints in place of the style's from now on; they
    // must outlive the frame.
    void UseHints(const std::vector<t_hint>& hints) { shownHints = &hints; }
    void DrawBorder();
    void ShowTitle();
    void ShowHintLabel();
    void SetStatuslabel(const char* msg);
    void Refresh();
    // The next refresh repaints the whole terminal, whatever others wrote on it.
    void Redraw();
    // A status text drawn just before the dialog leaves must reach the terminal.
    void ShowLastStatus(const char* msg);

    // The menu library's request for a key that moves in a list, or 0: the
    // one table for every dialog with a menu.
    static int MenuRequest(keys::Action action);

    // The next key of a dialog's loop and its action in dialog: read
    // timeouts are waited through, a change of the terminal's size is
    // answered with resize first, and Ctrl-L makes the next refresh repaint
    // all. False when the dialog is to close at once (see Leaving).
    bool NextKey(keys::Dialog dialog, const std::function<void()>& resize, keys::t_key& key,
                 keys::Action& action);
    // The status a dialog leaves with by its closing key, drawn; then 0,
    // what its loop returns.
    int Quit();

    // One key, or none when the read timed out. Esc with a key at once is
    // one Alt-key. A terminal that has gone, or a signal that ends the
    // program, makes Leaving true: the dialog is to close at once.
    keys::t_key ReadKey();
    bool Leaving() const;

    // Closes the screen: curses mode off, then the dialog's content (its
    // menu or form), then the subwindow and the window, in that order.
    template <typename Content>
    void Close(Content& content)
    {
        EndCurses();
        content.reset();
        DeleteWindows();
    }

private:
    bool Fits() const;
    void ShowTooSmall();
    void DrawHints();
    void EndCurses();
    void DeleteWindows();
    keys::t_key ReadOne();

    const t_frame_style& style;
    int startPosX;
    int startPosY;
    int screenWidth;
    int screenHeight;
    int width;
    int height;
    int labelAt;          // window column where the status label starts
    const std::vector<t_hint>* shownHints; // the style's, unless a dialog chose others
    owned::Window scrn;
    owned::Window sub;    // inside scrn, so declared after it: it goes first
};

#endif
