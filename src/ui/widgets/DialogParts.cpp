/*
 * Builds the parts shared by the small add and modify dialogs. dialogButton makes buttons that
 * never become the default, so Enter is left to the window's own key handling. layoutFormDialog
 * creates the dialog's top layout, stacking the form, any extra widgets and a right-aligned button
 * row, so the form and buttons must exist before it is called.
 */
#include "widgets/DialogParts.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

QPushButton *dialogButton(QWidget *parent, const QString &caption, const QString &objectName)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    // An auto-default button in a QDialog becomes the default while it has the focus; turning that
    // off keeps Enter from pressing it.
    button->setAutoDefault(false);
    return button;
}

void layoutFormDialog(QDialog *dialog, QFormLayout *form, const QList<QPushButton *> &buttons,
                      const QList<QWidget *> &below)
{
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *button : buttons)
        row->addWidget(button);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addLayout(form);
    for (QWidget *widget : below) {
        layout->addSpacing(6);
        layout->addWidget(widget);
    }
    layout->addSpacing(8);
    layout->addLayout(row);
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace qv::ui
