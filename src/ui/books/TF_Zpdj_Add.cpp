/*
 * Cheque form used both for new cheques and for stored ones. startNew clears m_id and the fields;
 * startModify stores the cheque's id and fills the fields from it. btnOKClick adds or modifies
 * depending on whether m_id is set, using input() to read the form. Because the owner reuses one
 * instance, one of the start methods must run before every exec. The settled-date editor is
 * disabled while the 尚未报销 box is ticked, and input() then sends an empty settled date.
 */
#include "books/TF_Zpdj_Add.h"

#include "common/Dates.h"
#include "db/DbError.h"
#include "widgets/DialogParts.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"
#include "widgets/MoneyEdit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace qv::ui {

TF_Zpdj_Add::TF_Zpdj_Add(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_taken(new QDateEdit(this)), m_settled(new QDateEdit(this)),
      m_taker(new QLineEdit(this)), m_number(new QLineEdit(this)), m_purpose(new QLineEdit(this)),
      m_note(new QLineEdit(this)), m_amount(new MoneyEdit(this)),
      m_unsettled(new QCheckBox(QStringLiteral("尚未报销"), this))
{
    setObjectName(QStringLiteral("TF_Zpdj_Add"));
    setWindowTitle(QStringLiteral("增加支票"));
    setModal(true);
    m_taken->setObjectName(QStringLiteral("tlyrq"));
    m_settled->setObjectName(QStringLiteral("tbxrq"));
    // Both date editors use the same display format and calendar popup.
    for (QDateEdit *d : {m_taken, m_settled}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    const struct {
        QLineEdit *edit;
        const char *name;
    } edits[] = {{m_taker, "tlydwhr"}, {m_number, "tzph"}, {m_purpose, "tyt"}, {m_note, "tbz"}};
    for (const auto &e : edits) {
        e.edit->setObjectName(QString::fromLatin1(e.name));
        // Each of the four text fields is capped at ChequeRegister::kMaxText characters.
        e.edit->setMaxLength(ChequeRegister::kMaxText);
        refuseSymbolCharacters(e.edit);
    }
    m_amount->setObjectName(QStringLiteral("tyj"));
    // Negative amounts are accepted; the text is limited to 12 characters.
    m_amount->setAllowNegative(true);
    m_amount->setMaxLength(12);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("领用日期："), m_taken);
    m_unsettled->setObjectName(QStringLiteral("chkWbx"));
    // Ticking the box disables the settled-date editor. The signal fires only on a change, and
    // both start out agreeing (box unticked, editor enabled), so the editor always follows the
    // box.
    connect(m_unsettled, &QCheckBox::toggled, m_settled, &QWidget::setDisabled);
    auto *settledRow = new QHBoxLayout;
    settledRow->addWidget(m_settled, 1);
    settledRow->addWidget(m_unsettled);
    form->addRow(QStringLiteral("报销日期："), settledRow);
    form->addRow(QStringLiteral("领用单位及领用人："), m_taker);
    form->addRow(QStringLiteral("支票号："), m_number);
    form->addRow(QStringLiteral("预计金额："), m_amount);
    form->addRow(QStringLiteral("用途："), m_purpose);
    form->addRow(QStringLiteral("备注："), m_note);
    QPushButton *ok = dialogButton(this, QStringLiteral("确定(F5)"), QStringLiteral("btnOK"));
    QPushButton *cancel = dialogButton(this, QStringLiteral("退出(Esc)"), QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &TF_Zpdj_Add::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layoutFormDialog(this, form, {ok, cancel});
    // Tab follows the fields as they read from top to bottom.
    const QList<QWidget *> order = {m_taken, m_settled, m_unsettled, m_taker, m_number, m_amount, m_purpose, m_note};
    // Chains each widget to the next one in the list.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    KeyFilter::install(this, {{Qt::Key_F5, ok->objectName()}, {Qt::Key_Escape, cancel->objectName()}});
}

void TF_Zpdj_Add::startNew()
{
    // With m_id empty, btnOKClick adds instead of modifying.
    m_id.reset();
    const QDate today = QDate::currentDate();
    m_taken->setDate(today);
    // The settled date is set to today even while disabled, so unticking the box starts from
    // today.
    m_settled->setDate(today);
    m_unsettled->setChecked(true); // a cheque just taken is not yet settled
    for (QLineEdit *e : {m_taker, m_number, m_purpose, m_note})
        e->clear();
    m_amount->setValue(Money());
    m_taker->setFocus(Qt::OtherFocusReason);
}

void TF_Zpdj_Add::startModify(const Cheque &cheque)
{
    m_id = cheque.id;
    m_taken->setDate(dates::fromText(cheque.takenDate));
    m_unsettled->setChecked(cheque.outstanding());
    // An outstanding cheque has no stored settled date, so the editor shows today as a starting
    // value.
    m_settled->setDate(cheque.outstanding() ? QDate::currentDate() : dates::fromText(cheque.settledDate));
    m_taker->setText(cheque.taker);
    m_number->setText(cheque.number);
    m_purpose->setText(cheque.purpose);
    m_note->setText(cheque.note);
    m_amount->setValue(cheque.amount);
    m_taker->setFocus(Qt::OtherFocusReason);
}

void TF_Zpdj_Add::setModifyTitle()
{
    setObjectName(QStringLiteral("TF_Zpdj_Modi"));
    setWindowTitle(QStringLiteral("修改支票"));
}

ChequeInput TF_Zpdj_Add::input() const
{
    // When the box is ticked the settled date is sent as an empty string instead of the editor's
    // date.
    return ChequeInput{dates::toText(m_taken->date()), m_unsettled->isChecked() ? QString() : dates::toText(m_settled->date()),
                       m_taker->text(),
                       m_number->text(), m_amount->value(), m_purpose->text(), m_note->text()};
}

void TF_Zpdj_Add::btnOKClick()
{
    const SessionState &s = m_ctx.session();
    ChequeRegister reg(m_ctx.db(), s.workYear, s.codeLevels(), s.operatorName);
    Outcome saved;
    try {
        // A stored id means modify that cheque, otherwise add; input() is read at the moment of
        // saving.
        saved = m_id ? reg.modify(*m_id, input()) : reg.add(input());
    } catch (const DbError &e) {
        messages::error(this, e.message());
        return;
    }
    // On a refusal the message is shown and the dialog stays open with the entries kept.
    if (!saved.ok) {
        messages::info(this, saved.message);
        return;
    }
    // A successful save can still carry a message, which is shown before the dialog closes as
    // accepted.
    if (!saved.message.isEmpty())
        messages::info(this, saved.message);
    accept();
}

} // namespace qv::ui
