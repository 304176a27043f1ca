/*
 * Provides a modal dialog frame for query windows. It holds a tool row of optional buttons, a
 * criteria strip chosen by flags (date range, year and month, search text) and a DataGrid.
 * Subclasses supply query(), which runQuery calls with criteria(); the returned rows are kept in
 * m_rows for printing and handed to the grid. Subclasses may also override voucherOf and
 * reportTemplate. Database errors raised while querying, opening vouchers or printing are caught
 * by guarded and shown as error messages. The first showing fills the criteria from the session's
 * working date, and every showing runs the query.
 */
#include "books/QueryWindow.h"

#include "db/DbError.h"
#include "widgets/DataGrid.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"
#include "widgets/ReportPreview.h"

#include "DataSet.h"
#include "PrintJobsVouchers.h"
#include "Report.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// Only DbError is caught and shown; any other exception propagates to the caller.
template <typename F>
void guarded(QWidget *parent, F &&action)
{
    try {
        action();
    } catch (const DbError &e) {
        messages::error(parent, e.message());
    }
}

QPushButton *toolButton(QWidget *parent, QHBoxLayout *row, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Not auto-default, so Enter, for example in the search field, does not press it as the
    // dialog's default button.
    b->setAutoDefault(false);
    b->setMinimumWidth(84);
    row->addWidget(b);
    return b;
}

} // namespace

