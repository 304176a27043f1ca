/*
 * Builds a demo set of trade-union books: it creates the account set, then fills it with
 * sub-accounts and opening balances, departments, two operators, common summaries and a year of
 * random vouchers, and can close eleven months and generate their statements. Generator does the
 * filling. run() holds one immediate transaction while addChart and addMasterData run and, for
 * each month, nextVoucher picks a voucher and writeVoucher stores it. Along the way the generator
 * tracks cash, bank and advance balances, so each later voucher can be met. createDemoSet wraps
 * fill with the set's creation and removes the set again on any exception. createCentre repeats
 * this for numbered sets with consecutive seeds.
 */
#include "demo/DemoBooks.h"

#include "books/ChequeRegister.h"
#include "books/Closing.h"
#include "common/CodeLevels.h"
#include "common/Dates.h"
#include "common/Money.h"
#include "db/Codes.h"
#include "db/DataHome.h"
#include "db/DataModule.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/SqlConnection.h"
#include "db/Transaction.h"
#include "masterdata/Account.h"
#include "masterdata/ChartOfAccounts.h"
#include "masterdata/Departments.h"
#include "masterdata/Operators.h"
#include "masterdata/Summaries.h"
#include "session/SessionState.h"
#include "sets/AccountSets.h"
#include "statements/StatementEngine.h"

#include <QDate>
#include <QSqlQuery>
#include <QRandomGenerator>

#include <algorithm>

