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
// A few texts the toolkit's catalogue lacks (the file dialog's "Folder") are supplied here.
bool installToolkitTranslations(QCoreApplication &app);

// Run before the application is made: the toolkit reads the system's locale once, at its
// start, and its file dialog writes modification dates and file sizes in it ("13 Dec 2026",
// "1 bytes" on a system set up in English or not at all). Unless the system already speaks
// Chinese, the program's locale becomes zh_CN. Amounts and dates the program writes itself
// do not depend on it.
void preferChineseSystemLocale();

} // namespace qv::ui
