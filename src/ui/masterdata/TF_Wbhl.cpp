/*
 * Currency-rate window: the list of currencies with book and adjustment rates, plus WbhlEditor, a
 * modal dialog that adds (id 0) or modifies one currency. The symbol list comes from
 * Currencies::symbols, and the read-only name always follows the chosen symbol through
 * symbolChanged. btnOkClick sends only the symbol and the two rates to Currencies, which refuses
 * with a message or stores the row. TF_Wbhl routes runAdd and runModify to the dialog's run.
 */
#include "masterdata/TF_Wbhl.h"

#include "masterdata/Currencies.h"
#include "session/SessionState.h"
#include "shell/FunctionRegistry.h"
#include "widgets/KeptWindow.h"
#include "widgets/DialogParts.h"
#include "widgets/KeyFilter.h"
#include "widgets/Messages.h"
#include "widgets/MoneyEdit.h"

#include "PrintJobsMasterData.h"

#include <QTableView>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

WbhlEditor::WbhlEditor(const AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_symbol(new QComboBox(this)), m_name(new QLineEdit(this)), m_rate(new MoneyEdit(this)),
      m_adjust(new MoneyEdit(this)), m_ctx(ctx)
{
    setModal(true);
    m_symbol->setObjectName(QStringLiteral("comBf"));
    // Filled before currentIndexChanged is connected, so the initial selection of index 0 sets no
    // name; start calls symbolChanged itself.
    m_symbol->addItems(Currencies::symbols());
    m_name->setObjectName(QStringLiteral("tbb"));
    m_name->setReadOnly(true);
    m_rate->setObjectName(QStringLiteral("tjzhl"));
    m_adjust->setObjectName(QStringLiteral("ttzhl"));
    for (MoneyEdit *edit : {m_rate, m_adjust}) {
        edit->setDecimals(4);
        edit->setMaxLength(7);
    }
    for (QWidget *w : {static_cast<QWidget *>(m_symbol), static_cast<QWidget *>(m_name),
                       static_cast<QWidget *>(m_rate), static_cast<QWidget *>(m_adjust)})
        w->setMinimumWidth(180);

    auto *ok = dialogButton(this, QStringLiteral("确定(F5)"), QStringLiteral("btnOk"));
    auto *exit = dialogButton(this, QStringLiteral("退出(Esc)"), QStringLiteral("btnExit"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("币符："), m_symbol);
    form->addRow(QStringLiteral("币别："), m_name);
    form->addRow(QStringLiteral("记帐汇率："), m_rate);
    form->addRow(QStringLiteral("调整汇率："), m_adjust);
    layoutFormDialog(this, form, {ok, exit});

    connect(m_symbol, &QComboBox::currentIndexChanged, this, &WbhlEditor::symbolChanged);
    connect(ok, &QPushButton::clicked, this, &WbhlEditor::btnOkClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    KeyFilter::install(this, {{Qt::Key_F5, QStringLiteral("btnOk")}, {Qt::Key_Escape, QStringLiteral("btnExit")}});
}

void WbhlEditor::symbolChanged() { m_name->setText(Currencies::nameOf(m_symbol->currentText())); }

void WbhlEditor::start(qint64 id)
{
    m_id = id;
    std::optional<Currency> stored;
    if (id)
        stored = Currencies(m_ctx.db()).findById(id);
    setObjectName(id ? QStringLiteral("TF_Wbhl_Modi") : QStringLiteral("TF_Wbhl_Add"));
    setWindowTitle(id ? QStringLiteral("修改外币汇率") : QStringLiteral("增加外币汇率"));
    // indexOf is -1 for a symbol no longer listed and for the empty string used when adding, and
    // std::max turns that into the first symbol.
    m_symbol->setCurrentIndex(std::max(0, int(Currencies::symbols().indexOf(stored ? stored->symbol : QString()))));
    // Called directly because setCurrentIndex emits nothing when the index does not change, for
    // example on index 0 the first time, which would leave the name empty or stale.
    symbolChanged();
    // Add mode starts both rates at a default Money().
    m_rate->setValue(stored ? stored->bookRate : Money());
    m_adjust->setValue(stored ? stored->adjustRate : Money());
}

bool WbhlEditor::run(qint64 id)
{
    bool started = false;
    MasterListWindow::guarded(this, [&] {
        start(id);
        started = true;
    });
    // A start that does not complete leaves started false, so exec is skipped and run returns
    // false.
    return started && exec() == QDialog::Accepted;
}

void WbhlEditor::btnOkClick()
{
    // The currency name is not filled in; the dialog only displays it.
    Currency input;
    input.symbol = m_symbol->currentText();
    input.bookRate = m_rate->value();
    input.adjustRate = m_adjust->value();
    MasterListWindow::guarded(this, [&] {
        Currencies currencies(m_ctx.db(), m_ctx.session().operatorName);
        const Outcome outcome = m_id ? currencies.modify(m_id, input) : currencies.add(input);
        // On refusal the message shows and the dialog stays open for correction.
        if (!outcome) {
            messages::info(this, outcome.message);
            return;
        }
        accept();
    });
}

TF_Wbhl::TF_Wbhl(const AppContext &ctx, QWidget *parent)
    : MasterListWindow(ctx, QStringLiteral("TF_Wbhl"), QStringLiteral("设置外币汇率"),
                       Add | Modify | Delete | Export | Print, parent),
      m_editor(new WbhlEditor(ctx, this))
{
    m_exportName = QStringLiteral("外币汇率");
    grid()->setColumns({GridColumn(QStringLiteral("k_bb"), QStringLiteral("币别"), GridFormat::Text, FooterKind::Label,
                                   QStringLiteral("记录数：")),
                        GridColumn(QStringLiteral("k_bf"), QStringLiteral("币符"), GridFormat::Text,
                                   FooterKind::CountValue),
                        GridColumn(QStringLiteral("k_jzhl"), QStringLiteral("记帐汇率"), GridFormat::Money4),
                        GridColumn(QStringLiteral("k_tzhl"), QStringLiteral("调整汇率"), GridFormat::Money4),
                        GridColumn::hiddenField(QStringLiteral("id"))});
    // Widths for the four visible columns; the hidden id at index 4 is not touched.
    for (int c = 0; c < 4; ++c)
        grid()->view()->setColumnWidth(c, 130);
}

RowTable TF_Wbhl::listRows() { return Currencies(db()).listTable(); }
// The id is ignored: whether a currency may be deleted is asked of Currencies without naming a
// row.
Outcome TF_Wbhl::canDelete(qint64) { return Currencies(db()).canDelete(); }
Outcome TF_Wbhl::remove(qint64 id) { return Currencies(db(), context().session().operatorName).remove(id); }

Outcome TF_Wbhl::preparePrint(report::Report &report)
{
    return report::prepareCurrencyPrint(report, db(), context().session());
}

namespace {
QV_REGISTER_FUNCTION("TF_Wbhl", [](const AppContext &ctx, QWidget *parent) {
    static QPointer<TF_Wbhl> window;
    keptWindow(window, ctx, parent)->exec();
    return functions::FunctionResult();
});
} // namespace

} // namespace qv::ui
