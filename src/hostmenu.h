#ifndef HOSTMENU_H
#define HOSTMENU_H

#include <menu.h>

#include <string>
#include <vector>

#include "dialogframe.h"

// The host list on screen: one item per host, named by its host index and
// described by the caller's menu line, which must outlive ShowDialog. A find
// line narrows the list to the hosts whose lines hold what is typed.
class HostMenu {
public:
    HostMenu(char**& items, int size);
    ~HostMenu();
    HostMenu(const HostMenu&) = delete;
    HostMenu& operator=(const HostMenu&) = delete;

    // Runs the menu once and returns a host index or a result code; the
    // terminal is back in its normal mode when it returns.
    int ShowDialog();

private:
    // What a key handler answers when the dialog goes on.
    static constexpr int KEEP_GOING = -2;

    int Loop();
    bool MoveKey(int kind, wint_t key, bool letters);
    int MenuKey(int kind, wint_t key);
    int FindKey(int kind, wint_t key);
    void Initialize();
    void OneStepUp();
    void OneStepDown();
    void PageUp();
    void PageDown();
    void First();
    void Last();
    void ShowTitle();
    void ShowMenu(const char* status);
    void ShowFindLine();
    void CloseDialog();
    void ShowHintLabel();
    void SetStatuslabel(const char* msg);
    void Screen();
    int GetItem();
    char* ToCharArray(const std::string& value);
    int Leave(const char* status, int result);
    void OpenFind();
    void CloseFind();
    void Narrow();
    std::size_t Page() const;
    std::size_t Top() const;
    std::size_t Current() const;
    void Place(std::size_t top, std::size_t current);
    void Move(int request);

    DialogFrame frame;
    int size;
    MENU* menu;
    ITEM** menu_items;
    std::vector<char*> itemNames; // the items' names, which the items only point at
    bool itemsFreed;
    char** lines;                 // the caller's menu lines, matched by the find line
    bool finding;
    std::string findText;
    std::vector<ITEM*> list;      // the hosts shown: all, or those the find text leaves
    std::vector<ITEM*> slice;     // the stretch of list that the menu holds, null-terminated
    std::size_t first;            // where slice starts in list
};

#endif
