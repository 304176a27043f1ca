#pragma once

#include <QString>

namespace qv {

class CodeLevels;
class SqlConnection;

// Upkeep of the chart of accounts' derived columns: parent codes (k_pkmdh) and full names
// (k_kmqc, the names of all ancestors and the account joined by "-"), and the standard
// cash and bank accounts of a year.
namespace accounttree {

// Writes the parent code of the code into every year's row of that code.
void updateParentCode(SqlConnection &db, const CodeLevels &levels, const QString &code);
// The full name of one account of a year, from the names of its ancestors in that year
// (a missing ancestor is skipped); written and returned.
QString buildFullName(SqlConnection &db, const CodeLevels &levels, const QString &year, const QString &code,
                      const QString &name);
// Rewrites the full name of every account of the year, in one transaction.
void syncFullNames(SqlConnection &db, const CodeLevels &levels, const QString &year);

// The first level-1 cash (k_zhzl 1) and bank (k_zhzl 2) account of the year, by code.
QString firstCashCode(SqlConnection &db, const CodeLevels &levels, const QString &year);
QString firstCashName(SqlConnection &db, const CodeLevels &levels, const QString &year);
QString firstBankCode(SqlConnection &db, const CodeLevels &levels, const QString &year);
QString firstBankName(SqlConnection &db, const CodeLevels &levels, const QString &year);

} // namespace accounttree
} // namespace qv
