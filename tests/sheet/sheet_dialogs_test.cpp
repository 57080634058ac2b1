#include "sheet/sheet_dialogs.h"
#include "tests/support/gui_test_main.h"
#include "tests/support/test_desktop.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

using namespace tallivo;

class SheetDialogsTest : public QObject {
    Q_OBJECT

    static ColumnQuestion question()
    {
        ColumnQuestion q;
        q.source = QStringLiteral("給与.csv");
        q.fieldCount = 4;
        q.preview = {{"0101", "山田", "太郎", "215400"}, {"0102", "佐藤", "花子", "198750"}};
        q.proposed.amountColumn = 2;
        q.proposed.nameColumns = {1};
        return q;
    }

private slots:
    void columnsAreChosenWithTheKeyboardOverAPreview()
    {
        ColumnDialog dialog(question());
        QVERIFY(test::showActive(dialog));
        QCOMPARE(dialog.preview()->rowCount(), 2);
        QCOMPARE(dialog.preview()->item(1, 1)->text(), QStringLiteral("佐藤"));
        QCOMPARE(dialog.choice(), (ColumnChoice{{1}, 2}));
        // The proposed amount column is marked in the preview.
        QVERIFY(dialog.preview()->item(0, 1)->background() != QBrush());
        QVERIFY(dialog.preview()->item(0, 0)->background() != QBrush());
        QVERIFY(dialog.preview()->item(0, 2)->background() == QBrush());

        // The amount is in the fourth column; the names in the second and third.
        QVERIFY(dialog.amountBox()->hasFocus());
        QTest::keyClick(dialog.amountBox(), Qt::Key_Down);
        QTest::keyClick(dialog.amountBox(), Qt::Key_Down);
        QCOMPARE(dialog.choice().amountColumn, 4);
        QTest::keyClick(&dialog, Qt::Key_N, Qt::AltModifier);
        QVERIFY(dialog.nameBox()->hasFocus());
        QTest::keyClick(dialog.nameBox(), Qt::Key_Down);
        QTest::keyClick(&dialog, Qt::Key_M, Qt::AltModifier);
        QTest::keyClick(dialog.secondNameBox(), Qt::Key_Down);
        QTest::keyClick(dialog.secondNameBox(), Qt::Key_Down);
        QTest::keyClick(dialog.secondNameBox(), Qt::Key_Down);
        QCOMPARE(dialog.choice(), (ColumnChoice{{2, 3}, 4}));
        QVERIFY(dialog.okButton()->isEnabled());

        // A name column that is also the amount's cannot be taken.
        QTest::keyClick(dialog.secondNameBox(), Qt::Key_Down);
        QCOMPARE(dialog.choice(), (ColumnChoice{{2, 4}, 4}));
        QVERIFY(!dialog.okButton()->isEnabled());
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("columnProblem"))->isVisible());
        QTest::keyClick(dialog.secondNameBox(), Qt::Key_Up);
        QVERIFY(dialog.okButton()->isEnabled());
        QTest::keyClick(dialog.secondNameBox(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.choice(), (ColumnChoice{{2, 3}, 4}));
    }

    void badLinesAreListedAndNotOpenedByDefault()
    {
        const std::vector<BadLine> lines{
            {3, QStringLiteral("佐藤\t-500"), QStringLiteral("金額として読めません")},
            {9, QStringLiteral("高橋\t12.5"), QStringLiteral("金額として読めません")}};
        {
            BadLinesDialog dialog(QStringLiteral("bad.tsv"), lines, 120);
            QVERIFY(test::showActive(dialog));
            const QAbstractItemModel* model = dialog.list()->model();
            QCOMPARE(model->rowCount(), 2);
            QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("9"));
            QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("佐藤\t-500"));
            QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("金額として読めません"));
            // Enter does not leave the lines out: that takes the button.
            QTest::keyClick(dialog.list(), Qt::Key_Return);
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        BadLinesDialog dialog(QStringLiteral("bad.tsv"), lines, 120);
        QVERIFY(test::showActive(dialog));
        QTest::keyClick(&dialog, Qt::Key_O, Qt::AltModifier);
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted)); // a mnemonic clicks after a moment
    }
};

TALLIVO_GUI_TEST_MAIN(SheetDialogsTest)
#include "sheet_dialogs_test.moc"
