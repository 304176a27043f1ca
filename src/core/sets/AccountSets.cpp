/*
 * Manages the catalog of account sets (zw_ztxx): listing, lookup, checking names, code levels,
 * currency and start date, and creating, renaming and removing sets. A file set is built in a
 * temporary file while one immediate catalog transaction is held. The file is then renamed into
 * the data folder and synced, and only then is its catalog row inserted. A server set is built in
 * a fresh schema, and its row is inserted under the same kind of transaction. Every new set also
 * carries its own copy of its catalog row. Removal first takes the books lock, or checks the
 * server for other desks, so a set in use is kept.
 */
#include "sets/AccountSets.h"

#include "common/CodeLevels.h"
#include "common/Dates.h"
#include "common/Numbering.h"
#include "common/TextRules.h"
#include "common/TextSanitizer.h"
#include "db/BooksLock.h"
#include "db/DataHome.h"
#include "db/DataModule.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/ServerLocation.h"
#include "db/ServerSession.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "masterdata/UnionChart.h"
#include "session/SessionState.h"
#include "statements/StatementEngine.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUuid>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace qv::accountsets {

namespace {

// Gives each short-lived connection a distinct name. Being atomic, it never hands two threads the
// same number.
QAtomicInt g_counter;

// readRow reads these columns by index and insertRow binds them in this order, so all three must
// change together. There are 21 columns, matching the 21 placeholders in insertRow.
const char *const kColumns = "zt_sn,zt_name,dw_name,dw_jc,zt_cwfzr,zt_kmjc1,zt_kmjc2,zt_kmjc3,zt_kmjc4,zt_kmjc5,"
                             "zt_kmjc6,zt_pzsy,zt_pzbhlx,zt_pzfhlc,zt_pzhzfs,zt_jzbwb,zt_jzbwbmc,zt_qyrq,zt_nian,"
                             "zt_yue,zt_dbname";

// Widths of the name columns of zw_ztxx.
constexpr int kNameLength = 64;
// Width used for zt_cwfzr, the manager field.
constexpr int kManagerLength = 32;
// Account codes are stored in 32 characters, so the six levels together may not be longer.
constexpr int kLongestCode = 32;

AccountSet readRow(const QSqlQuery &q)
{
    AccountSet s;
    s.sn = q.value(0).toString();
    s.names = {q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4).toString()};
    for (int i = 0; i < 6; ++i)
        s.levels[i] = q.value(5 + i).toString().trimmed().toInt();
    // The numeric flag columns are read as text and then converted.
    s.voucherStyle = q.value(11).toString().toInt();
    s.numberingKind = q.value(12).toString().toInt();
    s.reviewFlow = q.value(13).toString().toInt();
    s.summaryKind = q.value(14).toString().toInt();
    s.currency = q.value(15).toString();
    s.currencyName = q.value(16).toString();
    s.startDate = q.value(17).toString();
    s.year = q.value(18).toString();
    s.month = q.value(19).toString();
    s.dbName = q.value(20).toString();
    return s;
}

