// The print preview driven by keys and clicks.
// The desk answers for the file and print dialogs; a guard closes any other
// modal dialog and fails the test, so nothing can hang it.

#include "print/print_preview.h"
#include "tests/print/payroll_fixture.h"
#include "tests/support/gui_test_main.h"
#include "tests/support/modal_guard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace tallivo;
using namespace tallivo::print;

namespace {

class FakeDesk final : public PrintDesk {
public:
    QString pdfPath(QWidget*, const QString& suggestedPath) override
    {
        suggested = suggestedPath;
        return answer;
    }
    bool choosePrinter(QWidget*, QPrinter& printer) override
    {
        ++printerAsked;
        if (printTo.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printTo);
        return true;
    }
    void showError(QWidget*, const QString& message) override { errors << message; }

    QString answer;  // the file chosen, empty for cancel
    QString printTo; // the printer's output, empty for cancel
    QString suggested;
    int printerAsked = 0;
    QStringList errors;
};

// Any modal dialog but the preview (and its progress) is a dialog the desk
// should have answered.
using ModalGuard = test::ModalGuard<PreviewDialog, QProgressDialog>;

int pdfPages(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    process.waitForFinished(30'000);
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

QString pdfInfo(const QString& path, const QString& field)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    process.waitForFinished(30'000);
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        if (line.startsWith(field + QLatin1Char(':')))
            return line.mid(field.size() + 1).trimmed();
    }
    return QString();
}

} // namespace

class PreviewTest : public QObject {
    Q_OBJECT

private:
    FakeDesk m_desk;
    std::unique_ptr<ModalGuard> m_guard;
    QTemporaryDir m_dir;
    QPointer<PreviewDialog> m_preview;

    template <typename T> T* in(const char* name) const
    {
        return m_preview->findChild<T*>(QString::fromLatin1(name));
    }

    bool openPreview(const Report& report, Layout layout = Layout::Table)
    {
        m_preview = showPreview(nullptr, report, layout, m_desk);
        return QTest::qWaitForWindowActive(m_preview);
    }

    static Report fixtureReport()
    {
        return test::reportOf(
            test::readPayrollFixture(QStringLiteral(TALLIVO_FIXTURES "/payroll-300.csv")));
    }

    void chooseByKeys(QComboBox* box, int downs)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(box, Qt::Key_Down);
    }

private slots:
    void init()
    {
        m_desk = FakeDesk();
        m_guard = std::make_unique<ModalGuard>();
    }

    void cleanup()
    {
        if (m_preview)
            m_preview->close();
        QTRY_VERIFY(!m_preview);
        QVERIFY2(m_guard->unexpected.isEmpty(), qPrintable(m_guard->unexpected.join(", ")));
        m_guard.reset();
    }

    // The preview shows what the PDF holds: for each layout and paper the
    // saved file has the preview's pages and the paper chosen.
    void previewAndSavedPdfAgree_data()
    {
        QTest::addColumn<int>("layoutDowns");
        QTest::addColumn<int>("paperDowns");
        QTest::addColumn<int>("orientationDowns");
        QTest::addColumn<QString>("pageSize");
        QTest::newRow("table A4") << 0 << 0 << 0 << "595 x 842";
        QTest::newRow("receipt A4") << 1 << 0 << 0 << "595 x 842";
        QTest::newRow("slips A4") << 2 << 0 << 0 << "595 x 842";
        QTest::newRow("table B5 landscape") << 0 << 1 << 1 << "729 x 516";
        QTest::newRow("slips A3") << 2 << 2 << 0 << "842 x 1191";
    }
    void previewAndSavedPdfAgree()
    {
        QFETCH(int, layoutDowns);
        QFETCH(int, paperDowns);
        QFETCH(int, orientationDowns);
        QFETCH(QString, pageSize);
        QVERIFY(openPreview(fixtureReport()));
        const int tablePages = m_preview->pageCount();
        QCOMPARE(tablePages, 8);
        chooseByKeys(in<QComboBox>("layout"), layoutDowns);
        chooseByKeys(in<QComboBox>("paper"), paperDowns);
        chooseByKeys(in<QComboBox>("orientation"), orientationDowns);
        QCOMPARE(int(m_preview->layout()), layoutDowns);
        QCOMPARE(in<QLabel>("pageCount")->text(),
                 QStringLiteral("/ %1").arg(m_preview->pageCount()));

        m_desk.answer = m_dir.filePath(QStringLiteral("saved")); // ".pdf" is added
        QSignalSpy saved(m_preview.data(), &PreviewDialog::pdfSaved);
        QTest::mouseClick(in<QPushButton>("savePdf"), Qt::LeftButton);
        QCOMPARE(saved.size(), 1);
        const QString path = saved[0][0].toString();
        QCOMPARE(path, m_desk.answer + QStringLiteral(".pdf"));
        QCOMPARE(pdfPages(path), m_preview->pageCount());
        QVERIFY2(pdfInfo(path, QStringLiteral("Page size")).startsWith(pageSize),
                 qPrintable(pdfInfo(path, QStringLiteral("Page size"))));
        QVERIFY(in<QLabel>("status")->text().contains(QStringLiteral("saved.pdf")));
        QVERIFY(m_desk.errors.isEmpty());
    }

