#pragma once

#include "common/Money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <mutex>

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

// Where the values of a table come from when they are not held as values: typed rows and a
// getter per column. A value is made only when a view asks for it.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, int column) const = 0;
    // The amount of a column whose rows hold it as a Money member, read without a QVariant
    // (footer sums and column widths run down a whole year of rows); null for any other column.
    virtual const Money *moneyAt(int row, int column) const
    {
        Q_UNUSED(row);
        Q_UNUSED(column);
        return nullptr;
    }
    virtual bool hasMoneyMember(int column) const
    {
        Q_UNUSED(column);
        return false;
    }
    // Every value of every row, made once on first use and kept.
    const QList<QVariantList> &values(int columnCount) const;

private:
    mutable std::once_flag m_once;
    mutable QList<QVariantList> m_values;
};

// Rows a core query hands to windows, printed reports, exports and the CLI alike: named,
// typed columns and one value per column in every row (Money for Money and Rate columns,
// qint64 for integers, texts otherwise; a null QVariant for a missing value). What a value
// is comes from its column, never from a column name.
//
// A table made from typed rows (makeRowTable) keeps those rows and makes each value when it
// is asked for, so a grid over a long list only pays for the rows it paints; every view still
// reads the same values.
class RowTable {
public:
    RowTable() = default;
    explicit RowTable(QList<RowColumn> columns) : m_columns(std::move(columns)) {}
    // Rows given as values; a row shorter than the columns reads null past its end.
    RowTable(QList<RowColumn> columns, QList<QVariantList> rows)
        : m_columns(std::move(columns)), m_rows(std::move(rows))
    {
    }
    // Rows whose values `source` makes on demand.
    RowTable(QList<RowColumn> columns, std::shared_ptr<const RowSource> source)
        : m_columns(std::move(columns)), m_source(std::move(source))
    {
    }

    const QList<RowColumn> &columns() const { return m_columns; }
    QStringList fields() const;
    // Index of a field (case-insensitive), -1 when absent.
    int columnIndex(const QString &field) const;

    int rowCount() const { return m_source ? m_source->rowCount() : int(m_rows.size()); }
    // Every row as values (made all at once for a table of typed rows; views that show a few
    // rows at a time read value() instead).
    const QList<QVariantList> &rows() const;
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &field) const { return value(row, columnIndex(field)); }
    // Whether every row of the column holds its amount as a Money member (a table of typed
    // rows laid out with moneyMember); then moneyAt() reads it without making a value.
    bool hasMoneyMember(int column) const { return m_source && m_source->hasMoneyMember(column); }
    // The amount of such a column (row and column in range).
    const Money &moneyAt(int row, int column) const { return *m_source->moneyAt(row, column); }
    // Appends a row; missing trailing values are null, surplus values are dropped.
    void addRow(QVariantList values);

    // A value as plain text: amounts with two decimals, rates with four, numbers and texts
    // as they are, a null value empty. The CLI prints these.
    QString text(int row, int column) const;

private:
    QList<RowColumn> m_columns;
    QList<QVariantList> m_rows;
    std::shared_ptr<const RowSource> m_source;
};

// How a typed row becomes a row of a RowTable: one column and the getter of its value.
template <typename Row>
struct RowField {
    RowColumn column;
    std::function<QVariant(const Row &)> value;
    Money Row::*money = nullptr; // set by moneyMember: the amount the value is made from
};

// A column showing an amount member of the row: its values are Money, and views that run
// down every row (sums, widths) read the member itself.
template <typename Row>
RowField<Row> moneyMember(RowColumn column, Money Row::*member)
{
    return {std::move(column), [member](const Row &r) { return QVariant::fromValue(r.*member); }, member};
}
template <typename Row>
using RowLayout = QList<RowField<Row>>;

// Typed rows and their layout as the source of a table's values.
template <typename Row>
class TypedRowSource final : public RowSource {
public:
    TypedRowSource(RowLayout<Row> layout, QList<Row> rows) : m_layout(std::move(layout)), m_rows(std::move(rows)) {}
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, int column) const override { return m_layout.at(column).value(m_rows.at(row)); }
    const Money *moneyAt(int row, int column) const override
    {
        const auto member = m_layout.at(column).money;
        return member ? &(m_rows.at(row).*member) : nullptr;
    }
    bool hasMoneyMember(int column) const override
    {
        return column >= 0 && column < m_layout.size() && m_layout.at(column).money;
    }

private:
    RowLayout<Row> m_layout;
    QList<Row> m_rows;
};

// The table of typed rows laid out by `layout`, the rows in their given order. The table
// keeps (shares) the rows and a copy of the layout: a getter must not refer to anything that
// may be gone when a view asks for a value later.
template <typename Row>
RowTable makeRowTable(const RowLayout<Row> &layout, const QList<Row> &rows)
{
    QList<RowColumn> columns;
    columns.reserve(layout.size());
    for (const RowField<Row> &f : layout)
        columns << f.column;
    return RowTable(std::move(columns), std::make_shared<const TypedRowSource<Row>>(layout, rows));
}

// A Money value for a row field.
inline QVariant moneyValue(const Money &m) { return QVariant::fromValue(m); }

} // namespace qv
