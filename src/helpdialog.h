#ifndef HELPDIALOG_H
#define HELPDIALOG_H

#include <menu.h>

#include <vector>

#include "dialogframe.h"

// Pages through the help file, one menu entry a line, until q.
class HelpDialog {
public:
    HelpDialog();
    ~HelpDialog();
    HelpDialog(const HelpDialog&) = delete;
    HelpDialog& operator=(const HelpDialog&) = delete;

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
    void GenerateMenu(std::vector<char*>& items);
    void OneStepUp();
    void OneStepDown();
    void PageUp();
    void PageDown();
    void First();
    void Last();
    void OpenMenu();
    int Loop();

    const char* filename;
    DialogFrame frame;
    int size;
    MENU* menu;
    ITEM** menu_items;
    std::vector<char*> texts; // the entries' texts, which the items only point at
};

#endif
