/*
 * Builds the account search panel and the standalone picker window that wraps it. On reload the
 * panel loads the working year's chart into a DataGrid. It narrows the list either by free text
 * over three fields or by account class through the link buttons. F5, Enter, double click and the
 * OK button all go to choose(), which emits accountChosen. The window stores that code and
 * accepts, and pick() reuses one static window and returns the stored code. m_category records
 * whether the class filter was the last one applied.
 */
#include "masterdata/AccountPicker.h"

#include "db/DataModule.h"
#include "db/DbError.h"
#include "masterdata/ChartOfAccounts.h"
#include "session/SessionState.h"
#include "widgets/Contrast.h"
#include "widgets/DataGrid.h"
#include "widgets/KeptWindow.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// The search box matches the short code, the name and the code, in that order of fields.
const QStringList kSearchFields = {QStringLiteral("k_jm"), QStringLiteral("k_km"), QStringLiteral("k_kmdh")};

// Covers both the main Return key and the keypad Enter key.
bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

} // namespace

AccountPickerPanel::AccountPickerPanel(const AppContext &ctx, QWidget *parent)
    : QFrame(parent), m_ctx(ctx), m_dm(ctx.dm()), m_key(new QLineEdit(this)), m_grid(new DataGrid(this)),
      m_ok(new QPushButton(QStringLiteral("确定(F5)"), this))
{
    setObjectName(QStringLiteral("RzPanel_Kmzh"));
    setFrameShape(QFrame::StyledPanel);

    m_key->setObjectName(QStringLiteral("tKey"));
    m_key->setMaxLength(32);
    refuseSymbolCharacters(m_key);

    auto *kinds = new QHBoxLayout;
    kinds->setSpacing(10);
    kinds->addWidget(new QLabel(QStringLiteral("科目类型"), this));
    const QStringList names = ChartOfAccounts::classNames();
    // Links are numbered from 1 in the order of classNames, so link N, its object name lnkKmlxN
    // and the class digit N agree. For example, the third name becomes lnkKmlx3 and filters k_kmlx
    // on "3".
    for (int n = 1; n <= names.size(); ++n) {
        auto *link = new QPushButton(names.at(n - 1), this);
        link->setObjectName(QStringLiteral("lnkKmlx%1").arg(n));
        link->setFlat(true);
        link->setAutoDefault(false);
        // With no focus, clicking a link leaves the keyboard focus in the search box or the grid.
        link->setFocusPolicy(Qt::NoFocus);
        link->setCursor(Qt::PointingHandCursor);
        const QString digit = QString::number(n);
        connect(link, &QPushButton::clicked, this, [this, digit] { filterCategory(digit); });
        kinds->addWidget(link);
    }
    kinds->addStretch();

    m_grid->setObjectName(QStringLiteral("cxGridView"));
    GridColumn code(QStringLiteral("k_kmdh"), QStringLiteral("科目代号"), GridFormat::Text, FooterKind::Count);
    code.width = 120;
    // k_jm and k_kmlx stay in the model as hidden fields so that the text and class filters can
    // match on them.
    m_grid->setColumns({code, GridColumn(QStringLiteral("k_km"), QStringLiteral("科目名称")),
                        GridColumn::hiddenField(QStringLiteral("k_jm")),
                        GridColumn::hiddenField(QStringLiteral("k_kmlx"))});
    m_grid->setKeyField(QStringLiteral("k_kmdh"));
    m_grid->view()->horizontalHeader()->setStretchLastSection(true);

    m_ok->setObjectName(QStringLiteral("btnKmzhOk"));
    m_ok->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(new QLabel(QStringLiteral("请输入科目代号名称或简码进行查询："), this));
    layout->addWidget(m_key);
    layout->addLayout(kinds);
    layout->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);

    connect(m_key, &QLineEdit::textChanged, this, &AccountPickerPanel::search);
    connect(m_grid, &DataGrid::rowActivated, this, [this] { choose(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { choose(); });
    // One filter serves both the search box and the grid view, which gives F5, Enter and the arrow
    // handling below.
    m_key->installEventFilter(this);
    m_grid->view()->installEventFilter(this);
}

void AccountPickerPanel::reload()
{
    // Clearing a non-empty box emits textChanged, which runs search with an empty text before the
    // explicit clearFilter.
    m_key->clear();
    m_category.clear();
    m_grid->clearFilter();
    const SessionState &s = m_ctx.session();
    // A fresh ChartOfAccounts is built from the account data, code levels and working year on
    // every reload. A DbError from it reaches the caller, and TF_Kmzh_Sele::showEvent catches it.
    m_grid->setRows(ChartOfAccounts(m_dm.account(), s.codeLevels(), s.workYear).pickerTable());
    // The first row takes the focus, or no row when the chart is empty.
    m_grid->setCurrentRow(m_grid->rowCount() > 0 ? 0 : -1);
}

void AccountPickerPanel::search(const QString &text)
{
    m_category.clear();
    // Trimming keeps leading or trailing spaces from narrowing the list.
    m_grid->setTextFilter(text.trimmed(), kSearchFields);
}

void AccountPickerPanel::filterCategory(const QString &digit)
{
    // The clear fires textChanged and search, which empties m_category, so the digit must be
    // stored after this line, not before.
    m_key->clear(); // searches everything first; the category replaces that filter
    m_category = digit;
    m_grid->setTextFilter(digit, {QStringLiteral("k_kmlx")});
}

void AccountPickerPanel::focusSearch() { m_key->setFocus(Qt::OtherFocusReason); }

bool AccountPickerPanel::choose()
{
    // There is nothing to choose without rows or without a focused row.
    if (m_grid->rowCount() == 0 || m_grid->currentRow() < 0)
        return false;
    const QString code = m_grid->currentValue(QStringLiteral("k_kmdh")).toString();
    // An account with sub-accounts is refused silently: false is returned and no message is shown.
    // The chart is read again on every choice.
    if (m_onlyDetail) {
        try {
            const SessionState &s = m_ctx.session();
            if (ChartOfAccounts(m_dm.account(), s.codeLevels(), s.workYear).hasChildren(code))
                return false;
        } catch (const DbError &e) {
            // An engine error is shown and nothing is chosen.
            messages::error(this, e.message());
            return false;
        }
    }
    Q_EMIT accountChosen(code);
    return true;
}

void AccountPickerPanel::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Colours are reapplied on every showing because the panel may sit on a different background
    // in each host.
    applyLinkColors();
}

