#include "widgets/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qv::ui {

namespace {

// Texts of the toolkit that its Chinese catalogue does not carry.
class MissingToolkitTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        static const struct {
            const char *context, *source, *text;
        } texts[] = {
            {"QAbstractFileIconProvider", "Folder", "文件夹"},
            {"QAbstractFileIconProvider", "File", "文件"},
            {"QAbstractFileIconProvider", "%1 File", "%1 文件"},
            {"QAbstractFileIconProvider", "Drive", "驱动器"},
        };
        for (const auto &t : texts)
            if (qstrcmp(context, t.context) == 0 && qstrcmp(sourceText, t.source) == 0)
                return QString::fromUtf8(t.text);
        return QString();
    }
};

} // namespace

void preferChineseSystemLocale()
{
    // The locale the toolkit will read: LC_ALL, else LC_TIME, else LANG.
    QByteArray current = qgetenv("LC_ALL");
    if (current.isEmpty())
        current = qgetenv("LC_TIME");
    if (current.isEmpty())
        current = qgetenv("LANG");
    if (!current.startsWith("zh"))
        qputenv("LC_ALL", "zh_CN.UTF-8");
}

bool installToolkitTranslations(QCoreApplication &app)
{
    // Asked after the catalogue (the last installed is asked first), so it fills only gaps.
    QCoreApplication::installTranslator(new MissingToolkitTexts(&app));
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // Month and day names of the calendar and the date boxes come from the locale.
    QLocale::setDefault(chinese);

    const QStringList folders = {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    auto *translator = new QTranslator(&app);
    for (const QString &folder : folders) {
        if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
            return QCoreApplication::installTranslator(translator);
    }
    delete translator;
    return false;
}

} // namespace qv::ui
