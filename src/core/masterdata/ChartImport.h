#pragma once

#include "common/CodeLevels.h"
#include "common/ImportTable.h"
#include "common/Outcome.h"

#include <QList>
#include <QString>
#include <functional>

namespace qv {

class SqlConnection;

// Replaces the chart of accounts of one year with the rows of a sheet. The sheet's columns
// are checked before anything is touched, and the whole replacement is one transaction: a
// bad sheet or an engine error leaves the old chart as it was. Codes and names obey the rules
// of an account added by hand (digits on a level boundary, a parent taken from the sheet, a
// name of at most 32 characters on one line). A chart that would drop an account the year's
// vouchers, opening balances or ledger rows use is refused whole, naming those accounts.
namespace chartimport {

// The columns the import reads, each into the chart column of the same name.
QStringList columns();

struct LogRow {
    QString data;   // code + "-" + name
    QString status; // "科目信息顺利导入" or the reason for the refusal
    bool imported = false;
};

struct Result {
    Outcome outcome; // refused: nothing changed
    int total = 0;
    int imported = 0;
    int refused = 0;
    QList<LogRow> log;
    // "共计：N条信息，成功：A条，失败：R条。"
    QString summary() const;
};

// Runs the import into `year` for the operator, who holds the right 设置科目帐户 (refused
// first otherwise; no operator: none asked); the log is also written to zw_importdata
// (emptied first). `progress` is called after each sheet row so a window can repaint.
Result importChart(SqlConnection &db, const CodeLevels &levels, const QString &year, const ImportTable &sheet,
                   const QString &operatorName, const std::function<void(const LogRow &)> &progress = {});

// The years offered by the wizard: 2010 up to the current calendar year.
QStringList offeredYears();

} // namespace chartimport
} // namespace qv