    void pagingAndZoom()
    {
        QVERIFY(openPreview(fixtureReport()));
        auto* view = in<QPrintPreviewWidget>("preview");
        QCOMPARE(m_preview->currentPage(), 1);
        QTest::mouseClick(in<QToolButton>("nextPage"), Qt::LeftButton);
        QCOMPARE(m_preview->currentPage(), 2);
        QCOMPARE(in<QSpinBox>("page")->value(), 2);
        QTest::keyClick(m_preview, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(m_preview->currentPage(), 3);

        QSpinBox* page = in<QSpinBox>("page");
        page->setFocus();
        page->selectAll();
        QTest::keyClicks(page, QStringLiteral("8"));
        QCOMPARE(m_preview->currentPage(), 8);
        QTest::mouseClick(in<QToolButton>("nextPage"), Qt::LeftButton);
        QCOMPARE(m_preview->currentPage(), 8); // the last page stays
        QTest::mouseClick(in<QToolButton>("previousPage"), Qt::LeftButton);
        QCOMPARE(m_preview->currentPage(), 7);

        const qreal fitted = view->zoomFactor();
        QTest::mouseClick(in<QToolButton>("zoomIn"), Qt::LeftButton);
        QVERIFY(view->zoomFactor() > fitted);
        QTest::keyClick(m_preview, Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(m_preview, Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(view->zoomFactor() < fitted);
        QTest::mouseClick(in<QToolButton>("fitPage"), Qt::LeftButton);
        QCOMPARE(view->zoomMode(), QPrintPreviewWidget::FitInView);
    }

    // The pay date starts at today and what is typed into it is printed.
    void payDateIsPrinted()
    {
        QVERIFY(openPreview(fixtureReport()));
        auto* date = in<QDateEdit>("payDate");
        QCOMPARE(date->date(), QDate(2026, 12, 25)); // the report's own
        m_preview->close();
        QTRY_VERIFY(!m_preview);

        Report undated = fixtureReport();
        undated.payDate = {};
        QVERIFY(openPreview(undated));
        date = in<QDateEdit>("payDate");
        QCOMPARE(date->date(), QDate::currentDate());

        date->setFocus();
        QTest::keyClick(date, Qt::Key_Home); // the year
        QTest::keyClick(date, Qt::Key_Up);
        const int year = QDate::currentDate().year() + 1;
        QCOMPARE(m_preview->report().payDate.year(), std::chrono::year(year));

        m_desk.answer = m_dir.filePath(QStringLiteral("dated.pdf"));
        QTest::mouseClick(in<QPushButton>("savePdf"), Qt::LeftButton);
        QVERIFY2(pdfInfo(m_desk.answer, QStringLiteral("Title"))
                     .contains(QStringLiteral("%1年").arg(year)),
                 qPrintable(pdfInfo(m_desk.answer, QStringLiteral("Title"))));
        QVERIFY(m_desk.suggested.endsWith(QStringLiteral("金種表_") +
                                          date->date().toString(Qt::ISODate) +
                                          QStringLiteral(".pdf")));
        QCOMPARE(date->date().year(), year);
    }

    void cancelledOrFailedSaveWritesNothing()
    {
        QVERIFY(openPreview(fixtureReport()));
        QSignalSpy saved(m_preview.data(), &PreviewDialog::pdfSaved);
        m_desk.answer.clear();
        QTest::mouseClick(in<QPushButton>("savePdf"), Qt::LeftButton);
        QCOMPARE(saved.size(), 0);
        QVERIFY(m_desk.errors.isEmpty());

        m_desk.answer = m_dir.filePath(QStringLiteral("missing folder/out.pdf"));
        QTest::mouseClick(in<QPushButton>("savePdf"), Qt::LeftButton);
        QCOMPARE(saved.size(), 0);
        QCOMPARE(m_desk.errors.size(), 1);
        QVERIFY2(m_desk.errors[0].contains(m_desk.answer), qPrintable(m_desk.errors[0]));
        QVERIFY(!QFile::exists(m_desk.answer));
    }

    void printGoesToThePrinterChosen()
    {
        QVERIFY(openPreview(fixtureReport(), Layout::Receipt));
        QSignalSpy printed(m_preview.data(), &PreviewDialog::printed);
        QTest::mouseClick(in<QPushButton>("print"), Qt::LeftButton);
        QCOMPARE(m_desk.printerAsked, 1);
        QCOMPARE(printed.size(), 0); // cancelled in the print dialog

        m_desk.printTo = m_dir.filePath(QStringLiteral("printed.pdf"));
        QTest::mouseClick(in<QPushButton>("print"), Qt::LeftButton);
        QCOMPARE(printed.size(), 1);
        QCOMPARE(pdfPages(m_desk.printTo), m_preview->pageCount());
        QCOMPARE(pdfPages(m_desk.printTo), 22);
    }

    void escapeCloses()
    {
        QVERIFY(openPreview(Report()));
        QCOMPARE(m_preview->pageCount(), 1);
        QTest::keyClick(m_preview, Qt::Key_Escape);
        QTRY_VERIFY(!m_preview);
    }
};

TALLIVO_GUI_TEST_MAIN(PreviewTest)
#include "preview_test.moc"
