/*
 * Holds the standard trade-union chart as a fixed table and writes it into zw_kmzh for one year.
 * Each row is inserted as a leaf with zero amounts. When the code levels give it a parent, that
 * parent's k_mjf is cleared to sql::kNo and accounttree::updateParentCode runs for the child. Full
 * names are synced once at the end, and everything is committed together.
 */
#include "masterdata/UnionChart.h"

#include "common/Pinyin.h"
#include "db/Codes.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "masterdata/AccountTree.h"

namespace qv::unionchart {

namespace {

// Fields are code, name, k_kmlx, k_jdfx and k_zhzl. Rows are in code order, so a parent is
// inserted before its children. 112 comes before 11201, so the parent update in load finds a
// stored row.
const ChartRow kRows[] = {
    {"101", "库存现金", "1", "1", 1},
    {"102", "银行存款", "1", "1", 2},
    {"111", "零余额账户用款额度", "1", "1", 3},
    {"112", "财政应返还额度", "1", "1", 3},
    {"11201", "财政直接支付", "1", "1", 3},
    {"11202", "财政授权支付", "1", "1", 3},
    {"121", "借出款", "1", "1", 3},
    {"131", "应收上级经费", "1", "1", 3},
    {"132", "应收下级经费", "1", "1", 3},
    {"135", "其他应收款", "1", "1", 3},
    {"141", "库存物品", "1", "1", 3},
    {"151", "投资", "1", "1", 3},
    {"161", "在建工程", "1", "1", 3},
    {"162", "固定资产", "1", "1", 3},
    {"201", "应付工资(离退休费)", "2", "2", 3},
    {"202", "应付地方(部门)津贴补贴", "2", "2", 3},
    {"203", "应付其他个人收入", "2", "2", 3},
    {"211", "借入款", "2", "2", 3},
    {"221", "应付上级经费", "2", "2", 3},
    {"222", "应付下级经费", "2", "2", 3},
    {"225", "其他应付款", "2", "2", 3},
    {"231", "代管经费", "2", "2", 3},
    {"301", "固定基金", "3", "2", 3},
    {"302", "在建工程占用资金", "3", "2", 3},
    {"311", "投资基金", "3", "2", 3},
    {"321", "专用基金", "3", "2", 3},
    {"322", "后备金", "3", "2", 3},
    {"331", "结余", "3", "2", 3},
    {"401", "会费收入", "5", "2", 3},
    {"402", "拨缴经费收入", "5", "2", 3},
    {"403", "上级补助收入", "5", "2", 3},
    {"40301", "回拨补助", "5", "2", 3},
    {"40302", "专项补助", "5", "2", 3},
    {"40303", "超收补助", "5", "2", 3},
    {"40304", "帮扶补助", "5", "2", 3},
    {"40305", "送温暖补助", "5", "2", 3},
    {"40306", "救灾补助", "5", "2", 3},
    {"40307", "其他补助", "5", "2", 3},
    {"404", "政府补助收入", "5", "2", 3},
    {"405", "行政补助收入", "5", "2", 3},
    {"406", "事业收入", "5", "2", 3},
    {"407", "投资收益", "5", "2", 3},
    {"408", "其他收入", "5", "2", 3},
    {"501", "职工活动支出", "5", "1", 3},
    {"502", "维权支出", "5", "1", 3},
    {"503", "业务支出", "5", "1", 3},
    {"504", "行政支出", "5", "1", 3},
    {"505", "资本性支出", "5", "1", 3},
    {"506", "补助下级支出", "5", "1", 3},
    {"507", "事业支出", "5", "1", 3},
    {"508", "其他支出", "5", "1", 3}
};

} // namespace

QList<ChartRow> rows()
{
    // Copies the fixed array into a list for callers; the array itself stays constant.
    return QList<ChartRow>(std::begin(kRows), std::end(kRows));
}

void load(SqlConnection &db, const CodeLevels &levels, const QString &year)
{
    // The inserts, parent updates and name sync are committed together by the commit at the end.
    Transaction tx(db);
    for (const ChartRow &r : kRows) {
        const QString code = QString::fromUtf8(r.code);
        const QString name = QString::fromUtf8(r.name);
        // k_mjf starts at sql::kYes; k_gbf, k_tdxq, k_rb and k_yb take sql::kNo; amounts are zero
        // and k_bb is 'RMB'. k_zzdh is the code cut at the first level's boundary, and k_mxzdh is
        // the code itself. k_jm holds the pinyin initials of the name. With a first level of three
        // digits, 11201 gets k_zzdh 112.
        db.execSql(QStringLiteral("insert into zw_kmzh (k_bm,k_kmdh,k_km,k_kmlx,k_mjf,k_gbf,k_mx,k_zzdh,k_mxzdh,k_zhzl,"
                                  "k_jdfx,k_jzlx,k_tdxq,k_bb,k_hl,k_wbjh,k_jh,k_wbjf,k_jf,k_wbdf,k_df,k_wbye,k_ye,"
                                  "k_rb,k_yb,k_pkmdh,k_nian,k_jm) values "
                                  "('',?,?,?,%1,%2,'',?,?,?,?,'1',%2,'RMB',0,0,0,0,0,0,0,0,0,%2,%2,'',?,?)")
                       .arg(sql::kYes, sql::kNo),
                   {code, name, QString::fromUtf8(r.accountClass), code.left(levels.boundary(1)), code, r.bookKind,
                    QString::fromUtf8(r.side), year, pinyinInitials(name)});
        // Empty for a first-level code. Under a first level of three digits, 40301 gives 403.
        const QString parent = levels.parentOf(code);
        if (!parent.isEmpty()) {
            db.execSql(QStringLiteral("update zw_kmzh set k_mjf=%1 where k_kmdh=? and k_nian=?").arg(sql::kNo),
                       {parent, year});
            accounttree::updateParentCode(db, levels, code);
        }
    }
    // Runs once, after every row and parent link of the year is in place.
    accounttree::syncFullNames(db, levels, year);
    tx.commit();
}

} // namespace qv::unionchart
