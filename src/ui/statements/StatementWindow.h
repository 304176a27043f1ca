#pragma once

#include "books/QueryWindow.h"
#include "statements/StatementEngine.h"
#include "widgets/DataGrid.h"

#include <QPointer>

namespace qv::ui {

class StatementTemplateWindow;

// The statement's grid columns: the statement's captions, codes and amounts fitted, every other
// stored column bound but hidden.
QList<GridColumn> statementGridColumns(const StatementDescription &d);
// The rows as the statement grid shows them: every stored column, zero amounts blank.
RowTable statementTable(const StatementDescription &d, const QList<StatementRow> &rows);

// The window class name of a statement ("TF_Zcfzb", ...); its template window and import add
// "_Model" and "_Import".
QString statementWindowId(StatementKind kind);

// The window of one statement, laid out from the statement's description: year and month,
// "查询(F2)" showing the generated month (zero amounts blank), "生成报表" (after the
// regeneration question), "模板管理", "导出" (.xlsx), "打印" (the statement's printed form).
// Controls: tNian, comYue, btnSearch2, btn_Gen, btn_Model, btn_Export, btn_Prin, btn_Exit and
// the grid cxGrid1View.
class StatementWindow : public QueryWindow {
    Q_OBJECT
public:
    StatementWindow(const AppContext &ctx, StatementKind kind, QWidget *parent = nullptr);

    const StatementDescription &description() const { return m_d; }
    // The month the year and month lists name.
    StatementPeriod period() const;

    void btnGenClick();
    void btnModelClick();
    void btnPrintClick();

protected:
    RowTable query(const QueryCriteria &criteria) override;
    QString reportTemplate() const override { return m_d.reportFile; }

private:
    const StatementDescription &m_d;
    QList<StatementRow> m_monthRows;
    StatementPeriod m_shown;
    QPointer<StatementTemplateWindow> m_templates;
};

} // namespace qv::ui
