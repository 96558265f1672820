#ifndef HOSTMENU_H
#define HOSTMENU_H

#include <menu.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogframe.h"
#include "findline.h"
#include "menurows.h"
#include "menustate.h"
#include "owned.h"
#include "reach.h"

// The host list on screen. The curses menu holds only the stretch of the
// list around the visible page; its items are named by their host index
// and described by the caller's menu lines, which must outlive ShowDialog.
class HostMenu {
public:
    // checker, when given, answers p and outlives the menu, so that its
    // results live through passes.
    HostMenu(char**& items, int size, t_menu_state& state, t_menu_actions actions,
             const t_groups& groups = t_groups(), reach::Checker* checker = nullptr);
    ~HostMenu();
    HostMenu(const HostMenu&) = delete;
    HostMenu& operator=(const HostMenu&) = delete;

    // Runs the menu once and returns a host index or a result code; the
    // terminal is back in its normal mode when it returns.
    int ShowDialog();

private:
    // What a key comes to: the result the menu leaves with, or nothing
    // when it goes on.
    using t_outcome = std::optional<int>;
    // A row, told from its group's other headings by the run it stands over.
    struct t_spot {
        t_row row;
        std::size_t run = 0;
    };
    // What a question comes to; LATER when a resize or the program's end cut
    // it short.
    enum class Answer { YES, NO, LATER };

    int Loop();
    int Finish(int result);
    t_outcome AskAgain(t_menu_state::Question question, int host);
    t_outcome MenuKey(keys::t_key key);
    t_outcome HostKey(keys::Action action);
    t_outcome FindKey(keys::t_key key);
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

    // The steps of the keys that end the menu or act on its current host.
    t_outcome Leave(const char* status, int result);
    t_outcome Choose(int host, const char* status, int result);
    t_outcome AddHost();
    t_outcome EditHost(int host);
    t_outcome DeleteHost(int host);
    void Sort();
    void OpenWindow(int host);
    void OpenMarked(int host);
    void ClearMarks();
    // p: the marked hosts, or those on the page, checked; and their column.
    void CheckHosts();
    const std::string& ReachKey(int host);
    void DrawReach();
    // Marks, hosts Enter would refuse and the words found, over the lines
    // the menu drew.
    void DrawMeaning();
    bool Refused(int host);
    // The terminal's cursor where the eye is: the find line's end, else
    // the current row.
    void PlaceCursor();

    // The keys of groups, and Enter on a folded heading, with their steps.
    static bool IsGroupKey(keys::Action action, const t_row* row);
    void GroupKey(keys::Action action);
    void Fold(std::uint16_t group);
    void Unfold(const t_row& row);
    void FoldAll(bool fold);
    void ToGroup(bool next);
    void MarkGroup(std::uint16_t group);

    std::string Label() const;
    const std::vector<int>& Order();
    const std::vector<t_row>& Rows();
    void MakeFileRows();
    void MakeFileOrder();
    void ToggleHidden();
    // The row current in the menu, or none.
    const t_row* CurrentRow() const;
    std::uint16_t GroupOf(const t_row& row) const;
    bool Folded(std::uint16_t group) const;
    bool Selectable(const t_row& row) const;
    void Land(int direction);
    void Refold(const t_spot& current);
    t_spot CurrentSpot() const;
    // Where spot stands in the list: a host of a folded group under its
    // heading; list->size() when it is not there.
    std::size_t Locate(const t_spot& spot) const;
    // The row at list position at current, on row pageRow of the page
    // where the list allows.
    void Stand(std::size_t at, std::size_t pageRow);
    void ShowSpot(const std::vector<t_row>& rows, const t_spot& spot);
    void Restore();
    void KeepPlace();
    void DrawHeadings();
    std::string HeadingText(std::uint16_t group) const;
    void OpenFind(const std::string& text);
    void CloseFind();
    void Show(const std::vector<t_row>& rows, int host, bool changed = true);
    void Narrow();
    void Mark(int host);
    void GoTo(int digit);
    bool GoToEnded() const;
    void Reveal(int host);
    bool Editable(int host);
    Answer Confirm(const std::string& question);
    void OpenWindows(std::vector<int> hosts, bool clearMarks);
    std::string Name(int host) const;
    std::size_t Page() const;
    std::size_t Top() const;
    std::size_t Current() const;
    // Whether the names of the hosts listed changed since the last Place.
    enum class Names { KEPT, CHANGED };
    // One row of the stretch: its item and the texts that the item points at.
    struct t_entry {
        t_row row;
        std::unique_ptr<char[]> name;
        std::unique_ptr<char[]> cut; // the line cut to the subwindow, where it is wider
        bool recent = false;         // made for the recent-first order, with how long ago
        owned::Item item;            // declared last: it goes before its texts
    };
    void Place(std::size_t top, std::size_t current, bool tight = false, Names names = Names::KEPT);
    t_entry Entry(const t_row& row);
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
    std::vector<t_row> fileRows;    // the files' order with the groups' headings
    std::vector<t_row> foundRows;   // the hosts found with theirs
    std::vector<int> recentOrder;   // made when first shown
    std::vector<t_row> recentRows;  // the same, a row each
    bool recentMade;
    const std::vector<t_row>* list; // the rows listed: all in the order shown, or those found
    std::string status;           // what the next drawing pass says
    std::string goTo;             // the digits of a host's number typed so far
    std::chrono::steady_clock::time_point goToAt; // when the last of them came
    std::size_t first;            // where the stretch starts in list
    bool formatted;               // the menu's page is set
    bool movedInFind;             // the last key of the find line moved among the hosts found
    bool currentGone;             // the current host was deleted: the next menu takes its place
    std::size_t nameWidth;        // of the widest number, its colon and a column for the mark
    std::vector<t_entry> stretch;                   // the hosts the menu holds, in list order
    std::vector<ITEM*> menu_items;                  // the stretch for the menu, null-terminated
    reach::Checker* checker;      // the application's, or none
    std::vector<std::string> reachKeys; // by host index: its target's key in checker, once asked
    std::vector<signed char> refusedHosts; // by host index: 1 refused, 0 not, -1 not yet asked
    owned::Menu menu;             // declared after its items: it goes first
};

#endif
