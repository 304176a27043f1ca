/*
 * Runs the voucher entry dialog: three tabs, one per voucher kind, each with header fields, a line
 * grid over a VoucherLineModel, a footer and the people row. All tabs share one EntrySession,
 * started on each non-spontaneous show and ended in done. Every store call goes through a
 * VoucherEntry built fresh from the account, session and that entry session, inside guarded so a
 * DbError becomes an error box. Showing calls the virtual initValue, which fills defaults and adds
 * a first row; a save reads the current tab's header, stores it and calls initValue again for the
 * next voucher. The modification window overrides initValue and btnSaveClick and reuses the rest.
 */
#include "vouchers/TF_Pzlr.h"

#include "PrintJobsVouchers.h"
#include "Report.h"
#include "db/DataModule.h"
#include "db/DbError.h"
#include "masterdata/AccountPicker.h"
#include "masterdata/TF_Cyzy_Sele.h"
#include "session/SessionState.h"
#include "shell/FunctionRegistry.h"
#include "vouchers/TF_Cypz.h"
#include "vouchers/TF_Pzlr_Dept.h"
#include "vouchers/TF_Pzlr_Je.h"
#include "widgets/Contrast.h"
#include "widgets/DataGrid.h"
#include "widgets/KeptWindow.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"
#include "widgets/ReportPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Kinds count from 1 (receipt, payment, transfer), tabs from 0, so transfer maps to index 2.
int indexOf(VoucherKind kind) { return int(kind) - 1; }

// Used for the serial, kind number and people boxes, which the entry fills itself and the keyboard
// never enters.
QLineEdit *readOnlyBox(QWidget *parent, const QString &name, int width)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setFixedWidth(width);
    return box;
}

// A header label whose Alt+letter puts the focus in its field.
QLabel *buddyLabel(QWidget *parent, const QString &caption, QWidget *field)
{
    auto *label = new QLabel(caption, parent);
    label->setBuddy(field);
    return label;
}

// Buttons never take focus or act as default, so Enter stays with the header and grid key handling
// and F-keys reach them through KeyFilter.
QPushButton *toolButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumWidth(96);
    return b;
}

} // namespace

