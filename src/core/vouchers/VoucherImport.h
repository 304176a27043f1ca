#pragma once

#include "common/CodeLevels.h"
#include "common/ImportTable.h"
#include "common/Outcome.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace qv {

class SqlConnection;

// Brings stored vouchers over from a sheet (one voucher line per row, columns named as the
// zw_pz columns). The whole sheet is read and checked before anything is written: a sheet
// without one of the columns is refused, every row gets its verdict in the log, and the rows
// taken are written together with the log in one transaction, so an engine error leaves the
// books as they were.
//
// Imported vouchers are stored unreviewed and unposted, whatever marks the sheet carries (the
// log says so), and only into months that closing has not passed; their lines obey what
// voucher entry asks of a line (yuan and fen, the side of the kind, a cash or bank counter
// account on receipts and payments), and a cell holding an error value or a formula without
// value refuses its row rather than being read as 0.
namespace voucherimport {

// The columns the import reads, each into the zw_pz column of the same name.
QStringList columns();

struct LogRow {
    QString data;   // kind text + " 日期:" + date + " 流水号:" + serial + "(" + account + ")"
    // "凭证信息顺利导入" (with what the sheet held and was not taken, in brackets) or the
    // reason for the refusal
    QString status;
    bool imported = false;
};

struct Result {
    Outcome outcome; // refused: nothing written
    int total = 0;
    int imported = 0;
    int refused = 0;
    QList<LogRow> log; // in the order the rows are taken: by date, then serial
    // "共计：N条信息，成功：A条，失败：R条。"
    QString summary() const;
};

// Called after each row is written (or refused): its log row, rows done so far, rows in all.
using Progress = std::function<void(const LogRow &row, int done, int total)>;

// Runs the import; the log is also written to zw_importdata (emptied first).
Result importVouchers(SqlConnection &db, const QString &operatorName, const CodeLevels &levels,
                      const ImportTable &sheet, const Progress &progress = {});

} // namespace voucherimport
} // namespace qv