void AccountPickerPanel::applyLinkColors()
{
    // The panel's own background colour is the paper the link colours must be readable on.
    const QColor paper = palette().color(backgroundRole());
    const QString style = QStringLiteral("QPushButton{color:%1;text-decoration:underline;border:none;"
                                         "padding:0 2px;background:transparent;}"
                                         "QPushButton:hover{color:%2;}")
                              .arg(readableOn(QColor(0x1a, 0x56, 0xb0), {paper}).name(),
                                   readableOn(QColor(0xd0, 0x40, 0x10), {paper}).name());
    // Links are found by their name prefix. The sheet is set only when it differs, because
    // setStyleSheet re-polishes the widget.
    for (QPushButton *link : findChildren<QPushButton *>(QRegularExpression(QStringLiteral("^lnkKmlx"))))
        if (link->styleSheet() != style)
            link->setStyleSheet(style);
}

bool AccountPickerPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // F5 chooses from either the box or the grid. Enter is taken only in the search box, so
        // Enter in the grid is left to the grid.
        if (key == Qt::Key_F5 || (watched == m_key && isEnter(key))) {
            choose();
            return true;
        }
        // Up and down in the search box walk the list, so the keyboard never leaves the box.
        if (watched == m_key && (key == Qt::Key_Down || key == Qt::Key_Up) && m_grid->rowCount() > 0) {
            // The target row is clamped to the list. With 10 rows, Down on row 9 gives 10, bounded
            // to 9; Up with no current row (-1) gives -2, bounded to 0.
            const int row = m_grid->currentRow() + (key == Qt::Key_Down ? 1 : -1);
            m_grid->setCurrentRow(qBound(0, row, m_grid->rowCount() - 1));
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

TF_Kmzh_Sele::TF_Kmzh_Sele(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_panel(new AccountPickerPanel(ctx, this))
{
    setObjectName(QStringLiteral("TF_Kmzh_Sele"));
    setWindowTitle(QStringLiteral("选择会计科目"));
    setModal(true);
    resize(460, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_panel);
    // A chosen code becomes the window's answer and closes it with accept.
    connect(m_panel, &AccountPickerPanel::accountChosen, this, [this](const QString &code) {
        m_chosen = code;
        accept();
    });
    // F5 reaches the panel's button by object name, so the panel must keep the name btnKmzhOk.
    KeyFilter::install(this, {{Qt::Key_F5, QStringLiteral("btnKmzhOk")}});
}

void TF_Kmzh_Sele::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The previous answer is dropped, so closing with Esc leaves chosenCode empty.
    m_chosen.clear();
    try {
        // A load error is shown, but the window still opens, possibly with an empty list.
        m_panel->reload();
    } catch (const DbError &e) {
        messages::error(this, e.message());
    }
    m_panel->focusSearch();
}

QString TF_Kmzh_Sele::pick(const AppContext &ctx, QWidget *parent)
{
    static QPointer<TF_Kmzh_Sele> window;
    TF_Kmzh_Sele *picker = keptWindow(window, ctx, parent);
    // The answer is cleared before exec as well, so a stale code is never returned even if
    // showEvent is not reached.
    picker->m_chosen.clear();
    picker->exec();
    return picker->chosenCode();
}

} // namespace qv::ui
