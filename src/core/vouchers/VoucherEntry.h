#pragma once

#include "common/ComboItems.h"
#include "common/Money.h"
#include "common/Outcome.h"
#include "db/Transaction.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>

namespace qv {

class EntrySession;
class SqlConnection;

struct SessionState;

// The three kinds of voucher: receipt (收款凭证), payment (付款凭证), transfer (转帐凭证).
enum class VoucherKind { Receipt = 1, Payment = 2, Transfer = 3 };

// "1", "2" or "3", as stored in k_pzzl.
QString voucherKindCode(VoucherKind kind);
// The kind of a stored code; nothing for any other text.
std::optional<VoucherKind> voucherKindFromCode(const QString &code);
// "收款凭证", "付款凭证", "转帐凭证".
QString voucherKindName(VoucherKind kind);

// One line of a voucher under entry: a row of the operator's working table zw_pztmp.
struct WorkLine {
    qint64 id = 0;         // identity; the order of the lines and the key of its department amounts
    QString code;          // k_kmdh
    QString name;          // k_km: filled when the account is picked, not when it is typed
    QString summary;       // k_zy
    Money amount;          // k_je: the line amount; the debit amount of a transfer line
    Money amount2;         // k_je2: the credit amount of a transfer line
    bool departments = false; // k_bm "1": the amount is split over departments
    QString departmentCell;   // k_btn: "是" when split, empty otherwise
    VoucherKind kind = VoucherKind::Receipt;
    qint64 lineRef = 0;    // k_id (0 on lines made by entry)
    qint64 storedRef = 0;  // k_id2
};

// The header fields of one tab, as the save reads them.
struct VoucherHeader {
    QString date;             // "yyyy-MM-dd"
    QString headerAccount;    // receipt: 应借科目, payment: 应贷科目; unused for transfers
    QString settlementCode;   // zw_jsfs.k_dh of the chosen 支票类型; "" or "-1" for the empty item
    QString chequeNo;         // 支票号码, at most 8 characters after sanitising
    QString attachments;      // 附件: empty or a whole number of at most 3 digits
    QString finManager;       // 财务负责人; the account set's zt_cwfzr when empty
    QString maker;            // 制证; the operator's name when empty
};

// What a tab shows when a new voucher starts on it.
struct TabDefaults {
    QString serial;            // 流水号 preview: next serial of the month of the tab's date
    QString kindNumber;        // 会计号 preview: next number of the kind in that month
    QString headerAccount;     // receipt and payment: the level-1 bank account's code
    QString headerAccountLabel;// its name followed by "..."
    QString finManager;
    QString maker;
};

// The side of a transfer line an amount goes to (jeSide "借方" / "贷方").
enum class AmountSide { Debit, Credit };

// A department amount of a line (zw_pzdepttmp joined with the department's name).
struct DepartmentAmount {
    qint64 id = 0;
    QString departmentCode; // zw_dept.k_dh
    QString departmentName; // zw_dept.k_mc
    Money amount;
    int side = 1; // 1 借, 2 贷
};

// What the department window shows when it opens on a line.
struct DepartmentSplit {
    qint64 lineId = 0;
    QString code;            // the line's account
    QString name;
    int side = 1;            // 1 借, 2 贷: fixed 贷 on receipt lines, 借 on payment lines
    bool sideFixed = false;  // receipt and payment lines cannot change the side
    Money total;             // the sum of the line's department amounts
    QList<DepartmentAmount> rows; // newest first
};

// What became of a save that the loss of the server's connection interrupted, as found once
// connected again. A save is one transaction: it is stored whole or not at all.
enum class InterruptedSave {
    None,        // the save was not interrupted
    StoredWhole, // the voucher had been stored before the connection went: the save succeeded
    NotStored,   // nothing of it was stored; its working lines are back, ready to be saved again
    NotKnownYet, // the server cannot be reached yet: the lines are kept until the next save
};

// The answer of a save.
struct SaveResult {
    Outcome outcome;           // refused with the exact message of the "系统提示" box
    bool engineError = false;  // the refusal is an engine error; nothing was written
    QString date;
    int serial = 0;            // k_lsh taken by the voucher (also when every line was blank)
    int kindNumber = 0;        // k_kjh
    int linesWritten = 0;
    QList<qint64> storedIds;   // zw_pz.k_id of the rows written, in line order
    // Set when the connection to the server went away during the save (or an earlier save's
    // outcome was still open); the message then says what became of the voucher.
    InterruptedSave interrupted = InterruptedSave::None;
    explicit operator bool() const { return outcome.ok; }
};

// Voucher entry on the working table of one entry session: the rules behind the entry
// window's three tabs. Working rows are tagged with the operator's name (k_zz) and the
// session's identity (k_session); every read, change and delete touches only the session's
// own rows, so two operators — or two sessions of one operator — entering in the same
// account set never see each other's lines.
//
// Line amounts are in yuan and fen: at most two decimals, so the balance of a transfer is
// compared exactly (chart balances and rates keep four). A line amount is at most
// kMaxLineAmount either way; negative amounts are kept and saved, zero amounts make a
// line blank. The save is one transaction: a refusal before writing changes nothing (the
// blank-line removal of a transfer refused for its balance stays, as the window shows it),
// and an engine error leaves neither a partial voucher nor lost working lines.
class VoucherEntry {
public:
    // 999,999,999,999.99: thirteen integer digits would not fit the amount cells; the
    // capitals of a voucher total stay writable well beyond this.
    static constexpr qint64 kMaxLineAmountUnits = 9'999'999'999'999'900LL;
    static Money maxLineAmount() { return Money::fromUnits(kMaxLineAmountUnits); }

