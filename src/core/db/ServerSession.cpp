#include "db/ServerSession.h"

#include "db/DbError.h"
#include "db/SqlConnection.h"

#include <QRegularExpression>

#include <libpq-fe.h>

#include <cstdlib>
#include <vector>

namespace qv {

namespace server {

// Server type identities of the built-in types the reader tells apart.
enum : Oid { kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
             kFloat8 = 701, kNumeric = 1700 };

void ResultDeleter::operator()(pg_result *result) const { PQclear(result); }

namespace {

bool isIdentifierStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentifierChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The end of the quoted text or name that starts at i (the index of its closing quote).
qsizetype quotedEnd(const QString &sql, qsizetype i)
{
    const QChar quote = sql.at(i);
    qsizetype j = i + 1;
    while (j < sql.size()) {
        if (sql.at(j) == quote) {
            if (j + 1 < sql.size() && sql.at(j + 1) == quote) {
                j += 2;
                continue;
            }
            return j;
        }
        ++j;
    }
    return sql.size() - 1;
}

// True when a '+' written after `before` can only be a sign: after an opening parenthesis,
// a comma, a comparison or a keyword, not after a value.
bool signPosition(const QString &before)
{
    qsizetype k = before.size() - 1;
    while (k >= 0 && before.at(k).isSpace())
        --k;
    if (k < 0)
        return true;
    const QChar last = before.at(k);
    if (QStringView(u"(,=<>").contains(last))
        return true;
    if (!isIdentifierChar(last))
        return false;
    qsizetype start = k;
    while (start > 0 && isIdentifierChar(before.at(start - 1)))
        --start;
    static const QStringList keywords{QStringLiteral("and"),  QStringLiteral("or"),   QStringLiteral("not"),
                                      QStringLiteral("where"), QStringLiteral("select"), QStringLiteral("on"),
                                      QStringLiteral("when"), QStringLiteral("then"), QStringLiteral("else"),
                                      QStringLiteral("by")};
    return keywords.contains(before.mid(start, k - start + 1).toLower());
}

// The last word written to `before` (lower case), or empty when it ends in a sign.
QString lastWord(const QString &before)
{
    qsizetype k = before.size() - 1;
    while (k >= 0 && before.at(k).isSpace())
        --k;
    qsizetype start = k + 1;
    while (start > 0 && isIdentifierChar(before.at(start - 1)))
        --start;
    return before.mid(start, k + 1 - start).toLower();
}

// True when what follows a subquery in FROM at `i` names it already ("as x", "x").
bool aliasFollows(const QString &sql, qsizetype i)
{
    while (i < sql.size() && sql.at(i).isSpace())
        ++i;
    if (i >= sql.size() || !isIdentifierStart(sql.at(i)))
        return false;
    qsizetype j = i;
    while (j < sql.size() && isIdentifierChar(sql.at(j)))
        ++j;
    static const QStringList clauses{
        QStringLiteral("where"),  QStringLiteral("group"), QStringLiteral("order"),  QStringLiteral("union"),
        QStringLiteral("limit"),  QStringLiteral("on"),    QStringLiteral("join"),   QStringLiteral("left"),
        QStringLiteral("right"),  QStringLiteral("inner"), QStringLiteral("cross"),  QStringLiteral("full"),
        QStringLiteral("having"), QStringLiteral("except"), QStringLiteral("intersect"), QStringLiteral("offset"),
        QStringLiteral("natural"), QStringLiteral("using")};
    return !clauses.contains(sql.mid(i, j - i).toLower());
}

// The arguments of the call whose '(' is at `open`, split at its own commas, and the index of
// its ')'; -1 when the parentheses do not close.
qsizetype callArguments(const QString &sql, qsizetype open, QStringList *arguments)
{
    int depth = 0;
    qsizetype start = open + 1;
    for (qsizetype i = open; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            i = quotedEnd(sql, i);
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            if (--depth == 0) {
                arguments->append(sql.mid(start, i - start));
                return i;
            }
        } else if (c == QLatin1Char(',') && depth == 1) {
            arguments->append(sql.mid(start, i - start));
            start = i + 1;
        }
    }
    return -1;
}

} // namespace

QString translate(const QString &sql, bool numbered)
{
    const QString trimmed = sql.trimmed();
    if (trimmed.compare(QLatin1String("BEGIN IMMEDIATE"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("BEGIN");
    // A length given as a parameter is bound as a 64-bit number; the server's substr takes a
    // 32-bit one.
    static const QRegularExpression substrLength(QStringLiteral("\\bsubstr\\(([^(),?']+),([^(),?']+),\\s*\\?\\s*\\)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    if (sql.contains(QLatin1String("substr"), Qt::CaseInsensitive) && sql.contains(QLatin1Char('?'))) {
        QString rewritten = sql;
        rewritten.replace(substrLength, QStringLiteral("substr(\\1,\\2,cast(? as integer))"));
        if (rewritten != sql)
            return translate(rewritten, numbered);
    }
    static const QRegularExpression crossJoinOn(
        QStringLiteral("\\s+join\\s+[A-Za-z_][A-Za-z0-9_]*(\\s+(as\\s+)?(?!on\\b)[A-Za-z_][A-Za-z0-9_]*)?\\s+on\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(sql.size() + 16);
    int parameter = 0;
    int subqueries = 0;
    QList<bool> parentheses; // for each one open: whether it holds a subquery in FROM
    const qsizetype size = sql.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('(')) {
            const QString before = lastWord(out);
            parentheses.append(before == QLatin1String("from") || before == QLatin1String("join"));
        } else if (c == QLatin1Char(')') && !parentheses.isEmpty() && parentheses.takeLast() && !aliasFollows(sql, i + 1)) {
            // The server names every subquery in FROM.
            out += QStringLiteral(") qv_sub%1").arg(++subqueries);
            ++i;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quoted text or name, with its doubled quotes, as it is.
            const qsizetype j = quotedEnd(sql, i);
            out += QStringView(sql).mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('+') && i + 1 < size && isIdentifierStart(sql.at(i + 1)) && signPosition(out)) {
            // A sign before a name ("+k_nian", to keep the file engine off an index): the
            // server has no sign for texts, and plans for itself.
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < size && sql.at(i + 1) == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? size : end;
            out += QStringView(sql).mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('?') && numbered) {
            out += QLatin1Char('$') + QString::number(++parameter);
            ++i;
            continue;
        }
        if (c == QLatin1Char('[')) {
            const qsizetype close = sql.indexOf(QLatin1Char(']'), i);
            if (close > i + 1 && isIdentifierStart(sql.at(i + 1))) {
                bool plain = true;
                for (qsizetype k = i + 1; k < close; ++k)
                    plain = plain && isIdentifierChar(sql.at(k));
                if (plain) {
                    out += QStringView(sql).mid(i + 1, close - i - 1);
                    i = close + 1;
                    continue;
                }
            }
        }
        if (isIdentifierStart(c)) {
            qsizetype j = i + 1;
            while (j < size && isIdentifierChar(sql.at(j)))
                ++j;
            const QStringView word = QStringView(sql).mid(i, j - i);
            const bool qualifier = j < size && sql.at(j) == QLatin1Char('.');
            QStringList arguments;
            qsizetype close = -1;
            if (j < size && sql.at(j) == QLatin1Char('(') &&
                word.compare(QLatin1String("group_concat"), Qt::CaseInsensitive) == 0 &&
                (close = callArguments(sql, j, &arguments)) > 0 && arguments.size() <= 2 &&
                !sql.mid(j, close - j).contains(QLatin1Char('?'))) {
                // The texts of a group joined: joined as texts, by a comma unless told.
                out += QLatin1String("string_agg(cast(") + translate(arguments.at(0), false) + QLatin1String(" as text),") +
                       (arguments.size() == 2 ? translate(arguments.at(1), false) : QStringLiteral("','")) +
                       QLatin1Char(')');
                i = close + 1;
                continue;
            }
            if (qualifier && (word.compare(QLatin1String("work"), Qt::CaseInsensitive) == 0 ||
                              word.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0)) {
                out += QLatin1String("pg_temp");
            } else if (j < size && sql.at(j) == QLatin1Char('(') &&
                       word.compare(QLatin1String("char"), Qt::CaseInsensitive) == 0) {
                out += QLatin1String("chr"); // the character of a code point
            } else if (!qualifier && word.compare(QLatin1String("cross"), Qt::CaseInsensitive) == 0 &&
                       crossJoinOn.match(sql, j, QRegularExpression::NormalMatch,
                                         QRegularExpression::AnchorAtOffsetMatchOption)
                           .hasMatch()) {
                // The file engine's CROSS JOIN … ON fixes the order of the loops; the server
                // takes an inner join with ON and chooses the order itself.
                while (j < size && sql.at(j).isSpace())
                    ++j;
            } else if (!qualifier && word.compare(QLatin1String("like"), Qt::CaseInsensitive) == 0) {
                out += QLatin1String("ilike"); // the file engine's LIKE ignores the case of letters
            } else if (qualifier && word.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0) {
                // The set's own tables: its schema leads the search path.
                ++j;
            } else
                out += word;
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    static const QRegularExpression identity(QStringLiteral("\\binteger\\s+primary\\s+key\\s+autoincrement(\\s+not\\s+null)?"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression lastId(QStringLiteral("\\blast_insert_rowid\\s*\\(\\s*\\)"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (out.contains(QLatin1String("autoincrement"), Qt::CaseInsensitive))
        out.replace(identity, QStringLiteral("bigint generated by default as identity primary key"));
    // The file engine's hint to read a table without its indexes; the server plans for itself.
    static const QRegularExpression notIndexed(QStringLiteral("\\s+not\\s+indexed\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (out.contains(QLatin1String("indexed"), Qt::CaseInsensitive))
        out.replace(notIndexed, QString());
    if (out.contains(QLatin1String("last_insert_rowid"), Qt::CaseInsensitive))
        out.replace(lastId, QStringLiteral("lastval()"));
    return out;
}

bool isFileEngineOnly(const QString &sql)
{
    return sql.trimmed().startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive);
}

QVariant columnValue(const pg_result *result, int row, int column)
{
    auto *r = const_cast<PGresult *>(result);
    if (PQgetisnull(r, row, column))
        return QVariant(QMetaType::fromType<QString>());
    const char *text = PQgetvalue(r, row, column);
    const int length = PQgetlength(r, row, column);
    switch (PQftype(r, column)) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return QVariant(qint64(std::strtoll(text, nullptr, 10)));
    case kBool:
        return QVariant(qint64(text[0] == 't' ? 1 : 0));
    case kFloat4:
    case kFloat8:
        return QVariant(std::strtod(text, nullptr));
    case kNumeric: {
        bool whole = true;
        for (int i = 0; i < length && whole; ++i)
            whole = text[i] == '-' || (text[i] >= '0' && text[i] <= '9');
        if (whole)
            return QVariant(qint64(std::strtoll(text, nullptr, 10)));
        return QVariant(std::strtod(text, nullptr));
    }
    case kBytea: {
        size_t bytes = 0;
        unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &bytes);
        QByteArray out(reinterpret_cast<const char *>(raw), qsizetype(bytes));
        PQfreemem(raw);
        return QVariant(out);
    }
    default:
        return QVariant(QString::fromUtf8(text, length));
    }
}

void continueIdentity(SqlConnection &db, const QString &table, const QString &column)
{
    if (!isPlainIdentifier(table) || !isPlainIdentifier(column))
        throw DbError(QStringLiteral("数据表名无效：%1").arg(table));
    const QString sequence = db.lookupValue(QStringLiteral("select pg_get_serial_sequence(?,?)"), {table, column});
    if (sequence.isEmpty())
        return;
    db.lookupValue(QStringLiteral("select setval(cast(? as regclass), coalesce((select max(") + column +
                       QStringLiteral(") from ") + table + QStringLiteral("),0)+1, false)"),
                   {sequence});
}

namespace {
// The in-use marks are advisory locks keyed (kInUseSpace, hash of the schema): the two-number
// keys are apart from the one-number keys of the write lock (BEGIN IMMEDIATE).
constexpr int kInUseSpace = 7305;
} // namespace

void holdInUse(SqlConnection &db)
{
    db.lookupValue(QStringLiteral("select pg_advisory_lock_shared(?, hashtext(current_schema()))"), {kInUseSpace});
}

void releaseInUse(SqlConnection &db)
{
    // Taken once at each opening of the set (holdInUse), given up once; a mark not held is left
    // alone (the server would warn).
    db.lookupValue(QStringLiteral("select pg_advisory_unlock_shared(?, hashtext(current_schema())) where exists "
                                  "(select 1 from pg_catalog.pg_locks where locktype='advisory' and objsubid=2 and "
                                  "classid=? and objid::bigint=(hashtext(current_schema())::bigint & 4294967295) and "
                                  "pid=pg_backend_pid() and mode='ShareLock')"),
                   {kInUseSpace, kInUseSpace});
}

bool otherDesksOpen(SqlConnection &db)
{
    // A two-number key is listed as classid (the first) and objid (the second, unsigned).
    return db.lookupValue(QStringLiteral("select count(*) from pg_catalog.pg_locks where locktype='advisory' and "
                                         "objsubid=2 and classid=? and objid::bigint=(hashtext(current_schema())::bigint & "
                                         "4294967295) and database=(select oid from pg_catalog.pg_database where "
                                         "datname=current_database()) and pid<>pg_backend_pid()"),
                          {kInUseSpace})
               .toInt() > 0;
}

namespace {
constexpr int kVoucherSpace = 7306;
constexpr int kPrepareSpace = 7307;
// The key of a voucher's mark: of the set's schema, the date and the serial.
const QString kVoucherKey = QStringLiteral("hashtext(current_schema()||'|'||?||'|'||?)");
} // namespace

void prepareSet(SqlConnection &db)
{
    // Desks opening the set at the same moment would race on the server's catalog ("duplicate
    // key … pg_type_typname_nsp_index"): the creation takes the set's lock for its transaction.
    db.execSql(QStringLiteral("do $$ begin perform pg_advisory_xact_lock(%1, hashtext(current_schema())); "
                              "create table if not exists zw_pzsd (k_key integer, a_name text, k_pid integer); end $$")
                   .arg(kPrepareSpace));
}

QString voucherMarkedElsewhere(SqlConnection &db, const QString &date, int serial)
{
    return db.lookupValue(QStringLiteral("select s.a_name from zw_pzsd s join pg_catalog.pg_locks l on l.pid=s.k_pid and "
                                         "l.locktype='advisory' and l.objsubid=2 and l.granted and l.classid=? and "
                                         "l.objid::bigint=(s.k_key::bigint & 4294967295) and l.database=(select oid from "
                                         "pg_catalog.pg_database where datname=current_database()) where s.k_key=") +
                              kVoucherKey + QStringLiteral(" and s.k_pid<>pg_backend_pid() limit 1"),
                          {kVoucherSpace, date, QString::number(serial)});
}

void releaseVoucherMark(SqlConnection &db)
{
    db.lookupValue(QStringLiteral("select count(pg_advisory_unlock(?, k_key)) from zw_pzsd where k_pid=pg_backend_pid()"),
                   {kVoucherSpace});
    db.execSql(QStringLiteral("delete from zw_pzsd where k_pid=pg_backend_pid()"), {});
}

QString markVoucher(SqlConnection &db, const QString &operatorName, const QString &date, int serial)
{
    releaseVoucherMark(db);
    const QString other = voucherMarkedElsewhere(db, date, serial);
    if (!other.isEmpty())
        return other;
    const bool taken = db.lookupValue(QStringLiteral("select pg_try_advisory_lock(?, ") + kVoucherKey + QLatin1Char(')'),
                                      {kVoucherSpace, date, QString::number(serial)}) == QLatin1String("1");
    if (!taken) {
        // Marked at this moment by a desk whose row is not written yet.
        const QString holder = voucherMarkedElsewhere(db, date, serial);
        return holder.isEmpty() ? QStringLiteral("其他操作员") : holder;
    }
    db.execSql(QStringLiteral("insert into zw_pzsd (k_key,a_name,k_pid) values (") + kVoucherKey +
                   QStringLiteral(",?,pg_backend_pid())"),
               {date, QString::number(serial), operatorName});
    return QString();
}

} // namespace server

ServerSession::ServerSession(pg_conn *connection, QString serverName)
    : m_conn(connection), m_serverName(std::move(serverName))
{
}

void ServerSession::fail(const pg_result *result, const QString &sql)
{
    // The server's own sentence, without its "ERROR:" and context lines.
    const char *primary = result ? PQresultErrorField(const_cast<PGresult *>(result), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    QString why = QString::fromUtf8(primary                          ? primary
                                    : result                         ? PQresultErrorMessage(const_cast<PGresult *>(result))
                                                                     : PQerrorMessage(m_conn))
                      .trimmed();
    if (PQstatus(m_conn) == CONNECTION_BAD) {
        m_kept.clear();
        throw DbError(QStringLiteral("与数据库服务器 %1 的连接已断开：%2\n未完成的操作没有写入任何内容。")
                          .arg(m_serverName, why));
    }
    throw DbError::statementFailed(why, sql);
}

server::Result ServerSession::run(const QString &sql, const QVariantList &params, bool keep)
{
    const int count = int(params.size());
    std::vector<QByteArray> texts(static_cast<size_t>(count));
    std::vector<const char *> values(static_cast<size_t>(count), nullptr);
    std::vector<int> lengths(size_t(count), 0);
    std::vector<int> formats(size_t(count), 0);
    // 64-bit values (amounts) are typed as such: the server would otherwise take a value
    // beside a small literal ("case … then 0 else ? end") for a 32-bit one. Other values
    // take the type their place in the statement gives them.
    std::vector<Oid> types(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        const QVariant &v = params.at(i);
        const int type = v.metaType().id();
        if (!v.isValid() || v.isNull() ||
            (type == QMetaType::QString && static_cast<const QString *>(v.constData())->isNull()) ||
            (type == QMetaType::QByteArray && static_cast<const QByteArray *>(v.constData())->isNull()))
            continue;
        QByteArray &text = texts[size_t(i)];
        if (type == QMetaType::LongLong)
            types[size_t(i)] = server::kInt8;
        switch (type) {
        case QMetaType::Bool:
            text = v.toBool() ? "1" : "0";
            break;
        case QMetaType::Double:
            text = QByteArray::number(v.toDouble(), 'g', 17);
            break;
        case QMetaType::QByteArray:
            text = v.toByteArray();
            formats[size_t(i)] = 1;
            break;
        default:
            text = v.toString().toUtf8();
        }
        values[size_t(i)] = text.constData();
        lengths[size_t(i)] = int(text.size());
    }
    PGresult *result = nullptr;
    if (keep) {
        auto it = m_kept.constFind(sql);
        if (it == m_kept.cend()) {
            if (m_kept.size() >= 256) {
                // Dropped from the server too, so a long session does not pile them up.
                for (const QByteArray &name : std::as_const(m_kept))
                    PQclear(PQexec(m_conn, ("DEALLOCATE " + name).constData()));
                m_kept.clear();
            }
            const QByteArray name = "qv_s" + QByteArray::number(++m_nextName);
            PGresult *prepared = PQprepare(m_conn, name.constData(), server::translate(sql, true).toUtf8().constData(),
                                           count, types.data());
            if (PQresultStatus(prepared) != PGRES_COMMAND_OK) {
                server::Result failure(prepared);
                fail(prepared, sql);
            }
            PQclear(prepared);
            it = m_kept.insert(sql, name);
        }
        result = PQexecPrepared(m_conn, it.value().constData(), count, values.data(), lengths.data(), formats.data(),
                                0);
    } else {
        result = PQexecParams(m_conn, server::translate(sql, true).toUtf8().constData(), count, types.data(), values.data(),
                              lengths.data(), formats.data(), 0);
    }
    server::Result owned(result);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result, sql);
    return owned;
}

void ServerSession::runPlain(const QString &sql)
{
    server::Result result(PQexec(m_conn, sql.toUtf8().constData()));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result.get(), sql);
}

int ServerSession::changedRows(const pg_result *result)
{
    return std::atoi(PQcmdTuples(const_cast<PGresult *>(result)));
}

} // namespace qv
