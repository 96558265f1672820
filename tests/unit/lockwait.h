// A shorter wait for the lock of the safe writes, for tests that would
// otherwise sit out the product's two seconds.
#pragma once

#include "safewrite.h"

namespace testfiles {

class ShortLockWait {
public:
    explicit ShortLockWait(int ms = 100) { safewrite::SetLockWait(ms); }
    ~ShortLockWait() { safewrite::SetLockWait(safewrite::LOCK_WAIT_MS); }
    ShortLockWait(const ShortLockWait&) = delete;
    ShortLockWait& operator=(const ShortLockWait&) = delete;
};

} // namespace testfiles
