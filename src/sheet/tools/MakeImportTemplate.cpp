// qv_make_import_template: writes the shipped chart-of-accounts import template
// (resources/template/科目帐户导入模板.xlsx) from the standard trade-union chart kept as a
// tab-separated file (columns k_kmdh, k_km, k_kmlx, k_jdfx, k_zhzl; '#' lines are comments).
//
// Regenerate the template after changing the chart or the import's columns:
//   cmake --build build --target qv_make_import_template
//   build/bin/qv_make_import_template src/sheet/tools/union-chart.tsv resources/template/科目帐户导入模板.xlsx
// then commit the .xlsx.
//
// The header row carries every column the chart import reads; each account row is filled as the
// add-account window would fill it: leaf flag from the chart's shape, level-1 ancestor and own
// code, carry-forward "全转", local currency at rate 1, zero plan and opening amounts.

#include "SheetWriter.h"
#include "common/Money.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

// The level-1 ancestor is this many leading characters of an account code: "40101" gives "401",
// and a code of three or fewer characters is its own ancestor.
constexpr int kLevel1Length = 3;

// Prints the message to standard error and returns 1, so main can return the call directly as the
// exit status.
int fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return 1;
}

// One data line of the chart. The default book is always replaced by the parsed k_zhzl value, or
// the whole run stops.
struct Account {
    QString code, name, kind, side;
    int book = 3;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The argument list includes the program name, so exactly two paths are expected.
    if (args.size() != 3)
        return fail(QStringLiteral("usage: qv_make_import_template <chart.tsv> <template.xlsx>"));

    QFile in(args.at(1));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("cannot read %1: %2").arg(args.at(1), in.errorString()));
    QTextStream stream(&in);
    stream.setEncoding(QStringConverter::Utf8);

    QStringList header;
    QList<Account> accounts;
    int lineNo = 0;
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        ++lineNo;
        // Only a '#' in the first column marks a comment; a line that starts with spaces and then
        // '#' is read as data.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        // The first line kept is the header, and columns are found by name, so the chart may order
        // them freely and carry extra ones.
        if (header.isEmpty()) {
            header = fields;
            for (const char *needed : {"k_kmdh", "k_km", "k_kmlx", "k_jdfx", "k_zhzl"}) {
                if (!header.contains(QLatin1String(needed)))
                    return fail(QStringLiteral("column %1 missing in %2").arg(QLatin1String(needed), args.at(1)));
            }
            continue;
        }
        if (fields.size() != header.size())
            return fail(QStringLiteral("line %1: %2 fields, expected %3").arg(lineNo).arg(fields.size()).arg(header.size()));
        // The indexOf here cannot be -1, because the header check above already required all five
        // names.
        auto field = [&](const char *name) { return fields.at(header.indexOf(QLatin1String(name))).trimmed(); };
        Account a;
        a.code = field("k_kmdh");
        a.name = field("k_km");
        a.kind = field("k_kmlx");
        a.side = field("k_jdfx");
        bool ok = false;
        a.book = field("k_zhzl").toInt(&ok);
        // Kind and side may be empty. The book must parse as an integer, or the line is refused
        // with its line number.
        if (a.code.isEmpty() || a.name.isEmpty() || !ok)
            return fail(QStringLiteral("line %1: incomplete account").arg(lineNo));
        accounts << a;
    }
    if (accounts.isEmpty())
        return fail(QStringLiteral("no accounts in %1").arg(args.at(1)));

    using qv::sheet::ColumnFormat;
    qv::sheet::WriteTable table;
    table.sheetName = QStringLiteral("科目帐户");
    // The order of this list is the column order, and each row built below must give its values in
    // the same order (25 of them).
    const QList<std::pair<const char *, ColumnFormat>> columns = {
        {"k_kmdh", ColumnFormat::Text},   {"k_km", ColumnFormat::Text},    {"k_kmlx", ColumnFormat::Text},
        {"k_jdfx", ColumnFormat::Text},   {"k_bm", ColumnFormat::Text},    {"k_mjf", ColumnFormat::Text},
        {"k_gbf", ColumnFormat::Text},    {"k_mx", ColumnFormat::Text},    {"k_zzdh", ColumnFormat::Text},
        {"k_mxzdh", ColumnFormat::Text},  {"k_zhzl", ColumnFormat::Integer}, {"k_jzlx", ColumnFormat::Text},
        {"k_tdxq", ColumnFormat::Text},   {"k_bb", ColumnFormat::Text},    {"k_hl", ColumnFormat::Number},
        {"k_wbjh", ColumnFormat::Money},  {"k_jh", ColumnFormat::Money},   {"k_wbjf", ColumnFormat::Money},
        {"k_jf", ColumnFormat::Money},    {"k_wbdf", ColumnFormat::Money}, {"k_df", ColumnFormat::Money},
        {"k_wbye", ColumnFormat::Money},  {"k_ye", ColumnFormat::Money},   {"k_rb", ColumnFormat::Text},
        {"k_yb", ColumnFormat::Text},
    };
    // Only the name column gets the width 24; every other column passes 0.
    for (const auto &[caption, format] : columns)
        table.columns << qv::sheet::WriteColumn{QLatin1String(caption), format, caption == std::string_view("k_km") ? 24 : 0};

    const QVariant zero = QVariant::fromValue(qv::Money());
    for (const Account &a : std::as_const(accounts)) {
        // An account has children when another code is longer and starts with it: "401" has the
        // child "40101". Every account is compared with every other, so the cost grows with the
        // square of the chart size.
        const bool hasChildren = std::any_of(accounts.cbegin(), accounts.cend(), [&a](const Account &b) {
            return b.code.size() > a.code.size() && b.code.startsWith(a.code);
        });
        // k_mjf is "2" for a parent and "1" for a leaf. k_zzdh gets the level-1 prefix and k_mxzdh
        // the account's own code. Currency "RMB" is at rate 1, and all eight amount columns are
        // zero.
        table.rows << QVariantList{
            a.code, a.name, a.kind, a.side, QString(),
            hasChildren ? QStringLiteral("2") : QStringLiteral("1"), QStringLiteral("2"), QString(),
            a.code.left(kLevel1Length), a.code, a.book, QStringLiteral("1"),
            QStringLiteral("2"), QStringLiteral("RMB"), 1,
            zero, zero, zero, zero, zero, zero, zero, zero,
            QStringLiteral("2"), QStringLiteral("2"),
        };
    }

    // If writing fails, the outcome's message becomes the error text and the exit status is 1.
    const qv::Outcome written = qv::sheet::writeXlsx(args.at(2), table);
    if (!written)
        return fail(written.message);
    std::printf("%lld accounts written to %s\n", static_cast<long long>(accounts.size()), qPrintable(args.at(2)));
    return 0;
}
