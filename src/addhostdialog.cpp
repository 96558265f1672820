#include "addhostdialog.h"

#include <climits>
#include <cstdlib>
#include <vector>

#include "config.h"
#include "gatewrangler.h"
#include "hoststore.h"

namespace {

const t_frame_style kAddHostFrame = {
    20, 1, 4, "| [   ]Exit [      ]Save |", {{7, "Esc"}, {17, "Return"}},
};

const char kReady[] = "Add host";
const char* const kLabels[] = {"Name:", "Host:", "Port:", "User:"};
const int kWidths[] = {40, 40, 5, 20};
const int kEscape = 27;

} // namespace

AddHostDialog::AddHostDialog()
    : filename(""), frame(kAddHostFrame), form(nullptr), fields{}, posted(false), current(0),
      status(kReady)
{
}

AddHostDialog::~AddHostDialog()
{
    Gatewrangler::Log("Destory AddHostDialog");
    for (FIELD* field : fields) {
        if (field)
            free_field(field);
    }
}

void AddHostDialog::Initialize(const char* file)
{
    filename = file;
    GenerateForm();
}

void AddHostDialog::GenerateForm()
{
    Gatewrangler::Log("Generate form");
    for (int i = 0; i < 4; ++i)
        fields[i] = new_field(1, kWidths[i], i, 8, 0, 0);
    fields[4] = nullptr;
    for (int i = 0; i < 4; ++i) {
        set_field_back(fields[i], A_UNDERLINE);
        field_opts_off(fields[i], O_AUTOSKIP);
    }
}

int AddHostDialog::ShowDialog()
{
    Start();
    const int result = Loop();
    Close();
    return result;
}

void AddHostDialog::Start()
{
    frame.Open();
    CalcualteBounds();
    posted = false;
    if (!frame.OpenWindow())
        return;
    form = new_form(fields);
    set_form_win(form, frame.scrn);
    set_form_sub(form, frame.sub);
    posted = post_form(form) == E_OK;
    // The typing position is shown only where there is a form to type into.
    curs_set(posted ? 1 : 0);
    if (posted) {
        // Back in the field the user was typing in, after its text, so that
        // the next key goes on typing rather than replacing the field.
        set_current_field(form, fields[current]);
        form_driver(form, REQ_END_LINE);
        Remember();
    }
}

void AddHostDialog::CalcualteBounds()
{
    frame.CalculateBounds();
}

int AddHostDialog::Loop()
{
    ShowWindow();
    for (;;) {
        if (frame.SizeChanged())
            Resize();
        wint_t key;
        const int kind = frame.ReadWideKey(&key);
        if (kind == ERR) // the read timed out: no key
            continue;
        status = kReady;
        const bool isChar = kind == OK;
        if (isChar && key == kEscape) {
            frame.ShowLastStatus("Quiting...");
            return 0;
        }
        if (posted) {
            if ((isChar && (key == '\n' || key == '\r')) || (!isChar && key == KEY_ENTER)) {
                if (Save())
                    return 0;
            } else if ((!isChar && key == KEY_DOWN) || (isChar && key == '\t')) {
                MoveToField(REQ_NEXT_FIELD);
            } else if (!isChar && (key == KEY_UP || key == KEY_BTAB)) {
                MoveToField(REQ_PREV_FIELD);
            } else if (!isChar && key == KEY_LEFT) {
                form_driver(form, REQ_PREV_CHAR);
            } else if (!isChar && key == KEY_RIGHT) {
                form_driver(form, REQ_NEXT_CHAR);
            } else if ((!isChar && key == KEY_BACKSPACE) || (isChar && (key == 127 || key == 8))) {
                form_driver(form, REQ_DEL_PREV);
            } else if (!isChar && key == KEY_DC) {
                form_driver(form, REQ_DEL_CHAR);
            } else {
                form_driver_w(form, kind, key);
            }
            Remember();
        }
        ShowWindow();
    }
}

void AddHostDialog::MoveToField(int request)
{
    form_driver(form, request);
    form_driver(form, REQ_END_LINE);
}

bool AddHostDialog::Save()
{
    // The form keeps the current field's edits to itself until asked.
    form_driver(form, REQ_VALIDATION);
    t_host host{field_buffer(fields[0], 0), field_buffer(fields[1], 0),
                field_buffer(fields[2], 0), field_buffer(fields[3], 0)};
    std::string why = HostStore::Save(filename, host);
    if (!why.empty()) {
        status = why;
        return false;
    }
    frame.ShowLastStatus("Saved");
    return true;
}

// The form takes a field's edits over only when asked, reading them back
// from the field's window; a terminal that shrinks clips that window before
// the dialog hears of it. So what the current field shows is noted after
// every key, while its window is whole.
void AddHostDialog::Remember()
{
    // After a resize the windows may be clipped already: nothing to learn.
    if (frame.SizeChanged())
        return;
    FIELD* field = current_field(form);
    int rows, cols, row, col, offscreen, buffers;
    field_info(field, &rows, &cols, &row, &col, &offscreen, &buffers);
    std::vector<wchar_t> cells(static_cast<std::size_t>(cols) + 1, L'\0');
    mvwinnwstr(frame.sub, row, col, cells.data(), cols);
    std::string bytes(MB_LEN_MAX * static_cast<std::size_t>(cols) + 1, '\0');
    const std::size_t n = wcstombs(&bytes[0], cells.data(), bytes.size());
    current = field_index(field);
    typed = n == static_cast<std::size_t>(-1) ? std::string() : bytes.substr(0, n);
}

void AddHostDialog::Resize()
{
    Close();
    set_field_buffer(fields[current], 0, typed.c_str());
    Start();
    ShowWindow();
}

void AddHostDialog::Close()
{
    frame.Close();
    if (form) {
        unpost_form(form);
        free_form(form);
        form = nullptr;
    }
    frame.DeleteWindows();
}

void AddHostDialog::ShowWindow()
{
    frame.DrawBorder();
    ShowTitle();
    ShowHintLabel();
    SetStatuslabel(status.c_str());
    if (frame.scrn) {
        for (int i = 0; i < 4; ++i)
            mvwaddstr(frame.scrn, i + 1, 2, kLabels[i]);
    }
    if (posted)
        pos_form_cursor(form);
    frame.Refresh();
}

void AddHostDialog::ShowTitle()
{
    frame.ShowTitle();
}

void AddHostDialog::ShowHintLabel()
{
    frame.ShowHintLabel();
}

void AddHostDialog::SetStatuslabel(const char* msg)
{
    frame.SetStatuslabel(msg);
}
