#ifndef DIALOGFRAME_H
#define DIALOGFRAME_H

#include <curses.h>
#include <wchar.h>

// What tells one dialog's frame from another's.
struct t_frame_style {
    int spaceH;          // height margin in percent
    int subTop;          // window row where the content's subwindow starts
    int subRowsLess;     // rows of the window that the subwindow leaves out
    const char* hint;    // hint bar, drawn from window column 4 of the bottom border
    struct Hot {
        int column;
        const char* letters;
    } hot[4];            // bold key letters inside the hint bar's brackets
};

// The frame that every dialog shares: curses mode on and off, the bounds of
// the bordered window, the title, the hint bar, the status label and the
// size check. A terminal too small for the frame gets a notice instead of
// a window; then scrn and sub stay null and every drawing call is a no-op.
class DialogFrame {
public:
    // How long a key read waits, so that a resize is never missed for long.
    static constexpr int KEY_TIMEOUT_MS = 100;
    static constexpr int ESCAPE_DELAY_MS = 25;
    static constexpr const char* TITLE = "Gatewrangler v0.3";

    explicit DialogFrame(const t_frame_style& style);

    void Open();             // curses mode on; the dialog takes its bounds next
    void CalculateBounds();
    bool Fits() const;
    bool SizeChanged() const;
    // Refreshes the standard screen and makes the window and its subwindow,
    // or shows the notice when the terminal is too small. Returns scrn.
    WINDOW* OpenWindow();
    void DrawBorder();
    void ShowTitle();
    void ShowHintLabel();
    void SetStatuslabel(const char* msg);
    void Refresh();
    // A status text drawn just before the dialog leaves must reach the terminal.
    void ShowLastStatus(const char* msg);
    int ReadKey();
    // As ReadKey, for text: OK with a character, KEY_CODE_YES with a key code.
    int ReadWideKey(wint_t* key);
    void Close();            // curses mode off; the windows stay for the content's release
    void DeleteWindows();

    int startPosX;
    int startPosY;
    int screenWidth;
    int screenHeight;
    int width;
    int height;
    WINDOW* scrn;
    WINDOW* sub;

private:
    void ShowTooSmall();

    const t_frame_style& style;
};

#endif
