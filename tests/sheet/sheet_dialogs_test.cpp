/*
 * Drives the column, bad-line and rule dialogs with simulated key presses and checks where the
 * focus is, what is shown and which result each dialog ends with. One test is table-driven: its
 * data slot crosses four kinds of dialog with four desktop button layouts, and makeDialog builds
 * the dialog under an application style that forces the layout. The other two tests each take one
 * kind of dialog through its choices in detail. Every dialog goes through test::showActive before
 * its first key, since focus and shortcuts depend on an active window.
 */
#include "sheet/rule_dialog.h"
#include "sheet/sheet_dialogs.h"
#include "tests/support/gui_test_main.h"
#include "tests/support/test_desktop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTableView>
#include <QTableWidget>

using namespace tallivo;

namespace {

// The desktop's order of dialog buttons: GNOME puts Cancel before OK.
class ButtonOrderStyle final : public QProxyStyle {
public:
    explicit ButtonOrderStyle(int layout)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), m_layout(layout)
    {
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        // Only the button layout hint is replaced; every other hint still comes from Fusion, so
        // the rows of the table differ in button order alone.
        return hint == SH_DialogButtonLayout
                   ? m_layout
                   : QProxyStyle::styleHint(hint, option, widget, returned);
    }

private:
    int m_layout;
};

enum class Dialog { Columns, BadLines, RowRule, DefaultRule };

std::unique_ptr<QDialog> makeDialog(Dialog kind)
{
    switch (kind) {
    case Dialog::Columns: {
        ColumnQuestion question;
        question.fieldCount = 2;
        question.preview = {{"山田", "215400"}};
        // Columns count from 1 here: the name is in column 1 and the amount, 215400, in column 2.
        question.proposed = {{1}, 2};
        return std::make_unique<ColumnDialog>(question);
    }
    case Dialog::BadLines:
        return std::make_unique<BadLinesDialog>(
            QStringLiteral("bad.tsv"),
            std::vector<BadLine>{{3, QStringLiteral("佐藤\t-500"), QStringLiteral("読めません")}},
            12);
    case Dialog::RowRule:
        // The third argument holds a value for a row's rule and is empty for the default rule; the
        // table expects the first focus on followDefault here and on use_10000 there.
        return std::make_unique<RuleDialog>(QStringLiteral("金種指定"), CashRule{}, false,
                                            CashRule{});
    case Dialog::DefaultRule:
        return std::make_unique<RuleDialog>(QStringLiteral("既定の金種指定"), CashRule{},
                                            std::nullopt, CashRule{});
    }
    return nullptr;
}

} // namespace

// Lets the test table hold a Dialog. The macro specialises a global Qt template, so it has to
// stand outside the namespace above.
Q_DECLARE_METATYPE(Dialog)

class SheetDialogsTest : public QObject {
    Q_OBJECT

    static ColumnQuestion question()
    {
        ColumnQuestion q;
        q.source = QStringLiteral("給与.csv");
        q.fieldCount = 4;
        q.preview = {{"0101", "山田", "太郎", "215400"}, {"0102", "佐藤", "花子", "198750"}};
        // Deliberately wrong for this preview, where column 2 is a family name and column 1 a
        // number, so the test has to move every choice.
        q.proposed.amountColumn = 2;
        q.proposed.nameColumns = {1};
        return q;
    }

private slots:
    // A keyboard user starts where the dialog's work is, and Enter does what
    // the dialog is for, whatever order the desktop puts the buttons in;
    // only leaving lines out of a file takes more than Enter.
    void enterAndTheFirstFocusAreRightForTheKeyboard_data()
    {
        QTest::addColumn<Dialog>("kind");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<int>("enter");
        const std::pair<const char*, int> layouts[] = {{"windows", QDialogButtonBox::WinLayout},
                                                       {"gnome", QDialogButtonBox::GnomeLayout},
                                                       {"kde", QDialogButtonBox::KdeLayout},
                                                       {"mac", QDialogButtonBox::MacLayout}};
        // Four dialogs under four layouts give 16 rows, such as "bad lines, gnome". The values
        // follow the order of the addColumn calls.
        for (const auto& [name, layout] : layouts) {
            QTest::addRow("columns, %s", name)
                << Dialog::Columns << layout << QStringLiteral("amountColumn")
                << int(QDialog::Accepted);
            QTest::addRow("bad lines, %s", name)
                << Dialog::BadLines << layout << QStringLiteral("badLines")
                << int(QDialog::Rejected);
            QTest::addRow("a row's rule, %s", name)
                << Dialog::RowRule << layout << QStringLiteral("followDefault")
                << int(QDialog::Accepted);
            QTest::addRow("the default rule, %s", name)
                << Dialog::DefaultRule << layout << QStringLiteral("use_10000")
                << int(QDialog::Accepted);
        }
    }
    void enterAndTheFirstFocusAreRightForTheKeyboard()
    {
        QFETCH(Dialog, kind);
        QFETCH(int, layout);
        QFETCH(QString, focused);
        QFETCH(int, enter);
        // The name is kept, not the pointer, because setStyle deletes the application's previous
        // style.
        const QString style = QApplication::style()->name();
        QApplication::setStyle(new ButtonOrderStyle(layout));
        {
            // The dialog is built after the style is set, so its buttons are laid out by it, and
            // the block destroys it before the style changes back.
            const std::unique_ptr<QDialog> dialog = makeDialog(kind);
            QVERIFY(test::showActive(*dialog));
            QVERIFY(QApplication::focusWidget());
            QCOMPARE(QApplication::focusWidget()->objectName(), focused);
            // -1 is neither Accepted (1) nor Rejected (0). A new QDialog already has the result 0,
            // so without this a bad-lines row would pass even if Enter did nothing.
            dialog->setResult(-1);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(dialog->result(), enter);
        }
        QApplication::setStyle(style);
    }

