/*
 * A modal page that shows the vouchers of one year, or of one year and month, one at a time. Each
 * voucher appears on the panel laid out for its kind (receipt, payment or transfer), and the page
 * can print the current voucher. Each showing runs `fillYears`, may select the period of
 * `m_start`, then runs `btnSearch2Click`, which reads the voucher keys into `m_vouchers` and sets
 * `m_index`. `showCurrent` loads `m_vouchers[m_index]` into `m_page` and shows the matching panel,
 * and next, previous and `goTo` move `m_index` while keeping `m_number` at the 1-based position.
 * Activating a grid row opens `TF_Pzcx_Dept` on that line's department shares.
 */
#include "review/TF_Pzcx_One.h"

#include "common/Dates.h"
#include "db/DbError.h"
#include "widgets/Contrast.h"
#include "widgets/DataGrid.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"
#include "widgets/ReportPreview.h"

#include "PrintJobsVouchers.h"
#include "Report.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {

namespace {

// Runs the action and shows a `DbError` as an error box over `parent`; other exceptions pass
// through. After a throw, the action's remaining steps are skipped, but whatever it already
// changed stays changed.
template <typename F>
void guarded(QWidget *parent, F &&action)
{
    try {
        action();
    } catch (const DbError &e) {
        messages::error(parent, e.message());
    }
}

// Auto-default is off so that Enter in the dialog does not press a button merely because that
// button had focus.
QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// Display-only field: read-only and never focused; a width of 0 leaves the width to the layout.
QLineEdit *field(QWidget *parent, const QString &name, int width = 0)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    if (width > 0)
        e->setFixedWidth(width);
    return e;
}

} // namespace

// One layout of the page: a voucher kind's panel, its grid and its head and foot fields.
struct TF_Pzcx_One::Panel {
    // `showCurrent` shows the panel whose kind equals the loaded page's kind.
    VoucherKind kind;
    QWidget *widget = nullptr;
    DataGrid *grid = nullptr;
    // `counter` and `counterName` exist only on receipt and payment panels and stay null on the
    // transfer panel; `chequeType` and `chequeNo` follow the same rule, which `showPanel` relies
    // on.
    QLineEdit *counter = nullptr;  // tdfkm
    QLabel *counterName = nullptr; // k_dfkm
    QLineEdit *date = nullptr;
    QLineEdit *serial = nullptr;
    QLineEdit *kindNumber = nullptr;
    QLineEdit *chequeType = nullptr;
    QLineEdit *chequeNo = nullptr;
    QLineEdit *finManager = nullptr;
    QLineEdit *maker = nullptr;
    QLineEdit *attachments = nullptr;
};

