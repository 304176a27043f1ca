#include "masterdata/ChartImport.h"

#include "books/Openings.h"
#include "changelog/ChangeLog.h"
#include "common/ImportTable.h"
#include "common/Money.h"
#include "common/Pinyin.h"
#include "common/TextSanitizer.h"
#include "db/DbError.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "masterdata/AccountTree.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace qv::chartimport {

namespace {

using importcells::cellMoney;
using importcells::cellText;

const QStringList kTextColumns{"k_kmdh", "k_km", "k_kmlx", "k_jdfx", "k_bm", "k_mjf", "k_gbf", "k_mx",
                               "k_zzdh", "k_mxzdh", "k_jzlx", "k_tdxq", "k_bb", "k_rb", "k_yb"};
const QStringList kMoneyColumns{"k_hl", "k_wbjh", "k_jh", "k_wbjf", "k_jf", "k_wbdf", "k_df", "k_wbye", "k_ye"};

// A cell as text: numbers without exponent or trailing zeros (a code 1001 typed as a number).
// A whole number in a cell, or nothing.
std::optional<int> cellInt(const QVariant &cell)
{
    const QString text = cellText(cell);
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool isDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

bool isBlankRow(const QVariantList &row)
{
    for (const QVariant &cell : row)
        if (!cellText(cell).isEmpty())
            return false;
    return true;
}

} // namespace

QStringList columns()
{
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
    for (int y = 2010; y <= QDate::currentDate().year(); ++y)
        years << QString::number(y);
    return years;
}

Result importChart(SqlConnection &db, const CodeLevels &levels, const QString &year, const ImportTable &sheet,
                   const QString &operatorName, const std::function<void(const LogRow &)> &progress)
{
    Result result;
    QStringList missing;
    QHash<QString, int> at;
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

    Transaction tx(db, Transaction::Immediate);
    db.execSql(QStringLiteral("delete from zw_importdata"));
    db.execSql(QStringLiteral("delete from zw_kmzh where k_nian=?"), {year});
    QSet<QString> seen;
    QStringList imported;
    for (const QVariantList &row : sheet.rows) {
        if (isBlankRow(row))
            continue;
        auto cell = [&](const QString &name) { return row.value(at.value(name)); };
        const QString code = cellText(cell("k_kmdh"));
        const QString name = cellText(cell("k_km"));
        LogRow log{code + QLatin1Char('-') + name, QStringLiteral("科目信息顺利导入"), true};
        auto refuse = [&](const QString &status, bool overwrite) {
            if (log.imported || overwrite)
                log.status = status;
            log.imported = false;
        };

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
        // Beyond the checks above: a code must be digits, and numbers must be numbers.
        if (!isDigits(code))
            refuse(code.isEmpty() ? QStringLiteral("科目代号为空") : QStringLiteral("科目代号只能由数字组成"), false);
        const QString kind = cellText(cell("k_zhzl"));
        if (!kind.isEmpty() && !cellInt(cell("k_zhzl")))
            refuse(QStringLiteral("帐户类型不是数字"), false);
        QList<qint64> amounts;
        for (const QString &column : kMoneyColumns) {
            const std::optional<Money> m = cellMoney(cell(column));
            if (!m) {
                refuse(QStringLiteral("金额格式不正确(%1)").arg(column), false);
                amounts << 0;
            } else {
                amounts << m->units();
            }
        }

        ++result.total;
        if (log.imported) {
            seen.insert(code);
            QVariantList values;
            for (const QString &column : kTextColumns)
                values << (column == QLatin1String("k_kmdh") ? code : cellText(cell(column)));
            values << (kind.isEmpty() ? QVariant(QMetaType::fromType<int>()) : QVariant(*cellInt(cell("k_zhzl"))));
            for (qint64 units : amounts)
                values << units;
            values << year << pinyinInitials(sanitizeText(name));
            db.execSql(QStringLiteral("insert into zw_kmzh (k_kmdh,k_km,k_kmlx,k_jdfx,k_bm,k_mjf,k_gbf,k_mx,k_zzdh,"
                                      "k_mxzdh,k_jzlx,k_tdxq,k_bb,k_rb,k_yb,k_zhzl,k_hl,k_wbjh,k_jh,k_wbjf,k_jf,"
                                      "k_wbdf,k_df,k_wbye,k_ye,k_nian,k_jm,k_pkmdh) values "
                                      "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'')"),
                       values);
            imported << code;
            ++result.imported;
        } else {
            ++result.refused;
        }
        db.execSql(QStringLiteral("insert into zw_importdata (id_exceldata,id_status,id_sele,id_image) "
                                  "values (?,?,1,?)"),
                   {log.data, log.status, log.imported ? 2 : 3});
        result.log << log;
        if (progress)
            progress(log);
    }
    for (const QString &code : imported)
        if (code.size() > levels.boundary(1))
            accounttree::updateParentCode(db, levels, code);
    accounttree::syncFullNames(db, levels, year);
    openings::followChart(db, levels, year);
    changelog::record(db, operatorName, changelog::Kind::ChartImported, QStringLiteral("%1年科目").arg(year),
                      QStringLiteral("原有科目换为导入的科目；") + result.summary());
    tx.commit();
    result.outcome = Outcome::success(result.summary());
    return result;
}

} // namespace qv::chartimport
