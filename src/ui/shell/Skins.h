#pragma once

#include <QPalette>
#include <QString>
#include <QStringList>

namespace qv::ui::skins {

// The looks the program offers, in the order of the chooser.
const QStringList &names();

// Folder of the skin files: skinfiles/ beside the program (QUORVANE_SKIN_DIR overrides).
QString skinDir();

// A skin file is a Qt style sheet "<name>.qss" whose header comment carries the palette:
//   @palette window=#rrggbb windowText=#rrggbb base=#... text=#... button=#... buttonText=#...
//            highlight=#... highlightedText=#... alternateBase=#... toolTipBase=#... toolTipText=#...
struct Skin {
    QString name;
    QPalette palette;
    QString styleSheet;
};
// Reads a skin file; false when the file is missing or unreadable.
bool load(const QString &name, Skin &out);

// Applies the named skin to the whole application. A name that is not offered, or whose
// file is missing, leaves the current look as it is and answers false. Applying the skin
// that is already applied does nothing.
bool apply(const QString &name);
// The skin last applied successfully (empty before the first).
QString applied();

} // namespace qv::ui::skins
