#pragma once

#include <QList>
#include <QString>

class QDialog;
class QFormLayout;
class QPushButton;
class QWidget;

namespace qv::ui {

// A dialog button that never becomes the default: Enter and the function keys belong to
// the window's own key handling (KeyFilter), not to whichever button has the focus.
QPushButton *dialogButton(QWidget *parent, const QString &caption, const QString &objectName);

// The small form dialog every add and modify window uses: the form (and any widgets under
// it), then the buttons at the right; the dialog keeps the size its contents need.
void layoutFormDialog(QDialog *dialog, QFormLayout *form, const QList<QPushButton *> &buttons,
                      const QList<QWidget *> &below = {});

} // namespace qv::ui
