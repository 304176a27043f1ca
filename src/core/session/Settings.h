#pragma once

#include <QString>

namespace qv {

// Program-wide settings that are not part of any account set. Each can be overridden by
// an environment variable so an installation can point them elsewhere.
namespace settings {

// The project's address, opened by the help link and F1 (QUORVANE_HELP_URL overrides).
QString helpUrl();

} // namespace settings
} // namespace qv
