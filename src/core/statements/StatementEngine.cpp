#include "statements/StatementEngine.h"

#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "statements/LedgerAmounts.h"
#include "statements/Budgets.h"
#include "statements/StandardTemplates.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <functional>

namespace qv {

namespace {

const QString kTemplateMissing = QStringLiteral("报表模板不存在，请先导入模板！");
const QString kGenerated = QStringLiteral("报表生成结束！");
const QString kImported = QStringLiteral("信息导入成功！");
// A statement fills a few printed pages; a sheet far longer is no template (and every row of a
// template is walked at each generation).
constexpr qsizetype kMaxTemplateRows = 1000;

// A text cell of a sheet: a number is written back as its shortest exact text (101, not 101.0).
QString cellText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double) {
        const std::optional<Money> m = Money::fromSpreadsheetNumber(v.toDouble());
        return m ? m->toPlainText() : QString::number(v.toDouble(), 'g', 17);
    }
    return v.toString();
}

std::optional<Money> cellAmount(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return Money();
    if (v.typeId() == QMetaType::Double)
        return Money::fromSpreadsheetNumber(v.toDouble());
    const QString text = v.toString().trimmed();
    if (text.isEmpty())
        return Money();
    return Money::parse(text);
}

// The rows of one month as the generation walk sees and rewrites them. The walk reads the
// codes the template gave (`original`), while its updates, like the stored statements they
// stand for, touch every row of the month whose code is the named one at that moment.
class Walk {
public:
    Walk(const StatementDescription &d, QList<StatementRow> &rows) : m_d(d), m_rows(rows)
    {
        for (const StatementRow &r : rows)
            m_original << r.text;
    }

    int size() const { return m_rows.size(); }
    QString original(int row, const QString &column) const { return m_original.at(row).value(col(column)); }
    int col(const QString &column) const { return m_d.columnIndex(column); }

    QString &text(int row, const QString &column) { return m_rows[row].text[col(column)]; }
    Money &amount(int row, const QString &column) { return m_rows[row].amount[col(column)]; }

    // Every row whose `column` now holds `code`.
    void updateWhere(const QString &column, const QString &code, const std::function<void(int)> &update)
    {
        const int c = col(column);
        QList<int> hits;
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows.at(i).text.at(c) == code)
                hits << i;
        for (int i : hits)
            update(i);
    }

    QList<StatementRow> &rows() { return m_rows; }

    // The amount a sum stands for; a sum that left the range spoils the walk (and reads 0).
    Money settle(const MoneySum &sum)
    {
        if (!sum.ok())
            m_outOfRange = true;
        return sum.value().value_or(Money());
    }
    bool outOfRange() const { return m_outOfRange; }

private:
    const StatementDescription &m_d;
    QList<StatementRow> &m_rows;
    QList<QStringList> m_original;
    bool m_outOfRange = false;
};

// a − b; spoilt when either is.
MoneySum minus(MoneySum a, const MoneySum &b)
{
    if (b.ok())
        a -= *b.value();
    else
        a += std::optional<Money>();
    return a;
}

bool isAccountMarker(const QString &code)
{
    return code.startsWith(QLatin1Char('K'));
}

// "K" followed by an account code.
bool isAccountRow(const QString &code)
{
    if (code.size() < 2 || !code.startsWith(QLatin1Char('K')))
        return false;
    for (qsizetype i = 1; i < code.size(); ++i)
        if (!code.at(i).isDigit() || code.at(i).unicode() > 127)
            return false;
    return true;
}

bool isStatementMarker(const QString &code)
{
    return isAccountRow(code) || code.startsWith(QLatin1String("HJ")) || code.startsWith(QLatin1String("ZJ")) ||
           code == QLatin1String("SN01");
}

