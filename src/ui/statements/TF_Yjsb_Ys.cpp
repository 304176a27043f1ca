/*
 * A modal dialog that loads one year's budget rows into a four-column grid, lets the two amount
 * columns be edited in place, and writes all rows back together on save, or moves them through an
 * .xlsx sheet. Each time the dialog is opened it loads the session's working year. Changing the
 * year spin box reloads that year, except while load() itself is setting the value. Save and
 * import show their outcome message and, when it succeeds, reload the grid so it reflects what the
 * store now holds. A DbError in any step goes to an error box instead.
 */
#include "statements/TF_Yjsb_Ys.h"

#include "db/DbError.h"
#include "session/SessionState.h"
#include "widgets/DataGrid.h"
#include "widgets/DialogParts.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include "SheetImport.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Grid column indexes; their order must match the header labels set in the constructor and the
// Budget fields read and written for each row.
enum Column { Code, Name, Approved, Planned };

// One chooser for the whole process, held in a function-local static. While the std::function is
// empty, chooseFile falls back to the Qt file dialogs.
TF_Yjsb_Ys::FileChooser &fileChooser()
{
    static TF_Yjsb_Ys::FileChooser chooser;
    return chooser;
}

// Enabled and selectable but without ItemIsEditable, so the code and name columns stay read-only
// even though the grid uses AllEditTriggers.
QTableWidgetItem *fixedItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// A zero amount is shown as an empty cell, and save reads an empty cell back as Money(), so blank
// and zero make the same round trip. Grouped text keeps its commas here; save strips them again
// before parsing.
QTableWidgetItem *amountItem(Money amount)
{
    auto *item = new QTableWidgetItem(amount.isZero() ? QString() : amount.toGrouped2());
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

// Replaces the static chooser for every later dialog; an empty function restores the file dialogs.
void TF_Yjsb_Ys::setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }

TF_Yjsb_Ys::TF_Yjsb_Ys(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_year(new QSpinBox(this)), m_grid(new QTableWidget(this)), m_msg(new QLabel(this))
{
    setObjectName(QStringLiteral("TF_Yjsb_Ys"));
    setWindowTitle(QStringLiteral("预算录入"));
    setModal(true);
    m_year->setObjectName(QStringLiteral("tNian"));
    m_year->setRange(2000, 2099);
    m_grid->setObjectName(QStringLiteral("cxGrid1View"));
    m_grid->setColumnCount(4);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("科目代号"), QStringLiteral("科目名称"), QStringLiteral("核定预算数"),
                                       QStringLiteral("预算数")});
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setSectionResizeMode(Name, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setSectionResizeMode(Code, QHeaderView::ResizeToContents);
    // Amount columns hold the widest amount a budget can take ("9,999,999,999.99") before any is keyed.
    const int amountWidth = m_grid->fontMetrics().horizontalAdvance(QStringLiteral("9,999,999,999.99")) + 24;
    for (int c : {Approved, Planned}) {
        m_grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Interactive);
        m_grid->setColumnWidth(c, amountWidth);
    }
    // Any trigger starts editing, so typing on an amount cell goes straight into it; the code and
    // name cells still refuse edits through their flags.
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_msg->setObjectName(QStringLiteral("lblMsg"));

    QPushButton *save = dialogButton(this, QStringLiteral("保存(F5)"), QStringLiteral("btnSave"));
    QPushButton *import = dialogButton(this, QStringLiteral("导入"), QStringLiteral("btnImport"));
    QPushButton *exportButton = dialogButton(this, QStringLiteral("导出"), QStringLiteral("btnExport"));
    QPushButton *exit = dialogButton(this, QStringLiteral("退出(Esc)"), QStringLiteral("btnExit"));
    connect(save, &QPushButton::clicked, this, &TF_Yjsb_Ys::btnSaveClick);
    connect(import, &QPushButton::clicked, this, [this] {
        const QString path = chooseFile(false);
        if (!path.isEmpty())
            importFile(path);
    });
    connect(exportButton, &QPushButton::clicked, this, [this] {
        const QString path = chooseFile(true);
        if (!path.isEmpty())
            exportFile(path);
    });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // The m_loading guard skips the valueChanged that load()'s own setValue emits when the year
    // differs; without it, each load would fill the grid twice.
    connect(m_year, &QSpinBox::valueChanged, this, [this](int y) {
        if (!m_loading)
            load(y);
    });

    auto *top = new QHBoxLayout;
    auto *yearLabel = new QLabel(QStringLiteral("年度(&N)："), this);
    yearLabel->setBuddy(m_year);
    top->addWidget(yearLabel);
    top->addWidget(m_year);
    top->addWidget(new QLabel(QStringLiteral("（预决算表的科目；金额为 0 的不保存）"), this));
    top->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_msg, 1);
    for (QPushButton *b : {save, import, exportButton, exit})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(720, 520);
    // F5 and Esc press the save and exit buttons by their object names, so those names and the
    // ones given to dialogButton must stay in step.
    KeyFilter::install(this, {{Qt::Key_F5, save->objectName()}, {Qt::Key_Escape, exit->objectName()}});
}