TF_Pzcx_One::TF_Pzcx_One(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_year(new QComboBox(this)), m_month(new QComboBox(this)),
      m_count(new QLabel(this)), m_number(new QLineEdit(this)), m_panels(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("TF_Pzcx_One"));
    setWindowTitle(QStringLiteral("凭证单页查询"));
    setModal(true);

    m_year->setObjectName(QStringLiteral("comYear"));
    m_month->setObjectName(QStringLiteral("comMonth"));
    // The empty first entry means the whole year: `btnSearch2Click` then queries with the year
    // alone.
    m_month->addItem(QString());
    for (int m = 1; m <= 12; ++m)
        m_month->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    m_count->setObjectName(QStringLiteral("recAll"));
    m_number->setObjectName(QStringLiteral("tNum"));
    // At most three digits from 0 to 999; `goTo` ignores 0 and treats any number past the end as
    // the last voucher.
    m_number->setMaxLength(3);
    m_number->setValidator(new QIntValidator(0, 999, m_number));
    m_number->setFixedWidth(48);
    m_number->setToolTip(QStringLiteral("输入数字，然后按回车键。"));

    QPushButton *print = button(this, "btn_Prin", QStringLiteral("打印"));
    QPushButton *exit = button(this, "btn_Exit", QStringLiteral("退出"));
    QPushButton *search = button(this, "btnSearch2", QStringLiteral("查询(F2)"));
    QPushButton *prev = button(this, "btn_Prev", QStringLiteral("上一张"));
    QPushButton *next = button(this, "btn_Next", QStringLiteral("下一张"));

    auto *top = new QHBoxLayout;
    top->addWidget(print);
    top->addWidget(exit);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("查询时间："), this));
    top->addWidget(m_year);
    top->addWidget(new QLabel(QStringLiteral("年"), this));
    top->addWidget(m_month);
    top->addWidget(new QLabel(QStringLiteral("月"), this));
    top->addWidget(search);
    top->addWidget(m_count, 1);
    top->addWidget(prev);
    top->addWidget(next);
    top->addWidget(new QLabel(QStringLiteral("转到第"), this));
    top->addWidget(m_number);
    top->addWidget(new QLabel(QStringLiteral("张"), this));

    struct Def {
        VoucherKind kind;
        const char *panel;
        const char *grid;
        const char *title;
        const char *headLabel;
        const char *codeCaption;
        const char *nameCaption;
        QColor ink;
        QString suffix;
    };
    // One entry per kind; the transfer entry has no head label and therefore gets no
    // counter-account field.
    const Def defs[] = {
        {VoucherKind::Receipt, "RzPanel_Skpz", "cxGrid1View", "收  款  凭  证", "应借科目：", "应贷科目代号",
         "应贷科目名称", QColor(0xc0, 0, 0), QStringLiteral("sk")},
        {VoucherKind::Payment, "RzPanel_Fkpz", "cxGrid2View", "付  款  凭  证", "应贷科目：", "应借科目代号",
         "应借科目名称", QColor(0, 0x80, 0), QStringLiteral("fk")},
        {VoucherKind::Transfer, "RzPanel_Zzpz", "cxGrid3View", "转  帐  凭  证", nullptr, "科目代号", "科目名称",
         QColor(0, 0, 0), QStringLiteral("zz")},
    };
    for (const Def &d : defs) {
        auto *p = new Panel{d.kind};
        // The receipt panel's fields carry no suffix (tlsh, tzz), the others "fk" or "zz";
        // the dates are tdatesk, tdatefk and tdatezz.
        const QString sfx = d.kind == VoucherKind::Receipt ? QString() : d.suffix;
        p->widget = new QWidget(m_panels);
        p->widget->setObjectName(QString::fromLatin1(d.panel));
        // The kind's colour is passed to `readableOn` together with the window and base colours,
        // and the result colours both the title and the grid lines.
        const QColor ink = readableOn(d.ink, {palette().color(QPalette::Window), palette().color(QPalette::Base)});
        const QString inkStyle = QStringLiteral("color: %1;").arg(ink.name());

        auto *title = new QLabel(QString::fromUtf8(d.title), p->widget);
        QFont big = title->font();
        // The title is six points larger than the label's default font, and bold.
        big.setPointSize(big.pointSize() + 6);
        big.setBold(true);
        title->setFont(big);
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(inkStyle);

        auto *head = new QHBoxLayout;
        if (d.headLabel) {
            p->counter = field(p->widget, QStringLiteral("tdfkm") + sfx, 110);
            p->counterName = new QLabel(p->widget);
            p->counterName->setObjectName(QStringLiteral("k_dfkm") + sfx);
            head->addWidget(new QLabel(QString::fromUtf8(d.headLabel), p->widget));
            head->addWidget(p->counter);
            head->addWidget(p->counterName, 1);
        } else {
            head->addStretch(1);
        }
        p->date = field(p->widget, QStringLiteral("tdate") + d.suffix, 100);
        p->serial = field(p->widget, QStringLiteral("tlsh") + sfx, 60);
        p->kindNumber = field(p->widget, QStringLiteral("tkjh") + sfx, 60);
        head->addWidget(new QLabel(QStringLiteral("日期："), p->widget));
        head->addWidget(p->date);
        head->addWidget(new QLabel(QStringLiteral("流水号："), p->widget));
        head->addWidget(p->serial);
        head->addWidget(new QLabel(QStringLiteral("会计号："), p->widget));
        head->addWidget(p->kindNumber);

        p->grid = new DataGrid(p->widget);
        p->grid->setObjectName(QString::fromLatin1(d.grid));
        QList<GridColumn> columns{
            GridColumn(QStringLiteral("k_zy"), QStringLiteral("摘             要"), GridFormat::Text,
                       FooterKind::Count, QStringLiteral("行数：")),
            GridColumn(QStringLiteral("k_kmdh"), QString::fromUtf8(d.codeCaption)),
            GridColumn(QStringLiteral("k_km"), QString::fromUtf8(d.nameCaption)),
        };
        columns[0].width = 300;
        columns[1].width = 110;
        columns[2].width = 200;
        // Transfer vouchers get separate debit and credit columns. The other kinds show one amount
        // and keep `k_je2` as a hidden field, so every grid has the same field names.
        if (d.kind == VoucherKind::Transfer) {
            columns << GridColumn(QStringLiteral("k_je"), QStringLiteral("借方金额"), GridFormat::MoneyCurrency,
                                  FooterKind::Sum)
                    << GridColumn(QStringLiteral("k_je2"), QStringLiteral("贷方金额"), GridFormat::MoneyCurrency,
                                  FooterKind::Sum);
        } else {
            columns << GridColumn(QStringLiteral("k_je"), QStringLiteral("金额"), GridFormat::MoneyCurrency,
                                  FooterKind::Sum)
                    << GridColumn::hiddenField(QStringLiteral("k_je2"));
        }
        columns << GridColumn(QStringLiteral("k_btn"), QStringLiteral("部门"))
                << GridColumn::hiddenField(QStringLiteral("k_id"));
        p->grid->setColumns(columns);
        p->grid->view()->setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }").arg(ink.name()));
        connect(p->grid, &DataGrid::rowActivated, this, &TF_Pzcx_One::showDepartments);

        auto *foot = new QGridLayout;
        // Column counter for the second foot row: after its seven widgets it is 7, and stretching
        // column 7 keeps them packed to the left.
        int col = 0;
        if (d.kind != VoucherKind::Transfer) {
            p->chequeType = field(p->widget, QStringLiteral("comZplx") + sfx, 120);
            p->chequeNo = field(p->widget, QStringLiteral("tzph") + sfx, 140);
            foot->addWidget(new QLabel(QStringLiteral("支票类型："), p->widget), 0, 0);
            foot->addWidget(p->chequeType, 0, 1);
            foot->addWidget(new QLabel(QStringLiteral("支票号码："), p->widget), 0, 2);
            foot->addWidget(p->chequeNo, 0, 3);
        }
        p->finManager = field(p->widget, QStringLiteral("tcwfzr") + sfx, 100);
        p->maker = field(p->widget, QStringLiteral("tzz") + sfx, 100);
        p->attachments = field(p->widget, QStringLiteral("tfj") + sfx, 40);
        foot->addWidget(new QLabel(QStringLiteral("财务负责人："), p->widget), 1, col++);
        foot->addWidget(p->finManager, 1, col++);
        foot->addWidget(new QLabel(QStringLiteral("制证："), p->widget), 1, col++);
        foot->addWidget(p->maker, 1, col++);
        foot->addWidget(new QLabel(QStringLiteral("附件："), p->widget), 1, col++);
        foot->addWidget(p->attachments, 1, col++);
        foot->addWidget(new QLabel(QStringLiteral("张"), p->widget), 1, col++);
        foot->setColumnStretch(col, 1);

        auto *v = new QVBoxLayout(p->widget);
        v->addWidget(title);
        v->addLayout(head);
        v->addWidget(p->grid, 1);
        v->addLayout(foot);
        m_panels->addWidget(p->widget);
        // `Panel` is a plain struct, so `m_layouts` owns it and the destructor frees it; its
        // widgets belong to `m_panels`.
        m_layouts << p;
    }
    // Before the first voucher, and for an empty list, the page shows none of the three.
    m_panels->insertWidget(0, new QWidget(m_panels));
    m_panels->setCurrentIndex(0);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_panels, 1);
    resize(1000, 560);

    connect(search, &QPushButton::clicked, this, &TF_Pzcx_One::btnSearch2Click);
    connect(next, &QPushButton::clicked, this, &TF_Pzcx_One::btnNextClick);
    connect(prev, &QPushButton::clicked, this, &TF_Pzcx_One::btnPrevClick);
    connect(print, &QPushButton::clicked, this, &TF_Pzcx_One::btnPrinClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // An empty field converts to 0, which `goTo` ignores.
    connect(m_number, &QLineEdit::returnPressed, this, [this] { goTo(m_number->text().toInt()); });
    // Key bindings name their target buttons by object name: F2 searches, Esc leaves, PageDown
    // goes to the next voucher and PageUp to the previous one.
    KeyFilter::install(this, {{Qt::Key_F2, search->objectName()},
                              {Qt::Key_Escape, exit->objectName()},
                              {Qt::Key_PageDown, next->objectName()},
                              {Qt::Key_PageUp, prev->objectName()}});
}

