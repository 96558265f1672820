#ifndef DETAILSDIALOG_H
#define DETAILSDIALOG_H

#include <cstddef>
#include <string>
#include <vector>

#include "details.h"
#include "dialogframe.h"

// The details of one host, in the dialogs' frame, scrolled when they are
// longer than the window, until Esc, q or i.
class DetailsDialog {
public:
    DetailsDialog();
    DetailsDialog(const DetailsDialog&) = delete;
    DetailsDialog& operator=(const DetailsDialog&) = delete;

    void Initialize(std::vector<details::t_line> lines, const std::string& label);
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
    void Scroll(keys::Action action);
    int Loop();

    DialogFrame frame;
    std::vector<details::t_line> content;
    std::vector<std::string> rows; // the content laid out for the window
    std::string label;             // the status label of every drawing pass
    std::size_t top;               // the first row shown
    struct t_none {
        void reset() {}
    } nothing;                     // no menu or form: the frame closes only its windows
};

#endif
