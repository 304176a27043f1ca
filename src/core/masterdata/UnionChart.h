#pragma once

#include "common/CodeLevels.h"

#include <QList>
#include <QString>

namespace qv {

class SqlConnection;

// The standard chart of accounts of a trade-union committee, which a new data home's
// default account set starts with so vouchers can be entered at once.
namespace unionchart {

struct ChartRow {
    const char *code;
    const char *name;
    const char *accountClass; // k_kmlx
    const char *side;         // k_jdfx
    int bookKind;             // k_zhzl
};

QList<ChartRow> rows();
// Adds the chart to the year (with leaf flags, parent codes, mnemonics and full names).
void load(SqlConnection &db, const CodeLevels &levels, const QString &year);

} // namespace unionchart
} // namespace qv
