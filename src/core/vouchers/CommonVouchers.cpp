/*
 * Reads, checks and stores common vouchers: header rows in zw_cypz and their lines in zw_cypzmx,
 * joined by the header code k_dh. Reads are single queries, and account names come from the chart
 * zw_kmzh of the working year given at construction. add and modify first run check; they then
 * write the header and its lines inside one Transaction, so the two are stored together or not at
 * all, and remove deletes both the same way. listTable and linesTable turn the read results into
 * RowTables with fixed column keys and headings.
 */
#include "vouchers/CommonVouchers.h"

#include "common/Numbering.h"
#include "common/LikePattern.h"
#include "common/TextSanitizer.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"

#include <QSqlQuery>

namespace qv {

namespace {

// Limits in characters: a name over 16 and a counter account over 32 are refused, and a line
// summary is cut to 64 when it is written.
constexpr int kNameLength = 16;
constexpr int kCounterLength = 32;
constexpr int kSummaryLength = 64;

// A stored kind code that is not a known voucher kind gives empty text, so the row is still
// listed.
QString kindTextOf(const QString &code)
{
    const std::optional<VoucherKind> kind = voucherKindFromCode(code);
    return kind ? voucherKindName(*kind) : QString();
}

// Empty text counts as all digits; check refuses an empty counter account before it calls this.
bool allDigits(const QString &text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The positions follow the select lists of list and find: code, name, kind code, counter account.
CommonVoucher fromRow(const QSqlQuery &q)
{
    CommonVoucher c;
    c.code = q.value(0).toString();
    c.name = q.value(1).toString();
    c.kindCode = q.value(2).toString();
    c.kindText = kindTextOf(c.kindCode);
    c.counterAccount = q.value(3).toString();
    return c;
}

} // namespace

CommonVouchers::CommonVouchers(SqlConnection &db, QString workYear, QString cashCode, QString bankCode)
    : m_db(db), m_workYear(std::move(workYear)), m_cash(std::move(cashCode)), m_bank(std::move(bankCode))
{
}

QList<CommonVoucher> CommonVouchers::list(const QString &search) const
{
    // The trimmed, sanitised search is wrapped by likeContains. The escape clause in the query
    // makes the pattern's escaped % and _ match as themselves.
    const QString pattern = likeContains(sanitizeText(search.trimmed()));
    QList<CommonVoucher> out;
    // Newest first by row id, not by code.
    QSqlQuery q = m_db.openSelect(QStringLiteral("select k_dh,k_mc,k_pzzl,k_dfkm from zw_cypz where k_dh like ? "
                                                 "escape '\\' or k_mc like ? escape '\\' order by id desc"),
                                  {pattern, pattern});
    while (q.next())
        out << fromRow(q);
    return out;
}

std::optional<CommonVoucher> CommonVouchers::find(const QString &code) const
{
    QSqlQuery q = m_db.openSelect(QStringLiteral("select k_dh,k_mc,k_pzzl,k_dfkm from zw_cypz where k_dh=? limit 1"),
                                  {code});
    if (!q.next())
        return std::nullopt;
    return fromRow(q);
}

QList<CommonVoucherLine> CommonVouchers::lines(const QString &code) const
{
    QList<CommonVoucherLine> out;
    // The left join keeps lines whose account is no longer in the working year's chart; they come
    // back with an empty name. Lines with a null or empty account code are skipped.
    QSqlQuery q = m_db.openSelect(QStringLiteral("select a.id,a.k_kmdh,b.k_km,a.k_zy from zw_cypzmx a left join zw_kmzh b "
                                                 "on a.k_kmdh=b.k_kmdh and b.k_nian=? where a.k_dh=? and "
                                                 "coalesce(a.k_kmdh,'')<>'' order by a.id"),
                                  {m_workYear, code});
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return out;
}

QString CommonVouchers::accountName(const QString &code) const
{
    return m_db.lookupValue(QStringLiteral("select k_km from zw_kmzh where k_kmdh=? and k_nian=? limit 1"),
                            {code.trimmed(), m_workYear});
}

RowTable CommonVouchers::listTable(const QList<CommonVoucher> &vouchers)
{
    // Built once, since none of its lambdas captures anything; linesTable's layout cannot be
    // static because its first column captures the code.
    static const RowLayout<CommonVoucher> layout = {
        {{QStringLiteral("k_dh"), QStringLiteral("凭证代号")}, [](const CommonVoucher &c) { return QVariant(c.code); }},
        {{QStringLiteral("k_mc"), QStringLiteral("常用凭证名称")}, [](const CommonVoucher &c) { return QVariant(c.name); }},
        {{QStringLiteral("pzzl"), QStringLiteral("凭证种类")}, [](const CommonVoucher &c) { return QVariant(c.kindText); }},
        {{QStringLiteral("k_dfkm"), QStringLiteral("对方科目")},
         [](const CommonVoucher &c) { return QVariant(c.counterAccount); }},
    };
    return makeRowTable(layout, vouchers);
}

RowTable CommonVouchers::linesTable(const QString &code, const QList<CommonVoucherLine> &lines)
{
    const RowLayout<CommonVoucherLine> layout = {
        {{QStringLiteral("k_dh"), QStringLiteral("凭证代号")}, [code](const CommonVoucherLine &) { return QVariant(code); }},
        {{QStringLiteral("k_kmdh"), QStringLiteral("科目代号")},
         [](const CommonVoucherLine &l) { return QVariant(l.accountCode); }},
        {{QStringLiteral("k_km"), QStringLiteral("科目名称")},
         [](const CommonVoucherLine &l) { return QVariant(l.accountName); }},
        {{QStringLiteral("k_zy"), QStringLiteral("摘要")}, [](const CommonVoucherLine &l) { return QVariant(l.summary); }},
    };
    return makeRowTable(layout, lines);
}

// Next number of the k_dh column of zw_cypz.
QString CommonVouchers::nextCode() const { return nextSerial(m_db, QStringLiteral("zw_cypz"), QStringLiteral("k_dh")); }

// Line `row` is the one being edited and is skipped, so a line is never compared with itself, and
// an empty code never clashes. Example: lines A, B, A with row 2 and code A: index 0 matches and
// the choice is refused.
Outcome CommonVouchers::checkLineAccount(const QList<CommonVoucherLine> &lines, int row, const QString &code)
{
    const QString wanted = code.trimmed();
    for (int i = 0; i < lines.size(); ++i)
        if (i != row && !wanted.isEmpty() && lines.at(i).accountCode.trimmed() == wanted)
            return Outcome::refuse(QStringLiteral("该科目已经存在！"));
    return Outcome::success();
}

Outcome CommonVouchers::check(const CommonVoucherDraft &draft) const
{
    // Refusals in order: no line with an account; name empty or too long; kind outside 1..3;
    // counter account empty, not under cash or bank for kinds 1 and 2, not all digits, too long or
    // not in the chart; then per line, an unknown account or a repeated one.
    bool anyLine = false;
    for (const CommonVoucherLine &l : draft.lines)
        anyLine = anyLine || !l.accountCode.trimmed().isEmpty();
    if (!anyLine)
        return Outcome::refuse(QStringLiteral("没有添加数据，不能保存！"));
    const QString name = sanitizeText(draft.name.trimmed());
    if (name.isEmpty())
        return Outcome::refuse(QStringLiteral("常用凭证名称必须填写！"));
    if (name.size() > kNameLength)
        return Outcome::refuse(QStringLiteral("常用凭证名称不能超过%1个字符！").arg(kNameLength));
    if (draft.kind < 1 || draft.kind > 3)
        return Outcome::refuse(QStringLiteral("凭证种类不正确！"));
    const QString counter = draft.counterAccount.trimmed();
    if (counter.isEmpty())
        return Outcome::refuse(QStringLiteral("对方科目必须填写！"));
    // Receipts and payments are entered against cash or bank: the counter account is what the
    // entry window takes as its header account, so it passes the same test there (the level-1
    // cash or bank account or one of their sub-accounts), in adding and in changing alike.
    if (draft.kind != 3) {
        // The empty test matters because startsWith with an empty prefix is true for every code.
        const bool underCash = !m_cash.isEmpty() && counter.startsWith(m_cash);
        const bool underBank = !m_bank.isEmpty() && counter.startsWith(m_bank);
        if (!underCash && !underBank)
            return Outcome::refuse(QStringLiteral("对方科目不正确！"));
    }
    // The lookup runs only when the digit and length tests have passed.
    if (!allDigits(counter) || counter.size() > kCounterLength ||
        !m_db.lookupVariant(QStringLiteral("select k_id from zw_kmzh where k_kmdh=? and k_nian=? limit 1"),
                            {counter, m_workYear})
             .isValid())
        return Outcome::refuse(QStringLiteral("对方科目不存在，请重新输入！"));
    for (int i = 0; i < draft.lines.size(); ++i) {
        const QString code = draft.lines.at(i).accountCode.trimmed();
        if (code.isEmpty())
            continue;
        if (!m_db.lookupVariant(QStringLiteral("select k_id from zw_kmzh where k_kmdh=? and k_nian=? limit 1"),
                                {code, m_workYear})
                 .isValid())
            return Outcome::refuse(QStringLiteral("第%1行的科目“%2”不存在！").arg(i + 1).arg(code));
        const Outcome once = checkLineAccount(draft.lines.mid(0, i), i, code);
        if (!once.ok)
            return once;
    }
    return Outcome::success();
}

void CommonVouchers::writeLines(const QString &code, const CommonVoucherDraft &draft)
{
    // Lines without an account are left out, as check ignores them. The summary is trimmed and cut
    // to kSummaryLength, and the line's id is not written, so each insert gets its own.
    for (const CommonVoucherLine &l : draft.lines) {
        const QString account = l.accountCode.trimmed();
        if (!account.isEmpty())
            m_db.execSql(QStringLiteral("insert into zw_cypzmx (k_dh,k_kmdh,k_zy) values (?,?,?)"),
                         {code, account, l.summary.trimmed().left(kSummaryLength)});
    }
}

Outcome CommonVouchers::add(const CommonVoucherDraft &draft)
{
    const Outcome ok = check(draft);
    if (!ok.ok)
        return ok;
    // The write lock is taken at once, so the code read by nextCode cannot be used by another
    // writer before this insert.
    Transaction tx(m_db, Transaction::Immediate);
    const QString code = nextCode();
    m_db.execSql(QStringLiteral("insert into zw_cypz (k_dh,k_mc,k_pzzl,k_dfkm) values (?,?,?,?)"),
                 {code, sanitizeText(draft.name.trimmed()), QString::number(draft.kind), draft.counterAccount.trimmed()});
    writeLines(code, draft);
    tx.commit();
    // The success message carries the new code, for the caller to show or select.
    return Outcome::success(code);
}

Outcome CommonVouchers::modify(const QString &code, const CommonVoucherDraft &draft)
{
    if (!find(code))
        return Outcome::refuse(QStringLiteral("常用凭证“%1”不存在！").arg(code));
    const Outcome ok = check(draft);
    if (!ok.ok)
        return ok;
    Transaction tx(m_db);
    // The lines are replaced wholesale: all old lines are deleted, the draft's are written, then
    // the header is updated, all inside one transaction.
    m_db.execSql(QStringLiteral("delete from zw_cypzmx where k_dh=?"), {code});
    writeLines(code, draft);
    m_db.execSql(QStringLiteral("update zw_cypz set k_mc=?,k_dfkm=?,k_pzzl=? where k_dh=?"),
                 {sanitizeText(draft.name.trimmed()), draft.counterAccount.trimmed(), QString::number(draft.kind), code});
    tx.commit();
    return Outcome::success();
}

QString CommonVouchers::deleteQuestion() { return QStringLiteral("您确定要删除该常用凭证吗？"); }

Outcome CommonVouchers::remove(const QString &code)
{
    if (!find(code))
        return Outcome::refuse(QStringLiteral("常用凭证“%1”不存在！").arg(code));
    Transaction tx(m_db);
    // The header and its lines go in one transaction, so no lines are left without a header.
    m_db.execSql(QStringLiteral("delete from zw_cypz where k_dh=?"), {code});
    m_db.execSql(QStringLiteral("delete from zw_cypzmx where k_dh=?"), {code});
    tx.commit();
    return Outcome::success();
}

} // namespace qv
