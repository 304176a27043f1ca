#pragma once

#include <QString>

namespace qv {

// Where a set of books on a database server lives: the server's connection URL
// ("postgresql://user@host:port/dbname", optionally with libpq's query parameters such as
// host=SOCKETFOLDER&port=P or sslmode=…) and the set's own schema "zt_<number>". A URL never
// carries a password: libpq finds it in the user's password file or service file.
struct ServerLocation {
    QString url;
    QString schema;

    bool isEmpty() const { return url.isEmpty(); }
    // "URL#schema", as the catalog and the command line write it.
    QString text() const { return schema.isEmpty() ? url : url + QLatin1Char('#') + schema; }
    // The server as shown to a user: host (or socket folder), port and database, no role.
    QString displayName() const;
};

namespace serverlocation {

// True when the text names a server ("postgresql://" or "postgres://").
bool isServerUrl(const QString &text);
// The reason the URL cannot be used, or empty when it can: not a PostgreSQL URL, or one that
// carries a password (a password goes in the password file, never in a URL or the catalog).
QString urlProblem(const QString &url);
// True for a schema name of a set: "zt_" and digits, nothing else.
bool isSetSchema(const QString &schema);
// Splits "URL#schema"; an empty schema when there is no '#'. Throws DbError when the URL or
// the schema is not acceptable.
ServerLocation parse(const QString &text);

} // namespace serverlocation
} // namespace qv
