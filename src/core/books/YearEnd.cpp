/*
 * Works out the year-end transfer of income and expenditure from the chart table zw_kmzh and the
 * voucher table zw_pz. incomeBalances adds each leaf class-5 account's opening balance to the
 * year's voucher lines. previewTransfer and checkIncomeCleared build on that list.
 * makeTransferVoucher checks the operator's right first, then works in one immediate transaction:
 * it checks the target account and December's closing, reads the preview, and reopens December if
 * asked. It then inserts one line per account plus the surplus line and records the voucher in the
 * change log before committing.
 */
#include "books/YearEnd.h"

#include "changelog/ChangeLog.h"
#include "common/Numbering.h"
#include "db/Codes.h"
#include "db/DbError.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "session/Rights.h"

#include <QSqlQuery>

namespace qv::yearend {

namespace {

// Each inserted line carries this text in k_zy, and the change-log detail starts with it.
const QString &kSummary = kTransferSummary;

// Dates are built as text, so year "2014" gives "2014-12" and "2014-12-31". The k_rq range checks
// compare them as yyyy-MM-dd text.
QString decemberOf(const BooksPeriod &period) { return period.year + QStringLiteral("-12"); }
QString lastDayOf(const BooksPeriod &period) { return period.year + QStringLiteral("-12-31"); }

// An account of the year without sub-accounts: no code of the year starts with its code.
QString withoutSubAccounts(const QString &alias)
{
    // The alias must name a zw_kmzh row of the outer query. For example, "501" is dropped when
    // "50101" exists in the same year, because "50101" is longer and starts with "501".
    return QStringLiteral("not exists (select 1 from zw_kmzh s where s.k_nian=%1.k_nian and s.k_kmdh > %1.k_kmdh "
                          "and length(s.k_kmdh) > length(%1.k_kmdh) and substr(s.k_kmdh,1,length(%1.k_kmdh))=%1.k_kmdh)")
        .arg(alias);
}

struct Line {
    QString code;
    Money debit;
    Money credit;
};

} // namespace

// The left join yields 0 for an account with no lines in the year. A debit-side ('1') account's
// balance is opening + debit − credit: opening 0, debit 500 and credit 100 give 400. A credit-side
// ('2') account subtracts the other way round.
QList<IncomeBalance> incomeBalances(SqlConnection &db, const BooksPeriod &period)
{
    // Every voucher line of the year counts, reviewed and closed or not: once December is
    // closed the ledgers hold exactly these.
    QSqlQuery q = db.openSelect(
        QStringLiteral("select c.k_kmdh,c.k_km,c.k_jdfx,c.k_ye,coalesce(p.jf,0),coalesce(p.df,0) from zw_kmzh c "
                       "left join (select k_kmdh,sum(k_jf) as jf,sum(k_df) as df from zw_pz where k_rq >= ? and "
                       "k_rq <= ? group by k_kmdh) p on p.k_kmdh=c.k_kmdh where c.k_nian=? and c.k_kmlx='5' and "
                       "c.k_jdfx in ('1','2') and ") +
            withoutSubAccounts(QStringLiteral("c")) + QStringLiteral(" order by c.k_kmdh"),
        {period.year + QStringLiteral("-01-01"), lastDayOf(period), period.year});
    QList<IncomeBalance> out;
    while (q.next()) {
        MoneySum balance;
        // Money::fromStored gives an optional, so an unreadable opening balance already leaves the
        // sum failed.
        balance += Money::fromStored(q.value(3));
        const bool debitSide = q.value(2).toString() == QLatin1String("1");
        const std::optional<Money> debit = Money::fromStored(q.value(4));
        const std::optional<Money> credit = Money::fromStored(q.value(5));
        // An empty optional is added so that an unreadable debit or credit sum reaches the ok()
        // check below and ends in DbError.
        if (!debit || !credit) {
            balance += std::optional<Money>();
        } else {
            balance += debitSide ? *debit : *credit;
            balance -= debitSide ? *credit : *debit;
        }
        if (!balance.ok())
            throw DbError(Money::outOfRangeMessage());
        // Zero balances are skipped. A year where everything nets to zero gives an empty list,
        // which the transfer refuses and checkIncomeCleared accepts.
        if (balance.value()->isZero())
            continue;
        out << IncomeBalance{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), *balance.value()};
    }
    return out;
}

