#include "changelog/ChangeLog.h"

#include "db/DbError.h"
#include "db/RowReader.h"
#include "db/Schema.h"
#include "db/SqlConnection.h"

#include <QDateTime>
#include <QSqlQuery>

namespace qv::changelog {

namespace {

struct KindInfo {
    Kind kind;
    const char *code;
    const char *text;
};

// The codes are stored: never change one, only add new ones.
const KindInfo kKinds[] = {
    {Kind::VoucherSaved, "voucher.save", "保存凭证"},
    {Kind::VoucherModified, "voucher.modify", "修改凭证"},
    {Kind::VoucherDeleted, "voucher.delete", "删除凭证"},
    {Kind::VoucherReviewed, "voucher.review", "审核凭证"},
    {Kind::VoucherUnreviewed, "voucher.unreview", "取消审核"},
    {Kind::VouchersRenumbered, "voucher.renumber", "整理凭证号"},
    {Kind::VouchersImported, "voucher.import", "导入凭证"},
    {Kind::MonthClosed, "month.close", "月末结帐"},
    {Kind::MonthReopened, "month.reopen", "反结帐"},
    {Kind::PostingUndone, "month.undo", "恢复登帐前状态"},
    {Kind::NewYear, "year.new", "生成新年度帐套"},
    {Kind::AccountAdded, "account.add", "增加科目"},
    {Kind::AccountModified, "account.modify", "修改科目"},
    {Kind::AccountDeleted, "account.delete", "删除科目"},
    {Kind::ChartImported, "account.import", "导入科目"},
    {Kind::OperatorAdded, "operator.add", "增加操作员"},
    {Kind::OperatorModified, "operator.modify", "修改操作员及权限"},
    {Kind::OperatorDeleted, "operator.delete", "删除操作员"},
    {Kind::PasswordChanged, "operator.password", "修改密码"},
    {Kind::BooksRestored, "books.restore", "恢复数据"},
    {Kind::DataCleaned, "books.cleanup", "删除所有数据"},
    {Kind::BudgetChanged, "budget.set", "修改预算"},
    {Kind::BudgetsImported, "budget.import", "导入预算"},
};

const KindInfo &infoOf(Kind kind)
{
    for (const KindInfo &k : kKinds)
        if (k.kind == kind)
            return k;
    return kKinds[0]; // unreachable: every kind is listed
}

// A null text binds as NULL: the columns take it as empty instead.
const QString kInsert = QStringLiteral("insert into zw_czrz (rz_sj,rz_czy,rz_lx,rz_dx,rz_nr) "
                                       "values (?,coalesce(?,''),?,coalesce(?,''),coalesce(?,''))");

} // namespace

QString kindCode(Kind kind) { return QString::fromLatin1(infoOf(kind).code); }
QString kindText(Kind kind) { return QString::fromUtf8(infoOf(kind).text); }

QString kindTextOfCode(const QString &code)
{
    for (const KindInfo &k : kKinds)
        if (code == QLatin1String(k.code))
            return QString::fromUtf8(k.text);
    return code;
}

QList<Kind> allKinds()
{
    QList<Kind> kinds;
    for (const KindInfo &k : kKinds)
        kinds << k.kind;
    return kinds;
}

void ensureTable(SqlConnection &db)
{
    db.execSql(QStringLiteral("create table if not exists zw_czrz (id integer primary key autoincrement, "
                              "rz_sj text not null, rz_czy text not null, rz_lx text not null, "
                              "rz_dx text not null default '', rz_nr text not null default '')"));
    db.execSql(QStringLiteral("create index if not exists zw_czrz_sj on zw_czrz (rz_sj)"));
    // The log is a record, not a working table: nothing may rewrite or remove its rows.
    schema::createRefusingTrigger(db, QStringLiteral("zw_czrz_keep_update"), QStringLiteral("zw_czrz"),
                                  QStringLiteral("update"), QStringLiteral("操作日志不能修改！"));
    schema::createRefusingTrigger(db, QStringLiteral("zw_czrz_keep_delete"), QStringLiteral("zw_czrz"),
                                  QStringLiteral("delete"), QStringLiteral("操作日志不能删除！"));
}

void record(SqlConnection &db, const QString &operatorName, Kind kind, const QString &object, const QString &detail)
{
    // A set that has not been through the upgrade yet (a login window changing a password
    // before the main window opens) still gets its row.
    const QVariantList values{QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                              operatorName, kindCode(kind), object, detail};
    try {
        db.execSql(kInsert, values);
    } catch (const DbError &) {
        // A set that has not been through the upgrade yet (a login window changing a password
        // before the main window opens) still gets its row: the failed statement wrote
        // nothing, the table is made and the row written. Any other failure stands.
        if (db.tableExists(kTable))
            throw;
        ensureTable(db);
        db.execSql(kInsert, values);
    }
}

QString voucherObject(const QString &date, int serial)
{
    return QStringLiteral("%1 第%2号").arg(date).arg(serial);
}

QString describeVoucher(SqlConnection &db, const QString &date, int serial)
{
    // Run at every save: the prepared statement is kept.
    RowReader q(db,
                QStringLiteral("select min(k_pzzl),min(k_kjh),count(*),sum(k_jf),sum(k_df),(select k_zy from zw_pz b "
                               "where b.k_rq=? and b.k_lsh=? order by k_hang limit 1) from zw_pz a "
                               "where k_rq=? and k_lsh=?"),
                {date, serial, date, serial}, RowReader::KeepPrepared);
    if (!q.next() || q.value(2).toInt() == 0)
        return QString();
    static const QStringList letters = {QString(), QStringLiteral("收"), QStringLiteral("付"), QStringLiteral("转")};
    const int kind = q.value(0).toInt();
    const QString letter = kind >= 1 && kind <= 3 ? letters.at(kind) : q.value(0).toString();
    // Receipts store their lines on the credit side, payments on the debit side: the larger
    // side is the voucher's amount.
    const Money debit = q.money(3);
    const Money credit = q.money(4);
    return QStringLiteral("%1-%2，%3行，金额 %4，摘要：%5")
        .arg(letter, q.value(1).toString(), q.value(2).toString(),
             (debit.units() >= credit.units() ? debit : credit).toFixed2(), q.value(5).toString());
}

QString beforeAfter(const QString &label, const QString &before, const QString &after)
{
    if (before == after)
        return QString();
    return QStringLiteral("%1：%2 → %3").arg(label, before, after);
}

bool mayRead(SqlConnection &db, const QString &operatorName)
{
    return db.lookupValue(QStringLiteral("select u_mr from zw_user where u_name=? and u_mr='1' limit 1"),
                          {operatorName}) == QLatin1String("1");
}

QString msgAdministratorOnly() { return QStringLiteral("只有系统管理员才能查看操作日志！"); }

QList<Entry> list(SqlConnection &db, const QString &from, const QString &to, const QString &operatorName)
{
    QList<Entry> entries;
    if (!db.tableExists(kTable))
        return entries;
    // The stamp starts with its date, so a date range is a text range on it.
    QString sql = QStringLiteral("select id,rz_sj,rz_czy,rz_lx,rz_dx,rz_nr from zw_czrz where 1=1");
    QVariantList params;
    if (!from.isEmpty()) {
        sql += QStringLiteral(" and rz_sj>=?");
        params << from;
    }
    if (!to.isEmpty()) {
        sql += QStringLiteral(" and rz_sj<=?");
        params << to + QStringLiteral(" 99");
    }
    if (!operatorName.isEmpty()) {
        sql += QStringLiteral(" and rz_czy=?");
        params << operatorName;
    }
    QSqlQuery q = db.openSelect(sql + QStringLiteral(" order by rz_sj,id"), params);
    while (q.next()) {
        Entry e;
        e.id = q.value(0).toLongLong();
        e.time = q.value(1).toString();
        e.operatorName = q.value(2).toString();
        e.kindCode = q.value(3).toString();
        e.object = q.value(4).toString();
        e.detail = q.value(5).toString();
        entries << e;
    }
    return entries;
}

RowTable table(const QList<Entry> &entries)
{
    static const RowLayout<Entry> layout = {
        {{QStringLiteral("rz_sj"), QStringLiteral("时间")}, [](const Entry &e) { return QVariant(e.time); }},
        {{QStringLiteral("rz_czy"), QStringLiteral("操作员")}, [](const Entry &e) { return QVariant(e.operatorName); }},
        {{QStringLiteral("rz_lx"), QStringLiteral("操作")}, [](const Entry &e) { return QVariant(e.kindText()); }},
        {{QStringLiteral("rz_dx"), QStringLiteral("对象")}, [](const Entry &e) { return QVariant(e.object); }},
        {{QStringLiteral("rz_nr"), QStringLiteral("内容")}, [](const Entry &e) { return QVariant(e.detail); }},
    };
    return makeRowTable(layout, entries);
}

QStringList operatorsInLog(SqlConnection &db)
{
    QStringList names;
    if (!db.tableExists(kTable))
        return names;
    QSqlQuery q = db.openSelect(QStringLiteral("select distinct rz_czy from zw_czrz order by rz_czy"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

} // namespace qv::changelog
