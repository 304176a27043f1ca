// Demo books for new users and benchmarks, and the year's vouchers as a plain-text journal.

#include "CliCommand.h"
#include "CliContext.h"
#include "books/JournalExport.h"
#include "common/Dates.h"
#include "db/DataModule.h"
#include "demo/DemoBooks.h"
#include "session/SessionState.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace qv {

namespace {

// Takes --year, defaulting to the work date's year. The year must be four characters and form a
// valid date with "-01-01" appended: "2024" passes, "24" fails the length check and "20x4" fails
// the date check.
QString takeYear(CliContext &ctx, QStringList &args)
{
    const QString year = takeOption(args, QStringLiteral("--year"), dates::year(ctx.workDate()));
    if (year.size() != 4 || !dates::isValidText(year + QStringLiteral("-01-01")))
        throw UsageError(QStringLiteral("年度“%1”无效，应为 yyyy。").arg(year));
    return year;
}

int runDemo(CliContext &ctx, QStringList args)
{
    demobooks::Options options;
    options.year = takeYear(ctx, args);
    const QString size = takeOption(args, QStringLiteral("--size"), QStringLiteral("small"));
    // The size only chooses a voucher count; any value other than small or large is a usage error.
    if (size == QLatin1String("small"))
        options.vouchers = demobooks::voucherCount(demobooks::Size::Small);
    else if (size == QLatin1String("large"))
        options.vouchers = demobooks::voucherCount(demobooks::Size::Large);
    else
        throw UsageError(QStringLiteral("--size 应为 small 或 large。"));
    const QString seed = takeOption(args, QStringLiteral("--seed"), QStringLiteral("1"));
    bool ok = false;
    // toUInt fails on a negative or non-numeric seed, so "-1" and "abc" are both rejected. The
    // default seed is 1.
    options.seed = seed.toUInt(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("--seed 应为非负整数。"));
    // --centre gives a number of committees from 1 to 999. Each committee gets its own set of
    // books with a fixed 120 vouchers, which overrides the count chosen by --size.
    const QString centre = takeOption(args, QStringLiteral("--centre"));
    int committees = 0;
    if (!centre.isEmpty()) {
        committees = centre.toInt(&ok);
        if (!ok || committees < 1 || committees > 999)
            throw UsageError(QStringLiteral("--centre 应为 1 到 999 的整数。"));
        // This check runs after the range check, so "--centre 0 --size large" reports the range
        // error first.
        if (size == QLatin1String("large"))
            throw UsageError(QStringLiteral("--centre 只能与 --size small 同用。"));
        options.vouchers = 120; // a grassroots committee's year
    }
    options.serverUrl = takeOption(args, QStringLiteral("--server"));
    requireNoMoreArguments(args);
    // A new account set, as 帐套管理 makes one: the same right on the open set.
    ctx.requireRight(Function::AccountSets);

    // Both the single set and the centre path print one row per set created, using these columns.
    ctx.setHeader(
        {"zt_name", "zt_dbname", "year", "accounts", "vouchers", "lines", "departments", "cheques", "closed_months"});
    // The lambda captures options.year, so every row shows the year that was asked for.
    auto row = [&](const QString &name, const demobooks::Created &c) {
        ctx.row({name, c.dbName, options.year, QString::number(c.contents.accounts),
                 QString::number(c.contents.vouchers), QString::number(c.contents.lines),
                 QString::number(c.contents.departments), QString::number(c.contents.cheques),
                 QString::number(c.contents.closedMonths)});
    };
    if (committees > 0) {
        // The centre's operator, as the centre keeps the committees' books: the same account
        // (password and rights) in every committee's set.
        options.centreOperator = demobooks::operatorAccount(ctx.dataModule().account(), ctx.session().operatorName);
        // The centre operator is copied into every committee's set, so that one login works in all
        // of them.
        const QList<demobooks::Created> made = demobooks::createCentre(ctx.home(), options, committees);
        // Successful sets are printed before any failure is raised. The names are numbered from 1
        // and zero-padded to two digits: index 0 gives "01", and 100 prints as "100".
        for (int i = 0; i < made.size(); ++i)
            if (made.at(i).outcome.ok)
                row(QStringLiteral("演示基层工会%1").arg(i + 1, 2, 10, QLatin1Char('0')), made.at(i));
        // Only the last entry's outcome decides whether the command fails, and its message becomes
        // the refusal.
        if (!made.last().outcome.ok)
            throw Refusal(made.last().outcome.message);
        return 0;
    }
    const demobooks::Created c = demobooks::createDemoSet(ctx.home(), options);
    ctx.check(c.outcome);
    row(demobooks::setName(), c);
    return 0;
}

// Writes one year's vouchers as a plain-text journal, to --out or to standard output. Only the
// file form prints a summary row.
int runExportJournal(CliContext &ctx, QStringList args)
{
    const QString year = takeYear(ctx, args);
    const QString outPath = takeOption(args, QStringLiteral("--out"));
    requireNoMoreArguments(args);
    // A journal on standard output would mix with JSON output there, so the pair is refused unless
    // --out names a file.
    if (outPath.isEmpty() && ctx.json())
        throw UsageError(QStringLiteral("日记帐写到标准输出时不能与 --json 同用，请用 --out 指定文件。"));
    ctx.requireRight(Function::VoucherQuery);
    const SessionState &s = ctx.session();
    SqlConnection &db = ctx.openBooks().account();
    // The journal title is the unit name, falling back to the set's name when the unit name is
    // empty.
    const QString title = s.unitName.isEmpty() ? s.setName : s.unitName;
    if (outPath.isEmpty()) {
        // Standard output is wrapped in a QFile so that journalexport::write can take the same
        // device type as the file path uses.
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly))
            throw Refusal(QStringLiteral("无法写到标准输出。"));
        // In the standard-output form the counts are discarded, since no table may follow the
        // journal on the same stream.
        journalexport::write(db, year, s.codeLevels(), title, out);
        return 0;
    }
    // The file appears whole or not at all.
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly))
        throw Refusal(QStringLiteral("无法写入文件 %1：%2").arg(outPath, out.errorString()));
    const journalexport::Result r = journalexport::write(db, year, s.codeLevels(), title, out);
    // The journal is written to a temporary file first, and commit moves it into place. If commit
    // fails, any existing file at the path is left as it was.
    if (!out.commit())
        throw Refusal(QStringLiteral("无法写入文件 %1：%2").arg(outPath, out.errorString()));
    // Reports how many transactions and postings were written.
    ctx.setHeader({"file", "transactions", "postings"});
    ctx.row({outPath, QString::number(r.transactions), QString::number(r.postings)});
    return 0;
}

const CliRegistration kDemo({QStringLiteral("demo"), QStringLiteral("[--year yyyy] [--size small|large] [--seed N] [--server URL]"),
                             QStringLiteral("在数据目录中建立“演示帐套”：一年的工会帐务，除最后一个月外均已审核结帐"),
                             runDemo});
const CliRegistration kExportJournal({QStringLiteral("export journal"), QStringLiteral("[--year yyyy] [--out 文件]"),
                                      QStringLiteral("把一年的凭证导出为纯文本记帐日记帐（期初余额在前）"),
                                      runExportJournal});

} // namespace

} // namespace qv
