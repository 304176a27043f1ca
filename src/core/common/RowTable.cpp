/*
 * Implements a table whose rows are either held as QVariant lists or produced by a shared
 * RowSource. Each read checks m_source first, and appending a row turns a sourced table into held
 * values for good. Values become display text according to their column's kind.
 */
#include "common/RowTable.h"

namespace qv {

QStringList RowTable::fields() const
{
    QStringList out;
    for (const RowColumn &c : m_columns)
        out << c.field;
    return out;
}

int RowTable::columnIndex(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const QList<QVariantList> &RowSource::values(int columnCount) const
{
    // call_once builds the full copy once, even when several threads ask at the same time; the
    // column count of that first call fixes every row's width.
    std::call_once(m_once, [&] {
        const int n = rowCount();
        m_values.reserve(n);
        for (int r = 0; r < n; ++r) {
            QVariantList row;
            row.reserve(columnCount);
            for (int c = 0; c < columnCount; ++c)
                row << value(r, c);
            m_values << std::move(row);
        }
    });
    return m_values;
}

const QList<QVariantList> &RowTable::rows() const
{
    return m_source ? m_source->values(int(m_columns.size())) : m_rows;
}

QVariant RowTable::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns.size())
        return {};
    if (m_source)
        return m_source->value(row, column);
    // QList::value gives a null QVariant past the end of a short row.
    return m_rows.at(row).value(column);
}

void RowTable::addRow(QVariantList values)
{
    if (m_source) {
        // Rows added to typed rows are held as values from then on.
        m_rows = m_source->values(int(m_columns.size()));
        m_source.reset();
    }
    values.resize(m_columns.size());
    m_rows << std::move(values);
}

QString RowTable::text(int row, int column) const
{
    const QVariant v = value(row, column);
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.metaType() == QMetaType::fromType<Money>()) {
        const Money m = v.value<Money>();
        // The column kind, not the value's type, picks the decimals: a Rate column shows four and
        // any other Money value two.
        return m_columns.at(column).kind == ColumnKind::Rate ? m.toFixed4() : m.toFixed2();
    }
    return v.toString();
}

} // namespace qv
