#include "DataSet.h"

#include "common/Money.h"
#include "db/Schema.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace qv::report {

int DataSet::fieldIndex(const QString &name) const
{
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

DataSet DataSet::fromQuery(QSqlQuery &query, const QStringList &extraMoneyColumns)
{
    DataSet out;
    const QSqlRecord rec = query.record();
    QList<bool> money;
    for (int i = 0; i < rec.count(); ++i) {
        const QString name = rec.fieldName(i);
        out.fields << name;
        money << (schema::isMoneyColumnName(name) || extraMoneyColumns.contains(name, Qt::CaseInsensitive));
    }
    while (query.next()) {
        QVariantList row;
        row.reserve(out.fields.size());
        for (int i = 0; i < out.fields.size(); ++i) {
            const QVariant v = query.value(i);
            const std::optional<Money> amount =
                money.at(i) && !v.isNull() ? Money::fromStored(v) : std::optional<Money>();
            row << (amount ? QVariant::fromValue(*amount) : v);
        }
        out.rows << std::move(row);
    }
    return out;
}

} // namespace qv::report
