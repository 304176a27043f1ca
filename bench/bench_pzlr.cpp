// The voucher entry window on a 2,000-account chart: the keystroke in an account-code cell
// that drops the account picker down (loading the chart), and the keystrokes after it that
// filter the list as the code is typed.

#include "BenchSupport.h"

#include "db/DataModule.h"
#include "masterdata/AccountPicker.h"
#include "masterdata/ChartOfAccounts.h"
#include "session/Logon.h"
#include "session/SessionState.h"
#include "vouchers/TF_Pzlr.h"
#include "widgets/DataGrid.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>

using namespace qv;
using namespace qv::ui;

namespace {

// Level-1 accounts from 601 on, each with nine level-2 and four level-3 accounts under every
// level-2 one, until the chart holds `total` accounts.
int growChart(SqlConnection &db, const SessionState &session, int total)
{
    // Twelve names reused in rotation. Each gets a number appended, so names within a level
    // differ.
    static const QStringList names = {"工会经费", "会费收入", "职工活动支出", "应付款", "暂付款", "维权支出",
                                      "业务支出", "行政支出", "资本性支出", "投资收益", "补助收入", "代管经费"};
    ChartOfAccounts chart(db, session.codeLevels(), session.workYear);
    // The count starts at the accounts already in the year's chart, so `total` includes the
    // standard chart.
    int count = db.lookupValue(QStringLiteral("select count(*) from zw_kmzh where k_nian=?"), {session.workYear}).toInt();
    auto add = [&](const QString &code, const QString &name, int accountClass) {
        Account a;
        a.code = code;
        a.name = name;
        a.accountClass = QString::number(accountClass);
        a.bookKind = 3;
        // Classes 1 and 5 get side "1", every other class side "2".
        a.side = accountClass == 1 || accountClass == 5 ? QStringLiteral("1") : QStringLiteral("2");
        const Outcome o = chart.add(a);
        if (!o.ok)
            qFatal("account %s: %s", qPrintable(code), qPrintable(o.message));
        // Counts each added account, so the loops below stop once the chart holds `total`.
        ++count;
    };
    // Codes run from 601 to 999. Each level-1 account brings up to 1 + 9 + 36 = 46 accounts, and
    // every loop also stops once `count` reaches `total`.
    for (int top = 0; count < total && top < 399; ++top) {
        const QString code1 = QString::number(601 + top);
        const int accountClass = 1 + top % 5;
        add(code1, names.at(top % names.size()) + QString::number(top), accountClass);
        for (int second = 1; second <= 9 && count < total; ++second) {
            // Two-digit suffixes: top 0, second 3 gives "60103", and its third child 2 gives
            // "6010302".
            const QString code2 = code1 + QStringLiteral("%1").arg(second, 2, 10, QLatin1Char('0'));
            add(code2, names.at((top + second) % names.size()) + QString::number(second), accountClass);
            for (int third = 1; third <= 4 && count < total; ++third)
                add(code2 + QStringLiteral("%1").arg(third, 2, 10, QLatin1Char('0')),
                    names.at((top + second + third) % names.size()) + QStringLiteral("明细") + QString::number(third),
                    accountClass);
        }
    }
    return count;
}

// Sends a press and a release synchronously to `target`, carrying `text` as the typed characters.
void press(QWidget *target, int key, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &up);
}

QString ms(double v) { return QString::number(v, 'f', v < 10 ? 2 : 1); }

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Run count from the argument, at least 1, default 30.
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 30;
    messages::setAnswerer([](const messages::Shown &s) {
        qWarning("message: %s", qPrintable(s.text));
        return true;
    });

    const QString home = bench::freshHome();
    DataModule dm(home);
    SessionState session;
    bench::loginAdmin(dm, session);
    const int accounts = growChart(dm.account(), session, 2000);

    TF_Pzlr window(AppContext(dm, session));
    window.resize(1000, 640);
    window.show();
    // Made the active window before the code cell is opened and keys are sent.
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    VoucherLineView *view = window.view(VoucherKind::Receipt);
    AccountPickerPanel *picker = window.picker();
    // Opens row 0's account-code cell. A missing editor stops the program, since every measure
    // types into it.
    view->editCell(0, LineField::Code);
    QLineEdit *code = view->codeEditor();
    if (!code)
        qFatal("the account-code cell did not open");

    bench::Table table({"benchmark", "accounts", "shown", "runs", "median ms"});

    // First key in an empty cell: the picker drops down, loads the chart and filters on "6".
    const double first = bench::medianMs(runs, [&] {
        // Hiding the picker and clearing the cell make every run a first key in an empty cell.
        view->hidePicker();
        code->clear();
        press(code, Qt::Key_6, QStringLiteral("6"));
    });
    table.add({"code cell: first key drops the picker", QString::number(accounts),
               QString::number(picker->grid()->rowCount()), QString::number(runs), ms(first)});

    // Further keys narrow the list: "6" → "60" → "601"; the last key is taken back untimed.
    const double second = bench::medianMs(runs, [&] {
        // The Backspace sits inside the timed work, so the figure covers both keys, and each run
        // ends back at "6".
        press(code, Qt::Key_0, QStringLiteral("0"));
        QApplication::processEvents();
        press(code, Qt::Key_Backspace, QString());
    });
    table.add({"code cell: next key filters (6 → 60)", QString::number(accounts), QString(), QString::number(runs),
               ms(second)});
    // One untimed "0" leaves "60" in the cell for the next measure.
    press(code, Qt::Key_0, QStringLiteral("0"));
    const double third = bench::medianMs(runs, [&] {
        press(code, Qt::Key_1, QStringLiteral("1"));
        QApplication::processEvents();
        press(code, Qt::Key_Backspace, QString());
    });
    table.add({"code cell: key and back (60 → 601 → 60)", QString::number(accounts), QString(), QString::number(runs),
               ms(third)});

    // A name searched in the picker's own box (Alt+Down): one Chinese character over everything.
    view->hidePicker();
    // Opens the picker with its own search box rather than through a typed code.
    view->openPicker(true);
    QLineEdit *search = picker->searchBox();
    const double named = bench::medianMs(runs, [&] {
        search->clear();
        // Key_unknown is used because the character has no key code, so the event's text alone
        // carries "支".
        press(search, Qt::Key_unknown, QStringLiteral("支"));
        QApplication::processEvents();
    });
    // The row count read after the last run shows how many accounts matched the character.
    table.add({"search box: one character (支)", QString::number(accounts), QString::number(picker->grid()->rowCount()),
               QString::number(runs), ms(named)});
    table.print();
    return 0;
}
