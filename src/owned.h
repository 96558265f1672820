#ifndef OWNED_H
#define OWNED_H

#include <curses.h>
#include <form.h>
#include <menu.h>

#include <memory>

// Owners of curses objects, each freeing its object the way the library
// wants. Where objects depend on each other, the owner of the one that
// must go first is declared last, so that it is destroyed first: a menu
// before its items, a form before its fields, a subwindow before its window.
namespace owned {

struct t_free_window {
    void operator()(WINDOW* w) const { delwin(w); }
};
struct t_free_menu {
    // A posted menu is taken off its window first.
    void operator()(MENU* m) const
    {
        unpost_menu(m);
        free_menu(m);
    }
};
struct t_free_item {
    void operator()(ITEM* i) const { free_item(i); }
};
struct t_free_form {
    void operator()(FORM* f) const
    {
        unpost_form(f);
        free_form(f);
    }
};
struct t_free_field {
    void operator()(FIELD* f) const { free_field(f); }
};

using Window = std::unique_ptr<WINDOW, t_free_window>;
using Menu = std::unique_ptr<MENU, t_free_menu>;
using Item = std::unique_ptr<ITEM, t_free_item>;
using Form = std::unique_ptr<FORM, t_free_form>;
using Field = std::unique_ptr<FIELD, t_free_field>;

} // namespace owned

#endif
