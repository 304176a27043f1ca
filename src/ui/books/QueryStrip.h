#pragma once

#include <QList>

class QDialog;
class QWidget;

namespace qv::ui {

// Extra controls for a query window's frame: criteria beside the frame's own, before
// "查询(F2)"; tool buttons before the frame's first.
void addCriteria(QDialog *window, const QList<QWidget *> &widgets);
void addToolButtons(QDialog *window, const QList<QWidget *> &buttons);

} // namespace qv::ui
