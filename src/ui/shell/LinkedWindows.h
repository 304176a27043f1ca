#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace qv {
class AppContext;
}

namespace qv::ui::linked {

// Windows that other windows open with arguments (a voucher, an account set), beside the
// main window's function registry. A window family registers its entry from its own .cpp
// file with QV_LINK_WINDOW; a caller asks for the entry and leaves its button disabled while
// the entry is empty (the family is not linked into this build).
//
//   modifyVoucher   TF_PzModi        the voucher query's 修改: the stored voucher of a date and
//                                    serial; true when the modification was saved
//   importVouchers  TF_Pz_Import     the voucher query's 导入; true when anything was imported
//   backupSet       TF_Ztgl_BackUp   the account-set list's backup of the set with that file
//   restoreSet      TF_Ztgl_Restore  the account-set list's restore of a set that is not open;
//                                    true when it was restored
struct Entries {
    std::function<bool(const AppContext &ctx, const QString &date, int serial, QWidget *parent)> modifyVoucher;
    std::function<bool(const AppContext &ctx, QWidget *parent)> importVouchers;
    std::function<void(const AppContext &ctx, const QString &dbName, QWidget *parent)> backupSet;
    std::function<bool(const AppContext &ctx, const QString &dbName, QWidget *parent)> restoreSet;
};

// The process's entries (filled by the static registrations before main runs).
Entries &entries();

} // namespace qv::ui::linked

#define QV_LINK_CONCAT_INNER(a, b) a##b
#define QV_LINK_CONCAT(a, b) QV_LINK_CONCAT_INNER(a, b)
// Registers one entry: QV_LINK_WINDOW(modifyVoucher, [](const AppContext &ctx, ...) { ... });
#define QV_LINK_WINDOW(member, ...)                                                                          \
    static const bool QV_LINK_CONCAT(qvLinkedWindow_, __LINE__) =                                            \
        (::qv::ui::linked::entries().member = __VA_ARGS__, true)
