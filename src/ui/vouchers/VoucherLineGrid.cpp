/*
 * Implements the grid in which voucher lines are keyed, split into a model, a delegate, a view and
 * a footer. VoucherLineModel holds the lines read through VoucherEntry and maps each column to a
 * LineField; only transfer vouchers get a second, credit amount column. Each edit goes through
 * setData to VoucherEntry, and the changed row is then read back. VoucherLineDelegate builds the
 * cell editors and turns keys and clicks into signals for VoucherLineView. The view walks the
 * cursor on Enter, queues requests for the amount and department windows, and drives an account
 * picker panel from the code editor. LineFooter repaints the column totals whenever the model or
 * the header changes.
 */
#include "vouchers/VoucherLineGrid.h"

#include "common/TextRules.h"
#include "db/DataModule.h"
#include "db/DbError.h"
#include "masterdata/AccountPicker.h"
#include "session/SessionState.h"
#include "widgets/Contrast.h"
#include "widgets/DataGrid.h"
#include "widgets/KeyFilter.h"
#include "widgets/MoneyEdit.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace qv::ui {

namespace {

// Upper limit on the characters the account-code editor accepts.
constexpr int kCodeLength = 16;

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

bool isAmount(LineField f) { return f == LineField::Amount || f == LineField::Amount2; }

// Draws the summary editor's button icon: three small dots near the bottom of a transparent 16×16
// pixmap, at x = 4, 8 and 12.
QIcon ellipsisIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(QColor(60, 60, 60));
    for (int x : {3, 7, 11})
        p.drawEllipse(QPointF(x + 1, 11), 1.2, 1.2);
    return QIcon(pm);
}

} // namespace

// ---- model --------------------------------------------------------------------------------------

VoucherLineModel::VoucherLineModel(const AppContext &ctx, VoucherKind kind, const EntrySession &entrySession,
                                   QObject *parent)
    : QAbstractTableModel(parent), m_ctx(ctx), m_entrySession(entrySession), m_kind(kind)
{
}

VoucherEntry VoucherLineModel::entry() const { return VoucherEntry(m_ctx.db(), m_ctx.session(), m_entrySession); }

void VoucherLineModel::reload()
{
    // beginResetModel comes before the query so that views drop the old rows. On a database error
    // the list is emptied, and the reset is still ended so begin and end stay paired; after that
    // the error and the new totals are both signalled.
    beginResetModel();
    try {
        m_lines = entry().lines(m_kind);
    } catch (const DbError &e) {
        m_lines.clear();
        endResetModel();
        Q_EMIT engineError(e.message());
        Q_EMIT totalsChanged();
        return;
    }
    endResetModel();
    Q_EMIT totalsChanged();
}

int VoucherLineModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_lines.size()); }

int VoucherLineModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Transfer vouchers have a 借方 and a 贷方 amount column; all other kinds have a single amount
    // column.
    return m_kind == VoucherKind::Transfer ? 6 : 5;
}

LineField VoucherLineModel::fieldOf(int column) const
{
    static const LineField plain[] = {LineField::Summary, LineField::Code, LineField::Name, LineField::Amount,
                                      LineField::Department};
    static const LineField transfer[] = {LineField::Summary, LineField::Code,    LineField::Name,
                                         LineField::Amount,  LineField::Amount2, LineField::Department};
    if (m_kind == VoucherKind::Transfer)
        return transfer[qBound(0, column, 5)];
    return plain[qBound(0, column, 4)];
}

int VoucherLineModel::columnOf(LineField field) const
{
    // Returns -1 for a field this voucher kind lacks, such as Amount2 on a receipt. editCell and
    // the footer test for that -1.
    for (int c = 0; c < columnCount(); ++c)
        if (fieldOf(c) == field)
            return c;
    return -1;
}

int VoucherLineModel::rowOfId(qint64 id) const
{
    for (int r = 0; r < m_lines.size(); ++r)
        if (m_lines.at(r).id == id)
            return r;
    return -1;
}

// MoneySum yields no value once the running sum overflows. Every field other than Amount2 sums the
// first amount column.
std::optional<Money> VoucherLineModel::sum(LineField field) const
{
    MoneySum total;
    for (const WorkLine &l : m_lines)
        total += field == LineField::Amount2 ? l.amount2 : l.amount;
    return total.value();
}

