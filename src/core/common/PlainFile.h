#pragma once

#include <QString>

namespace qv {

// The refusal for a path the user chose to read that exists but is no plain file, naming what
// it is (a folder, a pipe, a device); empty for a plain file and for a path that is not there
// (each reader says "not found" its own way). Checked before the file is opened: reading a
// pipe would wait for ever. `shown` is how the message names the file.
QString notAPlainFile(const QString &path, const QString &shown);

} // namespace qv
