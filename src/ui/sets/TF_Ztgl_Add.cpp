/*
 * Builds a single form for both adding and modifying an account set. startNew or startModify must
 * run before each exec, and the mode is held in m_dbName, which is empty while adding. On OK,
 * modify saves only the four names through accountsets::modify. Add checks the names, gathers
 * levels, currency, start date and, for a server, the URL into a NewSet, and calls
 * accountsets::create, which reports steps through showProgress. On success the created file name
 * is kept for createdDbName and the dialog accepts; database errors are shown as messages instead
 * of escaping.
 */
#include "sets/TF_Ztgl_Add.h"

#include "common/Dates.h"
#include "db/DbError.h"
#include "db/ServerLocation.h"
#include "widgets/DialogParts.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

namespace qv::ui {

namespace {

// Caption, control name and choices of the voucher options, which every set keeps at the
// fixed positions 0, 2, 0, 0.
const struct {
    const char *caption;
    const char *name;
    const char *choices;
    // The index a new set gets; startNew applies it by position, so this order must match
    // m_options.
    int fixed;
} kOptions[] = {
    {"凭证样式：", "comPzys", "收付转凭证|记账凭证", 0},
    {"凭证编号类型：", "comPzbhlx",
     "收付转|收付，转|收，付，转|现金 银行 转账|现收 现付 银收 银付 转账|部门(现金 银行 转账)", 2},
    {"凭证符合流程：", "comPzfhlc", "事后复核|实时复核", 0},
    {"凭证汇总方式：", "comPzhzfs", "按月汇总|按旬汇总|按日汇总", 0},
};

} // namespace

TF_Ztgl_Add::TF_Ztgl_Add(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_setName(new QLineEdit(this)), m_unitName(new QLineEdit(this)),
      m_unitShort(new QLineEdit(this)), m_manager(new QLineEdit(this)), m_currency(new QComboBox(this)),
      m_currencyName(new QLineEdit(this)), m_year(new QLineEdit(this)), m_start(new QDateEdit(this)),
      m_place(new QComboBox(this)), m_serverUrl(new QLineEdit(this)), m_progress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("TF_Ztgl_Add"));
    setWindowTitle(QStringLiteral("帐套管理-增加帐套"));
    setModal(true);

    // Each name box gets its object name, a maximum length and the refusal of symbol characters.
    const struct {
        QLineEdit *edit;
        const char *name;
        int length;
    } boxes[] = {
        {m_setName, "tztname", 64}, {m_unitName, "tdwname", 64}, {m_unitShort, "tdwjc", 64}, {m_manager, "tcwfzr", 32}};
    for (const auto &b : boxes) {
        b.edit->setObjectName(QString::fromLatin1(b.name));
        b.edit->setMaxLength(b.length);
        refuseSymbolCharacters(b.edit);
    }