void insertRow(SqlConnection &db, const AccountSet &s)
{
    // Parameters follow kColumns: five texts, six levels, four flags as text, then currency
    // through dbName, 21 in all.
    QVariantList params{s.sn, s.names.setName, s.names.unitName, s.names.unitShort, s.names.manager};
    for (int level : s.levels)
        params << QString::number(level);
    params << QString::number(s.voucherStyle) << QString::number(s.numberingKind) << QString::number(s.reviewFlow)
           << QString::number(s.summaryKind) << s.currency << s.currencyName << s.startDate << s.year << s.month
           << s.dbName;
    db.execSql(QStringLiteral("insert into zw_ztxx (") + QLatin1String(kColumns) +
                   QStringLiteral(") values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
               params);
}

QList<AccountSet> listOn(SqlConnection &catalog, const QString &dbName = QString())
{
    QString sql = QStringLiteral("select ") + QLatin1String(kColumns) + QStringLiteral(" from zw_ztxx");
    QVariantList params;
    // A null dbName lists every row, so find passes "" for a null name to keep the filter in
    // place.
    if (!dbName.isNull()) {
        sql += QStringLiteral(" where zt_dbname=?");
        params << dbName;
    }
    QSqlQuery q = catalog.openSelect(sql + QStringLiteral(" order by id"), params);
    QList<AccountSet> out;
    while (q.next())
        out << readRow(q);
    return out;
}

QString fileNameOf(const QString &sn)
{
    // For example, serial "7" gives "cwgl_7.mdb".
    return QStringLiteral("cwgl_") + sn + QStringLiteral(".mdb");
}

// A database file with whatever the engine may have left beside it.
void removeDbFiles(const QString &path)
{
    // Removes the database file and the journal, WAL and shared-memory files beside it; absent
    // ones are simply not removed.
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Any single leftover, even a lone journal, counts as taken, so create skips that number.
bool anyDbFileLeft(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            return true;
    return false;
}

void syncPath(const QString &path, int flags)
{
    // The flags let the same helper sync a file (O_RDONLY) or a folder (O_RDONLY|O_DIRECTORY),
    // which is how a rename is made durable.
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0)
        throw DbError(QStringLiteral("无法写入 %1。").arg(path));
    const int rc = ::fsync(fd);
    ::close(fd);
    // The descriptor is closed before an fsync failure is reported.
    if (rc != 0)
        throw DbError(QStringLiteral("无法写入 %1，请检查磁盘空间。").arg(path));
}

Outcome checkLevels(const std::array<int, 6> &levels)
{
    int total = 0;
    for (int i = 0; i < 6; ++i) {
        // The first level must be 3 to 9 and the others 2 to 9. For example, 4,2,2,2,2,2 passes
        // with a total of 14. 9,9,9,9,2,2 has every level in range, but its total of 40 exceeds
        // 32, so it is refused.
        const int low = i == 0 ? 3 : 2;
        if (levels[i] < low || levels[i] > 9)
            return Outcome::refuse(QStringLiteral("科目级长：第一级应为3到9位，第二到六级应为2到9位！"));
        total += levels[i];
    }
    if (total > kLongestCode)
        return Outcome::refuse(QStringLiteral("科目级长合计不能超过%1位！").arg(kLongestCode));
    return Outcome::success();
}

// Writes the set's tables and rows into empty books; the caller's transaction holds them.
void fillBooks(SqlConnection &conn, const AccountSet &row, const Progress &progress, int total)
{
    // Makes every table of the books, passing today's date.
    schema::createAllTables(conn, dates::today());
    // The set's own copy of its catalog row, so the books say which set they are.
    conn.execSql(QStringLiteral("delete from zw_ztxx"));
    insertRow(conn, row);
    // Progress reports step 1 after the tables, and steps 2 and 3 only when the standard chart
    // fits. That is why create uses a total of 4 or 2 and reports the last step itself.
    if (progress)
        progress(1, total);
    // The union chart and the statement templates are loaded only when every chart code fits these
    // levels; otherwise the books start without them.
    if (standardChartFits(row.levels)) {
        unionchart::load(conn, CodeLevels(row.levels), row.year);
        if (progress)
            progress(2, total);
        StatementEngine(conn).loadStandardTemplates();
        if (progress)
            progress(3, total);
    }
}

// Writes the whole new set into an empty file, in one transaction.
void buildBooks(const QString &path, const AccountSet &row, const Progress &progress, int total)
{
    SqlConnection conn(QStringLiteral("qv_new_set_%1").arg(g_counter.fetchAndAddRelaxed(1)));
    conn.open(path, false);
    {
        // The immediate transaction takes the write lock at its start; all tables and rows are
        // committed together.
        Transaction tx(conn, Transaction::Immediate);
        fillBooks(conn, row, progress, total);
        tx.commit();
    }
    // One self-contained file (the log written back and removed) before it is moved into place.
    conn.execSql(QStringLiteral("PRAGMA journal_mode=DELETE"));
    conn.close();
    // After the close, the file's contents are synced to disk before create renames it.
    syncPath(path, O_RDONLY);
}

// Writes the whole new set into a new schema on the server: the schema and everything in it
// are made in one server transaction. False when the schema is taken (the number is skipped).
bool buildServerBooks(const ServerLocation &location, const AccountSet &row, const Progress &progress, int total)
{
    SqlConnection conn(QStringLiteral("qv_new_set_%1").arg(g_counter.fetchAndAddRelaxed(1)));
    // Connects without a schema first, so schemaExists can be asked.
    conn.openServer({location.url, QString()});
    Transaction tx(conn, Transaction::Immediate);
    // The check and the creation run in the same transaction. Returning false leaves it
    // uncommitted, and the caller tries the next number.
    if (conn.schemaExists(location.schema))
        return false;
    conn.useNewSchema(location.schema);
    fillBooks(conn, row, progress, total);
    tx.commit();
    return true;
}

} // namespace

