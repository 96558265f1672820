/*
 * Settles colour or none: the terminal first, then the user's choice, then NO_COLOR.
 */
#include "colors.h"

namespace colors {

bool Wanted(When when, const char* noColor, bool terminalHasColors)
{
    if (!terminalHasColors || when == When::NEVER)
        return false;
    return when == When::ALWAYS || noColor == nullptr;
}

} // namespace colors
