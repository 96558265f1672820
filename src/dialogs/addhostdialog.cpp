#include "addhostdialog.h"

#include <vector>

#include "gatewrangler.h"
#include "hoststore.h"
#include "safewrite.h"
#include "text.h"

namespace {

const t_frame_style kAddHostFrame = {20, 1, 4, {{"Esc", "Exit"}, {"Return", "Save"}}};

const char* const kLabels[] = {"Name:", "Host:", "Port:", "User:"};
const int kWidths[] = {40, 40, 5, 20};

// The form's request for a key that edits inside a field, or 0. End is
// not among them: see ToTextEnd.
int EditRequest(keys::Action action)
{
    static const struct {
        keys::Action action;
        int request;
    } kEdits[] = {{keys::Action::LEFT, REQ_PREV_CHAR},      {keys::Action::RIGHT, REQ_NEXT_CHAR},
                  {keys::Action::LINE_START, REQ_BEG_LINE}, {keys::Action::ERASE, REQ_DEL_PREV},
                  {keys::Action::DELETE_CHAR, REQ_DEL_CHAR}};
    for (const auto& e : kEdits) {
        if (e.action == action)
            return e.request;
    }
    return 0;
}

// What the form holds in a field, without the blanks that fill it up.
std::string FieldText(FIELD* field)
{
    std::string text = field_buffer(field, 0);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

} // namespace

AddHostDialog::AddHostDialog()
    : filename(""), frame(kAddHostFrame), fields{}, posted(false), current(0), editing(false),
      editLine(0), listFull(false), ready("Add host"), status(ready)
{
}

AddHostDialog::~AddHostDialog()
{
    Gatewrangler::Log("Destory AddHostDialog");
}

void AddHostDialog::Initialize(const char* file)
{
    filename = file;
    GenerateForm();
}

void AddHostDialog::GenerateForm()
{
    Gatewrangler::Log("Generate form");
    for (int i = 0; i < 4; ++i) {
        owners[i].reset(new_field(1, kWidths[i], i, 8, 0, 0));
        fields[i] = owners[i].get();
    }
    fields[4] = nullptr;
    for (int i = 0; i < 4; ++i) {
        set_field_back(fields[i], A_UNDERLINE);
        // Typing at a field's start inserts, and what was there stays:
        // Enter stores what the fields hold.
        field_opts_off(fields[i], O_AUTOSKIP | O_BLANK);
    }
}

std::string AddHostDialog::Misfit(const t_host& host)
{
    static const char* const kNames[] = {"name", "host", "port", "user"};
    const std::string* values[] = {&host.name, &host.host, &host.port, &host.user};
    for (int i = 0; i < 4; ++i) {
        const std::string_view value = *values[i];
        for (std::size_t pos = 0; pos < value.size();) {
            const text::t_char c = text::Next(value.substr(pos));
            const unsigned char byte = static_cast<unsigned char>(value[pos]);
            if (byte == '\t')
                return std::string("its ") + kNames[i] + " holds a tab";
            if (!c.printable)
                return std::string("its ") + kNames[i] +
                       (byte < 0x20 || byte == 0x7f ? " holds a control character" : " holds bytes that are not UTF-8");
            pos += c.length;
        }
        if (text::Width(value) > kWidths[i])
            return std::string("its ") + kNames[i] + " is wider than " + std::to_string(kWidths[i]) + " columns";
    }
    return std::string();
}

void AddHostDialog::Edit(const t_host& host, std::size_t line, const std::string& old)
{
    editing = true;
    editLine = line;
    editOld = old;
    ready = "Edit host";
    status = ready;
    const std::string* values[] = {&host.name, &host.host, &host.port, &host.user};
    for (int i = 0; i < 4; ++i)
        set_field_buffer(fields[i], 0, values[i]->c_str());
}

void AddHostDialog::Start()
{
    frame.Open();
    CalcualteBounds();
    posted = false;
    if (!frame.OpenWindow())
        return;
    form.reset(new_form(fields));
    // Backspace at a field's start stays in the field.
    form_opts_off(form.get(), O_BS_OVERLOAD);
    set_form_win(form.get(), frame.Window());
    set_form_sub(form.get(), frame.Sub());
    posted = post_form(form.get()) == E_OK;
    // The typing position is shown only where there is a form to type into.
    curs_set(posted ? 1 : 0);
    if (posted) {
        // Back in the field the user was typing in, after its text.
        set_current_field(form.get(), fields[current]);
        ToTextEnd();
    }
}

int AddHostDialog::ShowDialog()
{
    Start();
    const int result = Loop();
    Close();
    return result;
}

void AddHostDialog::CalcualteBounds()
{
    frame.CalculateBounds();
}

int AddHostDialog::Loop()
{
    ShowWindow();
    keys::t_key key;
    keys::Action action;
    while (frame.NextKey(keys::Dialog::ADD_HOST, [this] { Resize(); }, key, action)) {
        status = ready;
        if (action == keys::Action::CANCEL)
            return frame.Quit();
        if (posted) {
            switch (action) {
            case keys::Action::SAVE:
                if (Save())
                    return 0;
                break;
            case keys::Action::NEXT_FIELD:
                MoveToField(REQ_NEXT_FIELD);
                break;
            case keys::Action::PREVIOUS_FIELD:
                MoveToField(REQ_PREV_FIELD);
                break;
            case keys::Action::LINE_END:
                ToTextEnd();
                break;
            default:
                if (const int request = EditRequest(action))
                    Drive(request);
                // Text is typed; any other key, whatever the form library
                // would make of its code, changes nothing.
                else if (keys::IsText(key))
                    form_driver_w(form.get(), OK, static_cast<wchar_t>(key.value));
                break;
            }
            KeepFieldEdits();
        }
        ShowWindow();
    }
    return 0;
}

void AddHostDialog::Drive(int request)
{
    form_driver(form.get(), request);
}

void AddHostDialog::MoveToField(int request)
{
    Drive(request);
    ToTextEnd();
}

// The form library's REQ_END_LINE takes a position in the field's buffer,
// which holds a character a cell, for a column, and after double-width text
// it finds cells it never filled: the cursor lands inside the text, or at
// the field's last column. Moving on from the start a character at a time
// steps over the columns each character takes.
void AddHostDialog::ToTextEnd()
{
    Drive(REQ_VALIDATION);
    const std::string typed = FieldText(current_field(form.get()));
    Drive(REQ_BEG_LINE);
    for (std::size_t pos = 0; pos < typed.size();) {
        const text::t_char c = text::Next(std::string_view(typed).substr(pos));
        // An accent shares the column of the character before it.
        if (c.width > 0)
            Drive(REQ_NEXT_CHAR);
        pos += c.length;
    }
}

bool AddHostDialog::Save()
{
    t_host host{FieldText(fields[0]), FieldText(fields[1]), FieldText(fields[2]), FieldText(fields[3])};
    std::string why;
    t_host checked = host;
    if (!editing && makeFolders && *filename && hoststore::Prepare(checked).empty())
        why = safewrite::MakeFolders(filename);
    if (why.empty())
        why = editing ? hoststore::Replace(filename, editLine, editOld, host, &stored)
                      : hoststore::Save(filename, host);
    if (!why.empty()) {
        // Here r is typed: the file is read again from the menu.
        status = why == safewrite::CHANGED ? "File changed; Esc, then r reads it again" : why;
        return false;
    }
    outcome = !editing && listFull ? "Saved; list full" : "Saved";
    frame.ShowLastStatus(outcome.c_str());
    return true;
}

// The form keeps a field's edits in the field's window until asked; they
// are taken into the field after every key, while that window is whole,
// so that a resize or Enter finds them there.
void AddHostDialog::KeepFieldEdits()
{
    // After a resize the windows may be clipped already: nothing to learn.
    if (frame.SizeChanged())
        return;
    form_driver(form.get(), REQ_VALIDATION);
    current = field_index(current_field(form.get()));
}

void AddHostDialog::Resize()
{
    Close();
    Start();
    ShowWindow();
}

void AddHostDialog::Close()
{
    frame.Close(form);
}

void AddHostDialog::ShowWindow()
{
    frame.DrawBorder();
    ShowTitle();
    ShowHintLabel();
    // A frame without its form takes no typing: the label says why.
    SetStatuslabel(posted || !frame.Window() ? status.c_str() : "Too small for the form");
    if (WINDOW* win = frame.Window()) {
        for (int i = 0; i < 4; ++i)
            mvwaddstr(win, i + 1, 2, kLabels[i]);
    }
    if (posted)
        pos_form_cursor(form.get());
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
