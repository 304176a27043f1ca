#include "DataSet.h"

#include "common/RowTable.h"

namespace qv::report {

int DataSet::fieldIndex(const QString &name) const
{
    // Templates mostly spell a field as the data set does: that exact match is the quick one.
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i) == name)
            return i;
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant DataSet::value(int row, int field) const
{
    if (row < 0 || row >= rows.size() || field < 0)
        return {};
    const QVariantList &r = rows.at(row);
    return field < r.size() ? r.at(field) : QVariant();
}

DataSet DataSet::fromRows(const RowTable &table)
{
    DataSet out;
    for (const RowColumn &c : table.columns()) {
        out.fields << c.field;
        out.moneyFields << c.isMoney();
    }
    out.rows = table.rows();
    return out;
}

} // namespace qv::report
