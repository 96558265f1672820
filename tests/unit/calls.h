// What the safe writes ask of the system, watched from inside the unit
// tests: calls.cpp defines fsync, rename and flock for the whole test
// binary, so that the core library calls them there; each is noted and
// passed on to the C library.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace calls {

struct t_call {
    enum Kind { FSYNC, RENAME, FLOCK } kind = FSYNC;
    // The file of the descriptor, for fsync and flock.
    dev_t dev = 0;
    ino_t ino = 0;
    bool folder = false;
    // The names, for rename.
    std::string from, to;
    int operation = 0; // of flock
    int result = 0;
};

// Notes every call from Start until Stop, which returns them in order.
void Start();
std::vector<t_call> Stop();

// How many times flock found the lock held (LOCK_NB, EWOULDBLOCK) so far,
// in this process: a save that waits for a lock asks again and again.
int LockWaits();
// Waits until LockWaits() is more than before, for at most timeout.
bool WaitForLockWait(int before, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Called, until cleared with {}, each time flock has taken an exclusive
// lock, with the locked descriptor, before flock returns.
void OnExclusiveLock(std::function<void(int fd)> hook);

} // namespace calls
