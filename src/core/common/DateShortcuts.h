#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace qv {

// The date-range shortcuts of the query windows, in menu order.
enum class DateShortcut {
    Today,
    Yesterday,
    DayBeforeYesterday,
    LastSevenDays,
    LastMonth,
    ThisMonth,
    PreviousMonth,
    AllTime,
};

struct DateRange {
    QDate from;
    QDate to;
};

namespace dateshortcuts {

// Every shortcut in menu order; a separator follows DayBeforeYesterday and LastMonth.
QList<DateShortcut> all();
// The menu text: "今天(&T)", "昨天(&U)", "前天(&V)", "最近七天(&W)", "最近一月(&X)", "本月(&Y)",
// "上月(&Z)", "所有时间(&A)".
QString text(DateShortcut shortcut);
// The range a shortcut stands for. Everything counts from the working date, except that
// "所有时间" runs from 2010-01-01 to the computer's date `today`. "最近七天" is the working date
// and the seven days before it; "最近一月" starts on the first day of the month before.
DateRange range(DateShortcut shortcut, const QDate &workDate, const QDate &today);

} // namespace dateshortcuts
} // namespace qv
