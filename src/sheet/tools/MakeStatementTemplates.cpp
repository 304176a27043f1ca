// qv_make_statement_templates: writes the shipped statement templates (资产负债表模板.xlsx,
// 收入支出表模板.xlsx, 经费收支预决算表.xlsx, 往来款项明细表模板.xlsx, 经费收缴情况表.xlsx) for the
// standard trade-union chart into a folder, from the templates new account sets start with.
//
// Regenerate them after changing the built-in templates:
//   cmake --build build --target qv_make_statement_templates
//   build/bin/qv_make_statement_templates resources/template
// then commit the .xlsx files.

#include "SheetWriter.h"
#include "statements/StandardTemplates.h"
#include "statements/StatementKind.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: qv_make_statement_templates <folder>\n");
        return 1;
    }
    const QDir folder(args.at(1));
    for (qv::StatementKind kind : qv::allStatementKinds()) {
        const qv::StatementDescription &d = qv::statementDescription(kind);
        const qv::ImportTable source = qv::standardStatementTemplate(kind);
        qv::sheet::WriteTable table;
        table.sheetName = d.title;
        for (int c = 0; c < source.header.size(); ++c) {
            // A sheet column is text when the template reads a text column from it, else an amount.
            bool text = false;
            for (const auto &column : d.columns)
                text = text || (column.sheetColumn == c && !column.money);
            const bool wide = text && c > 0 && !source.header.at(c).contains(QStringLiteral("编号"));
            table.columns << qv::sheet::WriteColumn{
                source.header.at(c), text ? qv::sheet::ColumnFormat::Text : qv::sheet::ColumnFormat::Money,
                wide ? 26 : (text ? 8 : 14)};
        }
        for (const QVariantList &row : source.rows) {
            QVariantList cells = row;
            while (cells.size() < source.header.size())
                cells << QVariant();
            table.rows << cells;
        }
        const QString path = folder.filePath(d.templateFile);
        const qv::Outcome written = qv::sheet::writeXlsx(path, table);
        if (!written) {
            std::fprintf(stderr, "%s\n", qPrintable(written.message));
            return 1;
        }
        std::printf("%s: %lld rows\n", qPrintable(path), static_cast<long long>(table.rows.size()));
    }
    return 0;
}
