/*
 * Holds what every command of the command-line tool shares: the parsed global options, a data
 * module made on first use, one login per run, and the output. All printing goes through write().
 * It either writes at once or, while output is held, collects entries per script line in m_line.
 * keepLine moves them to m_pending, dropLineOutput keeps only their stderr part, and releaseOutput
 * writes everything in order. With --json, rows and messages gather until flush() turns them into
 * one JSON document. openBooks logs in before upgrading the file, and it remembers a refused login
 * so later calls fail at once.
 */
#include "CliContext.h"

#include "common/Dates.h"
#include "common/RowTable.h"
#include "db/DataHome.h"
#include "db/DataModule.h"
#include "db/SchemaUpgrade.h"
#include "db/ServerLocation.h"
#include "session/AppContext.h"
#include "session/Logon.h"
#include "session/SessionState.h"
#include "sets/Backup.h"
#include "vouchers/EntrySession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <cstdio>

namespace qv {

namespace {

// Tabs and line breaks in a value become spaces, so a row stays one tab-separated line: "a\tb"
// prints as "a b".
QString escapeField(QString field)
{
    field.replace(QLatin1Char('\t'), QLatin1Char(' '));
    field.replace(QLatin1Char('\n'), QLatin1Char(' '));
    field.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return field;
}

} // namespace

// The working date starts as today; a leading --date replaces it in parseGlobalOptions.
CliContext::CliContext() : m_date(dates::today()) {}

void CliContext::write(bool toStderr, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // While held, the bytes are kept together with their stream, in order, and nothing reaches the
    // terminal until releaseOutput.
    if (m_holding) {
        m_line.append({toStderr, bytes});
        return;
    }
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), toStderr ? stderr : stdout);
    // Errors are flushed at once; stdout waits for flush().
    if (toStderr)
        std::fflush(stderr);
}

// Every line of the text, prefixed with the batch line number when there is one.
void CliContext::writeLines(const QString &text)
{
    if (m_batchLine <= 0) {
        write(false, text + QLatin1Char('\n'));
        return;
    }
    const QString prefix = QString::number(m_batchLine) + QStringLiteral(": ");
    QString out;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        QString l = line;
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        out += prefix + l + QLatin1Char('\n');
    }
    write(false, out);
}

void CliContext::error(const QString &text) { write(true, text + QLatin1Char('\n')); }

void CliContext::keepLine()
{
    m_pending.append(m_line);
    m_line.clear();
}

void CliContext::dropLineOutput()
{
    // Only the current line's stdout entries are discarded; its stderr entries stay in m_line for
    // keepLine.
    QList<Held> errors;
    for (const Held &h : std::as_const(m_line))
        if (h.toStderr)
            errors.append(h);
    m_line = errors;
}

void CliContext::releaseOutput()
{
    // The current line is kept first, so its output is written after that of every earlier kept
    // line.
    keepLine();
    for (const Held &h : std::as_const(m_pending)) {
        std::fwrite(h.bytes.constData(), 1, size_t(h.bytes.size()), h.toStderr ? stderr : stdout);
        // Each entry is flushed on its own so stdout and stderr appear interleaved in the order
        // they were held.
        std::fflush(h.toStderr ? stderr : stdout);
    }
    m_pending.clear();
}
CliContext::~CliContext() = default;

QStringList CliContext::parseGlobalOptions(const QStringList &arguments)
{
    QStringList rest;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // value() advances i past the option's value, so that value is never read as an option
        // itself; an option at the very end throws UsageError.
        auto value = [&]() -> QString {
            if (i + 1 >= arguments.size())
                throw UsageError(QStringLiteral("选项 %1 缺少取值。").arg(a));
            return arguments.at(++i);
        };
        if (a == QLatin1String("--home"))
            m_home = value();
        else if (a == QLatin1String("--set"))
            m_set = value();
        else if (a == QLatin1String("--books")) {
            // A server set named directly, whether the catalog lists it or not.
            m_set = value();
            // --books must name a schema after '#'; a place without one is refused before anything
            // is opened.
            const ServerLocation location = serverlocation::parse(m_set);
            if (location.schema.isEmpty())
                throw UsageError(QStringLiteral("--books 应写作 服务器地址#模式名，如 postgresql://zgh@host/books#zt_100001。"));
        }
        else if (a == QLatin1String("--user") && rest.isEmpty())
            m_user = value(); // after the command name, --user is the command's own (whose log)
        else if (a == QLatin1String("--date") && rest.isEmpty())
            m_date = value(); // after the command name, --date is the command's own (a voucher's date)
        else if (a == QLatin1String("--json"))
            m_json = true;
        else
            rest << a;
    }
    // Checked after the loop, so both the default today and a given --date must be yyyy-MM-dd.
    if (!dates::isValidText(m_date))
        throw UsageError(QStringLiteral("工作日期“%1”无效，应写作 yyyy-MM-dd。").arg(m_date));
    // An absent --home leaves m_home empty, and resolve chooses the home then.
    m_home = datahome::resolve(m_home);
    return rest;
}