// Only the `Panel` structs are freed here; the Qt parent of each widget deletes it.
TF_Pzcx_One::~TF_Pzcx_One() { qDeleteAll(m_layouts); }

// Returns the grid of the panel on display, or `nullptr` while the blank first page is showing.
DataGrid *TF_Pzcx_One::currentGrid() const
{
    for (Panel *p : m_layouts)
        if (p->widget == m_panels->currentWidget())
            return p->grid;
    return nullptr;
}

void TF_Pzcx_One::fillYears()
{
    // From 2010 to the computer's year; a voucher asked for from another year is added.
    const int clockYear = QDate::currentDate().year();
    m_year->clear();
    for (int y = 2010; y <= clockYear; ++y)
        m_year->addItem(QString::number(y));
    // A start voucher from a year outside the range gets its year appended after the others, so
    // `showEvent` can still select it.
    if (m_start && m_year->findText(dates::year(m_start->date)) < 0)
        m_year->addItem(dates::year(m_start->date));
    // The clock year is selected here; `showEvent` may then select the start voucher's year
    // instead.
    m_year->setCurrentIndex(m_year->findText(QString::number(clockYear)));
}

// Every showing lists again from the start. The month goes back to the whole year unless a start
// voucher is set, in which case its year and month are chosen; the month is characters 5–6 of a
// yyyy-MM-dd date.
void TF_Pzcx_One::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    fillYears();
    m_month->setCurrentIndex(0);
    if (m_start) {
        m_year->setCurrentIndex(m_year->findText(dates::year(m_start->date)));
        m_month->setCurrentIndex(m_month->findText(m_start->date.mid(5, 2)));
    }
    btnSearch2Click();
    // The list position is 0-based and `goTo` takes a 1-based number, hence `+1`. Position 0 is
    // already shown, and a voucher that is not found (-1) leaves the first voucher showing.
    if (m_start) {
        const int at = int(m_vouchers.indexOf(*m_start));
        if (at > 0)
            goTo(at + 1);
    }
    // `m_start` applies to a single showing; later showings open on the clock year.
    m_start.reset();
    // Focus goes to the grid of the shown voucher; the blank page has no grid.
    if (DataGrid *g = currentGrid())
        g->view()->setFocus(Qt::OtherFocusReason);
}

