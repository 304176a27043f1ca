/*
 * Shows the stored template of one statement in a read-only grid, with buttons to import, export
 * and, when the statement has a report list file, print. The grid columns are the description's
 * columns that a sheet fills, captioned from the statement grid where possible. reload() reads the
 * rows through StatementEngine each time the window is shown and again after an import that stored
 * rows. The import dialog is created on first use and kept through a QPointer.
 */
#include "statements/StatementTemplateWindow.h"

#include "db/DbError.h"
#include "statements/StatementEngine.h"
#include "statements/StatementTemplateImport.h"
#include "statements/StatementWindow.h"
#include "widgets/DataGrid.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"
#include "widgets/ReportPreview.h"

#include "PrintJobsStatements.h"
#include "Report.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// The template shows the columns a sheet fills. A code column outside the statement grid is
// named after its group ("应收上级经费编号"), or plainly "编号".
QString captionOf(const StatementDescription &d, const QString &column)
{
    // A column that the statement grid also shows takes the grid's caption.
    for (const StatementDescription::GridColumn &g : d.grid)
        if (g.column == column)
            return g.caption;
    // A non-code column that is not in the grid falls back to its raw column name.
    if (!column.startsWith(QLatin1String("zc_bh")))
        return column;
    // A code column zc_bhN pairs with the amount column zc_jeN. For example, zc_bh2 looks up
    // zc_je2, and a caption "X金额" becomes "X编号".
    const QString amount = QStringLiteral("zc_je") + column.mid(5);
    for (const StatementDescription::GridColumn &g : d.grid)
        if (g.column == amount) {
            QString group = g.caption;
            if (group.endsWith(QStringLiteral("金额")))
                group.chop(2);
            return group + QStringLiteral("编号");
        }
    return QStringLiteral("编号");
}

QList<GridColumn> templateColumns(const StatementDescription &d)
{
    QList<GridColumn> columns;
    for (const StatementDescription::Column &c : d.columns) {
        // A negative sheetColumn marks a column that no sheet fills, so it is left out of the
        // template grid.
        if (c.sheetColumn < 0)
            continue;
        GridColumn g(c.name, captionOf(d, c.name), c.money ? GridFormat::Money : GridFormat::Text);
        // Text columns other than codes get width 180; code and money columns keep the default
        // width.
        if (!c.money && !c.name.startsWith(QLatin1String("zc_bh")))
            g.width = 180;
        columns << g;
    }
    return columns;
}

// The balance sheet's title gets "模板管理" appended; every other statement gets "模板".
QString modelTitle(const StatementDescription &d)
{
    return d.title + (d.kind == StatementKind::Balance ? QStringLiteral("模板管理") : QStringLiteral("模板"));
}

// Creates a button and appends it to the given row. autoDefault is off so that Return in the
// dialog does not press it.
QPushButton *button(QWidget *parent, QHBoxLayout *row, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setMinimumWidth(84);
    row->addWidget(b);
    return b;
}

} // namespace

StatementTemplateWindow::StatementTemplateWindow(const AppContext &ctx, StatementKind kind, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_d(statementDescription(kind)), m_grid(new DataGrid(this))
{
    setObjectName(statementWindowId(kind) + QStringLiteral("_Model"));
    setWindowTitle(modelTitle(m_d));
    setModal(true);
    m_grid->setColumns(templateColumns(m_d));
    m_grid->setFooterVisible(false);

    auto *tools = new QHBoxLayout;
    tools->setSpacing(4);
    connect(button(this, tools, "btn_Import", QStringLiteral("导入模板")), &QPushButton::clicked, this,
            &StatementTemplateWindow::btnImportClick);
    connect(button(this, tools, "btn_Export", QStringLiteral("导出")), &QPushButton::clicked, this,
            &StatementTemplateWindow::btnExportClick);
    // The print button exists only when the description names a report list file, so btnPrintClick
    // is reachable only then.
    if (!m_d.reportListFile.isEmpty())
        connect(button(this, tools, "btn_Prin", QStringLiteral("打印")), &QPushButton::clicked, this,
                &StatementTemplateWindow::btnPrintClick);
    QPushButton *exit = button(this, tools, "btn_Exit", QStringLiteral("退出(Esc)"));
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    tools->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(tools);
    layout->addWidget(m_grid, 1);
    resize(m_d.kind == StatementKind::Funds ? 1100 : 900, 540);
    // Esc presses the exit button through its object name, which rejects the dialog.
    KeyFilter::install(this, {{Qt::Key_Escape, exit->objectName()}});
}

void StatementTemplateWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Reloading on every show means each opening reflects the template as it is stored now,
    // including changes made outside this window.
    reload();
}

void StatementTemplateWindow::reload()
{
    try {
        const QList<StatementRow> rows = StatementEngine(m_ctx.db()).templateRows(m_d.kind);
        QStringList fields;
        // Field names follow the description's column order, which is also the index order of
        // r.text and r.amount.
        for (const StatementDescription::Column &c : m_d.columns)
            fields << c.name;
        QList<QVariantList> values;
        for (const StatementRow &r : rows) {
            QVariantList v;
            // Each row needs r.text and r.amount entries for every column index. Text columns take
            // r.text[i], and money columns take the amount, or a null QVariant when it is zero.
            for (int i = 0; i < m_d.columns.size(); ++i)
                v << (!m_d.columns.at(i).money   ? QVariant(r.text.at(i))
                      : r.amount.at(i).isZero() ? QVariant() // blank, as the statement shows it
                                                : moneyValue(r.amount.at(i)));
            values << v;
        }
        m_grid->setRows(fields, values);
    } catch (const DbError &e) {
        messages::error(this, e.message());
    }
}

void StatementTemplateWindow::btnImportClick()
{
    // Created once and parented to this window. The QPointer turns null if that dialog is
    // destroyed, and it is then created again.
    if (!m_import)
        m_import = new StatementTemplateImport(m_ctx, m_d.kind, this);
    m_import->exec();
    if (m_import->importedAny())
        reload();
}

void StatementTemplateWindow::btnExportClick()
{
    // An empty grid makes export a silent no-op.
    if (m_grid->rowCount() == 0)
        return;
    exportGridWithDialog(this, *m_grid, windowTitle());
}

void StatementTemplateWindow::btnPrintClick()
{
    if (m_grid->rowCount() == 0)
        return;
    try {
        report::Report report;
        // Printing reads the template rows from the database again instead of taking them from the
        // grid.
        report::prepareStatementTemplatePrint(report, m_d, StatementEngine(m_ctx.db()).templateRows(m_d.kind),
                                              m_ctx.session());
        showReport(this, report);
    } catch (const DbError &e) {
        messages::error(this, e.message());
    }
}

} // namespace qv::ui
