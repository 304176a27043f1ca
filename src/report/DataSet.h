#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

class QSqlQuery;

namespace qv::report {

// Rows handed to a report under a data set name ("frxDBDataset1"). Fields are looked up
// without regard to case. Amount columns hold qv::Money values, never doubles.
struct DataSet {
    QStringList fields;
    QList<QVariantList> rows;

    // Index of a field (case-insensitive), -1 when absent.
    int fieldIndex(const QString &name) const;
    // Value of a field in a row; a null QVariant for an unknown field or row.
    QVariant value(int row, int field) const;
    QVariant value(int row, const QString &field) const { return value(row, fieldIndex(field)); }
    int rowCount() const { return int(rows.size()); }

    // Reads every remaining row of an executed query (from its current position on).
    // Columns named like the books' money columns (k_jf, k_ye, ...) and those listed in
    // extraMoneyColumns hold INTEGER ten-thousandths and become qv::Money values.
    static DataSet fromQuery(QSqlQuery &query, const QStringList &extraMoneyColumns = {});
};

} // namespace qv::report
