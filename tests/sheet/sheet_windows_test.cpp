#include "sheet/sheet_windows.h"
#include "tests/sheet/sheet_fixture.h"
#include "tests/support/gui_test_main.h"
#include "ui/main_window.h"

#include <QMenuBar>

using namespace tallivo;

// The sheets as the program holds them: opened from the main window's menu,
// closed together, each asking about its own changes.
class SheetWindowsTest : public QObject {
    Q_OBJECT

    test::IsolatedFolders m_folders;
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
        QCOMPARE(m_prompts.unsavedAsked.size(), 2);
        QTRY_VERIFY(sheets.windows().empty());
    }

    void quitInASheetClosesEverySheet()
    {
        m_prompts.unsavedAsked.clear();
        SheetWindows sheets(m_prompts);
        SheetWindow* changed = sheets.newSheet();
        sheets.newSheet();
        QVERIFY(test::showActive(*changed));
        test::SheetFixture::keys(QStringLiteral("山田"));
        test::SheetFixture::key(Qt::Key_Return);

        m_prompts.unsavedAnswers = {UnsavedAnswer::Cancel};
        QTest::keyClick(changed, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(sheets.windows().size(), std::size_t(2));

        m_prompts.unsavedAnswers = {UnsavedAnswer::Discard};
        QVERIFY(test::showActive(*changed));
        QTest::keyClick(changed, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(m_prompts.unsavedAsked.size(), 2);
        QTRY_VERIFY(sheets.windows().empty());
    }
};

TALLIVO_GUI_TEST_MAIN(SheetWindowsTest)
#include "sheet_windows_test.moc"