QList<AccountSet> list(DataModule &dm)
{
    CatalogScope scope(dm);
    return listOn(dm.catalog());
}

bool find(DataModule &dm, const QString &dbName, AccountSet *out)
{
    CatalogScope scope(dm);
    // A null name is replaced by "", so listOn filters instead of listing every set.
    const QList<AccountSet> rows = listOn(dm.catalog(), dbName.isNull() ? QStringLiteral("") : dbName);
    if (rows.isEmpty())
        return false;
    // out may be null when only existence matters, as in checkRemovable.
    if (out)
        *out = rows.first();
    return true;
}

QString nextSerial(DataModule &dm)
{
    CatalogScope scope(dm);
    return nextCatalogSerial(dm.catalog(), QStringLiteral("zw_ztxx"), QStringLiteral("zt_sn"));
}

QStringList currencyCodes()
{
    // These are the same four codes currencyName knows. Any other code gets an empty name, which
    // create refuses.
    return {QStringLiteral("RMB"), QStringLiteral("USD"), QStringLiteral("GBP"), QStringLiteral("JPY")};
}

QString currencyName(const QString &code)
{
    if (code == QLatin1String("RMB"))
        return QStringLiteral("人民币");
    if (code == QLatin1String("USD"))
        return QStringLiteral("美元");
    if (code == QLatin1String("GBP"))
        return QStringLiteral("英镑");
    if (code == QLatin1String("JPY"))
        return QStringLiteral("日元");
    return QString();
}

SetNames cleanNames(const SetNames &names)
{
    // Sanitising can drop characters, so the result is trimmed again.
    auto clean = [](const QString &text) { return sanitizeText(text.trimmed()).trimmed(); };
    return {clean(names.setName), clean(names.unitName), clean(names.unitShort), clean(names.manager)};
}

Outcome checkNames(const SetNames &names)
{
    const struct {
        const QString &text;
        const char *label;
        const char *missing;
        int length;
    } fields[] = {
        {names.setName, "帐套名称", "帐套名称必须填写！", kNameLength},
        {names.unitName, "单位名称", "单位名称必须填写！", kNameLength},
        {names.unitShort, "单位简称", "单位简称必须填写！", kNameLength},
        {names.manager, "财务负责人", "财务负责人必须填写！", kManagerLength},
    };
    // All four fields are checked for emptiness before any text rule runs, so a missing field is
    // reported even when an earlier field is too long.
    for (const auto &f : fields)
        if (f.text.trimmed().isEmpty())
            return Outcome::refuse(QString::fromUtf8(f.missing));
    for (const auto &f : fields)
        if (Outcome o = textrules::checkText(f.text, QString::fromUtf8(f.label), f.length); !o)
            return o;
    return Outcome::success();
}

bool standardChartFits(const std::array<int, 6> &levels)
{
    const CodeLevels rule(levels);
    // True only when every union-chart code gets a non-zero level under these lengths.
    for (const unionchart::ChartRow &r : unionchart::rows())
        if (rule.levelOf(QString::fromUtf8(r.code)) == 0)
            return false;
    return true;
}

namespace {

// Server counterpart of create. It takes the next catalog number under an immediate catalog
// transaction, then tries schemas zt_n, zt_n+1 and so on until buildServerBooks makes one. After
// that it inserts the row and commits. Any DbError becomes a refusal carrying its message.
Created createOnServer(DataModule &dm, AccountSet row, ServerLocation server, const Progress &progress, int total)
{
    Created result;
    try {
        CatalogScope scope(dm);
        SqlConnection &catalog = dm.catalog();
        Transaction tx(catalog, Transaction::Immediate);
        qlonglong sn = nextCatalogSerial(catalog, QStringLiteral("zw_ztxx"), QStringLiteral("zt_sn")).toLongLong();
        // A schema of that number already on the server (another office's catalog) is skipped.
        for (;; ++sn) {
            row.sn = QString::number(sn);
            // For example, serial 12 gives schema zt_12. dbName becomes the location's text, which
            // remove later parses back.
            server.schema = QStringLiteral("zt_") + row.sn;
            row.dbName = server.text();
            if (buildServerBooks(server, row, progress, total))
                break;
        }
        insertRow(catalog, row);
        tx.commit();
    } catch (const DbError &e) {
        result.outcome = Outcome::refuse(QStringLiteral("帐套创建失败：") + e.message());
        return result;
    }
    // The last progress step is reported only after the catalog commit.
    if (progress)
        progress(total, total);
    result.sn = row.sn;
    result.dbName = row.dbName;
    result.outcome = Outcome::success(QStringLiteral("帐套创建成功！"));
    return result;
}

} // namespace

