/*
 * Builds the query window of each of the five statements and registers an opener for each under
 * its window id. The free helpers turn a statement description into grid columns and its rows into
 * a RowTable; TF_Hzbb uses the same helpers. StatementWindow rearranges the toolbar it inherits
 * from QueryWindow, adds the generate and template buttons, and swaps the inherited print for the
 * statement's own form. query() records the period and rows it showed, and printing uses those
 * rather than the current year and month lists. Each opener keeps one window per statement kind in
 * a static QPointer.
 */
#include "statements/StatementWindow.h"

#include "db/DbError.h"
#include "shell/FunctionRegistry.h"
#include "statements/StatementTemplateWindow.h"
#include "statements/TF_Yjsb_Ys.h"
#include "widgets/DataGrid.h"
#include "widgets/KeptWindow.h"
#include "widgets/Messages.h"
#include "widgets/ReportPreview.h"

#include "PrintJobsStatements.h"
#include "Report.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace qv::ui {

namespace {

const QString kRegenerate = QStringLiteral("重新生成报表将删除当前报表的数据，继续吗？");

// Runs the action and shows a DbError as an error message; any other exception passes through.
template <typename F>
void guarded(QWidget *parent, F &&action)
{
    try {
        action();
    } catch (const DbError &e) {
        messages::error(parent, e.message());
    }
}

// The frame's row of tool buttons: the layout holding `member`.
QHBoxLayout *rowHolding(QWidget *window, QWidget *member)
{
    // Searches only the direct child layouts of the window's top layout, returning nullptr when
    // none holds the widget.
    for (QObject *o : window->layout()->children())
        if (auto *row = qobject_cast<QHBoxLayout *>(o); row && row->indexOf(member) >= 0)
            return row;
    return nullptr;
}

QPushButton *toolButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setMinimumWidth(84);
    return b;
}

// Item texts get room; codes and amounts fit their contents, so a whole statement fits the
// window without scrolling sideways.
int columnWidth(const StatementDescription &d, const QString &column)
{
    // Widths: money 84 in the funds collection and 110 elsewhere; codes 52; texts 130 in funds,
    // 176 in the balance sheet and 200 in the other statements.
    if (d.isMoney(column))
        return d.kind == StatementKind::Funds ? 84 : 110;
    if (column.startsWith(QLatin1String("zc_bh")))
        return 52;
    if (d.kind == StatementKind::Funds)
        return 130;
    return d.kind == StatementKind::Balance ? 176 : 200;
}

// The funds collection heads each ratio and amount with its group on a line above.
QString captionOf(const StatementDescription &d, const QString &caption)
{
    if (d.kind != StatementKind::Funds)
        return caption;
    // Moves the first matching suffix onto a second line, so "X金额" becomes "X\n金额". A caption that
    // is only the suffix stays unchanged, because the caption must be longer than the suffix.
    for (const QString &last : {QStringLiteral("比例"), QStringLiteral("金额"), QStringLiteral("经费")})
        if (caption.endsWith(last) && caption.size() > last.size())
            return caption.chopped(last.size()) + QLatin1Char('\n') + last;
    return caption;
}

} // namespace

QList<GridColumn> statementGridColumns(const StatementDescription &d)
{
    const bool funds = d.kind == StatementKind::Funds;
    QList<GridColumn> columns;
    QStringList shown;
    for (const StatementDescription::GridColumn &g : d.grid) {
        GridColumn c(g.column, captionOf(d, g.caption), d.isMoney(g.column) ? GridFormat::Money : GridFormat::Text);
        c.width = columnWidth(d, g.column);
        // Only the funds collection adds up: every other statement carries its own subtotals.
        if (funds && g.column.startsWith(QLatin1String("zc_je")))
            c.footer = FooterKind::Sum;
        else if (funds && g.column == QLatin1String("zc_dw"))
            c.footer = FooterKind::Count;
        columns << c;
        shown << g.column;
    }
    // Stored columns that the grid does not show are added as hidden fields, so each row still
    // carries every value.
    for (const StatementDescription::Column &c : d.columns)
        if (!shown.contains(c.name))
            columns << GridColumn::hiddenField(c.name);
    return columns;
}

RowTable statementTable(const StatementDescription &d, const QList<StatementRow> &rows)
{
    QList<RowColumn> columns;
    for (const StatementDescription::Column &c : d.columns)
        columns << RowColumn(c.name, QString(), c.money ? ColumnKind::Money : ColumnKind::Text);
    RowTable table(columns);
    for (const StatementRow &r : rows) {
        QVariantList values;
        // Values are taken by column index: text from r.text, money from r.amount, and zero
        // amounts become null so the cell is blank.
        for (int i = 0; i < d.columns.size(); ++i) {
            if (!d.columns.at(i).money)
                values << r.text.at(i);
            else
                values << (r.amount.at(i).isZero() ? QVariant() : moneyValue(r.amount.at(i)));
        }
        table.addRow(values);
    }
    return table;
}

QString statementWindowId(StatementKind kind)
{
    switch (kind) {
    case StatementKind::Balance:
        return QStringLiteral("TF_Zcfzb");
    case StatementKind::Income:
        return QStringLiteral("TF_Srzcb");
    case StatementKind::Budget:
        return QStringLiteral("TF_Yjsb");
    case StatementKind::Receivables:
        return QStringLiteral("TF_Wlkxmxb");
    case StatementKind::Funds:
        return QStringLiteral("TF_Jfsjqkb");
    }
    // Reached only for a value outside the five kinds, which yields an empty id.
    return QString();
}

