#pragma once

class QApplication;

namespace qv::ui {

// What the desktop program sets on its application before the first window: the toolkit's
// own texts in Chinese (installToolkitTranslations), and no display name, since the toolkit
// would append one to every window's title and titles are exactly the windows' own.
void prepareApplication(QApplication &app);

} // namespace qv::ui
