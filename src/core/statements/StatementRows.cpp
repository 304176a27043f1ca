/*
 * Converts a generic StatementRow, whose text and amount lists are indexed by column position,
 * into the typed row of each statement. Each converter reads fixed positions from the list that
 * holds that column's kind, so the positions must follow the statement's column order.
 * QList::value returns an empty text or a default Money for a position past the end of a list, so
 * a short row converts without failing.
 */
#include "statements/StatementRows.h"

namespace qv {

BalanceRow toBalanceRow(const StatementRow &r)
{
    return {r.id,
            r.text.value(0),
            r.text.value(1),
            r.amount.value(2),
            r.amount.value(3),
            r.text.value(4),
            r.text.value(5),
            r.amount.value(6),
            r.amount.value(7)};
}

IncomeRow toIncomeRow(const StatementRow &r)
{
    return {r.id, r.text.value(0), r.text.value(1), r.amount.value(2), r.amount.value(3)};
}

BudgetRow toBudgetRow(const StatementRow &r)
{
    return {r.id,
            r.text.value(0),
            r.text.value(1),
            r.amount.value(2),
            r.amount.value(3),
            r.amount.value(4),
            r.amount.value(5),
            r.text.value(6)};
}

ReceivablesRow toReceivablesRow(const StatementRow &r)
{
    return {r.id,
            r.text.value(0),
            r.text.value(1),
            r.text.value(2),
            r.amount.value(3),
            r.text.value(4),
            r.text.value(5),
            r.text.value(6),
            r.amount.value(7)};
}

FundsRow toFundsRow(const StatementRow &r)
{
    // Stored order: zc_dw, five groups of code, ratio and amount, two groups of code and amount.
    FundsRow f;
    f.id = r.id;
    f.unit = r.text.value(0);
    // Group g reads positions 1+3g (code), 2+3g (ratio) and 3+3g (amount): g=0 reads 1, 2, 3 and
    // g=4 reads 13, 14, 15.
    for (int g = 0; g < 5; ++g) {
        f.codes[g] = r.text.value(1 + g * 3);
        f.ratios[g] = r.amount.value(2 + g * 3);
        f.amounts[g] = r.amount.value(3 + g * 3);
    }
    // The two trailing groups have no ratio. They start at 16, right after the fifth triple, and
    // fill codes and amounts 5 and 6 from positions 16, 17 and 18, 19.
    for (int g = 0; g < 2; ++g) {
        f.codes[5 + g] = r.text.value(16 + g * 2);
        f.amounts[5 + g] = r.amount.value(17 + g * 2);
    }
    return f;
}

} // namespace qv