namespace qv::demobooks {

namespace {

// Header accounts of receipt and payment vouchers. writeVoucher moves m_cash or m_bank by
// comparing a voucher's header with these two codes.
const QString kCash = QStringLiteral("101");
const QString kBank = QStringLiteral("102");

// Default unit name, used only when Options::unitName is empty. createCentre always supplies its
// own.
QString unitName()
{
    return QStringLiteral("东方精工机械厂工会委员会");
}
QString unitShortName()
{
    return QStringLiteral("东方精工工会");
}
// Written into the set's names and into k_cwfzr of every voucher line.
QString finManager()
{
    return QStringLiteral("赵敏");
}

// Sub-accounts the committee keeps below the standard chart, and the opening balances of the
// year. Assets equal liabilities plus net assets; 331 (结余) takes the difference.
struct SubAccount {
    const char *code;
    const char *name;
    qint64 openingYuan;
};

// Each code's first-level prefix must already exist in the chart, since class, side and book kind
// are copied from it. Only 13501 and 22501 open with a balance.
const SubAccount kSubAccounts[] = {
    {"13501", "职工借款", 3000}, {"13502", "单位往来", 0}, {"22501", "代扣款项", 2000},  {"22502", "暂收款", 0},
    {"40801", "利息收入", 0},    {"40802", "捐赠收入", 0}, {"50101", "职工教育", 0},     {"50102", "文体活动", 0},
    {"50103", "宣传活动", 0},    {"50104", "其他活动", 0}, {"50201", "劳动关系协调", 0}, {"50202", "困难职工帮扶", 0},
    {"50203", "送温暖", 0},      {"50301", "培训", 0},     {"50302", "会议", 0},         {"50303", "专项业务", 0},
    {"50401", "办公费", 0},      {"50402", "差旅费", 0},   {"50403", "其他行政支出", 0},
};

// The level-one accounts whose balances addChart sets directly. Their side is read back from
// zw_kmzh so that each amount lands in assets or claims.
struct Opening {
    const char *code;
    qint64 yuan;
};
const Opening kLevelOneOpenings[] = {{"101", 8000}, {"102", 356800}, {"162", 120000}, {"301", 120000}};

struct Dept {
    const char *code;
    const char *name;
};
// Two-character codes are top-level departments. 01 is left out of kLeafDepartments because 0101
// and 0102 sit below it.
const Dept kDepartments[] = {{"01", "机关"},     {"0101", "办公室"}, {"0102", "财务科"},    {"02", "第一车间"},
                             {"03", "第二车间"}, {"04", "装配车间"}, {"05", "后勤服务中心"}};
// The departments vouchers are split over (those without sub-departments).
const char *const kLeafDepartments[] = {"0101", "0102", "02", "03", "04", "05"};

// Drawn once per voucher for %P, and again for each cheque's taker.
const char *const kPeople[] = {"王强", "李娜", "刘洋", "陈静", "杨帆", "赵磊", "黄丽", "周涛", "吴敏", "孙杰"};

// Each pair is a code and a text, added to the common summaries by addMasterData.
const char *const kSummaries[][2] = {{"01", "收取会费"},   {"02", "提取备用金"},   {"03", "购买办公用品"},
                                     {"04", "报销差旅费"}, {"05", "慰问困难职工"}, {"06", "职工活动经费"}};

// One kind of line a voucher of a scenario takes: the account, the summary (%M month, %D
// department, %P person), the range of the amount in yuan, and whether the amount is split
// over a department.
struct Item {
    const char *account;
    const char *summary;
    // minYuan and maxYuan form an inclusive range passed to amount(). A split item also makes
    // writeVoucher add a zw_pzdept row for the line's department.
    int minYuan;
    int maxYuan;
    bool split = false;
};

// Settle and Payable are transfers. scenarioVoucher closes each with one balancing credit line.
enum class Scenario {
    Dues,        // 会费收入, by department
    Allocation,  // 拨缴经费收入
    Grant,       // 上级补助收入
    OtherIncome, // interest, donations, loans paid back
    Activity,    // 职工活动支出
    Rights,      // 维权支出: hardship and winter relief, in cash
    Business,    // 业务支出
    Admin,       // 行政支出, in cash
    Subsidy,     // 补助下级支出
    Loan,        // a member's advance, in cash
    Settle,      // transfer: travel expenses against the advance
    Payable,     // transfer: subsidies owed to sub-committees
};

// With the table below the weights sum to 99, so Activity (22) is drawn 22 times in 99. header is
// empty for transfers. minLines and maxLines count item lines only, before any balancing line.
struct ScenarioPlan {
    Scenario scenario;
    int weight;
    // run() uses kind as an index into kindNumbers[4], so it has to stay between 1 and 3.
    int kind; // 1 receipt, 2 payment, 3 transfer
    const char *header;
    int minLines;
    int maxLines;
    QList<Item> items;
};

const QList<ScenarioPlan> &scenarios()
{
    // Built once, on the first call. The order matters: nextVoucher walks it in order for its
    // weighted draw, and planOf falls back to the first entry.
    static const QList<ScenarioPlan> all = {
        {Scenario::Dues, 15, 1, "102", 3, 7, {{"401", "收%D%M月会费", 300, 3000, true}}},
        {Scenario::Allocation, 5, 1, "102", 3, 6, {{"402", "收行政拨缴%M月%D工会经费", 2000, 20000, false}}},
        {Scenario::Grant,
         5,
         1,
         "102",
         2,
         4,
         {{"40301", "收到上级工会回拨经费", 5000, 60000},
          {"40302", "收到上级专项补助", 3000, 30000},
          {"40304", "收到上级帮扶补助", 2000, 20000},
          {"40305", "收到送温暖补助", 2000, 20000}}},
        {Scenario::OtherIncome,
         5,
         1,
         "102",
         1,
         3,
         {{"40801", "银行存款利息", 50, 800}, {"40802", "收到捐赠款", 500, 5000}}},
        {Scenario::Activity,
         22,
         2,
         "102",
         3,
         7,
         {{"50101", "%D职工技能培训教材费", 200, 3000, true},
          {"50102", "%D购买文体活动用品", 300, 5000, true},
          {"50102", "%D职工运动会奖品", 500, 8000, true},
          {"50103", "%D宣传栏制作费", 200, 2000, true},
          {"50104", "%D职工春游车费", 800, 6000, true}}},
        {Scenario::Rights,
         10,
         2,
         "101",
         3,
         6,
         {{"50202", "慰问困难职工%P", 300, 2000},
          {"50203", "送温暖慰问品", 200, 1500},
          {"50201", "劳动争议调解费用", 100, 800}}},
        {Scenario::Business,
         10,
         2,
         "102",
         3,
         6,
         {{"50301", "工会干部培训费", 1000, 9000},
          {"50302", "职代会会议费", 800, 6000},
          {"50303", "专项业务费", 500, 5000}}},
        {Scenario::Admin,
         12,
         2,
         "101",
         3,
         6,
         {{"50401", "购买办公用品", 50, 900}, {"50402", "%P报销差旅费", 200, 1800}, {"50403", "邮寄费", 20, 200}}},
        {Scenario::Subsidy, 5, 2, "102", 3, 7, {{"506", "补助%D分会活动经费", 1000, 6000}}},
        {Scenario::Loan, 3, 2, "101", 1, 1, {{"13501", "%P借差旅费", 1000, 3000}}},
        {Scenario::Settle, 5, 3, "", 2, 5, {{"50402", "%P报销差旅费", 300, 1500}}},
        {Scenario::Payable, 2, 3, "", 2, 5, {{"506", "应拨%D分会经费", 500, 3000}}},
    };
    return all;
}

// Linear search. Every Scenario value has an entry in the table, so the fallback to the first plan
// is not reached with it.
const ScenarioPlan &planOf(Scenario scenario)
{
    for (const ScenarioPlan &s : scenarios())
        if (s.scenario == scenario)
            return s;
    return scenarios().first();
}

struct Line {
    QString account;
    QString summary;
    // One yuan is 10000 units, as amount() builds it: yuan × 100 gives fen, and fen × 100 gives
    // units.
    qint64 debit = 0; // ten-thousandths
    qint64 credit = 0;
    QString department; // a split line's department
};

// settlement and cheque stay empty except on bank payments of at least 1000 yuan ("2") and on
// withdrawals ("1").
struct Voucher {
    int kind = 1;
    QString header; // receipt and payment vouchers: the cash or bank account
    QList<Line> lines;
    QString settlement; // k_zpl
    QString cheque;     // k_zph
};

// Single-use: run() assumes fresh running balances and counters, and fill builds a new Generator
// for every set.
class Generator {
public:
    // The seed fixes m_random. Every random choice goes through it, so the same seed and options
    // draw the same sequence of choices.
    Generator(SqlConnection &db, const Options &o) : m_db(db), m_o(o), m_random(o.seed), m_levels()
    {
        for (const ScenarioPlan &s : scenarios())
            m_totalWeight += s.weight;
    }

