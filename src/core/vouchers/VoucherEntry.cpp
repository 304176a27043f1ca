/*
 * Runs voucher keying against per-session working tables in the work schema: lines in
 * work.zw_pztmp and department amounts in work.zw_pzdepttmp, each tagged with operator k_zz and
 * session k_session. Each editing call validates its input and then updates one row, filtered by
 * id, operator and session. save checks the header, drops blank lines, checks accounts, decimals,
 * splits and balance, then takes serial and kind numbers under an immediate transaction and
 * inserts each line into zw_pz and zw_pzdept. On a server connection, m_seen, m_underway and
 * m_interrupted let a save cut short by a lost connection be settled after reconnecting, so the
 * voucher is never stored twice.
 */
#include "vouchers/VoucherEntry.h"

#include "books/PostingRules.h"
#include "changelog/ChangeLog.h"
#include "common/Dates.h"
#include "common/Numbering.h"
#include "common/TextRules.h"
#include "common/TextSanitizer.h"
#include "db/Codes.h"
#include "db/DbError.h"
#include "db/RowReader.h"
#include "db/Schema.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "masterdata/AccountTree.h"
#include "session/Rights.h"
#include "session/SessionState.h"
#include "vouchers/EntrySession.h"
#include "vouchers/VoucherWork.h"

#include <QSqlQuery>