QVariant VoucherLineModel::data(const QModelIndex &index, int role) const
{
    // A row index left over from before a reset returns an empty value rather than reading past
    // the list.
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const WorkLine &l = m_lines.at(index.row());
    const LineField f = fieldOf(index.column());
    // The display role gives formatted currency text, while the edit role gives the Money itself
    // so the editor starts from the exact value.
    if (role == Qt::DisplayRole) {
        switch (f) {
        case LineField::Summary: return l.summary;
        case LineField::Code: return l.code;
        case LineField::Name: return l.name;
        case LineField::Amount: return l.amount.toCurrencyText();
        case LineField::Amount2: return l.amount2.toCurrencyText();
        case LineField::Department: return l.departmentCell;
        }
    } else if (role == Qt::EditRole) {
        switch (f) {
        case LineField::Summary: return l.summary;
        case LineField::Code: return l.code;
        case LineField::Name: return l.name;
        case LineField::Amount: return QVariant::fromValue(l.amount);
        case LineField::Amount2: return QVariant::fromValue(l.amount2);
        case LineField::Department: return l.departmentCell;
        }
    } else if (role == Qt::TextAlignmentRole) {
        if (isAmount(f))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (f == LineField::Department)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    } else if (role == Qt::ForegroundRole && f == LineField::Name) {
        // A softer grey than the other cells, as dark or light as the skin's paper allows.
        const QPalette skin = QApplication::palette();
        return readableOn(QColor(70, 70, 70), {skin.color(QPalette::Base), skin.color(QPalette::AlternateBase)});
    }
    return {};
}

QVariant VoucherLineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const bool receipt = m_kind == VoucherKind::Receipt;
    const bool transfer = m_kind == VoucherKind::Transfer;
    switch (fieldOf(section)) {
    case LineField::Summary: return QStringLiteral("摘             要");
    case LineField::Code:
        // A receipt's lines name the account credited; any other non-transfer voucher names the
        // account debited.
        return transfer ? QStringLiteral("科目代号") : receipt ? QStringLiteral("应贷科目代号") : QStringLiteral("应借科目代号");
    case LineField::Name:
        return transfer ? QStringLiteral("科目名称") : receipt ? QStringLiteral("应贷科目名称") : QStringLiteral("应借科目名称");
    case LineField::Amount: return transfer ? QStringLiteral("借方金额") : QStringLiteral("金额");
    case LineField::Amount2: return QStringLiteral("贷方金额");
    case LineField::Department: return QStringLiteral("部门");
    }
    return {};
}

Qt::ItemFlags VoucherLineModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    switch (fieldOf(index.column())) {
    // Name cells are neither selectable nor editable. Department cells can be selected but are
    // only opened through the delegate, by a click or Space.
    case LineField::Name: return Qt::ItemIsEnabled;
    case LineField::Department: return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    default: return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }
}

bool VoucherLineModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Each case compares the new value with the stored one and returns true without touching the
    // database when nothing changed, so closing an untouched editor never rewrites the line.
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_lines.size())
        return false;
    const WorkLine &l = m_lines.at(index.row());
    const LineField f = fieldOf(index.column());
    Outcome outcome;
    try {
        VoucherEntry e = entry();
        switch (f) {
        case LineField::Summary:
            // The summary is compared after trimming spaces at the ends, so a change in those
            // spaces alone writes nothing.
            if (value.toString().trimmed() == l.summary)
                return true;
            outcome = e.setSummary(l.id, value.toString());
            break;
        case LineField::Code: {
            const QString typed = value.toString().trimmed();
            if (typed == l.code)
                return true;
            // A detail account shows its name at once; any other code empties the cell and
            // the refusal says why.
            outcome = e.setLineAccount(l.id, typed);
            break;
        }
        case LineField::Amount:
        case LineField::Amount2: {
            const Money m = value.value<Money>();
            const Money current = f == LineField::Amount ? l.amount : l.amount2;
            if (m == current)
                return true;
            // A transfer line writes both sides at once and passes the stored other side
            // unchanged: with 借方 0 and 贷方 50, typing 80 under 借方 calls setTransferAmounts(id, 80,
            // 50).
            if (m_kind != VoucherKind::Transfer)
                outcome = e.setAmount(l.id, m);
            else if (f == LineField::Amount)
                outcome = e.setTransferAmounts(l.id, m, l.amount2);
            else
                outcome = e.setTransferAmounts(l.id, l.amount, m);
            break;
        }
        default: return false;
        }
    } catch (const DbError &err) {
        Q_EMIT engineError(err.message());
        return false;
    }
    // The row is read back even after a refusal, because a refusal can still change the stored
    // line (a refused code empties the cell). Only then is the refusal signalled.
    refreshLine(index.row());
    if (!outcome)
        Q_EMIT refused(outcome.message);
    return outcome.ok;
}

