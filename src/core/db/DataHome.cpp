#include "db/DataHome.h"

#include "common/Dates.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/SqlConnection.h"
#include "masterdata/UnionChart.h"
#include "statements/StatementEngine.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace qv::datahome {

namespace {

QAtomicInt g_counter;

// Builds a new database file through `build`, under a temporary name first.
template <typename Build>
void buildFile(const QString &path, Build build)
{
    const QString temp = path + QStringLiteral(".new");
    QFile::remove(temp);
    {
        SqlConnection conn(QStringLiteral("qv_create_%1").arg(g_counter.fetchAndAddRelaxed(1)));
        conn.open(temp, false);
        build(conn);
        // Back to a single file (the log written back and removed) before it is renamed.
        conn.execSql(QStringLiteral("PRAGMA journal_mode=DELETE"));
        conn.close();
    }
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        throw DbError(QStringLiteral("无法创建数据库文件 %1，请检查该文件夹是否可写。").arg(path));
    }
}

} // namespace

QString resolve(const QString &explicitHome)
{
    if (!explicitHome.isEmpty())
        return QDir(explicitHome).absolutePath();
    const QString fromEnv = qEnvironmentVariable("QUORVANE_HOME");
    if (!fromEnv.isEmpty())
        return QDir(fromEnv).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quorvane");
}

QString dataDir(const QString &home) { return home + QStringLiteral("/data"); }
QString catalogPath(const QString &home) { return dataDir(home) + QStringLiteral("/codeinfo.dll"); }

QString accountSetPath(const QString &home, const QString &dbName)
{
    return dataDir(home) + QLatin1Char('/') + dbName;
}

bool isSafeDbName(const QString &dbName)
{
    return !dbName.isEmpty() && !dbName.startsWith(QLatin1Char('.')) && !dbName.contains(QLatin1Char('/')) &&
           !dbName.contains(QLatin1Char('\\')) && !dbName.contains(QChar(0));
}

void ensure(const QString &home)
{
    const QString data = dataDir(home);
    if (!QDir().mkpath(data) || !QFileInfo(data).isDir())
        throw DbError(QStringLiteral("无法创建数据文件夹 %1，请检查路径和权限。").arg(data));
    if (!QFileInfo::exists(catalogPath(home)))
        buildFile(catalogPath(home), [](SqlConnection &conn) { schema::createCatalog(conn); });
    const QString defaultSet = accountSetPath(home, QStringLiteral("cwgl.mdb"));
    if (!QFileInfo::exists(defaultSet))
        buildFile(defaultSet, [](SqlConnection &conn) { fillDefaultSet(conn); });
}

void fillDefaultSet(SqlConnection &conn)
{
    schema::createAllTables(conn, dates::today());
    // A new user can enter vouchers at once: the default set starts with the standard chart.
    unionchart::load(conn, CodeLevels(), dates::year(dates::today()));
    // ...and the statement templates made for that chart, so statements work on day one.
    StatementEngine(conn).loadStandardTemplates();
}

} // namespace qv::datahome
