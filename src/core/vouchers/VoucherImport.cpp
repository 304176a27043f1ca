#include "vouchers/VoucherImport.h"

#include "books/PostingRules.h"
#include "changelog/ChangeLog.h"
#include "common/ImportTable.h"
#include "common/Money.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "masterdata/AccountTree.h"
#include "vouchers/VoucherEntry.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <optional>

namespace qv::voucherimport {

namespace {

using importcells::cellMoney;
using importcells::cellProblem;
using importcells::cellText;

const QString kTaken = QStringLiteral("凭证信息顺利导入");
const QString kExists = QStringLiteral("该凭证信息已存在");
const QString kRepeated = QStringLiteral("该凭证在导入文件中重复出现");
const QString kInconsistent = QStringLiteral("同一凭证各行的凭证类型或会计号不一致");

// Copied unchanged into the column of the same name.
const QStringList kTextColumns{"k_zy", "k_bm", "k_tdbz", "k_xjllbdh", "k_zpl", "k_zph", "k_bb", "k_dfkm",
                               "k_pzbm", "k_fj", "k_cwfzr", "k_jz", "k_cn", "k_fh", "k_zz"};
const int kCounter = int(kTextColumns.indexOf(QStringLiteral("k_dfkm")));
const int kDepartmentFlag = int(kTextColumns.indexOf(QStringLiteral("k_bm")));
const int kReviewer = int(kTextColumns.indexOf(QStringLiteral("k_fh")));
// Rate and amounts, in the order of the insert below; an empty cell is 0.
const QStringList kMoneyColumns{"k_hl", "k_wbjf", "k_jf", "k_wbdf", "k_df"};
// Review and posting marks: read, never taken. An imported voucher is unreviewed and unposted,
// so it is reviewed here and reaches the ledgers by closing, like any other.
const QStringList kMarkColumns{"k_fhf", "k_gzfh", "k_b"};
const QString kMarksIgnored = QStringLiteral("表中的审核、登帐标志不导入，凭证为未审核、未登帐");
// Department amounts are not imported: a line flagged for them would have none.
const QString kDepartmentsIgnored = QStringLiteral("部门标志不导入，部门发生额不随凭证导入");

// A cell as text: numbers without exponent or trailing zeros (a code 1001 typed as a number).
bool isDigits(const QString &text, int maxLength)
{
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    for (QChar c : text)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

// A positive whole number of at most six digits, or nothing.
std::optional<int> positiveNumber(const QString &text)
{
    if (!isDigits(text, 6))
        return std::nullopt;
    const int value = text.toInt();
    if (value <= 0)
        return std::nullopt;
    return value;
}

QString twoDigits(const QString &text)
{
    return text.size() == 1 ? QLatin1Char('0') + text : text;
}

QString kindText(const QString &sheetKind)
{
    if (sheetKind == QLatin1String("3"))
        return QStringLiteral("收款凭证");
    if (sheetKind == QLatin1String("4"))
        return QStringLiteral("付款凭证");
    if (sheetKind == QLatin1String("5"))
        return QStringLiteral("转帐凭证");
    return QStringLiteral("未知类型凭证");
}

// One sheet row, read and checked on its own.
struct Line {
    int sheetIndex = 0;
    QString year, month, day; // as stored: "yyyy", "MM", "dd"
    QString date;             // "yyyy-MM-dd" when valid, else the three texts joined
    bool dateValid = false;
    QString sheetKind;        // 3, 4 or 5 in the sheet's coding
    QString kind;             // "1", "2", "3" when the sheet's code is known
    QString serialText;
    int serial = 0;
    QString kindNumberText;
    int kindNumber = 0;       // 0: not given in the sheet
    int lineNumber = 0;       // 0: not given in the sheet
    QString account;
    QList<Money> amounts;     // kMoneyColumns
    QStringList texts;        // kTextColumns, as stored
    QStringList notes;        // what was read and not taken, said in the log
    QString status = kTaken;
    bool good = true;

    void refuse(const QString &reason, bool overwrite = false)
    {
        if (good || overwrite)
            status = reason;
        good = false;
    }
    // The voucher's date and serial ("01" and 1 are the same serial).
    QString key() const { return date + QLatin1Char('#') + (serial > 0 ? QString::number(serial) : serialText); }
    Money debit() const { return amounts.at(2); }
    Money credit() const { return amounts.at(4); }
};

Line readLine(const QVariantList &row, const QHash<QString, int> &at, int sheetIndex)
{
    auto cell = [&](const QString &name) { return row.value(at.value(name)); };
    Line l;
    l.sheetIndex = sheetIndex;
    // A cell without a value is never read as an empty cell or as 0.
    for (const QString &column : columns())
        if (const std::optional<QString> problem = cellProblem(cell(column)))
            l.refuse(QStringLiteral("%1列是%2").arg(column, *problem));
    l.year = cellText(cell(QStringLiteral("k_nian")));
    l.month = twoDigits(cellText(cell(QStringLiteral("k_yue"))));
    l.day = twoDigits(cellText(cell(QStringLiteral("k_ri"))));
    l.date = l.year + QLatin1Char('-') + l.month + QLatin1Char('-') + l.day;
    l.sheetKind = cellText(cell(QStringLiteral("k_pzzl")));
    l.serialText = cellText(cell(QStringLiteral("k_lsh")));
    l.kindNumberText = cellText(cell(QStringLiteral("k_kjh")));
    l.account = cellText(cell(QStringLiteral("k_kmdh")));

    // Checked in the order a bookkeeper would fix them; the first reason is the one shown.
    l.dateValid = isDigits(l.year, 4) && l.year.size() == 4 && isDigits(l.month, 2) && isDigits(l.day, 2) &&
                  QDate::fromString(l.date, QStringLiteral("yyyy-MM-dd")).isValid();
    if (!l.dateValid)
        l.refuse(QStringLiteral("凭证日期不正确"));
    if (l.sheetKind == QLatin1String("3") || l.sheetKind == QLatin1String("4") || l.sheetKind == QLatin1String("5"))
        l.kind = QString::number(l.sheetKind.toInt() - 2);
    else
        l.refuse(QStringLiteral("凭证类型不正确(应是3、4或5)"));
    if (const std::optional<int> serial = positiveNumber(l.serialText))
        l.serial = *serial;
    else
        l.refuse(QStringLiteral("流水号不正确"));
    if (!l.kindNumberText.isEmpty()) {
        if (const std::optional<int> number = positiveNumber(l.kindNumberText))
            l.kindNumber = *number;
        else
            l.refuse(QStringLiteral("会计号不正确"));
    }
    const QString lineText = cellText(cell(QStringLiteral("k_hang")));
    if (!lineText.isEmpty()) {
        if (const std::optional<int> number = positiveNumber(lineText))
            l.lineNumber = *number;
        else
            l.refuse(QStringLiteral("行号不正确"));
    }
    if (l.account.isEmpty())
        l.refuse(QStringLiteral("科目代号为空"));
    for (const QString &column : kMoneyColumns) {
        const std::optional<Money> m = cellMoney(cell(column));
        if (!m)
            l.refuse(QStringLiteral("金额格式不正确(%1)").arg(column));
        l.amounts << m.value_or(Money());
    }
    // Line amounts as voucher entry takes them: yuan and fen, within a line's limit, on the
    // side the kind puts them.
    for (const QString &column : {QStringLiteral("k_jf"), QStringLiteral("k_df")}) {
        const Money m = l.amounts.at(kMoneyColumns.indexOf(column));
        if (m.units() % (Money::kScale / 100) != 0)
            l.refuse(QStringLiteral("金额最多两位小数(%1)").arg(column));
        else if (m.units() > VoucherEntry::kMaxLineAmountUnits || m.units() < -VoucherEntry::kMaxLineAmountUnits)
            l.refuse(QStringLiteral("金额超出范围，单笔金额不能超过%1(%2)")
                         .arg(VoucherEntry::maxLineAmount().toGrouped2(), column));
    }
    if (l.kind == QLatin1String("1") && !l.debit().isZero())
        l.refuse(QStringLiteral("收款凭证的金额应在贷方(k_df)"));
    else if (l.kind == QLatin1String("2") && !l.credit().isZero())
        l.refuse(QStringLiteral("付款凭证的金额应在借方(k_jf)"));
    else if (l.kind == QLatin1String("3") && !l.debit().isZero() && !l.credit().isZero())
        l.refuse(QStringLiteral("转帐凭证的一行不能同时有借方和贷方金额"));
    for (const QString &column : kTextColumns)
        l.texts << cellText(cell(column));
    bool marked = !l.texts.at(kReviewer).isEmpty();
    for (const QString &column : kMarkColumns)
        marked = marked || cellText(cell(column)) == QLatin1String("1");
    if (marked)
        l.notes << kMarksIgnored;
    l.texts[kReviewer].clear(); // the reviewer's name goes with the review
    if (l.texts.at(kDepartmentFlag) == QLatin1String("1")) {
        l.texts[kDepartmentFlag] = QStringLiteral("0");
        l.notes << kDepartmentsIgnored;
    }
    return l;
}

bool isBlankRow(const QVariantList &row)
{
    for (const QVariant &cell : row)
        if (!cellText(cell).isEmpty())
            return false;
    return true;
}

// The keys that stand in the sheet in more than one place: the same voucher entered twice.
QSet<QString> repeatedKeys(const QList<Line> &inSheetOrder)
{
    QSet<QString> seen;
    QSet<QString> repeated;
    QString previous;
    for (const Line &l : inSheetOrder) {
        const QString key = l.key();
        if (key != previous && seen.contains(key))
            repeated.insert(key);
        seen.insert(key);
        previous = key;
    }
    return repeated;
}

// Voucher-level checks of one voucher (rows [from, to) of the sorted lines).
void checkVoucher(SqlConnection &db, QList<Line> &lines, qsizetype from, qsizetype to, const QSet<QString> &repeated)
{
    const Line &first = lines.at(from);
    if (!first.dateValid || first.serial == 0)
        return; // each row already refused on its own
    auto refuseAll = [&](const QString &reason, bool overwrite) {
        for (qsizetype i = from; i < to; ++i)
            lines[i].refuse(reason, overwrite);
    };

    const bool exists =
        db.lookupVariant(QStringLiteral("select 1 from zw_pz where k_rq=? and k_lsh=? limit 1"), {first.date, first.serial})
            .isValid();
    if (exists) {
        refuseAll(kExists, true);
        return;
    }
    if (repeated.contains(first.key())) {
        refuseAll(kRepeated, false);
        return;
    }
    QSet<int> lineNumbers;
    QString kind;
    int kindNumber = -1;
    bool consistent = true;
    for (qsizetype i = from; i < to; ++i) {
        const Line &l = lines.at(i);
        if (l.lineNumber > 0 && lineNumbers.contains(l.lineNumber)) {
            refuseAll(kRepeated, false);
            return;
        }
        lineNumbers.insert(l.lineNumber);
        if (l.kind.isEmpty())
            continue;
        if (kind.isEmpty())
            kind = l.kind;
        if (kindNumber < 0)
            kindNumber = l.kindNumber;
        consistent = consistent && l.kind == kind && l.kindNumber == kindNumber;
    }
    if (!consistent) {
        refuseAll(kInconsistent, false);
        return;
    }

    // A transfer voucher must balance on what would be stored of it: a refused row leaves it.
    if (kind != QLatin1String("3"))
        return;
    MoneySum debit;
    MoneySum credit;
    for (qsizetype i = from; i < to; ++i) {
        if (!lines.at(i).good)
            continue;
        debit += lines.at(i).debit();
        credit += lines.at(i).credit();
    }
    if (!debit.ok() || !credit.ok()) {
        refuseAll(Money::outOfRangeMessage(), false);
        return;
    }
    const Money d = debit.value()->roundedToFen();
    const Money c = credit.value()->roundedToFen();
    if (d != c)
        refuseAll(QStringLiteral("借贷不平，该凭证未导入(借方%1，贷方%2)").arg(d.toFixed2(), c.toFixed2()), false);
}

} // namespace

QStringList columns()
{
    return {"k_nian", "k_yue", "k_ri",   "k_pzzl", "k_lsh", "k_kjh",  "k_hang", "k_kmdh", "k_zy",    "k_jf", "k_df",
            "k_hl",   "k_wbjf", "k_wbdf", "k_bm",   "k_tdbz", "k_xjllbdh", "k_zpl", "k_zph", "k_bb",  "k_dfkm",
            "k_pzbm", "k_fj",   "k_cwfzr", "k_jz",  "k_cn",   "k_fh",   "k_zz",   "k_fhf",  "k_gzfh",  "k_b"};
}

QString Result::summary() const
{
    return QStringLiteral("共计：%1条信息，成功：%2条，失败：%3条。").arg(total).arg(imported).arg(refused);
}

Result importVouchers(SqlConnection &db, const QString &operatorName, const CodeLevels &levels,
                      const ImportTable &sheet, const Progress &progress)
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
        result.outcome = Outcome::refuse(
            QStringLiteral("导入文件缺少以下列：%1\n请使用软件提供的Excel模板。没有导入任何凭证。")
                .arg(missing.join(QStringLiteral("、"))));
        return result;
    }

