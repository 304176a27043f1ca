#pragma once

#include "common/Outcome.h"

#include <QString>

namespace qv {

class AppContext;

// Data cleanup of the open account set: either the business data is emptied and the basic
// information (accounts, operators, departments) kept, or the books return to the state of a
// new account set. Each choice runs in one transaction: a failure leaves every table as it was.
namespace cleanup {

enum class Choice {
    KeepBasics, // 保留基本信息
    Everything, // 删除所有数据
};

struct CleanupResult {
    Outcome outcome; // success carries "删除完成！"
    // After 删除所有数据 only admin (empty password) is left: true when the logged-in operator
    // is gone and a change of operator is needed before any function is allowed again.
    bool operatorGone = false;
};

// Refused unless the session's operator holds the right 数据清理.
CleanupResult run(const AppContext &ctx, Choice choice);

// The backup offered before a cleanup, into the data home's backup folder. Success carries
// "备份完成！" and the file; a failure "数据库备份失败！" with the reason. It asks for the
// right 数据清理 (not 数据备份): it is part of the cleanup.
struct BackupFirst {
    Outcome outcome;
    QString file;
};
BackupFirst backupFirst(const AppContext &ctx);

} // namespace cleanup
} // namespace qv
