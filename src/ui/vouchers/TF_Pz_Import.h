#pragma once

#include "widgets/ImportWizard.h"

namespace qv::ui {

// The voucher import window ("凭证信息导入"), opened from the voucher query's 导入: the import
// frame's introduction and file page, over the core's voucher import.
class TF_Pz_Import : public ImportWizard {
    Q_OBJECT
public:
    explicit TF_Pz_Import(const AppContext &ctx, QWidget *parent = nullptr);

    // The shipped template beside the program.
    static QString templatePath();

protected:
    Run run(const ImportTable &table, const Progress &progress) override;
};

} // namespace qv::ui
