#pragma once

#include "session/AppContext.h"

#include <QString>
#include <functional>

class QWidget;

namespace qv::ui::functions {

// Work windows plug into the main window through this registry: a window family registers
// an opener under its window class name, and the main window's function button for that
// id becomes usable. The opener gets the main window's context, shows its window modally
// (created on first use and kept, see keptWindow) and returns the window's answer when it
// closes; the main window then runs its activation again (account-set information, schema
// upgrade, title, skin).
//
// The rights check is the main window's, from the core's rights table (session/Rights.h):
// an opener is only called for an operator who has the right. Engine errors (qv::DbError)
// thrown by an opener are shown in the "系统提示" box.
//
// Ids (button -> id):
//   btn_Menu1_Btn1  TF_Pzlr       凭证录入
//   btn_Menu1_Btn2  TF_Pzcx       凭证查询          also btn_Djcx; afterwards, when
//                                                  it answers openVoucherPage (the
//                   TF_Pzcx_One   single voucher page   old returnFlag "one"), is opened
//   btn_Menu1_Btn3  TF_Pzcx       凭证审核          the same: 单页查看 opens the page
//   btn_Menu1_Btn4  TF_Byjz       本月结帐
//   btn_Menu1_Btn5  TF_Rjdgl      日结单管理
//   btn_Menu1_Btn6  TF_Rjzcx      日记帐查询
//   btn_Menu1_Btn7  TF_Mxzcx      明细帐查询
//   btn_Menu1_Btn8  TF_Zzcx       总帐查询
//   btn_Menu4_Btn1  TF_Zcfzb      资产负债表
//   btn_Menu4_Btn2  TF_Srzcb      收入支出表
//   btn_Menu4_Btn3  TF_Kmhzb      科目汇总表
//   btn_Menu4_Btn4  TF_Wlkxmxb    往来款项明细表
//   btn_Menu4_Btn5  TF_Jfsjqkb    经费收缴情况表
//   btn_Menu4_Btn6  TF_Yjsb       预决算表
//   btn_Menu5_Btn1  TF_Zpdj       支票登记
//   btn_Menu5_Btn2  TF_Bmhs       部门核算
//   btn_Menu5_Btn3  TF_Hfdzqzt    恢复登帐前状态
//   btn_Menu5_Btn4  TF_Zlpzh      整理凭证号
//   btn_Menu5_Btn6  TF_Backup     数据备份
//   btn_Menu5_Btn7  TF_Restore    数据恢复
//   btn_Menu5_Btn5  (the skin chooser, built into the main window; no rights check)
//   btn_Menu6_Btn1  TF_Ztgl       帐套管理
//   btn_Menu6_Btn2  TF_Kmzh       设置科目帐户      also the large centre pictures
//   btn_Menu6_Btn3  TF_User       人员管理
//   btn_Menu6_Btn4  TF_Dept       部门管理
//   btn_Menu6_Btn5  TF_Jsfs       设置结算方式
//   btn_Menu6_Btn6  TF_Wbhl       设置外币汇率
//   btn_Menu6_Btn7  TF_Cyzy       设置常用摘要
//   btn_Menu6_Btn8  TF_Cypz       设置常用凭证
//   btn_Menu6_Btn9  TF_Sjql       数据清理
//   btn_Menu6_Btn10 TF_Czrz       操作日志          (the built-in administrator only)
//
// Registering from a window's own .cpp file:
//   QV_REGISTER_FUNCTION("TF_Zpdj", [](const AppContext &ctx, QWidget *parent) {
//       static QPointer<TF_Zpdj> window;
//       keptWindow(window, ctx, parent)->exec();
//       return FunctionResult();
//   });
// The desktop program links the whole of qv_ui, so such static registrations always run.

// What a work window answers the main window when it closes.
struct FunctionResult {
    // The voucher query asks for the single voucher page of its current voucher next.
    bool openVoucherPage = false;
};
using Opener = std::function<FunctionResult(const AppContext &ctx, QWidget *parent)>;

// Registers (or replaces) the opener of a function; an empty opener removes it. Returns
// true so it can initialise a static.
bool registerFunction(const QString &id, Opener open);
void unregisterFunction(const QString &id);
// The registered opener, or an empty one.
Opener opener(const QString &id);
bool isRegistered(const QString &id);

} // namespace qv::ui::functions

#define QV_FN_CONCAT_INNER(a, b) a##b
#define QV_FN_CONCAT(a, b) QV_FN_CONCAT_INNER(a, b)
#define QV_REGISTER_FUNCTION(id, ...)                                                                        \
    static const bool QV_FN_CONCAT(qvFunctionRegistered_, __LINE__) =                                        \
        ::qv::ui::functions::registerFunction(QStringLiteral(id), __VA_ARGS__)
