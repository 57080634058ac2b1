/*
 * Opens payroll files in a sheet window, mostly through Ctrl+O, and checks the rows, totals,
 * title, path, questions and errors that result. Each test puts its answers into m_prompts first
 * (a path, a choice of columns, whether to leave out bad lines), then acts, then reads back the
 * questions recorded there. An answer set after the key press comes too late, and the recorded
 * questions add up within a test, so a second question is checked as a count of 2. init and
 * cleanup give each test function, and each of its data rows, a sheet of its own.
 */
#include "sheet/sheet_dialogs.h"
#include "tests/sheet/sheet_fixture.h"
#include "tests/support/gui_test_main.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

using namespace tallivo;
using test::SheetFixture;

namespace {

using Entries = std::vector<batch::PayrollEntry>;

// The folder is joined to the slash as adjacent literals at compile time, so TALLIVO_FIXTURES has
// to be a string literal. The name is read as UTF-8, and nothing here checks that the file exists.
QString fixture(const char* name)
{
    return QStringLiteral(TALLIVO_FIXTURES "/") + QString::fromUtf8(name);
}

} // namespace

// Lets QVariant hold the rows, which addColumn and QFETCH need. It has to stand outside the
// unnamed namespace and before the first use of Entries as a column.
Q_DECLARE_METATYPE(Entries)

// Payroll files opened in the sheet through the shared reader.
class SheetOpenTest : public test::SheetTestCase {
    Q_OBJECT

    bool open(const QString& path)
    {
        // The path has to be in place before the key press, which is what asks for it.
        m_prompts.openPath = path;
        SheetFixture::key(Qt::Key_O, Qt::ControlModifier);
        // Success is judged by the window's path alone, so a cancelled or failed open gives false
        // only if the sheet did not already hold this path.
        return sheet().window.filePath() == path;
    }

private slots:
    void init() { QVERIFY(openSheet()); }
    void cleanup() { closeSheet(); }

    void opensFixtures_data()
    {
        // The column names and types must match the QFETCH lines of opensFixtures, or the test
        // stops there.
        QTest::addColumn<QString>("file");
        QTest::addColumn<Entries>("rows");

        QTest::newRow("UTF-8 with a BOM and CRLF, amounts in every form")
            << fixture("payroll.csv")
            << Entries{{"山田 太郎", 215400},
                       {"佐藤 花子", 198750},
                       {"鈴木, 一郎", 243120},
                       {"高橋 次郎", 4000},
                       {"田中 美咲", 12345}};
        // ソ, 表 and 能 end in the byte 0x5C, the yen sign and backslash.
        QTest::newRow("CP932 with names ending in 0x5C")
            << fixture("reading/cp932-names.csv")
            << Entries{{"ソ野 表子", 1000}, {"能登 太郎", 2000}};
        // opensFixtures also requires that no column question was asked, so the header alone has
        // to settle which columns are read.
        QTest::newRow("TSV whose header names the columns")
            << fixture("sheet/staff.tsv")
            << Entries{{"山田 太郎", 215400}, {"佐藤 花子", 198750}, {"能登 表子", 4000}};
    }

    void opensFixtures()
    {
        QFETCH(QString, file);
        QFETCH(Entries, rows);
        QVERIFY(open(file));
        QCOMPARE(sheet().entries(), rows);
        QCOMPARE(sheet().totalRow(), sheet().expectedTotalRow());
        QVERIFY(m_prompts.columnQuestions.empty());
        QVERIFY(m_prompts.badLineQuestions.empty());
        QVERIFY(!sheet().window.isWindowModified());
        // The [*] is Qt's placeholder for the modified mark; windowTitle() returns it as it was
        // set, even for an unmodified window.
        QCOMPARE(sheet().window.windowTitle(),
                 QFileInfo(file).fileName() + QStringLiteral("[*] - 一括計算 - Tallivo"));
        // The file is first in the recent files.
        QMenu* recent = sheet().window.findChild<QMenu*>(QStringLiteral("recentMenu"));
        // The menu is never shown in this test, so the signal that precedes showing is emitted by
        // hand before its entries are read.
        emit recent->aboutToShow();
        QCOMPARE(recent->actions().value(0)->toolTip(), QFileInfo(file).absoluteFilePath());
    }