// Each item shows "code name", for example "331 结余", and keeps the code as its value.
QList<ComboItem> surplusAccounts(SqlConnection &db, const BooksPeriod &period)
{
    QSqlQuery q = db.openSelect(QStringLiteral("select c.k_kmdh,c.k_km from zw_kmzh c where c.k_nian=? and "
                                               "c.k_kmlx='3' and ") +
                                    withoutSubAccounts(QStringLiteral("c")) + QStringLiteral(" order by c.k_kmdh"),
                                {period.year});
    QList<ComboItem> out;
    while (q.next())
        out << ComboItem{q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString(), q.value(0).toString()};
    return out;
}

TransferPreview previewTransfer(SqlConnection &db, const BooksPeriod &period)
{
    TransferPreview p;
    p.accounts = incomeBalances(db, period);
    // Only sides '1' and '2' come back from incomeBalances, so anything not '2' counts as
    // expenditure.
    for (const IncomeBalance &b : p.accounts) {
        if (b.side == QLatin1String("2"))
            p.income += b.balance;
        else
            p.expenditure += b.balance;
    }
    // For example, income 1000 and expenditure 400 give a surplus of 600; income 300 and
    // expenditure 500 give −200, a deficit.
    p.surplus = p.income - p.expenditure;
    return p;
}

bool decemberClosed(SqlConnection &db, const BooksPeriod &period)
{
    // December counts as closed as soon as any one of its voucher lines carries the kYes flag in
    // k_gzfh.
    return db
        .lookupVariant(
            QStringLiteral("select 1 from zw_pz where k_rq >= ? and k_rq <= ? and k_gzfh=%1 limit 1").arg(sql::kYes),
            {decemberOf(period) + QStringLiteral("-01"), lastDayOf(period)})
        .isValid();
}

