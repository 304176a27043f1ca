#include "statements/Consolidation.h"

#include "db/DataModule.h"
#include "db/DbError.h"
#include "common/TextSanitizer.h"
#include "session/PasswordHash.h"
#include "session/Rights.h"
#include "statements/Budgets.h"
#include "statements/StatementEngine.h"

#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace qv::consolidation {

namespace {

constexpr int kRowsNamed = 20;

// Text columns that may differ between the sets: the funds statement's unit, the budget's remark.
bool isFreeText(const StatementDescription &d, int column)
{
    const QString &name = d.columns.at(column).name;
    return (d.kind == StatementKind::Funds && name == QLatin1String("zc_dw")) ||
           (d.kind == StatementKind::Budget && name == QLatin1String("zc_sm"));
}

// What names a row in the messages: its identifying text cells, joined.
QString rowNames(const StatementDescription &d, const StatementRow &row)
{
    QStringList parts;
    for (int i = 0; i < d.columns.size(); ++i)
        if (!d.columns.at(i).money && !isFreeText(d, i) && !row.text.at(i).trimmed().isEmpty())
            parts << row.text.at(i).trimmed();
    return parts.join(QLatin1Char(' '));
}

Outcome sameCurrency(const QList<Member> &members)
{
    for (const Member &m : members)
        if (m.currency != members.first().currency)
            return Outcome::refuse(QStringLiteral("%1 的记帐本位币是 %2，%3 的是 %4，不能汇总！")
                                       .arg(members.first().title, members.first().currency, m.title, m.currency));
    return Outcome::success();
}

Outcome sameTemplate(const StatementDescription &d, const QList<Member> &members)
{
    const Member &first = members.first();
    for (const Member &m : members.mid(1)) {
        if (m.rows.size() != first.rows.size())
            return Outcome::refuse(QStringLiteral("各帐套的%1模板不一致，不能汇总：%2 有 %3 行，%4 有 %5 行。")
                                       .arg(d.title, first.title)
                                       .arg(first.rows.size())
                                       .arg(m.title)
                                       .arg(m.rows.size()));
        QStringList differing;
        int more = 0;
        for (int r = 0; r < m.rows.size(); ++r) {
            bool same = true;
            for (int i = 0; i < d.columns.size() && same; ++i)
                if (!d.columns.at(i).money && !isFreeText(d, i))
                    same = m.rows.at(r).text.at(i).trimmed() == first.rows.at(r).text.at(i).trimmed();
            if (same)
                continue;
            if (differing.size() < kRowsNamed)
                differing << QStringLiteral("第%1行：%2“%3”，%4“%5”")
                                 .arg(r + 1)
                                 .arg(first.title, rowNames(d, first.rows.at(r)), m.title, rowNames(d, m.rows.at(r)));
            else
                ++more;
        }
        if (!differing.isEmpty()) {
            QString message = QStringLiteral("各帐套的%1模板不一致，不能汇总：\n").arg(d.title) +
                              differing.join(QLatin1Char('\n'));
            if (more > 0)
                message += QStringLiteral("\n……另有 %1 行不一致").arg(more);
            return Outcome::refuse(message);
        }
    }
    return Outcome::success();
}

// The funds statement: every set's rows under each other, then their sum under 合计.
Result stacked(const StatementDescription &d, const QList<Member> &members)
{
    Result out;
    QList<MoneySum> sums(d.columns.size());
    for (const Member &m : members) {
        for (const StatementRow &row : m.rows) {
            out.rows << row;
            for (int i = 0; i < d.columns.size(); ++i)
                if (d.columns.at(i).name.startsWith(QLatin1String("zc_je")))
                    sums[i] += row.amount.at(i);
        }
    }
    StatementRow total;
    for (int i = 0; i < d.columns.size(); ++i) {
        total.text << (d.columns.at(i).name == QLatin1String("zc_dw") ? QStringLiteral("合计") : QString());
        if (!sums.at(i).ok()) {
            out.outcome = Outcome::refuse(Money::outOfRangeMessage());
            return out;
        }
        total.amount << sums.at(i).value().value_or(Money());
    }
    out.rows << total;
    return out;
}

} // namespace