QueryWindow::QueryWindow(const AppContext &ctx, const QString &objectName, const QString &title, int criteria,
                         int buttons, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_criteria(criteria), m_grid(new DataGrid(this))
{
    setObjectName(objectName);
    setWindowTitle(title);
    setModal(true);

    auto *tools = new QHBoxLayout;
    tools->setSpacing(4);
    struct ButtonDef {
        int flag;
        const char *name;
        const char *caption;
        void (QueryWindow::*slot)();
    };
    // Maps each button flag to an object name, caption and slot. A button whose flag is absent is
    // never created, so findChild on its name returns null.
    const ButtonDef defs[] = {
        {ViewVoucher, "btn_ChaKan", "查看凭证", &QueryWindow::btnViewVoucherClick},
        {Print, "btn_Prin", "打印", &QueryWindow::btnPrintClick},
        {PrintVouchers, "btn_Lxdy", "连续打印", &QueryWindow::btnPrintVouchersClick},
        {Export, "btn_Export", "导出", &QueryWindow::btnExportClick},
    };
    for (const ButtonDef &d : defs)
        if (buttons & d.flag)
            connect(toolButton(this, tools, QString::fromLatin1(d.name), QString::fromUtf8(d.caption)),
                    &QPushButton::clicked, this, d.slot);
    // The exit button is always present and closes the dialog through reject.
    QPushButton *exit = toolButton(this, tools, QStringLiteral("btn_Exit"), QStringLiteral("退出(Esc)"));
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    tools->addStretch();

    auto *strip = new QHBoxLayout;
    strip->setSpacing(6);
    if (criteria & DateRange) {
        m_from = new QDateEdit(this);
        m_to = new QDateEdit(this);
        m_from->setObjectName(QStringLiteral("tdate1"));
        m_to->setObjectName(QStringLiteral("tdate2"));
        for (QDateEdit *d : {m_from, m_to}) {
            d->setDisplayFormat(kDateFormat);
            d->setCalendarPopup(true);
        }
        auto *menuButton = new QPushButton(QStringLiteral("…"), this);
        menuButton->setObjectName(QStringLiteral("btnMenu"));
        menuButton->setFlat(true);
        menuButton->setAutoDefault(false);
        menuButton->setFixedWidth(24);
        m_dateMenu = new QMenu(this);
        m_dateMenu->setObjectName(QStringLiteral("PopupMenu_Date"));
        for (DateShortcut s : dateshortcuts::all()) {
            QAction *a = m_dateMenu->addAction(dateshortcuts::text(s));
            connect(a, &QAction::triggered, this, [this, s] { applyShortcut(s); });
            if (s == DateShortcut::DayBeforeYesterday || s == DateShortcut::LastMonth)
                m_dateMenu->addSeparator();
        }
        // The menu drops from the button's left edge, a little below its top.
        connect(menuButton, &QPushButton::clicked, this,
                [this, menuButton] { m_dateMenu->popup(menuButton->mapToGlobal(QPoint(0, 26))); });
        strip->addWidget(new QLabel(QStringLiteral("查询日期："), this));
        strip->addWidget(m_from);
        strip->addWidget(new QLabel(QStringLiteral("至"), this));
        strip->addWidget(m_to);
        strip->addWidget(menuButton);
    }
    if (criteria & YearMonth) {
        m_year = new QSpinBox(this);
        m_year->setObjectName(QStringLiteral("tNian"));
        // Years outside 2000..2099 cannot be entered.
        m_year->setRange(2000, 2099);
        m_month = new QComboBox(this);
        m_month->setObjectName(QStringLiteral("comYue"));
        // Items "01".."12" carry data 1..12; criteria() reads the data, not the text.
        for (int m = 1; m <= 12; ++m)
            m_month->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')), m);
        strip->addWidget(new QLabel(QStringLiteral("年度："), this));
        strip->addWidget(m_year);
        strip->addWidget(new QLabel(QStringLiteral("月份："), this));
        strip->addWidget(m_month);
    }
    if (criteria & Search) {
        m_search = new QLineEdit(this);
        m_search->setObjectName(QStringLiteral("tKey"));
        m_search->setPlaceholderText(QStringLiteral("回车键开始查询"));
        m_search->setMaxLength(64);
        connect(m_search, &QLineEdit::returnPressed, this, &QueryWindow::runQuery);
        m_searchLabel = new QLabel(QStringLiteral("查询内容："), this);
        m_searchLabel->setObjectName(QStringLiteral("lblKey"));
        m_searchLabel->setBuddy(m_search);
        strip->addWidget(m_searchLabel);
        // The search field takes the spare width. Without a search field, a stretch is added after
        // the search button instead.
        strip->addWidget(m_search, 1);
    }
    auto *search = new QPushButton(QStringLiteral("查询(F2)"), this);
    search->setObjectName(QStringLiteral("btnSearch2"));
    search->setAutoDefault(false);
    connect(search, &QPushButton::clicked, this, &QueryWindow::runQuery);
    strip->addWidget(search);
    if (!(criteria & Search))
        strip->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(tools);
    layout->addLayout(strip);
    layout->addWidget(m_grid, 1);
    resize(900, 560);

    // Activating a row opens its voucher only when "查看凭证" exists.
    if (buttons & ViewVoucher)
        connect(m_grid, &DataGrid::rowActivated, this, &QueryWindow::btnViewVoucherClick);
    // F2 and Esc press the search and exit buttons, found by object name.
    KeyFilter::install(this, {{Qt::Key_F2, search->objectName()}, {Qt::Key_Escape, exit->objectName()}});
}

void QueryWindow::setSearchCaption(const QString &caption)
{
    if (m_searchLabel)
        m_searchLabel->setText(caption);
}

// Fields whose controls were not created keep their QueryCriteria defaults. The search text is
// trimmed.
QueryCriteria QueryWindow::criteria() const
{
    QueryCriteria c;
    if (m_from) {
        c.from = m_from->date();
        c.to = m_to->date();
    }
    if (m_year) {
        c.year = m_year->value();
        c.month = m_month->currentData().toInt();
    }
    if (m_search)
        c.search = m_search->text().trimmed();
    return c;
}

void QueryWindow::setDateRange(const QDate &from, const QDate &to)
{
    if (!m_from)
        return;
    m_from->setDate(from);
    m_to->setDate(to);
}

// The range is computed from the session's working date and today, and the query reruns at once.
void QueryWindow::applyShortcut(DateShortcut shortcut)
{
    const QDate work = QDate::fromString(m_ctx.session().workDate, kDateFormat);
    const qv::DateRange r = dateshortcuts::range(shortcut, work, QDate::currentDate());
    setDateRange(r.from, r.to);
    runQuery();
}

// Base handling runs first. An invalid working date leaves the criteria untouched.
void QueryWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shownOnce) {
        // The first showing starts on the working month.
        m_shownOnce = true;
        const QDate work = QDate::fromString(m_ctx.session().workDate, kDateFormat);
        if (work.isValid()) {
            const qv::DateRange month = dateshortcuts::range(DateShortcut::ThisMonth, work, QDate::currentDate());
            setDateRange(month.from, month.to);
            if (m_year) {
                m_year->setValue(work.year());
                // The month is selected by its data, so a subclass that inserts entries into the
                // combo still gets the right month.
                m_month->setCurrentIndex(m_month->findData(work.month()));
            }
        }
    }
    // Runs on every showing, not only the first.
    runQuery();
    if (m_search)
        m_search->setFocus(Qt::OtherFocusReason);
}

void QueryWindow::runQuery()
{
    // The last rows go first: a year of new rows then reuses their memory instead of asking
    // the system for as much again while both are held.
    m_rows = RowTable();
    // The grid lets go of its rows as well, so neither copy is kept while the new query runs.
    m_grid->releaseRows();
    guarded(this, [this] {
        m_rows = query(criteria());
        // For example, columns [flag with empty caption, Money amount] give a hidden flag and an
        // amount with Sum. The loop below then replaces that Sum with Count, because the amount is
        // the first shown column.
        if (m_grid->columns().isEmpty()) {
            // Without columns of the subclass: the rows' own, the count under the first
            // shown column and the sums under the amounts.
            QList<GridColumn> columns;
            for (const RowColumn &c : m_rows.columns()) {
                GridColumn g(c.field, c.caption);
                // Rate is shown with four decimals, as Money4.
                g.format = c.kind == ColumnKind::Money   ? GridFormat::Money
                           : c.kind == ColumnKind::Rate  ? GridFormat::Money4
                           : c.kind == ColumnKind::Integer ? GridFormat::Integer
                           : c.kind == ColumnKind::Date  ? GridFormat::Date
                                                         : GridFormat::Text;
                g.hidden = c.caption.isEmpty();
                if (c.kind == ColumnKind::Money)
                    g.footer = FooterKind::Sum;
                columns << g;
            }
            for (GridColumn &g : columns)
                if (!g.hidden) {
                    g.footer = FooterKind::Count;
                    break;
                }
            m_grid->setColumns(columns);
        }
        m_grid->setRows(m_rows);
    });
}

