/*
 * Builds the general, detail and journal ledger query windows on the QueryWindow frame, and
 * registers one function per window. The constructor adds an account list to the frame's criteria
 * strip, plus an all-accounts checkbox outside the journal. It also sets the grid columns for the
 * book and rewires the frame's "打印" and "连续打印" buttons. Each query turns the year and month into
 * m_period, refills the account list for that period and fetches the rows. Those rows are kept in
 * m_ledgerRows, which printing reads. Printing every account walks the account list and reruns the
 * query for each entry. During that walk m_printingAll is set, so showEvent skips its resets.
 */
#include "books/LedgerWindows.h"

#include "shell/FunctionRegistry.h"
#include "widgets/DataGrid.h"
#include "widgets/KeptWindow.h"
#include "widgets/Messages.h"
#include "widgets/ReportPreview.h"

#include "PrintJobsBooks.h"
#include "Report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Maps ledger rows to a RowTable whose field names match the grid columns set in the constructor.
// All three books share one layout, so a field that a book does not show still carries a value.
RowTable ledgerTable(const QList<LedgerRow> &rows)
{
    // Function-static: the layout is built on the first call and reused by every later query.
    static const RowLayout<LedgerRow> layout = {
        {{"k_kmdh", "科目编号"}, [](const LedgerRow &r) { return QVariant(r.account); }},
        {{"k_km", "科目名称"}, [](const LedgerRow &r) { return QVariant(r.accountName); }},
        {{"k_rq", "发生日期", ColumnKind::Date}, [](const LedgerRow &r) { return QVariant(r.date); }},
        {{"k_pzzh", "凭证字号"}, [](const LedgerRow &r) { return QVariant(r.voucherText); }},
        {{"k_zy", "摘要"}, [](const LedgerRow &r) { return QVariant(r.summary); }},
        moneyMember<LedgerRow>({"k_jf", "借方金额", ColumnKind::Money}, &LedgerRow::debit),
        moneyMember<LedgerRow>({"k_df", "贷方金额", ColumnKind::Money}, &LedgerRow::credit),
        // The balance after the row and its side, on every row as on ledger paper.
        {{"k_jdfx", "借贷方向"}, [](const LedgerRow &r) { return QVariant(r.balanceSide); }},
        moneyMember<LedgerRow>({"k_ye", "余额", ColumnKind::Money}, &LedgerRow::runningBalance),
        {{"k_dfkm", "对方科目"}, [](const LedgerRow &r) { return QVariant(r.counterAccount); }},
        {{"k_wbjf", "外币借方", ColumnKind::Money}, [](const LedgerRow &r) { return moneyValue(r.foreignDebit); }},
        {{"k_wbdf", "外币贷方", ColumnKind::Money}, [](const LedgerRow &r) { return moneyValue(r.foreignCredit); }},
        {{"k_wbye", "外币余额", ColumnKind::Money},
         [](const LedgerRow &r) { return moneyValue(r.runningForeignBalance); }},
        {{"k_flag", ""}, [](const LedgerRow &r) { return QVariant(r.kind); }},
    };
    return makeRowTable(layout, rows);
}

// Makes a grid column from UTF-8 field and caption literals. The default width of 0 is passed
// through unchanged.
GridColumn column(const char *field, const char *caption, GridFormat format = GridFormat::Text, int width = 0)
{
    GridColumn c(QString::fromUtf8(field), QString::fromUtf8(caption), format);
    c.width = width;
    return c;
}

// Puts a row count, captioned "行数：", in this column's footer.
GridColumn counted(GridColumn c)
{
    c.footer = FooterKind::Count;
    c.footerText = QStringLiteral("行数：");
    return c;
}

// The field stays in the grid, readable by name through grid()->value, but is not shown.
GridColumn hidden(GridColumn c)
{
    c.hidden = true;
    return c;
}

// Journal, and any value that is not General or Detail, falls through to the journal's object
// name. These names match the functions registered at the end of the file.
QString windowName(LedgerWindow::Book book)
{
    switch (book) {
    case LedgerWindow::Book::General:
        return QStringLiteral("TF_Zzcx");
    case LedgerWindow::Book::Detail:
        return QStringLiteral("TF_Mxzcx");
    case LedgerWindow::Book::Journal:
        break;
    }
    return QStringLiteral("TF_Rjzcx");
}

