// The desktop program: one running copy per user, the start-up picture, the data home and
// the default account set, then the main window (which shows the login).
#include "db/DataHome.h"
#include "common/MemoryUse.h"
#include "db/DataModule.h"
#include "db/DbError.h"
#include "session/AppContext.h"
#include "sets/Backup.h"
#include "shell/AppStart.h"
#include "shell/TF_Loading.h"
#include "shell/TF_Login.h"
#include "shell/TF_MainForm.h"
#include "widgets/Messages.h"

#include "widgets/Translations.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

} // namespace

int main(int argc, char *argv[])
{
    qv::keepFreedMemoryForReuse();
    qv::ui::preferChineseSystemLocale();
    QApplication app(argc, argv);
    qv::ui::prepareApplication(app);

    // One running copy: the lock file "qvcwgl" in the data home. A lock left behind by a copy
    // that crashed belongs to a process that no longer runs and is taken over.
    const QString home = qv::datahome::resolve();
    if (!QDir().mkpath(home)) {
        qv::ui::messages::error(nullptr, QStringLiteral("无法创建数据目录 %1。\n请检查该位置是否可写，"
                                                        "或设置环境变量 QUORVANE_HOME 指向一个可写的文件夹。")
                                             .arg(home));
        return 2;
    }
    QLockFile instance(QDir(home).filePath(QStringLiteral("qvcwgl.lock")));
    instance.setStaleLockTime(0);
    if (!instance.tryLock(0))
        return 0;

    {
        qv::ui::TF_Loading splash(envInt("QUORVANE_SPLASH_STEP_MS", 1000));
        splash.exec();
    }

    std::unique_ptr<qv::DataModule> dm;
    try {
        qv::datahome::ensure(home);
        // What a killed backup or restore left in the data folder goes first.
        qv::backup::sweepLeftovers(qv::datahome::dataDir(home));
        dm = std::make_unique<qv::DataModule>(home);
        dm->openAccountDb(QStringLiteral("cwgl.mdb"));
        // The catalog must be readable too: the login lists the account sets from it.
        dm->openCatalogDb();
        dm->closeCatalogDb();
    } catch (const qv::DbError &e) {
        // Only a file that really fails its checks calls for a backup; a full disk, a device
        // that cannot be read or a busy file does not.
        const QString folder = QDir::toNativeSeparators(qv::datahome::dataDir(home));
        qv::ui::messages::error(
            nullptr, e.message() +
                         (e.kind() == qv::DbError::Kind::Damaged
                              ? QStringLiteral("\n\n数据目录：%1\n"
                                               "如果该文件已损坏，请把它移到别处后重新启动程序（程序会新建一个空的默认帐套"
                                               "和帐套目录），再用“数据恢复”从备份取回数据。")
                                    .arg(folder)
                              : QStringLiteral("\n\n数据目录：%1").arg(folder)));
        return 1;
    }

    qv::SessionState session; // the one logon of this run, filled by the login
    qv::ui::TF_MainForm mainForm(qv::AppContext(*dm, session));
    QObject::connect(&mainForm, &qv::ui::TF_MainForm::endRequested, &app,
                     [](int code) { QCoreApplication::exit(code); }, Qt::QueuedConnection);

    // For start-up timing: end as soon as the login is ready for input.
    if (qEnvironmentVariableIsSet("QUORVANE_EXIT_AT_LOGIN")) {
        auto *poll = new QTimer(&app);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, &app, [&mainForm] {
            qv::ui::TF_Login *login = mainForm.findChild<qv::ui::TF_Login *>();
            if (login && login->isVisible() && login->focusWidget() &&
                login->focusWidget()->objectName() == QLatin1String("tpwd2")) {
                std::fputs("login-ready\n", stdout);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            }
        });
        poll->start();
    }

    // Without a window manager (a bare X server) maximising does nothing; fill the screen anyway.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        mainForm.setGeometry(screen->availableGeometry());
    mainForm.showMaximized();
    const int code = app.exec();
    instance.unlock();
    return code;
}
