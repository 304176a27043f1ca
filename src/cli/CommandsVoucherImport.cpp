// Voucher import from a sheet: the voucher query window's 导入.

#include "CliCommand.h"
#include "CliContext.h"
#include "db/DataModule.h"
#include "session/Rights.h"
#include "session/SessionState.h"
#include "vouchers/VoucherImport.h"

#ifdef HAVE_QV_SHEET
#include "SheetImport.h"
#endif

namespace qv {

namespace {

// Exactly one argument, the file, is accepted. Any option-like first argument gives the usage
// text.
int runImport(CliContext &ctx, QStringList args)
{
    if (args.size() != 1 || args.at(0).startsWith(QLatin1String("--")))
        throw UsageError(QStringLiteral("用法：quorvane-cli vouchers import 文件"));
    // The import window opens from the voucher query, reached from 凭证查询 and 凭证审核.
    DataModule &dm = ctx.openBooks();
    // The right is checked on the account connection for the operator, against the voucher query
    // function.
    ctx.check(rights::requireVoucherList(dm.account(), ctx.session().operatorName, Function::VoucherQuery));
#ifdef HAVE_QV_SHEET
    ImportTable table;
    // The whole sheet is read into the table before anything is imported.
    ctx.check(sheet::readImportTable(args.at(0), table));
    const voucherimport::Result result = voucherimport::importVouchers(dm.account(), ctx.session().operatorName,
                                                                       ctx.session().codeLevels(), table);
    // A failed import is refused with its message, and no log rows are printed.
    if (!result.outcome.ok)
        throw Refusal(result.outcome.message);
    // One output row per log entry. imported is 1 or 0.
    ctx.setHeader({"id_exceldata", "id_status", "imported"});
    for (const voucherimport::LogRow &row : result.log)
        ctx.row({row.data, row.status, row.imported ? QStringLiteral("1") : QStringLiteral("0")});
    ctx.message(result.summary());
    return 0;
#else
    throw Refusal(QStringLiteral("本程序未带电子表格支持。"));
#endif
}

const CliRegistration kImport({QStringLiteral("vouchers import"), QStringLiteral("文件"),
                               QStringLiteral("从 .xls/.xlsx 导入凭证（整张表先检查，再一次写入）"), runImport});

} // namespace
} // namespace qv