// A non-spontaneous show comes from show() or exec(), not from the window system restoring the
// window. So every opening reloads the working year and drops edits left from an earlier opening.
void TF_Yjsb_Ys::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        load(m_ctx.session().workYear.toInt());
}

QString TF_Yjsb_Ys::year() const { return QString::number(m_year->value()); }

// If the budgets query throws, the error is shown and rows stays empty, so the grid is cleared
// rather than keeping the previous year's figures. Each row gets all four items, and btnSaveClick
// relies on that when it reads the code cell.
void TF_Yjsb_Ys::load(int y)
{
    m_loading = true;
    m_year->setValue(y);
    m_loading = false;
    m_msg->clear();
    QList<Budget> rows;
    try {
        rows = budgets::forStatement(m_ctx.db(), year());
    } catch (const DbError &e) {
        messages::error(this, e.message());
    }
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const Budget &b = rows.at(r);
        m_grid->setItem(r, Code, fixedItem(b.account));
        m_grid->setItem(r, Name, fixedItem(b.name));
        m_grid->setItem(r, Approved, amountItem(b.approved));
        m_grid->setItem(r, Planned, amountItem(b.planned));
    }
}

// Reads every row into a Budget: it trims, strips commas and parses with two decimals, and a
// missing or empty cell becomes Money(). Example: "1,200.5" becomes "1200.5" and is taken, while
// "12a" stops the loop. That cell is selected, and the message names the account, the column
// header and the text as typed. Nothing is saved unless every row parses; the full list then goes
// to setAll under the operator's name. The outcome message is shown either way, and only success
// reloads the year.
bool TF_Yjsb_Ys::btnSaveClick()
{
    QList<Budget> keyed;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        Budget b;
        b.account = m_grid->item(r, Code)->text();
        for (int c : {Approved, Planned}) {
            const QString typed = m_grid->item(r, c) ? m_grid->item(r, c)->text().trimmed() : QString();
            // typed keeps its commas so the refusal message shows exactly what was keyed.
            const QString text = QString(typed).remove(QLatin1Char(','));
            const std::optional<Money> m = text.isEmpty() ? Money() : Money::parse(text, 2);
            if (!m) {
                messages::info(this, QStringLiteral("科目%1的%2“%3”不正确！")
                                         .arg(b.account, m_grid->horizontalHeaderItem(c)->text(), typed));
                m_grid->setCurrentCell(r, c);
                return false;
            }
            (c == Approved ? b.approved : b.planned) = *m;
        }
        keyed << b;
    }
    Outcome saved;
    try {
        saved = budgets::setAll(m_ctx.db(), m_ctx.session().operatorName, year(), keyed);
    } catch (const DbError &e) {
        messages::error(this, e.message());
        return false;
    }
    messages::info(this, saved.message);
    if (saved)
        load(m_year->value());
    return saved.ok;
}

// The sheet is read first, and the store only sees the table when reading succeeded. A read
// failure and a store refusal both end in the same info message. Only a DbError uses the error box
// and skips the message and reload. A success reloads the year in the spin box.
void TF_Yjsb_Ys::importFile(const QString &path)
{
    ImportTable table;
    Outcome o = sheet::readImportTable(path, table);
    try {
        if (o)
            o = budgets::importTable(m_ctx.db(), m_ctx.session().operatorName, table);
    } catch (const DbError &e) {
        messages::error(this, e.message());
        return;
    }
    messages::info(this, o.message);
    if (o)
        load(m_year->value());
}

void TF_Yjsb_Ys::exportFile(const QString &path)
{
    // The stored budgets of the year, in the layout the import reads back.
    DataGrid sheet;
    try {
        sheet.setRows(budgets::table(budgets::list(m_ctx.db(), year())));
    } catch (const DbError &e) {
        messages::error(this, e.message());
        return;
    }
    // On success the status label shows the path; on failure it is cleared and the outcome message
    // is shown.
    const Outcome written = sheet.exportXlsx(path);
    m_msg->setText(written ? QStringLiteral("已导出到 %1").arg(path) : QString());
    if (!written)
        messages::info(this, written.message);
}

// A set chooser takes precedence over both dialogs. Saving proposes "预算<year>.xlsx" and offers
// only .xlsx, while opening accepts .xlsx and .xls. An empty result means cancelled, and the
// button handlers then do nothing.
QString TF_Yjsb_Ys::chooseFile(bool save)
{
    if (fileChooser())
        return fileChooser()(this, save);
    const QString filter = QStringLiteral("Excel 文件 (*.xlsx *.xls)");
    return save ? QFileDialog::getSaveFileName(this, QStringLiteral("导出预算"), QStringLiteral("预算%1.xlsx").arg(year()),
                                               QStringLiteral("Excel 工作簿 (*.xlsx)"))
                : QFileDialog::getOpenFileName(this, QStringLiteral("导入预算"), QString(), filter);
}

} // namespace qv::ui