    Contents run();

private:
    // Inclusive at both ends, and needs hi >= lo. For example, between(3, 7) draws bounded(5), a
    // value from 0 to 4, and adds 3.
    int between(int lo, int hi) { return lo + int(m_random.bounded(hi - lo + 1)); }
    template <typename T, size_t N> const T &pick(const T (&list)[N]) { return list[m_random.bounded(int(N))]; }
    // An amount in ten-thousandths: whole yuan, one time in four with jiao and fen.
    qint64 amount(int minYuan, int maxYuan)
    {
        // Example: amount(300, 3000) draws 1250 yuan, which is 125000 fen. One time in four it
        // adds 1 to 99 fen, say 37, giving 125037 fen, which is 12503700 units.
        qint64 fen = qint64(between(minYuan, maxYuan)) * 100;
        if (m_random.bounded(4) == 0)
            fen += between(1, 99);
        return fen * 100;
    }

    void addChart();
    void addMasterData();
    Voucher scenarioVoucher(const ScenarioPlan &plan, int month);
    Voucher withdrawal(qint64 needed);
    Voucher nextVoucher(int month);
    void writeVoucher(const Voucher &v, const QString &date, int serial, int kindNumber, bool reviewed);
    void registerCheque(const Voucher &v, const QString &date, qint64 total);
    void closeAndReport();

