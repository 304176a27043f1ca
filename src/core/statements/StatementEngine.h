#pragma once

#include "common/CodeLevels.h"
#include "common/ImportTable.h"
#include "common/Outcome.h"
#include "statements/StatementKind.h"
#include "statements/StatementRows.h"

#include <QList>
#include <QString>

#include <functional>

namespace qv {

class SqlConnection;

// The month a statement is generated for and the account set's values the walk needs.
struct StatementPeriod {
    QString year;          // "yyyy"
    QString month;         // "MM"
    CodeLevels levels;     // a code of the first level's length counts in subtotals
    QString unitShortName; // dw_jc, the unit column of the funds collection statement

    QString yearMonth() const { return year + QLatin1Char('-') + month; }
};

// The statements of one account set: templates imported from sheets and months generated from
// the ledgers. A generation copies the template under the month and fills the marked rows
// ("K" + account code, "HJ.." subtotals, "ZJ.." totals, "SN01"); it is one transaction that takes
// the write lock at its start, so a month is never left half-generated. An import checks the
// whole sheet before the old template is deleted.
class StatementEngine {
public:
    explicit StatementEngine(SqlConnection &db) : m_db(db) {}

    // Called for each template row as it is stored: its row in the sheet (2 for the first row
    // under the header), its texts ("K101 现金"), and how many of how many rows are stored.
    using TemplateRowReport = std::function<void(int sheetRow, const QString &texts, int done, int total)>;

    // Replaces the statement's template with the rows of the sheet (header row not imported),
    // in one transaction, reporting each row stored; a refusal stores and reports none.
    Outcome importTemplate(StatementKind kind, const ImportTable &sheet, const TemplateRowReport &report = {});
    // Imports the shipped templates of the standard trade-union chart for all five statements.
    void loadStandardTemplates();

    QList<StatementRow> templateRows(StatementKind kind);
    // The stored rows of a generated month ("yyyy-MM"), in template order.
    QList<StatementRow> monthRows(StatementKind kind, const QString &yearMonth);

    // Generates (or regenerates) the month: "报表生成结束！", or refused with nothing changed.
    Outcome generate(StatementKind kind, const StatementPeriod &period);

private:
    QList<StatementRow> readRows(const StatementDescription &d, const QString &table, const QString &yearMonth);

    SqlConnection &m_db;
};

// A cell as the statement grid shows it: the text, or the amount to two decimals, blank for 0.
QString statementCellText(const StatementDescription &d, const StatementRow &row, const QString &column);

} // namespace qv
