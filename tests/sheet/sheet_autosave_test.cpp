/*
 * Types into real sheet windows, then looks in the autosave folder on disk to see which files are
 * there, who may read them and when they go. Questions the program would ask are answered from a
 * script that the tests fill in beforehand. The recovery tests first destroy a changed sheet
 * without closing it, then let a new SheetWindows find the copy left behind. The permission test
 * is left out on Windows.
 */
#include "sheet/sheet_columns.h"
#include "sheet/sheet_windows.h"
#include "tests/sheet/sheet_fixture.h"
#include "tests/support/gui_test_main.h"
#include "ui/data_folder.h"

#include <QDir>
#include <QFileInfo>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace tallivo;
using test::SheetFixture;

namespace {
const int kName = columnOf(ColumnKind::Name);
const int kAmount = columnOf(ColumnKind::Amount);
} // namespace

// The autosave's copies hold a sheet's names and pay: nobody else reads them,
// and none stays once the sheet no longer needs it.
class SheetAutosaveTest : public QObject {
    Q_OBJECT

    test::IsolatedFolders m_folders;
    // Answers put here after a sheet is built still reach it, so a test can set them just before
    // the step that asks.
    test::ScriptedPrompts m_prompts;

    static QStringList copies()
    {
        // The filter leaves out the description and lock lying beside a copy, so the size counts
        // copies. A folder not made yet gives an empty list.
        return QDir(autosave::folder()).entryList({QStringLiteral("*.csv")}, QDir::Files);
    }
    // A sheet with a change whose program ended without closing it: its copy
    // is written and nobody holds it.
    void leaveAnOrphan()
    {
        // Destroyed at the end of the scope with no call to close(), which is what leaves the copy
        // behind for a recovery to find.
        auto sheet = std::make_unique<SheetFixture>(m_prompts, std::chrono::milliseconds(20));
        QVERIFY(sheet->show());
        sheet->typeInto(0, kName, QStringLiteral("山田"));
        QTRY_COMPARE(copies().size(), 1);
    }

private slots:
    void init()
    {
        // Runs before each test and each data row. The folders outlive a single test, so a
        // leftover copy would otherwise be counted in the next one.
        m_prompts = {};
        QDir(dataFolder()).removeRecursively();
    }

#ifndef _WIN32
    void aCopyIsTheUsersAlone_data()
    {
        QTest::addColumn<bool>("leftOpen"); // by an earlier version, 0755
        QTest::newRow("a new data folder") << false;
        QTest::newRow("a data folder an earlier version left open") << true;
    }
    void aCopyIsTheUsersAlone()
    {
        QFETCH(bool, leftOpen);
        // Under 022 a plainly created file gets 0644 and a folder 0755, so the 0600 and 0700
        // expected below must be set on purpose. The mask is process-wide and is put back once the
        // copy is written.
        const mode_t umaskBefore = ::umask(022);
        if (leftOpen) {
            QVERIFY(QDir().mkpath(autosave::folder()));
            for (const QString& folder : {dataFolder(), autosave::folder()})
                QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        }
        SheetFixture sheet(m_prompts, std::chrono::milliseconds(20));
        QVERIFY(sheet.show());
        sheet.typeInto(0, kAmount, QStringLiteral("215400"));
        QTRY_COMPARE(copies().size(), 1);
        ::umask(umaskBefore);

        // Gives -1 for a path that cannot be read, which equals no expected mode, so a missing
        // file fails the check.
        auto mode = [](const QString& path) {
            struct stat status {};
            return ::stat(QFile::encodeName(path).constData(), &status) == 0
                       ? int(status.st_mode & 0777)
                       : -1;
        };
        QCOMPARE(mode(dataFolder()), 0700);
        QCOMPARE(mode(autosave::folder()), 0700);
        const QFileInfoList files = QDir(autosave::folder()).entryInfoList(QDir::Files);
        QCOMPARE(files.size(), 3); // the copy, its description and its lock
        for (const QFileInfo& file : files)
            QVERIFY2(mode(file.filePath()) == 0600,
                     qPrintable(file.fileName() + QStringLiteral(" is not 0600")));
        m_prompts.unsavedAnswers = {UnsavedAnswer::Discard};
        QVERIFY(sheet.window.close());
    }
#endif

    void aCopyGoesOnceItsSheetNoLongerNeedsIt_data()
    {
        QTest::addColumn<UnsavedAnswer>("onClosing");
        QTest::newRow("saved") << UnsavedAnswer::Save;
        QTest::newRow("its changes given up") << UnsavedAnswer::Discard;
    }
    void aCopyGoesOnceItsSheetNoLongerNeedsIt()
    {
        QFETCH(UnsavedAnswer, onClosing);
        SheetFixture sheet(m_prompts, std::chrono::milliseconds(20));
        QVERIFY(sheet.show());
        sheet.typeInto(0, kName, QStringLiteral("山田"));
        QTRY_COMPARE(copies().size(), 1);
        m_prompts.unsavedAnswers = {onClosing};
        m_prompts.savePath = m_folders.path(QStringLiteral("saved.csv"));
        QVERIFY(sheet.window.close());
        // Compared without waiting: the copy must be gone when close() returns, and its
        // description and lock with it.
        QCOMPARE(copies(), QStringList());
        QCOMPARE(QDir(autosave::folder()).entryList(QDir::Files), QStringList());
    }

    void aRecoveryOfferAnswered_data()
    {
        QTest::addColumn<RecoveryAnswer>("answer");
        QTest::addColumn<bool>("kept");
        QTest::newRow("declined: the copy goes") << RecoveryAnswer::Discard << false;
        QTest::newRow("later: it stays for the next start") << RecoveryAnswer::Later << true;
    }
    void aRecoveryOfferAnswered()
    {
        QFETCH(RecoveryAnswer, answer);
        QFETCH(bool, kept);
        leaveAnOrphan();
        m_prompts.recovery = answer;
        SheetWindows sheets(m_prompts);
        QCOMPARE(sheets.offerRecovery(), 0);
        // One offer was made, so the 0 above means it was not taken up, not that no copy was
        // found.
        QCOMPARE(m_prompts.recoveryOffers.size(), std::size_t(1));
        QCOMPARE(copies().size(), kept ? 1 : 0);
        if (!kept)
            QCOMPARE(QDir(autosave::folder()).entryList(QDir::Files), QStringList());
    }

    void aRestoredCopyGoesWhenItsChangesAreGivenUp()
    {
        leaveAnOrphan();
        m_prompts.recovery = RecoveryAnswer::Restore;
        SheetWindows sheets(m_prompts);
        QCOMPARE(sheets.offerRecovery(), 1);
        SheetWindow* restored = sheets.windows().front();
        QCOMPARE(restored->list().row(0).name, std::string("山田"));
        QCOMPARE(copies().size(), 1); // kept until the sheet is saved or given up
        m_prompts.unsavedAnswers = {UnsavedAnswer::Discard};
        QVERIFY(sheets.closeAll());
        QCOMPARE(copies(), QStringList());
    }
};

TALLIVO_GUI_TEST_MAIN(SheetAutosaveTest)
#include "sheet_autosave_test.moc"
