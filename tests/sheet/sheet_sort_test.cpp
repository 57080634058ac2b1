// Sorting the sheet's rows: by a click on a column's header or from the menu,
// an edit of the list that Ctrl+Z takes back.

#include "sheet/sheet_commands.h"
#include "sheet/sheet_sort.h"
#include "tests/sheet/sheet_fixture.h"
#include "tests/support/gui_test_main.h"

#include <QAction>
#include <QCollator>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

using namespace tallivo;
using test::kAmount;
using test::kName;
using test::kPieces;
using test::SheetFixture;

namespace {

using Entries = std::vector<batch::PayrollEntry>;

QStringList namesOf(const batch::PayrollList& list)
{
    QStringList names;
    for (int index = 0; index < list.size(); ++index)
        names << QString::fromStdString(list.name(index)) + QLatin1Char(':') +
                     QString::number(list.amount(index));
    return names;
}

// Names are ordered by the system's collation for Japanese. What the cases
// below expect of it holds for the collation Linux gives; Wine's sort keys
// have no numeric ordering and put a kanji beyond the basic plane first, so
// there they are skipped, saying why.
QString whatTheCollationLacks()
{
    QCollator collator(QLocale(QLocale::Japanese, QLocale::Japan));
    collator.setNumericMode(true);
    // By sort keys, as the sheet sorts: under Wine they order otherwise than
    // a direct comparison does.
    auto before = [&](const QString& a, const QString& b) {
        return collator.sortKey(a).compare(collator.sortKey(b)) < 0;
    };
    if (!before(QStringLiteral("名前9999"), QStringLiteral("名前20000")))
        return QStringLiteral("the system's collation has no numeric ordering");
    if (!before(QStringLiteral("山田"), QStringLiteral("\U00020BB7田")))
        return QStringLiteral("the system's collation puts a kanji beyond JIS before JIS kanji");
    return {};
}

} // namespace

class SheetSortTest : public test::SheetTestCase {
    Q_OBJECT

    QStringList rows() const { return namesOf(m_sheet->list()); }

    void clickHeader(int column) { sheet().clickHeader(column); }
    QHeaderView* header(int column)
    {
        return (column < kFrozenColumnCount ? sheet().table()->frozenView() : sheet().table())
            ->horizontalHeader();
    }

private slots:
    void init() { QVERIFY(openSheet()); }
    void cleanup() { closeSheet(); }

    // Names as a clerk expects them: digits by value, then Latin, kana by
    // reading whatever their script and width, kanji in JIS order (by
    // reading at its first level), what lies beyond JIS last; rows alike keep
    // their order either way, and the empty row stays last either way.
    void aHeaderClickSortsNamesAsAClerkExpects()
    {
        if (const QString lack = whatTheCollationLacks(); !lack.isEmpty())
            QSKIP(qPrintable(lack));
        sheet().typeRows({{"山田 太郎", 1},
                          {"やまだ はなこ", 2},
                          {"𠮷田", 3},
                          {"阿部", 4},
                          {"ﾔﾏﾀﾞ ｻﾌﾞﾛｳ", 5},
                          {"1001", 6},
                          {"伊藤", 7},
                          {"亜希子", 8},
                          {"999", 9},
                          {"Abe", 10},
                          {"山田 太郎", 11},
                          {"井上", 12}});
        const QStringList typed = rows();
        QCOMPARE(typed.size(), 13); // and the empty row Enter left at the end

        clickHeader(kName);
        const QStringList ascending{
            "999:9",        "1001:6", "Abe:10", "ﾔﾏﾀﾞ ｻﾌﾞﾛｳ:5", "やまだ はなこ:2",
            "亜希子:8",     "阿部:4", "伊藤:7", "井上:12",      "山田 太郎:1",
            "山田 太郎:11", "𠮷田:3", ":0"};
        QCOMPARE(rows(), ascending);
        QVERIFY(header(kName)->isSortIndicatorShown());
        QCOMPARE(header(kName)->sortIndicatorOrder(), Qt::AscendingOrder);
        // The click sorted; it selected no column for the next Delete to clear.
        QVERIFY(!sheet().table()->selectionModel()->isColumnSelected(kName, {}));
        QCOMPARE(sheet().status(), QStringLiteral("氏名の昇順に並べ替えました。"));

        clickHeader(kName);
        const QStringList descending{
            "𠮷田:3",   "山田 太郎:1",     "山田 太郎:11", "井上:12", "伊藤:7", "阿部:4",
            "亜希子:8", "やまだ はなこ:2", "ﾔﾏﾀﾞ ｻﾌﾞﾛｳ:5", "Abe:10",  "1001:6", "999:9",
            ":0"};
        QCOMPARE(rows(), descending);
        QCOMPARE(header(kName)->sortIndicatorOrder(), Qt::DescendingOrder);

        // Each sort is one step back.
        QCOMPARE(sheet().window.findChild<QAction*>(QStringLiteral("undo"))->text(),
                 QStringLiteral("元に戻す 氏名の降順に並べ替え"));
        SheetFixture::key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(rows(), ascending);
        SheetFixture::key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(rows(), typed);
        QVERIFY(!header(kName)->isSortIndicatorShown());
        SheetFixture::key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(rows(), ascending);
        QCOMPARE(sheet().totalRow(), sheet().expectedTotalRow());
    }

