#ifndef SCOPED_H
#define SCOPED_H

#include <atomic>

// A setting of the whole program that one object changes for as long as it
// lives: the value before comes back when it goes. For the few settings
// that the program makes once at its start and a test makes for a while;
// the setting itself stays private to the file that reads it.
template <typename T>
class Scoped {
public:
    Scoped(std::atomic<T>& setting, T value) : setting(setting), before(setting.exchange(value)) {}
    ~Scoped() { setting = before; }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    std::atomic<T>& setting;
    const T before;
};

#endif