// Same fallback as windowName: anything that is not General or Detail gets the journal's title.
QString windowTitleOf(LedgerWindow::Book book)
{
    switch (book) {
    case LedgerWindow::Book::General:
        return QStringLiteral("总帐查询");
    case LedgerWindow::Book::Detail:
        return QStringLiteral("明细帐查询");
    case LedgerWindow::Book::Journal:
        break;
    }
    return QStringLiteral("日记帐查询");
}

} // namespace

// Only year and month criteria are used. The general ledger gets no "查看凭证" button, so its rows
// cannot be opened by double click either, because the frame connects rowActivated only with that
// flag.
LedgerWindow::LedgerWindow(const AppContext &ctx, Book book, QWidget *parent)
    : QueryWindow(ctx, windowName(book), windowTitleOf(book), YearMonth,
                  (book == Book::General ? 0 : ViewVoucher) | Print | PrintVouchers | Export, parent),
      m_book(book)
{
    // The frame's export uses m_exportName in place of the window title whenever it is not empty.
    m_exportName = book == Book::General ? QStringLiteral("总帐")
                   : book == Book::Detail ? QStringLiteral("明细帐")
                                          : QStringLiteral("日记帐");
    // The empty month asks for the whole year.
    m_monthBox = findChild<QComboBox *>(QStringLiteral("comYue"));
    m_monthBox->insertItem(0, QString(), 0);

    m_accounts = new QComboBox(this);
    m_accounts->setObjectName(QStringLiteral("comKm"));
    m_accounts->setMinimumWidth(220);
    m_accounts->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The account choice joins the criteria strip, before "查询(F2)".
    auto *strip = static_cast<QHBoxLayout *>(layout()->itemAt(1)->layout());
    int at = strip->indexOf(findChild<QPushButton *>(QStringLiteral("btnSearch2")));
    strip->insertSpacing(at++, 12);
    strip->insertWidget(at++, new QLabel(book == Book::Journal ? QStringLiteral("日记帐科目：")
                                                               : QStringLiteral("会计科目："),
                                         this));
    strip->insertWidget(at++, m_accounts);
    // m_all stays null in the journal, which is why every use checks it first.
    if (book != Book::Journal) {
        m_all = new QCheckBox(QStringLiteral("查询所有科目"), this);
        m_all->setObjectName(QStringLiteral("chkAll"));
        strip->insertWidget(at++, m_all);
        // Toggling either way reruns the query.
        connect(m_all, &QCheckBox::toggled, this, &LedgerWindow::runQuery);
    }
    // activated fires only on a user's choice, not on setCurrentIndex. Unchecking the checkbox
    // already reruns the query through toggled, so the else branch keeps the query from running
    // twice.
    connect(m_accounts, &QComboBox::activated, this, [this] {
        if (m_all && m_all->isChecked())
            m_all->setChecked(false); // runs the query
        else
            runQuery();
    });

    QList<GridColumn> columns;
    if (book == Book::Journal) {
        // In the journal, the count sits under the date column and the account code is kept but
        // hidden.
        columns = {counted(column("k_rq", "发生日期", GridFormat::Date, 90)),
                   column("k_pzzh", "凭证字号", GridFormat::Text, 80),
                   column("k_zy", "摘要", GridFormat::Text, 200),
                   column("k_jf", "借方金额", GridFormat::Money, 110),
                   column("k_df", "贷方金额", GridFormat::Money, 110),
                   column("k_jdfx", "借贷方向", GridFormat::Text, 64),
                   column("k_ye", "余额", GridFormat::Money, 110),
                   column("k_dfkm", "对方科目", GridFormat::Text, 80),
                   hidden(column("k_kmdh", "科目编号"))};
    } else {
        columns = {counted(column("k_kmdh", "科目编号", GridFormat::Text, 70)),
                   column("k_km", "科目名称", GridFormat::Text, 100),
                   column("k_rq", "发生日期", GridFormat::Date, 96),
                   column("k_pzzh", "凭证字号", GridFormat::Text, 80),
                   column("k_zy", "摘要", GridFormat::Text, 150),
                   column("k_jf", "借方金额", GridFormat::Money, 100),
                   column("k_df", "贷方金额", GridFormat::Money, 100),
                   column("k_jdfx", "借贷方向", GridFormat::Text, 60),
                   column("k_ye", "余额", GridFormat::Money, 100)};
        // Only the detail ledger shows the counter-account column.
        if (book == Book::Detail)
            columns << column("k_dfkm", "对方科目", GridFormat::Text, 70);
    }
    // Detail and journal carry hidden foreign-currency columns; the general ledger has none.
    if (book != Book::General)
        columns << hidden(column("k_wbjf", "外币借方", GridFormat::Money))
                << hidden(column("k_wbdf", "外币贷方", GridFormat::Money))
                << hidden(column("k_wbye", "外币余额", GridFormat::Money));
    // The row kind travels with every row but is never shown.
    columns << GridColumn::hiddenField(QStringLiteral("k_flag"));
    // Because columns are set here, the frame's runQuery never builds its own from the rows.
    grid()->setColumns(columns);
    resize(980, 580);

    // The ledgers print with their own templates, and "连续打印" runs over the accounts.
    for (const char *name : {"btn_Prin", "btn_Lxdy"}) {
        auto *b = findChild<QPushButton *>(QString::fromLatin1(name));
        disconnect(b, &QPushButton::clicked, nullptr, nullptr);
    }
    connect(findChild<QPushButton *>(QStringLiteral("btn_Prin")), &QPushButton::clicked, this,
            &LedgerWindow::printLedger);
    connect(findChild<QPushButton *>(QStringLiteral("btn_Lxdy")), &QPushButton::clicked, this,
            &LedgerWindow::printEveryAccount);
}

