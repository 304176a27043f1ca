#pragma once

#include <QString>
#include <stdexcept>

namespace qv {

// An error of the database engine (or a file that is not one of our databases), carrying
// the message to show in the "系统提示" box. Thrown by the data layer; windows and the CLI
// catch it at the top of an operation, after the transaction guard has rolled back.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

    // A statement the engine refused or failed: why, and the statement's start.
    static DbError statementFailed(const QString &why, const QString &sql)
    {
        return DbError(QStringLiteral("数据库操作失败：%1\n（%2）").arg(why, sql.simplified().left(200)));
    }

private:
    QString m_message;
};

} // namespace qv
