#ifndef ADDHOSTDIALOG_H
#define ADDHOSTDIALOG_H

#include <form.h>

#include <string>

#include "dialogframe.h"

// A form of four fields for a new host; Enter stores it in the user host
// file, Esc leaves without storing.
class AddHostDialog {
public:
    AddHostDialog();
    ~AddHostDialog();
    AddHostDialog(const AddHostDialog&) = delete;
    AddHostDialog& operator=(const AddHostDialog&) = delete;

    void Initialize(const char* file);
    int ShowDialog();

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
    void MoveToField(int request);
    void Remember();

    const char* filename;
    DialogFrame frame;
    FORM* form;
    FIELD* fields[5];
    bool posted;         // false while the terminal is too small for the form
    int current;         // the field typed in, kept while there is no form
    std::string typed;   // what that field shows, as of the last key
    std::string status;  // what the status label says in the next drawing pass
};

#endif
