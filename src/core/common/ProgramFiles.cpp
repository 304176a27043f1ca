/*
 * Finds shipped resource files by trying the program's own folder, then ../share/quorvane beside
 * it, and reports the compiled-in release version.
 */
#include "common/ProgramFiles.h"

#include "qv_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace qv::programfiles {

QString version() { return QStringLiteral(QV_VERSION); }

QString path(const QString &programDir, const QString &relative)
{
    const QDir dir(programDir);
    const QString beside = QDir::cleanPath(dir.filePath(relative));
    if (QFileInfo::exists(beside))
        return beside;
    // From a bin folder, ../share/quorvane is the installation's share folder; cleanPath folds the
    // .. away so the returned path reads plainly.
    const QString installed = QDir::cleanPath(dir.filePath(QStringLiteral("../share/quorvane/") + relative));
    if (QFileInfo::exists(installed))
        return installed;
    return beside;
}

QString path(const QString &relative) { return path(QCoreApplication::applicationDirPath(), relative); }

} // namespace qv::programfiles