    auto *levelRow = new QHBoxLayout;
    // Six code levels: the first allows 3 to 9 digits, the others 2 to 9; their order is the order
    // of levels[] in NewSet and AccountSet.
    for (int i = 0; i < 6; ++i) {
        auto *spin = new QSpinBox(this);
        spin->setObjectName(QStringLiteral("tjc%1").arg(i + 1));
        spin->setRange(i == 0 ? 3 : 2, 9);
        m_levels << spin;
        levelRow->addWidget(spin);
    }

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("帐套名称："), m_setName);
    form->addRow(QStringLiteral("单位名称："), m_unitName);
    form->addRow(QStringLiteral("单位简称："), m_unitShort);
    form->addRow(QStringLiteral("财务负责人："), m_manager);
    form->addRow(QStringLiteral("科目级长："), levelRow);
    for (const auto &o : kOptions) {
        auto *combo = new QComboBox(this);
        combo->setObjectName(QString::fromLatin1(o.name));
        combo->addItems(QString::fromUtf8(o.choices).split(QLatin1Char('|')));
        combo->setEnabled(false); // every set is created with the same options
        m_options << combo;
        form->addRow(QString::fromUtf8(o.caption), combo);
    }

    m_currency->setObjectName(QStringLiteral("comBwb"));
    m_currency->addItems(accountsets::currencyCodes());
    m_currencyName->setObjectName(QStringLiteral("tbwbmc"));
    m_currencyName->setEnabled(false);
    // The currency name follows the code, but startNew still sets it directly, because setting the
    // text that is already current emits no change.
    connect(m_currency, &QComboBox::currentTextChanged, this,
            [this](const QString &code) { m_currencyName->setText(accountsets::currencyName(code)); });
    auto *currencyBox = new QGroupBox(QStringLiteral("本位币"), this);
    auto *currencyForm = new QFormLayout(currencyBox);
    currencyForm->addRow(QStringLiteral("代码："), m_currency);
    currencyForm->addRow(QStringLiteral("币种："), m_currencyName);

    m_year->setObjectName(QStringLiteral("tkjnd"));
    m_year->setEnabled(false);
    m_start->setObjectName(QStringLiteral("tqyrq"));
    m_start->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_start->setCalendarPopup(true);
    // The year shown is always the start date's year and cannot be edited.
    connect(m_start, &QDateEdit::dateChanged, this,
            [this](const QDate &date) { m_year->setText(QString::number(date.year())); });
    auto *yearBox = new QGroupBox(QStringLiteral("会计年度"), this);
    auto *yearForm = new QFormLayout(yearBox);
    yearForm->addRow(QStringLiteral("会计年度："), m_year);
    yearForm->addRow(QStringLiteral("帐套启用日期："), m_start);

    m_place->setObjectName(QStringLiteral("comCfwz"));
    m_place->addItems({QStringLiteral("本机文件"), QStringLiteral("服务器")});
    m_serverUrl->setObjectName(QStringLiteral("tServerUrl"));
    m_serverUrl->setPlaceholderText(QStringLiteral("postgresql://角色@服务器:端口/数据库"));
    m_serverUrl->setToolTip(QStringLiteral("地址中不写密码：密码写在 PostgreSQL 的密码文件 ~/.pgpass 中"));
    // The URL box is editable only for 服务器 and only while adding; in modify mode m_dbName is set,
    // so it stays disabled.
    connect(m_place, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_serverUrl->setEnabled(index == 1 && m_dbName.isEmpty()); });
    auto *placeBox = new QGroupBox(QStringLiteral("存放位置"), this);
    auto *placeForm = new QFormLayout(placeBox);
    placeForm->addRow(QStringLiteral("存放位置："), m_place);
    placeForm->addRow(QStringLiteral("服务器地址："), m_serverUrl);

    m_progress->setObjectName(QStringLiteral("pbCreate"));
    m_progress->setTextVisible(false);
    m_progress->hide();

    m_ok = dialogButton(this, QStringLiteral("确定(F5)"), QStringLiteral("btnOk"));
    QPushButton *exit = dialogButton(this, QStringLiteral("退出(Esc)"), QStringLiteral("btnExit"));
    connect(m_ok, &QPushButton::clicked, this, &TF_Ztgl_Add::btnOkClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    layoutFormDialog(this, form, {m_ok, exit}, {currencyBox, yearBox, placeBox, m_progress});
    KeyFilter::install(this, {{Qt::Key_F5, m_ok->objectName()}, {Qt::Key_Escape, exit->objectName()}});
}

void TF_Ztgl_Add::setEditable(bool editable)
{
    for (QSpinBox *spin : m_levels)
        spin->setEnabled(editable);
    m_currency->setEnabled(editable);
    m_start->setEnabled(editable);
    m_place->setEnabled(editable);
    // Same rule as the place combo's handler: the URL is editable only while the place is 服务器.
    m_serverUrl->setEnabled(editable && m_place->currentIndex() == 1);
}

void TF_Ztgl_Add::startNew()
{
    // Mode switch: startModify renames the dialog to TF_Ztgl_Modi, so adding restores the name and
    // title.
    setObjectName(QStringLiteral("TF_Ztgl_Add"));
    setWindowTitle(QStringLiteral("帐套管理-增加帐套"));
    m_dbName.clear();
    m_created.clear();
    for (QLineEdit *e : {m_setName, m_unitName, m_unitShort, m_manager})
        e->clear();
    // Default levels come from a default-constructed NewSet.
    const accountsets::NewSet defaults;
    for (int i = 0; i < 6; ++i)
        m_levels.at(i)->setValue(defaults.levels[i]);
    for (int i = 0; i < m_options.size(); ++i)
        m_options.at(i)->setCurrentIndex(kOptions[i].fixed);
    m_currency->setCurrentText(QStringLiteral("RMB"));
    m_currencyName->setText(accountsets::currencyName(QStringLiteral("RMB")));
    const QDate today = QDate::currentDate();
    // The start date is the first day of the current month.
    m_start->setDate(QDate(today.year(), today.month(), 1));
    // Set directly, because setDate emits no dateChanged when the date does not change.
    m_year->setText(QString::number(today.year()));
    m_place->setCurrentIndex(0);
    m_serverUrl->clear();
    setEditable(true);
    m_ok->setEnabled(true);
    m_progress->hide();
    m_setName->setFocus(Qt::OtherFocusReason);
}

