// Every skin keeps the voucher entry window and its account picker readable: the labels
// in the kinds' own colours, the footer, the account names in the grid, and the picker's
// labels and links, measured on the rendered pixels against what lies behind them.

#include "TestBooks.h"
#include "masterdata/AccountPicker.h"
#include "shell/Skins.h"
#include "vouchers/TF_Pzlr.h"
#include "vouchers/VoucherEntry.h"
#include "widgets/Contrast.h"
#include "widgets/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace qv;
using namespace qv::ui;
using qv::test::TestBooks;

namespace {

// Day 15 of the current month, as yyyy-MM-dd, gives the test books a working date inside the
// current month whatever today's day is.
QString workDate()
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 15).toString(QStringLiteral("yyyy-MM-dd"));
}

// The contrast of text as drawn in `area` of the window's picture: the commonest colour is
// the background, the colour furthest from it the ink.
double renderedContrast(const QImage &picture, const QRect &area)
{
    // Alpha is forced to 255, so pixels that differ only in alpha count as one colour.
    QHash<QRgb, int> counts;
    // Clipping keeps widgets that reach past the grabbed picture from reading outside it. An empty
    // intersection leaves no counts, and the result is then 1.0.
    const QRect r = area.intersected(picture.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[picture.pixel(x, y) | 0xff000000u];
    // On a tie the first colour met in hash order wins, and that order is not fixed.
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    // Starting at 1.0 means an area of one colour reports 1:1, as if it held no ink at all.
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrastRatio(QColor(background), QColor(it.key())));
    return best;
}

// One measurement: a label for the failure message and its contrast ratio.
struct Measured {
    QString what;
    double contrast;
};

// Maps the widget's origin into the top window's coordinates, which are the coordinates of
// `w.grab()`.
QRect areaIn(QWidget *top, QWidget *w) { return QRect(w->mapTo(top, QPoint(0, 0)), w->size()); }

} // namespace

class TstReadableSkins : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Points the skin lookup at the skins in the source tree.
        qputenv("QUORVANE_SKIN_DIR", QByteArray(QV_SKIN_SOURCE_DIR));
        // The answerer returns true for every message shown, so no message box waits for a click
        // during the test.
        messages::setAnswerer([](const messages::Shown &) { return true; });
    }
    void cleanupTestCase() { messages::clearAnswerer(); }

    void voucherWindowAndPicker_data()
    {
        QTest::addColumn<QString>("skin");
        // One data row per skin that skins::names() lists.
        for (const QString &name : skins::names())
            QTest::newRow(qPrintable(name)) << name;
    }
    void voucherWindowAndPicker()
    {
        QFETCH(QString, skin);
        QVERIFY(skins::apply(skin));
        TestBooks books(workDate(), true);
        TF_Pzlr w(books.ctx());
        w.resize(1000, 640);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        QList<Measured> measured;
        // The same checks are run once for each of the three voucher kinds, each on its own page.
        for (VoucherKind kind : {VoucherKind::Receipt, VoucherKind::Payment, VoucherKind::Transfer}) {
            w.setCurrentKind(kind);
            VoucherLineModel *model = w.lineModel(kind);
            // A line with an account, so the name column has text.
            VoucherEntry(books.db(), books.session(), w.entrySession()).setLineAccount(model->lineAt(0).id, QStringLiteral("401"));
            // Refreshes the row so the model shows the stored account before the picture is taken.
            model->refreshLine(0);
            // Hides the picker, which could otherwise cover the labels being measured.
            w.picker()->hide();
            // Lets pending repaints run, so the grab shows the new kind and the refreshed line.
            QApplication::processEvents();
            const QImage picture = w.grab().toImage();
            // Each kind's page is found by the object name "cxTab" followed by the kind's number.
            QWidget *page = w.findChild<QWidget *>(QStringLiteral("cxTab%1").arg(int(kind)));
            for (QLabel *label : page->findChildren<QLabel *>())
                if (label->isVisible() && !label->text().isEmpty())
                    measured << Measured{voucherKindName(kind) + label->text(),
                                         renderedContrast(picture, areaIn(&w, label))};
            measured << Measured{voucherKindName(kind) + QStringLiteral(" footer"),
                                 renderedContrast(picture, areaIn(&w, w.footer(kind)))};
            VoucherLineView *view = w.view(kind);
            // visualRect is in the viewport's coordinates, so it is mapped from the viewport into
            // w below.
            const QRect name = view->visualRect(model->index(0, model->columnOf(LineField::Name)));
            measured << Measured{voucherKindName(kind) + QStringLiteral(" account name"),
                                 renderedContrast(picture, QRect(view->viewport()->mapTo(&w, name.topLeft()), name.size())
                                                               .adjusted(1, 1, -1, -1))};
        }

        AccountPickerPanel *picker = w.picker();
        // Typing "4" into the Transfer view's code cell opens the picker; QTRY_VERIFY waits until
        // it is visible.
        w.view(VoucherKind::Transfer)->editCell(0, LineField::Code);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_4);
        QTRY_VERIFY(picker->isVisible());
        QApplication::processEvents();
        const QImage picture = w.grab().toImage();
        for (QLabel *label : picker->findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                measured << Measured{QStringLiteral("picker ") + label->text(), renderedContrast(picture, areaIn(&w, label))};
        for (QAbstractButton *link : picker->findChildren<QAbstractButton *>())
            if (link->objectName().startsWith(QLatin1String("lnkKmlx")))
                measured << Measured{QStringLiteral("picker ") + link->text(), renderedContrast(picture, areaIn(&w, link))};

        // Without this floor, a run where the lookups found no labels would pass with nothing
        // measured.
        QVERIFY(measured.size() > 20);
        QStringList faint;
        for (const Measured &m : measured)
            if (m.contrast < kBodyTextContrast)
                faint << QStringLiteral("%1 %2:1").arg(m.what).arg(m.contrast, 0, 'f', 1);
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral("; "))));
    }

    // Pictures of a light and a dark skin, for a look by eye: QV_SHOT_DIR=/some/dir.
    void pictures()
    {
        const QString dir = qEnvironmentVariable("QV_SHOT_DIR");
        // The test writes files only when QV_SHOT_DIR names a folder; otherwise it is skipped.
        if (dir.isEmpty())
            QSKIP("set QV_SHOT_DIR to write the pictures");
        for (const QString &skin : {QStringLiteral("DarkRoom"), QStringLiteral("Pumpkin"), QStringLiteral("Coffee"),
                                    QStringLiteral("iMaginary")}) {
            QVERIFY(skins::apply(skin));
            TestBooks books(workDate(), true);
            TF_Pzlr w(books.ctx());
            w.resize(1000, 640);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            VoucherEntry(books.db(), books.session(), w.entrySession()).setLineAccount(w.lineModel(VoucherKind::Receipt)->lineAt(0).id, "401");
            w.lineModel(VoucherKind::Receipt)->refreshLine(0);
            w.view(VoucherKind::Receipt)->editCell(0, LineField::Code);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_4);
            QTRY_VERIFY(w.picker()->isVisible());
            // Saves each skin's picture as pzlr_<skin>.png, with the picker open over the Receipt
            // page.
            QVERIFY(w.grab().save(dir + QStringLiteral("/pzlr_%1.png").arg(skin)));
        }
    }
};

QTEST_MAIN(TstReadableSkins)
#include "tst_readable_skins.moc"
