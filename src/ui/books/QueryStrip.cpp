/*
 * Inserts extra widgets into a query window's frame by position. The frame's top layout holds the
 * tool row at item 0 and the criteria strip at item 1. Each helper adds nothing when the expected
 * row is missing or is not a box layout.
 */
#include "books/QueryStrip.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace qv::ui {

namespace {

// The frame lays out the tool row first and the criteria strip second.
QBoxLayout *row(QDialog *window, int index)
{
    // Null when the window has no layout or no item at that index. qobject_cast also yields null
    // for a layout that is not a box layout.
    QLayoutItem *item = window->layout() ? window->layout()->itemAt(index) : nullptr;
    return item ? qobject_cast<QBoxLayout *>(item->layout()) : nullptr;
}

} // namespace

void addCriteria(QDialog *window, const QList<QWidget *> &widgets)
{
    QBoxLayout *strip = row(window, 1);
    if (!strip)
        return;
    auto *search = window->findChild<QPushButton *>(QStringLiteral("btnSearch2"));
    // Without a search button, the widgets are appended at the end.
    int at = search ? strip->indexOf(search) : strip->count();
    for (QWidget *w : widgets)
        strip->insertWidget(at++, w);
}

void addToolButtons(QDialog *window, const QList<QWidget *> &buttons)
{
    QBoxLayout *tools = row(window, 0);
    if (!tools)
        return;
    // The buttons keep their order and go in ahead of the frame's own.
    int at = 0;
    for (QWidget *w : buttons)
        tools->insertWidget(at++, w);
}

} // namespace qv::ui
