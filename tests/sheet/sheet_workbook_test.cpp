#include "batch/file_io.h"
#include "batch/workbook_reader.h"
#include "batch/workbook_records.h"
#include "sheet/worksheet_tabs.h"
#include "tests/sheet/sheet_fixture.h"
#include "tests/support/gui_test_main.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

using namespace tallivo;
using test::SheetFixture;

// Workbooks other programs made, opened in the sheet: openpyxl's
// (make_workbooks.py) and LibreOffice's (make_libreoffice_workbooks.sh),
// made before these tests run.
#ifndef TALLIVO_WORKBOOKS
#error "TALLIVO_WORKBOOKS names the folder of the generated workbooks"
#endif

namespace {

using Entries = std::vector<batch::PayrollEntry>;

QString workbook(const char* name)
{
    return QStringLiteral(TALLIVO_WORKBOOKS "/") + QString::fromUtf8(name);
}

QString libreOffice(const char* name)
{
    return workbook("libreoffice/") + QString::fromUtf8(name);
}

// The people of a workbook's sheet as the reader gives them back.
Entries readBack(const QString& path)
{
    Entries entries;
    const Result<batch::File> file = batch::openForReading(toStdString(path));
    if (!file)
        return entries;
    batch::WorkbookError error;
    std::unique_ptr<batch::Workbook> book = batch::Workbook::open(file->get(), error);
    if (book) {
        batch::WorkbookRecords records(*book, 0);
        batch::ReadEvents events;
        events.row = [&](const batch::PayrollRow& row) {
            entries.push_back({row.names.at(0), row.amount});
        };
        if (batch::readTable(records, {}, events).status != batch::ReadStatus::Done)
            entries.clear();
    }
    return entries;
}

} // namespace

class SheetWorkbookTest : public test::SheetTestCase {
    Q_OBJECT

    WorksheetTabs* tabs() const { return m_sheet->window.worksheetTabs(); }
    QStringList tabNames() const
    {
        QStringList names;
        for (int i = 0; i < tabs()->count(); ++i)
            names << tabs()->sheetAt(i);
        return names;
    }
    bool open(const QString& path)
    {
        m_prompts.openPath = path;
        SheetFixture::key(Qt::Key_O, Qt::ControlModifier);
        return sheet().window.filePath() == path;
    }
    void clickTab(int index)
    {
        QTest::mouseClick(tabs(), Qt::LeftButton, {}, tabs()->tabRect(index).center());
    }
    // The total row's amount, as shown.
    QString totalShown() const { return m_sheet->totalRow().value(test::kAmount); }

private slots:
    void init() { QVERIFY(openSheet()); }
    void cleanup() { closeSheet(); }

    // A script's workbook: shared and inline strings, an amount as a number,
    // as the text "250,000" and as a formula's result; the formula stored
    // without one and the decimal named by their cells before anything opens.
    void aScriptsWorkbookOpensItsBadCellsNamed()
    {
        m_prompts.openWithoutBad = true;
        QVERIFY(open(workbook("payroll.xlsx")));
        QCOMPARE(m_prompts.badLineQuestions.size(), std::size_t(1));
        const std::vector<BadLine>& bad = m_prompts.badLineQuestions.front();
        QCOMPARE(bad.size(), std::size_t(2));
        QCOMPARE(bad[0].place, QStringLiteral("[1月] D7"));
        QVERIFY2(bad[0].reason.contains(QStringLiteral("計算結果の保存されていない数式")),
                 qPrintable(bad[0].reason));
        QCOMPARE(bad[1].place, QStringLiteral("[1月] D8"));
        QCOMPARE(bad[1].text, QStringLiteral("00127,高橋,開発部,1234.5,,,0.3"));
        QCOMPARE(sheet().entries(),
                 (Entries{{"山田 太郎", 250000}, {"佐藤 花子", 250000}, {"鈴木 一郎", 251000}}));
        QCOMPARE(totalShown(), QStringLiteral("751,000"));
        QCOMPARE(sheet().totalRow(), sheet().expectedTotalRow());
        // Then which column the amounts were read from.
        QVERIFY2(sheet().status().startsWith(
                     QStringLiteral("「payroll.xlsx」のシート「1月」を開きました（3 人）。"
                                    "表題や合計の 1 行は読み飛ばしました。支給額: ")),
                 qPrintable(sheet().status()));
        // The hidden sheet is not offered.
        QVERIFY(tabs()->isVisible());
        QCOMPARE(tabNames(), (QStringList{QStringLiteral("1月"), QStringLiteral("2月")}));
        QCOMPARE(tabs()->currentIndex(), 0);
    }