// The columns of a template that hold "K" + account codes; the funds collection statement
// drops any first character of its codes and has none.
QStringList accountCodeColumns(StatementKind kind)
{
    switch (kind) {
    case StatementKind::Balance:
    case StatementKind::Receivables:
        return {QStringLiteral("zc_bh01"), QStringLiteral("zc_bh02")};
    case StatementKind::Income:
    case StatementKind::Budget:
        return {QStringLiteral("zc_bh")};
    case StatementKind::Funds:
        break;
    }
    return {};
}

// Which account rows of a side add to its sums: each account once, and a sub-account only when
// no account above it has a row on that side (it is then a detail line under its account).
class CountedAccounts {
public:
    CountedAccounts(Walk &w, const QString &column, const CodeLevels &levels) : m_levels(levels)
    {
        for (int i = 0; i < w.size(); ++i)
            if (isAccountMarker(w.original(i, column)))
                m_listed.insert(w.original(i, column).mid(1));
    }
    bool counts(const QString &code)
    {
        if (m_counted.contains(code))
            return false;
        for (const QString &ancestor : m_levels.ancestorsOf(code))
            if (m_listed.contains(ancestor))
                return false;
        m_counted.insert(code);
        return true;
    }

private:
    CodeLevels m_levels;
    QSet<QString> m_listed;
    QSet<QString> m_counted;
};

// Balance sheet. Left side: all asset rows add up into HJ01 and ZJ01. Right side: sections closed
// by HJ02 (liabilities) and HJ03 (net assets); account 331 is the balancing account whose closing
// amount is total assets minus the liabilities minus the net-asset rows up to account 322.
// Sub-accounts take their closing amounts from the detail ledger; a sub-account listed under its
// account, and an account listed twice, add to the sums once.
void walkBalance(Walk &w, LedgerAmounts &ledger, const CodeLevels &levels)
{
    MoneySum a, b, c, d, e, f, g, t;
    CountedAccounts countedLeft(w, QStringLiteral("zc_bh01"), levels);
    CountedAccounts countedRight(w, QStringLiteral("zc_bh02"), levels);
    for (int i = 0; i < w.size(); ++i) {
        const QString left = w.original(i, "zc_bh01");
        const QString right = w.original(i, "zc_bh02");
        if (isAccountMarker(left)) {
            const QString code = left.mid(1);
            const Money q = ledger.opening(code);
            const Money z = ledger.yearAmount(code);
            if (countedLeft.counts(code)) {
                a += q;
                b += z;
            }
            w.updateWhere("zc_bh01", left, [&](int r) {
                w.text(r, "zc_bh01") = code;
                w.amount(r, "zc_ncs01") = q;
                w.amount(r, "zc_qms01") = z;
            });
        }
        if (isAccountMarker(right)) {
            const QString code = right.mid(1);
            const Money q = ledger.opening(code);
            const Money z = code == QLatin1String("331") ? Money() : ledger.yearAmount(code);
            if (countedRight.counts(code)) {
                c += q;
                d += z;
            }
            w.updateWhere("zc_bh02", right, [&](int r) {
                w.text(r, "zc_bh02") = code;
                w.amount(r, "zc_ncs02") = q;
                w.amount(r, "zc_qms02") = z;
            });
            if (code == QLatin1String("322"))
                t = d;
        }
        if (left == QLatin1String("HJ01")) {
            w.updateWhere("zc_bh01", left, [&](int r) {
                w.text(r, "zc_bh01").clear();
                w.amount(r, "zc_ncs01") = w.settle(a);
                w.amount(r, "zc_qms01") = w.settle(b);
            });
        }
        if (right == QLatin1String("HJ02") || right == QLatin1String("HJ03")) {
            const bool liabilities = right == QLatin1String("HJ02");
            if (liabilities)
                g = d;
            w.updateWhere("zc_bh02", right, [&](int r) {
                if (liabilities)
                    w.text(r, "zc_bh02").clear();
                w.amount(r, "zc_ncs02") = w.settle(c);
                w.amount(r, "zc_qms02") = w.settle(d);
            });
            e += c.value();
            f += d.value();
            c = MoneySum();
            d = MoneySum();
        }
        if (left == QLatin1String("ZJ01")) {
            w.text(i, "zc_bh01").clear();
            w.amount(i, "zc_ncs01") = w.settle(a);
            w.amount(i, "zc_qms01") = w.settle(b);
            g = minus(minus(b, g), t);
        }
        if (right == QLatin1String("ZJ02")) {
            w.updateWhere("zc_bh02", QStringLiteral("HJ03"), [&](int r) {
                MoneySum withBalancing(w.amount(r, "zc_qms02"));
                withBalancing += g.value();
                w.amount(r, "zc_qms02") = w.settle(withBalancing);
                w.text(r, "zc_bh02").clear();
            });
            w.updateWhere("zc_bh02", QStringLiteral("331"), [&](int r) { w.amount(r, "zc_qms02") = w.settle(g); });
            f += g.value();
            w.updateWhere("zc_bh02", right, [&](int r) {
                w.text(r, "zc_bh02").clear();
                w.amount(r, "zc_ncs02") = w.settle(e);
                w.amount(r, "zc_qms02") = w.settle(f);
            });
        }
    }
}

