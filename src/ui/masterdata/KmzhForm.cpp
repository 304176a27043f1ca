/*
 * Builds the add and modify form for one account: what the account is on the left, its
 * opening-year amounts on the right. The owner calls prepareAdd or prepareModify before exec. Both
 * reset every field through clearFields, clear savedCode, then fill in from a fetched Account.
 * btnOkClick reads the fields back with readAccount and passes them to ChartOfAccounts add or
 * modify. It accepts only on a successful outcome and keeps the saved code for the owner. Combo
 * boxes map to one-based code digits by index, so their item order must match the stored codes.
 */
#include "masterdata/KmzhForm.h"

#include "common/TextRules.h"
#include "db/DataModule.h"
#include "db/DbError.h"
#include "masterdata/ChartOfAccounts.h"
#include "session/SessionState.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"
#include "widgets/MoneyEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

ChartOfAccounts chartOf(const AppContext &ctx)
{
    const SessionState &s = ctx.session();
    return ChartOfAccounts(ctx.db(), s.codeLevels(), s.workYear, s.operatorName);
}

QComboBox *makeList(QWidget *parent, const char *name, const QStringList &items)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

MoneyEdit *makeAmount(QWidget *parent, const char *name, int decimals, int maxLength)
{
    auto *edit = new MoneyEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setDecimals(decimals);
    // Negative values are allowed only for the two-decimal amounts, so the four-decimal rate
    // cannot go below zero.
    edit->setAllowNegative(decimals == 2);
    edit->setMaxLength(maxLength);
    return edit;
}

void setIndexFromCode(QComboBox *box, const QString &code)
{
    // Code "3" selects index 2. An empty or non-numeric code gives toInt 0, so index -1, and like
    // any out-of-range index it falls back to the first item.
    const int index = code.toInt() - 1;
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
}

// The inverse of setIndexFromCode: index 2 gives "3".
QString codeOfIndex(const QComboBox *box) { return QString::number(box->currentIndex() + 1); }

} // namespace