std::optional<VoucherRef> QueryWindow::voucherOf(int row) const
{
    const QStringList fields = m_grid->fields();
    // Both fields must exist in the grid; otherwise no row maps to a voucher.
    if (!fields.contains(QStringLiteral("k_rq")) || !fields.contains(QStringLiteral("k_lsh")))
        return std::nullopt;
    const QString date = m_grid->value(row, QStringLiteral("k_rq")).toString();
    const int serial = m_grid->value(row, QStringLiteral("k_lsh")).toInt();
    // An empty date or a serial of 0 or below means the row has no voucher.
    if (date.isEmpty() || serial <= 0)
        return std::nullopt;
    return VoucherRef{date, serial};
}

// Each voucher appears once, in the order of its first row.
QList<VoucherRef> QueryWindow::vouchersOfRows() const
{
    QList<VoucherRef> out;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        if (const std::optional<VoucherRef> v = voucherOf(r); v && !out.contains(*v))
            out << *v;
    return out;
}

Outcome QueryWindow::prepareVoucher(report::Report &report, const VoucherRef &voucher)
{
    return report::prepareVoucherPrint(report, m_ctx.db(), m_ctx.session(), voucher.date, voucher.serial);
}

void QueryWindow::openVoucher(const VoucherRef &voucher)
{
    guarded(this, [&] {
        report::Report report;
        const Outcome prepared = prepareVoucher(report, voucher);
        if (!prepared) {
            messages::info(this, prepared.message);
            return;
        }
        showReport(this, report);
    });
}

void QueryWindow::btnViewVoucherClick()
{
    // Needs both rows and a current row.
    if (m_grid->rowCount() == 0 || m_grid->currentRow() < 0)
        return;
    if (const std::optional<VoucherRef> v = voucherOf(m_grid->currentRow()))
        openVoucher(*v);
}

void QueryWindow::prepareReport(report::Report &report)
{
    report.setTitle(windowTitle());
    // The rows of the last query feed the report as the dataset "frxDBDataset1", with the unit
    // name in the variable "comName".
    report.setDataSet(QStringLiteral("frxDBDataset1"), report::DataSet::fromRows(m_rows));
    report.setVariable(QStringLiteral("comName"), m_ctx.session().unitName);
}

void QueryWindow::btnPrintClick()
{
    if (m_grid->rowCount() == 0)
        return;
    guarded(this, [this] {
        report::Report report;
        prepareReport(report);
        QList<report::ListColumn> columns;
        // Only shown columns are printed. An empty caption falls back to the field name, and money
        // columns are right-aligned with two or four decimals.
        for (const GridColumn &c : m_grid->columns()) {
            if (c.hidden)
                continue;
            report::ListColumn l(c.field, c.caption.isEmpty() ? c.field : c.caption);
            if (c.isMoney()) {
                l.format = c.format == GridFormat::Money4 ? QStringLiteral("#,##0.0000") : QStringLiteral("#,##0.00");
                l.align = Qt::AlignRight;
            }
            columns << l;
        }
        // The template name goes together with a generic list layout built from those columns.
        report.loadTemplate(reportTemplate(), report::Report::genericListXml(windowTitle(), columns));
        showReport(this, report); // a broken template is reported by the preview
    });
}

void QueryWindow::btnPrintVouchersClick()
{
    // The vouchers go straight to the printer without a preview. The run stops at the first
    // voucher that fails to prepare or print.
    const QList<VoucherRef> vouchers = vouchersOfRows();
    if (vouchers.isEmpty())
        return;
    guarded(this, [&] {
        for (const VoucherRef &v : vouchers) {
            report::Report report;
            const Outcome prepared = prepareVoucher(report, v);
            if (!prepared) {
                messages::info(this, prepared.message);
                return;
            }
            const Outcome printed = printReportDirect(report);
            if (!printed) {
                messages::info(this, printed.message);
                return;
            }
        }
    });
}

void QueryWindow::btnExportClick()
{
    if (m_grid->rowCount() == 0)
        return;
    // Exports under m_exportName when set, else under the window title.
    exportGridWithDialog(this, *m_grid, m_exportName.isEmpty() ? windowTitle() : m_exportName);
}

} // namespace qv::ui