// Income and expenditure: subtotals add level-1 accounts only, so sub-accounts can stand as
// detail lines under their account. ZJ01 = HJ01 − HJ02; SN01 is the surplus brought forward
// (opening balance of 331); ZJ02 adds it (or the line titled 上年结余) to the year's surplus.
void walkIncome(Walk &w, LedgerAmounts &ledger, const CodeLevels &levels)
{
    MoneySum m, y, p1m, p1y, p2m, p2y;
    std::optional<Money> broughtForward;
    QSet<QString> counted; // an account listed twice adds once
    for (int i = 0; i < w.size(); ++i) {
        const QString code = w.original(i, "zc_bh");
        if (isAccountMarker(code)) {
            const QString account = code.mid(1);
            const Money month = ledger.monthAmount(account);
            const Money year = ledger.yearAmount(account);
            if (account.size() == levels.boundary(1) && !counted.contains(account)) {
                counted.insert(account);
                m += month;
                y += year;
            }
            w.updateWhere("zc_bh", code, [&](int r) {
                w.text(r, "zc_bh") = account;
                w.amount(r, "zc_bys") = month;
                w.amount(r, "zc_bnlj") = year;
            });
        } else if (code == QLatin1String("HJ01") || code == QLatin1String("HJ02")) {
            w.updateWhere("zc_bh", code, [&](int r) {
                w.text(r, "zc_bh").clear();
                w.amount(r, "zc_bys") = w.settle(m);
                w.amount(r, "zc_bnlj") = w.settle(y);
            });
            if (code == QLatin1String("HJ01")) {
                p1m = m;
                p1y = y;
            } else {
                p2m = m;
                p2y = y;
            }
            m = MoneySum();
            y = MoneySum();
        } else if (code == QLatin1String("ZJ01")) {
            p1m = minus(p1m, p2m);
            p1y = minus(p1y, p2y);
            w.text(i, "zc_bh").clear();
            w.amount(i, "zc_bys") = w.settle(p1m);
            w.amount(i, "zc_bnlj") = w.settle(p1y);
        } else if (code == QLatin1String("SN01")) {
            broughtForward = ledger.opening(QStringLiteral("331"));
            w.updateWhere("zc_bh", code, [&](int r) {
                w.text(r, "zc_bh").clear();
                w.amount(r, "zc_bnlj") = *broughtForward;
            });
        } else if (code == QLatin1String("ZJ02")) {
            if (!broughtForward) {
                broughtForward = Money();
                for (int r = 0; r < w.size(); ++r) {
                    if (w.text(r, "zc_xm").contains(QStringLiteral("上年结余"))) {
                        broughtForward = w.amount(r, "zc_bnlj");
                        break;
                    }
                }
            }
            p1y += *broughtForward;
            w.updateWhere("zc_bh", code, [&](int r) {
                w.text(r, "zc_bh").clear();
                w.amount(r, "zc_bnlj") = w.settle(p1y);
            });
        }
    }
}

