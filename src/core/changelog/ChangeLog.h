#pragma once

#include "common/RowTable.h"

#include <QList>
#include <QString>

namespace qv {

class SqlConnection;

// The change log (操作日志) of an account set: one row for every change to the books, written
// by the change itself inside its own transaction, so a change that rolls back leaves no row
// and no row stands for a change that did not happen. Rows are only ever appended: the table
// refuses updates and deletes, and the creation and cleanup routines of the other tables
// never touch it.
//
// Every operation that changes the books calls record() just before its commit:
//
//     Transaction tx(db, Transaction::Immediate);
//     ... the change ...
//     changelog::record(db, operatorName, changelog::Kind::VoucherDeleted,
//                       changelog::voucherObject(date, serial), detail);
//     tx.commit();
namespace changelog {

// What was changed. The codes are stored; the texts are what the log shows.
enum class Kind {
    VoucherSaved,
    VoucherModified,
    VoucherDeleted,
    VoucherReviewed,
    VoucherUnreviewed,
    VouchersRenumbered,
    VouchersImported,
    MonthClosed,
    MonthReopened,
    PostingUndone,
    NewYear,
    AccountAdded,
    AccountModified,
    AccountDeleted,
    ChartImported,
    OperatorAdded,
    OperatorModified,
    OperatorDeleted,
    PasswordChanged,
    BooksRestored,
    DataCleaned,
    BudgetChanged,
    BudgetsImported,
};

QString kindCode(Kind kind); // stored, e.g. "voucher.delete"
QString kindText(Kind kind); // shown, e.g. "删除凭证"
// The text of a stored code; an unknown code (written by a later release) shows as it is.
QString kindTextOfCode(const QString &code);
QList<Kind> allKinds();

// The log table's name (our own table, not one of the set's original tables).
inline const QString kTable = QStringLiteral("zw_czrz");

// Creates the log table and its guards when missing; run by the schema upgrade.
void ensureTable(SqlConnection &db);

// Appends one row stamped with the current local time. Call it inside the transaction of the
// change it records. `object` names what was changed (a voucher, an account, an operator, a
// month), `detail` is a short before/after where it matters. Never put a password in it.
void record(SqlConnection &db, const QString &operatorName, Kind kind, const QString &object,
            const QString &detail = QString());

// "2014-03-15 第5号" — how a voucher is named in the log.
QString voucherObject(const QString &date, int serial);
// A stored voucher in a few words, for the detail of its row: "转-3，2行，金额 100.00，摘要：…"
// (empty when no such voucher). Read it before a change that removes or rewrites the voucher.
QString describeVoucher(SqlConnection &db, const QString &date, int serial);
// "label：old → new" when the values differ; empty when they are equal.
QString beforeAfter(const QString &label, const QString &before, const QString &after);

// Only the built-in administrator (the seeded admin row, whatever it is called now) reads
// the log; anyone else is refused with "只有系统管理员才能查看操作日志！".
bool mayRead(SqlConnection &db, const QString &operatorName);
QString msgAdministratorOnly();

// One row of the log.
struct Entry {
    qint64 id = 0;
    QString time;     // "yyyy-MM-dd HH:mm:ss", local time
    QString operatorName;
    QString kindCode;
    QString object;
    QString detail;
    QString kindText() const { return kindTextOfCode(kindCode); }
};

// The rows written from `from` to `to` (dates "yyyy-MM-dd", both included; empty: open) by
// `operatorName` (empty: everyone), oldest first. A set whose log was never created lists none.
QList<Entry> list(SqlConnection &db, const QString &from, const QString &to, const QString &operatorName = QString());
// The rows for every view: rz_sj, rz_czy, rz_lx (the kind's text), rz_dx, rz_nr.
RowTable table(const QList<Entry> &entries);
// Operator names appearing in the log, sorted.
QStringList operatorsInLog(SqlConnection &db);

} // namespace changelog
} // namespace qv
