#pragma once

class QCoreApplication;

namespace qv::ui {

// Makes the toolkit's own texts Chinese whatever the system's language: the buttons of
// message boxes (确定, 取消), the file dialogs (打开, 保存), the text boxes' context menu,
// and the calendar's month and day names. The program's own texts and formats (amounts,
// dates as yyyy-MM-dd) are written out explicitly and do not change.
//
// The toolkit's catalogue is looked for in translations/ beside the program, then where
// the toolkit keeps its translations. False when neither has it: the toolkit's texts then
// stay in English and the program runs on.
bool installToolkitTranslations(QCoreApplication &app);

} // namespace qv::ui
