/*
 * Lets voucher entry pick a common summary: pick shows one kept modal picker, where the user takes
 * a row or adds and edits summaries through TF_Cyzy's dialog and columns, and the chosen name
 * comes back as text.
 */
#include "masterdata/TF_Cyzy_Sele.h"

#include "masterdata/RecordDialog.h"
#include "masterdata/Summaries.h"
#include "masterdata/TF_Cyzy.h"
#include "widgets/KeptWindow.h"

#include <QPointer>

namespace qv::ui {

TF_Cyzy_Sele::TF_Cyzy_Sele(const AppContext &ctx, QWidget *parent)
    : MasterListWindow(ctx, QStringLiteral("TF_Cyzy_Sele"), QStringLiteral("选择常用摘要"), Add | Modify | Pick, parent),
      m_editor(TF_Cyzy::makeEditor(this))
{
    TF_Cyzy::setSummaryColumns(grid());
    resize(520, 420);
}

QString TF_Cyzy_Sele::pick(const AppContext &ctx, QWidget *parent)
{
    static QPointer<TF_Cyzy_Sele> window;
    TF_Cyzy_Sele *picker = keptWindow(window, ctx, parent);
    picker->exec();
    return picker->chosenText();
}

void TF_Cyzy_Sele::showEvent(QShowEvent *event)
{
    // Cleared on every showing, so a picker closed without taking a row makes pick return an empty
    // text.
    m_chosen.clear();
    MasterListWindow::showEvent(event);
}

RowTable TF_Cyzy_Sele::listRows() { return Summaries(db()).listTable(); }

bool TF_Cyzy_Sele::runAdd()
{
    if (!TF_Cyzy::addSummary(db(), m_editor))
        return false;
    // The new summary becomes the current row, ready to be taken.
    reload();
    grid()->setCurrentRow(grid()->rowCount() - 1);
    // False even though a row was written; the reload and the new current row are already done
    // here.
    return false;
}

bool TF_Cyzy_Sele::runModify(qint64 id) { return TF_Cyzy::modifySummary(db(), m_editor, id); }

void TF_Cyzy_Sele::pick()
{
    // The name column k_mc is what is returned, not the code.
    m_chosen = grid()->currentValue(QStringLiteral("k_mc")).toString();
    accept();
}

} // namespace qv::ui