    void columnsAreChosenWithTheKeyboardOverAPreview()
    {
        ColumnDialog dialog(question());
        QVERIFY(test::showActive(dialog));
        QCOMPARE(dialog.preview()->rowCount(), 2);
        QCOMPARE(dialog.preview()->item(1, 1)->text(), QStringLiteral("佐藤"));
        QCOMPARE(dialog.choice(), (ColumnChoice{{1}, 2}));
        // The proposed amount column is marked in the preview.
        QVERIFY(dialog.preview()->item(0, 1)->background() != QBrush());
        // Preview items count from 0 and choices from 1: item column 0 is the proposed name
        // column, marked too, while item column 2 belongs to neither and keeps the empty brush.
        QVERIFY(dialog.preview()->item(0, 0)->background() != QBrush());
        QVERIFY(dialog.preview()->item(0, 2)->background() == QBrush());

        // The amount is in the fourth column; the names in the second and third.
        QVERIFY(dialog.amountBox()->hasFocus());
        // Two steps down take the amount from column 2 to column 4.
        QTest::keyClick(dialog.amountBox(), Qt::Key_Down);
        QTest::keyClick(dialog.amountBox(), Qt::Key_Down);
        QCOMPARE(dialog.choice().amountColumn, 4);
        QTest::keyClick(&dialog, Qt::Key_N, Qt::AltModifier);
        QVERIFY(dialog.nameBox()->hasFocus());
        QTest::keyClick(dialog.nameBox(), Qt::Key_Down);
        QTest::keyClick(&dialog, Qt::Key_M, Qt::AltModifier);
        // The second name starts unset, one entry above column 1, so three steps down reach column
        // 3.
        QTest::keyClick(dialog.secondNameBox(), Qt::Key_Down);
        QTest::keyClick(dialog.secondNameBox(), Qt::Key_Down);
        QTest::keyClick(dialog.secondNameBox(), Qt::Key_Down);
        QCOMPARE(dialog.choice(), (ColumnChoice{{2, 3}, 4}));
        QVERIFY(dialog.okButton()->isEnabled());

        // A name column that is also the amount's cannot be taken.
        QTest::keyClick(dialog.secondNameBox(), Qt::Key_Down);
        // The clash is still reported by choice(); it is the disabled OK button and the visible
        // message that hold it back.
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
        // Line numbers 3 and 9 differ from the list's row numbers 0 and 1, so showing a row number
        // by mistake would fail the check for "9".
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
        // Enter has closed the first dialog, so the shortcut gets a new one; its result starts as
        // Rejected, and Accepted can only come from the button.
        BadLinesDialog dialog(QStringLiteral("bad.tsv"), lines, 120);
        QVERIFY(test::showActive(dialog));
        QTest::keyClick(&dialog, Qt::Key_O, Qt::AltModifier);
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted)); // a mnemonic clicks after a moment
    }
};

TALLIVO_GUI_TEST_MAIN(SheetDialogsTest)
#include "sheet_dialogs_test.moc"