// Budget and final accounts: final amounts as year amounts, subtotals of level-1 accounts,
// ZJ01 = HJ01 − HJ02. An account budgeted for the year (budgets::set) shows its approved budget
// and budget amount; once the year has budgets, the subtotal rows add those of the level-1
// accounts as they add the final amounts. Without budgets the template's figures stay. The
// completion percentage is computed wherever an approved budget is given.
void walkBudget(Walk &w, LedgerAmounts &ledger, const CodeLevels &levels, const QList<Budget> &budgetsOfYear)
{
    QHash<QString, Budget> budgetOf;
    for (const Budget &b : budgetsOfYear)
        budgetOf.insert(b.account, b);
    const bool budgeted = !budgetOf.isEmpty();
    struct Sums {
        MoneySum final, approved, planned;
    } s, p1, p2;
    QSet<QString> counted; // an account listed twice adds once
    for (int i = 0; i < w.size(); ++i) {
        const QString code = w.original(i, "zc_bh");
        if (isAccountMarker(code)) {
            const QString account = code.mid(1);
            const Money v = ledger.yearAmount(account);
            const auto b = budgetOf.constFind(account);
            const bool level1 = account.size() == levels.boundary(1) && !counted.contains(account);
            w.updateWhere("zc_bh", code, [&](int r) {
                w.text(r, "zc_bh") = account;
                w.amount(r, "zc_jss") = v;
                if (b != budgetOf.constEnd()) {
                    w.amount(r, "zc_hdys") = b->approved;
                    w.amount(r, "zc_yss") = b->planned;
                }
            });
            if (level1) {
                counted.insert(account);
                s.final += v;
                s.approved += w.amount(i, "zc_hdys");
                s.planned += w.amount(i, "zc_yss");
            }
        } else if (code == QLatin1String("HJ01") || code == QLatin1String("HJ02")) {
            w.updateWhere("zc_bh", code, [&](int r) {
                w.text(r, "zc_bh").clear();
                w.amount(r, "zc_jss") = w.settle(s.final);
                if (budgeted) {
                    w.amount(r, "zc_hdys") = w.settle(s.approved);
                    w.amount(r, "zc_yss") = w.settle(s.planned);
                }
            });
            (code == QLatin1String("HJ01") ? p1 : p2) = s;
            s = Sums();
        } else if (code == QLatin1String("ZJ01")) {
            p1.final = minus(p1.final, p2.final);
            p1.approved = minus(p1.approved, p2.approved);
            p1.planned = minus(p1.planned, p2.planned);
            w.text(i, "zc_bh").clear();
            w.amount(i, "zc_jss") = w.settle(p1.final);
            if (budgeted) {
                w.amount(i, "zc_hdys") = w.settle(p1.approved);
                w.amount(i, "zc_yss") = w.settle(p1.planned);
            }
        }
    }
    for (int i = 0; i < w.size(); ++i)
        w.amount(i, "zc_wcys") = budgets::completion(w.amount(i, "zc_jss"), w.amount(i, "zc_hdys")).value_or(Money());
}

// Receivables and payables: only rows whose right code is an account marker are computed.
void walkReceivables(Walk &w, LedgerAmounts &ledger)
{
    for (int i = 0; i < w.size(); ++i) {
        const QString right = w.original(i, "zc_bh02");
        if (!isAccountMarker(right))
            continue;
        const QString left = w.original(i, "zc_bh01");
        const QString leftCode = left.isEmpty() ? QString() : left.mid(1);
        const QString rightCode = right.mid(1);
        w.text(i, "zc_bh01") = leftCode;
        w.amount(i, "zc_je01") = leftCode.isEmpty() ? Money() : ledger.yearAmount(leftCode);
        w.text(i, "zc_bh02") = rightCode;
        w.amount(i, "zc_je02") = ledger.yearAmount(rightCode);
    }
}