    void badLinesAreShownBeforeAnythingOpens_data()
    {
        QTest::addColumn<bool>("openWithout");
        QTest::newRow("open without them") << true;
        QTest::newRow("cancel") << false;
    }

    void badLinesAreShownBeforeAnythingOpens()
    {
        QFETCH(bool, openWithout);
        m_prompts.openWithoutBad = openWithout;
        const Entries before = sheet().entries();
        // The result is not checked here because it differs by data row: leaving the bad lines out
        // opens the file, cancelling does not.
        open(fixture("bad.tsv"));
        // One question has to carry all the bad lines together; the count is also checked before
        // front() is used.
        QCOMPARE(m_prompts.badLineQuestions.size(), std::size_t(1));
        const std::vector<BadLine>& bad = m_prompts.badLineQuestions.front();
        QCOMPARE(bad.size(), std::size_t(3));
        QCOMPARE(bad[0].line, 3L);
        QCOMPARE(bad[0].text, QStringLiteral("佐藤\t-500"));
        QCOMPARE(bad[1].line, 4L);
        QCOMPARE(bad[2].text, QStringLiteral("高橋\t12.5"));
        for (const BadLine& line : bad)
            QVERIFY(!line.reason.isEmpty());
        if (openWithout) {
            // The extra parentheses keep the commas inside the braces from being taken as
            // separators of macro arguments.
            QCOMPARE(sheet().entries(), (Entries{{"山田", 1000}}));
            QCOMPARE(sheet().window.filePath(), fixture("bad.tsv"));
        } else {
            QCOMPARE(sheet().entries(), before);
            QVERIFY(sheet().window.filePath().isEmpty());
            QVERIFY(sheet().status().contains(QStringLiteral("開くのをやめました")));
        }
    }

    // Department and grand totals without a word: the dialog says they are
    // no people and offers to open the rest, in its own words; a command
    // line's option is no choice the sheet's user has.
    void totalLinesAreOfferedInTheSheetsOwnWords()
    {
        m_prompts.openWithoutBad = true;
        QVERIFY(open(fixture("exports/wordless-subtotals.csv")));
        QCOMPARE(sheet().list().people(), 4);
        QCOMPARE(m_prompts.badLineQuestions.size(), std::size_t(1));
        const std::vector<BadLine>& bad = m_prompts.badLineQuestions.front();
        QCOMPARE(bad.size(), std::size_t(3));
        for (const BadLine& line : bad)
            QVERIFY2(line.totalLine, qPrintable(line.reason));

        // During the open the question went to the scripted prompts, so the real dialog is built
        // here from the same three lines and the 4 rows that remain, to check its wording.
        BadLinesDialog dialog(QStringLiteral("wordless-subtotals.csv"), bad, 4);
        QVERIFY(test::showActive(dialog));
        QCOMPARE(
            dialog.findChild<QLabel*>(QStringLiteral("badLinesIntro"))->text(),
            QStringLiteral("「wordless-subtotals.csv」の 3 行は合計の行で、人の行ではありません。"
                           "合計の行を除いてほかの 4 行を開くか、開くのをやめてください。"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("openWithout"))->text(),
                 QStringLiteral("合計の行を除いて開く(&O)"));
        // Gathers the texts of the labels and buttons and the third column of the list, so that
        // one pass can check the wording of them all.
        QStringList said;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            said << label->text();
        for (const QPushButton* button : dialog.findChildren<QPushButton*>())
            said << button->text();
        const QAbstractItemModel* reasons = dialog.list()->model();
        for (int row = 0; row < reasons->rowCount(); ++row)
            said << reasons->index(row, 2).data().toString();
        // Five is the intro, the button and one reason for each of the three lines.
        QVERIFY(said.filter(QStringLiteral("合計の行")).size() >= 5);
        for (const QString& text : said)
            QVERIFY2(!text.contains(QStringLiteral("--")), qPrintable(text));
    }

