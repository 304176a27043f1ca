/*
 * Builds a form of line edits once from a list of RecordField. start() then reconfigures the same
 * dialog for each use: object name, title, validators, values and the save callback. btnOkClick
 * collects the box texts in field order and passes them to the callback. The dialog closes as
 * accepted only when the outcome succeeds; otherwise the message is shown and the input remains.
 * run() combines start() with exec().
 */
#include "masterdata/RecordDialog.h"

#include "masterdata/MasterListWindow.h"
#include "widgets/DialogParts.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace qv::ui {

RecordDialog::RecordDialog(const QList<RecordField> &fields, const QStringList &noteLines, QWidget *parent)
    : QDialog(parent), m_fields(fields)
{
    setModal(true);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // m_boxes is filled in field order, so box i matches m_fields[i] and values[i].
    for (const RecordField &f : fields) {
        auto *box = new QLineEdit(this);
        box->setObjectName(f.objectName);
        box->setMaxLength(f.maxLength);
        box->setMinimumWidth(200);
        form->addRow(f.caption, box);
        m_boxes << box;
    }
    auto *ok = dialogButton(this, QStringLiteral("确定(F5)"), QStringLiteral("btnOk"));
    auto *exit = dialogButton(this, QStringLiteral("退出(Esc)"), QStringLiteral("btnExit"));
    QList<QWidget *> below;
    if (!noteLines.isEmpty()) {
        auto *note = new QLabel(noteLines.join(QLatin1Char('\n')), this);
        note->setObjectName(QStringLiteral("lblNote"));
        below << note;
    }
    layoutFormDialog(this, form, {ok, exit}, below);

    connect(ok, &QPushButton::clicked, this, &RecordDialog::btnOkClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    KeyFilter::install(this, {{Qt::Key_F5, QStringLiteral("btnOk")}, {Qt::Key_Escape, QStringLiteral("btnExit")}});
}

void RecordDialog::start(const QString &objectName, const QString &title, const QStringList &values,
                         bool refuseSymbols, Save save)
{
    setObjectName(objectName);
    setWindowTitle(title);
    m_save = std::move(save);
    for (int i = 0; i < m_boxes.size(); ++i) {
        QLineEdit *box = m_boxes.at(i);
        // Validators are set again on every start() because the dialog is reused. digitsOnly takes
        // precedence over refuseSymbols, and [0-9]* still accepts an empty box.
        if (m_fields.at(i).digitsOnly)
            box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
        else if (refuseSymbols)
            refuseSymbolCharacters(box);
        else
            box->setValidator(nullptr);
        // values.value(i) gives an empty string when fewer values than boxes are passed.
        box->setText(values.value(i));
    }
}

bool RecordDialog::run(const QString &objectName, const QString &title, const QStringList &values,
                       bool refuseSymbols, Save save)
{
    start(objectName, title, values, refuseSymbols, std::move(save));
    return exec() == QDialog::Accepted;
}

void RecordDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_boxes.isEmpty())
        m_boxes.first()->setFocus(Qt::OtherFocusReason);
}

void RecordDialog::btnOkClick()
{
    QStringList texts;
    for (QLineEdit *box : m_boxes)
        texts << box->text();
    // A DbError from the save function is shown by guarded, and because accept() is not reached,
    // the dialog stays open.
    MasterListWindow::guarded(this, [&] {
        const Outcome outcome = m_save(texts);
        if (!outcome) {
            messages::info(this, outcome.message);
            return;
        }
        accept();
    });
}

} // namespace qv::ui
