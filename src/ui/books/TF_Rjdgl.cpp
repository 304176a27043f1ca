/*
 * Dialog that computes and shows one day's sheet lines. On every showing it moves the date editor
 * to the session's working date when that parses, then computes at once. btnSearch2Click calls
 * dailysheet::compute for the chosen day, keeps the returned lines and the day text, and fills the
 * grid from them. Printing and exporting work from those kept results, so they follow the last
 * successful computation, not the date now in the editor. F2 and Esc are routed to the search and
 * exit buttons by object name.
 */
#include "books/TF_Rjdgl.h"

#include "db/DbError.h"
#include "shell/FunctionRegistry.h"
#include "widgets/DataGrid.h"
#include "widgets/KeptWindow.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"
#include "widgets/ReportPreview.h"

#include "PrintJobsBooks.h"
#include "Report.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// One format for the editor's display, for parsing workDate and for the day text given to compute,
// so all three read the same way.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// autoDefault is off so that Enter in the date editor does not press a toolbar button.
QPushButton *toolButton(QWidget *parent, QHBoxLayout *row, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setMinimumWidth(84);
    row->addWidget(b);
    return b;
}

// Money column with a fixed width of 110.
GridColumn amount(const char *field, const char *caption)
{
    GridColumn c(QString::fromLatin1(field), QString::fromUtf8(caption), GridFormat::Money);
    c.width = 110;
    return c;
}

} // namespace

TF_Rjdgl::TF_Rjdgl(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_day(new QDateEdit(this)), m_grid(new DataGrid(this))
{
    setObjectName(QStringLiteral("TF_Rjdgl"));
    setWindowTitle(QStringLiteral("日结单管理"));
    setModal(true);

    auto *tools = new QHBoxLayout;
    tools->setSpacing(4);
    QPushButton *print = toolButton(this, tools, QStringLiteral("btn_Prin"), QStringLiteral("打印"));
    QPushButton *exportButton = toolButton(this, tools, QStringLiteral("btn_Export"), QStringLiteral("导出"));
    QPushButton *exit = toolButton(this, tools, QStringLiteral("btn_Exit"), QStringLiteral("退出(Esc)"));
    tools->addStretch();

    m_day->setObjectName(QStringLiteral("tdate1"));
    m_day->setDisplayFormat(kDateFormat);
    m_day->setCalendarPopup(true);
    auto *strip = new QHBoxLayout;
    strip->addWidget(new QLabel(QStringLiteral("查询日期："), this));
    strip->addWidget(m_day);
    auto *search = new QPushButton(QStringLiteral("查询(F2)"), this);
    search->setObjectName(QStringLiteral("btnSearch2"));
    search->setAutoDefault(false);
    strip->addWidget(search);
    strip->addStretch();

    GridColumn day(QStringLiteral("k_rq"), QStringLiteral("日期"), GridFormat::Date, FooterKind::Count);
    day.width = 96;
    GridColumn account(QStringLiteral("k_hjkm"), QStringLiteral("合计科目"));
    account.width = 160;
    GridColumn note(QStringLiteral("k_note"), QStringLiteral("备注"));
    note.width = 180;
    m_grid->setColumns({day, account, amount("k_zrjc", "昨日结存"), amount("k_brgs", "本日共收"),
                        amount("k_brgf", "本日共付"), amount("k_brjc", "本日结存"), note});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(tools);
    layout->addLayout(strip);
    layout->addWidget(m_grid, 1);
    resize(900, 360);

    connect(search, &QPushButton::clicked, this, &TF_Rjdgl::btnSearch2Click);
    connect(print, &QPushButton::clicked, this, &TF_Rjdgl::btnPrinClick);
    connect(exportButton, &QPushButton::clicked, this, &TF_Rjdgl::btnExportClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // The filter finds the buttons by object name, so the names set above must stay in step with
    // it.
    KeyFilter::install(this, {{Qt::Key_F2, search->objectName()}, {Qt::Key_Escape, exit->objectName()}});
}

void TF_Rjdgl::setDay(const QDate &day) { m_day->setDate(day); }

void TF_Rjdgl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A workDate that does not parse leaves the editor on whatever date it already held.
    const QDate work = QDate::fromString(m_ctx.session().workDate, kDateFormat);
    if (work.isValid())
        m_day->setDate(work);
    // Runs on every showing, not only the first, so reopening the window always recomputes.
    btnSearch2Click();
}

void TF_Rjdgl::btnSearch2Click()
{
    const QString day = m_day->date().toString(kDateFormat);
    // If compute throws, the message is shown and the function returns before anything is
    // assigned, so m_lines, m_shownDay and the grid keep the previous results.
    try {
        m_lines = dailysheet::compute(m_ctx.db(), m_ctx.session().codeLevels(), day, m_ctx.session().operatorName);
    } catch (const DbError &e) {
        messages::error(this, e.message());
        return;
    }
    // Set only after a successful compute, so the printed day always matches the lines held in
    // m_lines.
    m_shownDay = day;
    QList<QVariantList> rows;
    // Each row's values must follow the same order as the field names passed to setRows below.
    for (const DailySheetLine &l : m_lines)
        rows << QVariantList{l.date, l.accountLabel, QVariant::fromValue(l.carriedIn), QVariant::fromValue(l.received),
                             QVariant::fromValue(l.paid), QVariant::fromValue(l.carriedOut), l.note};
    m_grid->setRows({QStringLiteral("k_rq"), QStringLiteral("k_hjkm"), QStringLiteral("k_zrjc"),
                     QStringLiteral("k_brgs"), QStringLiteral("k_brgf"), QStringLiteral("k_brjc"),
                     QStringLiteral("k_note")},
                    rows);
}

void TF_Rjdgl::btnPrinClick()
{
    // With an empty grid nothing happens and no message is shown.
    if (m_grid->rowCount() == 0)
        return;
    report::Report report;
    // Uses the stored lines and the day they were computed for, not the editor's current date.
    const Outcome prepared = report::prepareDailySheetPrint(report, m_lines, m_shownDay, m_ctx.session().unitName);
    // A failed preparation shows its message as information and opens no preview.
    if (!prepared) {
        messages::info(this, prepared.message);
        return;
    }
    showReport(this, report);
}

void TF_Rjdgl::btnExportClick()
{
    // Same empty-grid rule as printing.
    if (m_grid->rowCount() == 0)
        return;
    exportGridWithDialog(this, *m_grid, QStringLiteral("日结单"));
}

namespace {
QV_REGISTER_FUNCTION("TF_Rjdgl", [](const AppContext &ctx, QWidget *parent) {
    // One kept window for this function, reused across calls while it exists.
    static QPointer<TF_Rjdgl> window;
    keptWindow(window, ctx, parent)->exec();
    return functions::FunctionResult();
});
} // namespace

} // namespace qv::ui
