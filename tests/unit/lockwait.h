// A shorter wait for the lock of the safe writes, for tests that would
// otherwise sit out the product's two seconds.
#pragma once

#include "safewrite.h"

namespace testfiles {

class ShortLockWait {
public:
    explicit ShortLockWait(int ms = 100) : wait(safewrite::LockWait(ms)) {}

private:
    const Scoped<int> wait;
};

} // namespace testfiles
