#pragma once

#include "common/Outcome.h"
#include "vouchers/VoucherEntry.h"

#include <QString>

namespace qv {

class EntrySession;
class SqlConnection;
struct SessionState;

// The header of a stored voucher as the modification window shows it.
struct StoredVoucherHeader {
    QString date;               // k_rq
    int serial = 0;             // k_lsh
    VoucherKind kind = VoucherKind::Receipt;
    int kindNumber = 0;         // k_kjh
    QString headerAccount;      // k_dfkm of receipt and payment vouchers
    QString headerAccountLabel; // its name in the working year followed by "..."
    QString settlementCode;     // k_zpl
    QString chequeNo;           // k_zph
    QString finManager;         // k_cwfzr
    QString maker;              // k_zz
    QString attachments;        // k_fj
};

// The answer of loading a voucher for modification.
struct ModifyLoad {
    Outcome outcome;            // refused with the window's message; nothing loaded
    StoredVoucherHeader header;
    int lines = 0;
    // Set when lines name accounts that have left the chart of the working year: they are
    // loaded with their code and no name, and the save refuses them until another account
    // is chosen.
    QString notice;
    explicit operator bool() const { return outcome.ok; }
};

// Modifying a stored voucher (one date and serial) in the working lines of an entry session:
// its lines and department amounts are loaded, edited as in entry, and saved back under the
// same serial and kind numbers.
//
// Only the voucher's maker may modify it, and the maker always sees every line, also lines
// whose account has since left the chart; another operator is refused, so no line is lost
// unseen. The save removes the stored rows and department amounts and writes the new ones
// in one transaction, re-checking under the write lock that the voucher may still be
// modified: a refusal or an engine error leaves the stored voucher exactly as it was. A
// voucher cannot be modified into nothing (deleting has its own command, with its question),
// nor moved out of the working month, nor onto a date where another voucher has its serial.
// On a server, a voucher loaded at one desk is refused at the others until it is saved or
// left ("该凭证正在被李会计修改！"), and the save's checks under the write lock see a review
// made at another desk meanwhile.
class VoucherModification {
public:
    // The entry session must outlive this object.
    VoucherModification(SqlConnection &db, const SessionState &session, const EntrySession &entrySession);

    // Whether the operator may modify the voucher: it exists, is not reviewed, not posted or
    // booked, lies in the working month, is the operator's own, and closing has not passed
    // its month (postingrules::monthClosed).
    Outcome canModify(const QString &date, int serial) const;

    // Checks canModify, then replaces the session's working lines with the voucher's lines
    // (in the order of their stored identity) and their department amounts, keyed to the
    // new working lines.
    ModifyLoad load(const QString &date, int serial);

    // Saves the working lines of the voucher's kind over the stored voucher loaded from
    // `original`, for an operator holding 凭证查询 or 凭证审核 (refused first otherwise): the
    // header's date may move within the working month, maker and person in charge stay those
    // stored. On success the working lines are cleared.
    SaveResult save(const StoredVoucherHeader &original, const VoucherHeader &header);

    // Leaves the voucher loaded for modification: on a server another desk may open it again
    // (a save does it itself; a window that closes without saving calls it).
    void release();

    static QString msgOpenElsewhere(const QString &operatorName); // 该凭证正在被…修改！
    static QString msgReviewed();      // 已审核的凭证不能修改！
    static QString msgPosted();        // 已登帐的凭证不能修改！
    static QString msgOtherMonth();    // 只能修改与工作日期同月的凭证，不能修改跨月份的凭证！
    static QString msgOtherMaker();    // only the maker modifies a voucher
    static QString msgNothingLeft();   // every line blank: the voucher would vanish
    static QString msgSerialTaken(const QString &date, int serial);

private:
    SqlConnection &m_db;
    const SessionState &m_session;
    const EntrySession &m_entry;
};

} // namespace qv
