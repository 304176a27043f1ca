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

QVariant RowTable::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
        return {};
    return m_rows.at(row).at(column);
}

void RowTable::addRow(QVariantList values)
{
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
        return m_columns.at(column).kind == ColumnKind::Rate ? m.toFixed4() : m.toFixed2();
    }
    return v.toString();
}

} // namespace qv