Created create(DataModule &dm, const NewSet &wanted, const Progress &progress)
{
    Created result;
    AccountSet row;
    // Names are cleaned before the checks, so the checks see the text that will be stored.
    row.names = cleanNames(wanted.names);
    row.levels = wanted.levels;
    // For example, " usd" becomes "USD".
    row.currency = wanted.currency.trimmed().toUpper();
    row.currencyName = currencyName(row.currency);
    row.startDate = wanted.startDate.trimmed();
    row.year = dates::year(row.startDate);
    row.month = dates::month(row.startDate);

    // The checks run in order (names, levels, currency, start date) and stop at the first refusal.
    Outcome check = checkNames(row.names);
    if (check)
        check = checkLevels(row.levels);
    if (check && row.currencyName.isEmpty())
        check =
            Outcome::refuse(QStringLiteral("本位币代码只能是 %1！").arg(currencyCodes().join(QStringLiteral("、"))));
    if (check && !dates::isValidText(row.startDate))
        check =
            Outcome::refuse(QStringLiteral("帐套启用日期“%1”无效，应为 yyyy-MM-dd 格式的日期！").arg(wanted.startDate));
    if (!check) {
        result.outcome = check;
        return result;
    }

    ServerLocation server;
    if (!wanted.serverUrl.isEmpty()) {
        // A URL with a password is refused here, before anything is made.
        const QString problem = serverlocation::urlProblem(wanted.serverUrl);
        if (!problem.isEmpty()) {
            result.outcome = Outcome::refuse(problem);
            return result;
        }
        server.url = wanted.serverUrl;
    }

    // Four steps with the chart and templates, two without: step 1 after the tables, and the last
    // step equals total.
    const int total = standardChartFits(row.levels) ? 4 : 2;
    if (!server.isEmpty())
        return createOnServer(dm, row, server, progress, total);
    QString tempPath;
    QString finalPath;
    bool placed = false;
    try {
        CatalogScope scope(dm);
        SqlConnection &catalog = dm.catalog();
        // The catalog's write lock is held from the number to the row, so two programs
        // creating sets at once cannot take the same number.
        Transaction tx(catalog, Transaction::Immediate);
        // The number is read while the catalog's write lock is held.
        qlonglong sn = nextCatalogSerial(catalog, QStringLiteral("zw_ztxx"), QStringLiteral("zt_sn")).toLongLong();
        // A file left by someone else under the next name is never overwritten: its number is skipped.
        while (anyDbFileLeft(datahome::accountSetPath(dm.home(), fileNameOf(QString::number(sn)))))
            ++sn;
        row.sn = QString::number(sn);
        row.dbName = fileNameOf(row.sn);
        finalPath = datahome::accountSetPath(dm.home(), row.dbName);
        // The temporary name sits beside the final file and carries eight characters of a UUID, so
        // a half-built file never carries the final name.
        tempPath = finalPath + QStringLiteral(".%1.new").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));

        buildBooks(tempPath, row, progress, total);
        // QFile::rename fails when the target exists, so a file that appears in the meantime is
        // not replaced.
        if (!QFile::rename(tempPath, finalPath))
            throw DbError(QStringLiteral("无法创建帐套文件 %1，请检查该文件夹是否可写。").arg(finalPath));
        // Tells the catch block to remove the final file as well, because its row will not be
        // committed.
        placed = true;
        // Syncing the folder makes the rename durable before the row is committed.
        syncPath(QFileInfo(finalPath).absolutePath(), O_RDONLY | O_DIRECTORY);

        // The row goes in last, so the catalog names the file only after it is fully written and
        // in place.
        insertRow(catalog, row);
        tx.commit();
    } catch (const DbError &e) {
        // On failure, the temporary files are always removed; the final file is removed only once
        // it has been renamed into place.
        if (!tempPath.isEmpty())
            removeDbFiles(tempPath);
        if (placed)
            removeDbFiles(finalPath);
        result.outcome = Outcome::refuse(QStringLiteral("帐套创建失败：") + e.message());
        return result;
    }
    if (progress)
        progress(total, total);
    result.sn = row.sn;
    result.dbName = row.dbName;
    result.outcome = Outcome::success(QStringLiteral("帐套创建成功！"));
    return result;
}