TF_Pzlr::TF_Pzlr(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_dm(ctx.dm()), m_tabs(new QTabWidget(this)),
      m_picker(new AccountPickerPanel(ctx, this)),
      m_autoPrint(new QCheckBox(QStringLiteral("凭证保存后自动打印"), this)), m_keys(new QLabel(this))
{
    setObjectName(QStringLiteral("TF_Pzlr"));
    setWindowTitle(QStringLiteral("凭证录入"));
    setModal(true);
    m_tabs->setObjectName(QStringLiteral("cxPageControl1"));

    // Each colour is both the original ink and the starting colour; applyKindColors later adjusts
    // the colour to the current palette.
    const QColor colors[3] = {QColor(0xc0, 0x10, 0x10), QColor(0x00, 0x80, 0x40), QColor(0x10, 0x10, 0x10)};
    const QString captions[3] = {QStringLiteral("收款凭证"), QStringLiteral("付款凭证"), QStringLiteral("转帐凭证")};
    for (int i = 0; i < 3; ++i) {
        Tab &t = m_tab[i];
        // Tab i gets kind i+1, so the tab index and indexOf stay in step.
        t.kind = VoucherKind(i + 1);
        t.ink = colors[i];
        t.color = colors[i];
        m_tabs->addTab(buildTab(t), captions[i]);
    }
    applyKindColors();

    m_picker->setOnlyDetailAccounts(true);
    m_picker->grid()->setObjectName(QStringLiteral("cxGridKmzhView"));
    m_picker->setAutoFillBackground(true);
    m_picker->setFrameShape(QFrame::Box);
    m_picker->setStyleSheet(QStringLiteral("#RzPanel_Kmzh{background:palette(base);border:1px solid palette(mid);}"
                                           "#RzPanel_Kmzh QLabel{color:palette(text);}"));
    m_picker->hide();
    // A chosen account goes to whichever tab is current at that moment, not the tab that opened
    // the picker.
    connect(m_picker, &AccountPickerPanel::accountChosen, this,
            [this](const QString &code) { guarded([&] { current().view->accountChosen(code); }); });

    m_cypz = toolButton(this, QStringLiteral("btnCypz"), QStringLiteral("常用凭证(F2)"));
    QPushButton *add = toolButton(this, QStringLiteral("btnAdd"), QStringLiteral("增行(F3)"));
    QPushButton *dele = toolButton(this, QStringLiteral("btnDele"), QStringLiteral("删行(F4)"));
    QPushButton *save = toolButton(this, QStringLiteral("btnSave"), QStringLiteral("保存(F5)"));
    QPushButton *exit = toolButton(this, QStringLiteral("btnExit"), QStringLiteral("取消(Esc)"));
    m_autoPrint->setObjectName(QStringLiteral("chkAutoPrin"));
    m_autoPrint->setFocusPolicy(Qt::NoFocus);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_autoPrint);
    buttons->addStretch();
    for (QPushButton *b : {m_cypz, add, dele, save, exit})
        buttons->addWidget(b);
    m_keys->setObjectName(QStringLiteral("lblKeys"));
    m_keys->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 0);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_keys);
    resize(980, 640);

    connect(m_cypz, &QPushButton::clicked, this, &TF_Pzlr::btnCypzClick);
    connect(add, &QPushButton::clicked, this, [this] { guarded([this] { addRow(); }); });
    connect(dele, &QPushButton::clicked, this, [this] { guarded([this] { deleteRow(); }); });
    connect(save, &QPushButton::clicked, this, &TF_Pzlr::btnSaveClick);
    connect(exit, &QPushButton::clicked, this, &TF_Pzlr::btnExitClick);
    // The checkbox state is written to the entry store as soon as it is clicked, and read back on
    // every show.
    connect(m_autoPrint, &QCheckBox::clicked, this, [this](bool on) { guarded([&] { entry().setAutoPrint(on); }); });
    connect(m_tabs, &QTabWidget::currentChanged, this, &TF_Pzlr::tabChanged);
    // Ctrl+PgDn and Ctrl+PgUp turn the tabs, so the keyboard reaches all three kinds.
    for (int step : {1, 2}) {
        // Step 1 moves forward; step 2 is one back modulo 3, e.g. from receipt (0) Ctrl+PgUp gives
        // (0+2)%3 = 2, the transfer tab.
        auto *turn = new QShortcut(QKeySequence(step == 1 ? Qt::CTRL | Qt::Key_PageDown : Qt::CTRL | Qt::Key_PageUp), this);
        connect(turn, &QShortcut::activated, this, [this, step] {
            const int next = (m_tabs->currentIndex() + step) % 3;
            // Disabled tabs are skipped without moving further, which in the modification window
            // keeps the keyboard on the one enabled tab.
            if (m_tabs->isEnabled() && m_tabs->isTabEnabled(next))
                m_tabs->setCurrentIndex(next);
        });
    }
    // Ctrl+Tab (and Ctrl+Shift+Tab) leaves the grid for the header and comes back.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                     QKeySequence(Qt::CTRL | Qt::Key_Backtab)}) {
        auto *toggle = new QShortcut(keys, this);
        connect(toggle, &QShortcut::activated, this, &TF_Pzlr::toggleHeaderAndGrid);
    }
    // Each key is tied to a button's object name, so these names must match the ones toolButton
    // set.
    KeyFilter::install(this, {{Qt::Key_F2, QStringLiteral("btnCypz")},
                              {Qt::Key_F3, QStringLiteral("btnAdd")},
                              {Qt::Key_F4, QStringLiteral("btnDele")},
                              {Qt::Key_F5, QStringLiteral("btnSave")},
                              {Qt::Key_Escape, QStringLiteral("btnExit")}});
}

TF_Pzlr::~TF_Pzlr() = default;

