// qv_make_voucher_template: writes the shipped voucher import template
// (resources/template/凭证信息导入模板.xlsx): the header row with every column the voucher import
// reads, then two example vouchers on accounts of the standard trade-union chart.
//
// Regenerate the template after changing the import's columns:
//   cmake --build build --target qv_make_voucher_template
//   build/bin/qv_make_voucher_template resources/template/凭证信息导入模板.xlsx
// then commit the .xlsx.
//
// The sheet codes its kinds 3 (receipt), 4 (payment) and 5 (transfer). A receipt voucher
// names its bank or cash account as the counter account k_dfkm of every line and carries the
// line amounts as credits; a transfer voucher's lines carry a debit or a credit each and
// must balance.

#include "SheetWriter.h"
#include "common/Money.h"
#include "vouchers/VoucherImport.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return 1;
}

struct ExampleLine {
    const char *month, *day, *kind;
    int serial, kindNumber, line;
    const char *account, *summary;
    const char *debit, *credit;
    const char *counter;
};

const ExampleLine kExamples[] = {
    {"01", "05", "3", 1, 1, 1, "401", "收到一月份会费", "0", "1200.00", "102"},
    {"01", "05", "3", 1, 1, 2, "402", "收到一月份拨缴经费", "0", "3000.00", "102"},
    {"01", "10", "5", 2, 1, 1, "501", "职工春节慰问品", "800.00", "0", "135"},
    {"01", "10", "5", 2, 1, 2, "135", "冲销预借慰问品款", "0", "800.00", "501"},
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2)
        return fail(QStringLiteral("usage: qv_make_voucher_template <template.xlsx>"));

    using qv::sheet::ColumnFormat;
    qv::sheet::WriteTable table;
    table.sheetName = QStringLiteral("凭证信息");
    const QStringList integers{"k_lsh", "k_kjh", "k_hang"};
    const QStringList amounts{"k_jf", "k_df", "k_wbjf", "k_wbdf"};
    const QStringList columns = qv::voucherimport::columns();
    for (const QString &name : columns) {
        ColumnFormat format = ColumnFormat::Text;
        if (integers.contains(name))
            format = ColumnFormat::Integer;
        else if (amounts.contains(name))
            format = ColumnFormat::Money;
        else if (name == QLatin1String("k_hl"))
            format = ColumnFormat::Number;
        table.columns << qv::sheet::WriteColumn{name, format, name == QLatin1String("k_zy") ? 24 : 0};
    }

    for (const ExampleLine &e : kExamples) {
        const QHash<QString, QVariant> cells{
            {"k_nian", QStringLiteral("2026")},
            {"k_yue", QLatin1String(e.month)},
            {"k_ri", QLatin1String(e.day)},
            {"k_pzzl", QLatin1String(e.kind)},
            {"k_lsh", e.serial},
            {"k_kjh", e.kindNumber},
            {"k_hang", e.line},
            {"k_kmdh", QLatin1String(e.account)},
            {"k_zy", QString::fromUtf8(e.summary)},
            {"k_jf", QVariant::fromValue(*qv::Money::parse(QLatin1String(e.debit)))},
            {"k_df", QVariant::fromValue(*qv::Money::parse(QLatin1String(e.credit)))},
            {"k_hl", 0},
            {"k_wbjf", QVariant::fromValue(qv::Money())},
            {"k_wbdf", QVariant::fromValue(qv::Money())},
            {"k_bm", QStringLiteral("0")},
            {"k_dfkm", QLatin1String(e.counter)},
            {"k_fj", QStringLiteral("1")},
            {"k_zz", QStringLiteral("admin")},
            {"k_fhf", QStringLiteral("2")},
            {"k_gzfh", QStringLiteral("2")},
            {"k_b", QStringLiteral("2")},
        };
        QVariantList row;
        for (const QString &name : columns)
            row << cells.value(name, QString());
        table.rows << row;
    }

    const qv::Outcome written = qv::sheet::writeXlsx(args.at(1), table);
    if (!written)
        return fail(written.message);
    std::printf("%d voucher lines written to %s\n", int(std::size(kExamples)), qPrintable(args.at(1)));
    return 0;
}
