#pragma once

#include "common/Outcome.h"

#include <QList>
#include <QString>

class QPagedPaintDevice;

namespace qv {
class SqlConnection;
struct SessionState;
struct VoucherKey;
struct VoucherQueryResult;
} // namespace qv

namespace qv::report {

class Report;

// 凭证连打: the vouchers one after another on one paged device (a printer set up by the
// caller, or a PDF writer), each on the form of its kind as a single voucher prints. The
// device gets each form's paper size. Refused, with nothing drawn, when a voucher is gone.
Outcome printVoucherRun(QPagedPaintDevice &device, SqlConnection &db, const SessionState &session,
                        const QList<VoucherKey> &vouchers);
// The same into one PDF file.
Outcome saveVoucherRunPdf(const QString &path, SqlConnection &db, const SessionState &session,
                          const QList<VoucherKey> &vouchers);

// The list report of the query (凭证清单): template pzqd.fr3, data set frxDBDataset2 with the
// listed lines (pzzl, k_rq, k_lsh, k_kjh, k_zy, k_kmdh, k_km, k_jf, k_df, k_dfkm), variables
// date1 and date2 (the query's dates).
Outcome prepareVoucherListPrint(Report &report, const VoucherQueryResult &result, const QString &from,
                                const QString &to);

} // namespace qv::report
