#include "batch/text_encoding.h"
#include "sheet/column_chooser.h"
#include "sheet/department_panel.h"
#include "sheet/find_bar.h"
#include "tests/sheet/sheet_fixture.h"
#include "tests/support/gui_test_main.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>

#include <map>

using namespace tallivo;
using test::kAmount;
using test::kName;
using test::SheetFixture;

namespace {

const int kId = columnOf(ColumnKind::Id);
const int kDepartment = columnOf(ColumnKind::Department);

QString fixture(const char* name)
{
    return QStringLiteral(TALLIVO_FIXTURES "/") + QString::fromUtf8(name);
}

QByteArray cp932(const QString& text)
{
    std::string out;
    if (batch::encodeCp932(text.toStdString(), out))
        qFatal("not CP932");
    return QByteArray(out.data(), qsizetype(out.size()));
}

// The CP932 export the tests open: a company line and a date line above the
// header, 社員番号 and 所属 before the pay columns, a total line under the rows.
const QString kExport = QStringLiteral(
    "株式会社タリボ,2027年1月分 給与支給一覧\r\n"
    "支給日,2027/01/25\r\n"
    "社員番号,氏名,所属,基本給,残業手当,通勤手当,支給合計,健康保険,厚生年金,雇用保険,所得税,"
    "住民税,控除合計,差引支給額\r\n"
    "0001,山田 太郎,総務部,\"250,000\",\"12,500\",\"8,000\",\"270,500\",\"12,450\",\"23,790\","
    "\"1,623\",\"6,530\",\"11,200\",\"55,593\",\"214,907\"\r\n"
    "0002,佐藤 花子,営業部,\"230,000\",0,\"12,000\",\"242,000\",\"11,480\",\"21,960\",\"1,452\","
    "\"5,680\",\"9,800\",\"50,372\",\"191,628\"\r\n"
    "0003,鈴木 一郎,営業部,\"198,000\",\"4,200\",\"6,500\",\"208,700\",\"9,850\",\"18,300\","
    "\"1,252\",\"4,770\",\"7,900\",\"42,072\",\"166,628\"\r\n"
    "合計,,,\"678,000\",\"16,700\",\"26,500\",\"721,200\",\"33,780\",\"64,050\",\"4,327\","
    "\"16,980\",\"28,900\",\"148,037\",\"573,163\"\r\n");

} // namespace

// The payroll record kept whole: the file the sheet opened is written back
// as it was, its 社員番号 and 所属 columns of the sheet, its rows summed by 所属.
class SheetRecordTest : public test::SheetTestCase {
    Q_OBJECT

    QString m_path;

    bool open(const QString& path)
    {
        m_prompts.openPath = path;
        SheetFixture::key(Qt::Key_O, Qt::ControlModifier);
        return sheet().window.filePath() == path;
    }
    QString cell(int row, int column) const
    {
        return m_sheet->model().index(row, column).data().toString();
    }
    // The export opened, its total line left out as the bad-line dialog offers.
    void openExport()
    {
        QVERIFY(test::writeBytes(m_path, cp932(kExport)));
        m_prompts.openWithoutBad = true;
        QVERIFY(open(m_path));
        QCOMPARE(sheet().list().size(), 3);
    }
    void clickHeader(int column) { sheet().clickHeader(column); }
    int columnTitled(const QString& title) const
    {
        for (int c = 0; c < m_sheet->model().columnCount(); ++c) {
            if (m_sheet->model().column(c).title == title)
                return c;
        }
        return -1;
    }
    // The sums by 所属 as the panel shows them: 所属, people, amount.
    QStringList departmentSums() const
    {
        const auto* panel =
            m_sheet->window.findChild<DepartmentPanel*>(QStringLiteral("departmentSums"));
        const QAbstractItemModel* sums = panel->model();
        QStringList shown;
        for (int row = 0; row < sums->rowCount(); ++row)
            shown << sums->index(row, 0).data().toString() + QLatin1Char(' ') +
                         sums->index(row, 1).data().toString() + QLatin1Char(' ') +
                         sums->index(row, 2).data().toString();
        return shown;
    }

private slots:
    void init()
    {
        QVERIFY(openSheet(std::chrono::milliseconds(50)));
        m_path = m_folders.path(QStringLiteral("給与_202701.csv"));
        QFile::remove(m_path);
    }
    void cleanup()
    {
        closeSheet();
        for (const RecoveredSheet& orphan : autosave::orphans())
            autosave::remove(orphan.id);
    }

