/*
 * Voucher query window: filters voucher lines by date range, search text, voucher kind and posted
 * state, lists them in a fixed grid and acts on the current line or on the whole result. query
 * builds a VoucherFilter from the criteria and the window's own controls and keeps the result in
 * m_result. Each action finds its line by mapping the grid's current k_id back into m_result, and
 * actions that change data rerun the query. The single-page button closes the window with a page
 * request, and both registered functions share one kept query window so TF_Pzcx_One can open on
 * the voucher chosen here.
 */
#include "review/TF_Pzcx.h"

#include "common/Dates.h"
#include "db/DbError.h"
#include "review/TF_Pzcx_One.h"
#include "shell/FunctionRegistry.h"
#include "shell/LinkedWindows.h"
#include "widgets/DataGrid.h"
#include "widgets/KeptWindow.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"
#include "widgets/ReportPreview.h"
#include "widgets/SaveFileName.h"

#include "PrintJobsReview.h"
#include "Report.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTableView>

namespace qv::ui {

namespace {

// Runs action and shows a DbError's message as an error box; other exceptions pass through.
template <typename F>
void guarded(QWidget *parent, F &&action)
{
    try {
        action();
    } catch (const DbError &e) {
        messages::error(parent, e.message());
    }
}

QPushButton *toolButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // autoDefault is off so Enter in the grid or the search box does not click a tool button.
    b->setAutoDefault(false);
    b->setMinimumWidth(84);
    return b;
}

RowTable linesTable(const QList<VoucherQueryRow> &rows)
{
    using R = VoucherQueryRow;
    // Built once, on the first call; each entry pairs a field name and caption with a getter, and
    // the field names match those in gridColumns so the grid finds the values. k_id and k_pzzl
    // carry no caption and stay hidden in the grid.
    static const RowLayout<R> layout = {
        {{"pzzl", "凭证类型"}, [](const R &r) { return QVariant(r.kindText); }},
        {{"k_lsh", "流水号", ColumnKind::Integer}, [](const R &r) { return QVariant(qint64(r.serial)); }},
        {{"k_kjh", "会计号", ColumnKind::Integer}, [](const R &r) { return QVariant(qint64(r.kindNumber)); }},
        {{"k_rq", "发生日期", ColumnKind::Date}, [](const R &r) { return QVariant(r.date); }},
        {{"k_zy", "摘要"}, [](const R &r) { return QVariant(r.summary); }},
        {{"k_kmdh", "科目编号"}, [](const R &r) { return QVariant(r.accountCode); }},
        {{"k_km", "科目名称"}, [](const R &r) { return QVariant(r.accountName); }},
        moneyMember<R>({"k_jf", "借方金额", ColumnKind::Money}, &R::debit),
        moneyMember<R>({"k_df", "贷方金额", ColumnKind::Money}, &R::credit),
        {{"k_dfkm", "对方科目"}, [](const R &r) { return QVariant(r.counterAccount); }},
        moneyMember<R>({"k_hl", "汇率", ColumnKind::Rate}, &R::rate),
        moneyMember<R>({"k_wbjf", "外币借方", ColumnKind::Money}, &R::foreignDebit),
        moneyMember<R>({"k_wbdf", "外币贷方", ColumnKind::Money}, &R::foreignCredit),
        {{"k_fj", "附件数"}, [](const R &r) { return QVariant(r.attachments); }},
        {{"fhf", "是否复核"}, [](const R &r) { return QVariant(r.reviewedText()); }},
        {{"gzfh", "是否过帐"}, [](const R &r) { return QVariant(r.postedText()); }},
        {{"byjz", "本月登帐"}, [](const R &r) { return QVariant(r.bookedText()); }},
        {{"k_cwfzr", "财务负责人"}, [](const R &r) { return QVariant(r.finManager); }},
        {{"k_jz", "计帐人"}, [](const R &r) { return QVariant(r.bookkeeper); }},
        {{"k_cn", "出纳"}, [](const R &r) { return QVariant(r.cashier); }},
        {{"k_fh", "复核人"}, [](const R &r) { return QVariant(r.reviewer); }},
        {{"k_zz", "制证"}, [](const R &r) { return QVariant(r.maker); }},
        {{"k_id", QString(), ColumnKind::Integer}, [](const R &r) { return QVariant(r.lineId); }},
        {{"k_pzzl", QString()}, [](const R &r) { return QVariant(r.kindCode); }},
    };
    return makeRowTable(layout, rows);
}

QList<GridColumn> gridColumns()
{
    // Money columns format with the currency and sum in the footer; the foreign-currency pair is
    // created hidden.
    auto money = [](const char *field, const char *caption, bool hidden = false) {
        GridColumn c(QString::fromLatin1(field), QString::fromUtf8(caption), GridFormat::MoneyCurrency,
                     FooterKind::Sum);
        c.hidden = hidden;
        return c;
    };
    GridColumn rate(QStringLiteral("k_hl"), QStringLiteral("汇率"), GridFormat::Money4);
    GridColumn summary(QStringLiteral("k_zy"), QStringLiteral("摘要"));
    summary.width = 220;
    GridColumn name(QStringLiteral("k_km"), QStringLiteral("科目名称"));
    name.width = 140;
    return {
        GridColumn(QStringLiteral("pzzl"), QStringLiteral("凭证类型"), GridFormat::Text, FooterKind::Label,
                   QStringLiteral("记录数：")),
        GridColumn(QStringLiteral("k_lsh"), QStringLiteral("流水号"), GridFormat::Integer, FooterKind::CountValue),
        GridColumn(QStringLiteral("k_kjh"), QStringLiteral("会计号"), GridFormat::Integer),
        GridColumn(QStringLiteral("k_rq"), QStringLiteral("发生日期"), GridFormat::Date),
        summary,
        GridColumn(QStringLiteral("k_kmdh"), QStringLiteral("科目编号")),
        name,
        money("k_jf", "借方金额"),
        money("k_df", "贷方金额"),
        GridColumn(QStringLiteral("k_dfkm"), QStringLiteral("对方科目")),
        rate,
        money("k_wbjf", "外币借方", true),
        money("k_wbdf", "外币贷方", true),
        GridColumn(QStringLiteral("k_fj"), QStringLiteral("附件数")),
        GridColumn(QStringLiteral("fhf"), QStringLiteral("是否复核")),
        GridColumn(QStringLiteral("gzfh"), QStringLiteral("是否过帐")),
        GridColumn(QStringLiteral("byjz"), QStringLiteral("本月登帐")),
        GridColumn(QStringLiteral("k_cwfzr"), QStringLiteral("财务负责人")),
        GridColumn(QStringLiteral("k_jz"), QStringLiteral("计帐人")),
        GridColumn(QStringLiteral("k_cn"), QStringLiteral("出纳")),
        GridColumn(QStringLiteral("k_fh"), QStringLiteral("复核人")),
        GridColumn(QStringLiteral("k_zz"), QStringLiteral("制证")),
        GridColumn::hiddenField(QStringLiteral("k_id")),
        GridColumn::hiddenField(QStringLiteral("k_pzzl")),
    };
}

const QString kRunQuestion = QStringLiteral("您的操作将打印当前查询中的所有凭证，确认打印吗？");

} // namespace