    SqlConnection &m_db;
    Options m_o;
    QRandomGenerator m_random;
    CodeLevels m_levels;
    int m_totalWeight = 0;
    qint64 m_cash = 0;
    qint64 m_bank = 0;
    qint64 m_advances = 0; // 13501 职工借款
    int m_nextCheque = 0;
    int m_nextCashCheque = 0;
    int m_chequesThisMonth = 0;
    Contents m_summary;
};

// Adds each sub-account under its parent and sums side-1 balances as assets and all others as
// claims. It then writes the level-one openings and puts the difference into 331, so the opening
// trial balance agrees.
void Generator::addChart()
{
    ChartOfAccounts chart(m_db, m_levels, m_o.year);
    qint64 assets = 0, claims = 0;
    for (const SubAccount &s : kSubAccounts) {
        const QString code = QString::fromUtf8(s.code);
        // With a three-character first level, 13501 looks up 135. A missing parent stops the whole
        // fill.
        const std::optional<Account> parent = chart.find(code.left(m_levels.boundary(1)));
        if (!parent)
            throw DbError(QStringLiteral("演示帐套缺少科目 %1。").arg(code.left(3)));
        Account a;
        a.code = code;
        a.name = QString::fromUtf8(s.name);
        a.accountClass = parent->accountClass;
        a.side = parent->side;
        a.bookKind = parent->bookKind;
        a.balance = Money::fromYuan(s.openingYuan);
        const Outcome added = chart.add(a);
        if (!added)
            throw DbError(added.message);
        (a.side == QLatin1String("1") ? assets : claims) += a.balance.units();
    }
    // These balances are written straight into zw_kmzh for the year, bypassing ChartOfAccounts.
    const QString setOpening = QStringLiteral("update zw_kmzh set k_ye=? where k_nian=? and k_kmdh=?");
    for (const Opening &o : kLevelOneOpenings) {
        const qint64 units = Money::fromYuan(o.yuan).units();
        m_db.execSql(setOpening, {units, m_o.year, QString::fromUtf8(o.code)});
        const QString side = m_db.lookupValue(QStringLiteral("select k_jdfx from zw_kmzh where k_nian=? and k_kmdh=?"),
                                              {m_o.year, QString::fromUtf8(o.code)});
        (side == QLatin1String("1") ? assets : claims) += units;
    }
    // For example, if 101, 102, 162 and 13501 are on side 1 and 301 and 22501 are not, 331 gets
    // 8000+356800+120000+3000 − (120000+2000) = 365800 yuan.
    m_db.execSql(setOpening, {assets - claims, m_o.year, QStringLiteral("331")});
    // These three mirror the openings of 13501, 101 and 102 in the tables above, and must change
    // together with them.
    m_advances = Money::fromYuan(3000).units();
    m_cash = Money::fromYuan(8000).units();
    m_bank = Money::fromYuan(356800).units();
}

// Departments go in table order. Any refusal from a department or an operator throws, which rolls
// back run()'s transaction.
void Generator::addMasterData()
{
    Departments departments(m_db);
    for (const Dept &d : kDepartments) {
        const Outcome added = departments.add(
            Department{0, QString::fromUtf8(d.code), QString::fromUtf8(d.name), QString::fromUtf8(d.name), true});
        if (!added)
            throw DbError(added.message);
        ++m_summary.departments;
    }

    // The maker enters and looks; the reviewer also reviews, closes and keeps the registers.
    Operators operators(m_db);
    const QList<RightsGroup> &groups = Operators::rightsGroups();
    RightTicks maker = Operators::allTicks(false);
    RightTicks reviewer = Operators::allTicks(false);
    // Groups 0 and 1 count as the books. The reviewer gets every function of groups 0 to 2. The
    // maker gets groups 0 and 1 without the two named review and closing functions, plus four
    // named functions from whichever group holds them.
    for (int g = 0; g < groups.size(); ++g) {
        const QStringList &functions = groups.at(g).functions;
        for (int f = 0; f < functions.size(); ++f) {
            const QString &name = functions.at(f);
            const bool books = g == 0 || g == 1;
            reviewer[g][f] = books || g == 2;
            maker[g][f] = (books && name != QStringLiteral("凭证审核") && name != QStringLiteral("本月结帐")) ||
                          name == QStringLiteral("支票登记") || name == QStringLiteral("部门核算") ||
                          name == QStringLiteral("常用摘要") || name == QStringLiteral("常用凭证");
        }
    }
    // Both operators get the demo password and department 0102; only their rights differ.
    for (const auto &[name, ticks] : {std::pair{makerName(), maker}, std::pair{reviewerName(), reviewer}}) {
        const Outcome added =
            operators.add(OperatorInput{name, demoPassword(), demoPassword(), QStringLiteral("0102"), ticks});
        if (!added)
            throw DbError(added.message);
    }

    Summaries summaries(m_db);
    for (const auto &s : kSummaries)
        summaries.add(Summary{0, QString::fromUtf8(s[0]), QString::fromUtf8(s[1])});
}

// Draws the line count and one person for the whole voucher, plus a random starting department.
// Departments then rotate line by line. Receipts credit the item accounts and payments and
// transfers debit them; the header account is the other side of a receipt or payment.
Voucher Generator::scenarioVoucher(const ScenarioPlan &plan, int month)
{
    Voucher v;
    v.kind = plan.kind;
    v.header = QString::fromUtf8(plan.header);
    const int count = between(plan.minLines, plan.maxLines);
    const QString person = QString::fromUtf8(pick(kPeople));
    int deptIndex = int(m_random.bounded(int(std::size(kLeafDepartments))));
    // %D is resolved by department code. For a code not found in kDepartments it becomes an empty
    // string.
    auto fillIn = [&](const char *summary, const QString &dept) {
        QString s = QString::fromUtf8(summary);
        s.replace(QStringLiteral("%M"), QString::number(month));
        s.replace(QStringLiteral("%P"), person);
        if (s.contains(QStringLiteral("%D"))) {
            QString deptName;
            for (const Dept &d : kDepartments)
                if (dept == QLatin1String(d.code))
                    deptName = QString::fromUtf8(d.name);
            s.replace(QStringLiteral("%D"), deptName);
        }
        return s;
    };
    // A voucher keeps to one matter, with now and then a line of another.
    const int itemCount = int(plan.items.size());
    const int theme = int(m_random.bounded(itemCount));
    qint64 total = 0;
    for (int i = 0; i < count; ++i) {
        // Each line has a one-in-three chance of drawing any item, which may still be the theme
        // item.
        const Item &item = plan.items.at(m_random.bounded(3) == 0 ? int(m_random.bounded(itemCount)) : theme);
        // Lines by department go round the departments, so a dues voucher lists each once.
        const QString dept = QString::fromUtf8(kLeafDepartments[deptIndex++ % int(std::size(kLeafDepartments))]);
        Line l;
        l.account = QString::fromUtf8(item.account);
        l.summary = fillIn(item.summary, dept);
        const qint64 a = amount(item.minYuan, item.maxYuan);
        (plan.kind == 1 ? l.credit : l.debit) = a;
        if (item.split)
            l.department = dept;
        total += a;
        v.lines << l;
    }
    // A transfer has no header account, so this one credit equal to the debits balances the
    // voucher.
    if (plan.scenario == Scenario::Settle)
        v.lines << Line{QStringLiteral("13501"), QStringLiteral("冲%1借款").arg(person), 0, total, {}};
    else if (plan.scenario == Scenario::Payable)
        v.lines << Line{QStringLiteral("222"), QStringLiteral("应付分会经费"), 0, total, {}};
    // Bank payments of at least 1000 yuan carry a cheque. Numbers run from 30120001 upward across
    // the year.
    if (v.kind == 2 && v.header == kBank && total >= Money::fromYuan(1000).units()) {
        v.settlement = QStringLiteral("2");
        v.cheque = QString::number(30120000 + ++m_nextCheque);
    }
    return v;
}

// Replaces the payment that could not be met: the payment itself is not written in this slot. The
// withdrawal is a bank payment that debits cash.
Voucher Generator::withdrawal(qint64 needed)
{
    // Whole thousands, enough for the payment waiting and some in hand.
    const qint64 thousand = Money::fromYuan(1000).units();
    // Example: needed 2300 yuan gives 2+3 = 5 thousand, so 5000 yuan (also the minimum). Needed
    // 6500 yuan gives 9 thousand, so 9000 yuan.
    const qint64 units = std::max<qint64>(Money::fromYuan(5000).units(), (needed / thousand + 3) * thousand);
    Voucher v;
    v.kind = 2;
    v.header = kBank;
    v.settlement = QStringLiteral("1");
    v.cheque = QString::number(10450000 + ++m_nextCashCheque);
    v.lines << Line{kCash, QStringLiteral("提取备用金"), units, 0, {}};
    return v;
}

Voucher Generator::nextVoucher(int month)
{
    // Weighted draw: the roll falls in [0, 99), and each plan's weight is subtracted until the
    // roll is below one. Example: roll 30 passes Dues (15), Allocation (10), Grant (5) and
    // OtherIncome (0), and lands in Activity.
    int roll = int(m_random.bounded(m_totalWeight));
    const ScenarioPlan *plan = &scenarios().first();
    for (const ScenarioPlan &s : scenarios()) {
        if (roll < s.weight) {
            plan = &s;
            break;
        }
        roll -= s.weight;
    }
    Voucher v = scenarioVoucher(*plan, month);
    // Travel expenses are set against advances members actually hold.
    if (plan->scenario == Scenario::Settle && v.lines.last().credit > m_advances)
        v = scenarioVoucher(planOf(Scenario::Loan), month);
    // Receipts only add to cash or bank, and transfers leave both untouched, so only payments are
    // checked.
    if (v.kind != 2)
        return v;
    qint64 total = 0;
    for (const Line &l : v.lines)
        total += l.debit;
    // Cash never runs out: a payment the cash box cannot meet waits for a withdrawal; the bank
    // account never goes negative: an allocation comes in first.
    if (v.header == kCash && total > m_cash)
        v = withdrawal(total - m_cash);
    if (v.header == kBank) {
        qint64 out = 0;
        for (const Line &l : v.lines)
            out += l.debit;
        // The replacement is a receipt, so it needs no further check.
        if (out > m_bank)
            v = scenarioVoucher(planOf(Scenario::Allocation), month);
    }
    return v;
}

// Stores one zw_pz row per line, numbered 1 upward in k_hang. The date is read as yyyy-MM-dd:
// characters 5–6 give the month and 8–9 the day. kindNumber counts vouchers of this kind within
// the month.
void Generator::writeVoucher(const Voucher &v, const QString &date, int serial, int kindNumber, bool reviewed)
{
    // Written not posted, not bookmarked, not booked (k_gzfh, k_b, k_byjz); closing posts them.
    static const QString insertLine =
        QStringLiteral(
            "insert into zw_pz (k_nian,k_yue,k_ri,k_pzzl,k_lsh,k_kjh,k_hang,k_kmdh,k_zy,k_bm,k_tdbz,k_xjllbdh,k_zpl,"
            "k_zph,k_bb,k_hl,k_wbjf,k_jf,k_wbdf,k_df,k_dfkm,k_pzbm,k_fj,k_cwfzr,k_jz,k_cn,k_fh,k_zz,k_fhf,k_gzfh,k_b,"
            "k_byjz,k_rq) values (?,?,?,?,?,?,?,?,?,?,'','',?,?,'',0,0,?,0,?,?,'',?,?,'','',?,?,?,%1,%1,%1,?)")
            .arg(sql::kNo);
    static const QString insertSplit =
        QStringLiteral("insert into zw_pzdept (k_bm,k_je,k_id,k_jdfx,k_zz) values (?,?,?,?,?)");
    QString firstDebit, firstCredit;
    for (const Line &l : v.lines) {
        if (firstDebit.isEmpty() && l.debit != 0)
            firstDebit = l.account;
        if (firstCredit.isEmpty() && l.credit != 0)
            firstCredit = l.account;
    }
    const QString kind = QString::number(v.kind);
    const QString attachments = QString::number(between(1, 4));
    const QString reviewer = reviewed ? reviewerName() : QString();
    // Reviewed lines carry the reviewer's name with flag "1"; unreviewed ones carry an empty name
    // with flag "2".
    const QString flag = reviewed ? QStringLiteral("1") : QStringLiteral("2");
    int hang = 0;
    qint64 total = 0;
    for (const Line &l : v.lines) {
        // A transfer line's counter account is the first account on the other side.
        const QString counter = v.kind != 3 ? v.header : (l.credit == 0 ? firstCredit : firstDebit);
        const bool split = !l.department.isEmpty();
        const qint64 id = m_db.execInsert(insertLine, {m_o.year,
                                                       date.mid(5, 2),
                                                       date.mid(8, 2),
                                                       kind,
                                                       serial,
                                                       kindNumber,
                                                       ++hang,
                                                       l.account,
                                                       l.summary,
                                                       split ? QStringLiteral("1") : QStringLiteral("0"),
                                                       v.settlement,
                                                       v.cheque,
                                                       l.debit,
                                                       l.credit,
                                                       counter,
                                                       attachments,
                                                       finManager(),
                                                       reviewer,
                                                       makerName(),
                                                       flag,
                                                       date});
        if (split)
            m_db.execSql(insertSplit, {l.department, l.debit + l.credit, id, l.debit != 0 ? 1 : 2, makerName()});
        total += l.debit + l.credit;
    }
    // A Loan debit raises the advances held, and a Settle credit lowers them. nextVoucher checks
    // its next Settle against this figure.
    for (const Line &l : v.lines)
        if (l.account == QLatin1String("13501"))
            m_advances += l.debit - l.credit;
    m_summary.lines += hang;
    ++m_summary.vouchers;
    // Example: a 5000-yuan withdrawal takes 5000 off the bank, and its cash debit line adds 5000
    // to cash. Transfers change neither balance.
    if (v.kind == 1)
        (v.header == kCash ? m_cash : m_bank) += total;
    if (v.kind == 2) {
        (v.header == kCash ? m_cash : m_bank) -= total;
        for (const Line &l : v.lines)
            if (l.account == kCash)
                m_cash += l.debit;
    }
    if (!v.cheque.isEmpty())
        registerCheque(v, date, total);
}

// Keeps at most six cheques a month; run() resets the count at the start of each month.
void Generator::registerCheque(const Voucher &v, const QString &date, qint64 total)
{
    // The register keeps the first few cheques of each month: a busy month would otherwise fill
    // it with thousands.
    if (m_chequesThisMonth >= 6)
        return;
    ++m_chequesThisMonth;
    const QDate settled = dates::fromText(date);
    // The cheque is taken 0 to 3 days before settlement, but never before the 1st. Settled on the
    // 2nd with a draw of 3, the taken date is the 1st.
    const QDate taken = std::max(settled.addDays(-between(0, 3)), QDate(settled.year(), settled.month(), 1));
    ChequeInput c;
    c.takenDate = dates::toText(taken);
    c.settledDate = date;
    c.taker = QStringLiteral("财务科 %1").arg(QString::fromUtf8(pick(kPeople)));
    c.number = v.cheque;
    c.amount = Money::fromUnits(total);
    c.purpose = v.lines.first().summary.left(ChequeRegister::kMaxText);
    ChequeRegister reg(m_db, m_o.year, m_levels);
    const Outcome added = reg.add(c);
    if (!added)
        throw DbError(added.message);
    ++m_summary.cheques;
}

// Closes months 1 to 11 only, each with a date on the 15th, so the last month stays open. All
// statement kinds are generated for each closed month, and statements is counted once per month,
// not once per statement.
void Generator::closeAndReport()
{
    StatementEngine engine(m_db);
    for (int month = 1; month < 12; ++month) {
        const QString mm = QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
        const BooksPeriod period{m_o.year + QLatin1Char('-') + mm + QStringLiteral("-15"), m_o.year, m_levels,
                                 reviewerName()};
        const Outcome closed = closing::closeMonth(m_db, period);
        if (!closed)
            throw DbError(closed.message);
        ++m_summary.closedMonths;
        for (StatementKind kind : allStatementKinds()) {
            const Outcome made = engine.generate(
                kind, StatementPeriod{m_o.year, mm, m_levels,
                                      m_o.unitShortName.isEmpty() ? unitShortName() : m_o.unitShortName});
            if (!made)
                throw DbError(made.message);
        }
        ++m_summary.statements;
    }
}

Contents Generator::run()
{
    // The year has to form a valid date on January 1; otherwise nothing is written.
    if (!dates::isValidText(m_o.year + QStringLiteral("-01-01")))
        throw DbError(QStringLiteral("年度“%1”无效。").arg(m_o.year));
    // At least 12 vouchers, so that every month gets one. Counts are cumulative: with 13 vouchers,
    // end is ⌊13·m/12⌋, which gives months 1 to 11 one voucher each and month 12 two.
    const int total = std::max(12, m_o.vouchers);
    {
        // Chart, master data, every voucher and the statistics commit together or not at all. The
        // closings run after this commit.
        Transaction tx(m_db, Transaction::Immediate);
        addChart();
        addMasterData();
        int v = 0;
        for (int month = 1; month <= 12; ++month) {
            const int end = total * month / 12;
            const int count = end - v;
            v = end;
            // Vouchers fall on working days and take their serials in date order.
            QList<int> workdays;
            const QDate first(m_o.year.toInt(), month, 1);
            // Monday to Friday, where dayOfWeek is 1 to 5. Every month has working days, so the
            // draw below always has a day to pick.
            for (int d = 1; d <= first.daysInMonth(); ++d)
                if (first.addDays(d - 1).dayOfWeek() <= 5)
                    workdays << d;
            QList<int> days;
            for (int i = 0; i < count; ++i)
                days << workdays.at(int(m_random.bounded(int(workdays.size()))));
            // Sorted days make serial i+1 follow date order.
            std::sort(days.begin(), days.end());
            // The last month is still being worked on: its latest vouchers wait for review.
            const bool lastOpen = m_o.closeMonths && month == 12;
            // Example: 50 vouchers in December leave the last 10 by date unreviewed. Without
            // closeMonths, every voucher is reviewed.
            const int reviewedCount = lastOpen ? count * 4 / 5 : count;
            // Indexed by voucher kind 1 to 3; slot 0 is unused.
            int kindNumbers[4] = {};
            m_chequesThisMonth = 0;
            for (int i = 0; i < count; ++i) {
                const Voucher voucher = nextVoucher(month);
                const QString date = dates::toText(first.addDays(days.at(i) - 1));
                writeVoucher(voucher, date, i + 1, ++kindNumbers[voucher.kind], i < reviewedCount);
            }
        }
        // The closings below plan on the vouchers just written.
        schema::gatherStatistics(m_db);
        tx.commit();
    }
    if (m_o.closeMonths)
        closeAndReport();
    m_summary.accounts =
        m_db.lookupValue(QStringLiteral("select count(*) from zw_kmzh where k_nian=?"), {m_o.year}).toInt();
    return m_summary;
}

} // namespace

QString setName()
{
    return QStringLiteral("演示帐套");
}
QString makerName()
{
    return QStringLiteral("李会计");
}
QString reviewerName()
{
    return QStringLiteral("张主席");
}
QString demoPassword()
{
    return QStringLiteral("demo123");
}

// Size::Large gives 50000 vouchers; any other size gives 600.
int voucherCount(Size size)
{
    return size == Size::Large ? 50000 : 600;
}

// The connection has to be open on the newly created books. Each call uses a new Generator, so
// balances and counters start from zero.
Contents fill(SqlConnection &db, const Options &options)
{
    return Generator(db, options).run();
}

namespace {

// The order of these six columns matches the indexes 0 to 5 of OperatorAccount::rights.
const QString kRightsColumns = QStringLiteral("u_zwcl,u_cnsw,u_fzgn,u_tjbb,u_rcgl,u_xtsz");

void putOperator(SqlConnection &db, const OperatorAccount &account)
{
    // Values go in the order shared by both statements: password, six rights, then the name.
    // rights.value(i) gives an empty value where the list is shorter than six.
    QVariantList values{account.storedPassword};
    for (int i = 0; i < 6; ++i)
        values << account.rights.value(i);
    values << account.name;
    // An existing operator of the same name is overwritten. A new one gets an empty department and
    // u_mr '0'.
    if (db.lookupValue(QStringLiteral("select count(*) from zw_user where u_name=?"), {account.name}).toInt() > 0)
        db.execSql(QStringLiteral("update zw_user set u_pwd=?,u_zwcl=?,u_cnsw=?,u_fzgn=?,u_tjbb=?,u_rcgl=?,u_xtsz=? "
                                  "where u_name=?"),
                   values);
    else
        db.execSql(QStringLiteral("insert into zw_user (u_pwd,u_zwcl,u_cnsw,u_fzgn,u_tjbb,u_rcgl,u_xtsz,u_name,k_bm,u_mr) "
                                  "values (?,?,?,?,?,?,?,?,'','0')"),
                   values);
}

} // namespace

OperatorAccount operatorAccount(SqlConnection &db, const QString &name)
{
    // With more than one row for the name, the one with the lowest id is read. No row at all
    // throws.
    QSqlQuery q = db.openSelect(QStringLiteral("select u_pwd,") + kRightsColumns +
                                    QStringLiteral(" from zw_user where u_name=? order by id"),
                                {name});
    if (!q.next())
        throw DbError(QStringLiteral("没有操作员“%1”。").arg(name));
    OperatorAccount account{name, q.value(0).toString(), {}};
    for (int i = 1; i <= 6; ++i)
        account.rights << q.value(i).toString();
    return account;
}

Created createDemoSet(const QString &home, const Options &options)
{
    Created c;
    datahome::ensure(home);
    DataModule dm(home);
    // A set with the same name anywhere in the data home stops the creation with a refusal, not an
    // exception.
    const QString name = options.setName.isEmpty() ? setName() : options.setName;
    for (const accountsets::AccountSet &set : accountsets::list(dm)) {
        if (set.names.setName != name)
            continue;
        c.outcome =
            Outcome::refuse(QStringLiteral("数据目录中已有“%1”（%2），未重复创建。如需重建，请先在帐套管理中删除它。")
                                .arg(name, set.dbName));
        return c;
    }
    accountsets::NewSet request;
    request.names = {name, options.unitName.isEmpty() ? unitName() : options.unitName,
                     options.unitShortName.isEmpty() ? unitShortName() : options.unitShortName, finManager()};
    request.startDate = options.year + QStringLiteral("-01-01");
    request.serverUrl = options.serverUrl;
    const accountsets::Created made = accountsets::create(dm, request);
    // A refusal from create is returned as it is; nothing needs removing.
    if (!made.outcome) {
        c.outcome = made.outcome;
        return c;
    }
    // Half-filled demo books are worth nothing: any failure takes the new set away again.
    try {
        dm.openAccountDb(made.dbName);
        // The books are filled by some seventy commits. In write-ahead mode a commit that does
        // not wait for the disk still never corrupts the file; the checkpoint at the end writes
        // everything to the disk before the books are handed over.
        SqlConnection &books = dm.account();
        // Only the fill runs with NORMAL. The setting is put back to FULL before the final
        // checkpoint.
        books.execSql(QStringLiteral("PRAGMA synchronous=NORMAL"));
        c.contents = fill(books, options);
        if (!options.centreOperator.name.isEmpty())
            putOperator(books, options.centreOperator);
        // Run again after closings, statements and the extra operator have changed the tables.
        schema::gatherStatistics(books);
        books.execSql(QStringLiteral("PRAGMA synchronous=FULL"));
        books.lookupValue(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        dm.closeAccountDb();
    } catch (...) {
        dm.closeAccountDb();
        accountsets::remove(dm, SessionState(), made.dbName);
        throw;
    }
    c.dbName = made.dbName;
    c.outcome = Outcome::success(QStringLiteral("演示帐套创建完成！"));
    return c;
}

// Sets are numbered 01 upward and seeded from options.seed onward, one apart. The loop stops at
// the first refusal, so out can be shorter than count. An exception leaves the function, and out
// is not returned.
QList<Created> createCentre(const QString &home, const Options &options, int count)
{
    QList<Created> out;
    for (int i = 1; i <= count; ++i) {
        Options one = options;
        const QString number = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        one.setName = QStringLiteral("演示基层工会") + number;
        one.unitName = QStringLiteral("演示第%1基层工会委员会").arg(number);
        one.unitShortName = QStringLiteral("基层工会") + number;
        one.seed = options.seed + quint32(i - 1);
        out << createDemoSet(home, one);
        if (!out.last().outcome.ok)
            break;
    }
    return out;
}

} // namespace qv::demobooks