namespace qv {

namespace {

constexpr int kChequeLength = 8;

// lineFrom reads by position, so positions 0..10 there must follow this list's order.
const QString kLineColumns = QStringLiteral("id,k_kmdh,k_km,k_zy,k_je,k_je2,k_bm,k_btn,k_pzzl,k_id,k_id2");

WorkLine lineFrom(const RowReader &q)
{
    WorkLine l;
    l.id = q.value(0).toLongLong();
    l.code = q.value(1).toString();
    l.name = q.value(2).toString();
    l.summary = q.value(3).toString();
    // A stored amount that cannot be read becomes zero, so the line still loads.
    l.amount = Money::fromStored(q.value(4)).value_or(Money());
    l.amount2 = Money::fromStored(q.value(5)).value_or(Money());
    // k_bm "1" marks a line whose amount comes from its department split; any other value,
    // including the "0" that addRow writes, means no split.
    l.departments = q.value(6).toString() == QLatin1String("1");
    l.departmentCell = q.value(7).toString();
    // An unknown kind code reads as a receipt.
    l.kind = voucherKindFromCode(q.value(8).toString()).value_or(VoucherKind::Receipt);
    l.lineRef = q.value(9).toLongLong();
    l.storedRef = q.value(10).toLongLong();
    return l;
}

// A voucher is kept in yuan and fen: line amounts take at most two decimals, so totals
// compare exactly.
bool wholeFen(Money m) { return m.units() % (Money::kScale / 100) == 0; }

QString moreThanTwoDecimals() { return QStringLiteral("凭证金额最多两位小数（元、角、分）！"); }

// A detail account of the year: it exists and has no sub-account (a longer code it prefixes).
const QString kIsDetail = QStringLiteral(
    "exists (select 1 from zw_kmzh a where a.k_kmdh=%1 and a.k_nian=%2) and not exists (select 1 from zw_kmzh b "
    "where b.k_nian=%2 and b.k_kmdh>%1 and b.k_kmdh<%1||char(1114111) and substr(b.k_kmdh,1,length(%1))=%1)");

// The bound is symmetric in stored units: kMaxLineAmountUnits and its negative both pass.
bool withinLimit(Money m)
{
    return m.units() <= VoucherEntry::kMaxLineAmountUnits && m.units() >= -VoucherEntry::kMaxLineAmountUnits;
}

QString amountTooLarge()
{
    return QStringLiteral("金额超出范围，单笔金额不能超过%1！").arg(VoucherEntry::maxLineAmount().toGrouped2());
}

// Examples: "12" and "999" pass; "1000", "1a" and "" fail. saveInTransaction lets an empty count
// through before it calls this.
bool isWholeNumberUpTo3(const QString &text)
{
    if (text.isEmpty() || text.size() > 3)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

// The batch wraps one Transaction on the entry's connection, so the edits made while it lives are
// kept together by commit.
VoucherEntry::KeyingBatch::KeyingBatch(VoucherEntry &entry) : m_tx(entry.m_db) {}

void VoucherEntry::KeyingBatch::commit() { m_tx.commit(); }

// The code is the enum's integer value written as text; voucherKindFromCode reads "1", "2" and "3"
// back, and any other text gives nullopt.
QString voucherKindCode(VoucherKind kind) { return QString::number(int(kind)); }

std::optional<VoucherKind> voucherKindFromCode(const QString &code)
{
    if (code == QLatin1String("1")) return VoucherKind::Receipt;
    if (code == QLatin1String("2")) return VoucherKind::Payment;
    if (code == QLatin1String("3")) return VoucherKind::Transfer;
    return std::nullopt;
}

QString voucherKindName(VoucherKind kind)
{
    switch (kind) {
    case VoucherKind::Receipt: return QStringLiteral("收款凭证");
    case VoucherKind::Payment: return QStringLiteral("付款凭证");
    case VoucherKind::Transfer: return QStringLiteral("转帐凭证");
    }
    return QString();
}

QString VoucherEntry::msgAccountsNotSetUp() { return QStringLiteral("科目帐户设置不正确，请检查！"); }
QString VoucherEntry::msgReceiptHeader() { return QStringLiteral("应借科目不正确，请重新输入！"); }
QString VoucherEntry::msgPaymentHeader() { return QStringLiteral("应贷科目不正确，请重新输入！"); }
QString VoucherEntry::msgOutsideMonth()
{
    return QStringLiteral("只能录入与工作日期同月的凭证，不能录入其他月份的凭证！");
}
QString VoucherEntry::msgUnbalanced() { return QStringLiteral("借贷不平，请重新输入！"); }
// The message adds the debit-minus-credit difference; when that subtraction overflows, Money's
// out-of-range message is shown instead.
QString VoucherEntry::msgUnbalanced(Money debit, Money credit)
{
    return msgUnbalanced() + QStringLiteral("（") + differenceText(debit, credit) + QStringLiteral("）");
}
QString VoucherEntry::differenceText(Money debit, Money credit)
{
    const std::optional<Money> d = debit.checkedSub(credit);
    return QStringLiteral("借贷差额：") + (d ? d->toGrouped2() : Money::outOfRangeMessage());
}
QString VoucherEntry::msgZeroDepartmentAmount() { return QStringLiteral("发生额不能为0！"); }
QString VoucherEntry::msgNoDepartments() { return QStringLiteral("尚未设置部门，请先在部门设置中增加部门！"); }
QString VoucherEntry::msgSplitLineAmount()
{
    return QStringLiteral("该行金额已按部门分配，请在部门窗口中修改各部门的发生额！");
}
QString VoucherEntry::msgSplitOutOfStep(int line)
{
    return QStringLiteral("第%1行的部门发生额合计与金额不符，请在部门窗口中重新确定！").arg(line);
}

// The session id is copied now, so this object keeps writing under the id the session had when it
// was constructed.
VoucherEntry::VoucherEntry(SqlConnection &db, const SessionState &session, const EntrySession &entrySession)
    : m_db(db), m_session(session), m_entry(entrySession), m_sessionId(entrySession.id())
{
}

void VoucherEntry::requireSession() const
{
    // Lines written outside a session would belong to nobody.
    if (m_sessionId.isEmpty())
        throw DbError(QStringLiteral("凭证录入没有开始。"));
}

// Read from the chart of the working year at each call; nothing is cached.
QString VoucherEntry::cashCode() const
{
    return accounttree::firstCashCode(m_db, m_session.codeLevels(), m_session.workYear);
}

QString VoucherEntry::bankCode() const
{
    return accounttree::firstBankCode(m_db, m_session.codeLevels(), m_session.workYear);
}

// ---- opening --------------------------------------------------------------------------------

Outcome VoucherEntry::initValue()
{
    // Without a cash account the entry does not open: nothing is cleared.
    if (cashCode().isEmpty())
        return Outcome::refuse(msgAccountsNotSetUp());
    // Rows of the operator's ended sessions go first, then this session's own work, so each window
    // starts empty.
    m_entry.clearEndedSessions(m_db);
    clearWork();
    return Outcome::success();
}

void VoucherEntry::clearWork() { voucherwork::clearVoucherWork(m_db, m_session.operatorName, m_sessionId); }

TabDefaults VoucherEntry::tabDefaults(VoucherKind kind, const QString &date) const
{
    TabDefaults d;
    const QString month = dates::yearMonth(date);
    // Serial and kind number are previews from the month's stored vouchers. save takes them again
    // under its lock, so another program saving first changes the numbers that are stored.
    d.serial = nextVoucherSerial(m_db, month);
    d.kindNumber = nextKindNumber(m_db, month, voucherKindCode(kind));
    // Receipts and payments default the header account to the first bank account, labelled with
    // its name and "..."; transfers get no header account.
    if (kind != VoucherKind::Transfer) {
        d.headerAccount = bankCode();
        if (!d.headerAccount.isEmpty())
            d.headerAccountLabel =
                accounttree::firstBankName(m_db, m_session.codeLevels(), m_session.workYear) + QStringLiteral("...");
    }
    d.finManager = m_session.finManager;
    d.maker = m_session.operatorName;
    return d;
}

QList<ComboItem> VoucherEntry::settlementTypes() const
{
    return fillCodedCombo(m_db, QStringLiteral("zw_jsfs"), QStringLiteral("k_mc"), QStringLiteral("-9"),
                          QStringLiteral("id"), QStringLiteral("k_dh"));
}

bool VoucherEntry::autoPrint() const
{
    // Only the first zw_xtcs row by id is read, but setAutoPrint updates every row, so after any
    // call the read matches what was set.
    return m_db.lookupValue(QStringLiteral("select cs_autoprin from zw_xtcs order by id limit 1")) ==
           QLatin1String("1");
}

void VoucherEntry::setAutoPrint(bool on)
{
    m_db.execSql(QStringLiteral("update zw_xtcs set cs_autoprin=?"),
                 {on ? QStringLiteral("1") : QStringLiteral("0")});
}

// ---- lines ------------------------------------------------------------------------------------

QList<WorkLine> VoucherEntry::lines(VoucherKind kind) const
{
    // On a server connection, each read also refreshes m_seen, the copy that save falls back on
    // when the connection is already gone as it starts.
    QList<WorkLine> out = readLines(kind);
    remember();
    return out;
}

std::optional<WorkLine> VoucherEntry::line(qint64 id) const
{
    std::optional<WorkLine> l = readLine(id);
    remember();
    return l;
}

void VoucherEntry::remember() const
{
    // Only a server connection can go away, and the working lines with it (they are the
    // connection's own): what the desk was last shown is kept here.
    if (m_db.isServer())
        m_seen = copyOfWork();
}

QList<WorkLine> VoucherEntry::readLines(VoucherKind kind) const
{
    QList<WorkLine> out;
    // The text is built once, and KeepPrepared reuses the prepared statement across calls.
    static const QString sql = QStringLiteral("select ") + kLineColumns +
                               QStringLiteral(" from work.zw_pztmp where k_pzzl=? and k_zz=? and k_session=? order by id");
    RowReader q(m_db, sql, {voucherKindCode(kind), m_session.operatorName, m_sessionId}, RowReader::KeepPrepared);
    while (q.next())
        out << lineFrom(q);
    return out;
}

// True when any tab holds a line with an account, a summary or a nonzero amount; blank rows from
// addRow do not count.
bool VoucherEntry::hasTypedLines() const
{
    for (VoucherKind kind : {VoucherKind::Receipt, VoucherKind::Payment, VoucherKind::Transfer})
        if (hasTypedLines(kind))
            return true;
    return false;
}

bool VoucherEntry::hasTypedLines(VoucherKind kind) const
{
    for (const WorkLine &l : readLines(kind))
        if (!l.code.isEmpty() || !l.summary.isEmpty() || !l.amount.isZero() || !l.amount2.isZero())
            return true;
    return false;
}

std::optional<WorkLine> VoucherEntry::readLine(qint64 id) const
{
    static const QString sql =
        QStringLiteral("select ") + kLineColumns + QStringLiteral(" from work.zw_pztmp where id=? and k_zz=? and k_session=?");
    // Returns nullopt when the id belongs to another operator or session, just as when it does not
    // exist.
    RowReader q(m_db, sql, {id, m_session.operatorName, m_sessionId}, RowReader::KeepPrepared);
    std::optional<WorkLine> l;
    if (q.next())
        l = lineFrom(q);
    return l;
}

bool VoucherEntry::ownsLine(qint64 id) const
{
    return m_db.lookupVariant(QStringLiteral("select id from work.zw_pztmp where id=? and k_zz=? and k_session=?"),
                              {id, m_session.operatorName, m_sessionId})
        .isValid();
}

qint64 VoucherEntry::addRow(VoucherKind kind)
{
    requireSession();
    // Inserts a blank line (empty account and summary, zero amounts, no split) of the given kind
    // and returns its new id for the setters.
    return m_db.execInsert(
        QStringLiteral("insert into work.zw_pztmp (k_kmdh,k_km,k_zy,k_je,k_je2,k_id,k_bm,k_btn,k_pzzl,k_zz,k_session) "
                       "values ('','','',0,0,0,'0','',?,?,?)"),
        {voucherKindCode(kind), m_session.operatorName, m_sessionId});
}

bool VoucherEntry::deleteLine(qint64 id)
{
    return m_db.execCount(QStringLiteral("delete from work.zw_pztmp where id=? and k_zz=? and k_session=?"),
                          {id, m_session.operatorName, m_sessionId}) > 0;
}

Outcome VoucherEntry::setSummary(qint64 id, const QString &summary)
{
    const QString text = summary.trimmed();
    // The summary is checked by textrules against kSummaryLength before anything is written; a
    // refused text leaves the line unchanged.
    const Outcome check = textrules::checkText(text, QStringLiteral("摘要"), textrules::kSummaryLength);
    if (!check)
        return check;
    m_db.execSql(QStringLiteral("update work.zw_pztmp set k_zy=? where id=? and k_zz=? and k_session=?"),
                 {text, id, m_session.operatorName, m_sessionId});
    return Outcome::success();
}

bool VoucherEntry::getKmdhStr(const QString &code) const
{
    if (code.isEmpty())
        return false;
    // The code and year are bound once into the one-row subquery c, which kIsDetail names twice.
    // The code must exist in the working year, and no other code of that year may be greater and
    // begin with it. Example: with 1001 and 100101 in the chart, 1001 fails and 100101 passes.
    static const QString sql = QStringLiteral("select ") + kIsDetail.arg(QStringLiteral("c.code"), QStringLiteral("c.yr")) +
                               QStringLiteral(" from (select ? as code, ? as yr) c");
    // The expression is 1 or 0; an empty code was refused above without a query.
    return m_db.lookupVariant(sql, {code, m_session.workYear}).toInt() == 1;
}

Outcome VoucherEntry::setLineAccount(qint64 id, const QString &typedCode)
{
    const QString code = sanitizeText(typedCode.trimmed());
    const bool ok = getKmdhStr(code);
    // A refused code still runs the update, storing an empty account and name, so the line is left
    // without an account before the refusal is returned.
    const QString stored = ok ? code : QString();
    // A detail account typed shows its name at once, as a picked one does; a refused code
    // leaves the line without account and name.
    const QString name = ok ? m_db.lookupValue(QStringLiteral("select k_km from zw_kmzh where k_kmdh=? and k_nian=?"),
                                               {code, m_session.workYear})
                            : QString();
    // No row changed means the line is not this session's; that is reported before any refusal of
    // the code itself.
    if (m_db.execCount(QStringLiteral("update work.zw_pztmp set k_km=?,k_kmdh=? where id=? and k_zz=? and k_session=?"),
                       {name, stored, id, m_session.operatorName, m_sessionId}) == 0)
        return Outcome::refuse(QStringLiteral("凭证行不存在！"));
    if (!ok)
        return Outcome::refuse(QStringLiteral("科目代号“%1”不存在或不是明细科目！").arg(code));
    return Outcome::success();
}

Outcome VoucherEntry::pickLineAccount(qint64 id, const QString &code)
{
    // Unlike setLineAccount, ownership is checked first, and a refused pick leaves the line as it
    // was. The picked code is used without trimming or sanitising.
    if (!ownsLine(id))
        return Outcome::refuse(QStringLiteral("凭证行不存在！"));
    if (!getKmdhStr(code))
        return Outcome::refuse(QStringLiteral("科目代号“%1”不存在或不是明细科目！").arg(code));
    const QString name = m_db.lookupValue(QStringLiteral("select k_km from zw_kmzh where k_kmdh=? and k_nian=?"),
                                          {code, m_session.workYear});
    m_db.execSql(QStringLiteral("update work.zw_pztmp set k_kmdh=?,k_km=? where id=? and k_zz=? and k_session=?"),
                 {code, name, id, m_session.operatorName, m_sessionId});
    return Outcome::success();
}

Outcome VoucherEntry::setAmount(qint64 id, Money amount, AmountSide side)
{
    if (!withinLimit(amount))
        return Outcome::refuse(amountTooLarge());
    if (!wholeFen(amount))
        return Outcome::refuse(moreThanTwoDecimals());
    // One statement: a receipt or payment line, or the debit side, takes the amount as k_je.
    const int credit = side == AmountSide::Credit ? 1 : 0;
    // The amount of a line split over departments (k_bm '1') is the sum of its split: only
    // the split changes it, so such a line takes nothing but its own amount again.
    const qint64 units = amount.units();
    // One statement stores either side. For a transfer credit (k_pzzl "3", credit 1), k_je gets 0
    // and k_je2 the amount; otherwise k_je gets the amount and k_je2 gets 0. A split line (k_bm
    // "1") matches only when both columns already hold what would be written. Example: a split
    // debit line at 50.00 given 50.00 succeeds; given 60.00, no row changes and readLine tells a
    // split line from a missing one.
    if (m_db.execCount(QStringLiteral("update work.zw_pztmp set k_je=case when k_pzzl='3' and ?=1 then 0 else ? end, "
                                      "k_je2=case when k_pzzl='3' and ?=1 then ? else 0 end "
                                      "where id=? and k_zz=? and k_session=? and (coalesce(k_bm,'0')<>'1' or "
                                      "(k_je=case when k_pzzl='3' and ?=1 then 0 else ? end and "
                                      "k_je2=case when k_pzzl='3' and ?=1 then ? else 0 end))"),
                       {credit, units, credit, units, id, m_session.operatorName, m_sessionId, credit, units, credit,
                        units}) == 0)
        return Outcome::refuse(readLine(id) ? msgSplitLineAmount() : QStringLiteral("凭证行不存在！"));
    return Outcome::success();
}

// Sets both sides at once, so a line may end with a debit and a credit; save then drops it as
// blank.
Outcome VoucherEntry::setTransferAmounts(qint64 id, Money debit, Money credit)
{
    if (!withinLimit(debit) || !withinLimit(credit))
        return Outcome::refuse(amountTooLarge());
    if (!wholeFen(debit) || !wholeFen(credit))
        return Outcome::refuse(moreThanTwoDecimals());
    const std::optional<WorkLine> l = readLine(id);
    if (!l)
        return Outcome::refuse(QStringLiteral("凭证行不存在！"));
    // The amount of a line split over departments is the sum of its split: only the split
    // changes it.
    if (l->departments && (l->amount != debit || l->amount2 != credit))
        return Outcome::refuse(msgSplitLineAmount());
    m_db.execSql(QStringLiteral("update work.zw_pztmp set k_je=?,k_je2=? where id=? and k_zz=? and k_session=?"),
                 {debit.units(), credit.units(), id, m_session.operatorName, m_sessionId});
    return Outcome::success();
}

// A missing line gives zero. Only the credit side of a transfer reads k_je2; every other case
// reads k_je.
Money VoucherEntry::amountOf(qint64 id, AmountSide side) const
{
    const std::optional<WorkLine> l = readLine(id);
    if (!l)
        return Money();
    if (l->kind == VoucherKind::Transfer && side == AmountSide::Credit)
        return l->amount2;
    return l->amount;
}

// Checks without writing and returns the account's full name plus "..." as the success message.
// save uses it again for the header account.
Outcome VoucherEntry::setSkDfkm(const QString &typedCode) const
{
    const QString cash = cashCode();
    const QString bank = bankCode();
    const QString code = sanitizeText(typedCode.trimmed());
    // An empty cash or bank code would be a prefix of every code: only real ones count.
    const bool underCash = !cash.isEmpty() && code.startsWith(cash);
    const bool underBank = !bank.isEmpty() && code.startsWith(bank);
    if (code.isEmpty() || (!underCash && !underBank))
        return Outcome::refuse(QStringLiteral("科目不正确！"));
    const QVariant fullName = m_db.lookupVariant(
        QStringLiteral("select k_kmqc from zw_kmzh where k_kmdh=? and k_nian=? limit 1"), {code, m_session.workYear});
    if (!fullName.isValid())
        return Outcome::refuse(QStringLiteral("科目信息不存在！"));
    return Outcome::success(fullName.toString() + QStringLiteral("..."));
}

// ---- departments -----------------------------------------------------------------------------------

Outcome VoucherEntry::departmentsAvailable() const
{
    // Any row in zw_dept is enough.
    if (!m_db.lookupVariant(QStringLiteral("select id from zw_dept limit 1")).isValid())
        return Outcome::refuse(msgNoDepartments());
    return Outcome::success();
}

QList<ComboItem> VoucherEntry::departments() const
{
    return fillCodedCombo(m_db, QStringLiteral("zw_dept"), QStringLiteral("k_mc"), QString(), QStringLiteral("id"),
                          QStringLiteral("k_dh"));
}

std::optional<DepartmentSplit> VoucherEntry::openDepartments(qint64 lineId) const
{
    const std::optional<WorkLine> l = readLine(lineId);
    // A line that is missing or has no account has no split to open.
    if (!l || l->code.trimmed().isEmpty())
        return std::nullopt;
    DepartmentSplit s;
    s.lineId = lineId;
    s.code = l->code;
    s.name = l->name;
    // Receipt splits are fixed at side 2 and payment splits at 1. A transfer starts at 2 only when
    // it has a credit and no debit, otherwise at 1, and its side stays open to the caller.
    switch (l->kind) {
    case VoucherKind::Receipt: s.side = 2; s.sideFixed = true; break;
    case VoucherKind::Payment: s.side = 1; s.sideFixed = true; break;
    case VoucherKind::Transfer: s.side = (l->amount.isZero() && !l->amount2.isZero()) ? 2 : 1; break;
    }
    // Newest department row first. The left join keeps rows whose department is gone; they come
    // back with an empty name.
    QSqlQuery q = m_db.openSelect(
        QStringLiteral("select a.id,a.k_bm,b.k_mc,a.k_je,a.k_jdfx from work.zw_pzdepttmp a left join zw_dept b "
                       "on a.k_bm=b.k_dh where a.k_zz=? and a.k_session=? and a.k_id=? order by a.id desc"),
        {m_session.operatorName, m_sessionId, lineId});
    MoneySum total;
    while (q.next()) {
        DepartmentAmount d;
        d.id = q.value(0).toLongLong();
        d.departmentCode = q.value(1).toString();
        d.departmentName = q.value(2).toString();
        d.amount = Money::fromStored(q.value(3)).value_or(Money());
        d.side = q.value(4).toInt();
        total += d.amount;
        s.rows << d;
    }
    s.total = total.value().value_or(Money()); // confirming refuses a split beyond the range
    return s;
}

Outcome VoucherEntry::addDepartmentAmount(qint64 lineId, const QString &departmentCode, Money amount, int side)
{
    if (amount.isZero())
        return Outcome::refuse(msgZeroDepartmentAmount());
    if (!wholeFen(amount))
        return Outcome::refuse(moreThanTwoDecimals());
    const std::optional<WorkLine> l = readLine(lineId);
    if (!l)
        return Outcome::refuse(QStringLiteral("凭证行不存在！"));
    if (!m_db.lookupVariant(QStringLiteral("select id from zw_dept where k_dh=? limit 1"), {departmentCode}).isValid())
        return Outcome::refuse(QStringLiteral("部门不存在！"));
    // For receipts and payments the line's kind decides the side and the argument is ignored; a
    // transfer stores 2 only when asked for 2, any other value as 1.
    if (l->kind == VoucherKind::Receipt)
        side = 2;
    else if (l->kind == VoucherKind::Payment)
        side = 1;
    else if (side != 2)
        side = 1;
    Transaction tx(m_db);
    const QVariant existing = m_db.lookupVariant(
        QStringLiteral("select id from work.zw_pzdepttmp where k_bm=? and k_id=? and k_zz=? and k_session=? order by id "
                       "limit 1"),
        {departmentCode, lineId, m_session.operatorName, m_sessionId});
    // A department already on the line is not added twice: its row grows by the new amount, and
    // the side argument is then unused. Example: 30.00 on department A, then 20.00 on A, leaves
    // one row of 50.00.
    if (existing.isValid()) {
        MoneySum after;
        after += Money::fromStored(
            m_db.lookupVariant(QStringLiteral("select k_je from work.zw_pzdepttmp where id=?"), {existing}));
        after += amount;
        // MoneySum marks overflow, and the sum must also stay within the line limit; the insert
        // branch checks the amount alone.
        if (!after.ok() || !withinLimit(*after.value()))
            return Outcome::refuse(amountTooLarge());
        m_db.execSql(QStringLiteral("update work.zw_pzdepttmp set k_je=? where id=?"), {after.value()->units(), existing});
    } else {
        if (!withinLimit(amount))
            return Outcome::refuse(amountTooLarge());
        m_db.execSql(QStringLiteral("insert into work.zw_pzdepttmp (k_bm,k_je,k_zz,k_id,k_jdfx,k_session) "
                                    "values (?,?,?,?,?,?)"),
                     {departmentCode, amount.units(), m_session.operatorName, lineId, side, m_sessionId});
    }
    tx.commit();
    return Outcome::success();
}

// Changes one split row's department and amount only; the line keeps its old total until
// confirmDepartments runs, and save refuses a split that no longer matches.
Outcome VoucherEntry::modifyDepartmentAmount(qint64 rowId, const QString &departmentCode, Money amount)
{
    if (amount.isZero())
        return Outcome::refuse(msgZeroDepartmentAmount());
    if (!withinLimit(amount))
        return Outcome::refuse(amountTooLarge());
    if (!wholeFen(amount))
        return Outcome::refuse(moreThanTwoDecimals());
    if (!m_db.lookupVariant(QStringLiteral("select id from zw_dept where k_dh=? limit 1"), {departmentCode}).isValid())
        return Outcome::refuse(QStringLiteral("部门不存在！"));
    if (!m_db.lookupVariant(QStringLiteral("select id from work.zw_pzdepttmp where id=? and k_zz=? and k_session=?"),
                            {rowId, m_session.operatorName, m_sessionId})
             .isValid())
        return Outcome::refuse(QStringLiteral("部门发生额不存在！"));
    m_db.execSql(QStringLiteral("update work.zw_pzdepttmp set k_bm=?,k_je=? where id=? and k_zz=? and k_session=?"),
                 {departmentCode, amount.units(), rowId, m_session.operatorName, m_sessionId});
    return Outcome::success();
}

bool VoucherEntry::deleteDepartmentAmount(qint64 rowId)
{
    return m_db.execCount(QStringLiteral("delete from work.zw_pzdepttmp where id=? and k_zz=? and k_session=?"),
                          {rowId, m_session.operatorName, m_sessionId}) > 0;
}

Outcome VoucherEntry::confirmDepartments(qint64 lineId, int side)
{
    const std::optional<DepartmentSplit> split = openDepartments(lineId);
    if (!split)
        return Outcome::refuse(QStringLiteral("凭证行不存在！"));
    MoneySum sum;
    for (const DepartmentAmount &d : split->rows)
        sum += d.amount;
    // The rows are summed again here because openDepartments turns an overflowing total into zero;
    // this sum refuses it instead.
    if (!sum.ok() || !withinLimit(*sum.value()))
        return Outcome::refuse(amountTooLarge());
    const Money total = *sum.value();
    const std::optional<WorkLine> l = readLine(lineId);
    // An empty split clears the split mark and the marker text and sets both amounts to zero.
    if (split->rows.isEmpty()) {
        m_db.execSql(QStringLiteral("update work.zw_pztmp set k_je=0,k_je2=0,k_bm='0',k_btn='' where id=? and k_zz=? "
                                    "and k_session=?"),
                     {lineId, m_session.operatorName, m_sessionId});
        return Outcome::success();
    }
    // The total goes to the debit side, or to the credit side for a transfer when the side is 2;
    // for a transfer the caller's side decides. Example: a transfer split of 80.00 on side 2
    // stores k_je 0 and k_je2 80.00.
    Money debit = total, credit;
    if (l->kind == VoucherKind::Transfer && (split->sideFixed ? split->side : side) == 2)
        std::swap(debit, credit);
    // k_bm "1" marks the split, and k_btn is read back as departmentCell.
    m_db.execSql(QStringLiteral("update work.zw_pztmp set k_je=?,k_je2=?,k_bm='1',k_btn=? where id=? and k_zz=? "
                                "and k_session=?"),
                 {debit.units(), credit.units(), QStringLiteral("是"), lineId, m_session.operatorName, m_sessionId});
    return Outcome::success();
}

// ---- common vouchers --------------------------------------------------------------------------------

VoucherEntry::CommonHeader VoucherEntry::pullCommonVoucher(const QString &commonCode, VoucherKind currentKind)
{
    CommonHeader header;
    requireSession();
    Transaction tx(m_db);
    // Pulling replaces this session's work on every tab, inside one transaction with the inserts
    // below.
    clearWork();
    // This is an inner join, so the header stays empty when the counter account is not in the
    // working year's chart.
    QSqlQuery q = m_db.openSelect(QStringLiteral("select a.k_dfkm,b.k_km from zw_cypz a,zw_kmzh b where "
                                                 "a.k_dfkm=b.k_kmdh and b.k_nian=? and a.k_dh=? limit 1"),
                                  {m_session.workYear, commonCode});
    if (q.next()) {
        header.code = q.value(0).toString();
        header.label = q.value(1).toString() + QStringLiteral("...");
    }
    // Lines come in with the current tab's kind, zero amounts and no split. Lines whose account is
    // not in the working year or whose summary is blank are skipped.
    m_db.execSql(QStringLiteral("insert into work.zw_pztmp (k_kmdh,k_km,k_zy,k_je,k_je2,k_id,k_bm,k_btn,k_pzzl,k_zz,"
                                "k_session) select a.k_kmdh,b.k_km,a.k_zy,0,0,0,'0','',?,?,? from zw_cypzmx a,"
                                "zw_kmzh b where a.k_kmdh=b.k_kmdh and trim(coalesce(a.k_zy,''))<>'' and b.k_nian=? "
                                "and a.k_dh=? order by a.id"),
                 {voucherKindCode(currentKind), m_session.operatorName, m_sessionId, m_session.workYear, commonCode});
    tx.commit();
    return header;
}

// ---- saving --------------------------------------------------------------------------------------------

SaveResult VoucherEntry::save(VoucherKind kind, const VoucherHeader &header)
{
    // New numbers are taken; saveUnderNumbers stores under given numbers and skips both the
    // pre-save copy and the entry right check.
    return saveOnce(kind, header, nullptr);
}

SaveResult VoucherEntry::saveUnderNumbers(VoucherKind kind, const VoucherHeader &header, int serial, int kindNumber)
{
    const KeptNumbers kept{serial, kindNumber};
    return saveOnce(kind, header, &kept);
}

SaveResult VoucherEntry::saveOnce(VoucherKind kind, const VoucherHeader &header, const KeptNumbers *kept)
{
    if (m_interrupted) {
        // What became of the interrupted save comes first: saving its lines again when it
        // was stored would store the voucher twice.
        SaveResult settled = settleInterrupted();
        // NotStored means the earlier lines were put back and this save goes on; StoredWhole or
        // NotKnownYet is this call's answer.
        if (settled.interrupted != InterruptedSave::NotStored)
            return settled;
    }
    std::optional<WorkCopy> before;
    try {
        // Only a server connection can go away in the middle of a save, and the working lines
        // go with it (they are the connection's own): they are copied first.
        if (m_db.isServer() && !kept) {
            try {
                before = copyOfWork();
            } catch (const DbError &e) {
                // Gone before the save began: the lines the desk was last shown are its lines.
                if (!m_db.connectionLost() || !m_seen)
                    throw;
                // m_seen is the copy made by the last lines() or line() call; without it the error
                // is rethrown.
                m_interrupted = Interrupted();
                m_interrupted->work = *m_seen;
                // Only the first line of the engine message is kept, to head the later messages.
                m_interrupted->lost = e.message().section(QLatin1Char('\n'), 0, 0);
                return settleInterrupted();
            }
        }
        // A new voucher is the operator's entry; a stored one under its numbers is modified
        // through the voucher list, whose right its caller has asked for.
        if (!kept) {
            if (const Outcome allowed = rights::require(m_db, m_session.operatorName, Function::VoucherEntry);
                !allowed.ok) {
                SaveResult refused;
                refused.outcome = allowed;
                return refused;
            }
        }
        // A fresh record for this attempt; saveInTransaction adds the numbers and each written row
        // id, so a failure partway knows which rows to look for.
        m_underway = Interrupted();
        return saveInTransaction(kind, header, kept);
    } catch (const DbError &e) {
        // The transaction guard has rolled everything back: no row stored, working lines intact.
        SaveResult r;
        r.outcome = Outcome::refuse(e.message());
        r.engineError = true;
        // Without a pre-save copy (a file connection, or kept numbers), or with the connection
        // still up, the error is a plain refusal.
        if (!before || !m_db.connectionLost())
            return r;
        // The failed attempt's record becomes the interrupted one, with the lines copied before
        // it.
        m_interrupted = m_underway;
        m_interrupted->work = *before;
        m_interrupted->lost = e.message().section(QLatin1Char('\n'), 0, 0);
        return settleInterrupted();
    }
}

VoucherEntry::WorkCopy VoucherEntry::copyOfWork() const
{
    WorkCopy copy;
    // Every column schema::table lists, for this operator and session, in id order, so restoreWork
    // can insert the rows unchanged.
    for (const auto &[table, rows] : {std::pair{QStringLiteral("zw_pztmp"), &copy.lines},
                                      std::pair{QStringLiteral("zw_pzdepttmp"), &copy.departments}}) {
        QStringList columns;
        for (const schema::Column &c : schema::table(table).columns)
            columns << c.name;
        RowReader q(m_db,
                    QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from work.") + table +
                        QStringLiteral(" where k_zz=? and k_session=? order by id"),
                    {m_session.operatorName, m_sessionId}, RowReader::KeepPrepared);
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < columns.size(); ++i)
                row << q.value(i);
            rows->append(row);
        }
    }
    return copy;
}

void VoucherEntry::restoreWork(const WorkCopy &copy)
{
    // The restore goes in as a whole or not at all.
    Transaction tx(m_db);
    for (const auto &[table, rows] : {std::pair{QStringLiteral("zw_pztmp"), &copy.lines},
                                      std::pair{QStringLiteral("zw_pzdepttmp"), &copy.departments}}) {
        QStringList columns, marks;
        for (const schema::Column &c : schema::table(table).columns) {
            columns << c.name;
            marks << QStringLiteral("?");
        }
        const QString insert = QStringLiteral("insert into work.") + table + QStringLiteral(" (") +
                               columns.join(QLatin1Char(',')) + QStringLiteral(") values (") +
                               marks.join(QLatin1Char(',')) + QLatin1Char(')');
        // Under their own identities: the department amounts name their lines by them.
        for (const QVariantList &row : *rows)
            m_db.execSql(insert, row);
        schema::continueWorkIdentity(m_db, table);
    }
    tx.commit();
}

SaveResult VoucherEntry::settleInterrupted()
{
    SaveResult r;
    r.engineError = true;
    r.interrupted = InterruptedSave::NotKnownYet;
    const Interrupted &was = *m_interrupted;
    try {
        // When reconnecting throws, m_interrupted stays set and the next save settles again first.
        m_db.reconnectIfLost();
        // One transaction: all of its rows are there, or none.
        bool stored = false;
        // The recorded row ids decide. All of them present means the save's transaction committed;
        // none recorded means nothing was written. Example: three ids recorded and a count of 3
        // means stored; a count of 0 means not stored.
        if (!was.writtenIds.isEmpty()) {
            QStringList marks;
            QVariantList ids;
            for (qint64 id : was.writtenIds) {
                marks << QStringLiteral("?");
                ids << id;
            }
            stored = m_db.lookupValue(QStringLiteral("select count(*) from zw_pz where k_id in (") +
                                          marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                                      ids)
                         .toInt() == was.writtenIds.size();
        }
        if (stored) {
            r.outcome = Outcome::success(
                was.lost + QStringLiteral("\n已重新连接：这张凭证在连接断开前已经完整保存（%1，流水号 %2）。")
                               .arg(was.date)
                               .arg(was.serial));
            r.engineError = false;
            r.interrupted = InterruptedSave::StoredWhole;
            r.date = was.date;
            r.serial = was.serial;
            r.kindNumber = was.kindNumber;
            r.linesWritten = int(was.writtenIds.size());
            r.storedIds = was.writtenIds;
            // Once the voucher is stored whole, the record is dropped and the work is cleared, so
            // the lines are not saved a second time.
            m_interrupted.reset();
            clearWork();
            return r;
        }
        // Not stored: the copied lines go back into the new connection's work tables under their
        // old ids.
        restoreWork(was.work);
        r.outcome = Outcome::refuse(was.lost + QStringLiteral("\n已重新连接：这张凭证没有保存（一行也没有写入）。"
                                                              "录入的凭证行仍在，可以再次保存。"));
        r.interrupted = InterruptedSave::NotStored;
        m_interrupted.reset();
        return r;
    } catch (const DbError &e) {
        // The record is kept and the result stays NotKnownYet; the lines are neither restored nor
        // cleared.
        r.outcome = Outcome::refuse(
            was.lost + QStringLiteral("\n暂时无法重新连接数据库服务器（%1）。录入的凭证行保留着，服务器恢复后再次保存即可；"
                                      "保存时先查明这张凭证是否已经保存，不会重复保存。")
                           .arg(e.message().section(QLatin1Char('\n'), 0, 0)));
        return r;
    }
}

SaveResult VoucherEntry::saveInTransaction(VoucherKind kind, const VoucherHeader &header, const KeptNumbers *kept)
{
    SaveResult r;
    const QString date = header.date.trimmed();
    const QString kindCode = voucherKindCode(kind);
    const QString owner = m_session.operatorName;
    // refuse sets the outcome and returns r by value, with whatever date and numbers it holds so
    // far.
    auto refuse = [&r](const QString &message) {
        r.outcome = Outcome::refuse(message);
        return r;
    };

    QString headerAccount;
    if (kind != VoucherKind::Transfer) {
        // Receipts and payments need a cash or bank header account of the working year; transfers
        // carry theirs per line.
        headerAccount = sanitizeText(header.headerAccount.trimmed());
        // The same check as when the header account is typed: cash or bank, of the working year.
        if (!setSkDfkm(headerAccount))
            return refuse(kind == VoucherKind::Receipt ? msgReceiptHeader() : msgPaymentHeader());
    }
    // The date must be valid and in the session's working month.
    if (!dates::isValidText(date) || dates::yearMonth(date) != m_session.workMonth())
        return refuse(msgOutsideMonth());

    QString settlement, cheque;
    if (kind != VoucherKind::Transfer) {
        settlement = header.settlementCode.trimmed();
        // A settlement code of "-1" is treated as none.
        if (settlement == QLatin1String("-1"))
            settlement.clear();
        if (!settlement.isEmpty() &&
            !m_db.lookupVariant(QStringLiteral("select id from zw_jsfs where k_dh=? limit 1"), {settlement}).isValid())
            return refuse(QStringLiteral("支票类型不正确！"));
        cheque = sanitizeText(header.chequeNo.trimmed());
        if (cheque.size() > kChequeLength)
            return refuse(QStringLiteral("支票号码不能超过8个字符！"));
    }
    const QString attachments = header.attachments.trimmed();
    // An empty attachment count is allowed and is stored empty.
    if (!attachments.isEmpty() && !isWholeNumberUpTo3(attachments))
        return refuse(QStringLiteral("附件张数应为不超过3位的整数！"));
    // Empty manager or maker falls back to the session's finance manager and the operator.
    const QString finManager = header.finManager.isEmpty() ? m_session.finManager : header.finManager;
    const QString maker = header.maker.isEmpty() ? owner : header.maker;

    // The write lock is taken at once: the numbers read below cannot be taken by another
    // program before this voucher is written.
    Transaction tx(m_db, Transaction::Immediate);
    // The closed-month test runs after the write lock is taken.
    if (postingrules::monthClosed(m_db, dates::yearMonth(date)))
        return refuse(postingrules::msgMonthClosed());

    // Blank lines go: no account, no summary or no amount; on transfers also lines that carry
    // both a debit and a credit. Only this tab's lines are touched.
    if (kind == VoucherKind::Transfer)
        m_db.execSql(QStringLiteral("delete from work.zw_pztmp where k_zz=? and k_session=? and k_pzzl=? and (k_kmdh is "
                                    "null or trim(k_kmdh)='' or k_zy is null or trim(k_zy)='' or (k_je=0 and k_je2=0) "
                                    "or (k_je<>0 and k_je2<>0))"),
                     {owner, m_sessionId, kindCode});
    else
        m_db.execSql(QStringLiteral("delete from work.zw_pztmp where k_zz=? and k_session=? and k_pzzl=? and (k_kmdh is "
                                    "null or trim(k_kmdh)='' or k_zy is null or trim(k_zy)='' or k_je=0)"),
                     {owner, m_sessionId, kindCode});

    // Read after the blank lines are gone, in id order, so the line numbers in messages and k_hang
    // follow the remaining lines.
    const QList<WorkLine> voucherLines = readLines(kind);

    // A line's account may have been deleted from the chart, or given sub-accounts, since
    // it was entered: such a line would vanish from the printed voucher and the books.
    // One query finds the first such line.
    // The year is bound where it is used: a constant row joined in would be materialised and
    // sorted in a scratch table at every save.
    static const QString firstNotDetail =
        QStringLiteral("select p.id from work.zw_pztmp p where p.k_zz=? and p.k_session=? and p.k_pzzl=? and not (") +
        kIsDetail.arg(QStringLiteral("p.k_kmdh"), QStringLiteral("?")) + QStringLiteral(") order by p.id limit 1");
    // The year is bound twice, once for each %2 in kIsDetail.
    const QVariant notDetail =
        m_db.lookupVariant(firstNotDetail, {owner, m_sessionId, kindCode, m_session.workYear, m_session.workYear});
    if (notDetail.isValid()) {
        for (int i = 0; i < voucherLines.size(); ++i) {
            const WorkLine &l = voucherLines.at(i);
            if (l.id == notDetail.toLongLong()) {
                tx.commit(); // the blank-line removal stays, as after any refusal past it
                return refuse(
                    QStringLiteral("第%1行的科目“%2”不存在或不是明细科目，请重新选择！").arg(i + 1).arg(l.code));
            }
        }
    }

    // Lines written before amounts were limited to the fen cannot balance exactly.
    for (const WorkLine &l : voucherLines) {
        if (!wholeFen(l.amount) || !wholeFen(l.amount2)) {
            tx.commit();
            return refuse(moreThanTwoDecimals());
        }
    }

    // A split changed after it was confirmed (a department amount added or deleted, the
    // department window then left) no longer adds up to its line.
    for (int i = 0; i < voucherLines.size(); ++i) {
        const WorkLine &l = voucherLines.at(i);
        if (!l.departments)
            continue;
        const std::optional<DepartmentSplit> split = openDepartments(l.id);
        // The split total must equal the line's debit, or its credit when the debit is zero.
        if (!split || split->total != (l.amount.isZero() ? l.amount2 : l.amount)) {
            tx.commit();
            return refuse(msgSplitOutOfStep(i + 1));
        }
    }

    // Receipts and payments keep their amounts in k_je, so their credit sum is zero and only
    // transfers are tested for balance.
    MoneySum debitSum, creditSum;
    for (const WorkLine &l : voucherLines) {
        debitSum += l.amount;
        creditSum += l.amount2;
    }
    if (!debitSum.ok() || !creditSum.ok()) {
        tx.commit();
        return refuse(QStringLiteral("凭证合计金额超出范围！"));
    }
    const Money debitTotal = *debitSum.value(), creditTotal = *creditSum.value();
    if (kind == VoucherKind::Transfer && debitTotal != creditTotal) {
        tx.commit();
        return refuse(msgUnbalanced(debitTotal, creditTotal));
    }

    QString debitAccount, creditAccount;
    // The first debit line's account becomes the counter account of every credit line, and the
    // first credit line's account that of every debit line. Example: debit A 100, credit B 60,
    // credit C 40: line A gets counter B, and lines B and C get counter A.
    if (kind == VoucherKind::Transfer) {
        for (const WorkLine &l : voucherLines) {
            if (debitAccount.isEmpty() && !l.amount.isZero())
                debitAccount = l.code;
            if (creditAccount.isEmpty() && !l.amount2.isZero())
                creditAccount = l.code;
        }
    }

    const QString month = dates::yearMonth(date);
    r.date = date;
    // New numbers are read from the stored vouchers under the write lock; kept numbers are used as
    // given.
    r.serial = kept ? kept->serial : nextVoucherSerial(m_db, month).toInt();
    r.kindNumber = kept ? kept->kindNumber : nextKindNumber(m_db, month, kindCode).toInt();
    // The numbers are recorded before any row is written, so an interrupted save can report them.
    m_underway.date = r.date;
    m_underway.serial = r.serial;
    m_underway.kindNumber = r.kindNumber;

    // A new line is not reviewed, posted, bookmarked nor booked (k_fhf, k_gzfh, k_b, k_byjz).
    static const QString insertRow =
        QStringLiteral(
            "insert into zw_pz (k_nian,k_yue,k_ri,k_pzzl,k_lsh,k_kjh,k_hang,k_kmdh,k_zy,k_bm,k_tdbz,k_xjllbdh,k_zpl,"
            "k_zph,k_bb,k_hl,k_wbjf,k_jf,k_wbdf,k_df,k_dfkm,k_pzbm,k_fj,k_cwfzr,k_jz,k_cn,k_fh,k_zz,k_fhf,k_gzfh,k_b,"
            "k_byjz,k_rq) values (?,?,?,?,?,?,?,?,?,?,'','',?,?,'',0,0,?,0,?,?,'',?,?,'','','',?,%1,%1,%1,%1,?)")
            .arg(sql::kNo);
    static const QString copyDepartments = QStringLiteral(
        "insert into zw_pzdept (k_bm,k_id,k_je,k_zz,k_jdfx) select k_bm,?,k_je,k_zz,k_jdfx from work.zw_pzdepttmp "
        "where k_id=? and k_zz=? and k_session=? order by id");
    const QString year = dates::year(date);
    const QString monthText = dates::month(date);
    const QString day = date.mid(8, 2);
    int hang = 0;
    for (const WorkLine &l : voucherLines) {
        Money debit, credit;
        QString counter = headerAccount;
        switch (kind) {
        // A receipt line is stored as a credit and a payment line as a debit, each against the
        // header account as counter.
        case VoucherKind::Receipt: credit = l.amount; break;
        case VoucherKind::Payment: debit = l.amount; break;
        case VoucherKind::Transfer:
            debit = l.amount;
            credit = l.amount2;
            counter = l.amount2.isZero() ? creditAccount : debitAccount;
            break;
        }
        const qint64 storedId = m_db.execInsert(
            insertRow, {year, monthText, day, kindCode, r.serial, r.kindNumber, ++hang, l.code, l.summary,
                        l.departments ? QStringLiteral("1") : QStringLiteral("0"), settlement, cheque, debit.units(),
                        credit.units(), counter, attachments, finManager, maker, date});
        r.storedIds << storedId;
        // Each id is recorded as soon as its row exists, for settleInterrupted's count; a split
        // line's department rows are then copied under the stored id.
        m_underway.writtenIds << storedId;
        if (l.departments)
            m_db.execSql(copyDepartments, {storedId, l.id, owner, m_sessionId});
    }
    r.linesWritten = hang;

    // A modification (kept numbers) records itself as one change with its before and after.
    if (hang > 0 && !kept)
        changelog::record(m_db, owner, changelog::Kind::VoucherSaved, changelog::voucherObject(date, r.serial),
                          changelog::describeVoucher(m_db, date, r.serial));
    // A new voucher starts on every tab.
    clearWork();
    // The work is cleared before the commit, inside the same transaction, so it goes only together
    // with the stored voucher.
    tx.commit();
    r.outcome = Outcome::success();
    return r;
}

} // namespace qv
