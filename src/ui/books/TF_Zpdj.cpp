/*
 * Query window over the cheque register, filtered by a date range, search text and an
 * outstanding-only checkbox. The constructor adds add, modify and delete buttons from a small
 * table and maps F3, F4 and Del to them by object name. The first showing sets the range from the
 * first of the current month to today and runs the query. Each query, lookup and delete builds a
 * fresh ChequeRegister from the session's work year and code levels. The add and modify dialogs
 * are kept in QPointer members and reused, and the list is queried again after an accepted dialog
 * and after every delete attempt.
 */
#include "books/TF_Zpdj.h"

#include "books/ChequeRegister.h"
#include "books/QueryStrip.h"
#include "books/TF_Zpdj_Modi.h"
#include "common/Dates.h"
#include "db/DbError.h"
#include "shell/FunctionRegistry.h"
#include "widgets/DataGrid.h"
#include "widgets/KeptWindow.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include "Report.h"

#include <QCheckBox>
#include <QPushButton>

namespace qv::ui {

TF_Zpdj::TF_Zpdj(const AppContext &ctx, QWidget *parent)
    : QueryWindow(ctx, QStringLiteral("TF_Zpdj"), QStringLiteral("支票登记"), DateRange | Search, Export | Print,
                  parent)
{
    QList<QWidget *> buttons;
    // The button names here must match the names given to KeyFilter below, or the shortcut keys do
    // nothing.
    const struct {
        const char *name;
        const char *caption;
        void (TF_Zpdj::*slot)();
    } defs[] = {{"btn_Add", "增加(F3)", &TF_Zpdj::btnAddClick},
                {"btn_Modi", "修改(F4)", &TF_Zpdj::btnModiClick},
                {"btn_Del", "删除(Del)", &TF_Zpdj::btnDelClick}};
    for (const auto &d : defs) {
        auto *b = new QPushButton(QString::fromUtf8(d.caption), this);
        b->setObjectName(QString::fromLatin1(d.name));
        b->setAutoDefault(false);
        b->setMinimumWidth(84);
        connect(b, &QPushButton::clicked, this, d.slot);
        buttons << b;
    }
    addToolButtons(this, buttons);
    m_outstanding = new QCheckBox(QStringLiteral("只看未报销"), this);
    m_outstanding->setObjectName(QStringLiteral("chkWbx"));
    m_outstanding->setToolTip(QStringLiteral("只列出还没有报销日期的支票，合计在表格下方"));
    // Toggling the box reruns the query straight away.
    connect(m_outstanding, &QCheckBox::toggled, this, &QueryWindow::runQuery);
    addCriteria(this, {m_outstanding});
    // Activating a row opens the modify dialog on the current row.
    connect(grid(), &DataGrid::rowActivated, this, &TF_Zpdj::btnModiClick);
    KeyFilter::install(this, {{Qt::Key_F3, QStringLiteral("btn_Add")},
                              {Qt::Key_F4, QStringLiteral("btn_Modi")},
                              {Qt::Key_Delete, QStringLiteral("btn_Del")}});
}

void TF_Zpdj::showEvent(QShowEvent *event)
{
    QueryWindow::showEvent(event);
    // m_started makes this happen only on the first showing; later showings keep the range the
    // user chose.
    if (!m_started) {
        // Cheques are taken on real days: the list opens on the current month to today.
        m_started = true;
        const QDate today = QDate::currentDate();
        // If today is the 17th, the range runs from the 1st to the 17th of the same month.
        setDateRange(QDate(today.year(), today.month(), 1), today);
        runQuery();
    }
}

RowTable TF_Zpdj::query(const QueryCriteria &c)
{
    const SessionState &s = context().session();
    // The search text and the outstanding flag go to list() together with both dates as text.
    return ChequeRegister::table(ChequeRegister(context().db(), s.workYear, s.codeLevels())
                                     .list(dates::toText(c.from), dates::toText(c.to), c.search,
                                           m_outstanding->isChecked()));
}

void TF_Zpdj::prepareReport(report::Report &report)
{
    QueryWindow::prepareReport(report);
    const QueryCriteria c = criteria();
    report.setVariable(QStringLiteral("date1"), dates::toText(c.from));
    report.setVariable(QStringLiteral("date2"), dates::toText(c.to));
    report.setVariable(QStringLiteral("aname"), context().session().operatorName);
}

// Returns 0 when there is no current row, and callers treat any id of 0 or less as nothing
// selected.
qint64 TF_Zpdj::currentId() const
{
    const int row = grid()->currentRow();
    return row < 0 ? 0 : grid()->value(row, QStringLiteral("id")).toLongLong();
}

void TF_Zpdj::btnAddClick()
{
    // The same add dialog is reused, so startNew must clear it before each exec.
    TF_Zpdj_Add *add = keptWindow(m_add, context(), this);
    add->startNew();
    if (add->exec() == QDialog::Accepted)
        runQuery();
}

void TF_Zpdj::btnModiClick()
{
    const qint64 id = currentId();
    // An empty grid or a row without an id does nothing.
    if (grid()->rowCount() == 0 || id <= 0)
        return;
    const SessionState &s = context().session();
    const std::optional<Cheque> cheque = ChequeRegister(context().db(), s.workYear, s.codeLevels()).find(id);
    // The cheque is no longer in the register, so the list is refreshed to drop the stale row, and
    // no dialog opens.
    if (!cheque) {
        runQuery();
        return;
    }
    TF_Zpdj_Modi *modi = keptWindow(m_modi, context(), this);
    modi->startModify(*cheque);
    if (modi->exec() == QDialog::Accepted) {
        runQuery();
        // Requerying replaces the rows, so the modified cheque is selected again by its id.
        grid()->selectWhere(QStringLiteral("id"), id);
    }
}

void TF_Zpdj::btnDelClick()
{
    const qint64 id = currentId();
    if (grid()->rowCount() == 0 || id <= 0)
        return;
    if (!messages::ask(this, QStringLiteral("您确定要删除该支票信息吗？")))
        return;
    const SessionState &s = context().session();
    try {
        const Outcome removed = ChequeRegister(context().db(), s.workYear, s.codeLevels(), s.operatorName).remove(id);
        // A refusal shows its message, but the list is still requeried afterwards, as it is after
        // a database error.
        if (!removed.ok)
            messages::info(this, removed.message);
    } catch (const DbError &e) {
        messages::error(this, e.message());
    }
    runQuery();
}

namespace {

QV_REGISTER_FUNCTION("TF_Zpdj", [](const AppContext &ctx, QWidget *parent) {
    static QPointer<TF_Zpdj> window;
    keptWindow(window, ctx, parent)->exec();
    return functions::FunctionResult();
});

} // namespace

} // namespace qv::ui
