/*
 * Helpers of the session record: the code-level rule built from the six lengths, and the
 * workDate/workYear pair.
 */
#include "session/SessionState.h"

namespace qv {

CodeLevels SessionState::codeLevels() const
{
    return CodeLevels({codeLen[0], codeLen[1], codeLen[2], codeLen[3], codeLen[4], codeLen[5]});
}

void SessionState::setWorkDate(const QString &date)
{
    workDate = date;
    // Takes the year part of a yyyy-MM-dd text; the date's format is not checked.
    workYear = date.left(4);
}

} // namespace qv
