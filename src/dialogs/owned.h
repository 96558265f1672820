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

template <typename T, int (*Free)(T*)>
struct t_free {
    void operator()(T* object) const { Free(object); }
};

// A menu or form that is posted is taken off its window first.
template <typename T, int (*Unpost)(T*), int (*Free)(T*)>
struct t_unpost_free {
    void operator()(T* object) const
    {
        Unpost(object);
        Free(object);
    }
};

using Window = std::unique_ptr<WINDOW, t_free<WINDOW, delwin>>;
using Menu = std::unique_ptr<MENU, t_unpost_free<MENU, unpost_menu, free_menu>>;
using Item = std::unique_ptr<ITEM, t_free<ITEM, free_item>>;
using Form = std::unique_ptr<FORM, t_unpost_free<FORM, unpost_form, free_form>>;
using Field = std::unique_ptr<FIELD, t_free<FIELD, free_field>>;

} // namespace owned

#endif
