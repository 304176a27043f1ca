/*
 * Reads and edits one year's chart of accounts for one operator, keeping the chart's derived data
 * consistent with each change. add and modify pass through mayChange, checkCode and the name
 * rules, then work inside one Transaction. In it the row is written, the parent's k_mjf is set
 * through markParent, and ancestors' opening balances are adjusted by rollUp. Parent codes and
 * full names are then rebuilt through accounttree, openings::followChart updates the ledgers, and
 * changelog records the change. remove checks canDelete instead of the code rules. A failing
 * rollUp returns before the commit, so the guard undoes the whole change. The list and table
 * methods only read.
 */
#include "masterdata/ChartOfAccounts.h"

#include "books/Openings.h"
#include "changelog/ChangeLog.h"
#include "common/Pinyin.h"
#include "common/TextRules.h"
#include "common/TextSanitizer.h"
#include "db/Codes.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "session/Rights.h"
#include "masterdata/AccountTree.h"

#include <QRegularExpression>

namespace qv {

namespace {

// The order of these columns is the index order readAccount reads, with k_id at 0 and k_kmqc at
// 24. Adding a column means changing both.
const QString kColumns = QStringLiteral(
    "k_id,k_kmdh,k_km,k_kmlx,k_mx,k_zhzl,k_jzlx,k_jdfx,k_tdxq,k_bb,k_hl,k_jh,k_wbjh,k_jf,k_wbjf,k_df,k_wbdf,"
    "k_ye,k_wbye,k_bm,k_mjf,k_pkmdh,k_nian,k_jm,k_kmqc");

// A stored amount that cannot be read becomes zero instead of failing the read.
Money moneyAt(const QSqlQuery &q, int i) { return Money::fromStored(q.value(i)).value_or(Money()); }

Account readAccount(const QSqlQuery &q)
{
    Account a;
    a.id = q.value(0).toLongLong();
    a.code = q.value(1).toString();
    a.name = q.value(2).toString();
    a.accountClass = q.value(3).toString();
    a.detail = q.value(4).toString();
    a.bookKind = q.value(5).toInt();
    a.carryKind = q.value(6).toString();
    a.side = q.value(7).toString();
    // Only "1" means true; add and modify write "2" for false.
    a.pickDetails = q.value(8).toString() == QLatin1String("1");
    a.currency = q.value(9).toString();
    a.rate = moneyAt(q, 10);
    a.plan = moneyAt(q, 11);
    a.foreignPlan = moneyAt(q, 12);
    a.debit = moneyAt(q, 13);
    a.foreignDebit = moneyAt(q, 14);
    a.credit = moneyAt(q, 15);
    a.foreignCredit = moneyAt(q, 16);
    a.balance = moneyAt(q, 17);
    a.foreignBalance = moneyAt(q, 18);
    a.department = q.value(19).toString();
    a.leaf = q.value(20).toString();
    a.parentCode = q.value(21).toString();
    a.year = q.value(22).toString();
    a.mnemonic = q.value(23).toString();
    a.fullName = q.value(24).toString();
    return a;
}

QString accountObject(const QString &year, const QString &code, const QString &name)
{
    return QStringLiteral("%1年 %2 %3").arg(year, code, name);
}

bool isDigits(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

} // namespace

// Indexed by account class minus one, as printTable does, so class "1" is 资产.
QStringList ChartOfAccounts::classNames() { return {"资产", "负债", "权益", "成本", "损益"}; }

// Ten names, in the order of k_zhzl 1..10, the first two being cash and bank.
QStringList ChartOfAccounts::bookKindNames()
{
    return {"现        金", "银        行", "三        栏", "七        栏 ", "十  八  栏",
            "二十九栏", "四  十  栏", "外币现金", "外币银行", "外币三栏"};
}

QStringList ChartOfAccounts::carryKindNames() { return {"全转", "全清", "合并"}; }
QStringList ChartOfAccounts::sideNames() { return {"借", "贷"}; }
QStringList ChartOfAccounts::currencies() { return {"RMB", "USD", "GBP", "JPY"}; }

// Copies only the classification fields and the rate. A new account started from the selected one
// has no amounts, balances or tree columns of its own.
Account ChartOfAccounts::newAccountFrom(const Account &selected)
{
    Account a;
    a.code = selected.code;
    a.name = selected.name;
    a.accountClass = selected.accountClass;
    a.detail = selected.detail;
    a.bookKind = selected.bookKind;
    a.carryKind = selected.carryKind;
    a.side = selected.side;
    a.pickDetails = selected.pickDetails;
    a.currency = selected.currency;
    a.rate = selected.rate;
    return a;
}

QString ChartOfAccounts::formatMessage() const
{
    QStringList lengths;
    for (int level = 1; level <= 6; ++level)
        lengths << QString::number(m_levels.segment(level));
    return QStringLiteral("科目代码格式错误，正确的格式为：\n\n") + lengths.join(QLatin1Char('-'));
}

QList<Account> ChartOfAccounts::listByClass(const QString &accountClass) const
{
    QList<Account> out;
    QSqlQuery q = m_db.openSelect(QStringLiteral("select ") + kColumns +
                                      QStringLiteral(" from zw_kmzh where k_kmlx=? and k_nian=? order by k_kmdh"),
                                  {accountClass, m_year});
    while (q.next())
        out << readAccount(q);
    return out;
}

std::optional<Account> ChartOfAccounts::find(const QString &code) const
{
    // When a code repeats within the year, the row with the lowest k_id is returned.
    QSqlQuery q = m_db.openSelect(QStringLiteral("select ") + kColumns +
                                      QStringLiteral(" from zw_kmzh where k_kmdh=? and k_nian=? order by k_id limit 1"),
                                  {code, m_year});
    if (!q.next())
        return std::nullopt;
    return readAccount(q);
}

std::optional<Account> ChartOfAccounts::findById(qint64 id) const
{
    // Not limited to the chart's year: any row with this id is found.
    QSqlQuery q = m_db.openSelect(QStringLiteral("select ") + kColumns + QStringLiteral(" from zw_kmzh where k_id=?"),
                                  {id});
    if (!q.next())
        return std::nullopt;
    return readAccount(q);
}

bool ChartOfAccounts::isUsed(const QString &code) const
{
    // Looks only at vouchers of the chart's year, with the code as either the line account or the
    // counter account.
    return m_db.lookupVariant(QStringLiteral("select 1 from zw_pz where (k_kmdh=? or k_dfkm=?) and k_nian=? limit 1"),
                              {code, code, m_year})
        .isValid();
}

// Example for 1002: the range excludes 1002 itself, admits 100201 and stops before 1003. The
// substr test keeps only codes with 1002 as a true prefix.
bool ChartOfAccounts::hasChildren(const QString &code) const
{
    // Codes that start with this one, found through the code index as a range.
    return m_db.lookupVariant(QStringLiteral("select 1 from zw_kmzh where k_nian=? and k_kmdh>? and k_kmdh<? "
                                             "and substr(k_kmdh,1,length(?))=? limit 1"),
                              {m_year, code, code + QChar(0xFFFF), code, code})
        .isValid();
}

Outcome ChartOfAccounts::checkCode(const QString &code, const QString &name, qint64 ownId) const
{
    // Checks run in this order: emptiness; digits and a length between the first level boundary
    // and kAccountCodeLength; a duplicate in the year; the level structure; the parent. ownId
    // keeps the account's own row out of the duplicate test, and add passes -1 because it has no
    // row yet.
    if (code.isEmpty())
        return Outcome::refuse(QStringLiteral("科目代号必须填写！"));
    if (name.isEmpty())
        return Outcome::refuse(QStringLiteral("科目名称必须填写！"));
    const int n = int(code.size());
    if (!isDigits(code) || n < m_levels.boundary(1) || n > textrules::kAccountCodeLength)
        return Outcome::refuse(formatMessage());
    const bool duplicate =
        m_db.lookupVariant(QStringLiteral("select 1 from zw_kmzh where k_kmdh=? and k_nian=? and k_id<>? limit 1"),
                           {code, m_year, ownId})
            .isValid();
    if (duplicate)
        return Outcome::refuse(QStringLiteral("科目已经存在，请重新输入！"));
    // A code longer than the sixth boundary, or one whose length falls on no level boundary
    // (levelOf 0), gets the format message.
    if (n > m_levels.boundary(6) || m_levels.levelOf(code) == 0)
        return Outcome::refuse(formatMessage());
    // An account moved under its own old code would be its own parent: that parent is gone once it moves.
    const QString parent = m_levels.parentOf(code);
    if (!parent.isEmpty()) {
        // Example: modifying account 1002 into 100201 finds 1002 as the parent, which is this very
        // row, so the move is refused.
        const std::optional<Account> parentAccount = find(parent);
        if (!parentAccount || parentAccount->id == ownId)
            return Outcome::refuse(QStringLiteral("没有上级科目，会计科目必须逐级建立！"));
    }
    return Outcome::success();
}

Outcome ChartOfAccounts::rollUp(const QString &code, Money balance, Money foreignBalance)
{
    // Adds the amounts to each ancestor's k_ye and k_wbye in turn, skipping ancestors that have no
    // row in the year. Example: an ancestor at 500.00 given 200.00 becomes 700.00, and negative
    // amounts take away. On a refusal, earlier ancestors are already updated; the caller's
    // uncommitted transaction discards them.
    for (const QString &ancestor : m_levels.ancestorsOf(code)) {
        QSqlQuery q = m_db.openSelect(QStringLiteral("select k_ye,k_wbye from zw_kmzh where k_kmdh=? and k_nian=?"),
                                      {ancestor, m_year});
        if (!q.next())
            continue;
        // Both sums are checked with ok() before this ancestor is written, so an out-of-range
        // total never reaches the table.
        MoneySum total, foreignTotal;
        total += Money::fromStored(q.value(0));
        total += balance;
        foreignTotal += Money::fromStored(q.value(1));
        foreignTotal += foreignBalance;
        if (!total.ok() || !foreignTotal.ok())
            return Outcome::refuse(QStringLiteral("%1，上级科目%2的期初余额合计不能超过%3！")
                                       .arg(Money::outOfRangeMessage(), ancestor,
                                            Money::fromUnits(Money::kMaxUnits).toGrouped2()));
        m_db.execSql(QStringLiteral("update zw_kmzh set k_ye=?, k_wbye=? where k_kmdh=? and k_nian=?"),
                     {total.value()->units(), foreignTotal.value()->units(), ancestor, m_year});
    }
    return Outcome::success();
}

void ChartOfAccounts::markParent(const QString &code)
{
    // A level-1 code has an empty parent and changes nothing.
    const QString parent = m_levels.parentOf(code);
    if (!parent.isEmpty())
        m_db.execSql(QStringLiteral("update zw_kmzh set k_mjf=%1 where k_kmdh=?").arg(sql::kNo), {parent});
}

Outcome ChartOfAccounts::mayChange() const
{
    return rights::requireWhenNamed(m_db, m_operator, Function::Accounts);
}

Outcome ChartOfAccounts::add(const Account &input)
{
    if (const Outcome allowed = mayChange(); !allowed.ok)
        return allowed;
    // Code and name are trimmed before every check.
    const QString code = input.code.trimmed();
    const QString name = input.name.trimmed();
    const Outcome check = checkCode(code, name, -1);
    if (!check.ok)
        return check;
    const Outcome nameCheck = textrules::checkText(name, QStringLiteral("科目名称"), textrules::kAccountNameLength);
    if (!nameCheck.ok)
        return nameCheck;
    // The stored name and its pinyin mnemonic both come from the sanitized text.
    const QString storedName = sanitizeText(name);
    Transaction tx(m_db);
    // New rows start with k_mjf set to sql::kYes and with k_rb, k_yb and k_gbf set to sql::kNo.
    // k_mxzdh is the code itself and k_zzdh its first-level prefix; with a first boundary of 4,
    // code 100201 gets 1002. k_pkmdh starts empty and is filled below for deeper codes.
    m_db.execSql(QStringLiteral("insert into zw_kmzh (k_kmdh,k_km,k_mx,k_kmlx,k_zhzl,k_jzlx,k_jdfx,k_tdxq,k_bb,k_hl,"
                                "k_jh,k_wbjh,k_jf,k_wbjf,k_df,k_wbdf,k_ye,k_wbye,k_rb,k_yb,k_nian,k_mxzdh,k_zzdh,"
                                "k_mjf,k_gbf,k_bm,k_jm,k_pkmdh) values "
                                "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,%2,%2,?,?,?,%1,%2,'',?,'')")
                     .arg(sql::kYes, sql::kNo),
                 {code, storedName, input.detail.trimmed(), input.accountClass, input.bookKind, input.carryKind,
                  input.side, input.pickDetails ? "1" : "2", input.currency, input.rate.units(), input.plan.units(),
                  input.foreignPlan.units(), input.debit.units(), input.foreignDebit.units(), input.credit.units(),
                  input.foreignCredit.units(), input.balance.units(), input.foreignBalance.units(), m_year, code,
                  code.left(m_levels.boundary(1)), pinyinInitials(storedName)});
    markParent(code);
    const bool deeper = code.size() > m_levels.boundary(1);
    // A level-1 account has no ancestors to carry a balance to, and a zero balance changes
    // nothing.
    if (deeper && (!input.balance.isZero() || !input.foreignBalance.isZero())) {
        const Outcome rolled = rollUp(code, input.balance, input.foreignBalance);
        if (!rolled)
            return rolled; // the guard takes the new account back out
    }
    if (deeper)
        accounttree::updateParentCode(m_db, m_levels, code);
    // buildFullName reads the ancestors' names, so it runs after the row and its parent code are
    // in place.
    accounttree::buildFullName(m_db, m_levels, m_year, code, storedName);
    openings::followChart(m_db, m_levels, m_year);
    changelog::record(m_db, m_operator, changelog::Kind::AccountAdded, accountObject(m_year, code, storedName),
                      QStringLiteral("年初余额 %1").arg(input.balance.toFixed2()));
    tx.commit();
    return Outcome::success();
}

Outcome ChartOfAccounts::modify(qint64 id, const Account &input)
{
    if (const Outcome allowed = mayChange(); !allowed.ok)
        return allowed;
    const QString code = input.code.trimmed();
    const QString name = input.name.trimmed();
    // Read first so the old code, class, side and balances are known for the checks and the
    // balance deltas. A row deleted meanwhile is refused.
    const std::optional<Account> stored = findById(id);
    if (!stored)
        return Outcome::refuse(QStringLiteral("该科目已被删除，请重新选择！"));
    const Outcome check = checkCode(code, name, id);
    if (!check.ok)
        return check;
    const Outcome nameCheck = textrules::checkText(name, QStringLiteral("科目名称"), textrules::kAccountNameLength);
    if (!nameCheck.ok)
        return nameCheck;
    // An account already on voucher lines keeps its code, class, book kind and side.
    Account next = input;
    const bool codeChanged = code != stored->code;
    if (isUsed(stored->code)) {
        if (codeChanged || input.accountClass != stored->accountClass ||
            input.bookKind != stored->bookKind || input.side != stored->side)
            return Outcome::refuse(QStringLiteral("该科目已发生过业务，不能修改科目代号、科目类型、帐户类型和余额方向！"));
    }
    // Sub-accounts carry the code as their prefix: a new code would leave them without a parent.
    if (codeChanged && hasChildren(stored->code))
        return Outcome::refuse(QStringLiteral("该科目有下级科目，不能修改科目代号！"));
    const QString sanitized = sanitizeText(name);
    Transaction tx(m_db);
    // Writes by k_id, so the code itself can change. k_mjf, k_bm and k_nian keep their values, and
    // k_gbf is reset to sql::kNo.
    m_db.execSql(QStringLiteral("update zw_kmzh set k_kmdh=?,k_km=?,k_mx=?,k_kmlx=?,k_zhzl=?,k_jzlx=?,k_jdfx=?,"
                                "k_tdxq=?,k_bb=?,k_hl=?,k_jh=?,k_wbjh=?,k_jf=?,k_wbjf=?,k_df=?,k_wbdf=?,k_ye=?,k_wbye=?,"
                                "k_mxzdh=?,k_zzdh=?,k_gbf=%1,k_jm=? where k_id=?")
                     .arg(sql::kNo),
                 {code, name, next.detail.trimmed(), next.accountClass, next.bookKind, next.carryKind, next.side,
                  next.pickDetails ? "1" : "2", next.currency, next.rate.units(), next.plan.units(),
                  next.foreignPlan.units(), next.debit.units(), next.foreignDebit.units(), next.credit.units(),
                  next.foreignCredit.units(), next.balance.units(), next.foreignBalance.units(), code,
                  code.left(m_levels.boundary(1)), pinyinInitials(sanitized), id});
    markParent(code);
    const bool deeper = code.size() > m_levels.boundary(1);
    // Deltas of the opening balances, used when the code stays. For example, 300.00 raised to
    // 350.00 adds 50.00 to every ancestor.
    const Money balanceChange = next.balance - stored->balance;
    const Money foreignChange = next.foreignBalance - stored->foreignBalance;
    if (codeChanged) {
        // A moved account takes its whole balance from its old ancestors to its new ones.
        const Outcome taken = rollUp(stored->code, -stored->balance, -stored->foreignBalance);
        if (!taken)
            return taken; // the guard takes the change back
        const Outcome given = rollUp(code, next.balance, next.foreignBalance);
        if (!given)
            return given;
    } else if (deeper && (!balanceChange.isZero() || !foreignChange.isZero())) {
        const Outcome rolled = rollUp(code, balanceChange, foreignChange);
        if (!rolled)
            return rolled;
    }
    // A code change can move a row to level 1, where parentOf is empty, so the parent code is
    // rewritten whenever the code changed.
    if (deeper || codeChanged)
        accounttree::updateParentCode(m_db, m_levels, code);
    accounttree::buildFullName(m_db, m_levels, m_year, code, sanitized);
    // The ledgers of a year with closed months follow the new balances: opening rows of the
    // account and its ancestors, and every year-to-date balance built on them.
    openings::followChart(m_db, m_levels, m_year);
    QStringList changes{changelog::beforeAfter(QStringLiteral("代码"), stored->code, code),
                        changelog::beforeAfter(QStringLiteral("名称"), stored->name, name),
                        changelog::beforeAfter(QStringLiteral("类型"), stored->accountClass, next.accountClass),
                        changelog::beforeAfter(QStringLiteral("方向"), stored->side, next.side),
                        changelog::beforeAfter(QStringLiteral("年初余额"), stored->balance.toFixed2(),
                                               next.balance.toFixed2())};
    // Drops empty strings among the parts before they are joined with ；.
    changes.removeAll(QString());
    changelog::record(m_db, m_operator, changelog::Kind::AccountModified, accountObject(m_year, code, name),
                      changes.join(QStringLiteral("；")));
    tx.commit();
    return Outcome::success();
}

Outcome ChartOfAccounts::canDelete(const QString &code) const
{
    // Children are checked first, so an account that has both sub-accounts and vouchers is refused
    // with the sub-account message.
    if (hasChildren(code))
        return Outcome::refuse(QStringLiteral("该科目有下级科目，不能删除！"));
    if (isUsed(code))
        return Outcome::refuse(QStringLiteral("该科目已发生过业务，不能删除！"));
    return Outcome::success();
}

Outcome ChartOfAccounts::remove(const QString &code)
{
    if (const Outcome allowed = mayChange(); !allowed.ok)
        return allowed;
    const Outcome check = canDelete(code);
    if (!check.ok)
        return check;
    // Read before the delete only to name the account and its balance in the change log. When no
    // row is found, the delete matches nothing and nothing is logged.
    const std::optional<Account> stored = find(code);
    Transaction tx(m_db);
    m_db.execSql(QStringLiteral("delete from zw_kmzh where k_kmdh=? and k_nian=?"), {code, m_year});
    openings::followChart(m_db, m_levels, m_year);
    if (stored)
        changelog::record(m_db, m_operator, changelog::Kind::AccountDeleted, accountObject(m_year, code, stored->name),
                          QStringLiteral("年初余额 %1").arg(stored->balance.toFixed2()));
    tx.commit();
    return Outcome::success();
}

Outcome ChartOfAccounts::syncNames()
{
    accounttree::syncFullNames(m_db, m_levels, m_year);
    return Outcome::success(QStringLiteral("名称同步完成！"));
}

QList<ChartListRow> ChartOfAccounts::listRows(const QString &orderBy) const
{
    QList<ChartListRow> out;
    // orderBy goes into the SQL as given; printTable and pickerTable pass fixed column lists.
    QSqlQuery q = m_db.openSelect(
        QStringLiteral("select k_kmdh,k_km,k_jm,k_kmlx,k_jdfx,k_ye from zw_kmzh where k_nian=? order by ") + orderBy,
        {m_year});
    while (q.next())
        out << ChartListRow{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString(), q.value(4).toString(), moneyAt(q, 5)};
    return out;
}

RowTable ChartOfAccounts::printTable() const
{
    // Built once on first use. Each entry pairs a column key and title with the function that
    // reads that column's value from a row.
    static const RowLayout<ChartListRow> layout = {
        {{QStringLiteral("k_kmdh"), QStringLiteral("科目代号")}, [](const ChartListRow &r) { return QVariant(r.code); }},
        {{QStringLiteral("k_km"), QStringLiteral("科目名称")}, [](const ChartListRow &r) { return QVariant(r.name); }},
        {{QStringLiteral("k_ye"), QStringLiteral("年初余额"), ColumnKind::Money},
         [](const ChartListRow &r) { return moneyValue(r.opening); }},
        {{QStringLiteral("zhlx"), QStringLiteral("科目类型")},
         [](const ChartListRow &r) {
             const int n = r.accountClass.toInt();
             // Only a single character from 1 to 5 names a class. For example, "3" gives 权益, while
             // "03" or "6" give an empty cell.
             return QVariant(n >= 1 && n <= 5 && r.accountClass.size() == 1 ? classNames().at(n - 1) : QString());
         }},
        {{QStringLiteral("jdfx"), QStringLiteral("借贷方向")},
         [](const ChartListRow &r) {
             // Side "1" prints 借方, "2" prints 贷方, and anything else prints empty.
             return QVariant(r.side == QLatin1String("1")   ? QStringLiteral("借方")
                             : r.side == QLatin1String("2") ? QStringLiteral("贷方")
                                                            : QString());
         }},
    };
    // Sorted by class, then by code, so the printout groups the accounts of each class together.
    return makeRowTable(layout, listRows(QStringLiteral("k_kmlx,k_kmdh")));
}

RowTable ChartOfAccounts::pickerTable() const
{
    // k_jm and k_kmlx are given a key but no title.
    static const RowLayout<ChartListRow> layout = {
        {{QStringLiteral("k_kmdh"), QStringLiteral("科目代号")}, [](const ChartListRow &r) { return QVariant(r.code); }},
        {{QStringLiteral("k_km"), QStringLiteral("科目名称")}, [](const ChartListRow &r) { return QVariant(r.name); }},
        {{QStringLiteral("k_jm")}, [](const ChartListRow &r) { return QVariant(r.shortCode); }},
        {{QStringLiteral("k_kmlx")}, [](const ChartListRow &r) { return QVariant(r.accountClass); }},
    };
    return makeRowTable(layout, listRows(QStringLiteral("k_kmdh")));
}

} // namespace qv