TF_Pzcx::TF_Pzcx(const AppContext &ctx, QWidget *parent)
    : QueryWindow(ctx, QStringLiteral("TF_Pzcx"), QStringLiteral("凭证查询"), DateRange | Search,
                  ViewVoucher | Print | PrintVouchers | Export, parent),
      m_kind(new QComboBox(this)), m_posted(new QCheckBox(QStringLiteral("查看已登帐凭证"), this)),
      m_popup(new QMenu(this)), m_rcheck(nullptr),
      m_modify(toolButton(this, "btn_Modi", QStringLiteral("修改"))),
      m_import(toolButton(this, "btn_Import", QStringLiteral("导入")))
{
    m_exportName = QStringLiteral("凭证查询");
    resize(1100, 620);

    // Criteria: the search box's label and its refused characters, the kind and the posted box.
    setSearchCaption(QStringLiteral("输入凭证摘要或会计科目："));
    // tKey is the base window's search box, found by object name; without it these settings are
    // skipped.
    if (auto *key = findChild<QLineEdit *>(QStringLiteral("tKey"))) {
        refuseSymbolCharacters(key);
        key->setToolTip(QStringLiteral("回车键开始查询"));
    }
    m_kind->setObjectName(QStringLiteral("comPzzl"));
    // The chosen index, not the text, is sent as the filter's kind, so the item order is the kind
    // code, with 所有 at index 0.
    m_kind->addItems({QStringLiteral("所有"), QStringLiteral("收款"), QStringLiteral("付款"), QStringLiteral("转账")});
    m_posted->setObjectName(QStringLiteral("chkYdz"));
    addCriteria(this, {new QLabel(QStringLiteral("凭证类型："), this), m_kind, m_posted});

    // Tool buttons, left to right: 单页查看 修改 审核 取消审核 删除 查看凭证 凭证连打 导出 导入 打印 退出.
    QPushButton *page = toolButton(this, "btn_Dyck", QStringLiteral("单页查看"));
    QPushButton *check = toolButton(this, "btn_Check", QStringLiteral("审核"));
    QPushButton *uncheck = toolButton(this, "btn_NoCheck", QStringLiteral("取消审核"));
    QPushButton *remove = toolButton(this, "btn_Dele", QStringLiteral("删除"));
    addToolButtons(this, {page, m_modify, check, uncheck, remove});
    auto *view = findChild<QPushButton *>(QStringLiteral("btn_ChaKan"));
    auto *print = findChild<QPushButton *>(QStringLiteral("btn_Prin"));
    auto *run = findChild<QPushButton *>(QStringLiteral("btn_Lxdy"));
    auto *exportButton = findChild<QPushButton *>(QStringLiteral("btn_Export"));
    auto *exit = findChild<QPushButton *>(QStringLiteral("btn_Exit"));
    // Takes the first item of the window layout as the tool row. The base buttons found above are
    // moved, in this order, right after 查看凭证; if that button is missing, indexOf gives -1 and they
    // go to the front.
    if (auto *tools = qobject_cast<QBoxLayout *>(layout()->itemAt(0)->layout())) {
        int at = tools->indexOf(view) + 1;
        for (QWidget *w : QList<QWidget *>{run, exportButton, m_import, print, exit}) {
            tools->removeWidget(w);
            tools->insertWidget(at++, w);
        }
    }
    exit->setText(QStringLiteral("退出"));

    // 凭证连打 goes to the default printer or into one PDF file.
    run->setText(QStringLiteral("凭证连打"));
    // Drops this window's existing connections from 凭证连打, so a click only opens its menu.
    run->disconnect(this);
    auto *runMenu = new QMenu(run);
    QAction *toPrinter = runMenu->addAction(QStringLiteral("打印到默认打印机(&P)"));
    toPrinter->setObjectName(QStringLiteral("actLxdyPrinter"));
    QAction *toPdf = runMenu->addAction(QStringLiteral("保存为一个 PDF 文件(&F)…"));
    toPdf->setObjectName(QStringLiteral("actLxdyPdf"));
    run->setMenu(runMenu);
    connect(toPrinter, &QAction::triggered, this, &TF_Pzcx::printRunToPrinter);
    connect(toPdf, &QAction::triggered, this, &TF_Pzcx::printRunToPdf);
    // 打印 is the list report of the query.
    print->disconnect(this);
    // The earlier handlers of 打印 were disconnected first, so a click runs only the list report.
    connect(print, &QPushButton::clicked, this, &TF_Pzcx::btnListPrintClick);

    connect(page, &QPushButton::clicked, this, &TF_Pzcx::btnDyckClick);
    connect(m_modify, &QPushButton::clicked, this, &TF_Pzcx::btnModiClick);
    connect(check, &QPushButton::clicked, this, [this] { setCheck(true); });
    connect(uncheck, &QPushButton::clicked, this, [this] { setCheck(false); });
    connect(remove, &QPushButton::clicked, this, &TF_Pzcx::btnDeleClick);
    connect(m_import, &QPushButton::clicked, this, &TF_Pzcx::btnImportClick);
    // Windows of other families: their buttons stay disabled while they are not built in.
    m_modify->setEnabled(bool(linked::entries().modifyVoucher));
    // An empty linked entry leaves the button disabled; the slots check the entry again in any
    // case.
    m_import->setEnabled(bool(linked::entries().importVouchers));

    // The grid: fixed columns, sums in red, Enter or a double click modifies.
    DataGrid *g = grid();
    g->setColumns(gridColumns());
    g->setKeyField(QStringLiteral("k_id"));
    g->setFooterColor(QColor(0xc0, 0, 0));
    // Removes the window's earlier connections from the grid, leaving row activation bound to
    // modify only.
    g->disconnect(this);
    connect(g, &DataGrid::rowActivated, this, &TF_Pzcx::btnModiClick);

    // The right-click menu.
    m_popup->setObjectName(QStringLiteral("barPopupMenu1"));
    // slot is a member pointer of this class or of QueryWindow; each action gets an object name
    // and a connection to this window.
    auto addEntry = [this](const char *name, const QString &text, auto slot) {
        QAction *a = m_popup->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The popup's modify entry copies the tool button's enabled state once, at construction.
    addEntry("btnRModi", QStringLiteral("修改当前凭证(&U)"), &TF_Pzcx::btnModiClick)
        ->setEnabled(m_modify->isEnabled());
    addEntry("btnRDele", QStringLiteral("删除当前凭证(&V)"), &TF_Pzcx::btnDeleClick);
    m_rcheck = addEntry("btnRCheck", QStringLiteral("审核(&W)"), &TF_Pzcx::btnRCheckClick);
    addEntry("btnRChaKan", QStringLiteral("查看凭证(&X)"), &QueryWindow::btnViewVoucherClick);
    addEntry("btnRExport", QStringLiteral("导出(&Y)"), &QueryWindow::btnExportClick);
    addEntry("btnRPrin", QStringLiteral("打印(&Z)"), &TF_Pzcx::btnListPrintClick);
    QTableView *table = g->view();
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    // pos is in viewport coordinates, hence the mapping through the viewport.
    connect(table, &QWidget::customContextMenuRequested, this,
            [this, table](const QPoint &pos) { popupMenu(table->viewport()->mapToGlobal(pos)); });
    // The filter below handles the keyboard route to the same menu.
    table->installEventFilter(this);
}

bool TF_Pzcx::eventFilter(QObject *watched, QEvent *event)
{
    // The menu key (or Shift+F10) opens the right-click menu at the current line.
    if (watched == grid()->view() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Shift+F10 counts only with Shift alone; Ctrl+Shift+F10 passes through.
        if (key->key() == Qt::Key_Menu ||
            (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            QTableView *table = grid()->view();
            const QRect cell = table->visualRect(table->currentIndex());
            // Without a current cell the menu opens at the viewport's top-left corner.
            popupMenu(table->viewport()->mapToGlobal(cell.isValid() ? cell.center() : QPoint(0, 0)));
            // Consumed, so the table does not also handle the key.
            return true;
        }
    }
    return QueryWindow::eventFilter(watched, event);
}

void TF_Pzcx::showEvent(QShowEvent *event)
{
    // Every activation starts on the default filters.
    m_pageRequested = false;
    m_pageVoucher.reset();
    // An unreadable work date leaves the previous date range in place.
    const QDate work = dates::fromText(context().session().workDate);
    if (work.isValid()) {
        const qv::DateRange month = dateshortcuts::range(DateShortcut::ThisMonth, work, QDate::currentDate());
        setDateRange(month.from, month.to);
    }
    if (auto *key = findChild<QLineEdit *>(QStringLiteral("tKey")))
        key->clear();
    m_kind->setCurrentIndex(0);
    m_posted->setChecked(false);
    // The defaults are set before the base handler runs, so whatever it does on showing sees them.
    QueryWindow::showEvent(event);
}

VoucherFilter TF_Pzcx::filter(const QueryCriteria &c) const
{
    VoucherFilter f;
    f.from = dates::toText(c.from);
    f.to = dates::toText(c.to);
    f.kind = m_kind->currentIndex();
    f.text = c.search;
    f.posted = m_posted->isChecked();
    return f;
}

RowTable TF_Pzcx::query(const QueryCriteria &criteria)
{
    m_lastCriteria = criteria;
    m_result = VoucherQueryResult(); // the grid has let go of the last rows: so does the window
    m_result = voucherquery::query(context().db(), filter(criteria));
    // A failed query is reported, but the rows the result holds are still returned.
    if (!m_result.outcome.ok)
        messages::info(this, m_result.outcome.message);
    // The note for an empty list is asked for with the same filter; a non-empty result clears it.
    grid()->setEmptyText(m_result.rows.isEmpty() ? voucherquery::emptyListNote(context().db(), filter(criteria)) : QString());
    return linesTable(m_result.rows);
}

const VoucherQueryRow *TF_Pzcx::currentLine() const
{
    const int row = grid()->currentRow();
    if (row < 0)
        return nullptr;
    const qint64 id = grid()->value(row, QStringLiteral("k_id")).toLongLong();
    // Fast path when the grid row sits at the same index in m_result; otherwise the line is
    // searched by lineId. The returned pointer stays valid only until the next query replaces
    // m_result.
    if (row < m_result.rows.size() && m_result.rows.at(row).lineId == id)
        return &m_result.rows.at(row);
    for (const VoucherQueryRow &r : m_result.rows)
        if (r.lineId == id)
            return &r;
    // The grid's key has no line in the current result.
    return nullptr;
}

QList<VoucherKey> TF_Pzcx::listedVouchers() const { return voucherquery::listedVouchers(m_result.rows); }

void TF_Pzcx::btnDyckClick()
{
    m_pageRequested = true;
    if (const VoucherQueryRow *line = currentLine())
        m_pageVoucher = VoucherKey{line->date, line->serial};
    // Closing ends exec in the registered function, which passes pageRequested on as
    // openVoucherPage.
    accept();
}

void TF_Pzcx::btnModiClick()
{
    const auto &modify = linked::entries().modifyVoucher;
    const VoucherQueryRow *line = currentLine();
    // Does nothing when no modify entry is registered or no line is current.
    if (!modify || !line)
        return;
    // The modification window checks the stored voucher itself and refuses with the reason.
    if (modify(context(), line->date, line->serial, this))
        runQuery();
}

void TF_Pzcx::setCheck(bool review)
{
    // Review and unreview apply to every listed row, not only the current one; an empty result
    // asks nothing.
    if (m_result.rows.isEmpty())
        return;
    if (!messages::ask(this, review ? voucherquery::reviewQuestion() : voucherquery::unreviewQuestion()))
        return;
    guarded(this, [&] {
        const BatchReviewResult r =
            voucherquery::setCheck(context().db(), context().session().operatorName, m_result.rows, review);
        // The batch message is shown whether or not anything changed.
        messages::info(this, r.message);
        if (r.changed())
            runQuery();
    });
}

void TF_Pzcx::popupMenu(const QPoint &globalPos)
{
    const VoucherQueryRow *line = currentLine();
    if (grid()->rowCount() == 0 || !line)
        return;
    const ReviewToggle toggle = voucherquery::toggleFor(*line);
    // The caption's (W) becomes (&W) so W works as the menu mnemonic; for example 审核(W) is set as
    // 审核(&W).
    m_rcheck->setText(QString(toggle.caption).replace(QStringLiteral("(W)"), QStringLiteral("(&W)")));
    m_rcheck->setEnabled(toggle.enabled);
    m_popup->popup(globalPos);
}

void TF_Pzcx::btnRCheckClick()
{
    const VoucherQueryRow *line = currentLine();
    if (!line)
        return;
    guarded(this, [&] {
        const Outcome o = voucherquery::toggleReview(context().db(), context().session().operatorName, *line);
        messages::info(this, o.message);
        if (o)
            runQuery();
    });
}

void TF_Pzcx::btnDeleClick()
{
    const VoucherQueryRow *line = currentLine();
    if (!line)
        return;
    // Date and serial are copied out because line points into m_result, which the closing runQuery
    // replaces.
    const VoucherKey voucher{line->date, line->serial};
    guarded(this, [&] {
        SqlConnection &db = context().db();
        const QString op = context().session().operatorName;
        // The permission check comes before the question, so a refused voucher is reported without
        // asking.
        const Outcome allowed = voucherquery::canDelete(db, op, voucher.date, voucher.serial);
        if (!allowed) {
            messages::info(this, allowed.message);
            return;
        }
        if (!messages::ask(this, voucherquery::deleteQuestion()))
            return;
        const Outcome deleted = voucherquery::deleteVoucher(db, op, voucher.date, voucher.serial);
        if (!deleted) {
            messages::info(this, deleted.message);
            return;
        }
        runQuery();
    });
}

void TF_Pzcx::btnImportClick()
{
    const auto &import = linked::entries().importVouchers;
    if (import && import(context(), this))
        runQuery();
}

// An empty result returns false without asking.
bool TF_Pzcx::askRun() { return !m_result.rows.isEmpty() && messages::ask(this, kRunQuestion); }

void TF_Pzcx::printRunToPrinter()
{
    if (!askRun())
        return;
    // Run printing offers no printer choice: without a default printer nothing is printed.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        messages::info(this, QStringLiteral("没有找到默认打印机，无法打印。"));
        return;
    }
    guarded(this, [&] {
        // HighResolution prints at the printer's own resolution.
        QPrinter printer(info, QPrinter::HighResolution);
        const Outcome o = report::printVoucherRun(printer, context().db(), context().session(), listedVouchers());
        if (!o)
            messages::info(this, o.message);
    });
}

void TF_Pzcx::printRunToPdf()
{
    if (!askRun())
        return;
    QString path = askSaveFileName(this, QStringLiteral("凭证连打"), QStringLiteral("凭证"),
                                   QStringLiteral("PDF 文件 (*.pdf)"));
    // An empty path ends here without writing anything.
    if (path.isEmpty())
        return;
    // Example: run becomes run.pdf, while a.PDF stays as typed because the suffix check ignores
    // case.
    if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".pdf");
    guarded(this, [&] {
        const Outcome o = report::saveVoucherRunPdf(path, context().db(), context().session(), listedVouchers());
        if (!o)
            messages::info(this, o.message);
    });
}