// The period is "yyyy" or "yyyy-MM". An empty year gives an empty list without querying. The
// number field is reset to "1" even when the list is empty.
void TF_Pzcx_One::btnSearch2Click()
{
    guarded(this, [this] {
        QString period = m_year->currentText();
        if (!m_month->currentText().isEmpty())
            period += QLatin1Char('-') + m_month->currentText();
        m_vouchers = period.isEmpty() ? QList<VoucherKey>() : voucherpage::vouchersOf(m_ctx.db(), period);
        // `-1` marks an empty list; `showCurrent`, next, previous and print all check for it
        // before indexing.
        m_index = m_vouchers.isEmpty() ? -1 : 0;
        m_number->setText(QStringLiteral("1"));
        m_count->setText(voucherpage::countText(int(m_vouchers.size())));
        showCurrent();
    });
}

// Fills the panel from `m_page`. A non-null `counter` identifies a receipt or payment panel, and
// those panels also have the cheque fields.
void TF_Pzcx_One::showPanel(const Panel &p)
{
    m_panels->setCurrentWidget(p.widget);
    const VoucherPage &v = m_page;
    if (p.counter) {
        p.counter->setText(v.counterAccount);
        p.counterName->setText(v.counterName);
        p.chequeType->setText(v.chequeType);
        p.chequeNo->setText(v.chequeNo);
    }
    p.date->setText(v.date);
    p.serial->setText(QString::number(v.serial));
    p.kindNumber->setText(QString::number(v.kindNumber));
    p.finManager->setText(v.finManager);
    p.maker->setText(v.maker);
    p.attachments->setText(v.attachments);
    p.grid->setRows(voucherpage::linesTable(v));
}

// With no vouchers, clears the page and shows the blank first page. Otherwise the voucher is read
// again from the database on every move, so the page reflects changes made since the list was
// read.
void TF_Pzcx_One::showCurrent()
{
    if (m_index < 0) {
        m_page = VoucherPage();
        m_panels->setCurrentIndex(0);
        return;
    }
    guarded(this, [this] {
        const VoucherKey &key = m_vouchers.at(m_index);
        m_page = voucherpage::load(m_ctx.db(), key.date, key.serial);
        // `m_page` is now empty while the previously shown panel stays on screen.
        if (m_page.isEmpty()) { // deleted since the list was read
            messages::info(this, voucherquery::msgNoVoucher(key.date, key.serial));
            return;
        }
        // Each kind has one panel, so at most one panel is filled; a kind with no panel leaves the
        // display as it was.
        for (Panel *p : m_layouts)
            if (p->kind == m_page.kind)
                showPanel(*p);
        // A warning on the page is shown after its panel is displayed.
        if (!m_page.warning.isEmpty())
            messages::info(this, m_page.warning);
    });
}

