// Ctrl+P in the main window opens the print preview on its entries.

#include "print/main_window_printing.h"
#include "tests/support/gui_test_main.h"
#include "tests/support/window_test.h"

#include <QMenuBar>
#include <QPrinter>

using namespace tallivo;
using namespace tallivo::print;

namespace {

// The preview here is only looked at: nothing is saved or printed.
class RefusingDesk final : public PrintDesk {
public:
    QString pdfPath(QWidget*, const QString&) override { return QString(); }
    bool choosePrinter(QWidget*, QPrinter&) override { return false; }
    void showError(QWidget*, const QString&) override {}
};

} // namespace

// Ctrl+P in the main window: the entries and their result as a one-page 金種表.
class MainWindowPrintTest : public test::WindowTest {
    Q_OBJECT

private:
    RefusingDesk m_desk;
    print::MainWindowPrinting* m_printing = nullptr;

private slots:
    void init()
    {
        openWindow();
        m_printing = new print::MainWindowPrinting(*window(), m_desk);
    }
    void cleanup()
    {
        if (m_printing->preview())
            m_printing->preview()->close();
        closeWindow();
    }

    void ctrlPShowsTheEntriesAsATable()
    {
        typeInto(1, QStringLiteral("12345"));
        typeInto(3, QStringLiteral("99999999"));
        typeInto(20, QStringLiteral("2000"));
        QTest::mouseClick(nisen(), Qt::LeftButton); // 2,000 yen notes off
        const int menuItems = int(window()->menuBar()->actions().size());
        QTest::keyClick(entry(20), Qt::Key_P, Qt::ControlModifier);
        QTRY_VERIFY(m_printing->preview() && m_printing->preview()->isVisible());
        PreviewDialog* preview = m_printing->preview();
        QCOMPARE(preview->parentWidget(), window());
        QCOMPARE(preview->windowModality(), Qt::WindowModal);
        QCOMPARE(preview->layout(), Layout::Table);
        QCOMPARE(preview->pageCount(), 1);

        const Report& report = preview->report();
        QVERIFY(!report.nisenColumn);
        QCOMPARE(report.rows().size(), std::size_t(3));
        QCOMPARE(report.rows()[1].number, 3L);
        QCOMPARE(report.totals().totalAmount(), std::int64_t(12345 + 99999999 + 2000));
        QCOMPARE(report.totals().count(kNisenSlot), std::int64_t(0));
        QCOMPARE(QDate(int(report.payDate.year()), int(unsigned(report.payDate.month())),
                       int(unsigned(report.payDate.day()))),
                 QDate::currentDate());

        // The window itself is as it was: no new menu item, entries unchanged.
        QCOMPARE(int(window()->menuBar()->actions().size()), menuItems);
        QCOMPARE(entry(3)->text(), QStringLiteral("99,999,999"));

        QTest::keyClick(preview, Qt::Key_Escape);
        QTRY_VERIFY(!m_printing->preview());
    }
};

TALLIVO_GUI_TEST_MAIN(MainWindowPrintTest)
#include "main_window_print_test.moc"
