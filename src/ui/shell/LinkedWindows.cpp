/*
 * A function-local static, so registrations that run before main find it constructed.
 */
#include "shell/LinkedWindows.h"

namespace qv::ui::linked {

Entries &entries()
{
    static Entries all;
    return all;
}

} // namespace qv::ui::linked
