#include "shell/AppStart.h"

#include "widgets/Translations.h"

#include <QApplication>
#include <QIcon>

namespace qv::ui {

void prepareApplication(QApplication &app)
{
    installToolkitTranslations(app);
    app.setQuitOnLastWindowClosed(false);
    // The installed desktop entry and icon are both named "quorvane"; a build tree has neither.
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvane"));
    app.setWindowIcon(QIcon::fromTheme(QStringLiteral("quorvane")));
}

} // namespace qv::ui
