// quorvane-cli: the bookkeeping core for scripts, batch set-up and benchmarks.

#include "CliCommand.h"
#include "CliContext.h"
#include "common/MemoryUse.h"
#include "common/ProgramFiles.h"
#include "db/DbError.h"

#include <QCoreApplication>
#ifdef HAVE_QV_REPORT
#include <QGuiApplication>
#endif
#include <QTextStream>
#include <algorithm>
#include <memory>
#include <cstdio>

using namespace qv;

namespace {

// The newline is added before encoding, and the UTF-8 bytes go straight to stderr through fwrite.
void printErr(const QString &text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// The manual pages are made from this text at build time: the usage line, a paragraph, then
// sections, each a heading ending in "：" and entries of a two-space indented term and its
// six-space indented explanation.
QString usageText()
{
    QString text = QStringLiteral("用法：quorvane-cli [--home 目录] [--set 帐套文件] [--user 操作员] "
                                  "[--date yyyy-MM-dd] [--json] 命令 [参数]\n"
                                  "密码从环境变量 QUORVANE_PASSWORD 读取（默认为空）。\n"
                                  "\n选项：\n"
                                  "  --home 目录\n"
                                  "      数据目录，存放帐套目录和各帐套的文件。\n"
                                  "  --set 帐套文件\n"
                                  "      要使用的帐套：数据目录 data/ 中的文件名（默认 cwgl.mdb）。\n"
                                  "  --user 操作员\n"
                                  "      登录的操作员（默认 admin）。\n"
                                  "  --date yyyy-MM-dd\n"
                                  "      工作日期（默认今天），其所在月份为工作月份。\n"
                                  "  --json\n"
                                  "      以 JSON 输出结果和提示。\n"
                                  "  --help\n"
                                  "      显示本说明。\n"
                                  "  --version\n"
                                  "      显示版本号。\n"
                                  "\n命令：\n");
    QList<CliCommand> commands = cliCommands();
    // Sorting by name keeps the usage list alphabetical whatever order cliCommands() returns.
    std::sort(commands.begin(), commands.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    for (const CliCommand &c : commands)
        text += QStringLiteral("  %1 %2\n      %3\n").arg(c.name, c.usage, c.summary);
    text += QStringLiteral("\n环境变量：\n"
                           "  QUORVANE_HOME\n"
                           "      数据目录；未设置时为 ~/.local/share/Quorvane（命令行工具的 --home 优先）。\n"
                           "  QUORVANE_PASSWORD\n"
                           "      登录密码（默认为空）。\n"
                           "\n文件：\n"
                           "  数据目录/data/codeinfo.dll\n"
                           "      帐套目录。\n"
                           "  数据目录/data/cwgl.mdb\n"
                           "      系统内置的默认帐套。\n"
                           "  数据目录/data/cwgl_NNNNNN.mdb\n"
                           "      其他帐套，每个帐套一个文件。\n");
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    qv::keepFreedMemoryForReuse();
    // Printing lays out text with real fonts, which needs the GUI application (offscreen).
    bool printing = false;
    // argv is scanned before any application object exists, because the application's type has to
    // be chosen first. Any argument equal to "print" or "--pdf", in any position, selects
    // printing.
    for (int i = 1; i < argc; ++i)
        printing = printing || qstrcmp(argv[i], "print") == 0 || qstrcmp(argv[i], "--pdf") == 0;
    std::unique_ptr<QCoreApplication> application;
#ifdef HAVE_QV_REPORT
    if (printing) {
        // A platform the caller set explicitly is kept; offscreen is used only when none is set.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
#endif
    // Without report support, or when not printing, a plain core application is made.
    if (!application)
        application = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication &app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
    QStringList args = app.arguments().mid(1);
    // --version is honoured only when it is the sole argument. Combined with other words, it goes
    // through the normal parsing instead.
    if (args == QStringList{QStringLiteral("--version")}) {
        const QByteArray bytes = QStringLiteral("quorvane-cli %1\n").arg(programfiles::version()).toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        return 0;
    }
    // With no arguments, the usage goes to stderr and the exit code is 2. A --help or -h anywhere
    // prints it to stdout and exits 0, even next to a command.
    if (args.isEmpty() || args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        const QByteArray bytes = usageText().toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    // The context lives outside the try block so that every catch can still flush it.
    CliContext context;
    try {
        // Whatever parseGlobalOptions returns is what both the command lookup and the command
        // itself receive.
        args = context.parseGlobalOptions(args);
        const CliCommand *command = findCliCommand(args);
        if (!command)
            throw UsageError(QStringLiteral("未知的命令：%1").arg(args.join(QLatin1Char(' '))));
        const int code = command->run(context, args);
        // The context is flushed on every way out, and in each catch before the error text is
        // printed.
        context.flush();
        return code;
    } catch (const UsageError &e) {
        context.flush();
        printErr(e.message());
        printErr(QStringLiteral("运行 quorvane-cli --help 查看用法。"));
        return 2;
    } catch (const Refusal &e) {
        context.flush();
        printErr(e.message());
        return 1;
    } catch (const DbError &e) {
        context.flush();
        printErr(e.message());
        return 1;
    }
}
