/*
 * Loads a stored voucher, one date and serial in zw_pz, into the working lines of an entry session
 * and saves the edited lines back over it under its old serial and kind number. canModify holds
 * every check, and load and save both run it, save a second time under the write lock. load clears
 * the session's working lines, then copies in each stored line and its department amounts. save
 * deletes the stored rows, hands the working lines to VoucherEntry::saveUnderNumbers, and records
 * the change in the change log, all in one transaction. On a server, load marks the voucher as
 * open and save or release lifts the mark.
 */
#include "vouchers/VoucherModification.h"

#include "books/PostingRules.h"
#include "changelog/ChangeLog.h"
#include "common/Dates.h"
#include "db/Codes.h"
#include "db/DbError.h"
#include "db/ServerSession.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "session/Rights.h"
#include "session/SessionState.h"
#include "vouchers/EntrySession.h"
#include "vouchers/VoucherWork.h"

#include <QSqlQuery>
#include <QStringList>

namespace qv {

QString VoucherModification::msgReviewed() { return QStringLiteral("已审核的凭证不能修改！"); }
QString VoucherModification::msgPosted() { return QStringLiteral("已登帐的凭证不能修改！"); }
QString VoucherModification::msgOtherMonth()
{
    return QStringLiteral("只能修改与工作日期同月的凭证，不能修改跨月份的凭证！");
}
QString VoucherModification::msgOtherMaker()
{
    return QStringLiteral("只有制证人本人才能修改凭证，\r\n\r\n不能修改其他人的凭证！");
}
QString VoucherModification::msgNothingLeft()
{
    return QStringLiteral("凭证没有可保存的行（科目、摘要或金额为空的行不保存），凭证未修改！\r\n\r\n"
                          "如要删除该凭证，请在凭证查询中删除。");
}
QString VoucherModification::msgSerialTaken(const QString &date, int serial)
{
    return QStringLiteral("日期为%1、流水号为%2的凭证已经存在，不能把凭证改到这一天！").arg(date).arg(serial);
}

VoucherModification::VoucherModification(SqlConnection &db, const SessionState &session,
                                         const EntrySession &entrySession)
    : m_db(db), m_session(session), m_entry(entrySession)
{
}

Outcome VoucherModification::canModify(const QString &date, int serial) const
{
    // One aggregate over the voucher's lines gives four counts: lines, reviewed lines, posted or
    // booked lines, and lines whose maker is not the operator (a null maker counts as another's).
    // The checks below then refuse in a fixed order, so the first failing rule gives the message.
    QSqlQuery q = m_db.openSelect(
        QStringLiteral("select count(*),sum(case when k_fhf=%1 then 1 else 0 end),"
                       "sum(case when k_gzfh=%1 or k_byjz=%1 then 1 else 0 end),"
                       "sum(case when coalesce(k_zz,'')<>? then 1 else 0 end) from zw_pz where k_rq=? and k_lsh=?")
            .arg(sql::kYes),
        {m_session.operatorName, date, serial});
    q.next();
    if (q.value(0).toInt() == 0)
        return Outcome::refuse(QStringLiteral("没有找到日期为%1、流水号为%2的凭证！").arg(date).arg(serial));
    if (q.value(1).toInt() > 0)
        return Outcome::refuse(msgReviewed());
    if (q.value(2).toInt() > 0)
        return Outcome::refuse(msgPosted());
    if (dates::yearMonth(date) != m_session.workMonth())
        return Outcome::refuse(msgOtherMonth());
    if (q.value(3).toInt() > 0)
        return Outcome::refuse(msgOtherMaker());
    if (postingrules::monthClosed(m_db, dates::yearMonth(date)))
        return Outcome::refuse(postingrules::msgMonthClosed());
    // On a server, a voucher marked open by another desk is refused here already, before load
    // tries to mark it.
    if (m_db.isServer()) {
        const QString holder = server::voucherMarkedElsewhere(m_db, date, serial);
        if (!holder.isEmpty())
            return Outcome::refuse(msgOpenElsewhere(holder));
    }
    return Outcome::success();
}

QString VoucherModification::msgOpenElsewhere(const QString &operatorName)
{
    return QStringLiteral("该凭证正在被%1修改！").arg(operatorName);
}

// Does nothing on a local book or on a closed connection, so a window may call it unconditionally
// when it closes.
void VoucherModification::release()
{
    if (m_db.isServer() && m_db.isOpen())
        server::releaseVoucherMark(m_db);
}

ModifyLoad VoucherModification::load(const QString &date, int serial)
{
    ModifyLoad out;
    // Loading needs a started entry session, because the working lines are keyed to its id;
    // without one this throws rather than refusing.
    if (!m_entry.isValid())
        throw DbError(QStringLiteral("凭证录入没有开始。"));
    out.outcome = canModify(date, serial);
    if (!out)
        return out;
    // On a server the voucher is marked as open here until it is saved or left: another desk
    // cannot open it meanwhile.
    if (m_db.isServer()) {
        // markVoucher returns the name of the operator who already holds the voucher, or an empty
        // string once the mark is this operator's.
        const QString holder = server::markVoucher(m_db, m_session.operatorName, date, serial);
        if (!holder.isEmpty()) {
            out.outcome = Outcome::refuse(msgOpenElsewhere(holder));
            return out;
        }
    }

    StoredVoucherHeader &h = out.header;
    {
        // The header comes from the first stored line by k_id. The counter account, settlement
        // code and cheque number are taken only for receipts and payments; a transfer keeps them
        // empty. An unknown kind code is read as a transfer.
        QSqlQuery q = m_db.openSelect(QStringLiteral("select k_pzzl,k_kjh,k_dfkm,k_zpl,k_zph,k_cwfzr,k_zz,k_fj from zw_pz "
                                                     "where k_rq=? and k_lsh=? order by k_id limit 1"),
                                      {date, serial});
        q.next();
        h.date = date;
        h.serial = serial;
        h.kind = voucherKindFromCode(q.value(0).toString()).value_or(VoucherKind::Transfer);
        h.kindNumber = q.value(1).toInt();
        if (h.kind != VoucherKind::Transfer) {
            h.headerAccount = q.value(2).toString();
            h.settlementCode = q.value(3).toString();
            h.chequeNo = q.value(4).toString();
        }
        h.finManager = q.value(5).toString();
        h.maker = q.value(6).toString();
        h.attachments = q.value(7).toString();
    }
    // The label is looked up in the working year's chart; an account missing there leaves the
    // label empty.
    if (!h.headerAccount.isEmpty()) {
        const QVariant name = m_db.lookupVariant(
            QStringLiteral("select k_km from zw_kmzh where k_kmdh=? and k_nian=? limit 1"),
            {h.headerAccount, m_session.workYear});
        if (name.isValid())
            h.headerAccountLabel = name.toString() + QStringLiteral("...");
    }

    const QString owner = m_session.operatorName;
    const QString sessionId = m_entry.id();
    const QString kindCode = voucherKindCode(h.kind);
    // Clearing the session's old working lines and inserting the voucher's lines are committed
    // together, so a failure part-way leaves the previous working lines in place.
    Transaction tx(m_db);
    voucherwork::clearVoucherWork(m_db, owner, sessionId);
    // Every line of the voucher, also one whose account has left the chart: a line not
    // shown here would vanish at the save.
    QSqlQuery lines = m_db.openSelect(
        QStringLiteral("select a.k_id,a.k_kmdh,b.k_km,a.k_zy,a.k_jf,a.k_df,a.k_bm from zw_pz a left join zw_kmzh b "
                       "on b.k_kmdh=a.k_kmdh and b.k_nian=? where a.k_rq=? and a.k_lsh=? order by a.k_id"),
        {dates::year(date), date, serial});
    QStringList missing;
    while (lines.next()) {
        ++out.lines;
        const qint64 storedId = lines.value(0).toLongLong();
        const QString code = lines.value(1).toString();
        // A null name means the line's account is not in that year's chart. The position counts
        // from 1, since out.lines was already incremented: a third line on account 1001 is listed
        // as 第3行“1001”.
        if (lines.value(2).isNull())
            missing << QStringLiteral("第%1行“%2”").arg(out.lines).arg(code);
        // A stored amount that cannot be read as money is taken as zero units.
        const qint64 debit = Money::fromStored(lines.value(4)).value_or(Money()).units();
        const qint64 credit = Money::fromStored(lines.value(5)).value_or(Money()).units();
        // A working line of a receipt holds its credit and one of a payment holds its debit, both
        // in k_je. A transfer line keeps the debit in k_je and the credit in k_je2.
        qint64 amount = debit, amount2 = 0;
        if (h.kind == VoucherKind::Receipt)
            amount = credit;
        else if (h.kind == VoucherKind::Transfer)
            amount2 = credit;
        // k_bm equal to "1" marks a line split into department amounts. The working line keeps the
        // flag in k_bm and shows "是" in k_btn, and k_id2 carries the stored identity.
        const bool split = lines.value(6).toString() == QLatin1String("1");
        const qint64 workId = m_db.execInsert(
            QStringLiteral("insert into work.zw_pztmp (k_kmdh,k_km,k_zy,k_je,k_je2,k_id,k_id2,k_bm,k_btn,k_pzzl,k_zz,"
                           "k_session) values (?,?,?,?,?,0,?,?,?,?,?,?)"),
            {code, lines.value(2).toString(), lines.value(3).toString(), amount, amount2, storedId,
             split ? QStringLiteral("1") : QStringLiteral("0"), split ? QStringLiteral("是") : QString(), kindCode,
             owner, sessionId});
        // The working line's own id is only known after the insert. Copying it into k_id gives the
        // line the working identity to which its department amounts are keyed next.
        m_db.execSql(QStringLiteral("update work.zw_pztmp set k_id=? where id=?"), {workId, workId});
        // The line's department amounts follow it to its working identity.
        m_db.execSql(QStringLiteral("insert into work.zw_pzdepttmp (k_bm,k_id,k_je,k_zz,k_jdfx,k_session) select k_bm,?,"
                                    "k_je,?,k_jdfx,? from zw_pzdept where k_id=? order by id"),
                     {workId, owner, sessionId, storedId});
    }
    tx.commit();
    // Lines whose account is missing do not refuse the load; the notice names them so the operator
    // can pick another account before saving.
    if (!missing.isEmpty())
        out.notice = QStringLiteral("%1的科目已不在本年度科目表中，请重新选择科目后再保存！").arg(missing.join(QStringLiteral("、")));
    return out;
}

SaveResult VoucherModification::save(const StoredVoucherHeader &original, const VoucherHeader &header)
{
    SaveResult r;
    auto refuse = [&r](const QString &message) {
        r.outcome = Outcome::refuse(message);
        return r;
    };
    // The date is trimmed and checked before any database work; a date that is not valid text gets
    // the same message as a date in another month.
    const QString date = header.date.trimmed();
    if (!dates::isValidText(date) || dates::yearMonth(date) != m_session.workMonth())
        return refuse(msgOtherMonth());
    // Any DbError inside the block discards the partial result and is returned as a refusal marked
    // engineError.
    try {
        // Stored vouchers are modified from the voucher list, under either of its rights.
        if (const Outcome right = rights::requireVoucherList(m_db, m_session.operatorName, Function::VoucherQuery);
            !right.ok)
            return refuse(right.message);
        // The checks are made again under the write lock: the voucher may have been reviewed
        // or deleted since it was loaded.
        Transaction tx(m_db, Transaction::Immediate);
        const Outcome allowed = canModify(original.date, original.serial);
        if (!allowed)
            return refuse(allowed.message);
        // The kind and kind number are re-read from the stored voucher rather than taken from the
        // window, and the stored maker and person in charge overwrite the header's.
        QSqlQuery q = m_db.openSelect(QStringLiteral("select k_pzzl,k_kjh,k_cwfzr,k_zz from zw_pz where k_rq=? and "
                                                     "k_lsh=? order by k_id limit 1"),
                                      {original.date, original.serial});
        q.next();
        const VoucherKind kind = voucherKindFromCode(q.value(0).toString()).value_or(VoucherKind::Transfer);
        const int kindNumber = q.value(1).toInt();
        VoucherHeader kept = header;
        kept.date = date;
        kept.finManager = q.value(2).toString();
        kept.maker = q.value(3).toString();
        // The select is finished before the writes that follow on the same connection.
        q.finish();
        // Serials are unique within a month, but imported books may share one between two
        // dates: moving onto such a date would merge two vouchers.
        if (date != original.date &&
            m_db.lookupVariant(QStringLiteral("select k_id from zw_pz where k_rq=? and k_lsh=? limit 1"),
                               {date, original.serial})
                .isValid())
            return refuse(msgSerialTaken(date, original.serial));

        // The voucher is described before its rows are deleted, so the change log can show it
        // before and after.
        const QString before = changelog::describeVoucher(m_db, original.date, original.serial);
        // Department amounts go first, because they are found through the zw_pz identities that
        // the next delete removes.
        m_db.execSql(QStringLiteral("delete from zw_pzdept where k_id in (select k_id from zw_pz where k_rq=? and "
                                    "k_lsh=?)"),
                     {original.date, original.serial});
        m_db.execSql(QStringLiteral("delete from zw_pz where k_rq=? and k_lsh=?"), {original.date, original.serial});

        VoucherEntry entry(m_db, m_session, m_entry);
        // The kind and kind number read above, with the original serial, give the new lines the
        // same numbers as the deleted ones.
        r = entry.saveUnderNumbers(kind, kept, original.serial, kindNumber);
        if (!r)
            return r; // the guard gives the stored voucher back
        // Returning here also leaves the transaction uncommitted, so the deleted lines come back
        // and nothing is stored.
        if (r.linesWritten == 0)
            return refuse(msgNothingLeft());
        QString detail = changelog::beforeAfter(QStringLiteral("凭证"), before,
                                                changelog::describeVoucher(m_db, date, original.serial));
        // A moved date is logged ahead of the voucher's before/after text, joined by "；".
        if (date != original.date)
            detail = changelog::beforeAfter(QStringLiteral("日期"), original.date, date) + QStringLiteral("；") + detail;
        changelog::record(m_db, m_session.operatorName, changelog::Kind::VoucherModified,
                          changelog::voucherObject(date, original.serial), detail);
        tx.commit();
        // The mark is lifted only after the commit, so no other desk can open the voucher while it
        // is half-saved.
        release(); // saved: another desk may open it again
        return r;
    } catch (const DbError &e) {
        r = SaveResult();
        r.outcome = Outcome::refuse(e.message());
        r.engineError = true;
        return r;
    }
}

} // namespace qv
