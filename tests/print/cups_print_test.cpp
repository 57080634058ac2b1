// Prints a 金種表 grouped by department from the preview to real print
// queues, through Qt's print support and CUPS. Run by cups_print_test.sh, which starts a private
// scheduler with the queues, names them in TALLIVO_CUPS_QUEUES and checks the
// files the printers write.

#include "print/print_preview.h"
#include "tests/print/payroll_fixture.h"
#include "tests/support/gui_test_main.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSignalSpy>

using namespace tallivo;
using namespace tallivo::print;

namespace {

// The user picks the queue in the print dialog and presses Print.
class QueueDesk final : public PrintDesk {
public:
    explicit QueueDesk(QString queue) : m_queue(std::move(queue)) {}
    QString pdfPath(QWidget*, const QString&) override { return QString(); }
    bool choosePrinter(QWidget*, QPrinter& printer) override
    {
        printer.setPrinterName(m_queue);
        format = printer.outputFormat();
        return true;
    }
    void showError(QWidget*, const QString& message) override { errors << message; }

    QPrinter::OutputFormat format = QPrinter::PdfFormat;
    QStringList errors;

private:
    QString m_queue;
};

} // namespace

class CupsPrintTest : public QObject {
    Q_OBJECT

private slots:
    void printsTheTableToTheQueue_data()
    {
        QTest::addColumn<QString>("queue");
        const QStringList queues =
            qEnvironmentVariable("TALLIVO_CUPS_QUEUES").split(' ', Qt::SkipEmptyParts);
        for (const QString& queue : queues)
            QTest::newRow(qPrintable(queue)) << queue;
        if (queues.isEmpty())
            QTest::newRow("no queue") << QString();
    }
    void printsTheTableToTheQueue()
    {
        QFETCH(QString, queue);
        if (queue.isEmpty())
            QSKIP("run by cups_print_test.sh, which starts the scheduler and names the queues");
        QVERIFY2(QPrinterInfo::availablePrinterNames().contains(queue),
                 qPrintable(QPrinterInfo::availablePrinterNames().join(", ")));

        QueueDesk desk(queue);
        Report report = test::reportOf(
            test::readPayrollFixture(QStringLiteral(TALLIVO_FIXTURES "/payroll-departments.csv")));
        report.byDepartment = true;
        PreviewDialog* preview = showPreview(nullptr, report, Layout::Table, desk);
        QVERIFY(QTest::qWaitForWindowActive(preview));
        QCOMPARE(preview->pageCount(), 9);
        QSignalSpy printed(preview, &PreviewDialog::printed);
        QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("print")),
                          Qt::LeftButton);
        QCOMPARE(desk.format, QPrinter::NativeFormat); // a queue, not a file
        QVERIFY2(desk.errors.isEmpty(), qPrintable(desk.errors.join('\n')));
        QCOMPARE(printed.size(), 1);
        preview->close();
    }
};

TALLIVO_GUI_TEST_MAIN(CupsPrintTest)
#include "cups_print_test.moc"