    QList<Line> lines;
    for (qsizetype i = 0; i < sheet.rows.size(); ++i)
        if (!isBlankRow(sheet.rows.at(i)))
            lines << readLine(sheet.rows.at(i), at, int(i));
    const QSet<QString> repeated = repeatedKeys(lines);
    // Taken by date, then serial; the rows of one voucher keep their order in the sheet.
    std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) {
        if (a.date != b.date)
            return a.date < b.date;
        return a.serial < b.serial;
    });

    Transaction tx(db, Transaction::Immediate);
    // The accounts of each year named in the sheet, with its level-1 cash and bank accounts.
    struct YearChart {
        QSet<QString> codes;
        QString cash, bank;
    };
    QHash<QString, YearChart> chart;
    QHash<QString, bool> closedMonths;
    for (Line &l : lines) {
        if (!l.dateValid)
            continue;
        const QString month = l.date.left(7);
        auto closed = closedMonths.find(month);
        if (closed == closedMonths.end())
            closed = closedMonths.insert(month, postingrules::monthClosed(db, month));
        if (*closed)
            l.refuse(postingrules::msgMonthClosed());
        auto found = chart.find(l.year);
        if (found == chart.end()) {
            YearChart c;
            QSqlQuery q = db.openSelect(QStringLiteral("select k_kmdh from zw_kmzh where k_nian=?"), {l.year});
            while (q.next())
                c.codes.insert(q.value(0).toString());
            c.cash = accounttree::firstCashCode(db, levels, l.year);
            c.bank = accounttree::firstBankCode(db, levels, l.year);
            found = chart.insert(l.year, c);
        }
        if (!l.account.isEmpty() && !found->codes.contains(l.account))
            l.refuse(QStringLiteral("该年度%1会计科目不存在").arg(l.year));
        // The cash or bank side of a receipt or payment voucher is its counter account: without
        // it in the chart the voucher would be booked on one side only.
        if (l.kind == QLatin1String("1") || l.kind == QLatin1String("2")) {
            const QString counter = l.texts.at(kCounter);
            if (!found->codes.contains(counter))
                l.refuse(QStringLiteral("该年度%1对方科目不存在").arg(l.year));
            else if ((found->cash.isEmpty() || !counter.startsWith(found->cash)) &&
                     (found->bank.isEmpty() || !counter.startsWith(found->bank)))
                l.refuse(QStringLiteral("%1的对方科目应是现金或银行科目")
                             .arg(l.kind == QLatin1String("1") ? QStringLiteral("收款凭证") : QStringLiteral("付款凭证")));
        }
    }
    for (qsizetype from = 0; from < lines.size();) {
        qsizetype to = from + 1;
        while (to < lines.size() && lines.at(to).key() == lines.at(from).key())
            ++to;
        checkVoucher(db, lines, from, to, repeated);
        from = to;
    }

    db.execSql(QStringLiteral("delete from zw_importdata"));
    // Numbers within the kind that the sheet leaves empty continue those of the month and kind.
    QHash<QString, int> lastKindNumber;
    auto kindNumberFor = [&](const Line &l, bool allocate) {
        const QString slot = l.date.left(7) + QLatin1Char('#') + l.kind;
        auto it = lastKindNumber.find(slot);
        if (it == lastKindNumber.end()) {
            const QVariant max = db.lookupVariant(
                QStringLiteral("select max(k_kjh) from zw_pz where substr(k_rq,1,7)=? and k_pzzl=?"),
                {l.date.left(7), l.kind});
            it = lastKindNumber.insert(slot, max.isNull() ? 0 : max.toInt());
        }
        if (allocate)
            return ++*it;
        *it = std::max(*it, l.kindNumber);
        return l.kindNumber;
    };
    const QString insertLine = QStringLiteral(
        "insert into zw_pz (k_nian,k_yue,k_ri,k_pzzl,k_lsh,k_kjh,k_hang,k_kmdh,k_zy,k_bm,k_tdbz,k_xjllbdh,k_zpl,"
        "k_zph,k_bb,k_dfkm,k_pzbm,k_fj,k_cwfzr,k_jz,k_cn,k_fh,k_zz,k_hl,k_wbjf,k_jf,k_wbdf,k_df,k_fhf,k_gzfh,k_b,"
        "k_byjz,k_rq) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const QString insertLog = QStringLiteral(
        "insert into zw_importdata (id_exceldata,id_status,id_sele,id_image) values (?,?,1,?)");
    QString voucherKey;
    int kindNumber = 0;
    int position = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &l = lines.at(i);
        LogRow log{kindText(l.sheetKind) + QStringLiteral(" 日期:") + l.date + QStringLiteral(" 流水号:") +
                       l.serialText + QLatin1Char('(') + l.account + QLatin1Char(')'),
                   l.good && !l.notes.isEmpty()
                       ? l.status + QStringLiteral("（") + l.notes.join(QStringLiteral("；")) + QStringLiteral("）")
                       : l.status,
                   l.good};
        ++result.total;
        if (l.good) {
            if (l.key() != voucherKey) {
                voucherKey = l.key();
                kindNumber = kindNumberFor(l, l.kindNumber == 0);
                position = 0;
            }
            ++position;
            QVariantList values{l.year, l.month, l.day, l.kind, l.serial, kindNumber,
                                l.lineNumber > 0 ? l.lineNumber : position, l.account};
            for (const QString &text : l.texts)
                values << text;
            for (const Money &m : l.amounts)
                values << m.units();
            values << QStringLiteral("2") << QStringLiteral("2") << QStringLiteral("2") << QStringLiteral("2") << l.date;
            db.execSql(insertLine, values);
            ++result.imported;
        } else {
            ++result.refused;
        }
        db.execSql(insertLog, {log.data, log.status, log.imported ? 2 : 3});
        result.log << log;
        if (progress)
            progress(log, int(i + 1), int(lines.size()));
    }
    if (result.imported > 0)
        changelog::record(db, operatorName, changelog::Kind::VouchersImported, QStringLiteral("%1行").arg(result.imported),
                          result.summary());
    tx.commit();
    result.outcome = Outcome::success(result.summary());
    return result;
}

} // namespace qv::voucherimport