void TF_Pzcx::btnListPrintClick()
{
    if (grid()->rowCount() == 0)
        return;
    guarded(this, [this] {
        report::Report report;
        // The dates come from the last query run, not from the date boxes as they are now, so the
        // report heading matches the listed rows.
        report::prepareVoucherListPrint(report, m_result, dates::toText(m_lastCriteria.from),
                                        dates::toText(m_lastCriteria.to));
        showReport(this, report); // a broken template is reported by the preview
    });
}

namespace {

// One pointer shared by both registered functions, so the page function can find the query window.
QPointer<TF_Pzcx> &queryWindow()
{
    static QPointer<TF_Pzcx> window;
    return window;
}

QV_REGISTER_FUNCTION("TF_Pzcx", [](const AppContext &ctx, QWidget *parent) {
    TF_Pzcx *w = keptWindow(queryWindow(), ctx, parent);
    w->exec();
    functions::FunctionResult answer;
    // pageRequested is reset on every showing, so it reports true only for a 单页查看 click during
    // this exec.
    answer.openVoucherPage = w->pageRequested();
    return answer;
});

// The single voucher page opens on the voucher the query was on when it asked for the page.
QV_REGISTER_FUNCTION("TF_Pzcx_One", [](const AppContext &ctx, QWidget *parent) {
    static QPointer<TF_Pzcx_One> page;
    TF_Pzcx_One *w = keptWindow(page, ctx, parent);
    const TF_Pzcx *query = queryWindow();
    // The query's voucher is used only while that window exists and shares this context; otherwise
    // the page starts with nullopt.
    w->startAt(query && query->context() == ctx ? query->pageVoucher() : std::nullopt);
    w->exec();
    return functions::FunctionResult();
});

} // namespace

} // namespace qv::ui