    // Figures by value, from the menu for the current cell's column or by a
    // click on a title in the body; the file is saved in the new order, and
    // the next edit takes the order's mark off the title.
    void figuresSortByValueAndTheFileKeepsTheOrder()
    {
        sheet().typeRows({{"a", 1000}, {"b", 20000}, {"c", 300}, {"d", 20000}, {"e", 5}});
        sheet().click(0, kAmount);
        QMenu* sortMenu = sheet().window.menuBar()->findChild<QMenu*>(QStringLiteral("sortMenu"));
        QVERIFY(sortMenu);
        sortMenu->actions().at(1)->trigger(); // descending
        QCOMPARE(rows(), (QStringList{"b:20000", "d:20000", "a:1000", "c:300", "e:5", ":0"}));
        QCOMPARE(sheet().table()->currentIndex(), sheet().model().index(0, kAmount));

        clickHeader(kPieces); // 枚数, in the body: b 2, d 2, a 1, c 3, e 1
        QCOMPARE(rows(), (QStringList{"a:1000", "e:5", "b:20000", "d:20000", "c:300", ":0"}));
        QVERIFY(header(kPieces)->isSortIndicatorShown());

        m_prompts.savePath = m_folders.path(QStringLiteral("sorted.csv"));
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(
            test::fileBytes(m_prompts.savePath),
            QByteArray(
                "\xEF\xBB\xBF氏名,支給額\r\na,1000\r\ne,5\r\nb,20000\r\nd,20000\r\nc,300\r\n"));

        sheet().typeInto(0, kName, QStringLiteral("f"));
        QVERIFY(!header(kPieces)->isSortIndicatorShown());
        // The row numbers are the order itself: nothing to sort by.
        const QStringList before = rows();
        clickHeader(0);
        QCOMPARE(rows(), before);
    }

    // A name being typed when the title is clicked goes to its own row
    // before the rows move.
    void aCellBeingEditedIsCommittedBeforeTheSort()
    {
        sheet().typeRows({{"b", 2}, {"c", 3}, {"a", 1}});
        sheet().click(1, kName);
        SheetFixture::keys(QStringLiteral("z"));
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        clickHeader(kAmount);
        QCOMPARE(rows(), (QStringList{"a:1", "b:2", "z:3", ":0"}));
        QCOMPARE(sheet().table()->currentIndex(), sheet().model().index(0, kAmount));
    }

    // A sort the user stops gives no order: the rows stay as they were.
    void aStoppedSortGivesNoOrder()
    {
        if (const QString lack = whatTheCollationLacks(); !lack.isEmpty())
            QSKIP(qPrintable(lack));
        QByteArray file("氏名,支給額\n");
        for (int i = 0; i < 20000; ++i)
            file += "名前" + QByteArray::number(20000 - i) + "," + QByteArray::number(i) + "\n";
        const QString path = m_folders.path(QStringLiteral("long.csv"));
        QVERIFY(test::writeBytes(path, file));
        QVERIFY(sheet().window.openFile(path));
        std::atomic<bool> stop{true};
        QVERIFY(!sortedRows(sheet().model(), kName, false, stop).has_value());
        QVERIFY(!sortedRows(sheet().model(), kAmount, true, stop).has_value());
        stop = false;
        const std::optional<std::vector<int>> order =
            sortedRows(sheet().model(), kName, false, stop);
        QVERIFY(order.has_value());
        QCOMPARE(order->front(), 19999); // 名前1
        QCOMPARE(order->back(), 0);      // 名前20000
    }
};

TALLIVO_GUI_TEST_MAIN(SheetSortTest)
#include "sheet_sort_test.moc"