// Builds one kind's page and stores its widgets in t; receipt and payment get a header account,
// settlement combo and cheque box, while transfer has none of these and shows attachments in the
// first header row. Object names take a suffix per kind: none for receipt, fk for payment, zz for
// transfer.
QWidget *TF_Pzlr::buildTab(Tab &t)
{
    const int i = indexOf(t.kind);
    const bool transfer = t.kind == VoucherKind::Transfer;
    const QString sfx = t.kind == VoucherKind::Receipt ? QString() : t.kind == VoucherKind::Payment ? QStringLiteral("fk")
                                                                                                    : QStringLiteral("zz");
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("cxTab%1").arg(i + 1));
    t.page = page;

    static const char *titles[3] = {"收  款  凭  证", "付  款  凭  证", "转  帐  凭  证"};
    auto *title = new QLabel(QString::fromUtf8(titles[i]), page);
    title->setObjectName(QStringLiteral("lblTitle%1").arg(i + 1));
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.8);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    t.title = title;
    auto *titleRow = new QHBoxLayout;
    titleRow->addStretch();
    titleRow->addWidget(title);
    titleRow->addStretch();

    auto *head = new QGridLayout;
    head->setHorizontalSpacing(6);
    int col = 0;
    if (!transfer) {
        t.header = new QLineEdit(page);
        head->addWidget(buddyLabel(page, t.kind == VoucherKind::Receipt ? QStringLiteral("应借科目(&K)：") : QStringLiteral("应贷科目(&K)："), t.header),
                        0, col++);
        // Only the payment tab's header box and label carry the fk suffix; the receipt tab's use
        // the bare names.
        t.header->setObjectName(QStringLiteral("tdfkm") + (sfx == QLatin1String("fk") ? sfx : QString()));
        t.header->setMaxLength(16);
        t.header->setFixedWidth(110);
        refuseSymbolCharacters(t.header);
        head->addWidget(t.header, 0, col++);
        t.headerName = new QLabel(page);
        t.headerName->setObjectName(QStringLiteral("k_dfkm") + (sfx == QLatin1String("fk") ? sfx : QString()));
        t.headerName->setMinimumWidth(160);
        head->addWidget(t.headerName, 0, col++);
    } else {
        head->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding), 0, col++);
    }
    head->setColumnStretch(col, 1);
    ++col;
    // Receipt alone uses the sk form for its date box; the others append their suffix, giving
    // tdatefk and tdatezz.
    const QString dateName = t.kind == VoucherKind::Receipt ? QStringLiteral("tdatesk") : QStringLiteral("tdate") + sfx;
    const QString nameSfx = sfx == QLatin1String("zz") ? QStringLiteral("zz") : sfx;
    t.date = new QDateEdit(page);
    head->addWidget(buddyLabel(page, QStringLiteral("日期(&D)："), t.date), 0, col++);
    t.date->setObjectName(dateName);
    t.date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    t.date->setCalendarPopup(true);
    t.date->setMinimumWidth(120);
    head->addWidget(t.date, 0, col++);
    head->addWidget(new QLabel(QStringLiteral("流水号："), page), 0, col++);
    t.serial = readOnlyBox(page, QStringLiteral("tlsh") + nameSfx, 60);
    head->addWidget(t.serial, 0, col++);
    head->addWidget(new QLabel(QStringLiteral("会计号："), page), 0, col++);
    t.kindNumber = readOnlyBox(page, QStringLiteral("tkjh") + nameSfx, 60);
    head->addWidget(t.kindNumber, 0, col++);

    auto *second = new QHBoxLayout;
    if (!transfer) {
        t.settlement = new QComboBox(page);
        second->addWidget(buddyLabel(page, QStringLiteral("支票类型(&L)："), t.settlement));
        t.settlement->setObjectName(QStringLiteral("comZplx") + sfx);
        t.settlement->setMinimumWidth(130);
        second->addWidget(t.settlement);
        second->addSpacing(12);
        t.cheque = new QLineEdit(page);
        second->addWidget(buddyLabel(page, QStringLiteral("支票号码(&H)："), t.cheque));
        t.cheque->setObjectName(QStringLiteral("tzph") + sfx);
        t.cheque->setMaxLength(8);
        t.cheque->setFixedWidth(110);
        refuseSymbolCharacters(t.cheque);
        second->addWidget(t.cheque);
    }
    second->addStretch(1);
    t.attachments = new QLineEdit(page);
    t.attachments->setObjectName(QStringLiteral("tfj") + nameSfx);
    t.attachments->setFixedWidth(48);
    t.attachments->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Attachments accept up to three digits, e.g. 12 passes and 1234 does not; an empty box is
    // also valid.
    t.attachments->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), t.attachments));
    auto *sheets = new QHBoxLayout;
    sheets->setSpacing(4);
    sheets->addWidget(buddyLabel(page, QStringLiteral("附件(&F)："), t.attachments));
    sheets->addWidget(t.attachments);
    sheets->addWidget(new QLabel(QStringLiteral("张"), page));
    if (transfer) {
        head->addItem(new QSpacerItem(12, 10), 0, col++);
        head->addLayout(sheets, 0, col++);
    } else {
        second->addLayout(sheets);
        second->addSpacing(2);
    }

    // All three models share the same entry session, so they read and write the same working
    // store.
    t.model = new VoucherLineModel(m_ctx, t.kind, m_entrySession, this);
    t.view = new VoucherLineView(t.model, page);
    t.view->setObjectName(QStringLiteral("cxGrid%1View").arg(i + 1));
    t.view->setPicker(m_picker);
    t.footer = new LineFooter(t.view, page);
    // Tab walks the header in the order it reads, then into the grid.
    QWidget *previous = nullptr;
    for (QWidget *w : {static_cast<QWidget *>(t.header), static_cast<QWidget *>(t.date), static_cast<QWidget *>(t.settlement),
                       static_cast<QWidget *>(t.cheque), static_cast<QWidget *>(t.attachments), static_cast<QWidget *>(t.view)}) {
        // Widgets a transfer tab does not have are null here and are skipped, so its order runs
        // date, attachments, grid.
        if (!w)
            continue;
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }

    auto *people = new QHBoxLayout;
    people->addWidget(new QLabel(QStringLiteral("财务负责人："), page));
    t.finManager = readOnlyBox(page, QStringLiteral("tcwfzr") + nameSfx, 110);
    people->addWidget(t.finManager);
    people->addStretch();
    people->addWidget(new QLabel(QStringLiteral("制证："), page));
    t.maker = readOnlyBox(page, QStringLiteral("tzz") + nameSfx, 110);
    people->addWidget(t.maker);

    auto *note = new QLabel(QStringLiteral("注：凭证保存时会自动删除科目为空或摘要为空或金额为0的行"), page);
    note->setObjectName(QStringLiteral("lblNote%1").arg(i + 1));

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 8, 10, 6);
    layout->setSpacing(6);
    layout->addLayout(titleRow);
    layout->addLayout(head);
    if (!transfer)
        layout->addLayout(second);
    layout->addWidget(t.view, 1);
    layout->addWidget(t.footer);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addLayout(people);
    layout->addWidget(note);

    // Keys of the header: Enter checks the header account and walks on to the grid.
    for (QWidget *w : {static_cast<QWidget *>(t.header), static_cast<QWidget *>(t.date), static_cast<QWidget *>(t.settlement),
                       static_cast<QWidget *>(t.cheque), static_cast<QWidget *>(t.attachments)})
        if (w)
            w->installEventFilter(this);
    if (t.header) {
        // The check runs only when the text differs from the last checked account, the window is
        // visible and no show is being set up, so loading values or hiding the dialog does not
        // trigger it.
        connect(t.header, &QLineEdit::editingFinished, this, [this, k = t.kind] {
            Tab &tb = tab(k);
            if (tb.header->text() != tb.headerChecked && isVisible() && !m_activating)
                checkHeader(tb);
        });
    }

    const VoucherKind k = t.kind;
    connect(t.view, &VoucherLineView::addLineRequested, this, [this] { guarded([this] { addRow(); }); });
    // Each lambda captures the kind, so the signal always reaches the tab whose view sent it even
    // when another tab is current.
    connect(t.view, &VoucherLineView::summaryPickerRequested, this, [this, k](int row) { pickSummary(k, row); });
    connect(t.view, &VoucherLineView::amountWindowRequested, this,
            [this, k](int row, LineField field) { openAmountWindow(k, row, field); });
    connect(t.view, &VoucherLineView::departmentWindowRequested, this,
            [this, k](int row) { openDepartmentWindow(k, row); });
    connect(t.model, &VoucherLineModel::refused, this, [this](const QString &m) { messages::info(this, m); });
    connect(t.model, &VoucherLineModel::engineError, this, [this](const QString &m) { messages::error(this, m); });
    return page;
}

