#pragma once

#include "common/Money.h"

#include <optional>

#include <QList>
#include <QStringList>
#include <QVariant>

namespace qv {

// A sheet handed to an import: the header row's names and the rows under it. A cell is a
// QString (text), a double (a number as the workbook stores it) or an invalid QVariant (empty).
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
// The text of a cell: whole numbers without a decimal point, other numbers without trailing
// zeros, text trimmed; empty for an empty cell.
QString cellText(const QVariant &cell);
// The amount of a cell: an empty cell is zero, a number is taken to the cent as the workbook
// shows it, text is parsed; no value when the text is no amount.
std::optional<Money> cellMoney(const QVariant &cell);
} // namespace importcells

} // namespace qv
