// The print preview driven by keys and clicks.
// The desk answers for the file and print dialogs; a guard closes any other
// modal dialog and fails the test, so nothing can hang it.

#include "batch/file_io.h"
#include "batch/workbook_reader.h"
#include "print/print_preview.h"
#include "tests/print/payroll_fixture.h"
#include "tests/support/gui_test_main.h"
#include "tests/support/modal_guard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace tallivo;
using namespace tallivo::print;

namespace {

// Each answer is a field the test fills before it clicks, so a save or print runs to its end
// inside the click and the test can check the result on the next line. What the preview asked or
// reported is kept for those checks.
class FakeDesk final : public PrintDesk {
public:
    // Both path questions write the same suggested field, so it holds the proposal of whichever
    // was asked last.
    QString pdfPath(QWidget*, const QString& suggestedPath) override
    {
        suggested = suggestedPath;
        return answer;
    }
    QString workbookPath(QWidget*, const QString& suggestedPath) override
    {
        suggested = suggestedPath;
        return workbookAnswer;
    }
    // Counts the question before looking at the answer, so a cancelled dialog is counted too. When
    // accepted, the printer is turned into a PDF file, which needs no real printer and lets
    // pdfPages count what was printed.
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
    // Hands out a plain pointer while the desk stays the owner, so kept must live as long as a
    // preview that uses it.
    QSettings* settings() override { return kept.get(); }

    std::shared_ptr<QSettings> kept; // none: nothing is remembered
    QString answer;                  // the file chosen, empty for cancel
    QString workbookAnswer;          // the same for the workbook
    QString printTo;                 // the printer's output, empty for cancel
    QString suggested;
    int printerAsked = 0;
    QStringList errors;
};

// Any modal dialog but the preview (and its progress) is a dialog the desk
// should have answered.
using ModalGuard = test::ModalGuard<PreviewDialog, QProgressDialog>;

// Reads the count from pdfinfo: of "Pages:  9", mid(6) drops the six characters of "Pages:" and
// the rest trims to 9. With no such line, as when the tool cannot start or the file cannot be
// read, the result is -1, which no page count equals.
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

// The text of the file, one string a page. The unnamed bool is not read; it just tells this
// overload from the one that counts. pdftotext ends a page with a form feed, so the empty piece
// after the last one is skipped; a page that gave no characters at all would drop out of the list
// as well.
QStringList pdfPages(const QString& path, bool)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), path, QStringLiteral("-")});
    process.waitForFinished(30'000);
    return QString::fromUtf8(process.readAllStandardOutput()).split('\f', Qt::SkipEmptyParts);
}

// The colon is part of the match, so a field name has to be complete, and size() + 1 cuts off
// both. A missing field gives an empty string, which then fails the caller's startsWith or
// contains.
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

// Each test opens a preview on m_desk, works its widgets by object name and checks the files and
// signals that come out. Qt Test runs the slots on one object, with init and cleanup around each
// test and each data row, so the members outlive a single test.
class PreviewTest : public QObject {
    Q_OBJECT

private:
    // Tests change the answers after the preview is open, so the preview has to work with this
    // very object and not with an earlier copy.
    FakeDesk m_desk;
    std::unique_ptr<ModalGuard> m_guard;
    // One folder for the whole run: files of earlier tests are still there, so tests use names of
    // their own. The rows of previewAndSavedPdfAgree write saved.pdf again and again.
    QTemporaryDir m_dir;
    // Turns null by itself once the dialog is destroyed, which is how the tests see that closing
    // also deletes it.
    QPointer<PreviewDialog> m_preview;

    // Searches the dialog's children by type and object name. A name or type that does not match
    // gives null, and the callers use the result unchecked, so a widget renamed in the dialog must
    // be renamed here too.
    template <typename T> T* in(const char* name) const
    {
        return m_preview->findChild<T*>(QString::fromLatin1(name));
    }

