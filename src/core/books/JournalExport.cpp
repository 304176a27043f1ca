/*
 * Writes one year of vouchers as a plain-text journal to a QIODevice. write first reads the year's
 * chart from zw_kmzh for account names, balance sides, opening balances and the set of parent
 * codes, then emits an opening transaction for the detail accounts. It then streams zw_pz lines
 * ordered by date and serial, collecting consecutive lines with the same date and serial into one
 * voucher that the finish lambda writes out. Writer collects UTF-8 text and pushes it to the
 * device in blocks. Any out-of-range amount or failed write throws DbError, leaving whatever was
 * already flushed in the device.
 */
#include "books/JournalExport.h"

#include "common/Money.h"
#include "db/DbError.h"
#include "db/SqlConnection.h"

#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

namespace qv::journalexport {

namespace {

// Account names without codes that balance transactions: the opening one against the summed
// openings, the difference one against a voucher's remainder.
const QString kOpeningAccount = QStringLiteral("期初余额");
const QString kDifferenceAccount = QStringLiteral("待查差额");

// A text on one line that the journal cannot mistake for syntax: no line breaks or tabs, no runs
// of spaces (two spaces end an account name), no ':' (the level separator), no ';' (a comment).
QString clean(QString text)
{
    // Most texts need nothing: a quick look saves the pattern on every line of a large year.
    bool plain = !text.startsWith(QLatin1Char(' ')) && !text.endsWith(QLatin1Char(' '));
    // plain stays true only while each character is neither ':' nor ';' and is either not
    // whitespace or a single space not followed by other whitespace; "a  b" fails at its first
    // space and goes through the pattern to become "a b".
    for (qsizetype i = 0; plain && i < text.size(); ++i) {
        const QChar c = text.at(i);
        plain = c != QLatin1Char(':') && c != QLatin1Char(';') &&
                (!c.isSpace() || (c == QLatin1Char(' ') && (i + 1 == text.size() || !text.at(i + 1).isSpace())));
    }
    if (plain)
        return text;
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    text.replace(spaces, QStringLiteral(" "));
    // ':' and ';' become the fullwidth colon and semicolon, so the text keeps its look without
    // being read as syntax.
    text.replace(QLatin1Char(':'), QChar(0xFF1A));
    text.replace(QLatin1Char(';'), QChar(0xFF1B));
    return text.trimmed();
}

// Exact in yuan: two decimals, more only when the amount has them.
QByteArray amountText(qint64 units)
{
    // The magnitude is taken in unsigned arithmetic so the most negative qint64 can be negated
    // without overflow.
    const bool negative = units < 0;
    const quint64 abs = negative ? quint64(0) - quint64(units) : quint64(units);
    quint64 fraction = abs % quint64(Money::kScale);
    // Starting from four decimals, trailing zeros are dropped down to two: a fraction of 1200
    // becomes "12" with two decimals, 1230 becomes "123" with three, and 5 stays four digits and
    // is padded to "0005".
    int decimals = 4;
    while (decimals > 2 && fraction % 10 == 0) {
        fraction /= 10;
        --decimals;
    }
    QByteArray text;
    if (negative)
        text += '-';
    text += QByteArray::number(abs / quint64(Money::kScale));
    text += '.';
    text += QByteArray::number(fraction).rightJustified(decimals, '0');
    text += " CNY";
    return text;
}

// Writes the journal in large pieces; text goes out as UTF-8.
class Writer {
public:
    explicit Writer(QIODevice &out) : m_out(out) {}
    // A posting is indented four spaces with two spaces between account and amount, which is what
    // ends the account name.
    void line(const QString &text)
    {
        m_buffer += text.toUtf8();
        endLine();
    }
    void posting(const QByteArray &account, qint64 units, const QString &comment = {})
    {
        m_buffer += "    ";
        m_buffer += account;
        m_buffer += "  ";
        m_buffer += amountText(units);
        if (!comment.isEmpty()) {
            m_buffer += "  ; ";
            m_buffer += comment.toUtf8();
        }
        endLine();
    }
    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        // A short write throws with the device's error text; what remains in the buffer is not
        // written.
        if (m_out.write(m_buffer) != m_buffer.size())
            throw DbError(QStringLiteral("写入日记帐文件失败：%1").arg(m_out.errorString()));
        m_buffer.clear();
    }

private:
    void endLine()
    {
        m_buffer += '\n';
        // Past 1 MiB (1 << 20 bytes) the buffer goes out, so a large year never sits in memory
        // whole.
        if (m_buffer.size() > (1 << 20))
            flush();
    }

