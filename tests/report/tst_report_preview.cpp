/*
 * Checks the report preview window and the report entry points against a three-page report built
 * from an inline template and a 110-row data set. One test drives paging, zoom and closing through
 * keys and through tool buttons found by object name. One saves PDFs and captures the error
 * message through the messages answerer. One checks that a template that fails to load never
 * reaches the report hook and that its error is shown instead. Each test installs its answerer or
 * hook for a span of calls and clears it afterwards, because the callbacks capture locals by
 * reference.
 */
#include "Report.h"
#include "widgets/Messages.h"
#include "widgets/ReportPreview.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qv;
using namespace qv::ui;

namespace {

// Three pages of 40 rows each (A4, 6 mm rows).
void fillThreePages(report::Report &r)
{
    // The data set has one field, and its name is the one the text object quotes inside the
    // brackets.
    report::DataSet d;
    d.fields = {QStringLiteral("code")};
    // 110 rows, so the page count checked below depends on how many 6 mm rows fit between the A4
    // margins and the footer.
    for (int i = 0; i < 110; ++i)
        d.rows << QVariantList{QString::number(i)};
    QVERIFY(r.loadXml(R"(<report name="预览"><page size="A4" margin="10"/>
      <band type="masterData" dataset="frxDBDataset1" height="6"><text x="0" y="0" width="50" height="6">[frxDBDataset1."code"]</text></band>
      <band type="pageFooter" height="6"><text x="0" y="0" width="50" height="6">第 [Page#] 页</text></band>
    </report>)").ok);
    // The name given here must match the band's dataset attribute, or the rows would not reach the
    // master-data band.
    r.setDataSet(QStringLiteral("frxDBDataset1"), d);
    QCOMPARE(r.pageCount(), 3);
}

} // namespace

class TestReportPreview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pagingZoomAndClose();
    void savesPdfAndReportsFailure();
    void brokenTemplateShowsMessageInsteadOfPreview();
};

void TestReportPreview::pagingZoomAndClose()
{
    report::Report r;
    fillThreePages(r);
    ReportPreview preview(r);
    preview.show();
    // Key clicks below are sent to this widget, so it must be exposed first.
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    // A freshly shown preview starts in fit-width mode on the first page, where the previous-page
    // button is disabled.
    QVERIFY(preview.fitsWidth());
    QCOMPARE(preview.currentPage(), 0);
    auto *prior = preview.findChild<QToolButton *>(QStringLiteral("btnPrior"));
    auto *last = preview.findChild<QToolButton *>(QStringLiteral("btnLast"));
    QVERIFY(prior && last);
    QVERIFY(!prior->isEnabled());

    QTest::keyClick(&preview, Qt::Key_PageDown);
    QCOMPARE(preview.currentPage(), 1);
    QTest::mouseClick(last, Qt::LeftButton);
    QCOMPARE(preview.currentPage(), 2);
    QVERIFY(!last->isEnabled());
    // PageDown on the last page is clamped rather than wrapping.
    QTest::keyClick(&preview, Qt::Key_PageDown); // stays on the last page
    QCOMPARE(preview.currentPage(), 2);
    QTest::keyClick(&preview, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(preview.currentPage(), 0);

    // Fixing the zoom at 100% first makes the steps predictable, since the fit-width zoom depends
    // on the window's width; one zoom-in gives 1.25 and two presses of the minus key give 0.75,
    // steps of 0.25 here.
    preview.setZoom(1.0);
    QTest::mouseClick(preview.findChild<QToolButton *>(QStringLiteral("btnZoomIn")), Qt::LeftButton);
    QCOMPARE(preview.zoom(), 1.25);
    QTest::keyClick(&preview, Qt::Key_Minus);
    QTest::keyClick(&preview, Qt::Key_Minus);
    QCOMPARE(preview.zoom(), 0.75);
    // An explicit zoom leaves fit-width mode, and the combo box shows the zoom as a percentage.
    QVERIFY(!preview.fitsWidth());
    auto *zoomBox = preview.findChild<QComboBox *>(QStringLiteral("comZoom"));
    QCOMPARE(zoomBox->currentText(), QStringLiteral("75%"));
    preview.fitWidth();
    // Returning to fit width selects the combo box's first entry.
    QCOMPARE(zoomBox->currentIndex(), 0);

    QTest::keyClick(&preview, Qt::Key_Escape);
    QVERIFY(!preview.isVisible());
}

void TestReportPreview::savesPdfAndReportsFailure()
{
    report::Report r;
    fillThreePages(r);
    ReportPreview preview(r);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("预览.pdf"));
    // The window is never shown here: saving works on a preview that is not on screen, and the
    // file name is not ASCII.
    QVERIFY(preview.saveAsPdf(path));
    QVERIFY(QFileInfo(path).size() > 0);

    QList<messages::Shown> shown;
    messages::setAnswerer([&shown](const messages::Shown &s) {
        shown << s;
        return true;
    });
    // The answerer records each message and answers it, so no dialog waits for a user; a missing
    // folder makes the save return false with exactly one message.
    QVERIFY(!preview.saveAsPdf(dir.filePath(QStringLiteral("no/such/folder/x.pdf"))));
    // Cleared before the checks, so a failing check cannot leave the answerer holding a reference
    // to the local list.
    messages::clearAnswerer();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().text.startsWith(QStringLiteral("无法写入文件")), qPrintable(shown.first().text));
}

void TestReportPreview::brokenTemplateShowsMessageInsteadOfPreview()
{
    report::Report r;
    // An unclosed tag makes loading fail; the second argument names the template the report came
    // from.
    QVERIFY(!r.loadXml("<report><band", QStringLiteral("kmzh.fr3")).ok);

    QList<messages::Shown> shown;
    messages::setAnswerer([&shown](const messages::Shown &s) {
        shown << s;
        return true;
    });
    int hooked = 0;
    setReportHook([&hooked](report::Report &, bool) { ++hooked; });
    showReport(nullptr, r); // must not block or crash
    // Across both calls exactly one message appears, equal to the report's error, and the direct
    // print hands the same text back in its Outcome.
    const Outcome direct = printReportDirect(r);
    messages::clearAnswerer();

    // A zero count shows that neither entry point passes a report that failed to load on to the
    // hook.
    QCOMPARE(hooked, 0);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, r.errorMessage());
    QVERIFY(!direct.ok);
    QCOMPARE(direct.message, r.errorMessage());

    // A good report reaches the hook, as preview and as direct print.
    QList<bool> calls;
    // With a good report the hook sees every page, and its flag is false for the preview call and
    // true for the direct print, in that order.
    setReportHook([&calls](report::Report &rep, bool isDirect) {
        QCOMPARE(rep.pageCount(), 3);
        calls << isDirect;
    });
    report::Report good;
    fillThreePages(good);
    showReport(nullptr, good);
    QVERIFY(printReportDirect(good).ok);
    // Cleared before the final check so no later code calls a lambda whose captured list is gone.
    clearReportHook();
    QCOMPARE(calls, (QList<bool>{false, true}));
}

QTEST_MAIN(TestReportPreview)
#include "tst_report_preview.moc"
