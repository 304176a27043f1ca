/*
 * Keeps a year's cheque register in zw_zpdj. Reads join each cheque to its account name in the
 * working year's chart and map the result columns into Cheque values. Writes go through the same
 * gate, in the same order: the operator's right first, then check(), then (for modify and remove)
 * a test that the cheque still exists. The cheque's texts are trimmed and sanitised the same way
 * for saving and for searching, so searches match what was stored.
 */
#include "books/ChequeRegister.h"

#include "common/Dates.h"
#include "common/LikePattern.h"
#include "common/TextSanitizer.h"
#include "db/SqlConnection.h"
#include "masterdata/AccountTree.h"
#include "session/Rights.h"

#include <QSqlQuery>

namespace qv {

namespace {

// Every cheque with the name of its account in the working year's chart (empty when the year has
// no such account, so a cheque saved without a bank account is still listed). A chart may hold a
// code twice; its first row names it, so no cheque shows twice.
const QString kColumns = QStringLiteral(
    "select a.id,a.k_kmdh,(select b.k_km from zw_kmzh b where b.k_kmdh=a.k_kmdh and b.k_nian=? order by b.k_id "
    "limit 1),a.k_lyrq,a.k_lydwhr,a.k_zph,a.k_yj,a.k_yt,a.k_bxrq,a.k_bz from zw_zpdj a ");

// The column positions follow kColumns exactly. An amount that cannot be read becomes a zero Money
// instead of failing the whole list.
Cheque readCheque(const QSqlQuery &q)
{
    Cheque c;
    c.id = q.value(0).toLongLong();
    c.account = q.value(1).toString();
    c.accountName = q.value(2).toString();
    c.takenDate = q.value(3).toString();
    c.taker = q.value(4).toString();
    c.number = q.value(5).toString();
    c.amount = Money::fromStored(q.value(6)).value_or(Money());
    c.purpose = q.value(7).toString();
    c.settledDate = q.value(8).toString();
    c.note = q.value(9).toString();
    return c;
}

// Trimming comes before sanitising, so stored lengths and search patterns both ignore surrounding
// spaces.
QString stored(const QString &text) { return sanitizeText(text.trimmed()); }

} // namespace

QList<Cheque> ChequeRegister::list(const QString &from, const QString &to, const QString &search,
                                   bool outstandingOnly) const
{
    // The search text is sanitised the way the stored texts were, so "'" finds "‘".
    const QString pattern = likeContains(stored(search));
    // The parameters bind in text order: m_year for the account-name subquery inside kColumns,
    // then the date range, the pattern four times, and the flag. With the flag 0, "?=0" passes
    // every row; with 1, only rows with a null or empty k_bxrq are kept.
    QSqlQuery q = m_db.openSelect(
        kColumns + QStringLiteral("where a.k_lyrq>=? and a.k_lyrq<=? and (a.k_zph like ? escape '\\' or "
                                  "a.k_lydwhr like ? escape '\\' or a.k_yt like ? escape '\\' or "
                                  "a.k_bz like ? escape '\\') and (?=0 or coalesce(a.k_bxrq,'')='') order by a.id desc"),
        {m_year, from, to, pattern, pattern, pattern, pattern, outstandingOnly ? 1 : 0});
    QList<Cheque> out;
    while (q.next())
        out << readCheque(q);
    return out;
}

std::optional<Money> ChequeRegister::total(const QList<Cheque> &cheques)
{
    // An amount too large makes value() empty, and total() passes that emptiness on to the caller.
    MoneySum sum;
    for (const Cheque &c : cheques)
        sum += c.amount;
    return sum.value();
}

std::optional<Cheque> ChequeRegister::find(qint64 id) const
{
    // m_year still has to be bound first, because the account-name subquery in kColumns uses it.
    QSqlQuery q = m_db.openSelect(kColumns + QStringLiteral("where a.id=? limit 1"), {m_year, id});
    if (!q.next())
        return std::nullopt;
    return readCheque(q);
}

Outcome ChequeRegister::check(const ChequeInput &input)
{
    // The checks run in the windows' order, and the first failure is the one reported.
    if (input.taker.trimmed().isEmpty())
        return Outcome::refuse(QStringLiteral("领用单位及领用人必须填写！"));
    if (input.number.trimmed().isEmpty())
        return Outcome::refuse(QStringLiteral("支票号必须填写！"));
    if (input.amount.isZero())
        return Outcome::refuse(QStringLiteral("预计金额不能为0！"));
    // The edit boxes hold 32 characters; texts from elsewhere are refused rather than cut.
    const struct {
        // The entries hold references to input's own strings, each paired with the label used in
        // the refusal message.
        const QString &text;
        const char *label;
    } texts[] = {{input.taker, "领用单位及领用人"}, {input.number, "支票号"}, {input.purpose, "用途"}, {input.note, "备注"}};
    // The length is measured after trimming and sanitising, which is what gets stored. For
    // example, 34 typed characters with a space at each end pass as 32, while 33 real characters
    // are refused.
    for (const auto &t : texts)
        if (stored(t.text).size() > kMaxText)
            return Outcome::refuse(QStringLiteral("%1不能超过%2个字符！").arg(QString::fromUtf8(t.label)).arg(kMaxText));
    if (!dates::isValidText(input.takenDate))
        return Outcome::refuse(QStringLiteral("领用日期不正确！"));
    // No settlement date: the cheque is not yet settled (outstanding).
    if (!input.settledDate.isEmpty() && !dates::isValidText(input.settledDate))
        return Outcome::refuse(QStringLiteral("报销日期不正确！"));
    // Amounts beyond what the books hold are refused the same way as everywhere else.
    if (!Money::inRange(input.amount.units()))
        return Outcome::refuse(Money::outOfRangeMessage());
    // Comparing "yyyy-MM-dd" strings orders them as dates. An early settlement date is still a
    // success, carrying only a warning, and the warning appears only when every earlier check has
    // passed.
    if (!input.settledDate.isEmpty() && input.settledDate < input.takenDate)
        return Outcome::success(QStringLiteral("报销日期早于领用日期，请核对。"));
    return Outcome::success();
}

Outcome ChequeRegister::mayChange() const
{
    return rights::requireWhenNamed(m_db, m_operator, Function::Cheques);
}

Outcome ChequeRegister::add(const ChequeInput &input, qint64 *newId)
{
    // The right is checked before the input, so an operator without the right is refused that way
    // even when the input is also invalid.
    if (const Outcome allowed = mayChange(); !allowed.ok)
        return allowed;
    const Outcome checked = check(input);
    if (!checked)
        return checked;
    // The dates are stored exactly as typed, since check() has already validated them. The account
    // is looked up again on every save.
    m_db.execSql(QStringLiteral("insert into zw_zpdj (k_kmdh,k_lyrq,k_lydwhr,k_zph,k_yj,k_yt,k_bxrq,k_bz) "
                                "values (?,?,?,?,?,?,?,?)"),
                 {accounttree::firstBankCode(m_db, m_levels, m_year), input.takenDate, stored(input.taker),
                  stored(input.number), input.amount.units(), stored(input.purpose), input.settledDate,
                  stored(input.note)});
    // last_insert_rowid() is read on the same connection right after the insert, so it gives this
    // cheque's id.
    if (newId)
        *newId = m_db.lookupValue(QStringLiteral("select last_insert_rowid()")).toLongLong();
    // Returning checked passes on check()'s warning, if there was one.
    return checked;
}

Outcome ChequeRegister::modify(qint64 id, const ChequeInput &input)
{
    if (const Outcome allowed = mayChange(); !allowed.ok)
        return allowed;
    const Outcome checked = check(input);
    if (!checked)
        return checked;
    // The cheque's existence is tested only after the input has passed, so invalid input is
    // reported before a missing cheque.
    if (!find(id))
        return Outcome::refuse(QStringLiteral("该支票信息已不存在！"));
    // A modified cheque moves to the current first bank account, whatever it had before.
    m_db.execSql(QStringLiteral("update zw_zpdj set k_kmdh=?,k_lyrq=?,k_lydwhr=?,k_zph=?,k_yj=?,k_yt=?,k_bxrq=?,"
                                "k_bz=? where id=?"),
                 {accounttree::firstBankCode(m_db, m_levels, m_year), input.takenDate, stored(input.taker),
                  stored(input.number), input.amount.units(), stored(input.purpose), input.settledDate,
                  stored(input.note), id});
    return checked;
}

Outcome ChequeRegister::remove(qint64 id)
{
    if (const Outcome allowed = mayChange(); !allowed.ok)
        return allowed;
    if (!find(id))
        return Outcome::refuse(QStringLiteral("该支票信息已不存在！"));
    m_db.execSql(QStringLiteral("delete from zw_zpdj where id=?"), {id});
    return Outcome::success();
}

RowTable ChequeRegister::table(const QList<Cheque> &cheques)
{
    using R = Cheque;
    // id comes last with an empty caption, which gives views the key without a visible heading.
    static const RowLayout<R> layout = {
        {{"k_kmdh", "科目代号"}, [](const R &r) { return QVariant(r.account); }},
        {{"k_km", "科目名称"}, [](const R &r) { return QVariant(r.accountName); }},
        {{"k_lyrq", "领用日期", ColumnKind::Date}, [](const R &r) { return QVariant(r.takenDate); }},
        {{"k_lydwhr", "领用单位及领用人"}, [](const R &r) { return QVariant(r.taker); }},
        {{"k_zph", "支票号"}, [](const R &r) { return QVariant(r.number); }},
        {{"k_yj", "预计金额", ColumnKind::Money}, [](const R &r) { return moneyValue(r.amount); }},
        {{"k_yt", "用途"}, [](const R &r) { return QVariant(r.purpose); }},
        {{"k_bxrq", "报销日期", ColumnKind::Date}, [](const R &r) { return QVariant(r.settledDate); }},
        {{"k_bz", "备注"}, [](const R &r) { return QVariant(r.note); }},
        {{"id", QString(), ColumnKind::Integer}, [](const R &r) { return QVariant(r.id); }},
    };
    return makeRowTable(layout, cheques);
}

} // namespace qv