    void columnsAreAskedWhenTheFileCannotTell()
    {
        const QString file = fixture("sheet/no-header.csv");
        // Columns count from 1 here, while the preview's cells count from 0: name column 2 is
        // preview[0][1] below.
        ColumnChoice choice;
        choice.amountColumn = 3;
        choice.nameColumns = {2};
        m_prompts.columns = choice;
        QVERIFY(open(file));
        QCOMPARE(m_prompts.columnQuestions.size(), std::size_t(1));
        const ColumnQuestion& asked = m_prompts.columnQuestions.front();
        // Proposed: the one column of amounts and the names, never the
        // zero-padded 社員番号 in front of them.
        QCOMPARE(asked.proposed, (ColumnChoice{{2}, 3}));
        QCOMPARE(asked.fieldCount, 4);
        QCOMPARE(asked.preview.size(), std::size_t(3));
        QCOMPARE(asked.preview[0][1], std::string("山田 太郎"));
        QCOMPARE(sheet().entries(),
                 (Entries{{"山田 太郎", 215400}, {"佐藤 花子", 198750}, {"鈴木 一郎", 4000}}));
        QVERIFY(m_prompts.badLineQuestions.empty());

        // The choice is remembered and proposed the next time; cancelling opens nothing.
        m_prompts.columns.reset();
        // Called directly because open() would prove nothing: the window still holds this path
        // from the first open, so its comparison would be true even after a cancel.
        QVERIFY(!sheet().window.openFile(fixture("sheet/no-header.csv"), true));
        QCOMPARE(m_prompts.columnQuestions.size(), std::size_t(2));
        QCOMPARE(m_prompts.columnQuestions.back().proposed, choice);
        QCOMPARE(sheet().list().size(), 3);
    }

    // An export with two amount columns, neither the cash nor the net pay:
    // the sheet asks which, proposing the last, and reads the one chosen.
    void theAmountIsAskedForWhenSeveralColumnsCouldBeIt()
    {
        const QString file = m_folders.path(QStringLiteral("two-amounts.csv"));
        QVERIFY(test::writeBytes(file, QByteArray("氏名,支給額,支払額\r\n山田,5000,4000\r\n")));
        // Differs on purpose from the proposed column 3: reading 5000 and not 4000 shows that the
        // answer decides, not the proposal.
        m_prompts.columns = ColumnChoice{{1}, 2};
        QVERIFY(open(file));
        QCOMPARE(m_prompts.columnQuestions.size(), std::size_t(1));
        QCOMPARE(m_prompts.columnQuestions.front().proposed, (ColumnChoice{{1}, 3}));
        QCOMPARE(m_prompts.columnQuestions.front().headerCells.size(), std::size_t(3));
        QCOMPARE(sheet().entries(), (Entries{{"山田", 5000}}));

        // Cancelled, nothing opens.
        m_prompts.columns.reset();
        QVERIFY(!sheet().window.openFile(file));
        QCOMPARE(m_prompts.columnQuestions.size(), std::size_t(2));
        // Cancelling is a choice of the user's, so it must not be reported as an error.
        QVERIFY(m_prompts.errors.empty());
    }