    // The entry session must outlive this object. Without a started session (the window
    // closed) the entry shows no lines and refuses to add any.
    VoucherEntry(SqlConnection &db, const SessionState &session, const EntrySession &entrySession);

    // Several keying steps written as one transaction (the command line keys a whole voucher
    // so; the window posts every cell on its own). Working lines are in the connection's own
    // schema in memory: keying writes nothing to the books file, only the save is a durable
    // commit. Not committed, nothing stays.
    class KeyingBatch {
    public:
        explicit KeyingBatch(VoucherEntry &entry);
        void commit();

    private:
        Transaction m_tx;
    };

    // ---- opening and new vouchers -------------------------------------------------------

    // Starts new vouchers on all tabs: refuses "科目帐户设置不正确，请检查！" (and changes
    // nothing) when the working year has no level-1 cash account; otherwise deletes the
    // session's working lines and department amounts, and those the operator's ended sessions
    // left behind (a crash; see EntrySession). The window then shows
    // tabDefaults() of each tab and adds a first line (addRow).
    Outcome initValue();
    // Deletes the session's working lines and department amounts (closing the window).
    void clearWork();
    // The previews and defaults of a tab whose date is `date`.
    TabDefaults tabDefaults(VoucherKind kind, const QString &date) const;
    // The 支票类型 list: an empty item coded "-1", then every settlement method by id.
    QList<ComboItem> settlementTypes() const;
    // The 凭证保存后自动打印 box, kept for the account set.
    bool autoPrint() const;
    void setAutoPrint(bool on);

    // ---- lines --------------------------------------------------------------------------

    // The operator's lines of a tab, in entry order.
    QList<WorkLine> lines(VoucherKind kind) const;
    std::optional<WorkLine> line(qint64 id) const;
    // True when a line of the tab (or of any tab) holds something typed: an account, a
    // summary or an amount. Leaving the window then asks whether to save.
    bool hasTypedLines(VoucherKind kind) const;
    bool hasTypedLines() const;
    // Appends a blank line to the tab (amounts 0, no department split) and gives its id.
    qint64 addRow(VoucherKind kind);
    // Deletes one of the operator's lines, without a question; false when it is not theirs.
    // Its department amounts stay until the working table is cleared and are never saved.
    bool deleteLine(qint64 id);
    // The summary as typed (trimmed). A summary of more than 64 characters or with a line break
    // is refused, never cut.
    Outcome setSummary(qint64 id, const QString &summary);

