#ifndef HELPDIALOG_H
#define HELPDIALOG_H

#include <menu.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogframe.h"
#include "owned.h"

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
    void GenerateMenu(std::vector<std::unique_ptr<char[]>>& items);
    void OpenMenu();
    int Loop();

    const char* filename;
    DialogFrame frame;
    int size;
    std::vector<std::unique_ptr<char[]>> texts; // the entries' texts, which the items only point at
    std::vector<owned::Item> items;
    std::vector<ITEM*> menu_items;              // the items and a null, for the menu
    std::string label;                          // the status label of every drawing pass
    owned::Menu menu;                           // declared after its items: it goes first
};

#endif
