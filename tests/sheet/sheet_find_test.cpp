// Finding a person in the sheet with Ctrl+F, F3 and Shift+F3, by real keys.

#include "sheet/find_bar.h"
#include "sheet/pay_pane.h"
#include "tests/sheet/sheet_fixture.h"
#include "tests/support/gui_test_main.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

using namespace tallivo;
using test::kAmount;
using test::kName;
using test::kRule;
using test::SheetFixture;

class SheetFindTest : public test::SheetTestCase {
    Q_OBJECT

    FindBar* bar() { return sheet().window.findBar(); }
    QModelIndex current() { return sheet().table()->currentIndex(); }
    QModelIndex cellAt(int row, int column) { return sheet().model().index(row, column); }
    QString message() { return bar()->message()->text(); }
    // Ctrl+F, and what is typed replaces what the field held.
    void find(const QString& text)
    {
        SheetFixture::key(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), bar()->field());
        SheetFixture::keys(text);
    }

private slots:
    void init()
    {
        QVERIFY(openSheet());
        sheet().typeRows({{"山田 太郎", 215400},
                          {"佐藤 花子", 198750},
                          {"田中 一郎", 4000},
                          {"ﾔﾏﾀﾞ ﾊﾅｺ", 250000}});
        sheet().click(0, kName);
    }
    void cleanup() { closeSheet(); }

    // Typed, the match follows the text from where the search began; F3 and
    // Shift+F3 go on round the list, saying when they went round; Esc leaves
    // the keyboard on the match.
    void ctrlFFindsAndF3GoesOnRound()
    {
        QVERIFY(!bar()->isVisible());
        find(QStringLiteral("田"));
        QVERIFY(bar()->isVisible());
        QCOMPARE(current(), cellAt(0, kName));
        QCOMPARE(message(), QStringLiteral("1 行目の氏名"));
        QVERIFY(sheet().table()->selectionModel()->isSelected(cellAt(0, kName)));

        SheetFixture::key(Qt::Key_F3);
        QCOMPARE(current(), cellAt(2, kName));
        QCOMPARE(message(), QStringLiteral("3 行目の氏名"));
        SheetFixture::key(Qt::Key_F3);
        QCOMPARE(current(), cellAt(0, kName));
        QCOMPARE(message(), QStringLiteral("最後まで探したので、先頭から続けました: 1 行目の氏名"));
        SheetFixture::key(Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(current(), cellAt(2, kName));
        QCOMPARE(message(), QStringLiteral("先頭まで探したので、最後から続けました: 3 行目の氏名"));
        SheetFixture::key(Qt::Key_Return); // Enter in the field: the next one
        QCOMPARE(current(), cellAt(0, kName));

        SheetFixture::key(Qt::Key_Escape);
        QVERIFY(!bar()->isVisible());
        QCOMPARE(QApplication::focusWidget(), sheet().table());
        QCOMPARE(current(), cellAt(0, kName));
        // F3 with the bar closed goes on with the same text.
        SheetFixture::key(Qt::Key_F3);
        QCOMPARE(current(), cellAt(2, kName));
    }

    // The bar is built by the first Ctrl+F: it comes under the table, and
    // Tab goes from its field through its buttons on to the pane under it,
    // as the window's other parts are ordered.
    void theFirstCtrlFPutsTheBarInItsPlace()
    {
        SheetFixture::key(Qt::Key_F, Qt::ControlModifier);
        FindBar* found = sheet().window.findChild<FindBar*>();
        QVERIFY(found);
        QCOMPARE(found, bar());
        QVERIFY(found->isVisible());
        QCOMPARE(QApplication::focusWidget(), found->field());
        QTRY_VERIFY(
            found->mapTo(&sheet().window, QPoint(0, 0)).y() >=
            sheet().table()->mapTo(&sheet().window, QPoint(0, sheet().table()->height())).y());

        const std::vector<QString> order = {QStringLiteral("findPrevious"),
                                            QStringLiteral("findNext"),
                                            QStringLiteral("findClose")};
        for (const QString& name : order) {
            SheetFixture::key(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), name);
        }
        SheetFixture::key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(sheet().window.payPane()->stockBox()));
    }

    // An amount as typed, a name in other kana or widths, a rule in words;
    // what is not there is said, and the current cell stays.
    void findsAmountsKanaAndRulesAsAClerkTypesThem()
    {
        find(QStringLiteral("250,000"));
        QCOMPARE(current(), cellAt(3, kAmount));
        QCOMPARE(message(), QStringLiteral("4 行目の支給額"));

        SheetFixture::key(Qt::Key_A, Qt::ControlModifier);
        SheetFixture::keys(QStringLiteral("やまだはなこ"));
        QCOMPARE(current(), cellAt(3, kName));

        SheetFixture::key(Qt::Key_A, Qt::ControlModifier);
        SheetFixture::keys(QStringLiteral("鈴木"));
        QCOMPARE(message(), QStringLiteral("「鈴木」は見つかりません"));
        QCOMPARE(current(), cellAt(3, kName));
        SheetFixture::key(Qt::Key_Escape);

        sheet().typeInto(1, kRule, QStringLiteral("exclude=10000 min=1000:5"));
        sheet().click(0, kName);
        find(QStringLiteral("千円 5 枚以上"));
        QCOMPARE(current(), cellAt(1, kRule));
        SheetFixture::key(Qt::Key_Escape);

        // The 振込額 column is hidden while no one is paid by transfer: its
        // zeros are not found.
        sheet().typeInto(3, kAmount, QStringLiteral("12345"));
        sheet().click(3, kName);
        find(QStringLiteral("0"));
        QCOMPARE(current(), cellAt(4, kAmount)); // the new row's, below
    }

    // A long list is searched in steps between the window's events: the
    // window answers while it looks, and the next key starts afresh.
    void aLongListIsSearchedInSteps()
    {
        QByteArray file("氏名,支給額\n");
        for (int i = 0; i < 60000; ++i)
            file += "社員" + QByteArray::number(i) + "," + QByteArray::number(1000 + i) + "\n";
        file += "鈴木 一郎,777\n";
        const QString path = m_folders.path(QStringLiteral("long.csv"));
        QVERIFY(test::writeBytes(path, file));
        m_prompts.unsavedAnswers = {UnsavedAnswer::Discard};
        QVERIFY(sheet().window.openFile(path));
        bar()->finder().setStepTime(std::chrono::milliseconds(0));
        sheet().click(0, kName);

        find(QStringLiteral("鈴木"));
        QVERIFY(bar()->finder().searching());
        QCOMPARE(message(), QStringLiteral("探しています…"));
        QCOMPARE(current(), cellAt(0, kName));
        QTRY_COMPARE(current(), cellAt(60000, kName));
        QCOMPARE(message(), QStringLiteral("60001 行目の氏名"));

        // Typed again while it looks: the new text is what is found.
        sheet().click(0, kName);
        find(QStringLiteral("社員5999"));
        QVERIFY(bar()->finder().searching());
        SheetFixture::keys(QStringLiteral("9"));
        QTRY_COMPARE(current(), cellAt(59999, kName));
    }
};

TALLIVO_GUI_TEST_MAIN(SheetFindTest)
#include "sheet_find_test.moc"
