/*
 * Runs the amount window for one voucher line, which works like an adding machine. open() reads
 * the line's code, name and stored amount for one side through a fresh VoucherEntry and makes that
 * amount the starting total. Enter in the amount box folds the typed value into the total.
 * btnOkClick() adds anything still typed and then writes the total with setAmount. run() keeps one
 * window across calls, points it at the caller's EntrySession before open(), and returns true only
 * when the write succeeded and the dialog was accepted.
 */
#include "vouchers/TF_Pzlr_Je.h"

#include "db/DbError.h"
#include "vouchers/EntrySession.h"
#include "widgets/KeptWindow.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"
#include "widgets/MoneyEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

TF_Pzlr_Je::TF_Pzlr_Je(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_code(new QLabel(this)), m_name(new QLabel(this)), m_totalBox(new QLineEdit(this)),
      m_amount(new MoneyEdit(this)), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TF_Pzlr_Je"));
    setWindowTitle(QStringLiteral("录入凭证金额"));
    setModal(true);
    m_code->setObjectName(QStringLiteral("tkmdh"));
    m_name->setObjectName(QStringLiteral("tkm"));
    m_totalBox->setObjectName(QStringLiteral("thjje"));
    m_totalBox->setReadOnly(true);
    m_totalBox->setFocusPolicy(Qt::NoFocus);
    m_totalBox->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_amount->setObjectName(QStringLiteral("tje"));
    m_amount->setMaxLength(MoneyEdit::kVoucherAmountWidth);
    m_amount->setDecimals(2); // a voucher is kept in yuan and fen
    m_amount->setAllowNegative(true);

    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("科目代号："), this), 0, 0);
    form->addWidget(m_code, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("科目名称："), this), 1, 0);
    form->addWidget(m_name, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("合计金额："), this), 2, 0);
    form->addWidget(m_totalBox, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("发生金额："), this), 3, 0);
    form->addWidget(m_amount, 3, 1);
    auto *hint = new QLabel(QStringLiteral("输入金额，然后按回车键或直接按确定按钮。"), this);
    hint->setStyleSheet(QStringLiteral("color:#1a56b0;"));
    form->addWidget(hint, 4, 0, 1, 2);

    auto *ok = new QPushButton(QStringLiteral("确定(F5)"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto *exit = new QPushButton(QStringLiteral("退出(Esc)"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    for (QPushButton *b : {ok, exit}) {
        // No button is a default, so Enter in the amount box only reaches addTyped through
        // returnPressed and never presses 确定 as well.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(380, 200);

    connect(ok, &QPushButton::clicked, this, &TF_Pzlr_Je::btnOkClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_amount, &QLineEdit::returnPressed, this, &TF_Pzlr_Je::addTyped);
    // The filter finds the buttons by object name, so these names must match the ones set on the
    // buttons above.
    KeyFilter::install(this, {{Qt::Key_F5, QStringLiteral("btnOK")}, {Qt::Key_Escape, QStringLiteral("btnExit")}});
}

VoucherEntry TF_Pzlr_Je::entry() const
{
    // If run() has not yet set a session, a default-constructed EntrySession stands in, so entry()
    // never dereferences a null pointer.
    static const EntrySession none;
    return VoucherEntry(m_ctx.db(), m_ctx.session(), m_entrySession ? *m_entrySession : none);
}

bool TF_Pzlr_Je::open(qint64 lineId, AmountSide side)
{
    // No line comes back for this id when it cannot be opened; the window's earlier state is then
    // left as it was.
    const std::optional<WorkLine> line = entry().line(lineId);
    if (!line)
        return false;
    m_lineId = lineId;
    m_side = side;
    m_code->setText(line->code);
    m_name->setText(line->name);
    // The running total starts from what the line already holds on this side: a line at 100.00
    // plus a typed 20 and Enter gives 120.00.
    m_total = entry().amountOf(lineId, side);
    // Clears the box so that a value typed in an earlier run is not added again.
    m_amount->clear();
    showTotal();
    m_amount->setFocus();
    return true;
}

void TF_Pzlr_Je::showTotal() { m_totalBox->setText(m_total.toCurrencyText()); }

bool TF_Pzlr_Je::addTyped()
{
    // checkedAdd gives no value when the sum would leave Money's range; the total and the typed
    // text then stay as they were, so the user can correct them.
    const std::optional<Money> total = m_total.checkedAdd(m_amount->value());
    if (!total) {
        messages::info(this, Money::outOfRangeMessage());
        return false;
    }
    m_total = *total;
    m_amount->clear();
    showTotal();
    return true;
}

void TF_Pzlr_Je::btnOkClick()
{
    // A zero in the box adds nothing. Otherwise the typed value is added first, and an overflow
    // stops here with nothing written: a total of 50.00 with -20 still typed writes 30.00.
    if (!m_amount->value().isZero() && !addTyped())
        return;
    try {
        // A refusal or a database error keeps the window open with a message, so the typed total
        // is not lost.
        const Outcome o = entry().setAmount(m_lineId, m_total, m_side);
        if (!o) {
            messages::info(this, o.message);
            return;
        }
    } catch (const DbError &e) {
        messages::error(this, e.message());
        return;
    }
    accept();
}

bool TF_Pzlr_Je::run(const AppContext &ctx, QWidget *parent, const EntrySession &entrySession, qint64 lineId,
                     AmountSide side)
{
    // The QPointer becomes null if the window is destroyed; keptWindow is given it together with
    // this call's context and parent.
    static QPointer<TF_Pzlr_Je> window;
    keptWindow(window, ctx, parent);
    // The session must be set before open(), because open() reads the line through entry(). The
    // caller's session must also outlive exec().
    window->m_entrySession = &entrySession;
    try {
        if (!window->open(lineId, side))
            return false;
    } catch (const DbError &e) {
        messages::error(parent, e.message());
        return false;
    }
    // exec() blocks until the window closes; only btnOkClick's accept(), reached after a
    // successful write, counts as true.
    return window->exec() == QDialog::Accepted;
}

} // namespace qv::ui
