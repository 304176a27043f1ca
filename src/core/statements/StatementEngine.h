#pragma once

#include "common/CodeLevels.h"
#include "common/ImportTable.h"
#include "common/Outcome.h"
#include "statements/StatementKind.h"
#include "statements/StatementRows.h"

#include <QList>
#include <QString>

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

    // Replaces the statement's template with the rows of the sheet (header row not imported).
    Outcome importTemplate(StatementKind kind, const ImportTable &sheet);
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
