/*
 * Drives real windows with synthetic clicks and keys, then checks which sheets SheetWindows still
 * holds and what the scripted prompts were asked. Each test builds its own SheetWindows, but the
 * prompts object belongs to the test class, so its answers and its record of questions carry over
 * from one test to the next. The last test opens a long file and watches from timers and an
 * application-wide event filter, because openSheet returns only after the cancelled read is over.
 */
#include "sheet/sheet_windows.h"
#include "tests/sheet/sheet_fixture.h"
#include "tests/support/gui_test_main.h"
#include "ui/main_window.h"

#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

using namespace tallivo;

namespace {

// Counts the paints of a window, as the user first sees it.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    // Installed on the application, this sees the events of every widget, so the cast keeps only
    // paints delivered to a sheet window itself. Returning false lets the event go on to its
    // receiver.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<SheetWindow*>(watched))
            ++paints;
        return false;
    }
};

// Searches the top-level widgets, as the test has no other handle on the dialog. Null when none is
// on screen, which the callers take as "not yet".
QProgressDialog* visibleProgress()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(window); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

// The sheets as the program holds them: opened from the main window's menu,
// closed together, each asking about its own changes.
class SheetWindowsTest : public QObject {
    Q_OBJECT

    test::IsolatedFolders m_folders;
    // Shared by all the tests below: unsavedAsked keeps growing unless a test clears it.
    test::ScriptedPrompts m_prompts;

private slots:
    void theMainWindowsMenuItemOpensTheSheet()
    {
        test::CountingDesktop desktop;
        MainWindow main(desktop);
        SheetWindows sheets(m_prompts);
        sheets.attach(main);
        QVERIFY(test::showActive(main));
        // Beside バージョン情報, which keeps its place.
        const QList<QAction*> items = main.menuBar()->actions();
        QCOMPARE(items[0], main.infoAction());
        QCOMPARE(items[1], main.sheetAction());
        QCOMPARE(items[1]->text(), QStringLiteral("一括計算(&B)…"));

        QMenuBar* bar = main.menuBar();
        // The item sits directly in the menu bar, so a click at the centre of its rectangle
        // triggers it.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(items[1]).center());
        QCOMPARE(sheets.windows().size(), std::size_t(1));
        SheetWindow* sheet = sheets.windows().front();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        // Again: the open sheet comes to the front, no second one.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(items[1]).center());
        QCOMPARE(sheets.windows().size(), std::size_t(1));
        // Ctrl+N in a sheet opens another.
        QVERIFY(test::showActive(*sheet));
        QTest::keyClick(sheet, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(sheets.windows().size(), std::size_t(2));
        QVERIFY(sheets.closeAll());
        // Waits with the event loop running, since a closed sheet may leave the list only after
        // closeAll has returned.
        QTRY_VERIFY(sheets.windows().empty());
    }

    void closingAllAsksEachChangedSheet()
    {
        SheetWindows sheets(m_prompts);
        SheetWindow* changed = sheets.newSheet();
        sheets.newSheet(); // untouched: closes without a word
        QVERIFY(test::showActive(*changed));
        test::SheetFixture::keys(QStringLiteral("山田"));
        test::SheetFixture::key(Qt::Key_Return);
        QVERIFY(changed->isWindowModified());

        m_prompts.unsavedAnswers = {UnsavedAnswer::Cancel};
        QVERIFY(!sheets.closeAll());
        QCOMPARE(m_prompts.unsavedAsked, QStringList{QStringLiteral("無題")});
        QVERIFY(changed->isVisible());

        m_prompts.unsavedAnswers = {UnsavedAnswer::Discard};
        QVERIFY(sheets.closeAll());
        // The count is cumulative: one question from the cancelled closing and one from this one,
        // none for the untouched sheet.
        QCOMPARE(m_prompts.unsavedAsked.size(), 2);
        QTRY_VERIFY(sheets.windows().empty());
    }

    void quitInASheetClosesEverySheet()
    {
        // Drops the questions left by the test before, so that the count of 2 below covers this
        // test alone.
        m_prompts.unsavedAsked.clear();
        SheetWindows sheets(m_prompts);
        SheetWindow* changed = sheets.newSheet();
        sheets.newSheet();
        QVERIFY(test::showActive(*changed));
        test::SheetFixture::keys(QStringLiteral("山田"));
        test::SheetFixture::key(Qt::Key_Return);

        m_prompts.unsavedAnswers = {UnsavedAnswer::Cancel};
        QTest::keyClick(changed, Qt::Key_Q, Qt::ControlModifier);
        // One Cancel keeps both sheets, the untouched one included.
        QCOMPARE(sheets.windows().size(), std::size_t(2));

        m_prompts.unsavedAnswers = {UnsavedAnswer::Discard};
        QVERIFY(test::showActive(*changed));
        QTest::keyClick(changed, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(m_prompts.unsavedAsked.size(), 2);
        QTRY_VERIFY(sheets.windows().empty());
    }

    void aLongFileShowsItsSheetAndProgressAtOnceAndCanBeCancelled()
    {
        // As a file named on the command line.
        const QString big = m_folders.path(QStringLiteral("big.csv"));
        QVERIFY(test::writeLongPayrollFile(big));
        SheetWindows sheets(m_prompts);
        PaintCounter painted;
        // Put on the application because the sheet window does not exist until openSheet makes it.
        qApp->installEventFilter(&painted);
        // The first turn of the event loop, once the read has begun.
        bool progressAtOnce = false;
        QTimer::singleShot(0, this, [&] { progressAtOnce = visibleProgress() != nullptr; });
        // Cancelled once the sheet has been painted: only a read still going
        // on by then can be.
        int paintsBeforeCancel = 0;
        QTimer cancel;
        // Polls, as neither the dialog nor the first paint comes at a known moment.
        cancel.setInterval(10);
        connect(&cancel, &QTimer::timeout, this, [&] {
            QProgressDialog* dialog = visibleProgress();
            if (!dialog || painted.paints == 0)
                return;
            // Stopped before the click, so that events handled during it cannot bring a second
            // one.
            cancel.stop();
            paintsBeforeCancel = painted.paints;
            QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
        });
        cancel.start();
        SheetWindow* sheet = sheets.openSheet(big);
        qApp->removeEventFilter(&painted);

        QVERIFY(progressAtOnce);
        // Set only where the button is clicked, so this also proves that the cancel took place.
        QVERIFY(paintsBeforeCancel > 0);
        QVERIFY(sheet->filePath().isEmpty());
        QVERIFY(!sheet->isWindowModified());
        // A cancelled read leaves no partial rows, just the single blank entry of an empty sheet.
        QCOMPARE(sheet->list().size(), std::size_t(1));
        QVERIFY(sheet->list().entry(0) == batch::PayrollEntry{});
        // The empty sheet takes what is typed into it.
        QVERIFY(test::showActive(*sheet));
        test::SheetFixture::keys(QStringLiteral("山田"));
        test::SheetFixture::key(Qt::Key_Tab);
        test::SheetFixture::keys(QStringLiteral("12345"));
        test::SheetFixture::key(Qt::Key_Return);
        QCOMPARE(sheet->list().entry(0).name, std::string("山田"));
        QCOMPARE(sheet->list().entry(0).amount, 12345);
        // The typing above changed the sheet, so closing asks about it.
        m_prompts.unsavedAnswers = {UnsavedAnswer::Discard};
        QVERIFY(sheets.closeAll());
    }
};

TALLIVO_GUI_TEST_MAIN(SheetWindowsTest)
#include "sheet_windows_test.moc"
