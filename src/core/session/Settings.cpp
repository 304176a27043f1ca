/*
 * Gives the help address from QUORVANE_HELP_URL when that is set and non-empty, otherwise a
 * built-in default.
 */
#include "session/Settings.h"

namespace qv::settings {

QString helpUrl()
{
    const QString fromEnv = qEnvironmentVariable("QUORVANE_HELP_URL");
    return fromEnv.isEmpty() ? QStringLiteral("https://quorvane.example.org/help") : fromEnv;
}

} // namespace qv::settings
