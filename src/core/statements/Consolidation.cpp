#include "statements/Consolidation.h"

#include "db/DataModule.h"
#include "db/DbError.h"
#include "common/TextSanitizer.h"
#include "session/PasswordHash.h"
#include "session/Rights.h"
#include "statements/Budgets.h"
#include "statements/StatementEngine.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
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

// The operator's password checked against every set's stored passwords of the operator's name,
// as the login trims and sanitises it. Old releases' clear-text passwords compare as text; the
// consolidation writes nothing, so they stay as they are until the operator logs in to that set.
// The checks are deliberately costly (argon2id) and a centre sums a hundred sets, so:
// - a stored value is checked once however many sets hold it (the same stored hash and the same
//   typed password always give the same answer; a centre's operator account copied into its
//   committees' sets is one hash);
// - the checks run on worker threads while the sets are still being read, and the reading
//   thread takes its share once the reading is done.
class PasswordChecks {
public:
    explicit PasswordChecks(const QString &typed)
        : m_password(sanitizeText(typed.trimmed())),
          m_workers(std::clamp(int(std::thread::hardware_concurrency()), 1, 8) - 1)
    {
    }
    ~PasswordChecks()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_wake.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }
    PasswordChecks(const PasswordChecks &) = delete;
    PasswordChecks &operator=(const PasswordChecks &) = delete;

    // Adds the next set's stored passwords; a check starts for each value not seen before.
    void add(const QStringList &stored)
    {
        QList<int> slots;
        {
            std::lock_guard lock(m_mutex);
            for (const QString &value : stored) {
                auto it = m_slotOf.constFind(value);
                if (it == m_slotOf.cend()) {
                    it = m_slotOf.insert(value, int(m_values.size()));
                    m_values << value;
                    m_answers.push_back(kPending);
                }
                slots << it.value();
            }
            if (int(m_threads.size()) < m_workers && m_next < int(m_values.size()) && m_idle == 0)
                m_threads.emplace_back([this] { work(); });
        }
        m_sets << slots;
        m_wake.notify_one();
    }

    // Takes a share of the checks not yet started, then waits for every check added. Rethrows
    // an error of the password library.
    void finish()
    {
        std::unique_lock lock(m_mutex);
        while (m_next < int(m_values.size()))
            checkNext(lock);
        m_done.wait(lock, [this] { return m_running == 0; });
        if (m_error)
            std::rethrow_exception(m_error);
    }

    // After finish: whether the password opens the set added as the `set`-th.
    bool opened(int set) const
    {
        for (int slot : m_sets.at(set))
            if (m_answers.at(std::size_t(slot)) == kMatches)
                return true;
        return false;
    }
    int sets() const { return int(m_sets.size()); }

private:
    static constexpr int kPending = -1, kDiffers = 0, kMatches = 1;

    // With the lock held: checks the next value, unlocked while the hash is computed.
    void checkNext(std::unique_lock<std::mutex> &lock)
    {
        const int slot = m_next++;
        const QString value = m_values.at(slot);
        ++m_running;
        lock.unlock();
        int answer = kDiffers;
        std::exception_ptr error;
        try {
            answer = PasswordHash::verify(value, m_password) ? kMatches : kDiffers;
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        m_answers[std::size_t(slot)] = answer;
        if (error && !m_error)
            m_error = error;
        if (--m_running == 0)
            m_done.notify_all();
    }

    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_wake.wait(lock, [this] { return m_closing || m_next < int(m_values.size()); });
            --m_idle;
            if (m_closing)
                return;
            checkNext(lock);
        }
    }

    const QString m_password;
    const int m_workers; // threads beside the reading one
    QList<QList<int>> m_sets; // each set's slots; the reading thread's alone
    std::mutex m_mutex; // guards what follows
    std::condition_variable m_wake, m_done;
    QHash<QString, int> m_slotOf;
    QStringList m_values;
    std::vector<int> m_answers;
    int m_next = 0; // the first value whose check has not started
    int m_running = 0;
    int m_idle = 0;
    bool m_closing = false;
    std::exception_ptr m_error;
    std::vector<std::thread> m_threads;
};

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
    QSet<QString> seen;
    for (const Source &s : sources) {
        if (seen.contains(s.dbName))
            return refused(QStringLiteral("帐套 %1 选了两次，不能重复汇总！").arg(s.title));
        seen.insert(s.dbName);
    }

    QList<Member> members;
    PasswordChecks checks(password);
    // What a set answers (its rights, its months, even that it cannot be read) is told only to
    // an operator whose password opens every set before it: the first set it does not open is
    // named instead.
    auto refusedAfterChecks = [&](const Result &r) {
        checks.finish();
        for (int i = 0; i < checks.sets(); ++i)
            if (!checks.opened(i))
                return notOpened(members.at(i).title);
        return r;
    };
    // One connection reads each set in turn, only reading: nothing is written into any set.
    DataModule dm(home);
    for (const Source &s : sources) {
        Member m;
        m.title = s.title;
        m.currency = s.currency;
        QStringList stored;
        try {
            dm.openAccountDbForReading(s.dbName);
            {
                QSqlQuery q = dm.account().openSelect(
                    QStringLiteral("select u_pwd from zw_user where u_name=? and u_pwd is not null order by id"),
                    {operatorName});
                while (q.next())
                    stored << q.value(0).toString();
            }
            if (stored.isEmpty())
                return refusedAfterChecks(notOpened(s.title));
            members << m;
            checks.add(stored);
            if (const Outcome right = rights::require(dm.account(), operatorName, d.right); !right.ok)
                return refusedAfterChecks(refused(QStringLiteral("帐套 %1：%2").arg(s.title, right.message)));
            members.last().rows = StatementEngine(dm.account()).monthRows(kind, yearMonth);
        } catch (const DbError &e) {
            return refusedAfterChecks(refused(QStringLiteral("帐套 %1 不能读取：%2").arg(s.title, e.message())));
        }
        if (members.last().rows.isEmpty())
            return refusedAfterChecks(refused(QStringLiteral("帐套 %1 %2年%3月的%4尚未生成，请先在该帐套生成报表！")
                                                  .arg(s.title, yearMonth.left(4), yearMonth.mid(5, 2), d.title)));
    }
    dm.closeAccountDb();
    if (const Result r = refusedAfterChecks(Result{}); !r.outcome.ok)
        return r;
    return combine(d, members);
}

} // namespace qv::consolidation