// Called from the constructor and on every show; readableOn is given both the base and the
// alternating band colours so the kind colour suits either row background.
void TF_Pzlr::applyKindColors()
{
    // Each kind keeps its own ink (red, green, black), lightened or darkened as far as the
    // skin's paper needs for the labels, the grid's lines and the footer to stay readable.
    const QPalette skin = QApplication::palette();
    const QColor paper = skin.color(QPalette::Base);
    const QColor band = skin.color(QPalette::AlternateBase);
    for (int i = 0; i < 3; ++i) {
        Tab &t = m_tab[i];
        t.color = readableOn(t.ink, {paper, band});
        const QString ink = t.color.name();
        m_tabs->tabBar()->setTabTextColor(i, readableOn(t.ink, {skin.color(QPalette::Button)}));
        t.page->setStyleSheet(QStringLiteral("QLabel{color:%1;}").arg(ink));
        t.title->setStyleSheet(QStringLiteral("QLabel{color:%1;border-style:none none double none;border-width:0 0 4px 0;"
                                              "border-color:%1;padding:0 24px 1px 24px;}")
                                   .arg(ink));
        t.view->setLineColor(t.color);
        t.footer->setColor(t.color);
    }
}

TF_Pzlr::Tab &TF_Pzlr::tab(VoucherKind kind) { return m_tab[indexOf(kind)]; }
const TF_Pzlr::Tab &TF_Pzlr::tab(VoucherKind kind) const { return m_tab[indexOf(kind)]; }
VoucherLineView *TF_Pzlr::view(VoucherKind kind) const { return tab(kind).view; }
VoucherLineModel *TF_Pzlr::lineModel(VoucherKind kind) const { return tab(kind).model; }
LineFooter *TF_Pzlr::footer(VoucherKind kind) const { return tab(kind).footer; }