    void theFilesColumnsAreTheSheets()
    {
        openExport();
        QCOMPARE(cell(1, kId), QStringLiteral("0002"));
        QCOMPARE(cell(1, kDepartment), QStringLiteral("営業部"));
        QCOMPARE(cell(1, kAmount), QStringLiteral("191,628"));
        // The total row's view follows the file's columns.
        QCOMPARE(sheet().table()->totalsView()->horizontalHeader()->count(),
                 sheet().model().columnCount());
        QCOMPARE(sheet().totalRow()[kName], QStringLiteral("合計（3 人）"));
        QCOMPARE(sheet().totalRow()[kAmount], QStringLiteral("573,163"));
        // The amount's column is said in the status bar and the header.
        const auto* label = sheet().window.findChild<QLabel*>(QStringLiteral("amountColumnLabel"));
        QVERIFY(label->text().contains(QStringLiteral("14 列目「差引支給額」")));
        QVERIFY(sheet()
                    .model()
                    .headerData(kAmount, Qt::Horizontal, Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("差引支給額")));
        // The other columns are there, hidden until asked for.
        const SheetModel& model = sheet().model();
        int basic = -1;
        for (int c = 0; c < model.columnCount(); ++c) {
            if (model.column(c).title == QStringLiteral("基本給"))
                basic = c;
        }
        QVERIFY(basic > 0);
        QVERIFY(!sheet().table()->isShown(basic));
        QVERIFY(sheet().table()->isShown(kDepartment));

        // 表示する列… from the header's right-click menu, 基本給 checked with the
        // keyboard. The menu and the dialog run their own loops: a timer
        // answers them, and closes whatever is left after a while.
        bool chosen = false;
        int step = 0;
        QTimer answer;
        QElapsedTimer since;
        since.start();
        connect(&answer, &QTimer::timeout, this, [&] {
            if (step == 0) {
                if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    // From a timer of its own: the dialog the item opens runs
                    // its loop inside these keys, and this timer must go on.
                    QTimer::singleShot(0, menu, [menu] {
                        QTest::keyClick(menu, Qt::Key_Down);
                        QTest::keyClick(menu, Qt::Key_Return);
                    });
                    step = 1;
                }
            } else if (step == 1) {
                if (auto* chooser =
                        qobject_cast<ColumnChooser*>(QApplication::activeModalWidget())) {
                    auto* list = chooser->findChild<QListWidget*>(QStringLiteral("columnList"));
                    list->setFocus();
                    // 社員番号, 所属, then the file's: 基本給 is the third.
                    QTest::keyClick(list, Qt::Key_Down);
                    QTest::keyClick(list, Qt::Key_Down);
                    QTest::keyClick(list, Qt::Key_Space);
                    QTest::keyClick(list, Qt::Key_Return);
                    chosen = true;
                    step = 2;
                }
            }
            if (step < 2 && since.elapsed() > 5000) {
                if (QWidget* popup = QApplication::activePopupWidget())
                    popup->close();
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
                step = 2;
            }
        });
        answer.start(20);
        QHeaderView* header = sheet().table()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(kDepartment) + 5, 5);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, header->viewport()->mapToGlobal(at));
        QApplication::sendEvent(header->viewport(), &click);
        QVERIFY(chosen);
        QTRY_VERIFY(sheet().table()->isShown(basic));
        QCOMPARE(cell(0, basic), QStringLiteral("250,000"));
    }

    // 上書き保存 on the CP932 export: the edited cells and nothing else differ;
    // the total line stays as the file had it, and the user is told it no
    // longer matches.
    void savedOverWithOnlyTheEditedCellsChanged()
    {
        openExport();
        sheet().typeInto(1, kAmount, QStringLiteral("200000"));
        sheet().typeInto(2, kDepartment, QStringLiteral("総務部"));
        sheet().typeInto(0, kName, QStringLiteral("山田 太朗"));
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!sheet().window.isWindowModified());
        QString expected = kExport;
        expected.replace(QStringLiteral("0001,山田 太郎,"), QStringLiteral("0001,山田 太朗,"));
        expected.replace(QStringLiteral("\"9,800\",\"50,372\",\"191,628\""),
                         QStringLiteral("\"9,800\",\"50,372\",\"200,000\""));
        expected.replace(QStringLiteral("0003,鈴木 一郎,営業部"),
                         QStringLiteral("0003,鈴木 一郎,総務部"));
        QCOMPARE(test::fileBytes(m_path), cp932(expected));
        QVERIFY(sheet().status().contains(QStringLiteral("合いません")));

        // Reopened: every column and the encoding as they were.
        QVERIFY(open(m_path));
        QCOMPARE(sheet().list().amount(1), Amount(200000));
        QCOMPARE(sheet().list().department(2), std::string("総務部"));
        QCOMPARE(sheet().list().source()->encoding(), batch::Encoding::Cp932);
    }

    void aNameTheFileCannotHoldIsNamedAndNothingWritten()
    {
        openExport();
        sheet().typeInto(1, kName, QStringLiteral("𠮷田 花子"));
        m_prompts.saveAsInstead = false;
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_prompts.saveAsOffers.size(), 1);
        QVERIFY(m_prompts.saveAsOffers[0].contains(QStringLiteral("「𠮷」（U+20BB7）")));
        QVERIFY(m_prompts.saveAsOffers[0].contains(QStringLiteral("2 行目")));
        QCOMPARE(test::fileBytes(m_path), cp932(kExport));
        QVERIFY(sheet().window.isWindowModified());

        // Taken: UTF-8 under another name, every column kept.
        m_prompts.saveAsInstead = true;
        const QString other = m_folders.path(QStringLiteral("給与_utf8.csv"));
        m_prompts.savePath = other;
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier);
        QString expected = kExport;
        expected.replace(QStringLiteral("佐藤 花子"), QStringLiteral("𠮷田 花子"));
        QCOMPARE(test::fileBytes(other), QByteArray("\xEF\xBB\xBF") + expected.toUtf8());
        QCOMPARE(test::fileBytes(m_path), cp932(kExport));
    }

    // A file the sheet does not hold the bytes of is never written over.
    void aFileWithoutItsBytesIsSavedUnderAnotherName()
    {
        QVERIFY(QFile::copy(fixture("reading/unicode-text-utf16le.txt"), m_path));
        QVERIFY(open(m_path));
        const QByteArray before = test::fileBytes(m_path);
        sheet().typeInto(0, kAmount, QStringLiteral("1000"));
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_prompts.saveAsOffers.size(), 1);
        QVERIFY(m_prompts.saveAsOffers[0].contains(QStringLiteral("上書き保存では書き換えません")));
        QCOMPARE(test::fileBytes(m_path), before);

        m_prompts.saveAsInstead = true;
        const QString other = m_folders.path(QStringLiteral("一覧.xlsx"));
        m_prompts.savePath = other;
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(test::fileBytes(other).startsWith("PK"));
        QCOMPARE(test::fileBytes(m_path), before);
    }

    // Killed after the autosave: restored, the sheet still saves the file as
    // it was but for what was typed.
    void aRestoredSheetStillSavesTheFileFaithfully()
    {
        openExport();
        sheet().typeInto(0, kAmount, QStringLiteral("210000"));
        sheet().typeInto(1, kId, QStringLiteral("0009"));
        const QString folder = autosave::folder();
        QTRY_VERIFY(QFileInfo::exists(
            QDir(folder).filePath(QDir(folder).entryList({QStringLiteral("*.csv")}).value(0))));
        QTRY_COMPARE(QDir(folder).entryList({QStringLiteral("*.source")}).size(), 1);
        QTest::qWait(200);
        // Gone without closing, as a killed program is.
        m_sheet.reset();
        const std::vector<RecoveredSheet> orphans = autosave::orphans();
        QCOMPARE(orphans.size(), std::size_t(1));

        m_sheet = std::make_unique<SheetFixture>(m_prompts, std::chrono::milliseconds(50));
        QVERIFY(m_sheet->show());
        QVERIFY(sheet().window.restore(orphans.front()));
        QCOMPARE(cell(1, kId), QStringLiteral("0009"));
        QCOMPARE(cell(1, kDepartment), QStringLiteral("営業部"));
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier);
        QString expected = kExport;
        expected.replace(QStringLiteral("\"11,200\",\"55,593\",\"214,907\""),
                         QStringLiteral("\"11,200\",\"55,593\",\"210,000\""));
        expected.replace(QStringLiteral("0002,佐藤"), QStringLiteral("0009,佐藤"));
        QCOMPARE(test::fileBytes(m_path), cp932(expected));
        QVERIFY(autosave::orphans().empty());
    }

    // The sums by 所属 against the file's own figures, summed here without the
    // sheet: the people and amounts by awk, the pieces by the core per row.
    void departmentSumsAgreeWithAnIndependentSum()
    {
        const QString path = fixture("payroll-departments.csv");
        QVERIFY(open(path));
        SheetFixture::key(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        auto* panel = sheet().window.findChild<DepartmentPanel*>(QStringLiteral("departmentSums"));
        QTRY_VERIFY(panel->isVisible());
        const QAbstractItemModel* sums = panel->model();

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\n"));
        QProcess awk;
        awk.start(QStringLiteral("awk"),
                  {QStringLiteral("-F,"), QStringLiteral("-f"),
                   QStringLiteral(TALLIVO_SOURCE_DIR "/tests/print/department_sums.awk")});
        if (!awk.waitForStarted()) {
#ifdef Q_OS_WIN
            // The sums themselves are the same code on every system; the
            // Windows run has no awk to check them against.
            QSKIP("awk, the independent sum, is not a program a Windows run has");
#else
            QFAIL("awk did not start");
#endif
        }
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (!lines[i].trimmed().isEmpty())
                awk.write(lines[i].toUtf8() + '\n');
        }
        awk.closeWriteChannel();
        QVERIFY(awk.waitForFinished());
        QStringList expected = QString::fromUtf8(awk.readAllStandardOutput())
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const bool nisen = sheet().list().defaultRule().allows(kNisenSlot);
        std::map<QString, WideTally> pieces;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QStringList cells = lines[i].trimmed().split(QLatin1Char(','));
            if (cells.size() == 4)
                pieces[cells[2]].add(breakDownAmount(cells[3].toLongLong(), nisen));
        }
        QStringList shown;
        for (int row = 0; row < sums->rowCount(); ++row) {
            const QString name = sums->index(row, 0).data().toString();
            shown << name + QLatin1Char(' ') + sums->index(row, 1).data().toString() +
                         QLatin1Char(' ') + sums->index(row, 2).data().toString();
            for (int slot = 0; slot < kSlotCount; ++slot)
                QCOMPARE(sums->index(row, 3 + slot).data().toString(),
                         groupedFigure(pieces[name].count(slot)));
        }
        expected.sort();
        shown.sort();
        QCOMPARE(shown, expected);

        // An edit moves a row's sums to its new 所属.
        auto people = [&](const QString& name) {
            for (int row = 0; row < sums->rowCount(); ++row) {
                if (sums->index(row, 0).data().toString() == name)
                    return sums->index(row, 1).data().toString().toInt();
            }
            return 0;
        };
        const QString first = cell(0, kDepartment);
        const int before = people(first);
        sheet().typeInto(0, kDepartment, QStringLiteral("新設部"));
        QTRY_COMPARE(sums->rowCount(), int(expected.size()) + 1);
        QCOMPARE(people(QStringLiteral("新設部")), 1);
        QCOMPARE(people(first), before - 1);
    }

    // A sort is an edit the user asked for: each row takes its record with it,
    // so 上書き保存 writes the file's lines in the new order, every cell as it
    // was (the total line after them, where it stood), and the sums by 所属
    // follow. Ctrl+Z puts the rows back, and the file saves as it came.
    void aSortedListIsSavedOverTheFileInItsNewOrder()
    {
        openExport();
        SheetFixture::key(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        const QStringList sums = {QStringLiteral("総務部 1 214,907"),
                                  QStringLiteral("営業部 2 358,256")};
        QTRY_COMPARE(departmentSums(), sums);

        clickHeader(kAmount);
        QCOMPARE(sheet().list().name(0), std::string("鈴木 一郎"));
        QCOMPARE(cell(0, kId), QStringLiteral("0003"));
        QCOMPARE(cell(2, kDepartment), QStringLiteral("総務部"));
        QTRY_COMPARE(departmentSums(), (QStringList{sums[1], sums[0]}));
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!sheet().window.isWindowModified());
        const QStringList lines = kExport.split(QStringLiteral("\r\n"));
        // Two lines above the header, the header, three records, the total.
        const QString sorted = QStringList{lines[0], lines[1], lines[2], lines[5],
                                           lines[4], lines[3], lines[6], QString()}
                                   .join(QStringLiteral("\r\n"));
        QCOMPARE(test::fileBytes(m_path), cp932(sorted));

        // Reopened, the file is the sheet as it was sorted.
        QVERIFY(open(m_path));
        QCOMPARE(sheet().list().id(0), std::string("0003"));
        QCOMPARE(sheet().list().amount(2), Amount(214907));

        // By 社員番号, then again the other way; Ctrl+Z twice, the file's order.
        clickHeader(kId);
        QCOMPARE(sheet().list().name(0), std::string("山田 太郎"));
        clickHeader(kId);
        QCOMPARE(sheet().list().name(0), std::string("鈴木 一郎"));
        QCOMPARE(sheet().list().name(2), std::string("山田 太郎"));
        SheetFixture::key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(sheet().list().name(0), std::string("山田 太郎"));
        SheetFixture::key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(sheet().list().name(0), std::string("鈴木 一郎"));
        QCOMPARE(sheet().list().name(2), std::string("山田 太郎"));
        QVERIFY(!sheet().window.isWindowModified());
        SheetFixture::key(Qt::Key_Y, Qt::ControlModifier);
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier);
        // Sorted back to the file's first order: its first bytes.
        QCOMPARE(test::fileBytes(m_path), cp932(kExport));
    }

    // Find looks in 社員番号 and 所属 as they are shown, and in the file's
    // other columns once they are shown, not while they are hidden.
    void findLooksInTheColumnsAsShown()
    {
        openExport();
        sheet().click(0, kName);
        SheetFixture::key(Qt::Key_F, Qt::ControlModifier);
        FindBar* bar = sheet().window.findBar();
        QCOMPARE(QApplication::focusWidget(), bar->field());
        SheetFixture::keys(QStringLiteral("営業"));
        QCOMPARE(sheet().table()->currentIndex(), sheet().model().index(1, kDepartment));
        QCOMPARE(bar->message()->text(), QStringLiteral("2 行目の所属"));
        bar->field()->selectAll();
        SheetFixture::keys(QStringLiteral("0003"));
        QCOMPARE(sheet().table()->currentIndex(), sheet().model().index(2, kId));

        // 残業手当 is hidden: 鈴木's "4,200" is not found.
        const int overtime = columnTitled(QStringLiteral("残業手当"));
        QVERIFY(overtime > 0 && !sheet().table()->isShown(overtime));
        bar->field()->selectAll();
        SheetFixture::keys(QStringLiteral("4,200"));
        QCOMPARE(bar->message()->text(), QStringLiteral("「4,200」は見つかりません"));
        std::vector<bool> shown;
        for (int c = 0; c < sheet().model().columnCount(); ++c)
            shown.push_back(sheet().table()->isShown(c) || c == overtime);
        sheet().table()->showColumns(shown);
        SheetFixture::key(Qt::Key_F3);
        QCOMPARE(sheet().table()->currentIndex(), sheet().model().index(2, overtime));
        QCOMPARE(bar->message()->text(), QStringLiteral("3 行目の残業手当"));
    }

    // A row deleted and brought back by Ctrl+Z is the row it was: its
    // transfer, its 支払区分 and its record, so the file saves as it came.
    void aDeletedRowComesBackWithHowItIsPaid()
    {
        const QByteArray bytes = "\xEF\xBB\xBF氏名,現金支給額,振込額,支払区分\r\n"
                                 "山田 太郎,10000,200000,併用\r\n"
                                 "佐藤 花子,0,180000,振込\r\n"
                                 "鈴木 一郎,30000,0,現金\r\n";
        QVERIFY(test::writeBytes(m_path, bytes));
        QVERIFY(open(m_path));
        const std::vector<batch::PayrollEntry> before = sheet().entries();
        QCOMPARE(before.size(), std::size_t(3));
        QCOMPARE(before[0].transfer, Amount(200000));
        const QString transfers = sheet().totalRow()[columnOf(ColumnKind::Transfer)];
        QCOMPARE(transfers, QStringLiteral("380,000"));

        sheet().click(0, kName);
        QTest::keyClick(sheet().table(), Qt::Key_Down, Qt::ShiftModifier);
        SheetFixture::key(Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(sheet().list().size(), 1);
        SheetFixture::key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(sheet().entries(), before);
        QCOMPARE(sheet().list().entry(1).way, batch::PaymentWay::Transfer);
        QCOMPARE(sheet().totalRow()[columnOf(ColumnKind::Transfer)], transfers);
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(test::fileBytes(m_path), bytes);
    }
};

TALLIVO_GUI_TEST_MAIN(SheetRecordTest)
#include "sheet_record_test.moc"
