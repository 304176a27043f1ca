/*
 * Turns text-object content into output: TextTemplate::parse splits a text into literal pieces and
 * bracketed expressions, each classified by parseExpression, and evaluate walks those segments
 * against an EvalContext of variables, data sets, row ranges and page numbers. Values pass through
 * formatValue, which reads amounts exactly as Money and applies the fixed set of number and date
 * formats. SUM and COUNT resolve their data set and row range through rangeOf. SUM can keep
 * partial totals in a caller-owned SumCache, so ranges that grow from the same first row add each
 * row once.
 */
#include "Expression.h"

#include "common/Dates.h"
#include "common/Money.h"

#include <QRegularExpression>
#include <optional>

namespace qv::report {

namespace {

// Bool and char types are not counted as whole numbers here.
bool isIntegerType(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isMoney(const QVariant &v) { return v.userType() == qMetaTypeId<Money>(); }

// An amount read from any value a data set or variable can hold; nothing for other texts.
std::optional<Money> asMoney(const QVariant &v)
{
    if (isMoney(v))
        return v.value<Money>();
    const int type = v.userType();
    // Whole numbers are read as whole yuan.
    if (isIntegerType(type))
        return Money::fromYuan(v.toLongLong());
    if (type == QMetaType::Double || type == QMetaType::Float)
        return Money::fromSpreadsheetNumber(v.toDouble());
    if (type == QMetaType::QString || type == QMetaType::QByteArray)
        return Money::parse(v.toString().trimmed(), 4);
    return std::nullopt;
}

// Rounds half away from zero on the absolute units, then restores the sign: 2.5 yuan gives "3",
// -2.5 gives "-3", and -0.4 gives "0" rather than "-0".
QString wholeYuan(Money m)
{
    const qint64 u = m.units();
    const qint64 a = u < 0 ? -u : u;
    const qint64 yuan = (a + Money::kScale / 2) / Money::kScale;
    return QString::number(u < 0 && yuan != 0 ? -yuan : yuan);
}

QString formatDate(const QVariant &v, const QString &pattern)
{
    QDate d;
    if (v.userType() == QMetaType::QDate)
        d = v.toDate();
    else if (v.userType() == QMetaType::QDateTime)
        d = v.toDateTime().date();
    else
        d = dates::fromText(v.toString().trimmed());
    // A value that cannot be read as a date is shown as its plain text.
    return d.isValid() ? d.toString(pattern) : v.toString();
}

QString defaultText(const QVariant &v, bool hideZeros)
{
    if (isMoney(v)) {
        const Money m = v.value<Money>();
        return hideZeros && m.isZero() ? QString() : m.toFixed2();
    }
    const int type = v.userType();
    if (isIntegerType(type))
        return hideZeros && v.toLongLong() == 0 ? QString() : v.toString();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double d = v.toDouble();
        // Doubles get up to 15 significant digits and no fixed decimals.
        return hideZeros && d == 0.0 ? QString() : QString::number(d, 'g', 15);
    }
    if (type == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (type == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString text = v.toString();
    // Texts are hidden only when they parse as a zero amount; other texts stay even with
    // hideZeros.
    if (hideZeros) {
        const auto m = Money::parse(text.trimmed(), 4);
        if (m && m->isZero())
            return QString();
    }
    return text;
}

// The order of the tests decides the kind: quoted literal, page and line keywords, Date/Time,
// aggregates, field references, and finally a variable name.
Segment parseExpression(const QString &raw)
{
    static const QRegularExpression aggregate(QStringLiteral(R"(^(SUM|COUNT)\s*\((.*)\)$)"),
                                              QRegularExpression::CaseInsensitiveOption);
    // Matches an optional angle bracket, a data set identifier, a dot and a double-quoted field
    // name, e.g. <frxDBDataset1."k_ye">.
    static const QRegularExpression field(QStringLiteral(R"re(^<?\s*([A-Za-z_]\w*)\s*\.\s*"([^"]*)"\s*>?$)re"));

    const QString e = raw.trimmed();
    Segment s;
    // At least two characters, so a lone quote falls through to the later tests.
    if (e.size() >= 2 && e.startsWith(QLatin1Char('\'')) && e.endsWith(QLatin1Char('\''))) {
        s.kind = Segment::Literal;
        s.text = e.mid(1, e.size() - 2);
        return s;
    }
    if (e.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0) {
        s.kind = Segment::Page;
        return s;
    }
    if (e.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0) {
        s.kind = Segment::TotalPages;
        return s;
    }
    if (e.compare(QLatin1String("Line#"), Qt::CaseInsensitive) == 0) {
        s.kind = Segment::Line;
        return s;
    }
    if (e.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0 || e.compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0) {
        s.kind = e.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0 ? Segment::Date : Segment::Time;
        s.text = e; // a variable of the same name wins
        return s;
    }
    if (const auto m = aggregate.match(e); m.hasMatch()) {
        const bool isSum = m.captured(1).compare(QLatin1String("SUM"), Qt::CaseInsensitive) == 0;
        // Only the first argument counts; a band name after a comma is accepted and ignored.
        QString arg = m.captured(2);
        // Only a comma after the last double quote is cut: in SUM(<ds."a,b">,Band1) the band is
        // dropped, while the comma inside "a,b" stays.
        const int comma = arg.lastIndexOf(QLatin1Char(','));
        if (comma > arg.lastIndexOf(QLatin1Char('"')))
            arg = arg.left(comma);
        arg = arg.trimmed();
        if (const auto f = field.match(arg); f.hasMatch()) {
            s.kind = isSum ? Segment::Sum : Segment::Count;
            // Data set names are lower-cased to match EvalContext keys; the field keeps its case
            // because DataSet::fieldIndex tries an exact match first.
            s.dataSet = f.captured(1).toLower();
            s.field = f.captured(2);
            return s;
        }
        // COUNT also accepts a bare data set name; a SUM without a field reference falls through
        // and ends as a variable named by the whole lower-cased text.
        if (!isSum) {
            arg.remove(QLatin1Char('<')).remove(QLatin1Char('>'));
            s.kind = Segment::Count;
            s.dataSet = arg.trimmed().toLower();
            return s;
        }
    }
    if (const auto f = field.match(e); f.hasMatch()) {
        s.kind = Segment::Field;
        s.dataSet = f.captured(1).toLower();
        s.field = f.captured(2);
        return s;
    }
    s.kind = Segment::Variable;
    s.text = e.toLower();
    return s;
}

RowRange rangeOf(const EvalContext &c, const QString &dataSet, const DataSet &ds)
{
    RowRange r;
    // With a ranges table that lacks this data set the range is empty; only without any table does
    // the default cover all rows.
    if (c.ranges)
        r = c.ranges->value(dataSet, RowRange{0, 0});
    // Count -1 means the rows from first to the end; e.g. 10 rows with {8, 5} clamp to first 8,
    // count 2.
    if (r.count < 0)
        r.count = ds.rowCount() - r.first;
    r.first = std::clamp(r.first, 0, ds.rowCount());
    r.count = std::clamp(r.count, 0, ds.rowCount() - r.first);
    return r;
}

QVariant sumOf(const EvalContext &c, const Segment &s)
{
    const DataSet *ds = c.dataSets ? c.dataSets->value(s.dataSet) : nullptr;
    // An unknown data set or field yields a null value, which formats as empty text.
    if (!ds)
        return {};
    const int fi = ds->fieldIndex(s.field);
    if (fi < 0)
        return {};
    const RowRange r = rangeOf(c, s.dataSet, *ds);
    // An empty range still sums to an amount when the column holds amounts.
    bool columnIsMoney = ds->isMoneyField(fi);
    // The column's kind comes from its declaration or else its first non-null value in the whole
    // set, not just the range, so an empty page range still sums to a zero amount.
    for (int i = 0; i < ds->rowCount() && !columnIsMoney; ++i) {
        const QVariant v = ds->value(i, fi);
        if (v.isValid() && !v.isNull()) {
            columnIsMoney = isMoney(v);
            break;
        }
    }
    SumCache::Entry partial;
    partial.first = r.first;
    partial.end = r.first;
    // The memo is reused only when it starts at the same row and ends inside the new range; e.g. a
    // range {0,20} followed by {0,40} adds only rows 20 to 39. Otherwise summing restarts from the
    // range's first row.
    SumCache::Entry *memo = c.sums ? &c.sums->entries[{ds, fi}] : nullptr;
    if (memo && memo->first == r.first && memo->end >= r.first && memo->end <= r.first + r.count)
        partial = *memo;
    MoneySum &money = partial.money;
    qint64 &whole = partial.whole;
    double &real = partial.real;
    bool &anyMoney = partial.anyMoney, &anyReal = partial.anyReal;
    for (int i = partial.end; i < r.first + r.count; ++i) {
        const QVariant v = ds->value(i, fi);
        if (v.isNull() || !v.isValid())
            continue;
        const int type = v.userType();
        if (isMoney(v)) {
            money += v.value<Money>();
            anyMoney = true;
        } else if (isIntegerType(type)) {
            whole += v.toLongLong();
        } else if (type == QMetaType::Double || type == QMetaType::Float) {
            real += v.toDouble();
            anyReal = true;
        } else if (const auto m = Money::parse(v.toString().trimmed(), 4)) {
            money += *m;
            anyMoney = true;
        }
    }
    if (memo) {
        partial.end = r.first + r.count;
        *memo = partial;
    }
    // The result is Money when any amount was seen, or the column holds amounts and no doubles
    // were mixed in; integer and double parts are then folded into it.
    if (anyMoney || (columnIsMoney && !anyReal)) {
        if (whole != 0)
            money += Money::parse(QString::number(whole)); // whole yuan, nothing beyond the range
        if (anyReal)
            money += Money::fromSpreadsheetNumber(real);
        if (!money.ok())
            return Money::outOfRangeMessage(); // printed in place of a wrapped amount
        return QVariant::fromValue(*money.value());
    }
    // Without amounts the sum is a double when any double was seen, otherwise a whole number (0
    // for no rows).
    if (anyReal)
        return real + double(whole);
    return QVariant::fromValue<qlonglong>(whole);
}

QVariant countOf(const EvalContext &c, const Segment &s)
{
    const DataSet *ds = c.dataSets ? c.dataSets->value(s.dataSet) : nullptr;
    // Falls back to the data set of the current band, then to the only data set, before giving 0.
    if (!ds && c.dataSets && !c.currentDataSet.isEmpty())
        ds = c.dataSets->value(c.currentDataSet);
    if (!ds && c.dataSets && c.dataSets->size() == 1)
        ds = c.dataSets->constBegin().value();
    if (!ds)
        return 0;
    // The range is looked up under the key actually found, which can differ from the name written
    // in the expression.
    const QString key = c.dataSets->key(ds);
    return rangeOf(c, key, *ds).count;
}

} // namespace

QString formatValue(const QVariant &value, const QString &format, bool hideZeros)
{
    // A null value gives empty text before any format or hideZeros test.
    if (!value.isValid() || value.isNull())
        return QString();
    if (format.isEmpty())
        return defaultText(value, hideZeros);
    if (format.startsWith(QLatin1String("date:")))
        return formatDate(value, format.mid(5));

    // Only these exact format strings are recognised; anything else falls back to the default
    // text.
    enum class F { Fixed2, Grouped2, Currency, Fixed4, Grouped4, Whole, Unknown };
    F f = F::Unknown;
    if (format == QLatin1String("0.00"))
        f = F::Fixed2;
    else if (format == QLatin1String("#,##0.00") || format == QLatin1String(",0.00"))
        f = F::Grouped2;
    else if (format == QStringLiteral("￥,0.00") || format == QStringLiteral("¥,0.00"))
        f = F::Currency;
    else if (format == QLatin1String("0.0000"))
        f = F::Fixed4;
    else if (format == QLatin1String("#,##0.0000"))
        f = F::Grouped4;
    else if (format == QLatin1String("0"))
        f = F::Whole;
    if (f == F::Unknown)
        return defaultText(value, hideZeros);

    const auto m = asMoney(value);
    // A value that cannot be read as an amount is shown as is.
    if (!m)
        return value.toString();
    if (hideZeros && m->isZero())
        return QString();
    switch (f) {
    case F::Fixed2: return m->toFixed2();
    case F::Grouped2: return m->toGrouped2();
    case F::Currency: return m->toCurrencyText();
    case F::Fixed4: return m->toFixed4();
    case F::Grouped4: {
        // Group the whole part of the four-decimal text.
        const QString plain = m->toFixed4();
        const bool neg = plain.startsWith(QLatin1Char('-'));
        const QString digits = neg ? plain.mid(1) : plain;
        const int dot = int(digits.indexOf(QLatin1Char('.')));
        QString whole = digits.left(dot);
        // Commas go in from the right every three digits: "-1234567.5000" becomes
        // "-1,234,567.5000".
        for (int i = int(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char(','));
        return (neg ? QStringLiteral("-") : QString()) + whole + digits.mid(dot);
    }
    case F::Whole: return wholeYuan(*m);
    case F::Unknown: break;
    }
    return value.toString();
}

TextTemplate TextTemplate::parse(const QString &text)
{
    TextTemplate t;
    QString literal;
    // Gathers consecutive plain characters into one Literal segment.
    auto flush = [&] {
        if (!literal.isEmpty()) {
            Segment s;
            s.text = literal;
            t.segments << s;
            literal.clear();
        }
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('[')) {
            literal += ch;
            continue;
        }
        // "[[" yields one literal "["; a "]" outside an expression is plain text anyway.
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
            literal += ch;
            ++i;
            continue;
        }
        // The closing bracket, not counting brackets inside quotes ('[x]', "a]b").
        int close = -1;
        QChar quote;
        for (int j = i + 1; j < text.size(); ++j) {
            const QChar c = text.at(j);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
            } else if (c == QLatin1Char(']')) {
                close = j;
                break;
            }
        }
        // With no closing bracket the rest of the text is kept literally and parsing stops.
        if (close < 0) {
            literal += text.mid(i);
            break;
        }
        const Segment s = parseExpression(text.mid(i + 1, close - i - 1));
        // A quoted literal merges into the surrounding text, so "a['b']c" becomes the single
        // literal "abc" and the template stays constant.
        if (s.kind == Segment::Literal) {
            literal += s.text;
        } else {
            flush();
            t.segments << s;
            t.usesPageNumbers |= s.kind == Segment::Page || s.kind == Segment::TotalPages;
            t.usesAggregates |= s.kind == Segment::Sum || s.kind == Segment::Count;
        }
        // The loop's increment then moves past the closing bracket.
        i = close;
    }
    flush();
    return t;
}

bool TextTemplate::isConstant() const
{
    return segments.isEmpty() || (segments.size() == 1 && segments.first().kind == Segment::Literal);
}

QString evaluate(const TextTemplate &text, const EvalContext &c, const QString &format, bool hideZeros)
{
    QString out;
    for (const Segment &s : text.segments) {
        switch (s.kind) {
        case Segment::Literal:
            out += s.text;
            break;
        case Segment::Variable:
            if (c.variables)
                out += formatValue(c.variables->value(s.text), format, hideZeros);
            break;
        case Segment::Field: {
            const DataSet *ds = c.dataSets ? c.dataSets->value(s.dataSet) : nullptr;
            // Outside its own data band a field shows the data set's first row (voucher headers).
            if (ds)
                out += formatValue(ds->value(s.dataSet == c.currentDataSet ? c.currentRow : 0, s.field), format,
                                   hideZeros);
            break;
        }
        case Segment::Sum:
            out += formatValue(sumOf(c, s), format, hideZeros);
            break;
        case Segment::Count:
            // COUNT ignores the text object's format.
            out += countOf(c, s).toString();
            break;
        case Segment::Page:
            out += QString::number(c.page);
            break;
        case Segment::TotalPages:
            // A total of 0 or less writes kTotalPagesMark instead of a number.
            out += c.totalPages > 0 ? QString::number(c.totalPages) : QString(kTotalPagesMark);
            break;
        case Segment::Line:
            // Line numbers count from 1 and are empty outside a data band, where currentRow is -1.
            if (c.currentRow >= 0)
                out += QString::number(c.currentRow + 1);
            break;
        case Segment::Date:
        case Segment::Time: {
            const QString key = s.text.toLower();
            // A variable named date or time is written raw, without the format.
            if (c.variables && c.variables->contains(key)) {
                out += c.variables->value(key);
                break;
            }
            // A set c.now gives every date and time of a print run the same moment.
            const QDateTime now = c.now.isValid() ? c.now : QDateTime::currentDateTime();
            out += s.kind == Segment::Date ? now.toString(QStringLiteral("yyyy-MM-dd"))
                                           : now.toString(QStringLiteral("HH:mm:ss"));
            break;
        }
        }
    }
    return out;
}

QString evaluateText(const QString &text, const EvalContext &context, const QString &format, bool hideZeros)
{
    // Parses on every call; callers evaluating the same text repeatedly can parse once and use
    // evaluate.
    return evaluate(TextTemplate::parse(text), context, format, hideZeros);
}

} // namespace qv::report
