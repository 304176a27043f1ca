#pragma once

#include "common/Outcome.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>

class QLineEdit;

namespace qv::ui {

// A box of the add and modify dialogs.
struct RecordField {
    QString objectName; // tdh, tmc, ...
    QString caption;    // "部门代号："
    int maxLength = 16;
    bool digitsOnly = false;
};

// The add and modify dialog of the code-and-name lists (departments, settlement methods,
// common summaries): a column of boxes, an optional note, "确定(F5)" btnOk and "退出(Esc)"
// btnExit. One dialog serves both: start() names it (TF_Dept_Add, TF_Dept_Modi, ...), fills
// the boxes and gives the save function, which returns the core's outcome; a refusal is
// shown and the dialog stays open with its input.
class RecordDialog : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<Outcome(const QStringList &texts)>;

    RecordDialog(const QList<RecordField> &fields, const QStringList &noteLines, QWidget *parent);

    // refuseSymbols: the boxes discard the characters with codes 33 to 47, "?" and "@".
    void start(const QString &objectName, const QString &title, const QStringList &values, bool refuseSymbols,
               Save save);
    // start() and exec(): true when saved.
    bool run(const QString &objectName, const QString &title, const QStringList &values, bool refuseSymbols,
             Save save);

    QLineEdit *box(int index) const { return m_boxes.at(index); }
    void btnOkClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<RecordField> m_fields;
    QList<QLineEdit *> m_boxes;
    Save m_save;
};

} // namespace qv::ui