TransferResult makeTransferVoucher(SqlConnection &db, const BooksPeriod &period, const TransferRequest &request)
{
    TransferResult r;
    r.date = lastDayOf(period);
    // The right is checked before the transaction starts. A refusal returns with only the date
    // set.
    r.outcome = rights::require(db, period.operatorName, Function::MonthClosing);
    if (!r.outcome.ok)
        return r;
    // The trimmed code is used both for the check and for the surplus line.
    const QString target = request.target.trimmed();
    Transaction tx(db, Transaction::Immediate);
    const bool targetOk =
        db.lookupVariant(QStringLiteral("select 1 from zw_kmzh c where c.k_nian=? and c.k_kmdh=? and c.k_kmlx='3' and ") +
                             withoutSubAccounts(QStringLiteral("c")) + QStringLiteral(" limit 1"),
                         {period.year, target})
            .isValid();
    if (!targetOk) {
        r.outcome = Outcome::refuse(QStringLiteral("结余科目“%1”不是%2年度的权益类明细科目，请重新选择！")
                                        .arg(target, period.year));
        return r;
    }
    const QString december = decemberOf(period);
    const bool closed = decemberClosed(db, period);
    // A closed December is refused before any balance is read, unless reopening was asked for.
    if (closed && !request.reopenDecember) {
        r.outcome = Outcome::refuse(
            QStringLiteral("%1 已经结帐，请先反结帐 %1，再结转本年收支！").arg(december));
        return r;
    }

    const TransferPreview preview = previewTransfer(db, period);
    // This check comes before the reopening below, so a closed December is never reopened when
    // there is nothing to transfer.
    if (preview.accounts.isEmpty()) {
        r.outcome = Outcome::refuse(QStringLiteral("没有需要结转的收支余额：收入和支出科目的余额都已经是零。"));
        return r;
    }
    if (closed) {
        // The reopen runs inside this transaction. A refusal returns before any line is inserted
        // and before the commit.
        const Outcome back = closing::reopenMonth(db, BooksPeriod{r.date, period.year, period.levels, period.operatorName});
        if (!back.ok) {
            r.outcome = back;
            return r;
        }
    }

    // Each account's balance goes to the side opposite its balance; the surplus account takes
    // what is left: credited with a surplus, debited with a deficit.
    QList<Line> lines;
    for (const IncomeBalance &b : preview.accounts) {
        // An account is credited when it is debit-side with a positive balance, or credit-side
        // with a negative one. Expenditure at 400 is credited 400, income at 1000 is debited 1000,
        // and income at −50 is credited 50.
        const bool onCredit = (b.side == QLatin1String("1")) != b.balance.isNegative();
        const Money amount = b.balance.isNegative() ? -b.balance : b.balance;
        lines << (onCredit ? Line{b.code, Money(), amount} : Line{b.code, amount, Money()});
    }
    // With the example above, the surplus of 600 is credited to the target, so debits of 1000 meet
    // credits of 400 + 600. A zero surplus writes no target line.
    if (preview.surplus.isNegative())
        lines << Line{target, -preview.surplus, Money()};
    else if (!preview.surplus.isZero())
        lines << Line{target, Money(), preview.surplus};
    // As voucher entry writes a transfer: a debit line's counter account is the first credit
    // line's account, a credit line's the first debit line's.
    QString firstDebit, firstCredit;
    // With income debited 1000, expenditure credited 400 and the target credited 600, firstDebit
    // is the income code and firstCredit the expenditure code. The target's counter account is
    // therefore the income code.
    for (const Line &l : lines) {
        if (firstDebit.isEmpty() && !l.debit.isZero())
            firstDebit = l.code;
        if (firstCredit.isEmpty() && !l.credit.isZero())
            firstCredit = l.code;
    }

    // The serial and the kind-3 number are both taken within December, and each is converted with
    // toInt.
    r.serial = nextVoucherSerial(db, december).toInt();
    r.kindNumber = nextKindNumber(db, december, QStringLiteral("3")).toInt();
    // Lines are numbered from 1 by the pre-increment, so hang ends equal to the number of lines
    // written.
    int hang = 0;
    for (const Line &l : lines) {
        // The day is fixed at month '12', day '31' and kind '3'. The four trailing flags, k_gzfh
        // among them, are written as kNo, so the voucher is left unclosed.
        db.execSql(QStringLiteral("insert into zw_pz (k_nian,k_yue,k_ri,k_pzzl,k_lsh,k_kjh,k_hang,k_kmdh,k_zy,k_bm,"
                                  "k_tdbz,k_xjllbdh,k_zpl,k_zph,k_bb,k_hl,k_wbjf,k_jf,k_wbdf,k_df,k_dfkm,k_pzbm,k_fj,"
                                  "k_cwfzr,k_jz,k_cn,k_fh,k_zz,k_fhf,k_gzfh,k_b,k_byjz,k_rq) values "
                                  "(?,'12','31','3',?,?,?,?,?,'0','','','','','',0,0,?,0,?,?,'','',?,'','','',?,"
                                  "%1,%1,%1,%1,?)")
                       .arg(sql::kNo),
                   {period.year, r.serial, r.kindNumber, ++hang, l.code, kSummary, l.debit.units(), l.credit.units(),
                    l.debit.isZero() ? firstDebit : firstCredit, request.finManager, period.operatorName, r.date});
    }
    r.lines = hang;
    r.surplus = preview.surplus;
    // The log row is written before the commit, so describeVoucher reads the lines just inserted
    // and the row rolls back with them.
    changelog::record(db, period.operatorName, changelog::Kind::VoucherSaved,
                      changelog::voucherObject(r.date, r.serial),
                      kSummary + QStringLiteral("：") + changelog::describeVoucher(db, r.date, r.serial));
    tx.commit();
    r.outcome = Outcome::success(
        QStringLiteral("结转本年收支完成！\n已生成转帐凭证 转-%1（%2 第%3号），%4个科目，本年收支结余 %5。\n"
                       "请审核该凭证并结帐 %6。")
            .arg(r.kindNumber)
            .arg(r.date)
            .arg(r.serial)
            .arg(preview.accounts.size())
            .arg(preview.surplus.toGrouped2(), december));
    return r;
}

Outcome checkIncomeCleared(SqlConnection &db, const BooksPeriod &period)
{
    // Because this reuses incomeBalances, which counts unreviewed lines, an entered transfer
    // voucher already clears every account.
    const QList<IncomeBalance> open = incomeBalances(db, period);
    if (open.isEmpty())
        return Outcome::success();
    QStringList named;
    for (const IncomeBalance &b : open)
        named << QStringLiteral("%1 %2 %3").arg(b.code, b.name, b.balance.toGrouped2());
    return Outcome::refuse(QStringLiteral("下列收入支出科目在年末还有余额，应先结转本年收支：\n") +
                           named.join(QLatin1Char('\n')));
}

} // namespace qv::yearend
