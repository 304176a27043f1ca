#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

namespace qv {

class SqlConnection;

// One entry of a drop-down list filled from a table: the visible text and the code it stands for.
struct ComboItem {
    QString text;
    QString code;
    bool operator==(const ComboItem &) const = default;
};

// A fixed condition ("where k_zhzl=?") with its bound values. The clause is always a
// constant of the calling code; values only ever travel in params.
struct SqlFilter {
    QString clause;
    QVariantList params;
};

// The data side of the drop-down fillers. Table and column names must be plain identifiers.
// fillCodedCombo: "-9" as firstItem adds an empty item, any other non-empty text adds that
// text (both with code "-1"); then every row ordered by orderColumn.
QList<ComboItem> fillCodedCombo(SqlConnection &db, const QString &table, const QString &nameColumn,
                                const QString &firstItem, const QString &orderColumn, const QString &codeColumn);
// Rows matching the filter; a non-empty trailing item (code "-1") is added last when the filter is not empty.
QList<ComboItem> fillFilteredCombo(SqlConnection &db, const QString &table, const QString &nameColumn,
                                   const QString &trailingItem, const SqlFilter &filter,
                                   const QString &orderColumn, const QString &codeColumn);
// As fillFilteredCombo, with texts "code-name".
QList<ComboItem> fillCodeNameCombo(SqlConnection &db, const QString &table, const QString &nameColumn,
                                   const QString &trailingItem, const SqlFilter &filter,
                                   const QString &orderColumn, const QString &codeColumn);
// Every row of a catalog table.
QList<ComboItem> fillCatalogCombo(SqlConnection &catalog, const QString &table, const QString &nameColumn,
                                  const QString &orderColumn, const QString &codeColumn);
// Items without codes: an optional first item, an empty item when withBlank, then the names.
QList<ComboItem> fillPlainCombo(SqlConnection &db, const QString &table, const QString &nameColumn,
                                const QString &firstItem, bool withBlank, const QString &orderColumn);

} // namespace qv
