/*
 * Maintenance chores on the working tables that voucher entry and common vouchers edit: clearing
 * one operator's entry session, keeping a blank common-voucher line, and emptying all
 * common-voucher lines.
 */
#include "vouchers/VoucherWork.h"

#include "db/SqlConnection.h"
#include "db/Transaction.h"

namespace qv::voucherwork {

void clearVoucherWork(SqlConnection &db, const QString &operatorName, const QString &sessionId)
{
    // Both deletes run in one transaction, so a failure leaves neither table half cleared.
    Transaction tx(db);
    db.execSql(QStringLiteral("delete from work.zw_pztmp where k_zz=? and k_session=?"), {operatorName, sessionId});
    db.execSql(QStringLiteral("delete from work.zw_pzdepttmp where k_zz=? and k_session=?"), {operatorName, sessionId});
    tx.commit();
}

void addBlankCommonLine(SqlConnection &db, const QString &commonVoucherCode)
{
    const QVariant blank =
        db.lookupVariant(QStringLiteral("select id from zw_cypzmxtmp where k_kmdh='' or k_kmdh is null limit 1"));
    // Any row with an empty or null k_kmdh, whatever its k_dh, stops the insert.
    if (!blank.isValid())
        db.execSql(QStringLiteral("insert into zw_cypzmxtmp (k_dh) values (?)"), {commonVoucherCode});
}

void clearCommonVoucherWork(SqlConnection &db)
{
    db.execSql(QStringLiteral("delete from zw_cypzmxtmp"));
}

} // namespace qv::voucherwork
