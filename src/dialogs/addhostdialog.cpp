#include "addhostdialog.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <cwchar>
#include <vector>

#include "gatewrangler.h"
#include "hoststore.h"
#include "linereader.h"
#include "safewrite.h"
#include "text.h"

namespace {

// The subwindow takes every row inside the border but the last, so that
// the five fields fit a terminal of nine rows.
const t_frame_style kAddHostFrame = {20, 1, 3, {{"Esc", "Exit"}, {"Return", "Save"}}};

const char* const kLabels[] = {"Name:", "Host:", "Port:", "User:", "Note:"};
// The columns each field shows; its text may be longer and scrolls within
// them. The port's leaves a column after five digits for the cursor.
const int kWidths[] = {40, 40, 6, 20, 40};
// A field holds what a host line can, and a cell more for the cursor
// after it: no character takes fewer bytes than cells.
const int kMostCells = static_cast<int>(linereader::MAX_LINE) + 1;
const char kTooLong[] = "Too long: a host line holds 254 bytes";

// A paste comes between these marks where the terminal is asked for them
// (its bracketed paste mode), so that it is taken whole or not at all.
const int kPasteStart = KEY_MAX + 1;
const int kPasteEnd = KEY_MAX + 2;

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

// The bytes that character c takes in the locale's encoding, as the form
// hands it back.
std::size_t Bytes(int c)
{
    char mb[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t n = std::wcrtomb(mb, static_cast<wchar_t>(c), &state);
    return n == static_cast<std::size_t>(-1) ? 1 : n;
}

// A mode of the terminal, set between two screens: what curses has to
// write goes out at the next refresh, after it.
void TerminalMode(const char* sequence)
{
    refresh();
    const std::size_t n = std::strlen(sequence);
    if (write(STDOUT_FILENO, sequence, n) != static_cast<ssize_t>(n)) {
        // A terminal that takes no more output takes no paste either.
    }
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
      editLine(0), editAbove(0), listFull(false), pasting(false), ready("Add host"), status(ready)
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
    for (int i = 0; i < kFields; ++i) {
        owners[i].reset(new_field(1, kWidths[i], i, 8, 0, 0));
        fields[i] = owners[i].get();
    }
    fields[kFields] = nullptr;
    for (int i = 0; i < kFields; ++i) {
        set_field_back(fields[i], A_UNDERLINE);
        // Typing at a field's start inserts, and what was there stays:
        // Enter stores what the fields hold. A field grows past its
        // columns and scrolls, so that nothing typed or pasted is cut;
        // how much the fields hold together is the line's limit (Fits).
        field_opts_off(fields[i], O_AUTOSKIP | O_BLANK | O_STATIC);
        set_max_field(fields[i], kMostCells);
    }
}

std::string AddHostDialog::Misfit(const t_host& host, const std::string& note)
{
    static const char* const kNames[] = {"name", "host", "port", "user", "note"};
    const std::string* values[] = {&host.name, &host.host, &host.port, &host.user, &note};
    for (int i = 0; i < kFields; ++i) {
        const std::string_view value = *values[i];
        for (std::size_t pos = 0; pos < value.size();) {
            const text::t_char c = text::Next(value.substr(pos));
            const unsigned char byte = static_cast<unsigned char>(value[pos]);
            if (byte == '\t')
                return std::string("a tab in its ") + kNames[i];
            if (!c.printable)
                return std::string(byte < 0x20 || byte == 0x7f ? "a control character in its " : "non-UTF-8 bytes in its ") +
                       kNames[i];
            pos += c.length;
        }
    }
    return std::string();
}

void AddHostDialog::Edit(const t_host& host, std::size_t line, const std::string& old, const std::string& note,
                         std::size_t above)
{
    editing = true;
    editLine = line;
    editOld = old;
    editNote = note;
    editAbove = above;
    set_field_buffer(fields[kNote], 0, note.c_str());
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
    if (posted) {
        define_key("\033[200~", kPasteStart);
        define_key("\033[201~", kPasteEnd);
        TerminalMode("\033[?2004h");
        pasting = true;
    }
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
        if (posted && key.kind == keys::t_key::CODE && key.value == kPasteStart) {
            Paste();
            KeepFieldEdits();
        } else if (posted) {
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
                else if (keys::IsText(key) && Fits(Bytes(key.value)))
                    form_driver_w(form.get(), OK, static_cast<wchar_t>(key.value));
                else if (keys::IsText(key))
                    status = kTooLong;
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
    // The field left shows the start of its text again.
    Drive(REQ_BEG_LINE);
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

// Whether more bytes, typed into the current field, leave a line that the
// host files can hold: the fields, their separators and, for an empty
// user, the ";" that keeps it a field.
bool AddHostDialog::Fits(std::size_t more) const
{
    const int typedInto = field_index(current_field(form.get()));
    // The note has a line of its own, after "#@ note: ".
    if (typedInto == kNote)
        return 9 + FieldText(fields[kNote]).size() + more <= linereader::MAX_LINE;
    std::size_t bytes = 3 + more;
    for (int i = 0; i < 4; ++i)
        bytes += FieldText(fields[i]).size();
    if (FieldText(fields[3]).empty() && typedInto != 3)
        ++bytes;
    return bytes <= linereader::MAX_LINE;
}

// A paste is typed whole where it fits, and else not at all: a line end
// after it, as a copied line brings, is no part of it.
void AddHostDialog::Paste()
{
    std::vector<keys::t_key> pasted;
    for (;;) {
        // A pause without its end mark ends it too.
        const keys::t_key key = frame.ReadKey();
        if (key.kind == keys::t_key::NONE || frame.Leaving() ||
            (key.kind == keys::t_key::CODE && key.value == kPasteEnd))
            break;
        pasted.push_back(keys::Normalize(key));
    }
    while (!pasted.empty() && pasted.back().kind == keys::t_key::CODE && pasted.back().value == KEY_ENTER)
        pasted.pop_back();
    std::size_t bytes = 0;
    for (const keys::t_key& key : pasted) {
        if (!keys::IsText(key)) {
            status = "Not pasted: one line of text only";
            return;
        }
        bytes += Bytes(key.value);
    }
    if (!Fits(bytes)) {
        status = kTooLong;
        return;
    }
    for (const keys::t_key& key : pasted)
        form_driver_w(form.get(), OK, static_cast<wchar_t>(key.value));
}

bool AddHostDialog::Save()
{
    t_host host{FieldText(fields[0]), FieldText(fields[1]), FieldText(fields[2]), FieldText(fields[3])};
    const hoststore::t_note_edit note{editAbove, editNote, FieldText(fields[kNote])};
    std::string why;
    t_host checked = host;
    if (!editing && makeFolders && *filename && hoststore::Prepare(checked).empty())
        why = safewrite::MakeFolders(filename);
    if (why.empty())
        why = editing ? hoststore::Replace(filename, editLine, editOld, host, &stored, &note)
                      : hoststore::Save(filename, host, note.note);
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
    // Pastes outside the form come as they are again.
    if (pasting) {
        TerminalMode("\033[?2004l");
        pasting = false;
    }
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
        for (int i = 0; i < kFields; ++i)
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