    QIODevice &m_out;
    QByteArray m_buffer;
};

// One chart account as read: its name, its balance side (k_jdfx, where "2" turns the opening
// negative) and its opening balance in Money units.
struct ChartEntry {
    QString name;
    QString side;
    qint64 opening = 0;
};

} // namespace

// Each level is cleaned separately so no code or name can add a ':' of its own; a level without a
// name in the hash shows its code alone.
QString accountPath(const QString &code, const QHash<QString, QString> &names, const CodeLevels &levels)
{
    QStringList parts;
    QStringList codes = levels.ancestorsOf(code);
    codes << code;
    for (const QString &c : std::as_const(codes)) {
        const QString name = clean(names.value(c));
        parts << (name.isEmpty() ? clean(c) : clean(c) + QLatin1Char(' ') + name);
    }
    return parts.join(QLatin1Char(':'));
}

Result write(SqlConnection &db, const QString &year, const CodeLevels &levels, const QString &title, QIODevice &out)
{
    Result r;
    Writer w(out);
    // The title is cleaned so a line break in it cannot end the comment line early.
    w.line(QStringLiteral("; %1 %2 年凭证").arg(clean(title), year));
    w.line(QStringLiteral("; 金额单位：元（CNY），借方为正，贷方为负"));

    QHash<QString, QString> names;
    QList<QPair<QString, ChartEntry>> chart;
    QSet<QString> parents;
    QSqlQuery q = db.openSelect(
        QStringLiteral("select k_kmdh,k_km,k_jdfx,k_ye from zw_kmzh where k_nian=? order by k_kmdh"), {year});
    while (q.next()) {
        const QString code = q.value(0).toString();
        const std::optional<Money> opening = Money::fromStored(q.value(3));
        // One unreadable opening balance aborts the whole export before anything but the header is
        // buffered.
        if (!opening)
            throw DbError(Money::outOfRangeMessage());
        names.insert(code, q.value(1).toString());
        chart.append({code, ChartEntry{q.value(1).toString(), q.value(2).toString(), opening->units()}});
        // Every ancestor of any chart code is a parent, so only leaf accounts of the year's chart
        // take opening postings.
        for (const QString &a : levels.ancestorsOf(code))
            parents.insert(a);
    }
    QHash<QString, QByteArray> paths;
    // Paths are built once per code and cached as UTF-8, since the same accounts recur over
    // thousands of lines.
    auto path = [&](const QString &code) -> const QByteArray & {
        auto it = paths.find(code);
        if (it == paths.end())
            it = paths.insert(code, accountPath(code, names, levels).toUtf8());
        return it.value();
    };

    // Opening balances of the detail accounts: parents hold the sums of their sub-accounts.
    MoneySum openingTotal;
    QList<QPair<QString, qint64>> openings;
    for (const auto &[code, entry] : std::as_const(chart)) {
        // Parents are skipped because their balances are sums of their sub-accounts and would
        // count twice.
        if (entry.opening == 0 || parents.contains(code))
            continue;
        const qint64 signedUnits = entry.side == QLatin1String("2") ? -entry.opening : entry.opening;
        openings.append({code, signedUnits});
        openingTotal += Money::fromUnits(signedUnits);
    }
    if (!openingTotal.ok())
        throw DbError(Money::outOfRangeMessage());
    if (!openings.isEmpty()) {
        w.line(QString());
        w.line(QStringLiteral("%1-01-01 * 上年结转").arg(year));
        for (const auto &[code, units] : std::as_const(openings))
            w.posting(path(code), units);
        // The balancing posting negates the total: detail openings of +300 and -100 give a total
        // of 200 and a posting of -200 to the opening account.
        w.posting(kOpeningAccount.toUtf8(), -openingTotal.value()->units());
        ++r.transactions;
        r.postings += openings.size() + 1;
    }

    // One transaction per voucher (the lines sharing date and serial), in the order of the books.
    QSqlQuery v = db.openSelect(QStringLiteral("select k_rq,k_lsh,k_pzzl,k_kmdh,k_zy,k_jf,k_df,k_dfkm,k_fhf,k_gzfh "
                                               "from zw_pz where k_rq >= ? and k_rq <= ? order by k_rq,k_lsh,k_id"),
                                {year + QStringLiteral("-01-01"), year + QStringLiteral("-12-31")});
    // The state of the voucher being collected; it is written out and reset by finish when the
    // date or serial changes.
    struct Posting {
        QByteArray account;
        qint64 units;
        QString comment;
    };
    QList<Posting> postings;
    QList<QPair<QString, Money>> counters;
    QString date, kind, firstSummary;
    int serial = 0;
    bool reviewed = true, posted = true;
    // An empty date means no voucher has started yet, which is the case at the first line and in a
    // year without vouchers.
    auto finish = [&] {
        if (date.isEmpty())
            return;
        MoneySum sum;
        for (const Posting &p : std::as_const(postings))
            sum += Money::fromUnits(p.units);
        for (const auto &[code, amount] : std::as_const(counters)) {
            postings.append({path(code), amount.units(), {}});
            sum += amount;
        }
        if (!sum.ok())
            throw DbError(Money::outOfRangeMessage());
        // Whatever the lines and counter postings leave over is posted the other way: lines
        // netting +100 and -90 with no counter leave 10, so the difference account gets -10.
        if (!sum.value()->isZero())
            postings.append({kDifferenceAccount.toUtf8(), -sum.value()->units(), QStringLiteral("凭证借贷不平")});
        const QString word = kind == QLatin1String("1")   ? QStringLiteral("收")
                             : kind == QLatin1String("2") ? QStringLiteral("付")
                                                          : QStringLiteral("转");
        // Posted takes precedence over unreviewed; a voucher reviewed but not posted gets no mark.
        const QString mark = posted ? QStringLiteral(" *") : !reviewed ? QStringLiteral(" !") : QString();
        w.line(QString());
        // trimmed drops the trailing space left when the first summary is empty.
        w.line(QStringLiteral("%1%2 %3-%4 %5").arg(date, mark, word).arg(serial).arg(firstSummary).trimmed());
        for (const Posting &p : std::as_const(postings))
            w.posting(p.account, p.units, p.comment);
        ++r.transactions;
        r.postings += postings.size();
        postings.clear();
        counters.clear();
    };
    while (v.next()) {
        const QString lineDate = v.value(0).toString();
        const int lineSerial = v.value(1).toInt();
        const QString summary = clean(v.value(4).toString());
        // Grouping relies on the query's order by k_rq,k_lsh, so all lines of a voucher arrive one
        // after another.
        if (lineDate != date || lineSerial != serial) {
            finish();
            date = lineDate;
            serial = lineSerial;
            kind = v.value(2).toString();
            firstSummary = summary;
            reviewed = true;
            posted = true;
        }
        const std::optional<Money> debit = Money::fromStored(v.value(5));
        const std::optional<Money> credit = Money::fromStored(v.value(6));
        // Net is debit minus credit; it is empty when either amount cannot be read or the
        // subtraction overflows.
        const std::optional<Money> net = debit && credit ? debit->checkedSub(*credit) : std::nullopt;
        if (!net)
            throw DbError(Money::outOfRangeMessage());
        postings.append({path(v.value(3).toString()), net->units(), summary});
        // A voucher counts as reviewed (k_fhf) or posted (k_gzfh) only if every one of its lines
        // is marked "1".
        reviewed = reviewed && v.value(8).toString() == QLatin1String("1");
        posted = posted && v.value(9).toString() == QLatin1String("1");
        // The counter account of a receipt or payment line takes the line's amount the other way.
        const QString counter = v.value(7).toString();
        // The kind comes from the voucher's first line, so every line of the voucher is treated by
        // it.
        if ((kind == QLatin1String("1") || kind == QLatin1String("2")) && !counter.isEmpty()) {
            // Lines naming the same counter account share one posting: payment lines netting +40
            // and +60 to one counter give -40, then -100.
            auto it = std::find_if(counters.begin(), counters.end(), [&](const auto &c) { return c.first == counter; });
            if (it == counters.end()) {
                counters.append({counter, -*net});
            } else {
                const std::optional<Money> total = it->second.checkedSub(*net);
                if (!total)
                    throw DbError(Money::outOfRangeMessage());
                it->second = *total;
            }
        }
    }
    // The last voucher has no following line to close it, so it is written here, and the final
    // flush sends out the rest of the buffer.
    finish();
    w.flush();
    return r;
}

} // namespace qv::journalexport
