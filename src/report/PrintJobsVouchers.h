#pragma once

#include "common/Outcome.h"

#include <QString>
#include <optional>

namespace qv {
class SqlConnection;
struct SessionState;
enum class VoucherKind;
} // namespace qv

namespace qv::report {

class Report;

// A stored voucher (date "yyyy-MM-dd" and serial k_lsh) on the form of its kind: template
// skpz.fr3 (receipt), fkpz.fr3 (payment) or zzpz.fr3 (transfer), data set frxDBDataset1 with
// the voucher's rows and k_kmqc, variables comName (unit name), dfkm (counter account's name,
// receipt and payment only) and zje (total in capitals). A missing template prints the
// built-in form of the same content. Without rows the voucher is refused, unless the kind
// is given: a voucher saved with only blank lines prints as an empty form with total 0.
Outcome prepareVoucherPrint(Report &report, SqlConnection &db, const SessionState &session, const QString &date,
                            int serial, std::optional<VoucherKind> kind = std::nullopt);

// The template file name of a kind: "skpz.fr3", "fkpz.fr3", "zzpz.fr3".
QString voucherTemplateName(VoucherKind kind);
// The built-in voucher form of a kind, as template XML (the shipped files hold the same form).
QString voucherFormXml(VoucherKind kind);

} // namespace qv::report