// Funds collection: the first five groups' amounts are the year amounts of their codes without
// the first character; the stored codes keep it, the last two groups stay 0.
void walkFunds(Walk &w, LedgerAmounts &ledger)
{
    for (int i = 0; i < w.size(); ++i) {
        for (int g = 1; g <= 5; ++g) {
            const QString n = QStringLiteral("%1").arg(g, 2, 10, QLatin1Char('0'));
            const QString account = w.original(i, QStringLiteral("zc_bh") + n).mid(1);
            w.amount(i, QStringLiteral("zc_je") + n) = account.isEmpty() ? Money() : ledger.yearAmount(account);
        }
    }
}

// The template row as it is copied under the month, before the walk.
void prepareCopy(const StatementDescription &d, StatementRow &row, const StatementPeriod &period)
{
    switch (d.kind) {
    case StatementKind::Budget:
        row.amount[d.columnIndex("zc_wcys")] = Money();
        break;
    case StatementKind::Funds:
        row.text[0] = period.unitShortName;
        for (int i = 0; i < d.columns.size(); ++i)
            if (d.columns.at(i).name.startsWith(QLatin1String("zc_je")))
                row.amount[i] = Money();
        break;
    default:
        break;
    }
}

QString columnList(const StatementDescription &d)
{
    QStringList names;
    for (const StatementDescription::Column &c : d.columns)
        names << c.name;
    return names.join(QLatin1Char(','));
}

void insertRows(SqlConnection &db, const StatementDescription &d, const QString &table, const QList<StatementRow> &rows,
                const QString &yearMonth)
{
    QString sql = QStringLiteral("insert into ") + table + QStringLiteral(" (") + columnList(d);
    int params = d.columns.size();
    if (!yearMonth.isEmpty()) {
        sql += QStringLiteral(",zc_nianyue");
        ++params;
    }
    sql += QStringLiteral(") values (") + QStringList(params, QStringLiteral("?")).join(QLatin1Char(',')) +
           QLatin1Char(')');
    for (const StatementRow &r : rows) {
        QVariantList values;
        for (int i = 0; i < d.columns.size(); ++i)
            values << (d.columns.at(i).money ? QVariant(r.amount.at(i).units()) : QVariant(r.text.at(i)));
        if (!yearMonth.isEmpty())
            values << yearMonth;
        db.execSql(sql, values);
    }
}

// A template sheet of this statement: not the shipped template of another statement, with at
// least one marked row (an account, a subtotal or a total) where the statement reads its codes,
// and no account named twice (it would count twice).
Outcome checkTemplate(StatementKind kind, const ImportTable &sheet, const QList<StatementRow> &rows)
{
    const StatementDescription &d = statementDescription(kind);
    const QString kept = QStringLiteral("原有模板未改动。");
    auto trimmed = [](const QStringList &texts) {
        QStringList out;
        for (const QString &t : texts)
            out << t.trimmed();
        return out;
    };
    const QStringList header = trimmed(sheet.header);
    for (StatementKind other : allStatementKinds()) {
        const QStringList otherHeader = trimmed(standardStatementTemplate(other).header);
        if (other != kind && header.mid(0, otherHeader.size()) == otherHeader &&
            header.mid(0, trimmed(standardStatementTemplate(kind).header).size()) !=
                trimmed(standardStatementTemplate(kind).header))
            return Outcome::refuse(QStringLiteral("导入文件是%1的模板，不是%2的模板，%3")
                                       .arg(statementDescription(other).title, d.title, kept));
    }
    if (kind == StatementKind::Funds)
        return Outcome::success();
    const QStringList columns = accountCodeColumns(kind);
    QHash<QString, int> firstRow;
    bool marked = false;
    for (int r = 0; r < rows.size(); ++r) {
        for (const QString &column : columns) {
            const QString code = rows.at(r).text.at(d.columnIndex(column));
            marked = marked || isStatementMarker(code);
            if (!isAccountRow(code))
                continue;
            const auto seen = firstRow.constFind(code);
            if (seen != firstRow.constEnd())
                return Outcome::refuse(QStringLiteral("模板中的科目编号%1出现了两次（第%2行和第%3行），"
                                                      "同一科目会被重复计算，%4")
                                           .arg(code)
                                           .arg(*seen + 2)
                                           .arg(r + 2)
                                           .arg(kept));
            firstRow.insert(code, r);
        }
    }
    if (!marked)
        return Outcome::refuse(QStringLiteral("导入文件不是%1的模板：编号栏中没有以K、HJ或ZJ开头的编号，%2")
                                   .arg(d.title, kept));
    return Outcome::success();
}

} // namespace

