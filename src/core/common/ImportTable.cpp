#include "common/ImportTable.h"

#include <QRegularExpression>
#include <cmath>

namespace qv::importcells {

QString cellText(const QVariant &cell)
{
    if (!cell.isValid() || cell.isNull())
        return QString();
    if (cell.typeId() == QMetaType::Double) {
        const double d = cell.toDouble();
        if (std::floor(d) == d && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'f', 10).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    }
    return cell.toString().trimmed();
}

std::optional<Money> cellMoney(const QVariant &cell)
{
    if (!cell.isValid() || cell.isNull())
        return Money();
    if (cell.typeId() == QMetaType::Double)
        return Money::fromSpreadsheetNumber(cell.toDouble());
    const QString text = cell.toString().trimmed();
    if (text.isEmpty())
        return Money();
    return Money::parse(text);
}

} // namespace qv::importcells
