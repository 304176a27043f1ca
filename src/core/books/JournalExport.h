#pragma once

#include "common/CodeLevels.h"

#include <QHash>
#include <QString>

class QIODevice;

namespace qv {

class SqlConnection;

// The vouchers of one year as a plain-text accounting journal that general plain-text
// accounting tools read: one transaction per voucher, one posting per line, amounts exact in
// CNY with debits positive. Every transaction sums to zero.
namespace journalexport {

struct Result {
    int transactions = 0; // the opening transaction included
    qint64 postings = 0;
};

// The account as the journal names it: "CODE 名称" of each level from the top, joined by ':'
// ("403 上级补助收入:40301 回拨补助"). Characters the journal reads as syntax (':', tabs, runs
// of spaces, ';') are replaced.
QString accountPath(const QString &code, const QHash<QString, QString> &names, const CodeLevels &levels);

// Writes the year: first the opening balances of the year's detail accounts against
// "期初余额" dated 1 January (left out when there are none), then every voucher dated in the
// year by date and serial, described as "收-12", "付-3" or "转-7" and its first summary;
// each line's summary follows its posting as a comment. Receipt and payment vouchers also post
// their counter account (cash or bank), as the ledgers do, one posting per counter account. A
// voucher stored out of balance gets a posting to "待查差额" for the difference, so the file
// always reads. Posted vouchers are marked cleared ("*"), unreviewed ones pending ("!").
// A year without vouchers or balances gives a journal with no transactions.
Result write(SqlConnection &db, const QString &year, const CodeLevels &levels, const QString &title, QIODevice &out);

} // namespace journalexport
} // namespace qv
