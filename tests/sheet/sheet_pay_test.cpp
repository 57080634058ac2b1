// How the sheet pays its rows: the 金種指定 column and its editor, the
// default rule, the stock paid from in list order, the rows that cannot be
// paid, the bank order and its fee; the same figures as tallivo-cli; and the
// sheet on paper. Driven with keys and clicks on the offscreen platform.

#include "sheet/pay_pane.h"
#include "sheet/rule_dialog.h"
#include "sheet/stock_panel.h"
#include "tests/sheet/sheet_fixture.h"
#include "tests/support/gui_test_main.h"
#include "tests/support/modal_guard.h"
#include "ui/settings.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QUndoStack>

using namespace tallivo;
using test::SheetFixture;

namespace {

using test::countColumn;
using test::kAmount;
using test::kName;
using test::kRule;

using Entries = std::vector<batch::PayrollEntry>;
using Counts = QList<int>; // slot by slot

CashRule ruleOf(const char* text)
{
    return readRuleText(text).rule;
}

int slotOf(int face)
{
    return *slotOfFace(face);
}

// Any modal dialog but the sheet's own (the rule editor, the preview and its
// progress) is one a scripted answer should have taken.
using ModalGuard = test::ModalGuard<RuleDialog, print::PreviewDialog, QProgressDialog>;

QString run(const QString& program, const QStringList& arguments, int* status)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60'000);
    *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (*status != 0)
        qWarning().noquote() << program << arguments.join(QLatin1Char(' '))
                             << QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

Q_DECLARE_METATYPE(Counts)

class SheetPayTest : public test::SheetTestCase {
    Q_OBJECT

    std::unique_ptr<ModalGuard> m_guard;

    SheetWindow& window() { return m_sheet->window; }
    PayPane& pane() { return *window().payPane(); }

    void typeRows(const Entries& rows) { sheet().typeRows(rows); }
    // The box that pays the rows from the stock, clicked; the counts start at 0.
    void useStock()
    {
        clickBox(pane().stockBox());
        QVERIFY(window().list().stock().has_value());
    }
    // A count typed into the stock's cell of a denomination, as a person does.
    void typeStock(int face, const QString& count)
    {
        StockPanel* stock = pane().stock();
        const QModelIndex cell = stock->model()->index(StockModel::Stock, slotOf(face));
        QTest::mouseClick(stock->viewport(), Qt::LeftButton, {}, stock->visualRect(cell).center());
        SheetFixture::keys(count);
        SheetFixture::key(Qt::Key_Return);
    }
    // A check box clicked where a person clicks it: on its box.
    static void clickBox(QCheckBox* box)
    {
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect mark = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, {}, mark.center());
    }
    // The 300-row fixture, copied: the sheet saves over the file it opened.
    bool openFixture()
    {
        const QString copy = m_folders.path(QStringLiteral("payroll-300.csv"));
        QFile::remove(copy);
        return QFile::copy(QStringLiteral(TALLIVO_FIXTURES "/payroll-300.csv"), copy) &&
               window().openFile(copy);
    }
    RuleDialog* openedRuleDialog()
    {
        RuleDialog* dialog = window().ruleDialog();
        return dialog && QTest::qWaitForWindowActive(dialog) ? dialog : nullptr;
    }
    Counts shownCounts(int row) const
    {
        Counts counts;
        for (int slot = 0; slot < kSlotCount; ++slot)
            counts << m_sheet->cell(row, countColumn(slot)).remove(QLatin1Char(',')).toInt();
        return counts;
    }
    static Counts countsOf(const AmountBreakdown& pieces)
    {
        Counts counts;
        for (int slot = 0; slot < kSlotCount; ++slot)
            counts << pieces.count(slot);
        return counts;
    }
    QColor ink(int row, int column) const
    {
        return m_sheet->model().index(row, column).data(Qt::ForegroundRole).value<QBrush>().color();
    }
    QString tip(int row, int column) const
    {
        return m_sheet->model().index(row, column).data(Qt::ToolTipRole).toString();
    }
    // What a screen reader hears of a cell besides its text.
    static QString heardDescription(QTableView* table, int row, int column)
    {
        QAccessibleInterface* cells = QAccessible::queryAccessibleInterface(table);
        return cells->tableInterface()->cellAt(row, column)->text(QAccessible::Description);
    }
    QString heardDescription(int row, int column) const
    {
        return heardDescription(m_sheet->table(), row, column);
    }

private slots:
    void init()
    {
        // Each test starts from what a new user has: the example fee profile.
        settingsFile(SettingsFile::Sheet).clear();
        m_guard = std::make_unique<ModalGuard>();
        QVERIFY(openSheet());
    }
    void cleanup()
    {
        if (window().preview())
            window().preview()->close();
        closeSheet();
        QVERIFY2(m_guard->unexpected.isEmpty(), qPrintable(m_guard->unexpected.join(", ")));
        m_guard.reset();
    }

