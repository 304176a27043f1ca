/*
 * Reads import cells of the three stored kinds (text, number and BadCell) as a problem message, a
 * display text or an exact amount. BadCell is tested before anything else, so an error value or an
 * uncomputed formula never becomes a number or zero.
 */
#include "common/ImportTable.h"

#include <QRegularExpression>
#include <cmath>

namespace qv::importcells {

std::optional<QString> cellProblem(const QVariant &cell)
{
    if (cell.typeId() != qMetaTypeId<BadCell>())
        return std::nullopt;
    const QString error = cell.value<BadCell>().errorValue;
    // An empty errorValue marks a formula whose value the workbook did not keep.
    if (error.isEmpty())
        return QStringLiteral("没有计算结果的公式");
    return QStringLiteral("错误值") + error;
}

QString cellText(const QVariant &cell)
{
    if (!cell.isValid() || cell.isNull())
        return QString();
    if (cell.typeId() == qMetaTypeId<BadCell>())
        return cell.value<BadCell>().errorValue;
    if (cell.typeId() == QMetaType::Double) {
        const double d = cell.toDouble();
        // Whole numbers below 1e15 print through qint64, so 12.0 gives "12".
        if (std::floor(d) == d && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        // Other numbers get ten decimals, then trailing zeros are stripped: 12.5 becomes
        // "12.5000000000", which becomes "12.5".
        return QString::number(d, 'f', 10).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    }
    return cell.toString().trimmed();
}

std::optional<Money> cellMoney(const QVariant &cell)
{
    // Checked before the null test, so a BadCell gives nothing rather than zero.
    if (cell.typeId() == qMetaTypeId<BadCell>())
        return std::nullopt;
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