    // True when the code is an account of the working year without sub-accounts.
    bool getKmdhStr(const QString &code) const;
    // An account code typed into a line: checked by getKmdhStr and stored with the account's
    // name; when the check fails the line's code and name are emptied and the refusal says
    // why (the window shows it in a box, the command line prints it).
    Outcome setLineAccount(qint64 id, const QString &typedCode);
    // An account chosen in the picker: refused without change when it has sub-accounts
    // (the panel stays open); otherwise the line gets its code and name.
    Outcome pickLineAccount(qint64 id, const QString &code);

    // Amount of a receipt or payment line, or the debit or credit of a transfer line
    // (the other side becomes 0). Refuses amounts beyond maxLineAmount(), and any change of
    // a line split over departments (msgSplitLineAmount): its split is changed instead.
    Outcome setAmount(qint64 id, Money amount, AmountSide side = AmountSide::Debit);
    // Both amounts of a transfer line as typed into the grid (a line with both is dropped at saving).
    Outcome setTransferAmounts(qint64 id, Money debit, Money credit);
    // The amount window's starting total: the line amount, or the side's amount on a transfer line.
    Money amountOf(qint64 id, AmountSide side = AmountSide::Debit) const;

    // Checks the header account of a receipt (setSkDfkm) or payment (setFkDfkm) tab: it must be
    // the level-1 cash or bank account or one of their sub-accounts ("科目不正确！") and exist in
    // the working year ("科目信息不存在！"). On success the message is the label to show: the
    // account's full name followed by "...".
    Outcome setSkDfkm(const QString &typedCode) const;
    Outcome setFkDfkm(const QString &typedCode) const { return setSkDfkm(typedCode); }

    // ---- department amounts of a line -----------------------------------------------------

    // Refuses "尚未设置部门，请先在部门设置中增加部门！" when no department exists; the window
    // then does not open.
    Outcome departmentsAvailable() const;
    // The departments for the 部门名称 list, by id.
    QList<ComboItem> departments() const;
    // Opens the split of one of the operator's lines; nothing for a line without an account
    // code (the 部门 button then does nothing).
    std::optional<DepartmentSplit> openDepartments(qint64 lineId) const;
    // 加入: adds the amount to the department's row of the line ("发生额不能为0！" for 0); a
    // department the line already has is added up (its side stays), a new one gets the side.
    Outcome addDepartmentAmount(qint64 lineId, const QString &departmentCode, Money amount, int side);
    // 修改: changes one row's department and amount ("发生额不能为0！" for 0). Rows are not
    // merged when the department changes to one the line already has. A row that is gone or
    // belongs to another operator is refused ("部门发生额不存在！").
    Outcome modifyDepartmentAmount(qint64 rowId, const QString &departmentCode, Money amount);
    // 删除 (after the question "您确定要删除该部门的发生额吗？").
    bool deleteDepartmentAmount(qint64 rowId);
    // 确定: the line's amount becomes the sum of its department amounts on the side (a
    // transfer line's other side 0) and it is marked split ("是"); with no rows the line's
    // amount becomes 0 and the mark goes.
    Outcome confirmDepartments(qint64 lineId, int side);

    // ---- common vouchers -----------------------------------------------------------------------

    // Pulls the common voucher with that code (zw_cypz.k_dh) into the current tab: the
    // operator's working lines go, its lines with a summary and an account of the working
    // year come in with amount 0 and the current kind. Gives the common voucher's header
    // account for the receipt tab (code, and its name followed by "..."), empty when it has
    // none; the window sets it whichever tab is current.
    struct CommonHeader {
        QString code;
        QString label;
    };
    CommonHeader pullCommonVoucher(const QString &commonCode, VoucherKind currentKind);

    // ---- saving -----------------------------------------------------------------------------

