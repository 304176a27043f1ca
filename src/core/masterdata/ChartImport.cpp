/*
 * Replaces one year's chart of accounts with the rows of an imported sheet, all inside one
 * transaction. importChart first checks the operator's right, the sheet's columns and the year. It
 * then reads which accounts the year's books use and deletes the year's chart and the previous
 * import log. Each non-blank row is validated, parents are decided level by level, and the whole
 * import is refused if any used account would vanish. Accepted rows are inserted and every row is
 * logged to zw_importdata and reported through `progress`. Finally parent codes, full names,
 * opening ledgers and the change log are updated before the commit.
 */
#include "masterdata/ChartImport.h"

#include "books/Openings.h"
#include "changelog/ChangeLog.h"
#include "common/ImportTable.h"
#include "common/Money.h"
#include "common/Pinyin.h"
#include "common/TextRules.h"
#include "common/TextSanitizer.h"
#include "db/Codes.h"
#include "db/DbError.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "masterdata/AccountTree.h"
#include "session/Rights.h"

#include <QDate>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace qv::chartimport {

namespace {

using importcells::cellMoney;
using importcells::cellText;

// The order matters: kTextColumns, then k_zhzl, then kMoneyColumns, then year and mnemonic is
// exactly the column order of the insert below. The value list built for each row therefore lines
// up with its placeholders.
const QStringList kTextColumns{"k_kmdh", "k_km", "k_kmlx", "k_jdfx", "k_bm", "k_mjf", "k_gbf", "k_mx",
                               "k_zzdh", "k_mxzdh", "k_jzlx", "k_tdxq", "k_bb", "k_rb", "k_yb"};
const QStringList kMoneyColumns{"k_hl", "k_wbjh", "k_jh", "k_wbjf", "k_jf", "k_wbdf", "k_df", "k_wbye", "k_ye"};

// A cell as text: numbers without exponent or trailing zeros (a code 1001 typed as a number).
// A whole number in a cell, or nothing.
std::optional<int> cellInt(const QVariant &cell)
{
    // Any text that toInt rejects gives nullopt, so callers can tell a missing or non-whole number
    // from zero. Examples are a decimal such as 1.5, letters, or an empty cell.
    const QString text = cellText(cell);
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool isDigits(const QString &text)
{
    // An empty string does not count as digits here, so an empty code or year is refused.
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

QString formatMessage(const CodeLevels &levels)
{
    QStringList lengths;
    // Lists the segment length of each of the six levels. For example, segments 4,2,2,2,2,2 read
    // 4-2-2-2-2-2.
    for (int level = 1; level <= 6; ++level)
        lengths << QString::number(levels.segment(level));
    return QStringLiteral("科目代码格式错误，正确的格式为：") + lengths.join(QLatin1Char('-'));
}

// Accounts named in a refusal; the count says how many more there are.
constexpr qsizetype kNamedAccounts = 20;

// The accounts the year's books use, each with what uses it: vouchers of the year (as line or
// counter account), a non-zero opening balance, ledger rows beyond a zero balance brought forward.
QMap<QString, QStringList> usedAccounts(SqlConnection &db, const QString &year)
{
    QMap<QString, QStringList> used;
    const QString from = year + QStringLiteral("-01-01"), to = year + QStringLiteral("-12-31");
    struct Source {
        QString what;
        QString sql;
        QVariantList params;
    };
    // Each source is one query returning account codes, and `union` removes repeats within a
    // source. Opening-flag ledger rows count only with a non-zero balance, so a zero balance
    // brought forward does not pin an account.
    const Source sources[] = {
        {QStringLiteral("凭证"),
         QStringLiteral("select k_kmdh from zw_pz where k_rq >= ? and k_rq <= ? union select k_dfkm from zw_pz "
                        "where k_rq >= ? and k_rq <= ? and k_dfkm<>''"),
         {from, to, from, to}},
        {QStringLiteral("年初余额"),
         QStringLiteral("select k_kmdh from zw_kmzh where k_nian=? and (k_ye<>0 or k_wbye<>0)"), {year}},
        {QStringLiteral("帐簿"),
         QStringLiteral("select k_kmdh from zw_mxz where k_nian=? and (k_flag<>%1 or k_ye<>0 or k_wbye<>0) union "
                        "select k_kmdh from zw_zz where k_nian=? and (k_flag<>%1 or k_ye<>0)")
             .arg(sql::kOpening),
         {year, year}},
    };
    // Each label is kept once per code, so a code that both vouchers and ledgers use maps to both
    // labels.
    for (const Source &source : sources) {
        QSqlQuery q = db.openSelect(source.sql, source.params);
        while (q.next()) {
            QStringList &whats = used[q.value(0).toString()];
            if (!whats.contains(source.what))
                whats << source.what;
        }
    }
    // Drops the entry that an empty code would create.
    used.remove(QString());
    return used;
}

bool isBlankRow(const QVariantList &row)
{
    // A row is blank only if every cell reads as empty text. Such rows are neither logged nor
    // counted in the totals.
    for (const QVariant &cell : row)
        if (!cellText(cell).isEmpty())
            return false;
    return true;
}

} // namespace

QStringList columns()
{
    // The names are looked up in the sheet's header by ImportTable::column, so the sheet must
    // carry all of them but may order them freely.
    return {"k_kmdh", "k_km", "k_kmlx", "k_jdfx", "k_bm", "k_mjf", "k_gbf", "k_mx", "k_zzdh",
            "k_mxzdh", "k_zhzl", "k_jzlx", "k_tdxq", "k_bb", "k_hl", "k_wbjh", "k_jh", "k_wbjf",
            "k_jf", "k_wbdf", "k_df", "k_wbye", "k_ye", "k_rb", "k_yb"};
}

QString Result::summary() const
{
    return QStringLiteral("共计：%1条信息，成功：%2条，失败：%3条。").arg(total).arg(imported).arg(refused);
}

QStringList offeredYears()
{
    QStringList years;
    // Both ends are included, so the list always ends with the current calendar year.
    for (int y = 2010; y <= QDate::currentDate().year(); ++y)
        years << QString::number(y);
    return years;
}

Result importChart(SqlConnection &db, const CodeLevels &levels, const QString &year, const ImportTable &sheet,
                   const QString &operatorName, const std::function<void(const LogRow &)> &progress)
{
    Result result;
    // The right is checked before the sheet is looked at.
    result.outcome = rights::requireWhenNamed(db, operatorName, Function::Accounts);
    if (!result.outcome.ok)
        return result;
    QStringList missing;
    QHash<QString, int> at;
    // Every required column is checked so that the refusal names all missing ones at once. The -1
    // indices stored for them are never used, because the function returns first.
    for (const QString &name : columns()) {
        const int index = sheet.column(name);
        if (index < 0)
            missing << name;
        at.insert(name, index);
    }
    if (!missing.isEmpty()) {
        result.outcome = Outcome::refuse(QStringLiteral("导入文件缺少以下列：%1\n请使用软件提供的Excel模板。原有科目没有改动。")
                                             .arg(missing.join(QStringLiteral("、"))));
        return result;
    }
    if (year.size() != 4 || !isDigits(year)) {
        result.outcome = Outcome::refuse(QStringLiteral("导入年度“%1”无效。").arg(year));
        return result;
    }

    // Every return after this guard and before the commit leaves without committing, which is what
    // the refusal for dropped accounts relies on.
    Transaction tx(db, Transaction::Immediate);
    // The accounts the year's books use, read before the old chart goes: the new chart must
    // keep every one of them, or vouchers, opening balances and ledger rows would point nowhere.
    const QMap<QString, QStringList> used = usedAccounts(db, year);
    // Both deletes happen before any row is inserted, so the new rows never meet the old chart's
    // codes of the year. zw_importdata ends up holding only this run's log.
    db.execSql(QStringLiteral("delete from zw_importdata"));
    db.execSql(QStringLiteral("delete from zw_kmzh where k_nian=?"), {year});

    struct Taken {
        LogRow log;
        QString code;
        QVariantList values;
    };
    QList<Taken> rows;
    QSet<QString> seen;
    for (const QVariantList &row : sheet.rows) {
        if (isBlankRow(row))
            continue;
        auto cell = [&](const QString &name) { return row.value(at.value(name)); };
        const QString code = cellText(cell("k_kmdh"));
        const QString name = cellText(cell("k_km"));
        LogRow log{code + QLatin1Char('-') + name, QStringLiteral("科目信息顺利导入"), true};
        // Keeps the first refusal's message, and a later check replaces it only when `overwrite`
        // is set. Example: class 0 and side 3 end with the side message, since side > 2
        // overwrites. Class 0 followed by an empty name keeps the class message.
        auto refuse = [&](const QString &status, bool overwrite) {
            if (log.imported || overwrite)
                log.status = status;
            log.imported = false;
        };

        // `seen` holds only codes of accepted rows. A repeat of a refused row is judged on its
        // own, while any repeat of an accepted row is refused.
        if (seen.contains(code))
            refuse(QStringLiteral("该科目已存在"), true);
        const std::optional<int> accountClass = cellInt(cell("k_kmlx"));
        if (!accountClass)
            refuse(QStringLiteral("科目类型不存在(应是1-5中的一个)"), false);
        else if (*accountClass > 5)
            refuse(QStringLiteral("科目类型不存在(应是1-5中的一个)"), true);
        else if (*accountClass < 1)
            refuse(QStringLiteral("科目类型不存在(应是1-5中的一个)"), false);
        const std::optional<int> side = cellInt(cell("k_jdfx"));
        if (!side)
            refuse(QStringLiteral("余额方向不正确(应是1或2)"), false);
        else if (*side > 2)
            refuse(QStringLiteral("余额方向不正确(应是1或2)"), true);
        else if (*side < 1)
            refuse(QStringLiteral("余额方向不正确(应是1或2)"), false);
        // Beyond the checks above: code and name obey the rules of an account added by hand,
        // and numbers must be numbers.
        if (!isDigits(code))
            refuse(code.isEmpty() ? QStringLiteral("科目代号为空") : QStringLiteral("科目代号只能由数字组成"), false);
        else if (code.size() > textrules::kAccountCodeLength || levels.levelOf(code) == 0)
            refuse(formatMessage(levels), false);
        if (name.isEmpty())
            refuse(QStringLiteral("科目名称必须填写"), false);
        else if (const Outcome nameCheck = textrules::checkText(name, QStringLiteral("科目名称"),
                                                                textrules::kAccountNameLength);
                 !nameCheck)
            refuse(nameCheck.message, false);
        // An empty k_zhzl is allowed and is stored below as a null integer; any other value must
        // parse as a whole number.
        const QString kind = cellText(cell("k_zhzl"));
        if (!kind.isEmpty() && !cellInt(cell("k_zhzl")))
            refuse(QStringLiteral("帐户类型不是数字"), false);
        QList<qint64> amounts;
        for (const QString &column : kMoneyColumns) {
            const std::optional<Money> m = cellMoney(cell(column));
            // A bad amount is recorded as 0 only to keep the list aligned with kMoneyColumns. The
            // row is refused, so this zero is never inserted.
            if (!m) {
                refuse(QStringLiteral("金额格式不正确(%1)").arg(column), false);
                amounts << 0;
            } else {
                amounts << m->units();
            }
        }

        Taken taken{log, code, {}};
        // Values are built only for rows that passed every check. Refused rows keep an empty list
        // and are only logged.
        if (log.imported) {
            seen.insert(code);
            for (const QString &column : kTextColumns)
                taken.values << (column == QLatin1String("k_kmdh") ? code : cellText(cell(column)));
            taken.values << (kind.isEmpty() ? QVariant(QMetaType::fromType<int>()) : QVariant(*cellInt(cell("k_zhzl"))));
            for (qint64 units : amounts)
                taken.values << units;
            // The mnemonic is the pinyin initials of the sanitized name, while k_km is stored as
            // read from the cell.
            taken.values << year << pinyinInitials(sanitizeText(name));
        }
        rows << taken;
    }

    // Accounts are built level by level: a row whose parent is not taken is refused, and so,
    // in turn, are the rows under it. Shorter codes are decided first.
    QList<qsizetype> byLength;
    for (qsizetype i = 0; i < rows.size(); ++i)
        byLength << i;
    // stable_sort keeps sheet order among codes of equal length, and shorter codes, the parents,
    // are decided first. Example: if 1002 is refused, 100201 is refused for lacking a parent, and
    // then 10020101 for the same reason.
    std::stable_sort(byLength.begin(), byLength.end(),
                     [&rows](qsizetype a, qsizetype b) { return rows.at(a).code.size() < rows.at(b).code.size(); });
    // Holds codes whose parent chain was accepted. It decides the parent test here and, below,
    // which used accounts survive.
    QSet<QString> taken;
    for (qsizetype i : byLength) {
        Taken &t = rows[i];
        if (!t.log.imported)
            continue;
        const QString parent = levels.parentOf(t.code);
        if (!parent.isEmpty() && !taken.contains(parent)) {
            t.log.imported = false;
            t.log.status = QStringLiteral("没有上级科目，会计科目必须逐级建立");
            continue;
        }
        taken.insert(t.code);
    }

    QStringList dropped;
    for (auto it = used.cbegin(); it != used.cend(); ++it)
        if (!taken.contains(it.key()))
            dropped << QStringLiteral("%1（%2）").arg(it.key(), it.value().join(QStringLiteral("、")));
    if (!dropped.isEmpty()) {
        // The guard puts the old chart back.
        const qsizetype shown = std::min<qsizetype>(dropped.size(), kNamedAccounts);
        QString names = QStringList(dropped.mid(0, shown)).join(QStringLiteral("、"));
        if (dropped.size() > shown)
            names += QStringLiteral("等%1个科目").arg(dropped.size());
        result.outcome = Outcome::refuse(
            QStringLiteral("导入的科目中没有%1年已经使用的科目：%2。\n请在导入文件中保留这些科目。原有科目没有改动。")
                .arg(year, names));
        return result;
    }

    QStringList imported;
    // Rows are written and logged in sheet order, not in the length order used for the parent
    // checks. total counts every non-blank row.
    for (const Taken &t : rows) {
        ++result.total;
        if (t.log.imported) {
            db.execSql(QStringLiteral("insert into zw_kmzh (k_kmdh,k_km,k_kmlx,k_jdfx,k_bm,k_mjf,k_gbf,k_mx,k_zzdh,"
                                      "k_mxzdh,k_jzlx,k_tdxq,k_bb,k_rb,k_yb,k_zhzl,k_hl,k_wbjh,k_jh,k_wbjf,k_jf,"
                                      "k_wbdf,k_df,k_wbye,k_ye,k_nian,k_jm,k_pkmdh) values "
                                      "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'')"),
                       t.values);
            imported << t.code;
            ++result.imported;
        } else {
            ++result.refused;
        }
        // id_image is 2 for an accepted row and 3 for a refused one.
        db.execSql(QStringLiteral("insert into zw_importdata (id_exceldata,id_status,id_sele,id_image) "
                                  "values (?,?,1,?)"),
                   {t.log.data, t.log.status, t.log.imported ? 2 : 3});
        result.log << t.log;
        if (progress)
            progress(t.log);
    }
    // The insert leaves k_pkmdh empty. Level-1 codes keep it empty, and only deeper codes get
    // their parent written here.
    for (const QString &code : imported)
        if (code.size() > levels.boundary(1))
            accounttree::updateParentCode(db, levels, code);
    // Full names need every row of the year in place, so they are rebuilt once after all inserts
    // rather than row by row.
    accounttree::syncFullNames(db, levels, year);
    openings::followChart(db, levels, year);
    changelog::record(db, operatorName, changelog::Kind::ChartImported, QStringLiteral("%1年科目").arg(year),
                      QStringLiteral("原有科目换为导入的科目；") + result.summary());
    tx.commit();
    result.outcome = Outcome::success(result.summary());
    return result;
}

} // namespace qv::chartimport