DataModule &CliContext::dataModule()
{
    // Made once; every later call returns the same module.
    if (!m_dm) {
        datahome::ensure(m_home);
        // What a killed backup or restore left in the data folder goes first.
        backup::sweepLeftovers(datahome::dataDir(m_home));
        m_dm = std::make_unique<DataModule>(m_home);
    }
    return *m_dm;
}

AppContext CliContext::context() { return AppContext(openBooks(), m_session); }

DataModule &CliContext::openBooks()
{
    DataModule &dm = dataModule();
    if (m_loggedIn)
        return dm;
    // A remembered refusal throws the same message without trying the login again.
    if (!m_loginRefusal.isEmpty())
        throw Refusal(m_loginRefusal);
    QString setTitle;
    // When the set is not in the catalog list, setTitle stays empty and the login is still tried
    // with it.
    for (const ComboItem &item : logon::accountSets(dm))
        if (item.code == m_set)
            setTitle = item.text;
    dm.openAccountDb(m_set);
    SessionState &s = session();
    s.curDbName = m_set;
    logon::loadAccountSetInfo(dm, s);
    // The login comes first: a caller with a wrong password must not change the books, not even
    // by bringing an old file up to the current level.
    const Outcome result = logon::login(dm, s, m_set, setTitle, m_user, qEnvironmentVariable("QUORVANE_PASSWORD"),
                                        m_date);
    if (!result.ok) {
        m_loginRefusal = result.message;
        throw Refusal(result.message);
    }
    schemaupgrade::upgradeFully(dm.account(), s.codeLevels());
    // Set only after the upgrade returns, so a throwing upgrade leaves the next call to open and
    // log in again.
    m_loggedIn = true;
    return dm;
}

QList<accountsets::AccountSet> CliContext::catalogSets()
{
    const CatalogScope scope(dataModule());
    return accountsets::list(dataModule());
}

accountsets::AccountSet CliContext::catalogSet(const QString &name)
{
    // Matches either the file or server place or the set number; the first match in catalog order
    // wins.
    for (const accountsets::AccountSet &s : catalogSets())
        if (s.dbName == name || s.sn == name)
            return s;
    throw Refusal(QStringLiteral("帐套“%1”不存在，请用 quorvane-cli sets 查看帐套列表。").arg(name));
}

QList<accountsets::AccountSet> CliContext::catalogSetsOn(const QString &url)
{
    QList<accountsets::AccountSet> out;
    for (const accountsets::AccountSet &s : catalogSets())
        if (s.dbName.startsWith(url + QLatin1Char('#')))
            out << s;
    return out;
}

void CliContext::useSet(const QString &dbName)
{
    // Naming the set already in use is accepted even after the login.
    if (dbName == m_set)
        return;
    // Once a login has been tried, whether it succeeded or was refused, the set can no longer
    // change.
    if (m_loggedIn || !m_loginRefusal.isEmpty())
        throw Refusal(QStringLiteral("已经打开了帐套 %1，不能再登录帐套 %2。").arg(m_set, dbName));
    m_set = dbName;
}

const EntrySession &CliContext::entrySession()
{
    // Started after the books open, on the first call only; later calls return the same session.
    if (!m_entrySession) {
        DataModule &dm = openBooks();
        m_entrySession = std::make_unique<EntrySession>(EntrySession::start(dm.account(), m_session.operatorName));
    }
    return *m_entrySession;
}

