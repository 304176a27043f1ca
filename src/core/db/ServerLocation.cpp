#include "db/ServerLocation.h"

#include "db/DbError.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace qv {

namespace serverlocation {

bool isServerUrl(const QString &text)
{
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString urlProblem(const QString &url)
{
    if (!isServerUrl(url))
        return QStringLiteral("服务器地址“%1”无效：应以 postgresql:// 开头。").arg(url);
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return QStringLiteral("服务器地址“%1”无效：%2").arg(url, parsed.errorString());
    // A password in the user info or in a "password" query item (any letter case) makes the
    // address refused.
    bool password = !parsed.password().isEmpty();
    const QUrlQuery query(parsed);
    for (const auto &item : query.queryItems())
        if (item.first.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            password = true;
    if (password)
        return QStringLiteral("服务器地址中不能写密码。请把密码写在 PostgreSQL 的密码文件（~/.pgpass，"
                              "或 PGPASSFILE 指定的文件）中，地址只写用户名、服务器、端口和数据库。");
    return QString();
}

bool isSetSchema(const QString &schema)
{
    // Static, so the pattern is built once; "zt_100001" matches, while "zt_" and "zt_1a" do not.
    static const QRegularExpression pattern(QStringLiteral("^zt_[0-9]{1,18}$"));
    return pattern.match(schema).hasMatch();
}

ServerLocation parse(const QString &text)
{
    ServerLocation location;
    const qsizetype hash = text.lastIndexOf(QLatin1Char('#'));
    location.url = hash < 0 ? text : text.left(hash);
    location.schema = hash < 0 ? QString() : text.mid(hash + 1);
    const QString problem = urlProblem(location.url);
    if (!problem.isEmpty())
        throw DbError(problem);
    if (hash >= 0 && !isSetSchema(location.schema))
        throw DbError(QStringLiteral("帐套模式名“%1”无效：应为 zt_ 加数字，如 zt_100001。").arg(location.schema));
    return location;
}

} // namespace serverlocation

QString ServerLocation::displayName() const
{
    const QUrl parsed(url);
    const QUrlQuery query(parsed);
    QString host = parsed.host();
    // Host and port query items override the ones in the authority; "localhost" stands in when no
    // host is given at all.
    if (query.hasQueryItem(QStringLiteral("host")))
        host = query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    QString port = parsed.port() > 0 ? QString::number(parsed.port()) : QString();
    if (query.hasQueryItem(QStringLiteral("port")))
        port = query.queryItemValue(QStringLiteral("port"));
    QString database = parsed.path().mid(1);
    QString out = host;
    if (!port.isEmpty())
        out += QLatin1Char(':') + port;
    if (!database.isEmpty())
        out += QLatin1Char('/') + database;
    return out;
}

} // namespace qv
