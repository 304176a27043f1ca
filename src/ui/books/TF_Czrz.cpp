#include "books/TF_Czrz.h"

#include "books/QueryStrip.h"
#include "changelog/ChangeLog.h"
#include "common/Dates.h"
#include "masterdata/Operators.h"
#include "shell/FunctionRegistry.h"
#include "widgets/DataGrid.h"
#include "widgets/KeptWindow.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableView>
#include <QLabel>
#include <QPointer>

namespace qv::ui {

TF_Czrz::TF_Czrz(const AppContext &ctx, QWidget *parent)
    : QueryWindow(ctx, QStringLiteral("TF_Czrz"), QStringLiteral("操作日志"), DateRange, Print | Export, parent),
      m_operator(new QComboBox(this))
{
    m_operator->setObjectName(QStringLiteral("comCzy"));
    m_operator->setMinimumWidth(120);
    addCriteria(this, {new QLabel(QStringLiteral("操作员："), this), m_operator});
    resize(1000, 600);
}

void TF_Czrz::showEvent(QShowEvent *event)
{
    // Operators who have left the list still appear in the log: both are offered.
    const QString current = m_operator->currentText();
    QStringList names = changelog::operatorsInLog(context().db());
    for (const Operator &o : Operators(context().db()).list())
        if (!names.contains(o.name))
            names << o.name;
    names.sort();
    m_operator->clear();
    m_operator->addItem(QStringLiteral("全部"), QString());
    for (const QString &n : names)
        m_operator->addItem(n, n);
    m_operator->setCurrentIndex(std::max(0, m_operator->findText(current)));
    QueryWindow::showEvent(event);
    if (!m_started) {
        // The log is stamped with the real time, not the books' working date: it opens on
        // the current calendar month.
        m_started = true;
        const QDate today = QDate::currentDate();
        setDateRange(QDate(today.year(), today.month(), 1), today);
        runQuery();
        // The time whole, the detail with the room that is left.
        int column = 0;
        for (int width : {150, 90, 120, 200})
            grid()->view()->setColumnWidth(column++, width);
        grid()->view()->horizontalHeader()->setStretchLastSection(true);
    }
}

RowTable TF_Czrz::query(const QueryCriteria &c)
{
    return changelog::table(changelog::list(context().db(), dates::toText(c.from), dates::toText(c.to),
                                            m_operator->currentData().toString()));
}

namespace {

QV_REGISTER_FUNCTION("TF_Czrz", [](const AppContext &ctx, QWidget *parent) {
    static QPointer<TF_Czrz> window;
    keptWindow(window, ctx, parent)->exec();
    return functions::FunctionResult();
});

} // namespace

} // namespace qv::ui
