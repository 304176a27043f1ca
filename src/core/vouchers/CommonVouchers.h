#pragma once

#include "common/Outcome.h"
#include "common/RowTable.h"
#include "vouchers/VoucherEntry.h"

#include <QList>
#include <QString>
#include <optional>

namespace qv {

class SqlConnection;

// A common voucher (常用凭证) as the list shows it.
struct CommonVoucher {
    QString code;           // k_dh
    QString name;           // k_mc
    QString kindCode;       // k_pzzl
    QString kindText;       // 收款凭证, 付款凭证, 转帐凭证
    QString counterAccount; // k_dfkm
};

// A line of a common voucher: an account and a summary, no amount.
struct CommonVoucherLine {
    qint64 id = 0;
    QString accountCode; // k_kmdh
    QString accountName; // k_km in the working year; empty when the account has left the chart
    QString summary;     // k_zy
};

// What the add and change windows save: the header and the lines as the operator keyed them
// (lines without an account are left out; the window keeps its lines in memory, so two
// operators editing common vouchers never share a working table).
struct CommonVoucherDraft {
    QString name;
    int kind = 1; // 1 receipt, 2 payment, 3 transfer
    QString counterAccount;
    QList<CommonVoucherLine> lines;
};

// Keeping common vouchers: skeletons of recurring vouchers (kind, counter account, lines
// with account and summary) that voucher entry pulls in with "常用凭证(F2)". Codes are
// numbers held as text from "1001". Saving a common voucher writes its row and its lines
// in one transaction.
class CommonVouchers {
public:
    CommonVouchers(SqlConnection &db, QString workYear, QString cashCode, QString bankCode);

    // The common vouchers whose code or name contains the search text (sanitised; %, _ match
    // themselves), newest first.
    QList<CommonVoucher> list(const QString &search = QString()) const;
    std::optional<CommonVoucher> find(const QString &code) const;
    // The lines of a common voucher in entry order.
    QList<CommonVoucherLine> lines(const QString &code) const;
    // The code the next common voucher gets.
    QString nextCode() const;
    // The name of an account of the working year; empty when there is none.
    QString accountName(const QString &code) const;

    // The list and the lines as the windows, the printed lists and the export show them.
    static RowTable listTable(const QList<CommonVoucher> &vouchers);
    static RowTable linesTable(const QString &code, const QList<CommonVoucherLine> &lines);

    // Checks and saves a new common voucher; the success message is its code.
    Outcome add(const CommonVoucherDraft &draft);
    // Checks and saves the changes of an existing one.
    Outcome modify(const QString &code, const CommonVoucherDraft &draft);
    // The question before deleting (Yes/No, "信息提醒").
    static QString deleteQuestion();
    // Deletes the common voucher and its lines.
    Outcome remove(const QString &code);

    // The checks of add and modify, in order; each refusal the window's message.
    Outcome check(const CommonVoucherDraft &draft) const;
    // An account chosen for line `row`: refused ("该科目已经存在！") when another line names it.
    static Outcome checkLineAccount(const QList<CommonVoucherLine> &lines, int row, const QString &code);

private:
    void writeLines(const QString &code, const CommonVoucherDraft &draft);

    SqlConnection &m_db;
    QString m_workYear;
    QString m_cash;
    QString m_bank;
};

} // namespace qv