Outcome StatementEngine::importTemplate(StatementKind kind, const ImportTable &sheet, const TemplateRowReport &report)
{
    const StatementDescription &d = statementDescription(kind);
    if (sheet.rows.isEmpty())
        return Outcome::refuse(QStringLiteral("导入文件中没有模板数据，原有模板未改动。"));
    if (sheet.rows.size() > kMaxTemplateRows)
        return Outcome::refuse(QStringLiteral("导入文件有%1行，%2模板最多%3行，原有模板未改动。")
                                   .arg(sheet.rows.size())
                                   .arg(d.title)
                                   .arg(kMaxTemplateRows));
    if (sheet.header.size() < d.sheetColumns)
        return Outcome::refuse(QStringLiteral("导入文件只有%1列，%2模板需要%3列，原有模板未改动。")
                                   .arg(sheet.header.size())
                                   .arg(d.title)
                                   .arg(d.sheetColumns));

    // Every row is read and checked before the old template goes.
    QList<StatementRow> rows;
    for (int r = 0; r < sheet.rows.size(); ++r) {
        const QVariantList &cells = sheet.rows.at(r);
        StatementRow row;
        for (int i = 0; i < d.columns.size(); ++i) {
            const StatementDescription::Column &c = d.columns.at(i);
            const QVariant v = c.sheetColumn >= 0 ? cells.value(c.sheetColumn) : QVariant();
            if (!c.money) {
                const QString text = cellText(v);
                // Codes are markers: a stray space would hide "HJ01" from the walk.
                row.text << (i == 0 || c.name.startsWith(QLatin1String("zc_bh")) ? text.trimmed() : text);
                row.amount << Money();
                continue;
            }
            const std::optional<Money> amount = cellAmount(v);
            if (!amount)
                return Outcome::refuse(QStringLiteral("导入文件第%1行第%2列的金额“%3”不正确，原有模板未改动。")
                                           .arg(r + 2)
                                           .arg(c.sheetColumn + 1)
                                           .arg(cellText(v)));
            row.text << QString();
            row.amount << *amount;
        }
        rows << row;
    }
    const Outcome fits = checkTemplate(kind, sheet, rows);
    if (!fits)
        return fits;

    Transaction tx(m_db, Transaction::Immediate);
    m_db.execSql(QStringLiteral("delete from ") + d.modelTable);
    for (int r = 0; r < rows.size(); ++r) {
        insertRows(m_db, d, d.modelTable, {rows.at(r)}, QString());
        if (report) {
            QStringList texts = rows.at(r).text;
            texts.removeAll(QString());
            report(r + 2, texts.join(QLatin1Char(' ')), r + 1, int(rows.size()));
        }
    }
    tx.commit();
    return Outcome::success(kImported);
}

void StatementEngine::loadStandardTemplates()
{
    Transaction tx(m_db);
    for (StatementKind kind : allStatementKinds())
        importTemplate(kind, standardStatementTemplate(kind));
    tx.commit();
}

