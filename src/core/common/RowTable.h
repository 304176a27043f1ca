#pragma once

#include "common/Money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace qv {

// What the values of a column are, and so how every view shows them.
enum class ColumnKind {
    Text,    // a text as stored
    Integer, // a whole number (qint64)
    Date,    // "yyyy-MM-dd" text
    Money,   // an amount (qv::Money), shown with two decimals
    Rate,    // a qv::Money value shown with four decimals (exchange rates)
};

// One named column of typed rows. The field name is the row's name in every view: the grid
// field, the report data-set field ("k_mc" in a template) and the CLI's header.
struct RowColumn {
    RowColumn(QString field, QString caption = QString(), ColumnKind kind = ColumnKind::Text)
        : field(std::move(field)), caption(std::move(caption)), kind(kind)
    {
    }

    QString field;
    QString caption; // header text for grids and exports; empty: the field name
    ColumnKind kind = ColumnKind::Text;

    bool isMoney() const { return kind == ColumnKind::Money || kind == ColumnKind::Rate; }
};

// Rows a core query hands to windows, printed reports, exports and the CLI alike: named,
// typed columns and one value per column in every row (Money for Money and Rate columns,
// qint64 for integers, texts otherwise; a null QVariant for a missing value). What a value
// is comes from its column, never from a column name.
class RowTable {
public:
    RowTable() = default;
    explicit RowTable(QList<RowColumn> columns) : m_columns(std::move(columns)) {}

    const QList<RowColumn> &columns() const { return m_columns; }
    QStringList fields() const;
    // Index of a field (case-insensitive), -1 when absent.
    int columnIndex(const QString &field) const;

    int rowCount() const { return int(m_rows.size()); }
    const QList<QVariantList> &rows() const { return m_rows; }
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &field) const { return value(row, columnIndex(field)); }
    // Appends a row; missing trailing values are null, surplus values are dropped.
    void addRow(QVariantList values);

    // A value as plain text: amounts with two decimals, rates with four, numbers and texts
    // as they are, a null value empty. The CLI prints these.
    QString text(int row, int column) const;

private:
    QList<RowColumn> m_columns;
    QList<QVariantList> m_rows;
};

// How a typed row becomes a row of a RowTable: one column and the getter of its value.
template <typename Row>
struct RowField {
    RowColumn column;
    std::function<QVariant(const Row &)> value;
};
template <typename Row>
using RowLayout = QList<RowField<Row>>;

// The table of typed rows laid out by `layout`, the rows in their given order.
template <typename Row>
RowTable makeRowTable(const RowLayout<Row> &layout, const QList<Row> &rows)
{
    QList<RowColumn> columns;
    columns.reserve(layout.size());
    for (const RowField<Row> &f : layout)
        columns << f.column;
    RowTable table(std::move(columns));
    for (const Row &row : rows) {
        QVariantList values;
        values.reserve(layout.size());
        for (const RowField<Row> &f : layout)
            values << f.value(row);
        table.addRow(std::move(values));
    }
    return table;
}

// A Money value for a row field.
inline QVariant moneyValue(const Money &m) { return QVariant::fromValue(m); }

} // namespace qv
