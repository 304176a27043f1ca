/*
 * Loads named skins from style-sheet files and applies them to the whole application. load accepts
 * only names from the fixed list. It reads name.qss from skinDir and builds a palette from lines
 * in that file that start with @palette. apply uses load, sets the Fusion style once per process,
 * then installs the palette and style sheet. It records the applied name so that applying the same
 * skin again does nothing.
 */
#include "shell/Skins.h"

#include "common/ProgramFiles.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStyleFactory>

namespace qv::ui::skins {

namespace {

QString &appliedName()
{
    // The name of the last skin applied; empty until the first successful apply.
    static QString name;
    return name;
}

void setRole(QPalette &palette, const QString &role, const QColor &color)
{
    static const QHash<QString, QPalette::ColorRole> roles{
        {QStringLiteral("window"), QPalette::Window},
        {QStringLiteral("windowText"), QPalette::WindowText},
        {QStringLiteral("base"), QPalette::Base},
        {QStringLiteral("alternateBase"), QPalette::AlternateBase},
        {QStringLiteral("text"), QPalette::Text},
        {QStringLiteral("button"), QPalette::Button},
        {QStringLiteral("buttonText"), QPalette::ButtonText},
        {QStringLiteral("highlight"), QPalette::Highlight},
        {QStringLiteral("highlightedText"), QPalette::HighlightedText},
        {QStringLiteral("toolTipBase"), QPalette::ToolTipBase},
        {QStringLiteral("toolTipText"), QPalette::ToolTipText},
        {QStringLiteral("link"), QPalette::Link},
        {QStringLiteral("placeholderText"), QPalette::PlaceholderText},
    };
    const auto it = roles.constFind(role);
    // Unknown role names are ignored.
    if (it == roles.cend())
        return;
    palette.setColor(QPalette::All, it.value(), color);
    // The disabled forms of the text roles get the same colour at alpha 120, so disabled widgets
    // look dimmed.
    if (it.value() == QPalette::WindowText || it.value() == QPalette::Text || it.value() == QPalette::ButtonText) {
        QColor dim = color;
        dim.setAlpha(120);
        palette.setColor(QPalette::Disabled, it.value(), dim);
    }
}

} // namespace

const QStringList &names()
{
    static const QStringList list{
        QStringLiteral("Black"),           QStringLiteral("Blue"),             QStringLiteral("Caramel"),
        QStringLiteral("Coffee"),          QStringLiteral("DarkRoom"),         QStringLiteral("DarkSide"),
        QStringLiteral("Foggy"),           QStringLiteral("GlassOceans"),      QStringLiteral("iMaginary"),
        QStringLiteral("Lilian"),          QStringLiteral("LiquidSky"),        QStringLiteral("LondonLiquidSky"),
        QStringLiteral("McSkin"),          QStringLiteral("MoneyTwins"),       QStringLiteral("Office2007Black"),
        QStringLiteral("Office2007Blue"),  QStringLiteral("Office2007Green"),  QStringLiteral("Office2007Pink"),
        QStringLiteral("Office2007Silver"), QStringLiteral("Office2010Black"), QStringLiteral("Office2010Blue"),
        QStringLiteral("Office2010Silver"), QStringLiteral("Pumpkin"),         QStringLiteral("Seven"),
        QStringLiteral("Sharp"),           QStringLiteral("Silver"),           QStringLiteral("SpringTime"),
        QStringLiteral("Stardust"),        QStringLiteral("Summer2008"),
    };
    return list;
}

QString skinDir()
{
    // A non-empty environment value overrides the program's skinfiles folder.
    const QString fromEnv = qEnvironmentVariable("QUORVANE_SKIN_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return programfiles::path(QStringLiteral("skinfiles"));
}

bool load(const QString &name, Skin &out)
{
    // A name outside the list is refused even if such a file exists, so only listed file names are
    // ever opened.
    if (!names().contains(name))
        return false;
    QFile file(QDir(skinDir()).filePath(name + QStringLiteral(".qss")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    out.name = name;
    out.styleSheet = QString::fromUtf8(file.readAll());
    // Starting from a default palette on every load means roles the file does not name keep their
    // defaults, not the previous skin's colours.
    out.palette = QPalette();
    // Matches role=#rrggbb pairs. For example, the line "@palette window=#f0f0f0 text=#101010"
    // sets Window and Text, while colours not written as six hex digits are skipped.
    static const QRegularExpression pair(QStringLiteral("(\\w+)=(#[0-9A-Fa-f]{6})"));
    for (const QString &line : out.styleSheet.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(QLatin1String("@palette")))
            continue;
        auto it = pair.globalMatch(trimmed);
        while (it.hasNext()) {
            const auto m = it.next();
            setRole(out.palette, m.captured(1), QColor(m.captured(2)));
        }
    }
    return true;
}

bool apply(const QString &name)
{
    // The same name as the last applied skin returns true without rereading its file. An empty
    // name also returns true before any skin has been applied.
    if (name == appliedName())
        return true;
    Skin skin;
    if (!load(name, skin))
        return false;
    // Without a QApplication nothing is styled, but the name is still recorded.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // Fusion is set only once per process; if the factory returns null, the current style
        // stays and is not tried again.
        static bool styled = false;
        if (!styled) {
            if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
                QApplication::setStyle(fusion);
            styled = true;
        }
        QApplication::setPalette(skin.palette);
        app->setStyleSheet(skin.styleSheet);
    }
    // The name is recorded only after load has succeeded.
    appliedName() = name;
    return true;
}

QString applied() { return appliedName(); }

} // namespace qv::ui::skins
