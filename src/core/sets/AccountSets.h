#pragma once

#include "common/Outcome.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace qv {

class DataModule;
struct SessionState;

// The catalog of account sets (zw_ztxx in data/codeinfo.dll): listing, creating, renaming and
// deleting sets. A set is listed only once its books file is complete, and a set's file is
// never left behind without its catalog row.
namespace accountsets {

// The four names of a set that can be edited after creation.
struct SetNames {
    QString setName;   // zt_name
    QString unitName;  // dw_name
    QString unitShort; // dw_jc
    QString manager;   // zt_cwfzr
};

// One catalog row.
struct AccountSet {
    QString sn; // zt_sn
    QString dbName;
    SetNames names;
    std::array<int, 6> levels{3, 2, 2, 2, 2, 2};
    int voucherStyle = 0;  // zt_pzsy
    int numberingKind = 2; // zt_pzbhlx
    int reviewFlow = 0;    // zt_pzfhlc
    int summaryKind = 0;   // zt_pzhzfs
    QString currency;      // zt_jzbwb
    QString currencyName;  // zt_jzbwbmc
    QString startDate;     // zt_qyrq "yyyy-MM-dd"
    QString year;          // zt_nian
    QString month;         // zt_yue
};

// What a new set is made of. The voucher options always take their fixed values.
struct NewSet {
    SetNames names;
    std::array<int, 6> levels{3, 2, 2, 2, 2, 2};
    QString startDate; // "yyyy-MM-dd"; its year is the set's accounting year
    QString currency = QStringLiteral("RMB");
    // Empty for a books file in the data folder; else the server's URL (no password), where
    // the set gets a schema of its own, zt_<number>.
    QString serverUrl;
};

struct Created {
    Outcome outcome;
    QString sn;     // "100001"
    QString dbName; // "cwgl_100001.mdb", or "URL#zt_100001" for a server set
};

// Steps of a creation, for a progress display: called with (done, total).
using Progress = std::function<void(int done, int total)>;

inline const QString kBuiltInDbName = QStringLiteral("cwgl.mdb");

// The catalog in the order of its rows.
QList<AccountSet> list(DataModule &dm);
// The catalog row of a set; false when the catalog does not list it.
bool find(DataModule &dm, const QString &dbName, AccountSet *out);
// The number the next new set takes: the highest number plus one.
QString nextSerial(DataModule &dm);

// The base currencies a set can keep its books in, and the name of each ("" for others).
QStringList currencyCodes();
QString currencyName(const QString &code);

// The four names, trimmed and made safe to store, and checked in the window's order
// ("帐套名称必须填写！", ...).
SetNames cleanNames(const SetNames &names);
Outcome checkNames(const SetNames &names);

// True when every code of the standard trade-union chart is a valid code under the levels;
// a new set starts with that chart (and the statement templates made for it) only then.
bool standardChartFits(const std::array<int, 6> &levels);

// Builds the new set's books from scratch under a temporary name (on a server: in a new
// schema, in one server transaction, so a failure leaves no schema behind) (tables and seed rows, the
// standard chart and statement templates where the levels allow), puts the file in place and
// then lists it in the catalog, in one catalog transaction. Any failure leaves neither file
// nor row. Success carries "帐套创建成功！".
Created create(DataModule &dm, const NewSet &wanted, const Progress &progress = {});

// Renames a set (the four names only). Success carries "帐套修改成功！".
Outcome modify(DataModule &dm, const QString &dbName, const SetNames &names);

// The refusals of a delete, before the question is asked: the open set, the built-in set.
Outcome checkRemovable(DataModule &dm, const SessionState &session, const QString &dbName);
// Deletes the catalog row and the set's file (a file already missing is fine).
Outcome remove(DataModule &dm, const SessionState &session, const QString &dbName);

} // namespace accountsets
} // namespace qv
