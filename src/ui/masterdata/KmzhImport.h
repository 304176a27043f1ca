#pragma once

#include "widgets/ImportWizard.h"

class QComboBox;

namespace qv::ui {

// The chart import wizard ("导入科目帐户"): the import frame with one page of its own, the
// choice of the year whose chart is replaced (RzPanel2: comNian, btnPriv2, btnExit2, btnNext2).
class TF_Kmzh_Import : public ImportWizard {
    Q_OBJECT
public:
    explicit TF_Kmzh_Import(const AppContext &ctx, QWidget *parent = nullptr);

    // The shipped template beside the program.
    static QString templatePath();

    // Shows step 1..3 (the panels RzPanel1..RzPanel3).
    void showStep(int step) { showPage(step); }
    int step() const { return page(); }

    void btnNext2Click();

protected:
    Run run(const ImportTable &table, const Progress &progress) override;
    void reset() override;

private:
    QComboBox *m_year;
};

} // namespace qv::ui
