#pragma once

#include "common/Money.h"

#include <optional>

#include <QList>
#include <QStringList>
#include <QVariant>

namespace qv {

// A sheet handed to an import: the header row's names and the rows under it. A cell is a
// QString (text), a double (a number as the workbook stores it), an importcells::BadCell (an
// error value, or a formula whose value the workbook does not hold) or an invalid QVariant (empty).
struct ImportTable {
    QStringList header;
    QList<QVariantList> rows;

    int column(const QString &name) const
    {
        for (int i = 0; i < header.size(); ++i)
            if (header.at(i).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

// Reading cells of a sheet the same way in every import.
namespace importcells {
// A cell without a usable value: an error value such as "#DIV/0!" (its text), or a formula
// whose value the workbook does not hold (empty text). Never read as zero.
struct BadCell {
    QString errorValue;
};
// Why the cell holds no usable value ("错误值#DIV/0!", "没有计算结果的公式"); nothing for
// any other cell.
std::optional<QString> cellProblem(const QVariant &cell);
// The text of a cell: whole numbers without a decimal point, other numbers without trailing
// zeros, text trimmed, the error value of an error cell; empty for an empty cell and a formula
// without value.
QString cellText(const QVariant &cell);
// The amount of a cell: an empty cell is zero, a number is taken to the cent as the workbook
// shows it, text is parsed; no value when the text is no amount and for a BadCell.
std::optional<Money> cellMoney(const QVariant &cell);
} // namespace importcells

} // namespace qv

Q_DECLARE_METATYPE(qv::importcells::BadCell)