// Out-of-range values are clamped: -3 selects index 0 (the whole year) and 15 selects December.
// Because of the blank entry, the index equals the month.
void LedgerWindow::setMonth(int month) { m_monthBox->setCurrentIndex(qBound(0, month, 12)); }

// While m_printingAll is set, only QDialog's handling runs, skipping the resets and the frame's
// query below.
void LedgerWindow::showEvent(QShowEvent *event)
{
    if (m_printingAll)
        return QDialog::showEvent(event);
    // Each showing starts on a single account.
    if (m_all)
        m_all->setChecked(false);
    // Cleared so the empty-journal message can appear again after the window is reopened.
    m_refusedYear.clear();
    QueryWindow::showEvent(event); // working year and month, then the query
    // On the first showing, the frame has just queried the working month, say month 5. General and
    // journal then switch to index 0 and query the whole year, so the query runs twice. Detail
    // stays on month 5.
    if (m_firstShow && m_book != Book::Detail) {
        // The general ledger and the journal open on the whole year.
        setMonth(0);
        runQuery();
    }
    m_firstShow = false;
}

// The journal's account list depends on the year only; the month is ignored.
QList<LedgerAccount> LedgerWindow::accountsOf(const LedgerPeriod &period)
{
    switch (m_book) {
    case Book::General:
        return ledgers::generalLedgerAccounts(context().db(), period);
    case Book::Detail:
        return ledgers::detailLedgerAccounts(context().db(), period);
    case Book::Journal:
        break;
    }
    return ledgers::journalAccounts(context().db(), period.year);
}

// An empty account code asks for the rows of all accounts.
QList<LedgerRow> LedgerWindow::rowsOf(const LedgerPeriod &period, const QString &account)
{
    switch (m_book) {
    case Book::General:
        return ledgers::generalLedger(context().db(), period, account);
    case Book::Detail:
        return ledgers::detailLedger(context().db(), period, account);
    case Book::Journal:
        break;
    }
    return ledgers::journal(context().db(), period, account);
}

// Month 3 becomes "03"; month 0 becomes an empty string, meaning the whole year. The year is its
// decimal text.
RowTable LedgerWindow::query(const QueryCriteria &c)
{
    m_period = LedgerPeriod{QString::number(c.year),
                            c.month > 0 ? QStringLiteral("%1").arg(c.month, 2, 10, QLatin1Char('0')) : QString()};
    // The account list of the period, keeping the chosen account when it is still there.
    const QString chosen = m_accounts->currentData().toString();
    const QList<LedgerAccount> accounts = accountsOf(m_period);
    m_accounts->clear();
    for (const LedgerAccount &a : accounts)
        m_accounts->addItem(a.label, a.code);
    const int at = m_accounts->findData(chosen);
    m_accounts->setCurrentIndex(at >= 0 ? at : 0);
    m_ledgerRows.clear();
    // With no accounts, no rows are fetched. Only the journal shows a message, and only when the
    // year differs from m_refusedYear, so repeated queries within the same year stay quiet.
    if (accounts.isEmpty()) {
        // The journal's list is the year's cash and bank accounts: say so once per year.
        if (m_book == Book::Journal && m_refusedYear != m_period.year)
            messages::info(this, ledgers::checkJournal(accounts, m_period.year).message);
        m_refusedYear = m_period.year;
    } else {
        // Cleared once accounts exist, so a later empty result in the same year reports again.
        m_refusedYear.clear();
        const bool all = m_all && m_all->isChecked();
        m_ledgerRows = rowsOf(m_period, all ? QString() : m_accounts->currentData().toString());
    }
    // Built even from an empty list, so the grid empties too.
    return ledgerTable(m_ledgerRows);
}

