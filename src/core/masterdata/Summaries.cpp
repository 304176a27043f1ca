/*
 * Keeps the common summaries of zw_cyzy: lists them, finds one by id, and adds, updates and
 * deletes them. No rights check guards these changes. add and modify trim and sanitise code and
 * text, then validate them before writing. remove deletes with no check at all.
 */
#include "masterdata/Summaries.h"

#include "common/TextRules.h"
#include "common/TextSanitizer.h"
#include "db/SqlConnection.h"

namespace qv {

QList<Summary> Summaries::list() const
{
    QList<Summary> out;
    QSqlQuery q = m_db.openSelect(QStringLiteral("select id,k_dh,k_mc from zw_cyzy order by id"));
    while (q.next())
        out << Summary{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
    return out;
}

RowTable Summaries::listTable() const
{
    static const RowLayout<Summary> layout = {
        {{QStringLiteral("id"), QString(), ColumnKind::Integer}, [](const Summary &s) { return QVariant(s.id); }},
        {{QStringLiteral("k_dh"), QStringLiteral("代号")}, [](const Summary &s) { return QVariant(s.code); }},
        {{QStringLiteral("k_mc"), QStringLiteral("名称")}, [](const Summary &s) { return QVariant(s.text); }},
    };
    return makeRowTable(layout, list());
}

std::optional<Summary> Summaries::findById(qint64 id) const
{
    QSqlQuery q = m_db.openSelect(QStringLiteral("select id,k_dh,k_mc from zw_cyzy where id=?"), {id});
    if (!q.next())
        return std::nullopt;
    return Summary{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
}

Outcome Summaries::check(const QString &code, const QString &text, qint64 ownId) const
{
    if (code.isEmpty())
        return Outcome::refuse(QStringLiteral("常用摘要代号必须填写！"));
    if (text.isEmpty())
        return Outcome::refuse(QStringLiteral("常用摘要名称必须填写！"));
    // ownId excludes the edited row from the duplicate test; add passes -1, so every stored row
    // counts.
    if (m_db.lookupVariant(QStringLiteral("select 1 from zw_cyzy where k_dh=? and id<>? limit 1"), {code, ownId})
            .isValid())
        return Outcome::refuse(QStringLiteral("常用摘要代号不能重复！"));
    // Runs after the duplicate test, so an overlong duplicate gets the duplicate message. The
    // limit is put into the message text, giving 5 here.
    if (code.size() > kMaxCodeLength)
        return Outcome::refuse(QStringLiteral("常用摘要代号不能超过%1个字符！").arg(kMaxCodeLength));
    // The text's rules and refusal message come from textrules, with the field caption and
    // kMaxTextLength of 16.
    const Outcome textCheck = textrules::checkText(text, QStringLiteral("常用摘要名称"), kMaxTextLength);
    if (!textCheck)
        return textCheck;
    return Outcome::success();
}

Outcome Summaries::add(const Summary &input)
{
    // Sanitising follows trimming, and check sees the result, so the tests match the stored
    // values.
    const QString code = sanitizeText(input.code.trimmed());
    const QString text = sanitizeText(input.text.trimmed());
    const Outcome checked = check(code, text, -1);
    if (!checked)
        return checked;
    m_db.execSql(QStringLiteral("insert into zw_cyzy (k_dh,k_mc) values (?,?)"), {code, text});
    return Outcome::success();
}

Outcome Summaries::modify(qint64 id, const Summary &input)
{
    const QString code = sanitizeText(input.code.trimmed());
    const QString text = sanitizeText(input.text.trimmed());
    const Outcome checked = check(code, text, id);
    if (!checked)
        return checked;
    m_db.execSql(QStringLiteral("update zw_cyzy set k_dh=?,k_mc=? where id=?"), {code, text, id});
    return Outcome::success();
}

Outcome Summaries::remove(qint64 id)
{
    // No row with the id is not an error: the statement changes nothing and success is still
    // returned.
    m_db.execSql(QStringLiteral("delete from zw_cyzy where id=?"), {id});
    return Outcome::success();
}

} // namespace qv
