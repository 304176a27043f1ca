#pragma once

#include "books/TF_Zpdj_Add.h"

namespace qv::ui {

// 修改支票: the cheque form on a stored cheque.
class TF_Zpdj_Modi : public TF_Zpdj_Add {
    Q_OBJECT
public:
    explicit TF_Zpdj_Modi(const AppContext &ctx, QWidget *parent = nullptr) : TF_Zpdj_Add(ctx, parent)
    {
        setModifyTitle();
    }
};

} // namespace qv::ui