TF_Kmzh_Form::TF_Kmzh_Form(const AppContext &ctx, Mode mode, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_dm(ctx.dm()), m_mode(mode)
{
    const bool adding = mode == Mode::Add;
    setObjectName(adding ? QStringLiteral("TF_Kmzh_Add") : QStringLiteral("TF_Kmzh_Modi"));
    setWindowTitle(adding ? QStringLiteral("增加科目账户") : QStringLiteral("修改科目帐户"));
    setModal(true);

    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("tkmdh"));
    m_code->setMaxLength(textrules::kAccountCodeLength);
    m_code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_code));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("tkm"));
    // Only the add form refuses symbol characters; the modify form accepts any character in the
    // name.
    if (adding)
        refuseSymbolCharacters(m_name);
    m_name->setMaxLength(textrules::kAccountNameLength);
    m_class = makeList(this, "comKmlx", ChartOfAccounts::classNames());
    m_bookKind = makeList(this, "comZhzl", ChartOfAccounts::bookKindNames());
    m_detail = new QLineEdit(this);
    m_detail->setObjectName(QStringLiteral("tmx"));
    // The detail field takes at most two digits.
    m_detail->setMaxLength(2);
    m_detail->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_detail));
    m_carryKind = makeList(this, "comJzlx", ChartOfAccounts::carryKindNames());
    m_side = makeList(this, "comJdfx", ChartOfAccounts::sideNames());
    m_pickDetails = new QCheckBox(QStringLiteral("挑对详情"), this);
    m_pickDetails->setObjectName(QStringLiteral("chkTdxq"));
    m_currency = makeList(this, "comBb", ChartOfAccounts::currencies());
    m_rate = makeAmount(this, "thl", 4, 7);
    m_plan = makeAmount(this, "tjh", 2, 12);
    m_debit = makeAmount(this, "tjf", 2, 12);
    m_credit = makeAmount(this, "tdf", 2, 12);
    m_balance = makeAmount(this, "tye", 2, 12);
    m_foreignPlan = makeAmount(this, "twbjh", 2, 12);
    m_foreignDebit = makeAmount(this, "twbjf", 2, 12);
    m_foreignCredit = makeAmount(this, "twbdf", 2, 12);
    m_foreignBalance = makeAmount(this, "twbye", 2, 12);

    m_ok = new QPushButton(QStringLiteral("确定(F5)"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    auto *exit = new QPushButton(QStringLiteral("退出(Esc)"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    // Only Exit loses autoDefault. OK keeps it, so Enter in a field outside the Enter chain below
    // can press OK.
    exit->setAutoDefault(false);

    // Left: what the account is; right: its amounts.
    auto *general = new QGroupBox(QStringLiteral("科目信息"), this);
    auto *left = new QGridLayout(general);
    int row = 0;
    // The lambda shares row by reference, so each call places its label and widget on the next
    // row.
    auto addLeft = [&](const QString &label, QWidget *w) {
        auto *l = new QLabel(label, general);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        left->addWidget(l, row, 0);
        left->addWidget(w, row, 1);
        ++row;
    };
    addLeft(QStringLiteral("科目代号："), m_code);
    addLeft(QStringLiteral("科目名称："), m_name);
    addLeft(QStringLiteral("科目类型："), m_class);
    addLeft(QStringLiteral("帐户类型："), m_bookKind);
    addLeft(QStringLiteral("明        细："), m_detail);
    addLeft(QStringLiteral("结转类型："), m_carryKind);
    addLeft(QStringLiteral("余额方向："), m_side);
    // The check box sits in the widget column without a label and still advances the row.
    left->addWidget(m_pickDetails, row++, 1);
    addLeft(QStringLiteral("币别："), m_currency);
    addLeft(QStringLiteral("汇率："), m_rate);
    left->setRowStretch(row, 1);

    auto *amounts = new QGroupBox(QStringLiteral("年初金额"), this);
    auto *right = new QGridLayout(amounts);
    const QList<QPair<QString, MoneyEdit *>> local = {{QStringLiteral("计划："), m_plan},
                                                       {QStringLiteral("借方："), m_debit},
                                                       {QStringLiteral("贷方："), m_credit},
                                                       {QStringLiteral("余额："), m_balance}};
    const QList<QPair<QString, MoneyEdit *>> foreign = {{QStringLiteral("外币计划："), m_foreignPlan},
                                                         {QStringLiteral("外币借方："), m_foreignDebit},
                                                         {QStringLiteral("外币贷方："), m_foreignCredit},
                                                         {QStringLiteral("外币余额："), m_foreignBalance}};
    row = 0;
    for (const auto &[label, edit] : local) {
        auto *l = new QLabel(label, amounts);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        right->addWidget(l, row, 0);
        right->addWidget(edit, row++, 1);
    }
    // An empty 10-pixel row separates the local amounts from the foreign ones.
    right->setRowMinimumHeight(row++, 10);
    for (const auto &[label, edit] : foreign) {
        auto *l = new QLabel(label, amounts);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        right->addWidget(l, row, 0);
        right->addWidget(edit, row++, 1);
    }
    right->setRowStretch(row, 1);
    for (QWidget *w : {static_cast<QWidget *>(m_code), static_cast<QWidget *>(m_name)})
        w->setMinimumWidth(200);

    auto *columns = new QHBoxLayout;
    columns->addWidget(general, 3);
    columns->addWidget(amounts, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->addLayout(columns);
    layout->addLayout(buttons);
    // The window takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // These four fields form the Enter chain handled in eventFilter.
    for (QWidget *w : {static_cast<QWidget *>(m_code), static_cast<QWidget *>(m_name),
                       static_cast<QWidget *>(m_detail), static_cast<QWidget *>(m_balance)})
        w->installEventFilter(this);

    connect(m_ok, &QPushButton::clicked, this, &TF_Kmzh_Form::btnOkClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    KeyFilter::install(this, {{Qt::Key_F5, QStringLiteral("btnOk")}, {Qt::Key_Escape, QStringLiteral("btnExit")}});
    // The form starts empty with class 1 until prepareAdd or prepareModify fills it.
    clearFields(QStringLiteral("1"));
}

void TF_Kmzh_Form::clearFields(const QString &accountClass)
{
    // An id of 0 means no stored account is being modified.
    m_id = 0;
    m_code->clear();
    m_name->clear();
    m_detail->clear();
    setIndexFromCode(m_class, accountClass);
    for (QComboBox *box : {m_bookKind, m_carryKind, m_side, m_currency})
        box->setCurrentIndex(0);
    m_pickDetails->setChecked(false);
    for (MoneyEdit *edit : {m_rate, m_plan, m_debit, m_credit, m_balance, m_foreignPlan, m_foreignDebit,
                            m_foreignCredit, m_foreignBalance})
        edit->setValue(Money());
    // Clearing also unlocks the code, class, book kind and side, so a reused modify form never
    // carries a lock into the next account.
    setLocked(false);
}

void TF_Kmzh_Form::showAccount(const Account &a)
{
    m_code->setText(a.code);
    m_name->setText(a.name);
    m_detail->setText(a.detail);
    setIndexFromCode(m_class, a.accountClass);
    // The book kind is stored as a number and converted to a digit text so it maps through the
    // same one-based index as the other lists.
    setIndexFromCode(m_bookKind, QString::number(a.bookKind));
    setIndexFromCode(m_carryKind, a.carryKind);
    setIndexFromCode(m_side, a.side);
    m_pickDetails->setChecked(a.pickDetails);
    // The currency is matched by its text. An unknown currency falls back to the first item.
    const int currency = m_currency->findText(a.currency);
    m_currency->setCurrentIndex(currency >= 0 ? currency : 0);
    m_rate->setValue(a.rate);
    m_plan->setValue(a.plan);
    m_debit->setValue(a.debit);
    m_credit->setValue(a.credit);
    m_balance->setValue(a.balance);
    m_foreignPlan->setValue(a.foreignPlan);
    m_foreignDebit->setValue(a.foreignDebit);
    m_foreignCredit->setValue(a.foreignCredit);
    m_foreignBalance->setValue(a.foreignBalance);
}

Account TF_Kmzh_Form::readAccount() const
{
    Account a;
    // Code, name and detail are trimmed, so surrounding spaces never reach the chart.
    a.code = m_code->text().trimmed();
    a.name = m_name->text().trimmed();
    a.detail = m_detail->text().trimmed();
    a.accountClass = codeOfIndex(m_class);
    // The book kind goes back as a number, unlike the other lists, which go back as digit texts.
    a.bookKind = m_bookKind->currentIndex() + 1;
    a.carryKind = codeOfIndex(m_carryKind);
    a.side = codeOfIndex(m_side);
    a.pickDetails = m_pickDetails->isChecked();
    a.currency = m_currency->currentText();
    a.rate = m_rate->value();
    a.plan = m_plan->value();
    a.debit = m_debit->value();
    a.credit = m_credit->value();
    a.balance = m_balance->value();
    a.foreignPlan = m_foreignPlan->value();
    a.foreignDebit = m_foreignDebit->value();
    a.foreignCredit = m_foreignCredit->value();
    a.foreignBalance = m_foreignBalance->value();
    return a;
}

void TF_Kmzh_Form::setLocked(bool locked)
{
    // Locking covers only the code, class, book kind and side. The name, detail, carry kind,
    // currency and amounts stay editable.
    for (QWidget *w : {static_cast<QWidget *>(m_code), static_cast<QWidget *>(m_class),
                       static_cast<QWidget *>(m_bookKind), static_cast<QWidget *>(m_side)})
        w->setEnabled(!locked);
}

void TF_Kmzh_Form::prepareAdd(const QString &accountClass, const QString &copyCode)
{
    // An empty copyCode leaves a blank form in the given class.
    clearFields(accountClass);
    m_savedCode.clear();
    if (copyCode.isEmpty())
        return;
    // When the code is found, the form shows the new account that newAccountFrom derives from it,
    // not the found account itself. A missing code leaves the form blank.
    if (const std::optional<Account> account = chartOf(m_ctx).find(copyCode))
        showAccount(ChartOfAccounts::newAccountFrom(*account));
}

bool TF_Kmzh_Form::prepareModify(qint64 id)
{
    // A missing id returns false with the form cleared and m_id still 0.
    clearFields(QStringLiteral("1"));
    m_savedCode.clear();
    const ChartOfAccounts chart = chartOf(m_ctx);
    const std::optional<Account> account = chart.findById(id);
    if (!account)
        return false;
    m_id = id;
    showAccount(*account);
    // The identity fields are locked when isUsed reports the code as in use.
    setLocked(chart.isUsed(account->code));
    return true;
}

void TF_Kmzh_Form::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A locked code box cannot take the focus: the name is the first thing to change then.
    (m_code->isEnabled() ? m_code : m_name)->setFocus(Qt::OtherFocusReason);
}

bool TF_Kmzh_Form::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            QWidget *next = nullptr;
            // Enter moves along code, name, detail, balance and then OK. For example, Enter in the
            // detail box jumps straight to the balance and skips the lists and the other amounts.
            if (watched == m_code)
                next = m_name;
            else if (watched == m_name)
                next = m_detail;
            else if (watched == m_detail)
                next = m_balance;
            else if (watched == m_balance)
                next = m_ok;
            if (next) {
                next->setFocus(Qt::TabFocusReason);
                // When the target is a QLineEdit, its text is selected so that typing replaces it.
                if (auto *edit = qobject_cast<QLineEdit *>(next))
                    edit->selectAll();
                // Enter is consumed only when it moved the focus; other keys fall through.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TF_Kmzh_Form::btnOkClick()
{
    try {
        ChartOfAccounts chart = chartOf(m_ctx);
        const Account account = readAccount();
        // Add creates from the fields, and modify writes them over the account with m_id.
        const Outcome outcome = m_mode == Mode::Add ? chart.add(account) : chart.modify(m_id, account);
        if (!outcome) {
            // A refusal is shown and the form stays open with the operator's input.
            messages::info(this, outcome.message);
            return;
        }
        // The saved code is kept for the owner, which reads it through savedCode after the form is
        // accepted.
        m_savedCode = account.code;
        accept();
    } catch (const DbError &e) {
        // An engine error is shown and the form stays open.
        messages::error(this, e.message());
    }
}

} // namespace qv::ui
