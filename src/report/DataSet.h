#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

namespace qv {
class RowTable;
}

namespace qv::report {

// Rows handed to a report under a data set name ("frxDBDataset1"). Fields are looked up
// without regard to case. Amount columns hold qv::Money values, never doubles.
struct DataSet {
    QStringList fields;
    QList<QVariantList> rows;
    // Per field: true when the field holds amounts, so a sum over no rows is still an amount.
    // A field without an entry is judged by its values.
    QList<bool> moneyFields;

    // Index of a field (case-insensitive), -1 when absent.
    int fieldIndex(const QString &name) const;
    // Value of a field in a row; a null QVariant for an unknown field or row.
    QVariant value(int row, int field) const;
    QVariant value(int row, const QString &field) const { return value(row, fieldIndex(field)); }
    int rowCount() const { return int(rows.size()); }
    bool isMoneyField(int field) const { return field >= 0 && field < moneyFields.size() && moneyFields.at(field); }

    // The rows of a core query under their field names; amount columns are those the table
    // declares as Money or Rate.
    static DataSet fromRows(const RowTable &table);
};

} // namespace qv::report
