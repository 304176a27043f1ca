#include "vouchers/Renumbering.h"

#include "changelog/ChangeLog.h"
#include "db/Codes.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "session/Rights.h"

#include <QHash>
#include <QList>
#include <QSqlQuery>

namespace qv::renumbering {

QString msgDone() { return QStringLiteral("凭证号整理完毕！"); }

QString msgPostedMonth()
{
    return QStringLiteral("本月凭证已经登帐，不能整理凭证号！\r\n\r\n请先取消本月登帐，整理后再重新登帐。");
}

RenumberResult renumberMonth(SqlConnection &db, const QString &yearMonth, const QString &operatorName)
{
    RenumberResult r;
    // Every date of the month sorts between these two texts.
    const QString first = yearMonth + QStringLiteral("-01");
    const QString last = yearMonth + QStringLiteral("-31");

    r.outcome = rights::require(db, operatorName, Function::Renumbering);
    if (!r.outcome.ok)
        return r;
    Transaction tx(db, Transaction::Immediate);
    if (db.lookupVariant(QStringLiteral("select k_id from zw_pz where k_rq>=? and k_rq<=? and "
                                        "(k_gzfh=%1 or k_byjz=%1) limit 1")
                             .arg(sql::kYes),
                         {first, last})
            .isValid()) {
        r.outcome = Outcome::refuse(msgPostedMonth());
        return r;
    }

    struct Voucher {
        QString date;
        int serial;
        int kindNumber;
        QString kind;
        int newSerial = 0;
        int newKindNumber = 0;
    };
    QList<Voucher> vouchers;
    QSqlQuery q = db.openSelect(QStringLiteral("select k_rq,k_lsh,min(k_kjh),min(k_pzzl) from zw_pz where k_rq>=? "
                                               "and k_rq<=? and k_lsh is not null group by k_rq,k_lsh "
                                               "order by k_rq,k_lsh"),
                                {first, last});
    while (q.next())
        vouchers.append({q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toString()});
    q = QSqlQuery();

    QStringList moves;
    QHash<QString, int> perKind;
    for (int i = 0; i < vouchers.size(); ++i) {
        Voucher &v = vouchers[i];
        v.newSerial = i + 1;
        v.newKindNumber = ++perKind[v.kind];
    }

    // A voucher keeps its date, and vouchers of one date keep their order, so within a date
    // the new serials rise with the old ones. Moving the vouchers that go down in ascending
    // order, then those that go up in descending order, never moves a voucher onto a serial
    // that another voucher of its date still holds.
    const QString move = QStringLiteral("update zw_pz set k_lsh=?,k_kjh=? where k_rq=? and k_lsh=?");
    auto moveVoucher = [&](const Voucher &v) {
        db.execSql(move, {v.newSerial, v.newKindNumber, v.date, v.serial});
        ++r.changed;
        if (v.newSerial != v.serial && moves.size() < 30)
            moves << QStringLiteral("%1 第%2号→第%3号").arg(v.date).arg(v.serial).arg(v.newSerial);
    };
    for (const Voucher &v : vouchers)
        if (v.newSerial < v.serial || (v.newSerial == v.serial && v.newKindNumber != v.kindNumber))
            moveVoucher(v);
    for (auto it = vouchers.crbegin(); it != vouchers.crend(); ++it)
        if (it->newSerial > it->serial)
            moveVoucher(*it);
    if (r.changed > 0)
        changelog::record(db, operatorName, changelog::Kind::VouchersRenumbered, yearMonth,
                          QStringLiteral("%1张凭证，%2张改号 %3").arg(vouchers.size()).arg(r.changed)
                              .arg(moves.join(QStringLiteral("、"))).trimmed());
    tx.commit();
    r.vouchers = int(vouchers.size());
    r.outcome = Outcome::success(msgDone());
    return r;
}

} // namespace qv::renumbering
