#pragma once

#include "session/Rights.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv {

// The five statutory statements a union committee hands in. Each is generated per month from a
// template imported from a spreadsheet.
enum class StatementKind { Balance, Income, Budget, Receivables, Funds };

// What sets one statement apart from the others: its tables, its columns, how a template sheet
// maps onto them, and the names its windows, files and printed form carry. The generation walk
// of each statement lives in the engine; everything else the engine reads from here.
struct StatementDescription {
    struct Column {
        QString name; // stored column, e.g. "zc_bh01"
        bool money = false;
        int sheetColumn = -1; // 0-based column of the template sheet; -1: not read (stored as 0)
    };
    struct GridColumn {
        QString column;  // stored column
        QString caption; // as the statement grid and the printed form head it
    };

    StatementKind kind;
    QString word;          // the command line's name: balance, income, budget, receivables, funds
    QString title;         // "资产负债表"
    QString modelTable;    // "zw_zcfzbmodel"
    QString dataTable;     // "zw_zcfzbdata"
    QList<Column> columns; // the template columns in stored order (without id and zc_nianyue)
    QList<GridColumn> grid;
    int sheetColumns = 0;   // a template sheet needs at least this many columns
    QString templateFile;   // shipped spreadsheet template, in the template folder
    QString reportFile;     // printed statement, in the report folder
    QString reportListFile; // printed template list; empty when the statement has none
    QString titleSuffix;    // printed title: unit name + year + "年" + month + this
    Function right = Function::BalanceSheet; // the right that opens it

    int columnIndex(const QString &name) const;
    bool isMoney(const QString &name) const { return columns.value(columnIndex(name)).money; }
};

const StatementDescription &statementDescription(StatementKind kind);
QList<StatementKind> allStatementKinds();
// balance, income, budget, receivables, funds.
std::optional<StatementKind> statementKindFromWord(const QString &word);

} // namespace qv