// Report template name per book, the journal taking the fallback.
QString LedgerWindow::reportTemplate() const
{
    switch (m_book) {
    case Book::General:
        return QStringLiteral("zz.fr3");
    case Book::Detail:
        return QStringLiteral("mxz.fr3");
    case Book::Journal:
        break;
    }
    return QStringLiteral("rjz.fr3");
}

// Ledger rows have no k_lsh field, so the frame's lookup does not apply. A LedgerRow carrying only
// the date and voucher text is handed to ledgers::voucherOf. Rows for which it yields nothing open
// no voucher.
std::optional<VoucherRef> LedgerWindow::voucherOf(int row) const
{
    LedgerRow r;
    r.date = grid()->value(row, QStringLiteral("k_rq")).toString();
    r.voucherText = grid()->value(row, QStringLiteral("k_pzzh")).toString();
    const std::optional<ledgers::VoucherRef> v = ledgers::voucherOf(r);
    if (!v)
        return std::nullopt;
    return VoucherRef{v->date, v->serial};
}

// Empty while all accounts are queried; otherwise the shown "code-name" entry of the account list.
QString LedgerWindow::accountLabel() const
{
    if (m_all && m_all->isChecked())
        return QString();
    return m_accounts->currentText();
}

// Reads m_ledgerRows and m_period from the last query, so it must follow runQuery. The unit name
// comes from the session.
Outcome LedgerWindow::prepare(report::Report &report)
{
    const QString unit = context().session().unitName;
    const QString label = accountLabel();
    return m_book == Book::General  ? report::prepareGeneralLedgerPrint(report, m_ledgerRows, m_period, label, unit)
           : m_book == Book::Detail ? report::prepareDetailLedgerPrint(report, m_ledgerRows, m_period, label, unit)
                                    : report::prepareJournalPrint(report, m_ledgerRows, m_period, label, unit);
}

// Returns false only when preparing or direct printing fails, and reports the message first. An
// account with no rows counts as success, so the print-all loop simply moves past it. With direct
// false, the report opens in a preview instead of going to the printer.
bool LedgerWindow::printOne(bool direct)
{
    if (m_ledgerRows.isEmpty())
        return true;
    report::Report report;
    const Outcome prepared = prepare(report);
    if (!prepared) {
        messages::info(this, prepared.message);
        return false;
    }
    if (!direct) {
        showReport(this, report);
        return true;
    }
    const Outcome printed = printReportDirect(report);
    if (!printed)
        messages::info(this, printed.message);
    return printed.ok;
}

void LedgerWindow::printLedger()
{
    // Checks the grid's rows; printOne then also checks m_ledgerRows.
    if (grid()->rowCount() == 0)
        return;
    printOne(false);
}

void LedgerWindow::printEveryAccount()
{
    if (m_accounts->count() == 0)
        return;
    const QString question =
        m_book == Book::General
            ? QStringLiteral("您的操作将打印当前时间段内所有科目的总账，确认打印吗？")
        : m_book == Book::Detail ? QStringLiteral("您的操作将打印当前时间段内所有科目的明细帐，确认打印吗？")
                                 : QStringLiteral("您的操作将打印当前时间段内所有科目的日记帐，确认打印吗？");
    // The first question confirms the run. The second chooses the target: "yes" sends to the
    // printer, "no" writes a PDF.
    if (!messages::ask(this, question))
        return;
    if (!messages::ask(this, QStringLiteral("直接送打印机请选“是”；保存为一个 PDF 文件请选“否”。"))) {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("另存为PDF"),
                                                          windowTitle() + QStringLiteral(".pdf"),
                                                          QStringLiteral("PDF 文件 (*.pdf)"));
        // A cancelled save dialog returns an empty path and nothing is printed.
        if (path.isEmpty())
            return;
        if (const Outcome o = printEveryAccountToPdf(path); !o)
            messages::info(this, o.message);
        return;
    }
    // Each account's own ledger, first to last.
    m_printingAll = true;
    if (m_all) {
        // The blocker stops toggled from running a query over all accounts. Each account must be
        // queried on its own.
        const QSignalBlocker quiet(m_all);
        m_all->setChecked(false);
    }
    for (int i = 0; i < m_accounts->count(); ++i) {
        // setCurrentIndex does not emit activated, so only the explicit runQuery refills
        // m_ledgerRows for this account. Afterwards the list is left on the last account printed.
        m_accounts->setCurrentIndex(i);
        runQuery();
        // Stops at the first failure; printOne has already shown its message.
        if (!printOne(true))
            break;
    }
    m_printingAll = false;
}

