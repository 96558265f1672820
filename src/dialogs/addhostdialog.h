#ifndef ADDHOSTDIALOG_H
#define ADDHOSTDIALOG_H

#include <form.h>

#include <array>
#include <cstddef>
#include <string>

#include "config.h"
#include "dialogframe.h"
#include "owned.h"

// A form of four fields for a host of the user host file, and its note: a
// new one, which Enter appends, or one to edit, which Enter stores in place
// of its line.
// Esc leaves without storing.
class AddHostDialog {
public:
    AddHostDialog();
    ~AddHostDialog();
    AddHostDialog(const AddHostDialog&) = delete;
    AddHostDialog& operator=(const AddHostDialog&) = delete;

    void Initialize(const char* file);
    // Edits the host that line number line of the file holds as old.
    // note is its note, which the above annotation lines right above it give.
    void Edit(const t_host& host, std::size_t line, const std::string& old, const std::string& note = std::string(),
              std::size_t above = 0);
    // A host added now would not be listed: the list is full.
    void SetListFull(bool full) { listFull = full; }
    // The file's missing folders are made (0700) by the first save: the
    // user host file that no command line named.
    void SetMakeFolders(bool make) { makeFolders = make; }
    int ShowDialog();
    // What the next host menu says about it, if anything.
    const std::string& Outcome() const { return outcome; }
    // After an edit was stored: the line as it is now, without its LF.
    const std::string& Stored() const { return stored; }

    // Why the form cannot show the host's fields as they are, so that
    // storing them again would change them, or "" when it can.
    static std::string Misfit(const t_host& host, const std::string& note = std::string());

private:
    void ShowWindow();
    void Resize();
    void Close();
    void Start();
    void CalcualteBounds();
    void ShowTitle();
    void ShowHintLabel();
    void SetStatuslabel(const char* msg);
    void GenerateForm();
    int Loop();
    bool Save();
    bool Fits(std::size_t more) const;
    void Paste();
    void Drive(int request);
    void MoveToField(int request);
    void ToTextEnd();
    void KeepFieldEdits();

    const char* filename;
    DialogFrame frame;
    static constexpr int kFields = 5; // name, host, port, user and note
    static constexpr int kNote = 4;
    std::array<owned::Field, kFields> owners;
    FIELD* fields[kFields + 1]; // the fields and a null, for the form
    owned::Form form;    // declared after its fields: it goes first
    bool posted;         // false while the terminal is too small for the form
    int current;         // the field typed in, kept while there is no form
    bool editing;
    std::size_t editLine;
    std::string editOld;
    std::string editNote;   // the note as it was
    std::size_t editAbove;  // the annotation lines above the host
    bool listFull;
    bool makeFolders = false;
    bool pasting;        // the terminal marks pastes
    std::string ready;   // the status label of every drawing pass
    std::string status;  // what the status label says in the next drawing pass
    std::string outcome;
    std::string stored;
};

#endif