    void savingWhatWasOpenedGivesTheSameBytes()
    {
        QVERIFY(open(fixture("payroll.csv")));
        const QString first = m_folders.path(QStringLiteral("first.csv"));
        const QString second = m_folders.path(QStringLiteral("second.csv"));
        m_prompts.savePath = first;
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        // The file as it was, its amounts in every form kept.
        QCOMPARE(test::fileBytes(first), test::fileBytes(fixture("payroll.csv")));
        QVERIFY(open(first));
        // A second round: the sheet's own output, read and saved again, must not drift from the
        // first copy.
        m_prompts.savePath = second;
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(test::fileBytes(second), test::fileBytes(first));

        // Shift_JIS round trip too, names ending in 0x5C included.
        QVERIFY(open(fixture("reading/cp932-names.csv")));
        // The rows are compared this time, not the bytes: what counts is that the names survive
        // being written as Shift_JIS and read again.
        const QString sjis = m_folders.path(QStringLiteral("sjis.csv"));
        m_prompts.savePath = sjis;
        action("saveShiftJis")->trigger();
        QVERIFY(open(sjis));
        QCOMPARE(sheet().entries(), (Entries{{"ソ野 表子", 1000}, {"能登 太郎", 2000}}));
    }

    void openingAskedAboutUnsavedChangesFirst()
    {
        sheet().typeInto(0, 1, QStringLiteral("山田"));
        m_prompts.unsavedAnswers = {UnsavedAnswer::Cancel};
        // The cancel keeps the window's path as it was, so open() is false, and the typed name
        // must still be there.
        QVERIFY(!open(fixture("payroll.csv")));
        QCOMPARE(m_prompts.unsavedAsked.size(), 1);
        QCOMPARE(sheet().list().name(0), std::string("山田"));
    }

    // Japanese in the folder's name and the file's, as on a user's desktop.
    void aFileWithAJapaneseNameOpens()
    {
        // The folder has to exist first, since QFile::copy does not create it.
        QVERIFY(QDir().mkpath(m_folders.path(QStringLiteral("給与データ"))));
        const QString path = m_folders.path(QStringLiteral("給与データ/給与.csv"));
        QVERIFY(QFile::copy(fixture("payroll.csv"), path));
        QVERIFY(open(path));
        QCOMPARE(sheet().entries().size(), std::size_t(5));
        QCOMPARE(sheet().entries().front().name, std::string("山田 太郎"));
        QVERIFY(m_prompts.errors.empty());
    }

    void aFileThatCannotBeReadIsNamed()
    {
        QVERIFY(!open(m_folders.path(QStringLiteral("なし.csv"))));
        QCOMPARE(m_prompts.errors.size(), 1);
        // The brackets close right around the file name, so the message has to quote the name
        // without its folder.
        QVERIFY(m_prompts.errors[0].contains(QStringLiteral("「なし.csv」を開けません")));
    }

    void aLongReadShowsProgressAndCanBeCancelled()
    {
        const QString big = m_folders.path(QStringLiteral("big.csv"));
        QVERIFY(test::writeLongPayrollFile(big));
        // Without a delay the dialog can appear at once; otherwise a quick read could end before
        // there was anything to cancel.
        sheet().window.setProgressDelay(std::chrono::milliseconds(0));
        bool sawProgress = false;
        QTimer cancel;
        cancel.setInterval(10);
        // openFile below does not return until the read has ended, so the click has to come from a
        // timer that fires while events are handled during the read. Ticks before the dialog is
        // visible do nothing, and the timer stops before the click so that cancel is pressed once.
        connect(&cancel, &QTimer::timeout, this, [&] {
            auto* dialog = sheet().window.findChild<QProgressDialog*>();
            if (!dialog || !dialog->isVisible())
                return;
            sawProgress = true;
            cancel.stop();
            QPushButton* button = dialog->findChild<QPushButton*>();
            QTest::mouseClick(button, Qt::LeftButton);
        });
        cancel.start();
        QVERIFY(!sheet().window.openFile(big));
        QVERIFY(sawProgress);
        // Nothing of the partly read file may stay behind: one row is left and the window has no
        // path.
        QCOMPARE(sheet().list().size(), 1);
        QVERIFY(sheet().window.filePath().isEmpty());
    }
};

TALLIVO_GUI_TEST_MAIN(SheetOpenTest)
#include "sheet_open_test.moc"