Outcome LedgerWindow::printEveryAccountToPdf(const QString &path)
{
    if (m_accounts->count() == 0)
        return Outcome::refuse(QStringLiteral("没有可打印的帐簿记录。"));
    {
        // Opening WriteOnly creates or truncates the file. This checks the path before any query
        // runs, and the scope closes the file before QPdfWriter opens it.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            return Outcome::refuse(
                QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), probe.errorString()));
    }
    m_printingAll = true;
    if (m_all) {
        const QSignalBlocker quiet(m_all);
        m_all->setChecked(false);
    }
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setTitle(windowTitle());
    // At 600 dpi this gives 600 / 25.4 ≈ 23.62 dots per millimetre, which renderPage uses to place
    // the report's millimetre positions.
    const double dotsPerMm = writer.resolution() / 25.4;
    QPainter painter;
    Outcome result = Outcome::success();
    bool first = true;
    // Stops the walk as soon as any step fails.
    for (int i = 0; i < m_accounts->count() && result.ok; ++i) {
        m_accounts->setCurrentIndex(i);
        runQuery();
        // Accounts without rows add no pages.
        if (m_ledgerRows.isEmpty())
            continue;
        report::Report report;
        result = prepare(report);
        if (!result)
            break;
        const int pages = report.pageCount();
        const report::PageSetup &p = report.pageSetup();
        // The page setup is in millimetres. A 297 × 210 setup becomes a 210 × 297 portrait page
        // size with landscape orientation and no margins. The layout is set again for each
        // account's report.
        const bool landscape = p.width > p.height;
        const QSizeF portrait = landscape ? QSizeF(p.height, p.width) : QSizeF(p.width, p.height);
        const QPageLayout layout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                 landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                 QPageLayout::Millimeter);
        writer.setPageLayout(layout);
        for (int page = 0; page < pages; ++page) {
            // The painter starts on the first page actually printed, so the writer already holds
            // that report's layout. Later pages each begin with newPage.
            if (first) {
                if (!painter.begin(&writer)) {
                    result = Outcome::refuse(
                        QStringLiteral("无法写入文件“%1”。").arg(QDir::toNativeSeparators(path)));
                    break;
                }
                first = false;
            } else {
                writer.newPage();
            }
            report.renderPage(painter, page, dotsPerMm);
        }
    }
    // Ending the painter finishes the file. The flag is then cleared on every path past the point
    // where it was set.
    if (painter.isActive())
        painter.end();
    m_printingAll = false;
    // If first is still true, no page was written because no account had rows.
    if (result.ok && first)
        return Outcome::refuse(QStringLiteral("没有可打印的帐簿记录。"));
    return result;
}

namespace {
// Each function keeps one window in a static QPointer, which becomes null if that window is
// destroyed. The window runs modally through exec, and every call returns an empty FunctionResult.
QV_REGISTER_FUNCTION("TF_Zzcx", [](const AppContext &ctx, QWidget *parent) {
    static QPointer<TF_Zzcx> window;
    keptWindow(window, ctx, parent)->exec();
    return functions::FunctionResult();
});
// Same as above, for the detail ledger.
QV_REGISTER_FUNCTION("TF_Mxzcx", [](const AppContext &ctx, QWidget *parent) {
    static QPointer<TF_Mxzcx> window;
    keptWindow(window, ctx, parent)->exec();
    return functions::FunctionResult();
});
// Same as above, for the journal.
QV_REGISTER_FUNCTION("TF_Rjzcx", [](const AppContext &ctx, QWidget *parent) {
    static QPointer<TF_Rjzcx> window;
    keptWindow(window, ctx, parent)->exec();
    return functions::FunctionResult();
});
} // namespace

} // namespace qv::ui