// At the last voucher, or with an empty list, nothing happens.
void TF_Pzcx_One::btnNextClick()
{
    if (m_index < 0 || m_index + 1 >= m_vouchers.size())
        return;
    ++m_index;
    m_number->setText(QString::number(m_index + 1));
    showCurrent();
}

void TF_Pzcx_One::btnPrevClick()
{
    // At the first voucher, or with an empty list (`-1`), nothing happens.
    if (m_index <= 0)
        return;
    --m_index;
    m_number->setText(QString::number(m_index + 1));
    showCurrent();
}

// `number` is 1-based and is capped at the last voucher. With 5 vouchers and 9 entered, the index
// becomes 4 and the field shows 5. Zero or a negative number changes nothing.
void TF_Pzcx_One::goTo(int number)
{
    if (number <= 0 || m_vouchers.isEmpty())
        return;
    m_index = int(std::min<qsizetype>(number, m_vouchers.size())) - 1;
    m_number->setText(QString::number(m_index + 1));
    showCurrent();
}

// `prepareVoucherPrint` fills the report for the current voucher; a failed outcome shows its
// message instead of the preview.
void TF_Pzcx_One::btnPrinClick()
{
    if (m_index < 0)
        return;
    guarded(this, [this] {
        const VoucherKey &key = m_vouchers.at(m_index);
        report::Report report;
        const Outcome prepared = report::prepareVoucherPrint(report, m_ctx.db(), m_ctx.session(), key.date, key.serial);
        if (!prepared) {
            messages::info(this, prepared.message);
            return;
        }
        showReport(this, report);
    });
}

// Opens only for a row that has both an account code and a department entry in `k_btn`. The dialog
// receives the code, the account name and the hidden line id `k_id`.
void TF_Pzcx_One::showDepartments(int row)
{
    DataGrid *g = currentGrid();
    if (!g || row < 0 || row >= g->rowCount())
        return;
    const QString code = g->value(row, QStringLiteral("k_kmdh")).toString();
    if (code.isEmpty() || g->value(row, QStringLiteral("k_btn")).toString().isEmpty())
        return;
    guarded(this, [&] {
        // The dialog lives on the stack, runs modally and is destroyed when `exec` returns; a
        // `DbError` from loading its rows is shown by `guarded`.
        TF_Pzcx_Dept view(m_ctx, this);
        view.showLine(code, g->value(row, QStringLiteral("k_km")).toString(),
                      g->value(row, QStringLiteral("k_id")).toLongLong());
        view.exec();
    });
}

// Modal dialog listing one voucher line's department shares, with a count footer on the names and
// a sum footer on the amounts; Esc and its button both close it.
TF_Pzcx_Dept::TF_Pzcx_Dept(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_code(new QLabel(this)), m_name(new QLabel(this)), m_grid(new DataGrid(this))
{
    setObjectName(QStringLiteral("TF_Pzcx_Dept"));
    setWindowTitle(QStringLiteral("部门数据查询"));
    setModal(true);
    m_code->setObjectName(QStringLiteral("k_kmdh"));
    m_name->setObjectName(QStringLiteral("k_km"));
    m_grid->setColumns({
        GridColumn(QStringLiteral("k_mc"), QStringLiteral("部门名称"), GridFormat::Text, FooterKind::Count),
        GridColumn(QStringLiteral("k_je"), QStringLiteral("发生额"), GridFormat::MoneyCurrency, FooterKind::Sum),
    });
    QPushButton *exit = button(this, "btnExit", QStringLiteral("退出(Esc)"));
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("科目代号："), this));
    head->addWidget(m_code);
    head->addSpacing(16);
    head->addWidget(new QLabel(QStringLiteral("科目名称："), this));
    head->addWidget(m_name, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    resize(420, 320);
    KeyFilter::install(this, {{Qt::Key_Escape, exit->objectName()}});
}

// Fills the header labels, then the grid from the shares of `lineId`; a `DbError` goes to the
// caller.
void TF_Pzcx_Dept::showLine(const QString &accountCode, const QString &accountName, qint64 lineId)
{
    m_code->setText(accountCode);
    m_name->setText(accountName);
    m_grid->setRows(voucherpage::sharesTable(voucherpage::departmentShares(m_ctx.db(), lineId)));
}

} // namespace qv::ui