VoucherEntry TF_Pzlr::entry() const { return VoucherEntry(m_dm.account(), m_ctx.session(), m_entrySession); }

// Only DbError is caught; any other exception passes on to the caller. The return value tells
// callers whether the action finished.
bool TF_Pzlr::guarded(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const DbError &e) {
        messages::error(this, e.message());
        return false;
    }
}

void TF_Pzlr::setCurrentKind(VoucherKind kind) { m_tabs->setCurrentIndex(indexOf(kind)); }

// Base handling runs first; the reset below runs only for shows the program asked for, not for
// spontaneous ones such as restoring a minimised window.
void TF_Pzlr::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    applyKindColors(); // the skin may have changed since the window was last open
    // While set, tabChanged and the header editingFinished check do nothing, so the resets below
    // do not add rows or check accounts.
    m_activating = true;
    // Every tab starts on the session's work date; initValue later takes each tab's defaults for
    // that date.
    const QDate work = QDate::fromString(m_ctx.session().workDate, QStringLiteral("yyyy-MM-dd"));
    for (Tab &t : m_tab) {
        if (t.headerName)
            t.headerName->clear();
        t.date->setDate(work);
    }
    m_tabs->setCurrentIndex(0);
    m_kind = VoucherKind::Receipt;
    showKeys();
    m_lastLsh.clear();
    m_picker->hide();
    guarded([this] {
        // A new entry session is started each time the window opens, before the picker and the
        // line models use it.
        m_entrySession = EntrySession::start(m_dm.account(), m_ctx.session().operatorName);
        m_picker->reload();
        m_autoPrint->setChecked(entry().autoPrint());
    });
    // Virtual: the modification window loads its stored voucher here instead.
    initValue();
    m_activating = false;
}

void TF_Pzlr::initValue()
{
    m_picker->hide();
    for (Tab &t : m_tab)
        t.view->commitOpenEditor();
    // The store can refuse entry; then its message is shown and all pages are disabled, leaving
    // only the buttons.
    Outcome opened;
    if (!guarded([&] { opened = entry().initValue(); }))
        return;
    if (!opened) {
        messages::info(this, opened.message);
        for (Tab &t : m_tab)
            t.page->setEnabled(false);
        return;
    }
    m_picker->searchBox()->clear();
    // The settlement types are read once and copied into both combos that exist; the transfer tab
    // has none.
    const bool ok = guarded([this] {
        const QList<ComboItem> settlements = entry().settlementTypes();
        for (Tab &t : m_tab) {
            t.page->setEnabled(true);
            t.model->reload();
            // Defaults depend on the kind and on the date shown in the tab, and give the header
            // account, serial, kind number and people.
            const TabDefaults d = entry().tabDefaults(t.kind, t.date->date().toString(QStringLiteral("yyyy-MM-dd")));
            if (t.header) {
                t.header->setText(d.headerAccount);
                // Recording the default as already checked keeps editingFinished from checking it
                // again.
                t.headerChecked = d.headerAccount;
                t.headerName->setText(d.headerAccountLabel);
            }
            t.serial->setText(d.serial);
            t.kindNumber->setText(d.kindNumber);
            t.finManager->setText(d.finManager);
            t.maker->setText(d.maker);
            t.attachments->clear();
            if (t.cheque)
                t.cheque->clear();
            if (t.settlement) {
                t.settlement->clear();
                for (const ComboItem &item : settlements)
                    t.settlement->addItem(item.text, item.code);
                t.settlement->setCurrentIndex(0);
            }
        }
    });
    if (ok)
        guarded([this] { addRow(); });
}

void TF_Pzlr::addRow()
{
    Tab &t = current();
    if (!t.page->isEnabled())
        return;
    // Committing the open editor first stores the cell being typed before the model is reloaded
    // from the store.
    t.view->commitOpenEditor();
    const qint64 id = entry().addRow(t.kind);
    t.model->reload();
    // The new row is found by its id after the reload, since its position in the reloaded model is
    // not assumed.
    t.view->editCell(t.model->rowOfId(id), LineField::Summary);
}

void TF_Pzlr::deleteRow()
{
    Tab &t = current();
    if (t.model->rowCount() == 0 || !t.page->isEnabled())
        return;
    t.view->hidePicker();
    t.view->commitOpenEditor();
    const QModelIndex at = t.view->currentIndex();
    if (!at.isValid())
        return;
    const int column = at.column();
    // Lines are deleted by their stored id, not by row.
    entry().deleteLine(t.model->lineAt(at.row()).id);
    t.model->reload();
    if (t.model->rowCount() > 0) {
        t.view->setFocus();
        // The cursor stays in the same column on the same row, or the last row when the deleted
        // one was last, e.g. deleting row 4 of 5 gives min(4, 3) = 3.
        t.view->setCurrentIndex(t.model->index(qMin(at.row(), t.model->rowCount() - 1), column));
    }
}

