/*
 * Checks on disk what a sheet leaves behind: the mode and group of a file it saves over, and the
 * autosave copies with their modes and lifetime. Each test drives a real sheet window by typing
 * and keys, with its prompts answered from m_prompts, and then reads the folders back. The
 * recovery tests need an orphan first, a copy whose sheet was destroyed without being closed, and
 * a SheetWindows made afterwards to offer it. Tests of modes and groups rest on POSIX calls and
 * are left out on Windows.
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
#include <unistd.h>
#endif

using namespace tallivo;
using test::SheetFixture;

namespace {

const int kName = columnOf(ColumnKind::Name);
const int kAmount = columnOf(ColumnKind::Amount);

#ifndef _WIN32
// A failed stat gives mode 07777, which modeOf cuts to 0777. That is neither the 0600 nor the 0700
// the tests expect, so a missing path fails instead of passing by chance. The word struct is
// needed because stat also names the function.
struct stat statusOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        status.st_mode = 07777;
    return status;
}
int modeOf(const QString& path)
{
    return int(statusOf(path).st_mode & 0777);
}
// A group the user may give a file other than their own first one, if any:
// any group for root.
gid_t anotherGroup()
{
    // Root may hand a file to any group number, so 100 will do, or 1 when 100 is already root's
    // own.
    if (::geteuid() == 0)
        return ::getegid() == 100 ? 1 : 100;
    gid_t groups[64];
    // With more than 64 groups getgroups returns -1, the loop does not run and the user's own
    // group is returned. The group check then only shows that the group stayed as it was.
    const int count = ::getgroups(64, groups);
    for (int i = 0; i < count; ++i) {
        if (groups[i] != ::getegid())
            return groups[i];
    }
    return ::getegid();
}
#endif

} // namespace

// A sheet holds names and pay. Its autosave copies are the user's alone and
// go once the sheet no longer needs them; a file it saves over keeps who may
// read it.
class SheetDataTest : public QObject {
    Q_OBJECT

    test::IsolatedFolders m_folders;
    // One script for the whole class, read when a question comes up, so answers can be changed
    // while a sheet is open.
    test::ScriptedPrompts m_prompts;

    static QStringList copies()
    {
        // Counts copies alone, without the description and lock beside them, and is empty while
        // the folder does not exist.
        return QDir(autosave::folder()).entryList({QStringLiteral("*.csv")}, QDir::Files);
    }
    // A sheet with a change whose program ended without closing it: its copy
    // is written and nobody holds it.
    void leaveAnOrphan()
    {
        auto sheet = std::make_unique<SheetFixture>(m_prompts, std::chrono::milliseconds(20));
        QVERIFY(sheet->show());
        sheet->typeInto(0, kName, QStringLiteral("山田"));
        // The copy is written some time after the typing, so events must run until it is there.
        // Only then may the sheet go out of scope.
        QTRY_COMPARE(copies().size(), 1);
    }

private slots:
    void init()
    {
        // Called before each test and each data row, so that neither answers nor copies carry
        // over.
        m_prompts = {};
        QDir(dataFolder()).removeRecursively();
    }

#ifndef _WIN32
    void savingOverAFileKeepsWhoMayReadIt_data()
    {
        QTest::addColumn<bool>("throughALink");
        QTest::newRow("a private file") << false;
        QTest::newRow("a link to a private file") << true;
    }
    void savingOverAFileKeepsWhoMayReadIt()
    {
        QFETCH(bool, throughALink);
        // A file newly created under this mask would be 0644, so finding 0600 after the save shows
        // that the old file's mode was carried over.
        const mode_t umaskBefore = ::umask(022);
        QVERIFY(QDir().mkpath(m_folders.path(QStringLiteral("給与"))));
        const QString file = m_folders.path(QStringLiteral("給与/12月.csv"));
        QVERIFY(test::writeBytes(file, "old"));
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        const gid_t group = anotherGroup(); // where there is one, it is kept too
        // An owner of -1 leaves the owner unchanged; only the group is set.
        QCOMPARE(::chown(QFile::encodeName(file).constData(), uid_t(-1), group), 0);
        const QString link = m_folders.path(QStringLiteral("12月.csv"));
        // The folder is shared by both rows, and link() fails if the name is already taken.
        QFile::remove(link);
        // The target is relative and is resolved from the link's own folder, the one that holds
        // 給与.
        if (throughALink)
            QVERIFY(QFile::link(QStringLiteral("給与/12月.csv"), link));

        SheetFixture sheet(m_prompts);
        QVERIFY(sheet.show());
        sheet.typeInto(0, kName, QStringLiteral("山田"));
        m_prompts.savePath = throughALink ? link : file;
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        ::umask(umaskBefore);

        QVERIFY(test::fileBytes(file).contains("山田"));
        QCOMPARE(modeOf(file), 0600);
        QCOMPARE(statusOf(file).st_gid, group);
        // Had the save put a plain file in place of the link, the target would be empty here.
        if (throughALink)
            QCOMPARE(QFileInfo(link).symLinkTarget(), QFileInfo(file).absoluteFilePath());
        // Nothing else may stay beside the file, such as a temporary one from the save.
        QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::Files), QStringList{"12月.csv"});
    }

    void aCopyIsTheUsersAlone_data()
    {
        QTest::addColumn<bool>("leftOpen"); // by an earlier version, 0755
        QTest::newRow("a new data folder") << false;
        QTest::newRow("a data folder an earlier version left open") << true;
    }
    void aCopyIsTheUsersAlone()
    {
        QFETCH(bool, leftOpen);
        // Makes 0644 and 0755 the defaults, so the tighter modes checked below cannot come from
        // the environment.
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

        QCOMPARE(modeOf(dataFolder()), 0700);
        QCOMPARE(modeOf(autosave::folder()), 0700);
        const QFileInfoList files = QDir(autosave::folder()).entryInfoList(QDir::Files);
        // The exact count keeps the loop below from passing on an empty folder.
        QCOMPARE(files.size(), 3); // the copy, its description and its lock
        for (const QFileInfo& file : files)
            QVERIFY2(modeOf(file.filePath()) == 0600,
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
        // Matters to the row that saves: the sheet has no file yet, so a path is asked for.
        m_prompts.savePath = m_folders.path(QStringLiteral("saved.csv"));
        QVERIFY(sheet.window.close());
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
        // Tells an offer that was answered from a copy that was never found, as both would restore
        // 0 sheets.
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
        QCOMPARE(restored->list().name(0), std::string("山田"));
        QCOMPARE(copies().size(), 1); // kept until the sheet is saved or given up
        // The restored changes still count as unsaved, so closeAll() asks about them.
        m_prompts.unsavedAnswers = {UnsavedAnswer::Discard};
        QVERIFY(sheets.closeAll());
        QCOMPARE(copies(), QStringList());
    }
};

TALLIVO_GUI_TEST_MAIN(SheetDataTest)
#include "sheet_data_test.moc"
