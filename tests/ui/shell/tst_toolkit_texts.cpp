// The toolkit's own texts (message-box buttons, file dialogs, the text boxes' menu, the
// calendar) read Chinese under an English or C system locale, prepared the way the program
// prepares its application; and window titles are the windows' own, with nothing appended.

#include "shell/AppStart.h"
#include "widgets/Translations.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

namespace {

// "打开(&O)" and "&Open" as the user reads them: without the accelerator marks.
QString plain(QString text)
{
    static const QRegularExpression accelerator(QStringLiteral("\\(&.\\)|&"));
    return text.remove(accelerator).trimmed();
}

} // namespace

class TstToolkitTexts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messageBoxButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("ok") << int(QMessageBox::Ok) << "确定";
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << "取消";
        QTest::newRow("yes") << int(QMessageBox::Yes) << "是";
        QTest::newRow("no") << int(QMessageBox::No) << "否";
        QTest::newRow("save") << int(QMessageBox::Save) << "保存";
        QTest::newRow("open") << int(QMessageBox::Open) << "打开";
        QTest::newRow("close") << int(QMessageBox::Close) << "关闭";
    }
    void messageBoxButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        QMessageBox box(QMessageBox::Information, QStringLiteral("系统提示"), QStringLiteral("正文"),
                        QMessageBox::StandardButton(button));
        QAbstractButton *b = box.button(QMessageBox::StandardButton(button));
        QVERIFY(b);
        QCOMPARE(plain(b->text()), text);
    }

    void fileDialogs_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("accept");
        QTest::newRow("open") << int(QFileDialog::AcceptOpen) << "打开";
        QTest::newRow("save") << int(QFileDialog::AcceptSave) << "保存";
    }
    void fileDialogs()
    {
        QFETCH(int, mode);
        QFETCH(QString, accept);
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptMode(mode));
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QStringList texts;
        for (QAbstractButton *b : buttons->buttons())
            texts << plain(b->text());
        QVERIFY2(texts.contains(accept), qPrintable(texts.join(',')));
        QVERIFY2(texts.contains(QStringLiteral("取消")), qPrintable(texts.join(',')));
    }

    // The file list of the dialog: the kind of a folder, sizes and dates in Chinese, whatever
    // the system's language.
    void fileDialogList()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        QFile file(dir.filePath("a.xlsx"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        QFileDialog dialog(nullptr, QStringLiteral("导出"), dir.path(), QStringLiteral("Excel 工作簿 (*.xlsx)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(list);
        QAbstractItemModel *model = list->model();
        QTRY_COMPARE(model->rowCount(list->rootIndex()), 2);
        QStringList cells;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < model->columnCount(list->rootIndex()); ++c)
                cells << model->index(r, c, list->rootIndex()).data().toString();
        const QString shown = cells.join(QLatin1Char('|'));
        QVERIFY2(shown.contains(QStringLiteral("文件夹")) && shown.contains(QStringLiteral("字节")), qPrintable(shown));
        static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{3,}"));
        for (const QString &cell : cells)
            if (!cell.endsWith(QStringLiteral(".xlsx")) && cell != QStringLiteral("sub"))
                // The type column names the file's type from the system's description ("Excel 2007
                // 电子表格"): a product name, not an untranslated word.
                QVERIFY2(!latinWord.match(QString(cell).remove(QStringLiteral("Excel"))).hasMatch(), qPrintable(cell));
    }

    void textBoxMenuAndCalendar()
    {
        QLineEdit box;
        std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
        QStringList items;
        for (QAction *a : menu->actions())
            items << plain(a->text()).section(QLatin1Char('\t'), 0, 0);
        for (const char *item : {"复制", "粘贴", "全选"})
            QVERIFY2(items.contains(QString::fromUtf8(item)), qPrintable(items.join(',')));

        QCalendarWidget calendar;
        QCOMPARE(calendar.locale().standaloneMonthName(3), QStringLiteral("三月"));
        QCOMPARE(calendar.locale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
    }

    void titlesAreTheWindowsOwn()
    {
        // The toolkit appends the application's display name, once one is set, to every
        // title the window system shows.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
    }
};

int main(int argc, char *argv[])
{
    // The system's language as on a machine set up in English or not at all.
    qputenv("LANG", "C");
    qputenv("LC_ALL", "C");
    qputenv("LANGUAGE", "");
    qv::ui::preferChineseSystemLocale();
    QApplication app(argc, argv);
    qv::ui::prepareApplication(app);
    TstToolkitTexts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_toolkit_texts.moc"