Outcome modify(DataModule &dm, const QString &dbName, const SetNames &names)
{
    const SetNames clean = cleanNames(names);
    if (Outcome o = checkNames(clean); !o)
        return o;
    CatalogScope scope(dm);
    SqlConnection &catalog = dm.catalog();
    Transaction tx(catalog);
    // execCount gives the number of rows changed. Zero means no row has this dbName, and the
    // transaction is left uncommitted.
    const int changed =
        catalog.execCount(QStringLiteral("update zw_ztxx set zt_name=?,dw_name=?,dw_jc=?,zt_cwfzr=? where zt_dbname=?"),
                          {clean.setName, clean.unitName, clean.unitShort, clean.manager, dbName});
    if (changed == 0)
        return Outcome::refuse(QStringLiteral("帐套目录中没有帐套“%1”！").arg(dbName));
    tx.commit();
    return Outcome::success(QStringLiteral("帐套修改成功！"));
}

Outcome checkRemovable(DataModule &dm, const SessionState &session, const QString &dbName)
{
    // Refuses both the session's set and the set the data module has open, even when the two
    // differ.
    if (dbName == session.curDbName || (!dm.accountDbName().isEmpty() && dbName == dm.accountDbName()))
        return Outcome::refuse(QStringLiteral("当前正在使用的帐套不能删除！"));
    // The built-in set is never removed.
    if (dbName == kBuiltInDbName)
        return Outcome::refuse(QStringLiteral("系统内置帐套不能删除！"));
    // find is called with a null out, since only existence is needed here.
    if (!find(dm, dbName, nullptr))
        return Outcome::refuse(QStringLiteral("帐套目录中没有帐套“%1”！").arg(dbName));
    return Outcome::success();
}

Outcome remove(DataModule &dm, const SessionState &session, const QString &dbName)
{
    if (Outcome o = checkRemovable(dm, session, dbName); !o)
        return o;
    // A server set's zt_dbname holds its URL text.
    if (serverlocation::isServerUrl(dbName)) {
        // A server set's schema goes with its row, unless another program has it open.
        try {
            const ServerLocation location = serverlocation::parse(dbName);
            SqlConnection books(QStringLiteral("qv_remove_set_%1").arg(g_counter.fetchAndAddRelaxed(1)));
            books.openServer({location.url, QString()});
            // A schema already gone from the server leaves only the row to delete.
            if (books.schemaExists(location.schema)) {
                // Reopens inside the schema to ask whether other desks are using it.
                books.openServer(location);
                if (server::otherDesksOpen(books))
                    return Outcome::refuse(QStringLiteral("该帐套正在被其他程序使用，请先退出后再删除！"));
                // The schema name comes from parsing the stored dbName; cascade drops its contents
                // too.
                books.execSql(QStringLiteral("drop schema ") + location.schema + QStringLiteral(" cascade"));
            }
        } catch (const DbError &e) {
            // A server error returns before the catalog row is touched, so the row stays.
            return Outcome::refuse(e.message());
        }
        CatalogScope scope(dm);
        // The row is deleted only after the schema was dropped or was already missing.
        dm.catalog().execSql(QStringLiteral("delete from zw_ztxx where zt_dbname=?"), {dbName});
        return Outcome::success();
    }
    // The exclusive lock lives until the function returns, so no program opens the file while its
    // row and files are removed. Only names that pass datahome::isSafeDbName get a lock.
    std::optional<BooksLock::Exclusive> use;
    if (datahome::isSafeDbName(dbName)) {
        use.emplace(datahome::accountSetPath(dm.home(), dbName));
        if (!use->taken())
            return Outcome::refuse(QStringLiteral("该帐套正在被其他程序使用，请先退出后再删除！"));
    }
    CatalogScope scope(dm);
    SqlConnection &catalog = dm.catalog();
    // The row delete is committed only after the files are gone. If the file is still there, the
    // throw comes before the commit.
    Transaction tx(catalog, Transaction::Immediate);
    catalog.execSql(QStringLiteral("delete from zw_ztxx where zt_dbname=?"), {dbName});
    // A row naming a file outside the data folder loses its row; that file is not ours to delete.
    if (datahome::isSafeDbName(dbName)) {
        const QString path = datahome::accountSetPath(dm.home(), dbName);
        removeDbFiles(path);
        if (QFileInfo::exists(path))
            throw DbError(QStringLiteral("无法删除帐套文件 %1，请检查文件权限。").arg(path));
        // The lock file is removed last, while the lock object is still held.
        QFile::remove(BooksLock::lockFilePath(path));
    }
    tx.commit();
    return Outcome::success();
}

} // namespace qv::accountsets
