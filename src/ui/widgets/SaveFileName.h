#pragma once

#include <QString>

class QWidget;

namespace qv::ui {

// Asks for the name of a file to write through the save dialog, or through the provider
// tests install with setSaveFileProvider (DataGrid.h). Empty when cancelled.
QString askSaveFileName(QWidget *parent, const QString &caption, const QString &suggestedName,
                        const QString &filter);

} // namespace qv::ui
