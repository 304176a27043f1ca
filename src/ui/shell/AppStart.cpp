#include "shell/AppStart.h"

#include "widgets/Translations.h"

#include <QApplication>

namespace qv::ui {

void prepareApplication(QApplication &app)
{
    installToolkitTranslations(app);
    app.setQuitOnLastWindowClosed(false);
}

} // namespace qv::ui
