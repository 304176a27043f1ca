#pragma once

#include "DataSet.h"

#include "common/Money.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace qv::report {

// Formats one value the way a text object shows it.
//   ""            as is; amounts with two decimals, dates "yyyy-MM-dd"
//   "0.00"        two decimals, no grouping          1234.50
//   "#,##0.00"    two decimals with grouping         1,234.50
//   "￥,0.00"      currency                           ￥1,234.50 / -￥1,234.50
//   "0.0000"      four decimals                      1234.5000
//   "#,##0.0000"  four decimals with grouping
//   "0"           whole number (amounts rounded half away from zero)
//   "date:PATTERN" a date (QDate or "yyyy-MM-dd..." text) in a QDate pattern, e.g. "date:yyyy年M月d日"
// Amounts are formatted exactly: qv::Money values as they are, texts through Money::parse,
// whole numbers as yuan. A value the format cannot read is shown as is. With hideZeros a
// zero amount or number gives an empty text. A null value always gives an empty text.
QString formatValue(const QVariant &value, const QString &format, bool hideZeros = false);

// One piece of a text object's content: literal text or a bracketed expression.
struct Segment {
    enum Kind { Literal, Variable, Field, Sum, Count, Page, TotalPages, Line, Date, Time };
    Kind kind = Literal;
    QString text;    // literal text, or the variable name
    QString dataSet; // Field, Sum, Count
    QString field;   // Field, Sum
};

// The content of a text object, parsed once: "第 [Page#] 页", "[frxDBDataset1."k_km"]",
// "[SUM(<frxDBDataset1."k_ye">)]", "[COUNT(frxDBDataset1)]", "[comName]". An opening bracket
// without a closing one is literal text; "[[" stands for a literal "[".
struct TextTemplate {
    QList<Segment> segments;
    bool usesPageNumbers = false; // Page# or TotalPages#
    bool usesAggregates = false;  // SUM or COUNT

    static TextTemplate parse(const QString &text);
    bool isConstant() const;
};

// Rows of a data set that an aggregate covers: the whole set unless a range is given
// (the rows printed on the current page, for page footers).
struct RowRange {
    int first = 0;
    int count = -1; // -1: all rows
};

// Partial sums kept between evaluations of SUM over ranges of one data set that start at the same
// row and only grow, as carried totals do page after page: each row is then added once.
struct SumCache {
    struct Entry {
        int first = 0;
        int end = 0; // rows first..end-1 are in the sums below
        MoneySum money;
        qint64 whole = 0;
        double real = 0;
        bool anyMoney = false;
        bool anyReal = false;
    };
    QHash<QPair<const DataSet *, int>, Entry> entries; // by data set and field
};

// What expressions see while a band is printed.
struct EvalContext {
    const QHash<QString, QString> *variables = nullptr;       // keys in lower case
    const QHash<QString, const DataSet *> *dataSets = nullptr; // keys in lower case
    const QHash<QString, RowRange> *ranges = nullptr;          // per data set (lower case), page scope
    QString currentDataSet; // lower case
    int currentRow = -1;
    int page = 0;
    int totalPages = 0; // 0: not known yet, a placeholder is written (see kTotalPagesMark)
    SumCache *sums = nullptr; // optional, for sums over growing ranges
    QDateTime now;
};

// Placeholder for [TotalPages#] while pages are still being laid out.
inline constexpr QChar kTotalPagesMark = QChar(0xE000);

// Evaluates a parsed text with the text object's format applied to every expression.
QString evaluate(const TextTemplate &text, const EvalContext &context, const QString &format = QString(),
                 bool hideZeros = false);
// Convenience: parse and evaluate in one go.
QString evaluateText(const QString &text, const EvalContext &context, const QString &format = QString(),
                     bool hideZeros = false);

} // namespace qv::report
