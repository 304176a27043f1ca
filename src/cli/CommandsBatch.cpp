// batch: many commands in one run, logged in once.

#include "CliCommand.h"
#include "CliContext.h"
#include "db/DataModule.h"
#include "db/DbError.h"
#include "db/Transaction.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace qv {

namespace {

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

// The longest script line taken: a voucher with a hundred lines fits many times over.
constexpr qsizetype kLongestLine = 64 * 1024;

// Reads the whole script. Input that is not text (a NUL byte: a binary file, /dev/zero) or a
// line beyond kLongestLine is refused as soon as it shows, so an endless source cannot fill
// the memory.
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
    QByteArray bytes;
    qsizetype lineStart = 0;
    int lineNumber = 1;
    for (;;) {
        const QByteArray chunk = file.read(64 * 1024);
        if (chunk.isEmpty())
            break;
        if (chunk.contains('\0'))
            throw Refusal(QStringLiteral("批处理文件“%1”不是文本文件（含有二进制数据）。").arg(source));
        const qsizetype from = bytes.size();
        bytes += chunk;
        const auto tooLong = [&] {
            return Refusal(QStringLiteral("批处理文件“%1”第%2行超过%3个字节，不是批处理命令。")
                               .arg(source).arg(lineNumber).arg(kLongestLine));
        };
        for (qsizetype i = from; i < bytes.size(); ++i)
            if (bytes.at(i) == '\n') {
                if (i - lineStart > kLongestLine)
                    throw tooLong();
                lineStart = i + 1;
                ++lineNumber;
            }
        if (bytes.size() - lineStart > kLongestLine)
            throw tooLong();
    }
    if (file.error() != QFileDevice::NoError)
        throw Refusal(QStringLiteral("无法读取批处理文件“%1”：%2").arg(source, file.errorString()));
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(bytes);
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

// While a batch runs, a line's commit is not waited for on the disk: each one is atomic and
// survives the program ending, but a power cut could take the last ones. So what a line
// printed is held until its commit is on the disk: the log is synced at a checkpoint (every
// so many lines or so much time, and at the end), and only then are the lines up to it
// reported. A line reported done is therefore stored, whatever happens next.
class BatchReporter {
public:
    explicit BatchReporter(CliContext &ctx) : m_ctx(ctx) { m_ctx.holdOutput(true); }
    ~BatchReporter()
    {
        try {
            finish();
        } catch (...) {
        }
    }
    void relaxOnceOpen()
    {
        // A server makes each commit durable itself before it answers.
        if (m_relaxed || !m_ctx.booksOpen() || m_ctx.openBooks().account().isServer())
            return;
        m_ctx.openBooks().account().execFixed(QStringLiteral("PRAGMA synchronous=NORMAL"));
        m_relaxed = true;
        m_sinceSync.start();
    }
    // A line has ended (committed, or refused before writing): report it once it is durable.
    void lineEnded()
    {
        m_ctx.keepLine();
        ++m_unsynced;
        if (!m_relaxed) {
            m_ctx.releaseOutput(); // each commit was synced before it returned
            m_unsynced = 0;
            return;
        }
        if (m_unsynced >= 200 || m_sinceSync.elapsed() >= 250)
            checkpoint();
    }
    // Everything on the disk, the usual sync again, everything reported.
    void finish()
    {
        if (m_relaxed) {
            try {
                SqlConnection &db = m_ctx.openBooks().account();
                db.execFixed(QStringLiteral("PRAGMA synchronous=FULL"));
                db.execFixed(QStringLiteral("PRAGMA wal_checkpoint(FULL)"));
            } catch (const std::exception &) {
            }
            syncLog();
            m_relaxed = false;
        }
        m_ctx.releaseOutput();
        m_ctx.holdOutput(false);
    }

private:
    void checkpoint()
    {
        syncLog();
        m_ctx.releaseOutput();
        m_unsynced = 0;
        m_sinceSync.restart();
    }
    // Syncs the log (and the file) of the books: the commits made without waiting are then
    // on the disk. A failed sync reports nothing as done.
    void syncLog()
    {
        const QString path = m_ctx.openBooks().account().filePath();
        for (const QString &file : {path + QStringLiteral("-wal"), path}) {
            const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            const int rc = ::fsync(fd);
            ::close(fd);
            if (rc != 0)
                throw DbError(QStringLiteral("无法把帐套写入磁盘（%1），批处理的结果可能没有保存。")
                                  .arg(QString::fromLocal8Bit(strerror(errno))),
                              errno == ENOSPC ? DbError::Kind::DiskFull : DbError::Kind::ReadWrite);
        }
    }

    CliContext &m_ctx;
    bool m_relaxed = false;
    int m_unsynced = 0;
    QElapsedTimer m_sinceSync;
};

// Runs one line as the program runs one command: the exit code it would have ended with.
//
// Once the books are open, each line runs inside one transaction that is committed whether
// the command succeeds or is refused. The command's own transactions nest in it and keep
// their all-or-nothing; what the command wrote outside them stays, exactly as when it runs
// alone. The books are then written to disk once per line instead of once per statement.
// What the line printed stays held until its transaction has committed: a line whose commit
// fails prints its error only.
int runLine(CliContext &ctx, const BatchLine &line)
{
    ctx.startBatchLine(line.number);
    // Errors carry the script line as the output does ("12: ..."): a message naming a line of
    // its own (a voucher's line) then reads unambiguously.
    const QString where = QStringLiteral("%1: ").arg(line.number);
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
            ctx.error(where + e.message());
            code = 2;
        } catch (const Refusal &e) {
            ctx.flush();
            ctx.error(where + e.message());
            code = 1;
        }
        if (tx)
            tx->commit();
    } catch (const DbError &e) {
        ctx.flush();
        ctx.dropLineOutput();
        ctx.error(where + e.message());
        code = 1;
    }
    return code;
}

int runBatch(CliContext &ctx, QStringList args)
{
    const bool keepGoing = takeFlag(args, QStringLiteral("--keep-going"));
    if (args.size() != 1)
        throw UsageError(QStringLiteral("用法：quorvane-cli batch 文件|- [--keep-going]"));
    const QList<BatchLine> lines = parseScript(readScript(args.at(0)));
    BatchReporter reporter(ctx);
    int worst = 0;
    QStringList failed;
    for (const BatchLine &line : lines) {
        reporter.relaxOnceOpen();
        const int code = runLine(ctx, line);
        reporter.lineEnded();
        if (code == 0)
            continue;
        worst = std::max(worst, code);
        failed << QString::number(line.number);
        if (!keepGoing) {
            ctx.startBatchLine(0);
            if (&line != &lines.last())
                ctx.error(QStringLiteral("批处理在第%1行停止，其后的命令没有运行。").arg(line.number));
            reporter.finish();
            return code;
        }
    }
    ctx.startBatchLine(0);
    if (!failed.isEmpty())
        ctx.error(QStringLiteral("批处理有%1条命令没有完成（第%2行）。").arg(failed.size()).arg(failed.join(QStringLiteral("、"))));
    reporter.finish();
    return worst;
}

const CliRegistration kBatch({QStringLiteral("batch"), QStringLiteral("文件|- [--keep-going]"),
                              QStringLiteral("逐行运行文件（- 为标准输入）中的命令，只登录一次；# 开头为注释；"
                                             "遇到被拒绝的命令即停止，--keep-going 时继续；输出前加行号"),
                              runBatch});

} // namespace
} // namespace qv