StatementWindow::StatementWindow(const AppContext &ctx, StatementKind kind, QWidget *parent)
    : QueryWindow(ctx, statementWindowId(kind), statementDescription(kind).title, YearMonth, Print | Export, parent),
      m_d(statementDescription(kind))
{
    // Replaces the columns QueryWindow set up. The footer is shown only for the funds collection,
    // the only statement given footer kinds.
    grid()->setColumns(statementGridColumns(m_d));
    grid()->setFooterVisible(m_d.kind == StatementKind::Funds);

    // Tool buttons: 生成报表, 模板管理, 导出, 打印, 退出.
    auto *print = findChild<QPushButton *>(QStringLiteral("btn_Prin"));
    auto *exportButton = findChild<QPushButton *>(QStringLiteral("btn_Export"));
    // The inherited toolbar row is located through the print button. Generate and template go to
    // the front, and export is moved next to print.
    QHBoxLayout *tools = rowHolding(this, print);
    auto *gen = toolButton(this, "btn_Gen", QStringLiteral("生成报表"));
    auto *model = toolButton(this, "btn_Model", QStringLiteral("模板管理"));
    tools->insertWidget(0, gen);
    tools->insertWidget(1, model);
    tools->removeWidget(exportButton);
    // Removing export and reinserting it at print's current index places it immediately left of
    // print.
    tools->insertWidget(tools->indexOf(print), exportButton);
    connect(gen, &QPushButton::clicked, this, &StatementWindow::btnGenClick);
    connect(model, &QPushButton::clicked, this, &StatementWindow::btnModelClick);
    // The budget entry button goes in at index 2, right after generate and the template button.
    if (m_d.kind == StatementKind::Budget) {
        // The budget statement's approved budgets and budget amounts are keyed here.
        auto *budget = toolButton(this, "btn_Ys", QStringLiteral("预算录入"));
        tools->insertWidget(2, budget);
        connect(budget, &QPushButton::clicked, this, [this] {
            // A new entry dialog is made on each click and destroyed when exec returns.
            TF_Yjsb_Ys entry(context(), this);
            entry.exec();
        });
    }
    // The statement prints on its own form, with the unit, the month and the signatures.
    disconnect(print, &QPushButton::clicked, this, nullptr);
    connect(print, &QPushButton::clicked, this, &StatementWindow::btnPrintClick);

    resize(m_d.kind == StatementKind::Funds ? 1180 : 940, 600);
}

StatementPeriod StatementWindow::period() const
{
    const QueryCriteria c = criteria();
    const SessionState &s = context().session();
    StatementPeriod p;
    p.year = QString::number(c.year);
    // The month is zero-padded to two digits, so 3 becomes "03".
    p.month = QStringLiteral("%1").arg(c.month, 2, 10, QLatin1Char('0'));
    p.levels = s.codeLevels();
    p.unitShortName = s.unitShortName;
    return p;
}

RowTable StatementWindow::query(const QueryCriteria &)
{
    // The period, the rows and the export name are recorded here, so printing and export follow
    // the displayed month even after the year or month lists change.
    m_shown = period();
    m_monthRows = StatementEngine(context().db()).monthRows(m_d.kind, m_shown.yearMonth());
    m_exportName = m_d.title + m_shown.yearMonth();
    return statementTable(m_d, m_monthRows);
}

void StatementWindow::btnGenClick()
{
    guarded(this, [this] {
        StatementEngine engine(context().db());
        // Without a template the engine refuses before anything is asked.
        if (!engine.templateRows(m_d.kind).isEmpty() && !messages::ask(this, kRegenerate))
            return;
        // Generates for the period the lists name now, which may differ from the month last shown.
        const Outcome generated = engine.generate(m_d.kind, period());
        messages::info(this, generated.message);
        if (generated)
            runQuery(); // shows the month just generated
    });
}

void StatementWindow::btnModelClick()
{
    // The template window is created once and kept; a destroyed one is created again.
    if (!m_templates)
        m_templates = new StatementTemplateWindow(context(), m_d.kind, this);
    m_templates->exec();
}

void StatementWindow::btnPrintClick()
{
    // An empty grid prints nothing.
    if (grid()->rowCount() == 0)
        return;
    guarded(this, [this] {
        report::Report report;
        // Prints the rows and period recorded by the last query, not the current year and month
        // lists.
        report::prepareStatementPrint(report, m_d, m_monthRows, m_shown, context().session());
        showReport(this, report); // a broken form is reported by the preview
    });
}

namespace {

// One kept window per statement, created as keptWindow makes them.
template <StatementKind Kind>
class KeptStatementWindow : public StatementWindow {
public:
    // Each Kind is a separate class, so each instantiation of openStatement has its own static
    // window pointer.
    KeptStatementWindow(const AppContext &ctx, QWidget *parent) : StatementWindow(ctx, Kind, parent) {}
};

template <StatementKind Kind>
functions::FunctionResult openStatement(const AppContext &ctx, QWidget *parent)
{
    // One static pointer per statement kind, so reopening a statement goes through the same kept
    // window.
    static QPointer<KeptStatementWindow<Kind>> window;
    keptWindow(window, ctx, parent)->exec();
    return functions::FunctionResult();
}

} // namespace

// These ids are the same strings statementWindowId returns for each kind.
QV_REGISTER_FUNCTION("TF_Zcfzb", openStatement<StatementKind::Balance>);
QV_REGISTER_FUNCTION("TF_Srzcb", openStatement<StatementKind::Income>);
QV_REGISTER_FUNCTION("TF_Yjsb", openStatement<StatementKind::Budget>);
QV_REGISTER_FUNCTION("TF_Wlkxmxb", openStatement<StatementKind::Receivables>);
QV_REGISTER_FUNCTION("TF_Jfsjqkb", openStatement<StatementKind::Funds>);

} // namespace qv::ui