void CliContext::requireRight(Function function)
{
    DataModule &dm = openBooks();
    check(rights::require(dm.account(), session().operatorName, function));
}

void CliContext::check(const Outcome &outcome)
{
    if (!outcome.ok)
        throw Refusal(outcome.message);
    if (!outcome.message.isEmpty())
        message(outcome.message);
}

void CliContext::setHeader(const QStringList &header) { m_header = header; }

void CliContext::rows(const RowTable &table, const QStringList &fields)
{
    const QStringList header = fields.isEmpty() ? table.fields() : fields;
    QList<int> columns;
    // Each header name is mapped to its column once, before the rows are read.
    for (const QString &f : header)
        columns << table.columnIndex(f);
    setHeader(header);
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList values;
        for (int c : columns)
            values << table.text(r, c);
        row(values);
    }
}

void CliContext::row(const QStringList &fields)
{
    // With --json the values are kept raw, unescaped, until flush.
    if (m_json) {
        m_rows.append(fields);
        return;
    }
    QStringList cleaned;
    for (const QString &f : fields)
        cleaned << escapeField(f);
    writeLines(cleaned.join(QLatin1Char('\t')));
}

void CliContext::message(const QString &text)
{
    if (m_json)
        m_messages << text;
    else
        writeLines(text);
}

void CliContext::flush()
{
    if (m_json) {
        QJsonArray rows;
        for (const QStringList &r : m_rows) {
            // Without a header each row becomes a plain array of strings.
            if (m_header.isEmpty()) {
                rows.append(QJsonArray::fromStringList(r));
                continue;
            }
            QJsonObject o;
            for (int i = 0; i < r.size(); ++i)
                o.insert(i < m_header.size() ? m_header.at(i) : QStringLiteral("field%1").arg(i + 1), r.at(i));
            rows.append(o);
        }
        QJsonObject doc;
        doc.insert(QStringLiteral("rows"), rows);
        if (!m_messages.isEmpty())
            doc.insert(QStringLiteral("messages"), QJsonArray::fromStringList(m_messages));
        // In a batch each command prints one compact line carrying "line"; outside a batch the
        // document is indented.
        if (m_batchLine > 0) {
            doc.insert(QStringLiteral("line"), m_batchLine);
            write(false, QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
        } else {
            write(false, QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Indented)));
        }
        // Cleared so the next flush does not print these rows again.
        m_rows.clear();
        m_messages.clear();
    }
    std::fflush(stdout);
}

void CliContext::startBatchLine(int line)
{
    // Forgets the previous command's header, rows and messages so none carry into this line's
    // JSON.
    m_batchLine = line;
    m_header.clear();
    m_rows.clear();
    m_messages.clear();
}

QStringList CliContext::alwaysGlobalOptions()
{
    return {QStringLiteral("--home"), QStringLiteral("--set"), QStringLiteral("--books"), QStringLiteral("--json")};
}

QStringList CliContext::leadingGlobalOptions()
{
    return {QStringLiteral("--user"), QStringLiteral("--date")};
}

QString takeOption(QStringList &args, const QString &name, const QString &fallback)
{
    // Only the first occurrence is taken; the name and its value are both removed.
    const qsizetype i = args.indexOf(name);
    if (i < 0)
        return fallback;
    if (i + 1 >= args.size())
        throw UsageError(QStringLiteral("选项 %1 缺少取值。").arg(name));
    const QString value = args.at(i + 1);
    args.remove(i, 2);
    return value;
}

QStringList takeRepeatedOption(QStringList &args, const QString &name)
{
    QStringList out;
    // Repeats until none remain, keeping the order the values were given in.
    while (args.contains(name))
        out << takeOption(args, name);
    return out;
}

bool takeFlag(QStringList &args, const QString &name)
{
    // Removes every occurrence of the flag; true when there was at least one.
    return args.removeAll(name) > 0;
}

void requireNoMoreArguments(const QStringList &args)
{
    if (!args.isEmpty())
        throw UsageError(QStringLiteral("无法识别的参数：%1").arg(args.join(QLatin1Char(' '))));
}

} // namespace qv
