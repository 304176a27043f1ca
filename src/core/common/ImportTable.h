#pragma once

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

} // namespace qv