Result combine(const StatementDescription &d, const QList<Member> &members)
{
    Result out;
    if (members.isEmpty()) {
        out.outcome = Outcome::refuse(QStringLiteral("请选择要汇总的帐套！"));
        return out;
    }
    for (const Member &m : members) {
        if (m.rows.isEmpty()) {
            out.outcome = Outcome::refuse(QStringLiteral("%1 的%2尚未生成，请先在该帐套生成报表！").arg(m.title, d.title));
            return out;
        }
        out.members << m.title;
    }
    if (out.outcome = sameCurrency(members); !out.outcome.ok)
        return out;
    if (d.kind == StatementKind::Funds) {
        Result r = stacked(d, members);
        r.members = out.members;
        if (r.outcome.ok)
            r.outcome = Outcome::success(QStringLiteral("汇总完成：%1个帐套。").arg(members.size()));
        return r;
    }
    if (out.outcome = sameTemplate(d, members); !out.outcome.ok)
        return out;

    const Member &first = members.first();
    for (int r = 0; r < first.rows.size(); ++r) {
        StatementRow row;
        row.text = first.rows.at(r).text;
        for (int i = 0; i < d.columns.size(); ++i) {
            MoneySum sum;
            bool sameText = true;
            for (const Member &m : members) {
                sum += m.rows.at(r).amount.at(i);
                sameText = sameText && m.rows.at(r).text.at(i) == row.text.at(i);
            }
            if (!sum.ok()) {
                out.outcome = Outcome::refuse(Money::outOfRangeMessage());
                out.rows.clear();
                return out;
            }
            row.amount << (d.columns.at(i).money ? *sum.value() : Money());
            if (isFreeText(d, i) && !sameText)
                row.text[i].clear();
        }
        if (d.kind == StatementKind::Budget) {
            const int c = d.columnIndex(QStringLiteral("zc_wcys"));
            row.amount[c] = budgets::completion(row.amount.at(d.columnIndex(QStringLiteral("zc_jss"))),
                                                row.amount.at(d.columnIndex(QStringLiteral("zc_hdys"))))
                                .value_or(Money());
        }
        out.rows << row;
    }
    out.outcome = Outcome::success(QStringLiteral("汇总完成：%1个帐套。").arg(members.size()));
    return out;
}

namespace {

// Whether the typed password, as the login trims and sanitises it, belongs to one of the stored
// passwords of the operator's name. Old releases' clear-text passwords compare as text; the
// consolidation writes nothing, so they stay as they are until the operator logs in to that set.
bool passwordMatches(const QStringList &stored, const QString &typed)
{
    const QString password = sanitizeText(typed.trimmed());
    for (const QString &s : stored)
        if (PasswordHash::verify(s, password))
            return true;
    return false;
}

// The password checks are deliberately costly (argon2id); a centre sums a hundred sets, so the
// checks run side by side on the machine's cores.
QList<bool> checkPasswords(const QList<QStringList> &stored, const QString &typed)
{
    QList<bool> ok(stored.size(), false);
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next++; i < stored.size(); i = next++)
            ok[i] = passwordMatches(stored.at(i), typed);
    };
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    std::vector<std::thread> pool;
    for (int t = 1; t < std::min<int>(threads, stored.size()); ++t)
        pool.emplace_back(work);
    work();
    for (std::thread &t : pool)
        t.join();
    return ok;
}

Result refused(const QString &message)
{
    Result r;
    r.outcome = Outcome::refuse(message);
    return r;
}

} // namespace

Source sourceOf(const accountsets::AccountSet &set) { return Source{set.dbName, set.names.setName, set.currency}; }

Result consolidate(const QString &home, const QList<Source> &sources, StatementKind kind, const QString &yearMonth,
                   const QString &operatorName, const QString &password)
{
    const StatementDescription &d = statementDescription(kind);
    auto notOpened = [&](const QString &title) {
        return refused(QStringLiteral("帐套 %1：操作员“%2”不存在或密码不正确，不能汇总！").arg(title, operatorName));
    };
    QList<Member> members;
    QList<QStringList> storedPasswords;
    QSet<QString> seen;
    // Each set is read in turn; nothing read leaves here unless the password opens every set.
    for (const Source &s : sources) {
        if (seen.contains(s.dbName))
            return refused(QStringLiteral("帐套 %1 选了两次，不能重复汇总！").arg(s.title));
        seen.insert(s.dbName);
        Member m;
        m.title = s.title;
        m.currency = s.currency;
        QStringList stored;
        try {
            DataModule dm(home);
            dm.openAccountDb(s.dbName);
            QSqlQuery q = dm.account().openSelect(
                QStringLiteral("select u_pwd from zw_user where u_name=? and u_pwd is not null order by id"),
                {operatorName});
            while (q.next())
                stored << q.value(0).toString();
            q = QSqlQuery();
            if (stored.isEmpty())
                return notOpened(s.title);
            if (const Outcome right = rights::require(dm.account(), operatorName, d.right); !right.ok)
                return refused(QStringLiteral("帐套 %1：%2").arg(s.title, right.message));
            m.rows = StatementEngine(dm.account()).monthRows(kind, yearMonth);
        } catch (const DbError &e) {
            return refused(QStringLiteral("帐套 %1 不能读取：%2").arg(s.title, e.message()));
        }
        if (m.rows.isEmpty())
            return refused(QStringLiteral("帐套 %1 %2年%3月的%4尚未生成，请先在该帐套生成报表！")
                               .arg(s.title, yearMonth.left(4), yearMonth.mid(5, 2), d.title));
        members << m;
        storedPasswords << stored;
    }
    const QList<bool> opened = checkPasswords(storedPasswords, password);
    for (int i = 0; i < members.size(); ++i)
        if (!opened.at(i))
            return notOpened(members.at(i).title);
    return combine(d, members);
}

} // namespace qv::consolidation
