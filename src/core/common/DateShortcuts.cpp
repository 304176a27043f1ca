/*
 * Turns each date shortcut into its menu text and its date range. Every range except AllTime is
 * counted from the working date passed in, and firstOfMonth is the anchor for the three
 * month-based ones.
 */
#include "common/DateShortcuts.h"

namespace qv::dateshortcuts {

namespace {

QDate firstOfMonth(const QDate &d) { return QDate(d.year(), d.month(), 1); }

} // namespace

QList<DateShortcut> all()
{
    return {DateShortcut::Today,     DateShortcut::Yesterday, DateShortcut::DayBeforeYesterday,
            DateShortcut::LastSevenDays, DateShortcut::LastMonth, DateShortcut::ThisMonth,
            DateShortcut::PreviousMonth, DateShortcut::AllTime};
}

QString text(DateShortcut shortcut)
{
    switch (shortcut) {
    case DateShortcut::Today:
        return QStringLiteral("今天(&T)");
    case DateShortcut::Yesterday:
        return QStringLiteral("昨天(&U)");
    case DateShortcut::DayBeforeYesterday:
        return QStringLiteral("前天(&V)");
    case DateShortcut::LastSevenDays:
        return QStringLiteral("最近七天(&W)");
    case DateShortcut::LastMonth:
        return QStringLiteral("最近一月(&X)");
    case DateShortcut::ThisMonth:
        return QStringLiteral("本月(&Y)");
    case DateShortcut::PreviousMonth:
        return QStringLiteral("上月(&Z)");
    case DateShortcut::AllTime:
        return QStringLiteral("所有时间(&A)");
    }
    // A value outside the enum gets an empty menu text.
    return QString();
}

DateRange range(DateShortcut shortcut, const QDate &workDate, const QDate &today)
{
    const QDate w = workDate;
    switch (shortcut) {
    case DateShortcut::Today:
        return {w, w};
    case DateShortcut::Yesterday:
        return {w.addDays(-1), w.addDays(-1)};
    case DateShortcut::DayBeforeYesterday:
        return {w.addDays(-2), w.addDays(-2)};
    case DateShortcut::LastSevenDays:
        // Both ends are inclusive, so this covers eight calendar days: the working date and the
        // seven before it.
        return {w.addDays(-7), w};
    case DateShortcut::LastMonth:
        // Runs from the first of the previous month to the working date itself, so it spans
        // between one and two months depending on the day.
        return {firstOfMonth(w).addMonths(-1), w};
    case DateShortcut::ThisMonth:
        // The first of next month minus one day is the last day of this month, whatever its length
        // (28, 29, 30 or 31).
        return {firstOfMonth(w), firstOfMonth(w).addMonths(1).addDays(-1)};
    case DateShortcut::PreviousMonth:
        // The day before this month's first is the last day of the previous month.
        return {firstOfMonth(w).addMonths(-1), firstOfMonth(w).addDays(-1)};
    case DateShortcut::AllTime:
        // Only this case ignores workDate; its end is the `today` argument.
        return {QDate(2010, 1, 1), today};
    }
    // A value outside the enum falls back to the working date alone.
    return {w, w};
}

} // namespace qv::dateshortcuts