    // LibreOffice's workbook of a sheet a month: the title merged above the
    // header and the total by its formula left out, the right total; the
    // other month chosen from the tabs under the table.
    void aMonthASheetChosenFromTheTabs()
    {
        const QString file = libreOffice("月別.xlsx");
        if (!QFileInfo::exists(file))
            QSKIP("no LibreOffice workbooks (soffice is not installed)");
        m_prompts.openWithoutBad = true;
        QVERIFY(open(file));
        QCOMPARE(m_prompts.badLineQuestions.size(), std::size_t(1));
        QCOMPARE(m_prompts.badLineQuestions.front().size(), std::size_t(1));
        QCOMPARE(m_prompts.badLineQuestions.front()[0].place, QStringLiteral("[1月] C6"));
        QCOMPARE(sheet().entries(),
                 (Entries{{"山田 太郎", 215400}, {"佐藤 花子", 198750}, {"鈴木 一郎", 243123}}));
        QCOMPARE(totalShown(), QStringLiteral("657,273"));
        QCOMPARE(tabNames(), (QStringList{QStringLiteral("1月"), QStringLiteral("2月")}));

        // With a change, the user is asked first; kept, nothing else opens.
        sheet().typeInto(0, test::kAmount, QStringLiteral("1000"));
        m_prompts.unsavedAnswers = {UnsavedAnswer::Cancel};
        clickTab(1);
        QTRY_COMPARE(m_prompts.unsavedAsked.size(), 1);
        QCOMPARE(sheet().list().row(0).amount, 1000);
        QCOMPARE(tabs()->currentIndex(), 0);

        m_prompts.unsavedAnswers = {UnsavedAnswer::Discard};
        clickTab(1);
        QTRY_COMPARE(sheet().entries(), (Entries{{"山田 太郎", 216000}, {"高橋 次郎", 4321}}));
        QCOMPARE(totalShown(), QStringLiteral("220,321"));
        QCOMPARE(tabs()->currentIndex(), 1);
        QCOMPARE(sheet().window.filePath(), file);
        QVERIFY(!sheet().window.isWindowModified());
    }

    void aWorkbookOfOneSheetShowsNoTabs()
    {
        QVERIFY(open(workbook("long.xlsx")));
        QCOMPARE(sheet().list().size(), 70);
        QVERIFY(!tabs()->isVisible());
        // Nor does a text file opened after a workbook of several.
        m_prompts.openWithoutBad = true;
        QVERIFY(open(workbook("payroll.xlsx")));
        QVERIFY(tabs()->isVisible());
        QVERIFY(open(QStringLiteral(TALLIVO_FIXTURES "/payroll.csv")));
        QVERIFY(!tabs()->isVisible());
    }

    // Dropped on the window from a file manager: the drag's local file opens.
    void aWorkbookDroppedOnTheWindowOpens()
    {
        const QString file = workbook("long.xlsx");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&sheet().window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&sheet().window, &drop);
        QVERIFY(drop.isAccepted());
        QTRY_COMPARE(sheet().window.filePath(), file);
        QCOMPARE(sheet().list().size(), 70);

        // A drag of text, not of a file, is not taken.
        QMimeData text;
        text.setText(QStringLiteral("山田,1000"));
        QDragEnterEvent other(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton, {});
        other.setAccepted(false);
        QApplication::sendEvent(&sheet().window, &other);
        QVERIFY(!other.isAccepted());
    }

    // The workbook opened is never written over by the list: 上書き保存 offers
    // another name, the workbook itself is refused; saved as a workbook
    // of its own, the list reads back the same and is saved over from then on.
    void theWorkbookOpenedIsNeverOverwritten()
    {
        const QString original = m_folders.path(QStringLiteral("給与.xlsx"));
        QVERIFY(QFile::copy(workbook("kinds.xlsx"), original));
        const QByteArray before = test::fileBytes(original);
        m_prompts.openWithoutBad = true;
        QVERIFY(open(original));
        sheet().typeInto(0, test::kAmount, QStringLiteral("260000"));

        m_prompts.savePath = original;
        m_prompts.saveAsInstead = true;
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_prompts.saveAsOffers.size(), 1);
        QVERIFY(m_prompts.saveAsOffers[0].contains(QStringLiteral("上書き保存では書き換えません")));
        QCOMPARE(m_prompts.saveKinds, (std::vector<FileKind>{FileKind::Payroll}));
        QCOMPARE(m_prompts.errors.size(), 1);
        QVERIFY2(m_prompts.errors[0].contains(QStringLiteral("開いたブックそのもの")),
                 qPrintable(m_prompts.errors[0]));
        QCOMPARE(test::fileBytes(original), before);
        QVERIFY(sheet().window.isWindowModified());

        const QString saved = m_folders.path(QStringLiteral("給与一覧.xlsx"));
        m_prompts.savePath = saved;
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_prompts.saveKinds.size(), std::size_t(2));
        QCOMPARE(sheet().window.filePath(), saved);
        QVERIFY(!sheet().window.isWindowModified());
        const Entries rows{{"山田", 260000}, {"佐藤", 250000}, {"渡辺", 12345}};
        QCOMPARE(sheet().entries(), rows);
        QCOMPARE(readBack(saved), rows);
        QCOMPARE(test::fileBytes(original), before);

        // Its own workbook now: saved over without asking.
        sheet().typeInto(2, test::kAmount, QStringLiteral("5"));
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_prompts.saveAsOffers.size(), 2);
        QCOMPARE(m_prompts.saveKinds.size(), std::size_t(2));
        QVERIFY(!sheet().window.isWindowModified());
        QCOMPARE(readBack(saved).at(2), (batch::PayrollEntry{"渡辺", 5}));
    }
};

TALLIVO_GUI_TEST_MAIN(SheetWorkbookTest)
#include "sheet_workbook_test.moc"