bool TF_Pzlr::checkHeader(Tab &t)
{
    // The flag blocks re-entry: moving focus inside the check can end editing on the header box
    // and fire editingFinished again.
    if (m_checking || !t.header)
        return false;
    m_checking = true;
    t.headerName->clear();
    Outcome o;
    // Both header kinds use the same store call; on success the outcome's message is the account
    // label shown beside the box.
    const bool ran = guarded([&] { o = entry().setSkDfkm(t.header->text()); });
    if (ran && !o) {
        messages::info(this, o.message);
        // A refused account is cleared and the focus goes back to the box, so the header is either
        // empty or checked.
        t.header->clear();
        t.headerChecked.clear();
        t.header->setFocus();
    } else if (ran) {
        t.headerChecked = t.header->text();
        t.headerName->setText(o.message);
        t.date->setFocus();
    }
    m_checking = false;
    // True only when the check ran without DbError and the store accepted the account.
    return ran && o.ok;
}

bool TF_Pzlr::setSkDfkm() { return checkHeader(tab(VoucherKind::Receipt)); }
bool TF_Pzlr::setFkDfkm() { return checkHeader(tab(VoucherKind::Payment)); }

void TF_Pzlr::focusGrid(Tab &t)
{
    if (t.model->rowCount() == 0)
        return;
    // With no current cell the row is -1, so editing starts on the first row.
    const int row = qMax(0, t.view->currentIndex().row());
    t.view->editCell(row, LineField::Summary);
}