void TF_Ztgl_Add::startModify(const accountsets::AccountSet &set)
{
    setObjectName(QStringLiteral("TF_Ztgl_Modi"));
    setWindowTitle(QStringLiteral("修改帐套"));
    // m_dbName is set before m_place changes, so the place handler keeps the URL box disabled.
    m_dbName = set.dbName;
    m_created.clear();
    m_setName->setText(set.names.setName);
    m_unitName->setText(set.names.unitName);
    m_unitShort->setText(set.names.unitShort);
    m_manager->setText(set.names.manager);
    for (int i = 0; i < 6; ++i)
        m_levels.at(i)->setValue(set.levels[i]);
    // Stored option indices, in the order of kOptions.
    const int stored[] = {set.voucherStyle, set.numberingKind, set.reviewFlow, set.summaryKind};
    for (int i = 0; i < m_options.size(); ++i)
        m_options.at(i)->setCurrentIndex(stored[i]);
    m_currency->setCurrentText(set.currency);
    m_currencyName->setText(set.currencyName);
    m_start->setDate(dates::fromText(set.startDate));
    m_year->setText(set.year);
    // A set whose dbName is a server URL shows as 服务器 with that URL; any other set shows as a
    // local file with the URL empty.
    const bool onServer = serverlocation::isServerUrl(set.dbName);
    m_place->setCurrentIndex(onServer ? 1 : 0);
    m_serverUrl->setText(onServer ? set.dbName : QString());
    setEditable(false);
    m_ok->setEnabled(true);
    m_progress->hide();
    m_setName->setFocus(Qt::OtherFocusReason);
}

accountsets::SetNames TF_Ztgl_Add::names() const
{
    return {m_setName->text(), m_unitName->text(), m_unitShort->text(), m_manager->text()};
}

void TF_Ztgl_Add::showProgress(int done, int total)
{
    // A total of 0 turns the bar into a busy indicator, with no percentage shown.
    m_progress->setRange(0, total);
    m_progress->setValue(done);
    // Repaint between the steps; clicks and keys wait until the set is made.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TF_Ztgl_Add::btnOkClick()
{
    // Modify mode: only the names are saved, and the dialog accepts only when the outcome is ok.
    if (!m_dbName.isEmpty()) {
        Outcome saved;
        try {
            saved = accountsets::modify(m_ctx.dm(), m_dbName, names());
        } catch (const DbError &e) {
            messages::error(this, e.message());
            return;
        }
        messages::info(this, saved.message);
        if (saved.ok)
            accept();
        return;
    }

    // The missing names are reported before anything starts.
    if (const Outcome named = accountsets::checkNames(accountsets::cleanNames(names())); !named.ok) {
        messages::info(this, named.message);
        return;
    }
    accountsets::NewSet wanted;
    // The names go into the request as typed; cleanNames was used only for the check above.
    wanted.names = names();
    for (int i = 0; i < 6; ++i)
        wanted.levels[i] = m_levels.at(i)->value();
    wanted.currency = m_currency->currentText();
    wanted.startDate = dates::toText(m_start->date());
    // A URL is required only for 服务器; for a local file serverUrl stays unset.
    if (m_place->currentIndex() == 1) {
        wanted.serverUrl = m_serverUrl->text().trimmed();
        if (wanted.serverUrl.isEmpty()) {
            messages::info(this, QStringLiteral("服务器地址必须填写！"));
            m_serverUrl->setFocus(Qt::OtherFocusReason);
            return;
        }
    }

    // OK is disabled and a busy bar shown before creation starts, so a second click cannot start
    // another create while processEvents keeps repainting.
    m_ok->setEnabled(false);
    m_progress->setRange(0, 0);
    m_progress->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    accountsets::Created made;
    try {
        made = accountsets::create(m_ctx.dm(), wanted, [this](int done, int total) { showProgress(done, total); });
    } catch (const DbError &e) {
        // A DbError becomes a refusal, so the cursor, bar and button are restored on the same path
        // as a normal result.
        made.outcome = Outcome::refuse(e.message());
    }
    QApplication::restoreOverrideCursor();
    m_progress->hide();
    m_ok->setEnabled(true);
    messages::info(this, made.outcome.message);
    if (made.outcome.ok) {
        // Recorded only on success, for TF_Ztgl to select the new row.
        m_created = made.dbName;
        accept();
    }
}

} // namespace qv::ui