// Reads one line back from the database. If the line no longer exists, the whole list is reloaded,
// and that reload sends its own reset and totals. Otherwise the whole row is repainted and the
// totals are signalled.
void VoucherLineModel::refreshLine(int row)
{
    if (row < 0 || row >= m_lines.size())
        return;
    try {
        const std::optional<WorkLine> fresh = entry().line(m_lines.at(row).id);
        if (!fresh) {
            reload();
            return;
        }
        m_lines[row] = *fresh;
    } catch (const DbError &err) {
        Q_EMIT engineError(err.message());
        return;
    }
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    Q_EMIT totalsChanged();
}

// Returns false on a refusal or a database error and refreshes the row only on success;
// accountChosen leaves the panel open when this returns false.
bool VoucherLineModel::pickAccount(int row, const QString &code)
{
    if (row < 0 || row >= m_lines.size())
        return false;
    Outcome o;
    try {
        o = entry().pickLineAccount(m_lines.at(row).id, code);
    } catch (const DbError &err) {
        Q_EMIT engineError(err.message());
        return false;
    }
    if (o)
        refreshLine(row);
    return o.ok;
}

// ---- delegate -------------------------------------------------------------------------------------

VoucherLineDelegate::VoucherLineDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// The editor's parent is the view's viewport, so the view is found as that widget's parent. Name
// and Department cells get no editor.
QWidget *VoucherLineDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *model = qobject_cast<const VoucherLineModel *>(index.model());
    auto *view = qobject_cast<VoucherLineView *>(parent->parentWidget());
    if (!model)
        return nullptr;
    QLineEdit *editor = nullptr;
    switch (model->fieldOf(index.column())) {
    case LineField::Summary: {
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("edtZy"));
        edit->setMaxLength(textrules::kSummaryLength);
        QAction *button = edit->addAction(ellipsisIcon(), QLineEdit::TrailingPosition);
        button->setToolTip(QStringLiteral("常用摘要 (Ctrl+Enter)"));
        // createEditor is const, but the signal has to be emitted from a non-const delegate. The
        // button forwards its own editor, so each click refers to the summary being typed.
        auto *self = const_cast<VoucherLineDelegate *>(this);
        connect(button, &QAction::triggered, self, [self, edit] { Q_EMIT self->summaryButton(edit); });
        editor = edit;
        break;
    }
    case LineField::Code: {
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("edtKmdh"));
        edit->setMaxLength(kCodeLength);
        refuseSymbolCharacters(edit);
        editor = edit;
        break;
    }
    case LineField::Amount:
    case LineField::Amount2: {
        auto *edit = new MoneyEdit(parent);
        edit->setObjectName(model->fieldOf(index.column()) == LineField::Amount ? QStringLiteral("edtJe")
                                                                                 : QStringLiteral("edtJe2"));
        edit->setDecimals(2); // a voucher is kept in yuan and fen
        edit->setAllowNegative(true);
        edit->setMaxLength(MoneyEdit::kVoucherAmountWidth);
        editor = edit;
        break;
    }
    default: return nullptr;
    }
    editor->setFrame(false);
    // The view is told about each editor so it can track the code editor for the account picker.
    if (view)
        view->editorCreated(editor, index);
    return editor;
}

void VoucherLineDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *money = qobject_cast<MoneyEdit *>(editor)) {
        const Money m = index.data(Qt::EditRole).value<Money>();
        // A zero amount opens an empty box, so typing starts fresh instead of appending to "0.00".
        money->setText(m.isZero() ? QString() : m.toPlainText());
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        edit->setText(index.data(Qt::EditRole).toString());
    }
}

void VoucherLineDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // MoneyEdit must be tested first: it is also a QLineEdit and would otherwise be written back
    // as plain text.
    if (auto *money = qobject_cast<MoneyEdit *>(editor))
        model->setData(index, QVariant::fromValue(money->value()));
    else if (auto *edit = qobject_cast<QLineEdit *>(editor))
        model->setData(index, edit->text());
}

void VoucherLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    auto *model = qobject_cast<const VoucherLineModel *>(index.model());
    if (!model || model->fieldOf(index.column()) != LineField::Department)
        return;
    // The 部门 cell's button, at its right edge.
    const QRect r = option.rect;
    // The button is 16 px wide, 1 px from the cell's right edge and 2 px in from top and bottom: a
    // cell with right edge 200, top 50 and height 26 gets a button at x 183, y 52, sized 16×22.
    const QRect button(r.right() - 17, r.top() + 2, 16, r.height() - 4);
    painter->save();
    painter->setPen(QColor(150, 150, 150));
    painter->setBrush(QColor(236, 236, 236));
    painter->drawRect(button.adjusted(0, 0, -1, -1));
    painter->setPen(QColor(60, 60, 60));
    painter->drawText(button, Qt::AlignCenter, QStringLiteral("…"));
    painter->restore();
}

// Ctrl+Enter in the summary editor asks for common summaries. Any other key is offered to the view
// first through keyInEditor, which relies on the view's slot setting *handled before the emit
// returns. Plain Enter is consumed and reported, and the view commits and walks on.
bool VoucherLineDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        if (isEnter(key->key()) && ctrl && editor->objectName() == QLatin1String("edtZy")) {
            Q_EMIT summaryButton(editor);
            return true;
        }
        bool handled = false;
        Q_EMIT keyInEditor(editor, key->key(), key->modifiers(), &handled);
        if (handled)
            return true;
        if (isEnter(key->key()) && !ctrl) {
            Q_EMIT enterPressed(editor);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// A left click released on an amount or department cell is swallowed, so no inline editing starts;
// a window is asked for instead. Space does the same on a department cell.
bool VoucherLineDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    auto *lines = qobject_cast<VoucherLineModel *>(model);
    if (lines) {
        const LineField f = lines->fieldOf(index.column());
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            if (isAmount(f)) {
                Q_EMIT amountCellClicked(index);
                return true;
            }
            if (f == LineField::Department) {
                Q_EMIT departmentCellActivated(index);
                return true;
            }
        }
        if (event->type() == QEvent::KeyPress && f == LineField::Department &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
            Q_EMIT departmentCellActivated(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- view --------------------------------------------------------------------------------------------

VoucherLineView::VoucherLineView(VoucherLineModel *model, QWidget *parent)
    : QTableView(parent), m_model(model), m_delegate(new VoucherLineDelegate(this))
{
    setModel(model);
    setItemDelegate(m_delegate);
    // Exactly one cell is selected at a time; rows are not selected as a whole.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed lets typing on a selected cell open its editor straight away.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setSortingEnabled(false);
    setTabKeyNavigation(true);
    setWordWrap(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(26);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(40);

    // Sizes every column by its field. Name stretches to take the space left over, so the amount
    // and department columns keep fixed widths.
    auto widths = [this] {
        QHeaderView *h = horizontalHeader();
        for (int c = 0; c < m_model->columnCount(); ++c) {
            switch (m_model->fieldOf(c)) {
            case LineField::Summary: h->resizeSection(c, 280); break;
            case LineField::Code: h->resizeSection(c, 110); break;
            case LineField::Name: h->setSectionResizeMode(c, QHeaderView::Stretch); break;
            case LineField::Amount:
            case LineField::Amount2: h->resizeSection(c, 140); break;
            case LineField::Department: h->resizeSection(c, 56); break;
            }
        }
    };
    widths();

    connect(m_delegate, &VoucherLineDelegate::enterPressed, this, &VoucherLineView::onEnter);
    connect(m_delegate, &VoucherLineDelegate::keyInEditor, this, &VoucherLineView::onEditorKey);
    connect(m_delegate, &VoucherLineDelegate::summaryButton, this, [this](QWidget *editor) {
        // The row is taken before the editor closes, and the text is committed first, so the typed
        // summary is kept when the picker opens.
        const int row = currentIndex().row();
        commitData(editor);
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        Q_EMIT summaryPickerRequested(row);
    });
    // Modal windows are opened after the click has been handled.
    connect(m_delegate, &VoucherLineDelegate::amountCellClicked, this, [this](const QModelIndex &index) {
        // The cell is made current before the request, so the handler sees the clicked row and
        // column.
        setCurrentIndex(index);
        Q_EMIT amountWindowRequested(index.row(), m_model->fieldOf(index.column()));
    }, Qt::QueuedConnection);
    connect(m_delegate, &VoucherLineDelegate::departmentCellActivated, this, [this](const QModelIndex &index) {
        setCurrentIndex(index);
        Q_EMIT departmentWindowRequested(index.row());
    }, Qt::QueuedConnection);
    // Hides the picker when focus moves anywhere other than the code editor or the panel itself. A
    // hidden view, or focus going to no widget, leaves the panel as it is.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!m_picker || !m_picker->isVisible() || !isVisible() || !now)
            return;
        if (now == m_codeEditor || m_picker->isAncestorOf(now))
            return;
        hidePicker();
    });
}

void VoucherLineView::setLineColor(const QColor &color)
{
    // The one colour is used for grid lines, header text and header borders.
    setStyleSheet(QStringLiteral("QTableView{gridline-color:%1;selection-background-color:#cfe3ff;"
                                 "selection-color:black;}"
                                 "QHeaderView::section{color:%1;background:palette(alternate-base);border:none;"
                                 "border-right:1px solid %1;border-bottom:1px solid %1;padding:4px;}")
                      .arg(color.name()));
}

void VoucherLineView::editCell(int row, LineField field)
{
    // Does nothing for a bad row or for a field this voucher kind lacks. A non-editable target
    // such as Name only becomes current.
    const int column = m_model->columnOf(field);
    if (row < 0 || row >= m_model->rowCount() || column < 0)
        return;
    const QModelIndex index = m_model->index(row, column);
    setFocus(Qt::OtherFocusReason);
    setCurrentIndex(index);
    scrollTo(index);
    if (m_model->flags(index) & Qt::ItemIsEditable)
        edit(index);
}

void VoucherLineView::commitOpenEditor()
{
    // Commits and closes the open editor, if there is one. Delegate editors are usually not index
    // widgets, so the editor is found as the focused widget whose parent is the viewport.
    if (state() != QAbstractItemView::EditingState)
        return;
    QWidget *editor = indexWidget(currentIndex());
    if (!editor) {
        // The editor of the current cell is not an index widget: find it by focus.
        editor = QApplication::focusWidget();
        if (!editor || editor->parentWidget() != viewport())
            return;
    }
    commitData(editor);
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void VoucherLineView::editorCreated(QWidget *editor, const QModelIndex &)
{
    // Only the account-code editor is tracked. Starting a new one resets the walked flag, so the
    // arrow keys begin afresh.
    auto *code = qobject_cast<QLineEdit *>(editor);
    if (!code || code->objectName() != QLatin1String("edtKmdh"))
        return;
    m_codeEditor = code;
    m_pickerWalked = false;
    // Each typed change shows the panel without taking focus, copies the text into its search box,
    // and resets the arrow-key walk.
    connect(code, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!m_picker)
            return;
        m_pickerWalked = false;
        if (!m_picker->isVisible())
            openPicker(false);
        m_picker->searchBox()->setText(text);
    });
}

// Puts the panel just below the cell. When it would run past the host's bottom it goes above
// instead: with a host 500 px high and a cell bottom at 300, 301 + 300 > 500, so y becomes the
// cell top minus 301, but never less than 0. x is then kept inside the host.
void VoucherLineView::placePicker()
{
    QWidget *host = m_picker->parentWidget();
    const QRect cell = visualRect(currentIndex());
    QPoint at = viewport()->mapTo(host, cell.bottomLeft() + QPoint(0, 1));
    const QSize size(460, 300);
    if (at.y() + size.height() > host->height())
        at.setY(qMax(0, viewport()->mapTo(host, cell.topLeft()).y() - size.height() - 1));
    at.setX(qBound(0, at.x(), qMax(0, host->width() - size.width())));
    m_picker->setGeometry(QRect(at, size));
}

void VoucherLineView::openPicker(bool withFocus)
{
    if (!m_picker)
        return;
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    // With focus requested, the code editor is closed and its text discarded, because the panel's
    // search box now takes the keys.
    if (withFocus && m_codeEditor) {
        // The panel's search box takes the keys: the typed text is dropped.
        QWidget *editor = m_codeEditor;
        m_codeEditor = nullptr;
        QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
    // The panel is reloaded and placed only when hidden, so a panel that is already open keeps its
    // list and position.
    if (!m_picker->isVisible()) {
        m_picker->reload();
        placePicker();
        m_picker->show();
        m_picker->raise();
    }
    m_pickerWalked = false;
    if (withFocus) {
        m_picker->searchBox()->clear();
        m_picker->focusSearch();
    }
}

void VoucherLineView::hidePicker()
{
    if (m_picker && m_picker->isVisible())
        m_picker->hide();
    m_pickerWalked = false;
}

bool VoucherLineView::pickerVisible() const { return m_picker && m_picker->isVisible(); }

void VoucherLineView::accountChosen(const QString &code)
{
    // The row is read before the editor closes. The editor is closed with its text discarded, so
    // the typed code is not committed over the picked one.
    const int row = currentIndex().row();
    if (m_codeEditor) {
        QWidget *editor = m_codeEditor;
        m_codeEditor = nullptr;
        QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
    if (!m_model->pickAccount(row, code))
        return; // has sub-accounts: the panel stays open
    hidePicker();
    // After a successful pick the cursor goes straight to the line's amount cell.
    editCell(row, LineField::Amount);
}

void VoucherLineView::onEditorKey(QWidget *editor, int key, Qt::KeyboardModifiers modifiers, bool *handled)
{
    // Only the account-code editor's keys are handled here, and only when a picker panel exists.
    if (editor != m_codeEditor || !m_picker)
        return;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    // Alt+Down or Ctrl+Enter opens the panel and moves focus into its search box.
    if ((key == Qt::Key_Down && alt) || (isEnter(key) && ctrl)) {
        openPicker(true);
        *handled = true;
        return;
    }
    if (!m_picker->isVisible())
        return;
    DataGrid *grid = m_picker->grid();
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && grid->rowCount() > 0) {
        // The first arrow press selects row 0 when nothing is current, or keeps the current row.
        // Later presses move one row at a time, clamped: with 5 rows and row 4 current, Down stays
        // on 4.
        if (m_pickerWalked) {
            const int row = grid->currentRow() + (key == Qt::Key_Down ? 1 : -1);
            grid->setCurrentRow(qBound(0, row, grid->rowCount() - 1));
        } else if (grid->currentRow() < 0) {
            grid->setCurrentRow(0);
        }
        m_pickerWalked = true;
        *handled = true;
    } else if (isEnter(key) && m_pickerWalked) {
        m_picker->choose();
        *handled = true;
    }
}

void VoucherLineView::onEnter(QWidget *editor)
{
    const bool codeCell = editor == m_codeEditor;
    auto *box = qobject_cast<QLineEdit *>(editor);
    // The typed code is read before commitData and closeEditor, because closing removes the
    // editor.
    const QString typed = codeCell && box ? box->text().trimmed() : QString();
    commitData(editor);
    if (editor == m_codeEditor)
        m_codeEditor = nullptr;
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    // A refused account code: the cell is typed again instead of walking on.
    const QModelIndex index = currentIndex();
    // When a code was typed but the line's code is still empty afterwards, the code was refused
    // and the same cell opens again.
    if (codeCell && !typed.isEmpty() && index.isValid() && m_model->lineAt(index.row()).code.isEmpty()) {
        edit(index);
        return;
    }
    if (codeCell)
        hidePicker(); // the typed code is taken; the list has nothing more to offer
    moveNext();
}

// From Department it asks for a new line; otherwise it moves one column right, skipping Name. On a
// plain voucher, Code (1) skips Name (2) to Amount (3), and Amount goes to Department (4), which
// only becomes current.
void VoucherLineView::moveNext()
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    const LineField f = m_model->fieldOf(index.column());
    if (f == LineField::Department) {
        Q_EMIT addLineRequested();
        return;
    }
    int column = index.column() + 1;
    if (m_model->fieldOf(column) == LineField::Name)
        ++column;
    const QModelIndex next = m_model->index(index.row(), column);
    setCurrentIndex(next);
    if (m_model->flags(next) & Qt::ItemIsEditable)
        edit(next);
}

void VoucherLineView::keyPressEvent(QKeyEvent *event)
{
    // Enter without an open editor also walks to the next cell, instead of being handled by the
    // base class.
    if (isEnter(event->key()) && state() != QAbstractItemView::EditingState) {
        if (currentIndex().isValid()) {
            moveNext();
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

// Steps over Name in the direction of travel: right from Code lands on the amount column, and left
// from the amount column lands on Code.
QModelIndex VoucherLineView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    QModelIndex next = QTableView::moveCursor(action, modifiers);
    // 科目名称 never takes the cursor.
    if (next.isValid() && m_model->fieldOf(next.column()) == LineField::Name) {
        const bool back = action == MoveLeft || action == MovePrevious;
        next = m_model->index(next.row(), next.column() + (back ? -1 : 1));
    }
    return next;
}

void VoucherLineView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Stops tracking the code editor once it closes, and hides the panel unless focus has moved
    // into the panel.
    if (editor == m_codeEditor)
        m_codeEditor = nullptr;
    QTableView::closeEditor(editor, hint);
    QWidget *focus = QApplication::focusWidget();
    if (m_picker && m_picker->isVisible() && !(focus && m_picker->isAncestorOf(focus)))
        hidePicker();
}

// ---- footer -----------------------------------------------------------------------------------------

LineFooter::LineFooter(VoucherLineView *view, QWidget *parent) : QWidget(parent), m_view(view), m_color(Qt::black)
{
    // One line of text plus 10 px of padding.
    setFixedHeight(fontMetrics().height() + 10);
    // Repaints when column widths or the horizontal scroll change, so each text stays under its
    // column.
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { update(); });
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    connect(view->lineModel(), &VoucherLineModel::totalsChanged, this, &LineFooter::refresh);
}

void LineFooter::refresh() { update(); }

void LineFooter::setColor(const QColor &color)
{
    m_color = color;
    update();
}

// Summary shows the line count. Amount columns show their sum, or the out-of-range message when
// the sum overflows. Name shows the debit–credit difference on a transfer. Every other field shows
// nothing.
QString LineFooter::textUnder(LineField field) const
{
    VoucherLineModel *model = m_view->lineModel();
    switch (field) {
    case LineField::Summary: return QStringLiteral("行数：%1").arg(model->rowCount());
    case LineField::Amount:
    case LineField::Amount2:
        // A field this voucher kind lacks, such as Amount2 on a payment, gets no text, and
        // paintEvent skips it.
        if (model->columnOf(field) < 0)
            return {};
        if (const std::optional<Money> total = model->sum(field))
            return total->toCurrencyText();
        return Money::outOfRangeMessage();
    case LineField::Name:
        // A transfer shows how far it is from balancing while the lines are keyed.
        if (model->kind() == VoucherKind::Transfer) {
            const std::optional<Money> debit = model->sum(LineField::Amount), credit = model->sum(LineField::Amount2);
            if (!debit || !credit)
                return Money::outOfRangeMessage();
            return VoucherEntry::differenceText(*debit, *credit);
        }
        return {};
    default: return {};
    }
}

// Non-transfer vouchers are never unbalanced. On a transfer, an overflowing sum on either side
// also counts as unbalanced.
bool LineFooter::unbalanced() const
{
    VoucherLineModel *model = m_view->lineModel();
    if (model->kind() != VoucherKind::Transfer)
        return false;
    const std::optional<Money> debit = model->sum(LineField::Amount), credit = model->sum(LineField::Amount2);
    return !debit || !credit || *debit != *credit;
}

void LineFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::AlternateBase));
    p.setPen(m_color);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    QHeaderView *header = m_view->horizontalHeader();
    // Gives the x of the viewport's origin in the footer's own coordinates. Because
    // sectionViewportPosition turns negative when scrolled, each text follows its header section.
    const int offset = m_view->viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
    VoucherLineModel *model = m_view->lineModel();
    for (int c = 0; c < model->columnCount(); ++c) {
        const LineField f = model->fieldOf(c);
        const QString text = textUnder(f);
        if (text.isEmpty())
            continue;
        // Text is inset 4 px on each side of the column.
        const QRect cell(offset + header->sectionViewportPosition(c) + 4, 0, header->sectionSize(c) - 8, height());
        const bool difference = f == LineField::Name;
        // Only the difference under Name turns red, and only while the transfer is unbalanced.
        p.setPen(difference && unbalanced() ? readableOn(QColor(0xd0, 0x00, 0x00), {palette().color(QPalette::AlternateBase)}) : m_color);
        p.drawText(cell, (f == LineField::Summary ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, text);
    }
}

} // namespace qv::ui