bool TF_Pzlr::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves through the header: it checks the header account, goes from date or attachments
    // to the grid, from settlement to cheque, from cheque to attachments. Other keys fall through
    // to the dialog.
    if (event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent *>(event)->key())) {
        for (Tab &t : m_tab) {
            if (watched == t.header) {
                checkHeader(t);
                return true;
            }
            if (watched == t.date || watched == t.attachments) {
                focusGrid(t);
                return true;
            }
            if (watched == t.settlement) {
                t.cheque->setFocus();
                return true;
            }
            if (watched == t.cheque) {
                t.attachments->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TF_Pzlr::toggleHeaderAndGrid()
{
    Tab &t = current();
    if (!t.page->isEnabled())
        return;
    QWidget *focus = QApplication::focusWidget();
    // Focus counts as in the grid when it is on the view or on an editor inside it.
    const bool inGrid = focus && (focus == t.view || t.view->isAncestorOf(focus));
    if (!inGrid) {
        focusGrid(t);
        return;
    }
    m_picker->hide();
    t.view->commitOpenEditor();
    // A transfer tab has no header account, so its first header field is the date.
    QWidget *first = t.header ? static_cast<QWidget *>(t.header) : static_cast<QWidget *>(t.date);
    first->setFocus(Qt::ShortcutFocusReason);
}

void TF_Pzlr::showKeys()
{
    const bool transfer = m_kind == VoucherKind::Transfer;
    QString text;
    if (!transfer)
        text += (m_kind == VoucherKind::Receipt ? QStringLiteral("Alt+K 应借科目　") : QStringLiteral("Alt+K 应贷科目　"));
    text += QStringLiteral("Alt+D 日期　");
    if (!transfer)
        text += QStringLiteral("Alt+L 支票类型　Alt+H 支票号码　");
    text += QStringLiteral("Alt+F 附件　Ctrl+Tab 表头与分录间切换　Ctrl+PgDn/PgUp 换凭证种类　Enter 下一项");
    m_keys->setText(text);
}

void TF_Pzlr::tabChanged(int index)
{
    // The key hints follow the tab even while a show is in progress, but nothing else changes
    // then.
    if (index >= 0 && !m_activating) {
        m_kind = VoucherKind(index + 1);
        showKeys();
    }
    if (m_activating || index < 0)
        return;
    m_picker->hide();
    m_kind = VoucherKind(index + 1);
    Tab &t = current();
    // Turning to an empty tab gives it a first row; a tab with lines just takes the focus.
    if (t.model->rowCount() == 0)
        guarded([this] { addRow(); });
    else
        t.view->setFocus();
}

// Runs before any save: an open picker takes its current row instead, and a header account typed
// but not yet checked is checked now. m_lastLsh is cleared so that it stays empty unless the save
// goes through, which reject relies on. An empty grid refuses the save silently.
bool TF_Pzlr::readyToSave(Tab &t)
{
    if (m_picker->isVisible()) {
        m_picker->choose();
        return false;
    }
    if (!t.page->isEnabled())
        return false;
    // A header account typed and not yet checked (F5 straight from its box) is checked now.
    if (t.header && t.header->text() != t.headerChecked && !checkHeader(t))
        return false;
    t.view->commitOpenEditor();
    m_lastLsh.clear();
    return t.model->rowCount() > 0;
}

// Serial and kind number are not read here; for the payment and receipt tabs the settlement code
// comes from the combo's item data, not its text.
VoucherHeader TF_Pzlr::headerOf(const Tab &t) const
{
    VoucherHeader header;
    header.date = t.date->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (t.header)
        header.headerAccount = t.header->text();
    if (t.settlement)
        header.settlementCode = t.settlement->currentData().toString();
    if (t.cheque)
        header.chequeNo = t.cheque->text();
    header.attachments = t.attachments->text();
    header.finManager = t.finManager->text();
    header.maker = t.maker->text();
    return header;
}

void TF_Pzlr::showSaveRefusal(Tab &t, const SaveResult &result)
{
    // Engine errors show as error boxes, plain refusals as info boxes.
    if (result.engineError)
        messages::error(this, result.outcome.message);
    else
        messages::info(this, result.outcome.message);
    // While the server cannot be reached the grid keeps showing the lines the entry keeps.
    if (result.interrupted != InterruptedSave::NotKnownYet)
        guarded([&] { t.model->reload(); });
    // The focus goes back to the grid only when it still has lines.
    if (t.model->rowCount() > 0)
        t.view->setFocus();
}

void TF_Pzlr::btnSaveClick()
{
    Tab &t = current();
    if (!readyToSave(t))
        return;
    const VoucherHeader header = headerOf(t);
    SaveResult result;
    if (!guarded([&] { result = entry().save(t.kind, header); }))
        return;
    if (!result) {
        showSaveRefusal(t, result);
        return;
    }
    // A save the lost connection interrupted, found stored whole once connected again.
    if (result.interrupted == InterruptedSave::StoredWhole)
        messages::info(this, result.outcome.message);
    // The new numbers are shown before initValue replaces them with the next voucher's defaults.
    t.serial->setText(QString::number(result.serial));
    t.kindNumber->setText(QString::number(result.kindNumber));
    m_lastLsh = QString::number(result.serial);
    // Resetting for the next voucher keeps m_lastLsh, so the automatic print still finds the saved
    // voucher by the date left in the tab.
    initValue();
    if (m_autoPrint->isChecked())
        printPz();
}

void TF_Pzlr::btnCypzClick()
{
    Tab &t = current();
    if (!t.page->isEnabled())
        return;
    m_picker->hide();
    t.view->commitOpenEditor();
    // An empty code means the picker was left without choosing, and nothing changes.
    const QString code = TF_Cypz::pick(m_ctx, this);
    activateWindow();
    if (code.isEmpty())
        return;
    guarded([&] {
        // The working lines of every tab go; the common voucher's counter account becomes
        // the receipt tab's header account, whichever tab is current.
        const VoucherEntry::CommonHeader header = entry().pullCommonVoucher(code, t.kind);
        Tab &receipt = tab(VoucherKind::Receipt);
        // An empty counter account leaves the receipt header as it was.
        if (!header.code.isEmpty()) {
            receipt.header->setText(header.code);
            receipt.headerChecked = header.code;
            receipt.headerName->setText(header.label);
        }
        for (Tab &each : m_tab)
            each.model->reload();
    });
    if (t.model->rowCount() > 0)
        t.view->editCell(0, LineField::Amount);
}

void TF_Pzlr::printPz()
{
    // Nothing is printed until a save has set m_lastLsh.
    if (m_lastLsh.isEmpty())
        return;
    Tab &t = current();
    const QString date = t.date->date().toString(QStringLiteral("yyyy-MM-dd"));
    report::Report report;
    Outcome o;
    if (!guarded([&] {
            // The voucher is found by the current tab's date and kind and by the saved serial
            // converted back to a number.
            o = report::prepareVoucherPrint(report, m_dm.account(), m_ctx.session(), date, m_lastLsh.toInt(), t.kind);
        }))
        return;
    if (!o) {
        messages::info(this, o.message);
        return;
    }
    showReport(this, report);
}

void TF_Pzlr::btnExitClick()
{
    // Esc closes an open picker first and returns to the grid; only a second Esc leaves the
    // window.
    if (m_picker->isVisible()) {
        m_picker->hide();
        current().view->setFocus();
        return;
    }
    reject();
}

bool TF_Pzlr::hasUnsavedWork()
{
    // Open editors are committed first so a cell still being typed counts as typed work.
    for (Tab &t : m_tab)
        t.view->commitOpenEditor();
    bool typed = false;
    // When the store cannot be reached the answer stays false and leaving is not blocked.
    guarded([&] { typed = entry().hasTypedLines(); });
    return typed;
}

void TF_Pzlr::reject()
{
    // Leaving with typed lines asks first: 是 saves (and leaves only when the save went
    // through), 否 discards them, 取消 stays.
    if (isVisible() && hasUnsavedWork()) {
        const messages::Answer answer = messages::askOrCancel(this, VoucherEntry::msgUnsavedVoucher());
        if (answer == messages::Answer::Cancel)
            return;
        if (answer == messages::Answer::Yes) {
            bool currentTyped = false;
            // When the current kind has no typed lines, the first tab that has some is made
            // current, so the save stores those lines.
            guarded([&] { currentTyped = entry().hasTypedLines(m_kind); });
            if (!currentTyped)
                for (const Tab &t : m_tab) {
                    bool typed = false;
                    guarded([&] { typed = entry().hasTypedLines(t.kind); });
                    if (typed) {
                        setCurrentKind(t.kind);
                        break;
                    }
                }
            btnSaveClick();
            // An empty m_lastLsh means the save was refused or failed, and the window stays open.
            if (m_lastLsh.isEmpty())
                return;
        }
    }
    QDialog::reject();
}

void TF_Pzlr::done(int result)
{
    // Runs for every close, accept or reject: the working lines are cleared, the entry session
    // ended and the grids reloaded, so the next show starts empty.
    m_picker->hide();
    for (Tab &t : m_tab)
        t.view->commitOpenEditor();
    guarded([this] { entry().clearWork(); });
    m_entrySession.end();
    for (Tab &t : m_tab)
        guarded([&] { t.model->reload(); });
    QDialog::done(result);
}

void TF_Pzlr::openLineWindow(VoucherKind kind, int row, const std::function<void(qint64)> &open)
{
    Tab &t = tab(kind);
    // Rows outside the model, such as -1, are ignored.
    if (row < 0 || row >= t.model->rowCount())
        return;
    t.view->commitOpenEditor();
    // The line windows are opened for the voucher entry (the old caller tag "pzlr").
    const qint64 id = t.model->lineAt(row).id;
    open(id);
    // The line's row is found again by id after the window closes, and only that row is refreshed.
    t.model->refreshLine(t.model->rowOfId(id));
    activateWindow();
    t.view->setFocus();
}

void TF_Pzlr::openAmountWindow(VoucherKind kind, int row, LineField field)
{
    // Only the second amount column opens the credit side; any other field opens the debit side.
    const AmountSide side = field == LineField::Amount2 ? AmountSide::Credit : AmountSide::Debit;
    openLineWindow(kind, row, [this, side](qint64 id) { TF_Pzlr_Je::run(m_ctx, this, m_entrySession, id, side); });
}

void TF_Pzlr::openDepartmentWindow(VoucherKind kind, int row)
{
    openLineWindow(kind, row, [this](qint64 id) { TF_Pzlr_Dept::run(m_ctx, this, m_entrySession, id); });
}

void TF_Pzlr::pickSummary(VoucherKind kind, int row)
{
    Tab &t = tab(kind);
    if (row < 0 || row >= t.model->rowCount())
        return;
    // The picker answers with the chosen text (once handed over under the caller tags
    // "pzlr_sk", "pzlr_fk", "pzlr_zz"); the tab that asked takes it.
    const qint64 id = t.model->lineAt(row).id;
    const QString text = TF_Cyzy_Sele::pick(m_ctx, this);
    activateWindow();
    // The row is looked up again by id, since the picker may have run while the lines moved.
    const int at = t.model->rowOfId(id);
    if (!text.isEmpty())
        t.model->setData(t.model->index(at, t.model->columnOf(LineField::Summary)), text);
    // With a chosen text editing moves on to the account code; otherwise it returns to the summary
    // cell.
    t.view->editCell(at, text.isEmpty() ? LineField::Summary : LineField::Code);
}

// Registers the entry window as the function TF_Pzlr; a static QPointer outlives each call and
// becomes null if the window is destroyed.
QV_REGISTER_FUNCTION("TF_Pzlr", [](const AppContext &ctx, QWidget *parent) {
    static QPointer<TF_Pzlr> window;
    keptWindow(window, ctx, parent)->exec();
    return functions::FunctionResult();
});

} // namespace qv::ui
