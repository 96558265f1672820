#ifndef HOSTMENU_H
#define HOSTMENU_H

#include <menu.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogframe.h"
#include "findline.h"
#include "menustate.h"
#include "owned.h"

// The host list on screen. The curses menu holds only the stretch of the
// list around the visible page; its items are named by their host index
// and described by the caller's menu lines, which must outlive ShowDialog.
class HostMenu {
public:
    HostMenu(char**& items, int size, t_menu_state& state, t_menu_actions actions,
             const t_groups& groups = t_groups());
    ~HostMenu();
    HostMenu(const HostMenu&) = delete;
    HostMenu& operator=(const HostMenu&) = delete;

    // Runs the menu once and returns a host index or a result code; the
    // terminal is back in its normal mode when it returns.
    int ShowDialog();

private:
    // What a key handler answers when the dialog goes on.
    static constexpr int KEEP_GOING = -2;
    // A row of the list at or below this is the heading of a group, less it.
    static constexpr int kHeading = -1000000;

    int Loop();
    int MenuKey(keys::t_key key);
    int FindKey(keys::t_key key);
    bool MoveKey(keys::Action action);
    void Initialize();
    void ShowTitle();
    void ShowMenu(const std::string& status);
    void CloseDialog();
    void ShowHintLabel();
    void SetStatuslabel(const char* msg);
    void Screen();
    int GetItem();
    char* ToCharArray(const std::string& value);

    int Leave(const char* status, int result);
    std::string Label() const;
    const std::vector<int>& Order();
    const std::vector<int>& Rows();
    // Rows of hosts: a heading stands before the first host of each group,
    // and with folding, the hosts of a folded group are left out.
    void MakeRows(const std::vector<int>& hosts, bool folding, std::vector<int>& rows) const;
    static bool IsHeading(int row) { return row <= kHeading; }
    static int HeadingOf(std::uint16_t group) { return kHeading - group; }
    static std::uint16_t GroupOfRow(int row) { return static_cast<std::uint16_t>(kHeading - row); }
    std::uint16_t GroupOf(int row) const;
    bool Folded(std::uint16_t group) const;
    bool Selectable(int row) const;
    void Land(int direction);
    void Refold(int current);
    int GroupKey(keys::Action action, int row);
    void DrawHeadings();
    std::string HeadingText(std::uint16_t group) const;
    void OpenFind(const std::string& text);
    void CloseFind();
    void Show(const std::vector<int>& hosts, int current, bool changed = true);
    void Narrow();
    void Mark(int host);
    void GoTo(int digit);
    bool GoToEnded() const;
    void Reveal(int host);
    bool Editable(int host);
    bool Confirm(const std::string& question);
    void Delete(int host);
    void OpenWindows(std::vector<int> hosts, bool clearMarks);
    std::string Name(int host) const;
    std::size_t Page() const;
    std::size_t Top() const;
    std::size_t Current() const;
    // Whether the names of the hosts listed changed since the last Place.
    enum class Names { KEPT, CHANGED };
    // One host of the stretch: its item and the texts that the item points at.
    struct t_entry {
        int host = -1;
        std::unique_ptr<char[]> name;
        std::unique_ptr<char[]> cut; // the line cut to the subwindow, where it is wider
        bool recent = false;         // made for the recent-first order, with how long ago
        owned::Item item;            // declared last: it goes before its texts
    };
    void Place(std::size_t top, std::size_t current, bool tight = false, Names names = Names::KEPT);
    t_entry Entry(int host);
    void Move(int request);

    DialogFrame frame;
    int size;
    char** lines;                 // the caller's menu lines, by host index
    t_menu_state& state;
    t_menu_actions actions;
    const t_groups& groups;
    std::vector<std::size_t> groupSizes; // hosts of each group
    FindLine find;
    std::vector<int> fileOrder;
    std::vector<int> fileRows;    // the files' order with the groups' headings
    std::vector<int> foundRows;   // the hosts found with theirs
    std::vector<int> recentOrder; // made when first shown
    bool recentMade;
    const std::vector<int>* list; // the rows listed: all in the order shown, or those found
    std::string status;           // what the next drawing pass says
    std::string goTo;             // the digits of a host's number typed so far
    std::chrono::steady_clock::time_point goToAt; // when the last of them came
    std::size_t first;            // where the stretch starts in list
    bool formatted;               // the menu's page is set
    bool movedInFind;             // the last key of the find line moved among the hosts found
    std::size_t nameWidth;        // of the widest number, its colon and a column for the mark
    std::vector<t_entry> stretch;                   // the hosts the menu holds, in list order
    std::vector<ITEM*> menu_items;                  // the stretch for the menu, null-terminated
    owned::Menu menu;             // declared after its items: it goes first
};

#endif
