/*
 * Classifies a path with stat() before it is opened, giving a refusal that names a folder, pipe,
 * socket or device.
 */
#include "common/PlainFile.h"

#include <QFile>

#include <sys/stat.h>

namespace qv {

QString notAPlainFile(const QString &path, const QString &shown)
{
    struct stat st = {};
    // A failed stat, as for a missing path, answers empty so the caller's own not-found message
    // applies.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    if (S_ISREG(st.st_mode))
        return QString();
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("“%1”是一个文件夹，不是文件，请选择文件夹中的文件。").arg(shown);
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return QStringLiteral("“%1”是管道或套接字，不是普通文件，不能读取。").arg(shown);
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("“%1”是设备，不是普通文件，不能读取。").arg(shown);
    return QStringLiteral("“%1”不是普通文件，不能读取。").arg(shown);
}

} // namespace qv