    // Waits for the window to become active, since focus and the keys that follow depend on it,
    // and returns false if that does not happen in time. It overwrites m_preview, so a previous
    // preview must be closed first or cleanup loses track of it.
    bool openPreview(const Report& report, Layout layout = Layout::Table)
    {
        m_preview = showPreview(nullptr, report, layout, m_desk);
        return QTest::qWaitForWindowActive(m_preview);
    }

    // The fixed figures in the tests hang on this file: 9 table pages, 16 receipt pages, 300
    // envelopes and the pay date of 25 December 2026. Changing the fixture means changing them.
    static Report fixtureReport()
    {
        return test::reportOf(
            test::readPayrollFixture(QStringLiteral(TALLIVO_FIXTURES "/payroll-300.csv")));
    }

    // Home goes to the first item, so downs is the item's index from zero whatever was chosen
    // before. Each Down already changes the choice: 2 passes through items 0 and 1, and the
    // preview has to follow on the way.
    void chooseByKeys(QComboBox* box, int downs)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(box, Qt::Key_Down);
    }

private slots:
    // A new desk and guard for each test, so that answers, errors and counts of one test cannot
    // satisfy the checks of the next.
    void init()
    {
        m_desk = FakeDesk();
        m_guard = std::make_unique<ModalGuard>();
    }

    // Also runs after a test that failed halfway, so a preview left open is closed here. The
    // dialog is destroyed from the event loop, hence the wait; the guard goes last so that it
    // still watches the closing.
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
        // The first three columns are item indexes for chooseByKeys. The size is in points, as
        // pdfinfo prints it: B5 is 182 x 257 mm, 257 / 25.4 * 72 is 729 and 182 gives 516, the
        // long side first in landscape.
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
        // A fixed number beside the comparisons further down: those would still agree if the
        // preview and the file both went wrong in the same way.
        QCOMPARE(tablePages, 9);
        // Layout comes first because it decides which papers the next box offers, as
        // envelopeLayoutTakesEnvelopes shows.
        chooseByKeys(in<QComboBox>("layout"), layoutDowns);
        chooseByKeys(in<QComboBox>("paper"), paperDowns);
        chooseByKeys(in<QComboBox>("orientation"), orientationDowns);
        // Holds because the items of the box stand in the order of the Layout values, Table being
        // 0 and Slips 2.
        QCOMPARE(int(m_preview->layout()), layoutDowns);
        QCOMPARE(in<QLabel>("pageCount")->text(),
                 QStringLiteral("/ %1").arg(m_preview->pageCount()));

        m_desk.answer = m_dir.filePath(QStringLiteral("saved")); // ".pdf" is added
        // The spy must be there before the click, as the signal is sent while the click is
        // handled.
        QSignalSpy saved(m_preview.data(), &PreviewDialog::pdfSaved);
        QTest::mouseClick(in<QPushButton>("savePdf"), Qt::LeftButton);
        QCOMPARE(saved.size(), 1);
        const QString path = saved[0][0].toString();
        QCOMPARE(path, m_desk.answer + QStringLiteral(".pdf"));
        QCOMPARE(pdfPages(path), m_preview->pageCount());
        // Compared by its beginning, since pdfinfo puts the unit and often a paper name after the
        // two numbers.
        QVERIFY2(pdfInfo(path, QStringLiteral("Page size")).startsWith(pageSize),
                 qPrintable(pdfInfo(path, QStringLiteral("Page size"))));
        QVERIFY(in<QLabel>("status")->text().contains(QStringLiteral("saved.pdf")));
        QVERIFY(m_desk.errors.isEmpty());
    }

    // Beside the PDF, the 金種表 as a workbook, whatever layout the pages show.
    void theTableSavedAsAWorkbook()
    {
        const Report report = fixtureReport();
        QVERIFY(openPreview(report, Layout::Receipt));
        m_desk.workbookAnswer = m_dir.filePath(QStringLiteral("金種表")); // ".xlsx" is added
        QSignalSpy saved(m_preview.data(), &PreviewDialog::workbookSaved);
        QTest::mouseClick(in<QPushButton>("saveWorkbook"), Qt::LeftButton);
        QCOMPARE(saved.size(), 1);
        const QString path = saved[0][0].toString();
        QCOMPARE(path, m_desk.workbookAnswer + QStringLiteral(".xlsx"));
        // The date in the proposed name is the report's pay date, not today.
        QVERIFY2(m_desk.suggested.endsWith(QStringLiteral("金種表_2026-12-25.xlsx")),
                 qPrintable(m_desk.suggested));
        QVERIFY(in<QLabel>("status")->text().contains(QStringLiteral("金種表.xlsx")));

        // file owns the open handle and the workbook gets just the pointer, so file has to stay
        // alive until the sheet is read.
        const Result<batch::File> file = batch::openForReading(toStdString(path));
        QVERIFY(file);
        batch::WorkbookError error;
        std::unique_ptr<batch::Workbook> book = batch::Workbook::open(file->get(), error);
        QVERIFY2(book, error.message.c_str());
        long people = 0;
        std::string total;
        batch::WorksheetEvents events;
        // A person's row is known by a number in its first cell, No; the header and the total rows
        // have text there. This list has neither 社員番号 nor 所属, so the columns begin No, 氏名, 金額 and
        // the total stands in cell 2; with both it would move to cell 4.
        events.record = [&](const batch::WorksheetRecord& record) {
            people += record.kinds[0] == batch::CellKind::Number;
            if (record.cells[0] == "合計金額")
                total = record.cells[2];
            return true;
        };
        // Sheet 0 is the list itself; the 金種別集計 sheet comes after it.
        QVERIFY(!book->readSheet(0, events).error);
        QCOMPARE(people, long(report.rows().size()));
        QCOMPARE(total, std::to_string(report.totals().totalAmount()));
        QVERIFY(m_desk.errors.isEmpty());

        // Cancelled, nothing is written.
        m_desk.workbookAnswer.clear();
        // An empty answer is a cancel. The spy still holds the first save, so a size of 1 means
        // that no second signal came.
        QTest::mouseClick(in<QPushButton>("saveWorkbook"), Qt::LeftButton);
        QCOMPARE(saved.size(), 1);
    }

    // Turns pages by button, by shortcut and by typing, and checks that they all move the same
    // current page.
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
        // Without the selection the typed digit would join the number already in the box instead
        // of replacing it.
        page->selectAll();
        // No Return is pressed: the page must turn as the number is typed.
        QTest::keyClicks(page, QStringLiteral("9"));
        QCOMPARE(m_preview->currentPage(), 9);
        QTest::mouseClick(in<QToolButton>("nextPage"), Qt::LeftButton);
        QCOMPARE(m_preview->currentPage(), 9); // the last page stays
        QTest::mouseClick(in<QToolButton>("previousPage"), Qt::LeftButton);
        QCOMPARE(m_preview->currentPage(), 8);

        // Zoom factors depend on the window's size, so the later ones are compared with this one
        // and not with fixed values.
        const qreal fitted = view->zoomFactor();
        QTest::mouseClick(in<QToolButton>("zoomIn"), Qt::LeftButton);
        QVERIFY(view->zoomFactor() > fitted);
        // One step back may do no more than undo the zoom in, so it takes two to get below the
        // fitted size.
        QTest::keyClick(m_preview, Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(m_preview, Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(view->zoomFactor() < fitted);
        QTest::mouseClick(in<QToolButton>("fitPage"), Qt::LeftButton);
        // Zooming by hand leaves the fitting mode. Checking the mode rather than the factor proves
        // that the page will follow the window's size again.
        QCOMPARE(view->zoomMode(), QPrintPreviewWidget::FitInView);
    }

    // The pay date starts at today and what is typed into it is printed.
    void payDateIsPrinted()
    {
        QVERIFY(openPreview(fixtureReport()));
        auto* date = in<QDateEdit>("payDate");
        QCOMPARE(date->date(), QDate(2026, 12, 25)); // the report's own
        // openPreview overwrites m_preview, so the first dialog has to be gone before the second
        // is opened.
        m_preview->close();
        QTRY_VERIFY(!m_preview);

        Report undated = fixtureReport();
        // An empty date is year 0, month 0, day 0, which is no calendar day, so the preview has no
        // date of its own to show.
        undated.payDate = {};
        QVERIFY(openPreview(undated));
        date = in<QDateEdit>("payDate");
        QCOMPARE(date->date(), QDate::currentDate());

        date->setFocus();
        QTest::keyClick(date, Qt::Key_Home); // the year
        // Up raises just the section the cursor is in, so 2026 becomes 2027, and the report must
        // follow without Return or leaving the field.
        QTest::keyClick(date, Qt::Key_Up);
        const int year = QDate::currentDate().year() + 1;
        QCOMPARE(m_preview->report().payDate.year(), std::chrono::year(year));

        m_desk.answer = m_dir.filePath(QStringLiteral("dated.pdf"));
        QTest::mouseClick(in<QPushButton>("savePdf"), Qt::LeftButton);
        QVERIFY2(pdfInfo(m_desk.answer, QStringLiteral("Title"))
                     .contains(QStringLiteral("%1年").arg(year)),
                 qPrintable(pdfInfo(m_desk.answer, QStringLiteral("Title"))));
        // The date is read back from the field, not worked out here: a year after 29 February is
        // not the same month and day.
        QVERIFY(m_desk.suggested.endsWith(QStringLiteral("金種表_") +
                                          date->date().toString(Qt::ISODate) +
                                          QStringLiteral(".pdf")));
        QCOMPARE(date->date().year(), year);
    }

    // Neither a cancel nor a failure sends pdfSaved, but only the failure is shown as an error.
    // The cancel comes first with no errors, so the one error counted later belongs to the failed
    // save.
    void cancelledOrFailedSaveWritesNothing()
    {
        QVERIFY(openPreview(fixtureReport()));
        QSignalSpy saved(m_preview.data(), &PreviewDialog::pdfSaved);
        m_desk.answer.clear();
        QTest::mouseClick(in<QPushButton>("savePdf"), Qt::LeftButton);
        QCOMPARE(saved.size(), 0);
        QVERIFY(m_desk.errors.isEmpty());

        // The folder does not exist and must not be created; the message has to name the path that
        // could not be written.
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
        // The count shows that the click did reach the dialog, so the missing signal below comes
        // from the cancel.
        QCOMPARE(m_desk.printerAsked, 1);
        QCOMPARE(printed.size(), 0); // cancelled in the print dialog

        m_desk.printTo = m_dir.filePath(QStringLiteral("printed.pdf"));
        QTest::mouseClick(in<QPushButton>("print"), Qt::LeftButton);
        QCOMPARE(printed.size(), 1);
        QCOMPARE(pdfPages(m_desk.printTo), m_preview->pageCount());
        // The fixed count catches a change that alters the preview and the printout alike.
        QCOMPARE(pdfPages(m_desk.printTo), 16);
    }

    // What every page says is typed in the preview and printed on every
    // page; the company and the stamp boxes are remembered for the next
    // preview, the title and period are not.
    void headerFieldsArePrintedAndRemembered()
    {
        // Has to be set before the first preview opens, as that is when remembered fields are
        // filled in. The file in m_dir keeps the user's own settings out of it.
        m_desk.kept = std::make_shared<QSettings>(m_dir.filePath(QStringLiteral("kept.ini")),
                                                  QSettings::IniFormat);
        Report report = fixtureReport();
        // With no company in the report, the name seen in the second preview can have come only
        // from the settings.
        report.company.clear();
        QVERIFY(openPreview(report));
        QVERIFY(in<QLineEdit>("company")->text().isEmpty());
        QCOMPARE(in<QLineEdit>("stamps")->text(), QStringLiteral("作成,確認,承認"));
        // The pay date gives the period as a placeholder only; the field's own text stays empty
        // until someone types.
        QCOMPARE(in<QLineEdit>("period")->placeholderText(), QStringLiteral("2026年12月分"));

        // Japanese as an input method commits it, the rest as keys.
        auto type = [&](const char* field, const QString& text, bool enter = true) {
            QLineEdit* edit = in<QLineEdit>(field);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            for (const QChar c : text) {
                // Characters above ASCII have no key to click, and that includes the full-width
                // comma in the stamps. One QChar is sent at a time, so the texts must keep to
                // characters that fit in one.
                if (c.unicode() < 0x80) {
                    QTest::keyClicks(edit, QString(c));
                    continue;
                }
                QInputMethodEvent event;
                event.setCommitString(QString(c));
                QApplication::sendEvent(edit, &event);
            }
            if (enter)
                QTest::keyClick(edit, Qt::Key_Return);
        };
        type("company", QStringLiteral("株式会社サンプル"));
        type("title", QStringLiteral("賞与"));
        type("period", QStringLiteral("2026-12"));
        // Not yet on the pages when saved: the save takes what is typed.
        type("stamps", QStringLiteral("担当，承認"), false);

        m_desk.answer = m_dir.filePath(QStringLiteral("header.pdf"));
        QTest::mouseClick(in<QPushButton>("savePdf"), Qt::LeftButton);
        const QStringList pages = pdfPages(m_desk.answer, true);
        QCOMPARE(pages.size(), m_preview->pageCount());
        for (const QString& page : pages) {
            QVERIFY(page.contains(QStringLiteral("株式会社サンプル")));
            // 2026-12 was typed, and its Japanese form is printed. The gap before the title is \s+
            // because pdftotext may lay it out with any number of spaces.
            QVERIFY(page.contains(QRegularExpression(QStringLiteral("2026年12月分\\s+賞与"))));
            QVERIFY(page.contains(QStringLiteral("担当")));
            QVERIFY(page.contains(QStringLiteral("承認")));
            // 確認 is one of the default boxes, so its absence shows that the typed labels replaced
            // the defaults.
            QVERIFY(!page.contains(QStringLiteral("確認")));
        }

        // Five boxes are too many: the field says so and the pages keep two.
        type("stamps", QStringLiteral("一,二,三,四,五"));
        QVERIFY(in<QLabel>("status")->text().contains(QStringLiteral("1〜4")));
        // A refused text leaves the report's last good labels in place.
        QCOMPARE(m_preview->report().stamps, (std::vector<std::string>{"担当", "承認"}));
        m_preview->close();
        QTRY_VERIFY(!m_preview);

        // An empty title in the report makes sure that a title remembered by mistake would show up
        // in the field.
        report.title.clear();
        QVERIFY(openPreview(report));
        QCOMPARE(in<QLineEdit>("company")->text(), QStringLiteral("株式会社サンプル"));
        // Typed with a full-width comma, remembered with a plain one; the five refused labels did
        // not replace them.
        QCOMPARE(in<QLineEdit>("stamps")->text(), QStringLiteral("担当,承認"));
        QVERIFY(in<QLineEdit>("title")->text().isEmpty());
        QVERIFY(in<QLineEdit>("period")->text().isEmpty());
    }

    // The department choices are there for a list that has departments:
    // grouped, the pages get a subtotal per department and their summary.
    void departmentChoices()
    {
        QVERIFY(openPreview(fixtureReport()));
        QVERIFY(!in<QCheckBox>("byDepartment")->isEnabled()); // no 所属 in this list
        m_preview->close();
        QTRY_VERIFY(!m_preview);

        QVERIFY(openPreview(test::reportOf(test::readPayrollFixture(
            QStringLiteral(TALLIVO_FIXTURES "/payroll-departments.csv")))));
        auto* group = in<QCheckBox>("byDepartment");
        auto* pagePerDepartment = in<QCheckBox>("pagePerDepartment");
        QVERIFY(group->isEnabled());
        QVERIFY(!pagePerDepartment->isEnabled());
        // A check box takes clicks on its box and label only. When the widget is stretched, its
        // centre can lie beyond them, so the click goes near the left edge.
        QTest::mouseClick(group, Qt::LeftButton, {}, QPoint(4, group->height() / 2));
        QVERIFY(m_preview->report().byDepartment);
        QVERIFY(pagePerDepartment->isEnabled());
        // Must come after the grouping is switched on, since the box is disabled until then and
        // would ignore the key.
        pagePerDepartment->setFocus();
        QTest::keyClick(pagePerDepartment, Qt::Key_Space);
        QVERIFY(m_preview->report().pagePerDepartment);

        m_desk.answer = m_dir.filePath(QStringLiteral("grouped.pdf"));
        QTest::mouseClick(in<QPushButton>("savePdf"), Qt::LeftButton);
        const QStringList pages = pdfPages(m_desk.answer, true);
        QCOMPARE(pages.size(), m_preview->pageCount());
        // A subtotal may fall on any page, so the pages are searched as one text.
        const QString all = pages.join(QString());
        for (const char* department : {"営業部", "総務部", "製造部", "経理部"})
            QVERIFY(all.contains(QString::fromUtf8(department) + QStringLiteral(" 計（")));
        QVERIFY(all.contains(QStringLiteral("所属別集計")));
    }

    // The envelope layout prints on envelopes, upright, one a page.
    void envelopeLayoutTakesEnvelopes()
    {
        QVERIFY(openPreview(fixtureReport()));
        chooseByKeys(in<QComboBox>("layout"), 3);
        QCOMPARE(m_preview->layout(), Layout::Envelope);
        auto* paper = in<QComboBox>("paper");
        // Envelopes and sheets both come as three items, so the count alone would not show the
        // change; the name of the first item does.
        QCOMPARE(paper->count(), 3);
        QCOMPARE(paper->currentText(), QStringLiteral("長形3号"));
        QVERIFY(!in<QComboBox>("orientation")->isEnabled());
        chooseByKeys(paper, 2);
        QCOMPARE(paper->currentText(), QStringLiteral("長形4号"));
        // One envelope for each of the 300 rows.
        QCOMPARE(m_preview->pageCount(), 300);

        m_desk.answer = m_dir.filePath(QStringLiteral("envelopes.pdf"));
        QTest::mouseClick(in<QPushButton>("savePdf"), Qt::LeftButton);
        QCOMPARE(pdfPages(m_desk.answer), 300);
        // 長形4号 is 90 x 205 mm: 90 / 25.4 * 72 is 255 points and 205 gives 581, the short side
        // first because it is upright.
        QVERIFY2(pdfInfo(m_desk.answer, QStringLiteral("Page size")).startsWith("255 x 581"),
                 qPrintable(pdfInfo(m_desk.answer, QStringLiteral("Page size"))));

        // Back to a sheet layout: the sheets come back, A4 first.
        chooseByKeys(in<QComboBox>("layout"), 0);
        // paper is still the same widget, so the list is refilled in place rather than the box
        // replaced.
        QCOMPARE(paper->count(), 3);
        QCOMPARE(paper->currentText(), QStringLiteral("A4"));
        QVERIFY(in<QComboBox>("orientation")->isEnabled());
    }

    void escapeCloses()
    {
        // A report without rows still has one page to show. Escape alone must close the dialog;
        // cleanup then finds nothing left to close.
        QVERIFY(openPreview(Report()));
        QCOMPARE(m_preview->pageCount(), 1);
        QTest::keyClick(m_preview, Qt::Key_Escape);
        QTRY_VERIFY(!m_preview);
    }
};

// Supplies main for the class above. The class has Q_OBJECT inside a .cpp file, so its moc output
// must be included after it, or the meta-object code is missing when linking.
TALLIVO_GUI_TEST_MAIN(PreviewTest)
#include "preview_test.moc"