    // Saves the tab's voucher for an operator holding the right 凭证录入 (refused first
    // otherwise): checks (the header account as setSkDfkm checks it; a month that
    // closing has passed refused, postingrules::msgMonthClosed; every split line adding up to
    // its amount), blank-line removal, numbers of the month taken now,
    // one zw_pz row per line with the counter account, department amounts copied to the new
    // rows; then the working table starts afresh (initValue).
    //
    // Books on a server: when the connection goes away during the save, the working lines (kept
    // on the connection, so gone with it) are copied back once connected again, and the answer
    // says whether the voucher was stored whole (a success: the connection went at its commit)
    // or not at all (see InterruptedSave). While the server cannot be reached, the entry keeps
    // the lines; the next save first finds out what became of the interrupted one, so a voucher
    // is never stored twice.
    SaveResult save(VoucherKind kind, const VoucherHeader &header);
    SaveResult saveSkpz(const VoucherHeader &header) { return save(VoucherKind::Receipt, header); }
    SaveResult saveFkpz(const VoucherHeader &header) { return save(VoucherKind::Payment, header); }
    SaveResult saveZzpz(const VoucherHeader &header) { return save(VoucherKind::Transfer, header); }
    // The same save under numbers the voucher already has: a stored voucher being modified,
    // whose old rows the caller has removed inside its own transaction.
    SaveResult saveUnderNumbers(VoucherKind kind, const VoucherHeader &header, int serial, int kindNumber);

    // Messages of the checks (the exact texts of the "系统提示" boxes).
    static QString msgAccountsNotSetUp();   // 科目帐户设置不正确，请检查！
    static QString msgReceiptHeader();      // 应借科目不正确，请重新输入！
    static QString msgPaymentHeader();      // 应贷科目不正确，请重新输入！
    static QString msgOutsideMonth();       // 只能录入与工作日期同月的凭证，不能录入其他月份的凭证！
    static QString msgUnbalanced();         // 借贷不平，请重新输入！
    // The same, followed by the difference: 借贷不平，请重新输入！（借贷差额：10.00）
    static QString msgUnbalanced(Money debit, Money credit);
    // "借贷差额：12.50" (debit less credit), as the transfer tab's footer shows it while keying.
    static QString differenceText(Money debit, Money credit);
    // The question when a window with typed lines is left.
    static QString msgUnsavedVoucher() { return QStringLiteral("当前凭证还未保存，是否保存？"); }
    static QString msgZeroDepartmentAmount(); // 发生额不能为0！
    static QString msgNoDepartments();
    static QString msgSplitLineAmount();      // an amount change on a line split over departments
    static QString msgSplitOutOfStep(int line); // a split that no longer adds up to its line

private:
    bool ownsLine(qint64 id) const;
    void requireSession() const;
    QString cashCode() const;
    QString bankCode() const;
    struct KeptNumbers {
        int serial = 0;
        int kindNumber = 0;
    };
    SaveResult saveInTransaction(VoucherKind kind, const VoucherHeader &header, const KeptNumbers *kept = nullptr);
    SaveResult saveOnce(VoucherKind kind, const VoucherHeader &header, const KeptNumbers *kept);

    // The session's working lines and department amounts, every column, as stored.
    struct WorkCopy {
        QList<QVariantList> lines;
        QList<QVariantList> departments;
    };
    WorkCopy copyOfWork() const;
    // The lines as read, without keeping a copy (lines() and line() keep one: see remember).
    QList<WorkLine> readLines(VoucherKind kind) const;
    std::optional<WorkLine> readLine(qint64 id) const;
    // Keeps a copy of the session's working lines as the desk was last shown them.
    void remember() const;
    void restoreWork(const WorkCopy &copy);
    // A save the lost connection interrupted, until what became of it is known.
    struct Interrupted {
        WorkCopy work;
        QList<qint64> writtenIds; // the rows of zw_pz its transaction had written
        QString date;
        int serial = 0;
        int kindNumber = 0;
        QString lost; // the message of the lost connection
    };
    // Connects again, finds out whether the interrupted save was stored, and brings the
    // working lines back when it was not.
    SaveResult settleInterrupted();

    SqlConnection &m_db;
    const SessionState &m_session;
    const EntrySession &m_entry;
    QString m_sessionId;
    std::optional<Interrupted> m_interrupted;
    mutable std::optional<WorkCopy> m_seen;
    Interrupted m_underway; // numbers and rows of the save running now
};

} // namespace qv
