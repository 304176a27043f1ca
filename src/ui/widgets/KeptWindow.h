#pragma once

#include "session/AppContext.h"

#include <QPointer>
#include <QWidget>

namespace qv::ui {

// The window held in `slot`, created on first use and kept for the rest of the run, shown
// over `parent`. A window made for other books (another context) is replaced, so a kept
// window never works on a module or session that has gone. The window type takes
// (const AppContext &, QWidget *parent) and answers context().
template <typename Window>
Window *keptWindow(QPointer<Window> &slot, const AppContext &ctx, QWidget *parent)
{
    if (slot && !(slot->context() == ctx))
        delete slot.data();
    if (!slot)
        slot = new Window(ctx, parent);
    else if (slot->parentWidget() != parent)
        slot->setParent(parent, slot->windowFlags());
    return slot.data();
}

} // namespace qv::ui
