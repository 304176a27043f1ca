/*
 * Edits one common voucher (name, kind, counter account and a grid of account lines) in a modal
 * dialog that is reused for both adding and modifying. runAdd and runModify set the mode, window
 * name, title and fields, then exec. btnOkClick builds a draft from the widgets and passes it to
 * the store's add or modify, and m_saved tells the caller whether it went through. The m_filling
 * flag marks grid changes made by code, so the cellChanged handler neither looks up names nor adds
 * lines while rows are being built. ensureBlankLine keeps at least one line without an account for
 * typing a new one.
 */
#include "vouchers/CommonVoucherForm.h"

#include "db/DbError.h"
#include "masterdata/AccountPicker.h"
#include "masterdata/AccountTree.h"
#include "session/SessionState.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv::ui {

namespace {
// Column indexes of the line grid, matching the header labels and the order in which draft() reads
// each row.
enum Column { CodeColumn = 0, NameColumn = 1, SummaryColumn = 2 };
}

CommonVoucherForm::CommonVoucherForm(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_code(new QLineEdit(this)), m_name(new QLineEdit(this)),
      m_kind(new QComboBox(this)), m_counter(new QLineEdit(this)), m_lines(new QTableWidget(0, 3, this))
{
    setModal(true);
    m_code->setObjectName(QStringLiteral("tdh"));
    m_code->setReadOnly(true);
    m_code->setFocusPolicy(Qt::NoFocus);
    m_name->setObjectName(QStringLiteral("tmc"));
    m_name->setMaxLength(16);
    m_kind->setObjectName(QStringLiteral("comPzzl"));
    m_kind->addItems({QStringLiteral("收款"), QStringLiteral("付款"), QStringLiteral("转帐")});
    m_counter->setObjectName(QStringLiteral("tdfkm"));
    m_counter->setMaxLength(32);
    // Only digits pass, up to the 32 allowed just above; an empty field is also accepted.
    m_counter->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), m_counter));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("常用凭证代号："), m_code);
    form->addRow(QStringLiteral("常用凭证名称："), m_name);
    form->addRow(QStringLiteral("凭证种类："), m_kind);
    form->addRow(QStringLiteral("对方科目："), m_counter);

    m_lines->setObjectName(QStringLiteral("cxGrid1View"));
    m_lines->setHorizontalHeaderLabels({QStringLiteral("科目代号"), QStringLiteral("科目名称"), QStringLiteral("摘要")});
    m_lines->horizontalHeader()->setStretchLastSection(true);
    m_lines->setColumnWidth(CodeColumn, 120);
    m_lines->setColumnWidth(NameColumn, 180);
    m_lines->setSelectionMode(QAbstractItemView::SingleSelection);
    // No DoubleClicked trigger, so a double click on a code cell reaches cellDoubleClicked and
    // opens the picker instead of an editor.
    m_lines->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                             QAbstractItemView::SelectedClicked);
    auto *count = new QLabel(this);
    count->setObjectName(QStringLiteral("lblCount"));

    auto *ok = new QPushButton(QStringLiteral("确定(F5)"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    // With autoDefault off on both buttons, Enter in a field presses neither; saving goes through
    // the button or F5.
    ok->setAutoDefault(false);
    auto *exit = new QPushButton(QStringLiteral("退出(Esc)"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    exit->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(exit);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_lines, 1);
    layout->addWidget(count);
    layout->addLayout(buttons);
    resize(560, 460);

    connect(ok, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(exit, &QPushButton::clicked, this, &CommonVoucherForm::reject);
    connect(m_lines, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == CodeColumn)
            pickAccount(row);
    });
    // Changes made under m_filling are ignored here. After a code edit, the name is looked up with
    // m_filling set so that writing the name does not re-enter. An unknown code or a DbError
    // leaves the name empty. Example: with lines "1001" and a blank one, typing 1002 into the
    // blank fills its name, and ensureBlankLine appends a third, empty row.
    connect(m_lines, &QTableWidget::cellChanged, this, [this, count](int row, int column) {
        if (m_filling)
            return;
        if (column == CodeColumn) {
            m_filling = true;
            QString name;
            try {
                name = store().accountName(m_lines->item(row, CodeColumn)->text());
            } catch (const DbError &e) {
                messages::error(this, e.message());
            }
            m_lines->item(row, NameColumn)->setText(name);
            m_filling = false;
            ensureBlankLine();
        }
        count->setText(QStringLiteral("记录数：%1").arg(m_lines->rowCount()));
    });
    // Rows inserted under m_filling skip the cellChanged update above, so this keeps the count
    // current. The count includes the blank line.
    connect(m_lines->model(), &QAbstractItemModel::rowsInserted, this,
            [this, count] { count->setText(QStringLiteral("记录数：%1").arg(m_lines->rowCount())); });
    KeyFilter::install(this, {{Qt::Key_F5, QStringLiteral("btnOK")}, {Qt::Key_Escape, QStringLiteral("btnExit")}});
}

// Built anew on each call, so every use takes the session's current year and the first cash and
// bank codes computed through the connection at that moment.
CommonVouchers CommonVoucherForm::store() const
{
    const SessionState &s = m_ctx.session();
    SqlConnection &db = m_ctx.db();
    return CommonVouchers(db, s.workYear, accounttree::firstCashCode(db, s.codeLevels(), s.workYear),
                          accounttree::firstBankCode(db, s.codeLevels(), s.workYear));
}

// With m_filling set, rebuilding fires no name lookups or blank-line insertions per cell. Names
// come from the stored lines, and their cells lose ItemIsEditable. ensureBlankLine runs after the
// flag drops, so an empty list leaves exactly one blank line.
void CommonVoucherForm::setLines(const QList<CommonVoucherLine> &lines)
{
    m_filling = true;
    m_lines->setRowCount(0);
    for (const CommonVoucherLine &l : lines) {
        const int row = m_lines->rowCount();
        m_lines->insertRow(row);
        m_lines->setItem(row, CodeColumn, new QTableWidgetItem(l.accountCode));
        auto *name = new QTableWidgetItem(l.accountName);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        m_lines->setItem(row, NameColumn, name);
        m_lines->setItem(row, SummaryColumn, new QTableWidgetItem(l.summary));
    }
    m_filling = false;
    ensureBlankLine();
}

// A row whose trimmed code is empty counts wherever it sits; only when none exists is a row
// appended. Every row therefore holds all three items, which draft(), hasLines() and the
// cellChanged handler use without null checks.
void CommonVoucherForm::ensureBlankLine()
{
    for (int row = 0; row < m_lines->rowCount(); ++row)
        if (m_lines->item(row, CodeColumn)->text().trimmed().isEmpty())
            return;
    m_filling = true;
    const int row = m_lines->rowCount();
    m_lines->insertRow(row);
    m_lines->setItem(row, CodeColumn, new QTableWidgetItem);
    auto *name = new QTableWidgetItem;
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    m_lines->setItem(row, NameColumn, name);
    m_lines->setItem(row, SummaryColumn, new QTableWidgetItem);
    m_filling = false;
}

// The next code is fetched before the window opens; a DbError is shown over the parent and returns
// empty without opening. All fields and lines are reset, so nothing typed in an earlier run
// survives. The code is returned only if btnOkClick saved.
QString CommonVoucherForm::runAdd()
{
    m_adding = true;
    m_saved = false;
    setObjectName(QStringLiteral("TF_Cypz_Add"));
    setWindowTitle(QStringLiteral("增加常用凭证"));
    refuseSymbolCharacters(m_name);
    QString code;
    try {
        code = store().nextCode();
    } catch (const DbError &e) {
        messages::error(parentWidget(), e.message());
        return QString();
    }
    m_code->setText(code);
    m_name->clear();
    m_counter->clear();
    m_kind->setCurrentIndex(0);
    setLines({});
    m_name->setFocus();
    exec();
    return m_saved ? m_code->text() : QString();
}

// An unknown code returns false without opening. kindCode maps to the combo index minus one and is
// clamped to 0..2. Example: "2" selects 付款, "5" selects 转帐, and "0" or a non-number (toInt gives
// 0, so -1) selects 收款.
bool CommonVoucherForm::runModify(const QString &code)
{
    m_adding = false;
    m_saved = false;
    setObjectName(QStringLiteral("TF_Cypz_Modi"));
    setWindowTitle(QStringLiteral("修改常用凭证"));
    try {
        const std::optional<CommonVoucher> c = store().find(code);
        if (!c)
            return false;
        m_code->setText(c->code);
        m_name->setText(c->name);
        m_counter->setText(c->counterAccount);
        m_kind->setCurrentIndex(qBound(0, c->kindCode.toInt() - 1, 2));
        setLines(store().lines(code));
    } catch (const DbError &e) {
        messages::error(parentWidget(), e.message());
        return false;
    }
    m_name->setFocus();
    exec();
    return m_saved;
}

// The range check protects the line lookup that follows. activateWindow brings this dialog forward
// again after the picker closes. An empty code means the pick was cancelled.
void CommonVoucherForm::pickAccount(int row)
{
    if (row < 0 || row >= m_lines->rowCount())
        return;
    const QString code = TF_Kmzh_Sele::pick(m_ctx, this);
    activateWindow();
    if (!code.isEmpty())
        setLineAccount(row, code);
}

// The check sees every current line, the target row included. A refusal shows its message and
// leaves the cell as it was.
void CommonVoucherForm::setLineAccount(int row, const QString &code)
{
    const Outcome once = CommonVouchers::checkLineAccount(draft().lines, row, code);
    if (!once.ok) {
        messages::info(this, once.message);
        return;
    }
    m_lines->item(row, CodeColumn)->setText(code); // the name follows (cellChanged)
}

// kind is the combo index plus one (收款 1, 付款 2, 转帐 3), the inverse of runModify's mapping. Every
// grid row is passed as typed, blank ones included, with 0 as the first line field.
CommonVoucherDraft CommonVoucherForm::draft() const
{
    CommonVoucherDraft d;
    d.name = m_name->text();
    d.kind = m_kind->currentIndex() + 1;
    d.counterAccount = m_counter->text();
    for (int row = 0; row < m_lines->rowCount(); ++row)
        d.lines.append({0, m_lines->item(row, CodeColumn)->text(), m_lines->item(row, NameColumn)->text(),
                        m_lines->item(row, SummaryColumn)->text()});
    return d;
}

// Only a non-blank account code counts; a row with just a summary does not. reject() uses this to
// decide whether to ask before closing.
bool CommonVoucherForm::hasLines() const
{
    for (int row = 0; row < m_lines->rowCount(); ++row)
        if (!m_lines->item(row, CodeColumn)->text().trimmed().isEmpty())
            return true;
    return false;
}

bool CommonVoucherForm::btnOkClick()
{
    // An open cell editor gives its text to the line when it loses the focus.
    if (QWidget *f = QApplication::focusWidget(); f && f != m_lines && m_lines->isAncestorOf(f))
        m_lines->setFocus();
    Outcome saved;
    try {
        // The mode comes from m_adding; modify uses the code in the read-only field. A refusal
        // keeps the dialog open with what was typed. m_saved is set before accept so that the run
        // methods report the save and reject() does not ask.
        saved = m_adding ? store().add(draft()) : store().modify(m_code->text(), draft());
    } catch (const DbError &e) {
        messages::error(this, e.message());
        return false;
    }
    if (!saved) {
        messages::info(this, saved.message);
        return false;
    }
    m_saved = true;
    QDialog::accept();
    return true;
}

// Esc and 退出 both end here. The question comes only when nothing was saved, some line has an
// account and the window is shown. 是 goes through btnOkClick, which closes the dialog through
// accept() when the save succeeds.
void CommonVoucherForm::reject()
{
    if (!m_saved && hasLines() && isVisible()) {
        // 是 saves and leaves once saved (a refused save stays, with the lines as typed);
        // 否 discards; 取消 goes back to the lines.
        switch (messages::askOrCancel(this, QStringLiteral("当前数据还未保存，是否保存？"))) {
        case messages::Answer::Yes: btnOkClick(); return;
        case messages::Answer::Cancel: return;
        case messages::Answer::No: break;
        }
    }
    QDialog::reject();
}

} // namespace qv::ui