    // The two amounts greedy gets wrong, as the sheet pays them.
    void theAmountsGreedyGetsWrong_data()
    {
        QTest::addColumn<QStringList>("stock"); // face=count typed into the stock
        QTest::addColumn<QString>("rule");
        QTest::addColumn<int>("amount");
        QTest::addColumn<Counts>("counts");
        QTest::newRow("6,000 from one 5,000 and three 2,000 yen notes, no 1,000s")
            << QStringList{"5000=1", "2000=3"} << QString() << 6000
            << Counts{0, 0, 3, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("8,000 without the 1,000 and the 500")
            << QStringList() << "exclude=1000,500" << 8000 << Counts{0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
    }
    void theAmountsGreedyGetsWrong()
    {
        QFETCH(QStringList, stock);
        QFETCH(QString, rule);
        QFETCH(int, amount);
        QFETCH(Counts, counts);
        if (!stock.isEmpty()) {
            useStock();
            for (const QString& item : stock)
                typeStock(item.section(QLatin1Char('='), 0, 0).toInt(),
                          item.section(QLatin1Char('='), 1));
        }
        if (!rule.isEmpty())
            sheet().typeInto(0, kRule, rule);
        sheet().typeInto(0, kAmount, QString::number(amount));
        QCOMPARE(shownCounts(0), counts);
        QCOMPARE(sheet().model().index(0, kRule).data(Qt::EditRole).toString(), rule);
        QVERIFY(ink(0, kAmount) != QColor(0xB0, 0x1C, 0x1C));
        QVERIFY(tip(0, kAmount).isEmpty()); // paid: nothing to tell
        if (!stock.isEmpty())
            QCOMPARE(pane().statusLabel()->text(), QStringLiteral("どの行も在庫で払えます"));
    }

    // The editor's boxes give the selected rows one rule, in one undoable step.
    void theRuleEditorSetsTheSelectedRows()
    {
        typeRows({{"a", 8000}, {"b", 12000}});
        sheet().click(0, kName);
        SheetFixture::key(Qt::Key_Down, Qt::ShiftModifier);
        SheetFixture::key(Qt::Key_K, Qt::ControlModifier);
        RuleDialog* dialog = openedRuleDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->followBox()->isChecked()); // no rule of their own yet
        QVERIFY(!dialog->useBox(slotOf(1000))->isEnabled());
        clickBox(dialog->followBox());
        for (int face : {1000, 500})
            clickBox(dialog->useBox(slotOf(face)));
        QVERIFY(!dialog->minBox(slotOf(500))->isEnabled());
        QSpinBox* least = dialog->minBox(slotOf(100));
        least->setFocus();
        QTest::keyClick(least, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(least, QStringLiteral("2"));
        QCOMPARE(dialog->textEdit()->text(), QStringLiteral("exclude=1000,500 min=100:2"));
        QTest::keyClick(dialog, Qt::Key_Return);
        QTRY_VERIFY(!window().ruleDialog());

        const CashRule rule = ruleOf("exclude=1000,500 min=100:2");
        for (int row : {0, 1}) {
            QCOMPARE(sheet().cell(row, kRule), QStringLiteral("千円・五百円なし、百円 2 枚以上"));
            QCOMPARE(shownCounts(row),
                     countsOf(solvePayment(sheet().list().row(row).amount, rule).pieces));
            QVERIFY(tip(row, kRule)
                        .contains(QStringLiteral("金種指定: 千円・五百円なし、百円 2 枚以上")));
        }
        QCOMPARE(sheet().list().row(2).rule, 0u); // the empty row was not selected
        QCOMPARE(sheet().totalRow()[countColumn(slotOf(100))],
                 QString::number(shownCounts(0)[slotOf(100)] + shownCounts(1)[slotOf(100)]));

        // One step back for both; the dialog's text typed in works the same.
        QCOMPARE(window().findChild<QAction*>(QStringLiteral("undo"))->text(),
                 QStringLiteral("元に戻す 金種指定の変更"));
        SheetFixture::key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(sheet().cell(0, kRule), QString());
        QCOMPARE(sheet().cell(1, kRule), QString());
        QCOMPARE(shownCounts(0), countsOf(breakDownAmount(8000, true)));

        sheet().click(1, kRule);
        SheetFixture::key(Qt::Key_K, Qt::ControlModifier);
        dialog = openedRuleDialog();
        QVERIFY(dialog);
        clickBox(dialog->followBox());
        dialog->textEdit()->setFocus();
        dialog->textEdit()->clear();
        QTest::keyClicks(dialog->textEdit(), QStringLiteral("min=10000:1 max=10000:0"));
        // No rule: the minimum is above the maximum. It cannot be taken.
        QVERIFY(dialog->problemLabel()->text().startsWith(QStringLiteral("読めません")));
        QVERIFY(!dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
        dialog->textEdit()->clear();
        QTest::keyClicks(dialog->textEdit(), QStringLiteral("only=5000"));
        QVERIFY(!dialog->useBox(0)->isChecked() && dialog->useBox(1)->isChecked());
        QTest::keyClick(dialog, Qt::Key_Return);
        QTRY_VERIFY(!window().ruleDialog());
        QCOMPARE(sheet().cell(1, kRule), QStringLiteral("五千円だけ"));
        QCOMPARE(shownCounts(1), (Counts{0, 0, 0, 0, 0, 0, 0, 0, 0, 0})); // 12,000 is no multiple
        QVERIFY(tip(1, kAmount).startsWith(QStringLiteral("金種指定では払えません")));
    }

    // Typed into its cell, a rule is read in its text form or refused.
    void aRuleTypedIntoItsCell()
    {
        typeRows({{"a", 8000}});
        const int steps = window().undoStack()->count();
        sheet().typeInto(0, kRule, QStringLiteral("exclude=3"));
        QVERIFY2(sheet().status().contains(QStringLiteral("金種指定「exclude=3」は読めません")),
                 qPrintable(sheet().status()));
        QCOMPARE(window().undoStack()->count(), steps);
        sheet().typeInto(0, kRule, QStringLiteral("exclude=10000,5000,1000"));
        QCOMPARE(shownCounts(0), (Counts{0, 0, 4, 0, 0, 0, 0, 0, 0, 0}));
        // The cell says it in words; its editor holds the text form typed.
        QCOMPARE(sheet().cell(0, kRule), QStringLiteral("一万円・五千円・千円なし"));
        sheet().click(0, kRule);
        SheetFixture::key(Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("exclude=10000,5000,1000"));
        SheetFixture::key(Qt::Key_Escape);
        // Delete clears it: the row follows the sheet's rule again.
        sheet().click(0, kRule);
        SheetFixture::key(Qt::Key_Delete);
        QCOMPARE(sheet().cell(0, kRule), QString());
        QCOMPARE(shownCounts(0), countsOf(breakDownAmount(8000, true)));
    }

    // The default rule is for every row without its own; the 2,000 yen switch
    // is part of it, both ways, and both are undone like any change.
    void theDefaultRuleAndTheSwitch()
    {
        typeRows({{"a", 4000}, {"b", 8000}});
        sheet().typeInto(1, kRule, QStringLiteral("min=2000:1"));
        QTest::mouseClick(pane().defaultRuleButton(), Qt::LeftButton);
        RuleDialog* dialog = openedRuleDialog();
        QVERIFY(dialog);
        QVERIFY(!dialog->followBox());
        clickBox(dialog->useBox(kNisenSlot));
        QTest::keyClick(dialog, Qt::Key_Return);
        QTRY_VERIFY(!window().ruleDialog());
        QCOMPARE(shownCounts(0), (Counts{0, 0, 0, 4, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(shownCounts(1)[kNisenSlot], 1); // its own rule still asks for one
        QVERIFY(!window().findChild<QAction*>(QStringLiteral("nisen"))->isChecked());
        QCOMPARE(pane().findChild<QLabel*>(QStringLiteral("defaultRuleText"))->text(),
                 QStringLiteral("既定の金種指定: 二千円なし"));
        // The column stays in use: row b's rule uses the note.
        QVERIFY(!sheet().model().nisenColumnOff());

        window().findChild<QAction*>(QStringLiteral("nisen"))->trigger();
        QCOMPARE(shownCounts(0), (Counts{0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
        QVERIFY(window().list().defaultRule() == CashRule());
        SheetFixture::key(Qt::Key_Z, Qt::ControlModifier);
        SheetFixture::key(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(window().list().defaultRule() == CashRule());
        QVERIFY(window().findChild<QAction*>(QStringLiteral("nisen"))->isChecked());
        QCOMPARE(shownCounts(0), (Counts{0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
    }

    // The stock's table is made when the stock is first used, in its place
    // in the pane's keyboard order: after the default rule, before the fee.
    void tabGoesThroughTheStockOnceOneIsUsed()
    {
        useStock();
        QVERIFY(pane().stock()->isVisible());
        QVERIFY(pane().stock()->hasFocus());
        SheetFixture::key(Qt::Key_Backtab);
        QVERIFY(pane().defaultRuleButton()->hasFocus());
        SheetFixture::key(Qt::Key_Tab);
        QVERIFY(pane().stock()->hasFocus());
        SheetFixture::key(Qt::Key_Tab);
        QVERIFY(pane().feeButton()->hasFocus());
    }

    // What the stock cannot pay is red, with the reason; a rule no stock can
    // help is red too, and its row is left out of the totals.
    void rowsThatCannotBePaidAreRedWithTheirReason()
    {
        typeRows({{"a", 3000}, {"b", 3000}, {"c", 1500}});
        sheet().typeInto(2, kRule, QStringLiteral("only=1000"));
        useStock();
        typeStock(1000, QStringLiteral("3"));
        QCOMPARE(shownCounts(0), (Counts{0, 0, 0, 3, 0, 0, 0, 0, 0, 0}));
        const batch::PayrollListRow& b = window().list().row(1);
        QCOMPARE(b.status, batch::RowStatus::ShortOfStock);
        for (int column : {kName, kAmount, countColumn(0)})
            QCOMPARE(ink(1, column), QColor(0xB0, 0x1C, 0x1C));
        QVERIFY(ink(0, kName) != QColor(0xB0, 0x1C, 0x1C));
        QVERIFY2(tip(1, kName).contains(toQString(describeFailure(b.problem->failed))),
                 qPrintable(tip(1, kName)));
        QVERIFY(tip(1, kName).contains(QStringLiteral("銀行から届く分で払います: ") +
                                       piecesText(b.problem->fetched)));
        QCOMPARE(ink(2, kName), QColor(0xB0, 0x1C, 0x1C));
        QVERIFY2(tip(2, kName).contains(
                     toQString(describeFailure(solvePayment(1500, ruleOf("only=1000"))))),
                 qPrintable(tip(2, kName)));
        QCOMPARE(sheet().totalRow()[kAmount], QStringLiteral("6,000"));
        // A reader hears the reasons the colour and the tooltip show.
        for (int row : {1, 2}) {
            for (int column : {kName, kAmount, countColumn(3)}) {
                QVERIFY(!tip(row, column).isEmpty());
                QCOMPARE(heardDescription(row, column), tip(row, column));
            }
        }
        QVERIFY(heardDescription(0, kAmount).isEmpty());
        QVERIFY(heardDescription(pane().stock(), StockModel::Stock, 0)
                    .contains(QStringLiteral("無制限")));
        const QString status = pane().statusLabel()->text();
        QVERIFY2(status.contains(QStringLiteral("残りの在庫で払えない行: 1 行")),
                 qPrintable(status));
        QVERIFY(status.contains(QStringLiteral("金種指定で払えない行: 1 行")));
        // The bank order is what the stock lacked for row b.
        const QAbstractItemModel* bank = window().bankPanel()->model();
        QCOMPARE(bank->index(BankOrderModel::Pieces, kSlotCount).data().toString(),
                 groupedFigure(b.problem->fetched.counts[0] + b.problem->fetched.counts[1] +
                               b.problem->fetched.counts[2] + b.problem->fetched.counts[3]));
        QCOMPARE(pane().findChild<QLabel*>(QStringLiteral("bankCaption"))->text(),
                 QStringLiteral("銀行での払い出し（在庫で足りない分）"));
        // Enough in the safe: nothing is red, nothing is fetched.
        typeStock(1000, QStringLiteral("*"));
        QCOMPARE(window().list().row(1).status, batch::RowStatus::Paid);
        QCOMPARE(bank->index(BankOrderModel::Pieces, kSlotCount).data().toString(),
                 QStringLiteral("0"));
        QCOMPARE(pane().stock()->model()->index(StockModel::Stock, slotOf(1000)).data().toString(),
                 QStringLiteral("無制限"));
    }

    // 2,500 yen without notes from a safe of twenty-five 100 yen coins: the
    // safe could pay it only with 25 coins of a kind, so a 500 yen coin comes
    // from the bank, and the row is red and counted for it.
    void aRowKeptToTheCoinLimitIsCountedAsTakingFromTheBank()
    {
        typeRows({{"a", 2500}});
        sheet().typeInto(0, kRule, QStringLiteral("exclude=10000,5000,2000,1000"));
        useStock();
        typeStock(100, QStringLiteral("25"));
        QTRY_VERIFY(window().list().upToDate());
        const batch::PayrollListRow& a = window().list().row(0);
        QCOMPARE(a.status, batch::RowStatus::ShortOfStock);
        QCOMPARE(a.problem->reason, BankReason::CoinLimit);
        QCOMPARE(shownCounts(0), (Counts{0, 0, 0, 0, 1, 20, 0, 0, 0, 0}));
        QCOMPARE(ink(0, kName), QColor(0xB0, 0x1C, 0x1C));
        QVERIFY2(tip(0, kName).contains(QStringLiteral("硬貨 20 枚の上限を守るため")),
                 qPrintable(tip(0, kName)));
        QVERIFY(tip(0, kName).contains(QStringLiteral("銀行から届く分で払います: 五百円 1 枚")));
        const QString status = pane().statusLabel()->text();
        QVERIFY2(status.contains(QStringLiteral("残りの在庫で払えない行: 1 行")) &&
                     status.contains(QStringLiteral("うち 1 行は硬貨 20 枚の上限を守るため")),
                 qPrintable(status));
        const QAbstractItemModel* bank = window().bankPanel()->model();
        QCOMPARE(bank->index(BankOrderModel::Pieces, kSlotCount).data().toString(),
                 QStringLiteral("1"));
    }

    void moreThanTwentyCoinsOfAKindAreWarnedOf()
    {
        typeRows({{"a", 25}});
        sheet().typeInto(0, kRule, QStringLiteral("only=1"));
        QCOMPARE(sheet().cell(0, countColumn(9)), QStringLiteral("25"));
        QCOMPARE(ink(0, countColumn(9)), QColor(0xA8, 0x55, 0x00));
        QVERIFY(tip(0, kName).contains(toQString(describeLegalTender({9, 25}))));
        QCOMPARE(heardDescription(0, countColumn(9)), tip(0, countColumn(9)));
        QVERIFY(pane().statusLabel()->text().contains(QStringLiteral("20 枚を超える行: 1 行")));
    }

    // With a stock an edit changes the rows after it: they are paid again in
    // steps, with the window's events between them, to the core's figures.
    void anEditPaysTheRowsAfterItAgainInSteps()
    {
        window().setServingStep(std::chrono::milliseconds(0)); // one batch of rows a step
        QGuiApplication::clipboard()->setText(QStringLiteral("1000\n").repeated(2000));
        sheet().click(0, kAmount);
        SheetFixture::key(Qt::Key_V, Qt::ControlModifier);
        useStock();
        typeStock(1000, QStringLiteral("1500"));
        QTRY_VERIFY(window().list().upToDate());
        QCOMPARE(window().list().rowsShortOfStock(), 500);
        QCOMPARE(window().list().row(1500).status, batch::RowStatus::ShortOfStock);

        QSignalSpy steps(const_cast<SheetModel*>(&sheet().model()), &SheetModel::servingProgress);
        sheet().typeInto(0, kAmount, QStringLiteral("0"));
        QTRY_VERIFY(window().list().upToDate());
        QVERIFY2(steps.size() >= 2000 / batch::PayrollList::kCheckpointRows,
                 qPrintable(QString::number(steps.size())));
        QCOMPARE(window().list().rowsShortOfStock(), 499);
        QCOMPARE(window().list().row(1500).status, batch::RowStatus::Paid);
        QCOMPARE(window().list().row(1501).status, batch::RowStatus::ShortOfStock);
        QCOMPARE(ink(1501, kName), QColor(0xB0, 0x1C, 0x1C));
        QCOMPARE(sheet().totalRow()[countColumn(3)], QStringLiteral("1,999"));
        SheetFixture::key(Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY(window().list().upToDate());
        QCOMPARE(window().list().rowsShortOfStock(), 500);
    }

    // The fee comes from the profile the user chose, remembered for the next
    // sheet; a profile that does not read is refused and the last one kept.
    void theFeeComesFromTheChosenProfile()
    {
        typeRows({{"a", 12}});
        QLabel* fee = pane().feeLabel();
        QCOMPARE(fee->text(),
                 QStringLiteral("手数料の見積り: 0 円（3 枚、見本: 架空の両替手数料）"));
        const QString profile = m_folders.path(QStringLiteral("fees.txt"));
        QVERIFY(test::writeBytes(profile, "name = テスト銀行\n1- = 100 + 10 per 1\n"));
        m_prompts.feeProfile = profile;
        QTest::mouseClick(pane().feeButton(), Qt::LeftButton);
        // 100 yen for the first piece, 10 for each further one.
        QCOMPARE(fee->text(), QStringLiteral("手数料の見積り: 120 円（3 枚、テスト銀行）"));
        // The line can be selected and copied: the mouse over it, a double click.
        QTest::mouseMove(fee, QPoint(fee->fontMetrics().height() * 8, fee->height() / 2));
        QTest::mouseDClick(fee, Qt::LeftButton, {},
                           QPoint(fee->fontMetrics().height() * 8, fee->height() / 2));
        QVERIFY(fee->hasSelectedText());

        const QString broken = m_folders.path(QStringLiteral("broken.txt"));
        QVERIFY(test::writeBytes(broken, "2-10 = 5\n"));
        m_prompts.feeProfile = broken;
        QTest::mouseClick(pane().feeButton(), Qt::LeftButton);
        QCOMPARE(m_prompts.errors.size(), 1);
        QVERIFY(m_prompts.errors[0].contains(QStringLiteral("broken.txt")));
        QVERIFY(fee->text().contains(QStringLiteral("テスト銀行")));

        SheetFixture next(m_prompts);
        QCOMPARE(next.window.feeSource().path, profile);
        next.window.close();
    }

    // The sheet's figures are the command's: the same payroll, rules, default
    // rule and stock give the same pieces in every row, the same totals, rows
    // short of stock, bank order and fee; saved and opened again, the same.
    void theSheetPaysAsTheCommandDoes()
    {
        QVERIFY(openFixture());
        QTest::mouseClick(pane().defaultRuleButton(), Qt::LeftButton);
        RuleDialog* dialog = openedRuleDialog();
        QVERIFY(dialog);
        clickBox(dialog->useBox(kNisenSlot));
        QTest::keyClick(dialog, Qt::Key_Return);
        QTRY_VERIFY(!window().ruleDialog());
        const std::pair<int, const char*> rules[] = {
            {4, "exclude=10000"}, {16, "min=1000:5"}, {39, "exclude=1000,500"}, {60, "only=10000"}};
        for (const auto& [row, rule] : rules)
            sheet().typeInto(row, kRule, QString::fromLatin1(rule));
        useStock();
        const std::pair<int, const char*> counts[] = {{10000, "8000"}, {5000, "150"}, {1000, "200"},
                                                      {500, "100"},    {100, "600"},  {50, "100"},
                                                      {10, "500"},     {5, "100"},    {1, "600"}};
        for (const auto& [face, count] : counts)
            typeStock(face, QString::fromLatin1(count));
        QTRY_VERIFY(window().list().upToDate());
        QVERIFY(window().list().rowsShortOfStock() > 0);
        QCOMPARE(window().list().unpayableRows(), 1);

        const QString saved = m_folders.path(QStringLiteral("payroll-rules-stock.csv"));
        m_prompts.savePath = saved;
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(window().filePath(), saved);
        QVERIFY(!window().isWindowModified());
        const QString stock = m_folders.path(QStringLiteral("safe.txt"));
        QVERIFY(test::writeBytes(stock,
                                 QByteArray::fromStdString(formatStock(*window().list().stock()))));

        QStringList arguments{QStringLiteral("-f"),
                              QStringLiteral("json"),
                              QStringLiteral("-b"),
                              QStringLiteral("-k"),
                              QStringLiteral("--rule-column=3"),
                              QStringLiteral("--stock=") + stock,
                              QStringLiteral("--fee-profile=" TALLIVO_EXAMPLE_FEE_PROFILE)};
        for (const QString& item :
             toQString(formatRule(window().list().defaultRule())).split(QLatin1Char(' ')))
            arguments << QStringLiteral("--") + item;
        arguments << saved;
        int status = -1;
        const QJsonObject json =
            QJsonDocument::fromJson(run(QStringLiteral(TALLIVO_CLI), arguments, &status).toUtf8())
                .object();
        QCOMPARE(status, 0);

        // Row by row, as the sheet shows them; the row its rule cannot pay is
        // left out by both.
        const QJsonArray rows = json.value(QStringLiteral("rows")).toArray();
        QCOMPARE(rows.size(), 299);
        int at = 0;
        for (int row = 0; row < sheet().list().size(); ++row) {
            if (sheet().list().row(row).status == batch::RowStatus::Unpayable)
                continue;
            const QJsonObject cli = rows[at++].toObject();
            QCOMPARE(sheet().cell(row, kAmount), groupedFigure(cli.value("amount").toInteger()));
            Counts expected;
            for (const QJsonValue& count : cli.value(QStringLiteral("counts")).toArray())
                expected << count.toInt();
            QVERIFY2(shownCounts(row) == expected,
                     qPrintable(QStringLiteral("row %1").arg(row + 1)));
            // Marked alike: the rows that take pieces from the bank, and why.
            const batch::PayrollListRow& paid = sheet().list().row(row);
            const bool fromBank = paid.status == batch::RowStatus::ShortOfStock;
            QCOMPARE(cli.contains(QStringLiteral("fromBank")), fromBank);
            QCOMPARE(cli.value(QStringLiteral("bankReason")).toString(),
                     !fromBank ? QString()
                     : paid.problem->reason == BankReason::CoinLimit
                         ? QStringLiteral("coinLimit")
                         : QStringLiteral("shortOfStock"));
        }
        QCOMPARE(json.value(QStringLiteral("totals"))
                     .toObject()
                     .value(QStringLiteral("rowsKeptToTheCoinLimit"))
                     .toInteger(),
                 window().list().rowsKeptToTheCoinLimit());
        const QJsonObject totals = json.value(QStringLiteral("totals")).toObject();
        const QStringList totalRow = sheet().totalRow();
        QCOMPARE(totalRow[kAmount], groupedFigure(totals.value("amount").toInteger()));
        for (int slot = 0; slot < kSlotCount; ++slot)
            QCOMPARE(totalRow[countColumn(slot)],
                     groupedFigure(totals.value("counts").toArray()[slot].toInteger()));
        QVERIFY(pane().statusLabel()->text().contains(
            QStringLiteral("残りの在庫で払えない行: %1 行")
                .arg(totals.value("rowsShortOfStock").toInteger())));
        QCOMPARE(totals.value("skippedLines").toInt(), 1);

        const QJsonObject order = json.value(QStringLiteral("bankOrder")).toObject();
        const QAbstractItemModel* bank = window().bankPanel()->model();
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const bool note = kDenominations[slot].kind == DenominationKind::Note;
            const int packed = note ? BankOrderModel::Bundles : BankOrderModel::Rolls;
            const QString kind = note ? QStringLiteral("bundles") : QStringLiteral("rolls");
            QCOMPARE(bank->index(packed, slot).data().toString(),
                     groupedFigure(order.value(kind).toArray()[slot].toInteger()));
            QCOMPARE(bank->index(BankOrderModel::Loose, slot).data().toString(),
                     groupedFigure(order.value("loose").toArray()[slot].toInteger()));
        }
        QCOMPARE(bank->index(BankOrderModel::Pieces, kSlotCount).data().toString(),
                 groupedFigure(order.value("pieces").toInteger()));
        QVERIFY2(pane().feeLabel()->text().startsWith(
                     QStringLiteral("手数料の見積り: %1 円")
                         .arg(groupedFigure(order.value("fee").toInteger()))),
                 qPrintable(pane().feeLabel()->text()));

        // The saved file holds it all: opened again, the same sheet.
        test::ScriptedPrompts prompts;
        SheetFixture again(prompts);
        QVERIFY(again.window.openFile(saved));
        QVERIFY(again.list().defaultRule() == window().list().defaultRule());
        QVERIFY(again.list().stock() == window().list().stock());
        QCOMPARE(again.entries(), sheet().entries());
        QTRY_VERIFY(again.list().upToDate());
        for (int row = 0; row < sheet().list().size(); ++row)
            QCOMPARE(again.list().row(row).breakdown, sheet().list().row(row).breakdown);
        again.window.close();
    }

    // Ctrl+P: the three layouts of the 300 rows in the preview, which leaves
    // the program's other windows free; the pages hold the pieces the sheet
    // shows, and with a stock the bank order of what it lacks.
    void printingShowsTheSheetAsItPays()
    {
        QVERIFY(openFixture());
        SheetFixture::key(Qt::Key_P, Qt::ControlModifier);
        QTRY_VERIFY(window().preview() && window().preview()->isVisible());
        print::PreviewDialog* preview = window().preview();
        QCOMPARE(preview->report().rows().size(), std::size_t(300));
        QCOMPARE(preview->pageCount(), 9);
        // Its PDF goes beside the list it was made from, named after it.
        QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("savePdf")),
                          Qt::LeftButton);
        QCOMPARE(m_prompts.desk.suggested.value(0),
                 m_folders.path(QStringLiteral("payroll-300_金種表.pdf")));
        auto* layout = preview->findChild<QComboBox*>(QStringLiteral("layout"));
        layout->setFocus();
        QTest::keyClick(layout, Qt::Key_Down);
        QCOMPARE(preview->layout(), print::Layout::Receipt);
        QCOMPARE(preview->pageCount(), 16);
        QTest::keyClick(layout, Qt::Key_Down);
        QCOMPARE(preview->layout(), print::Layout::Slips);
        QCOMPARE(preview->pageCount(), 38);

        // Another sheet takes keys while the preview is open.
        test::ScriptedPrompts prompts;
        SheetFixture other(prompts);
        QVERIFY(other.show());
        other.typeInto(0, kAmount, QStringLiteral("1234"));
        QCOMPARE(other.list().row(0).amount, 1234);
        other.window.close();
        preview->close();
        QTRY_VERIFY(!window().preview());

        QVERIFY(test::showActive(window()));
        useStock();
        typeStock(10000, QStringLiteral("5000"));
        typeStock(1, QStringLiteral("*"));
        sheet().click(0, kName);
        SheetFixture::key(Qt::Key_P, Qt::ControlModifier);
        QTRY_VERIFY(window().preview() && window().preview()->isVisible());
        preview = window().preview();
        const print::Report& report = preview->report();
        QCOMPARE(report.rows().size(), std::size_t(300));
        for (std::size_t i = 0; i < report.rows().size(); ++i)
            QCOMPARE(report.rows()[i].breakdown, window().list().row(int(i)).breakdown);
        QVERIFY(report.bankOrder && *report.bankOrder == window().list().bankOrder());
        QCOMPARE(report.totals().totalAmount(), window().list().tally().totalAmount());
        preview->close();
        QTRY_VERIFY(!window().preview());

        // File, PDF に保存: the 金種表 straight to a file.
        QVERIFY(test::showActive(window()));
        m_prompts.desk.pdfAnswer = m_folders.path(QStringLiteral("sheet"));
        QTest::keyClick(&window(), Qt::Key_F, Qt::AltModifier);
        QMenuBar* bar = window().menuBar();
        QTRY_VERIFY(bar->activeAction() && bar->activeAction()->menu()->isVisible());
        QTest::keyClick(bar->activeAction()->menu(), Qt::Key_F);
        QTRY_VERIFY(QFile::exists(m_prompts.desk.pdfAnswer + QStringLiteral(".pdf")));
        int status = -1;
        const QString info = run(QStringLiteral("pdfinfo"),
                                 {m_prompts.desk.pdfAnswer + QStringLiteral(".pdf")}, &status);
        QCOMPARE(status, 0);
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+9\\n"))),
                 qPrintable(info));
        QVERIFY(sheet().status().contains(QStringLiteral("sheet.pdf")));
        QCOMPARE(m_prompts.desk.suggested.value(1),
                 m_folders.path(QStringLiteral("payroll-300_金種表.pdf")));
    }
};

TALLIVO_GUI_TEST_MAIN(SheetPayTest)
#include "sheet_pay_test.moc"
