// batch: many commands in one run, logged in once.

#include "CliCommand.h"
#include "CliContext.h"
#include "db/DataModule.h"
#include "db/DbError.h"
#include "db/Transaction.h"

#include <QFile>
#include <QStringDecoder>
#include <cstdio>
#include <optional>

namespace qv {

namespace {

void printErr(const QString &text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// Splits a line the way a shell splits a command line: words apart by blanks, '...' taken as
// it stands, "..." with \" and \\ escaped, a backslash outside quotes escaping the next
// character, and an unquoted word starting with # beginning a comment. A quote left open or a
// backslash at the end of the line is refused (the answer is the message).
std::optional<QStringList> splitWords(const QString &line, QString *error)
{
    QStringList words;
    QString word;
    bool inWord = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else if (c == QLatin1Char('#') && !inWord) {
            break;
        } else if (c == QLatin1Char('\'')) {
            const qsizetype close = line.indexOf(QLatin1Char('\''), i + 1);
            if (close < 0) {
                *error = QStringLiteral("单引号没有配对。");
                return std::nullopt;
            }
            word += line.mid(i + 1, close - i - 1);
            inWord = true;
            i = close;
        } else if (c == QLatin1Char('"')) {
            bool closed = false;
            for (++i; i < line.size(); ++i) {
                const QChar d = line.at(i);
                if (d == QLatin1Char('"')) {
                    closed = true;
                    break;
                }
                if (d == QLatin1Char('\\') && i + 1 < line.size() &&
                    (line.at(i + 1) == QLatin1Char('"') || line.at(i + 1) == QLatin1Char('\\')))
                    word += line.at(++i);
                else
                    word += d;
            }
            if (!closed) {
                *error = QStringLiteral("双引号没有配对。");
                return std::nullopt;
            }
            inWord = true;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 >= line.size()) {
                *error = QStringLiteral("行末的反斜杠后没有字符。");
                return std::nullopt;
            }
            word += line.at(++i);
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

struct BatchLine {
    int number = 0;
    const CliCommand *command = nullptr;
    QStringList args;
};

QString readScript(const QString &source)
{
    QFile file;
    bool opened = false;
    if (source == QLatin1String("-"))
        opened = file.open(stdin, QIODevice::ReadOnly);
    else {
        file.setFileName(source);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened)
        throw Refusal(QStringLiteral("无法读取批处理文件“%1”：%2").arg(source, file.errorString()));
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(file.readAll());
    if (decode.hasError())
        throw Refusal(QStringLiteral("批处理文件“%1”不是 UTF-8 文本。").arg(source));
    return text;
}

// Every line is checked before the first one runs: a mistyped line near the end must not
// leave a script half done.
QList<BatchLine> parseScript(const QString &text)
{
    QList<BatchLine> lines;
    QStringList problems;
    const QStringList rawLines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < rawLines.size(); ++n) {
        const int number = n + 1;
        QString error;
        const std::optional<QStringList> words = splitWords(rawLines.at(n), &error);
        if (!words) {
            problems << QStringLiteral("第%1行：%2").arg(number).arg(error);
            continue;
        }
        if (words->isEmpty())
            continue;
        QStringList args = *words;
        QString global;
        for (const QString &w : args)
            if (CliContext::alwaysGlobalOptions().contains(w))
                global = w;
        if (global.isEmpty() && CliContext::leadingGlobalOptions().contains(args.first()))
            global = args.first();
        if (!global.isEmpty()) {
            problems << QStringLiteral("第%1行：全局选项 %2 不能写在批处理中，请写在 batch 命令上。").arg(number).arg(global);
            continue;
        }
        const QString typed = args.join(QLatin1Char(' '));
        const CliCommand *command = findCliCommand(args);
        if (!command) {
            problems << QStringLiteral("第%1行：未知的命令：%2").arg(number).arg(typed);
            continue;
        }
        if (command->name == QLatin1String("batch")) {
            problems << QStringLiteral("第%1行：批处理中不能再运行 batch。").arg(number);
            continue;
        }
        lines.append({number, command, args});
    }
    if (!problems.isEmpty())
        throw UsageError(problems.join(QLatin1Char('\n')) + QStringLiteral("\n批处理没有运行任何命令。"));
    return lines;
}

// Runs one line as the program runs one command: the exit code it would have ended with.
//
// Once the books are open, each line runs inside one transaction that is committed whether
// the command succeeds or is refused. The command's own transactions nest in it and keep
// their all-or-nothing; what the command wrote outside them stays, exactly as when it runs
// alone. The books are then written to disk once per line instead of once per statement.
int runLine(CliContext &ctx, const BatchLine &line)
{
    ctx.startBatchLine(line.number);
    const QString where = QStringLiteral("第%1行：").arg(line.number);
    std::optional<Transaction> tx;
    int code = 0;
    try {
        if (ctx.booksOpen() && !line.command->handlesTheFile)
            tx.emplace(ctx.openBooks().account(), Transaction::Immediate);
        try {
            code = line.command->run(ctx, line.args);
            ctx.flush();
        } catch (const UsageError &e) {
            ctx.flush();
            printErr(where + e.message());
            code = 2;
        } catch (const Refusal &e) {
            ctx.flush();
            printErr(where + e.message());
            code = 1;
        }
        if (tx)
            tx->commit();
    } catch (const DbError &e) {
        ctx.flush();
        printErr(where + e.message());
        code = 1;
    }
    return code;
}

// While a batch runs, a line's commit is not waited for on the disk: each one is still
// atomic and survives the program ending, and at the end of the batch (also when it stops
// early) everything is synced to disk at once. A power cut during the batch may lose its last
// lines, never leave one half written.
class DurableAtEnd {
public:
    explicit DurableAtEnd(CliContext &ctx) : m_ctx(ctx) {}
    ~DurableAtEnd()
    {
        if (!m_relaxed)
            return;
        try {
            SqlConnection &db = m_ctx.openBooks().account();
            db.execFixed(QStringLiteral("PRAGMA synchronous=FULL"));
            db.execFixed(QStringLiteral("PRAGMA wal_checkpoint(FULL)"));
        } catch (const std::exception &) {
        }
    }
    void relaxOnceOpen()
    {
        if (m_relaxed || !m_ctx.booksOpen())
            return;
        m_ctx.openBooks().account().execFixed(QStringLiteral("PRAGMA synchronous=NORMAL"));
        m_relaxed = true;
    }

private:
    CliContext &m_ctx;
    bool m_relaxed = false;
};

int runBatch(CliContext &ctx, QStringList args)
{
    const bool keepGoing = takeFlag(args, QStringLiteral("--keep-going"));
    if (args.size() != 1)
        throw UsageError(QStringLiteral("用法：quorvane-cli batch 文件|- [--keep-going]"));
    const QList<BatchLine> lines = parseScript(readScript(args.at(0)));
    DurableAtEnd durable(ctx);
    int worst = 0;
    QStringList failed;
    for (const BatchLine &line : lines) {
        durable.relaxOnceOpen();
        const int code = runLine(ctx, line);
        if (code == 0)
            continue;
        worst = std::max(worst, code);
        failed << QString::number(line.number);
        if (!keepGoing) {
            ctx.startBatchLine(0);
            if (&line != &lines.last())
                printErr(QStringLiteral("批处理在第%1行停止，其后的命令没有运行。").arg(line.number));
            return code;
        }
    }
    ctx.startBatchLine(0);
    if (!failed.isEmpty())
        printErr(QStringLiteral("批处理有%1条命令没有完成（第%2行）。").arg(failed.size()).arg(failed.join(QStringLiteral("、"))));
    return worst;
}

const CliRegistration kBatch({QStringLiteral("batch"), QStringLiteral("文件|- [--keep-going]"),
                              QStringLiteral("逐行运行文件（- 为标准输入）中的命令，只登录一次；# 开头为注释；"
                                             "遇到被拒绝的命令即停止，--keep-going 时继续；输出前加行号"),
                              runBatch});

} // namespace
} // namespace qv
