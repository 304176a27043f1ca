#pragma once

#include "books/Ledgers.h"
#include "books/QueryWindow.h"

class QCheckBox;
class QComboBox;

namespace qv::ui {

// The three ledger windows over the rows closing stored: a year or one month of it (the empty
// month is the whole year), one account or all of them. "查看凭证" (or a double click) opens
// the voucher behind a posting row by its number text and date; "打印" prints the ledger of the
// shown account (or of all accounts); "连续打印" prints the ledger of every account of the list,
// one after the other, to the printer; "导出" writes the grid to a spreadsheet.
//
// Controls besides the frame's: comKm (the account list, "code-name" entries carrying the
// code) and, in the general and detail ledgers, chkAll ("查询所有科目").
class LedgerWindow : public QueryWindow {
    Q_OBJECT
public:
    enum class Book { General, Detail, Journal };

    // The ledger rows of the last query.
    const QList<LedgerRow> &ledgerRows() const { return m_ledgerRows; }
    QComboBox *accountBox() const { return m_accounts; }
    QCheckBox *allAccountsBox() const { return m_all; }
    // Selects the whole year (empty month) or a month 1..12; the next query uses it.
    void setMonth(int month);

    void printLedger();
    // "连续打印": asks, then sends every account's ledger to the printer, or writes them all
    // into one PDF file chosen in a save dialog.
    void printEveryAccount();
    // Every account's ledger of the shown period, one after the other, into one PDF file.
    Outcome printEveryAccountToPdf(const QString &path);

protected:
    LedgerWindow(const AppContext &ctx, Book book, QWidget *parent);

    void showEvent(QShowEvent *event) override;
    RowTable query(const QueryCriteria &criteria) override;
    QString reportTemplate() const override;
    std::optional<VoucherRef> voucherOf(int row) const override;

private:
    QList<LedgerAccount> accountsOf(const LedgerPeriod &period);
    QList<LedgerRow> rowsOf(const LedgerPeriod &period, const QString &account);
    QString accountLabel() const;
    bool printOne(bool direct);
    Outcome prepare(report::Report &report);

    Book m_book;
    QComboBox *m_monthBox = nullptr;
    QComboBox *m_accounts = nullptr;
    QCheckBox *m_all = nullptr;
    LedgerPeriod m_period;
    QString m_refusedYear; // the year whose empty journal account list was last reported
    QList<LedgerRow> m_ledgerRows;
    bool m_firstShow = true;
    bool m_printingAll = false;
};

// 总帐查询: the level-1 accounts' opening, month-total and year-to-date rows.
class TF_Zzcx : public LedgerWindow {
    Q_OBJECT
public:
    explicit TF_Zzcx(const AppContext &ctx, QWidget *parent = nullptr) : LedgerWindow(ctx, Book::General, parent) {}
};

// 明细帐查询: every account but cash and bank accounts, with its postings.
class TF_Mxzcx : public LedgerWindow {
    Q_OBJECT
public:
    explicit TF_Mxzcx(const AppContext &ctx, QWidget *parent = nullptr) : LedgerWindow(ctx, Book::Detail, parent) {}
};

// 日记帐查询: one cash or bank account with its day totals and running balances.
class TF_Rjzcx : public LedgerWindow {
    Q_OBJECT
public:
    explicit TF_Rjzcx(const AppContext &ctx, QWidget *parent = nullptr) : LedgerWindow(ctx, Book::Journal, parent) {}
};

} // namespace qv::ui
