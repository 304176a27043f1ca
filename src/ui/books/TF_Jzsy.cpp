/*
 * The dialog transfers the year's income and expenditure balances into a surplus account. Each
 * showing and each successful transfer call initValue, which refills the target-account list
 * (keeping the current choice) and the preview of totals and account count. Confirming builds a
 * TransferRequest. If December is already closed, it first asks whether December may be reopened.
 * It then lets the year-end core make the voucher. The dialog closes only when the core reports
 * success.
 */
#include "books/TF_Jzsy.h"

#include "db/DbError.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

QLabel *valueLabel(QWidget *parent, const QString &name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    // Right-aligned so the amounts line up in the form.
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setStyleSheet(QStringLiteral("color: #0000a0;"));
    return l;
}

} // namespace

TF_Jzsy::TF_Jzsy(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_year(valueLabel(this, QStringLiteral("lYear"))), m_target(new QComboBox(this)),
      m_income(valueLabel(this, QStringLiteral("lSr"))), m_expenditure(valueLabel(this, QStringLiteral("lZc"))),
      m_surplus(valueLabel(this, QStringLiteral("lJy"))), m_count(valueLabel(this, QStringLiteral("lCount"))),
      m_ok(new QPushButton(QStringLiteral("确定(F5)"), this))
{
    setObjectName(QStringLiteral("TF_Jzsy"));
    setWindowTitle(QStringLiteral("结转本年收支"));
    setModal(true);
    m_target->setObjectName(QStringLiteral("comKm"));
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_ok->setAutoDefault(false);
    auto *exit = new QPushButton(QStringLiteral("退出(Esc)"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    exit->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("年度："), m_year);
    form->addRow(QStringLiteral("收入合计："), m_income);
    form->addRow(QStringLiteral("支出合计："), m_expenditure);
    form->addRow(QStringLiteral("本年收支结余："), m_surplus);
    form->addRow(QStringLiteral("结转科目数："), m_count);
    form->addRow(QStringLiteral("转入结余科目："), m_target);

    auto *notice = new QLabel(QStringLiteral("生成一张12月31日的转帐凭证，把全部收入、支出明细科目的余额转入结余科目。"
                                             "金额取自本年全部凭证（含12月尚未结帐的凭证）；生成后请审核该凭证并结帐12月。"),
                              this);
    notice->setWordWrap(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(exit);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addLayout(form);
    layout->addWidget(notice);
    layout->addLayout(buttons);
    setFixedWidth(440);

    // Accepts only on success; a decline, a failed Outcome or a DbError leaves the dialog open.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (btnOkClick())
            accept();
    });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    KeyFilter::install(this, {{Qt::Key_F5, m_ok->objectName()}, {Qt::Key_Escape, exit->objectName()}});
}

BooksPeriod TF_Jzsy::period() const
{
    const SessionState &s = m_ctx.session();
    return BooksPeriod{s.workDate, s.workYear, s.codeLevels(), s.operatorName};
}

void TF_Jzsy::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    initValue();
}

void TF_Jzsy::initValue()
{
    m_year->setText(m_ctx.session().workYear);
    try {
        // The choice is remembered before clear() so a refill keeps it. On the first fill nothing
        // is chosen yet, so the default surplus account is looked for instead.
        const QString chosen = m_target->currentData().toString();
        m_target->clear();
        for (const ComboItem &item : yearend::surplusAccounts(m_ctx.db(), period()))
            m_target->addItem(item.text, item.code);
        // When the remembered or default code is not offered, findData gives -1 and the current
        // index stays on the first added item.
        const int keep = m_target->findData(chosen.isEmpty() ? yearend::kSurplusAccount : chosen);
        if (keep >= 0)
            m_target->setCurrentIndex(keep);
        // A DbError before this point leaves the preview fields showing the previous figures.
        const yearend::TransferPreview p = yearend::previewTransfer(m_ctx.db(), period());
        m_income->setText(p.income.toGrouped2());
        m_expenditure->setText(p.expenditure.toGrouped2());
        m_surplus->setText(p.surplus.toGrouped2());
        // The count is the number of accounts in the preview.
        m_count->setText(QString::number(p.accounts.size()));
    } catch (const DbError &e) {
        messages::error(this, e.message());
    }
}

bool TF_Jzsy::btnOkClick()
{
    try {
        yearend::TransferRequest request;
        request.target = m_target->currentData().toString();
        request.finManager = m_ctx.session().finManager;
        // Because the transfer voucher is dated in December, a closed December needs the user's
        // consent; declining returns false and nothing is made.
        if (yearend::decemberClosed(m_ctx.db(), period())) {
            if (!messages::ask(this, QStringLiteral("%1年12月已经结帐。结转凭证要记入12月，"
                                                    "需要先反结帐12月。\n是否反结帐12月并生成结转凭证？")
                                         .arg(m_ctx.session().workYear)))
                return false;
            // The request asks the core to reopen December itself before it writes the voucher.
            request.reopenDecember = true;
        }
        const yearend::TransferResult r = yearend::makeTransferVoucher(m_ctx.db(), period(), request);
        messages::info(this, r.outcome.message);
        // After success the preview is reloaded, so the figures reflect the new voucher.
        if (r.outcome.ok)
            initValue();
        return r.outcome.ok;
    } catch (const DbError &e) {
        messages::error(this, e.message());
        return false;
    }
}

} // namespace qv::ui