QList<StatementRow> StatementEngine::readRows(const StatementDescription &d, const QString &table,
                                              const QString &yearMonth)
{
    QString sql = QStringLiteral("select id,") + columnList(d) + QStringLiteral(" from ") + table;
    QVariantList params;
    if (!yearMonth.isEmpty()) {
        sql += QStringLiteral(" where zc_nianyue=?");
        params << yearMonth;
    }
    sql += QStringLiteral(" order by id");
    QSqlQuery q = m_db.openSelect(sql, params);
    QList<StatementRow> rows;
    while (q.next()) {
        StatementRow row;
        row.id = q.value(0).toLongLong();
        for (int i = 0; i < d.columns.size(); ++i) {
            const QVariant v = q.value(i + 1);
            row.text << (d.columns.at(i).money ? QString() : v.toString());
            // A stored value that is no amount shows as an empty cell, as in the ledgers.
            row.amount << (d.columns.at(i).money ? Money::fromStored(v).value_or(Money()) : Money());
        }
        rows << row;
    }
    return rows;
}

QList<StatementRow> StatementEngine::templateRows(StatementKind kind)
{
    const StatementDescription &d = statementDescription(kind);
    return readRows(d, d.modelTable, QString());
}

QList<StatementRow> StatementEngine::monthRows(StatementKind kind, const QString &yearMonth)
{
    const StatementDescription &d = statementDescription(kind);
    return readRows(d, d.dataTable, yearMonth);
}

Outcome StatementEngine::generate(StatementKind kind, const StatementPeriod &period)
{
    const StatementDescription &d = statementDescription(kind);
    const QString yearMonth = period.yearMonth();

    Transaction tx(m_db, Transaction::Immediate);
    QList<StatementRow> rows = readRows(d, d.modelTable, QString());
    if (rows.isEmpty())
        return Outcome::refuse(kTemplateMissing);
    // Without a chart of the year every account row would silently read 0.
    if (m_db.lookupValue(QStringLiteral("select count(*) from zw_kmzh where k_nian=?"), {period.year}).toInt() == 0)
        return Outcome::refuse(QStringLiteral("%1年度没有科目帐户，不能生成报表！").arg(period.year));

    for (StatementRow &row : rows)
        prepareCopy(d, row, period);
    // The income statement and the final accounts show the year's income and expenditure as
    // they stood before the year-end transfer brought them to zero.
    const bool beforeTransfer = kind == StatementKind::Income || kind == StatementKind::Budget;
    LedgerAmounts ledger(m_db, period.year, yearMonth, period.levels,
                         beforeTransfer ? LedgerAmounts::YearEndTransfer::Excluded
                                        : LedgerAmounts::YearEndTransfer::Counts);
    Walk walk(d, rows);
    switch (kind) {
    case StatementKind::Balance:
        walkBalance(walk, ledger, period.levels);
        break;
    case StatementKind::Income:
        walkIncome(walk, ledger, period.levels);
        break;
    case StatementKind::Budget:
        walkBudget(walk, ledger, period.levels, budgets::list(m_db, period.year));
        break;
    case StatementKind::Receivables:
        walkReceivables(walk, ledger);
        break;
    case StatementKind::Funds:
        walkFunds(walk, ledger);
        break;
    }
    // A total beyond the range, or a ledger amount that could not be read, is never stored.
    if (walk.outOfRange() || !ledger.allRead())
        return Outcome::refuse(Money::outOfRangeMessage());

    m_db.execSql(QStringLiteral("delete from ") + d.dataTable + QStringLiteral(" where zc_nianyue=?"), {yearMonth});
    insertRows(m_db, d, d.dataTable, rows, yearMonth);
    tx.commit();
    return Outcome::success(kGenerated);
}

QString statementCellText(const StatementDescription &d, const StatementRow &row, const QString &column)
{
    const int i = d.columnIndex(column);
    if (i < 0)
        return QString();
    return d.columns.at(i).money ? row.amount.at(i).toFixed2OrBlank() : row.text.at(i);
}

} // namespace qv
