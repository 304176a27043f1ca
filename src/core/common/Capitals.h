#pragma once

#include <QString>

namespace qv {

// The amount written in Chinese financial capitals (大写金额) as printed on vouchers:
// "1234567.89" gives 壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分. The input is the text of a stored
// amount: an optional "-", digits and at most one "."; decimals beyond the fen are cut, never
// rounded. Any other character, or more than thirty fen digits, gives an empty text, as does zero.
QString amountInCapitals(const QString &amount);

} // namespace qv
