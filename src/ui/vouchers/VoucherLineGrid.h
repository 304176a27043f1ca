#pragma once

#include "common/Money.h"
#include "session/AppContext.h"
#include "vouchers/VoucherEntry.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

class QLineEdit;

namespace qv::ui {

class AccountPickerPanel;

// The fields a voucher line grid shows, in display order: 摘要, 科目代号, 科目名称, 金额 (借方金额),
// 贷方金额 (transfer lines only), 部门.
enum class LineField { Summary, Code, Name, Amount, Amount2, Department };

// The operator's working lines of one voucher kind, as an editable table. Every edit goes
// through VoucherEntry; the model keeps the lines as last read and re-reads a line after
// writing it.
class VoucherLineModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The entry session belongs to the window and outlives the model's use of it.
    VoucherLineModel(const AppContext &ctx, VoucherKind kind, const EntrySession &entrySession,
                     QObject *parent = nullptr);

    VoucherKind kind() const { return m_kind; }
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Edit role: a text for the summary and the typed account code, a Money for amounts.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    LineField fieldOf(int column) const;
    int columnOf(LineField field) const; // -1 when the kind has no such column
    const WorkLine &lineAt(int row) const { return m_lines.at(row); }
    int rowOfId(qint64 id) const;
    // The sum of an amount column over the lines shown; nothing when it leaves the range.
    std::optional<Money> sum(LineField field) const;

    // An account chosen in the picker for a line; false when it has sub-accounts.
    bool pickAccount(int row, const QString &code);
    // Re-reads one line after something else (the amount or department window) changed it.
    void refreshLine(int row);

Q_SIGNALS:
    // An edit the core refused, with its message (shown in the "系统提示" box).
    void refused(const QString &message);
    // An engine error while writing or reading.
    void engineError(const QString &message);
    void totalsChanged();

private:
    VoucherEntry entry() const;

    AppContext m_ctx;
    const EntrySession &m_entrySession;
    VoucherKind m_kind;
    QList<WorkLine> m_lines;
};

// The cell editors: a summary box with a button for the summary picker (also Ctrl+Enter), an
// account-code box whose drop-down is the account picker, and exact amount boxes. Enter in an
// editor is handed to the view, which moves on to the next cell.
class VoucherLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit VoucherLineDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    void enterPressed(QWidget *editor);
    void keyInEditor(QWidget *editor, int key, Qt::KeyboardModifiers modifiers, bool *handled);
    void summaryButton(QWidget *editor);
    // A click on an amount cell (the amount window) or on the 部门 cell, Space on the 部门 cell.
    void amountCellClicked(const QModelIndex &index);
    void departmentCellActivated(const QModelIndex &index);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

// The line grid of one tab: Enter walks 摘要 → 科目代号 → amounts → 部门, and Enter on 部门
// asks for a new line; 科目名称 never takes the cursor. Columns cannot be sorted or moved.
// While the account-code cell is edited, the account picker panel drops down under it and
// filters on what is typed; Up and Down walk its list, and Enter then takes the account shown
// there (F5 too) instead of the typed code.
class VoucherLineView : public QTableView {
    Q_OBJECT
public:
    VoucherLineView(VoucherLineModel *model, QWidget *parent = nullptr);

    VoucherLineModel *lineModel() const { return m_model; }
    void setPicker(AccountPickerPanel *panel) { m_picker = panel; }
    void setLineColor(const QColor &color);

    // Starts editing a cell of a row (the summary cell of a new line, for instance).
    void editCell(int row, LineField field);
    // Writes and closes an open cell editor (before saving, adding or deleting lines).
    void commitOpenEditor();
    // The account code editor when it is open.
    QLineEdit *codeEditor() const { return m_codeEditor; }
    // Shows the picker under the current code cell; withFocus puts the focus in its search box.
    void openPicker(bool withFocus);
    void hidePicker();
    bool pickerVisible() const;
    // The picker chose an account: the current line takes it and the cursor moves on.
    void accountChosen(const QString &code);
    // Moves to the next cell as Enter does.
    void moveNext();

Q_SIGNALS:
    void addLineRequested();
    void summaryPickerRequested(int row);
    void amountWindowRequested(int row, LineField field);
    void departmentWindowRequested(int row);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void editorCreated(QWidget *editor, const QModelIndex &index);
    void placePicker();
    void onEnter(QWidget *editor);
    void onEditorKey(QWidget *editor, int key, Qt::KeyboardModifiers modifiers, bool *handled);

    VoucherLineModel *m_model;
    VoucherLineDelegate *m_delegate;
    QPointer<AccountPickerPanel> m_picker;
    QPointer<QLineEdit> m_codeEditor;
    bool m_pickerWalked = false; // Up/Down moved in the picker's list since the last keystroke
    friend class VoucherLineDelegate;
};

// The footer under a line grid: texts placed under the grid's columns ("行数：3", sums).
class LineFooter : public QWidget {
    Q_OBJECT
public:
    explicit LineFooter(VoucherLineView *view, QWidget *parent = nullptr);
    void refresh();
    // "行数：3" under 摘要, the sums under the amounts, and on a transfer the difference
    // "借贷差额：12.50" under 科目名称 (drawn red while it is not zero).
    QString textUnder(LineField field) const;
    bool unbalanced() const;
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    VoucherLineView *m_view;
    QColor m_color;
};

} // namespace qv::ui
