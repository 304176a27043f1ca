#pragma once

#include "session/AppContext.h"

#include "masterdata/Account.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace qv::ui {

class MoneyEdit;

// The add window (TF_Kmzh_Add, "增加科目账户") and the modify window (TF_Kmzh_Modi,
// "修改科目帐户") of the chart of accounts: the same controls, one form. The opener
// prepares the form, then shows it modally; the chart's checks decide what is stored,
// and a refusal leaves the window open with the input as typed.
class TF_Kmzh_Form : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Modify };

    TF_Kmzh_Form(const AppContext &ctx, Mode mode, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }

    // Add: empty fields with the given class, or a copy of `copyCode` when it names an
    // account of the working year (its amounts at 0).
    void prepareAdd(const QString &accountClass, const QString &copyCode);
    // Modify: the account with that id; code, class, book kind and side are locked while
    // a voucher line of the year uses the account. False when the account is gone.
    bool prepareModify(qint64 id);

    // The code stored by the last successful save.
    QString savedCode() const { return m_savedCode; }

    void btnOkClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearFields(const QString &accountClass);
    void showAccount(const Account &account);
    Account readAccount() const;
    void setLocked(bool locked);

    AppContext m_ctx;
    DataModule &m_dm;
    Mode m_mode;
    qint64 m_id = 0;
    QString m_savedCode;

    QLineEdit *m_code;
    QLineEdit *m_name;
    QComboBox *m_class;
    QComboBox *m_bookKind;
    QLineEdit *m_detail;
    QComboBox *m_carryKind;
    QComboBox *m_side;
    QCheckBox *m_pickDetails;
    QComboBox *m_currency;
    MoneyEdit *m_rate;
    MoneyEdit *m_plan, *m_debit, *m_credit, *m_balance;
    MoneyEdit *m_foreignPlan, *m_foreignDebit, *m_foreignCredit, *m_foreignBalance;
    QPushButton *m_ok;
};

} // namespace qv::ui
