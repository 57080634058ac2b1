/*
 * Drives the payroll sheet's window as a clerk would, with keys, clicks, the clipboard and menu
 * actions, and checks the list, the tallies, the files and the status line that result. Each case
 * starts on a new sheet from init(). m_prompts stands in for the dialogs: a case sets its answers
 * (a save path, a choice of columns, a reply about unsaved changes) before the key that raises the
 * question, then reads back what was asked. Many cases end by comparing totalRow() with
 * expectedTotalRow(), so a change that leaves the displayed tally behind the list fails there.
 */
#include "batch/workbook_reader.h"
#include "tests/sheet/sheet_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/gui_test_main.h"
#include "tests/support/temp_stream.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QUndoStack>

using namespace tallivo;
using test::SheetFixture;

namespace {

using test::countColumn;
using test::kAmount;
using test::kName;
using test::kPieces;
using test::kRule;

using Entries = std::vector<batch::PayrollEntry>;

} // namespace

// Lets a QVariant hold Entries, which addColumn<Entries> and QFETCH(Entries, ...) in the paste
// cases rely on. The macro specializes a Qt template, so it has to stand at global scope, after
// the alias and outside the unnamed namespace.
Q_DECLARE_METATYPE(Entries)

class SheetWindowTest : public test::SheetTestCase {
    Q_OBJECT

    void typeRows(const Entries& rows) { sheet().typeRows(rows); }

private slots:
    // QtTest calls this before each test function and again before each data row, so no row sees
    // what another typed. When the QVERIFY fails, the test body is not run.
    void init() { QVERIFY(openSheet()); }
    // Runs after a failed case too, so a window left open by an early return from a QVERIFY does
    // not reach the next case.
    void cleanup() { closeSheet(); }

    // Follows typed rows through to the breakdown. 215,400 yen is 21 ten-thousands, 1
    // five-thousand and 4 hundreds, hence the 26 pieces expected of row 0; 4,000 yen goes out as
    // two 2,000-yen notes, not four thousands.
    void typedRowsAreBrokenDownAndTotalled()
    {
        typeRows({{"山田 太郎", 215400}, {"佐藤 花子", 198750}, {"鈴木 一郎", 4000}});
        // Enter on the last row gave a new one to type into.
        QCOMPARE(sheet().list().size(), 4);
        // The last, empty entry is the row that Enter appended. It belongs to the list, so a
        // comparison without it would fail.
        const Entries expected{
            {"山田 太郎", 215400}, {"佐藤 花子", 198750}, {"鈴木 一郎", 4000}, {}};
        QCOMPARE(sheet().entries(), expected);
        QCOMPARE(sheet().cell(1, kAmount), QStringLiteral("198,750"));
        QCOMPARE(sheet().cell(2, countColumn(kNisenSlot)), QStringLiteral("2"));
        QCOMPARE(sheet().cell(0, kPieces), QStringLiteral("26"));
        QCOMPARE(sheet().totalRow(), sheet().expectedTotalRow());
        QCOMPARE(sheet().totalRow()[kAmount], QStringLiteral("418,150"));
        QVERIFY(sheet().window.isWindowModified());
        QVERIFY(sheet().window.windowTitle().startsWith(QStringLiteral("無題[*]")));
    }

    // Each row is typed over an amount of 500. The pair 99999999 and 100000000 pins the limit from
    // both sides: the first is taken, the second refused with a message that names the limit.
    void amountCells_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("amount"); // -1: refused, the cell keeps 500
        QTest::addColumn<QString>("message");

        QTest::newRow("grouped") << "1,234,567" << 1234567 << "";
        QTest::newRow("full-width with yen and en") << "￥１２，３４５円" << 12345 << "";
        QTest::newRow("largest") << "99999999" << 99999999 << "";
        QTest::newRow("letters") << "abc" << -1 << "金額として読めません";
        QTest::newRow("negative") << "-500" << -1 << "金額として読めません";
        QTest::newRow("decimal") << "12.5" << -1 << "金額として読めません";
        QTest::newRow("too large") << "100000000" << -1 << "99,999,999 円まで";
    }

    // Checks both outcomes of one edit. An accepted amount is stored and Enter moves on to row 1;
    // a refused one keeps the 500, explains itself in the status line and stays on row 0.
    void amountCells()
    {
        QFETCH(QString, typed);
        QFETCH(int, amount);
        QFETCH(QString, message);
        sheet().typeInto(0, kAmount, QStringLiteral("500"));
        // Counted after the 500 is in, so the later comparison shows whether the refused text
        // alone pushed an undo step.
        const int undoable = sheet().window.undoStack()->count();
        sheet().typeInto(0, kAmount, typed);
        if (amount < 0) {
            QCOMPARE(sheet().list().row(0).amount, 500);
            QVERIFY2(sheet().status().contains(message), qPrintable(sheet().status()));
            QCOMPARE(sheet().window.undoStack()->count(), undoable);
            // A refused amount leaves the cell where it was.
            QCOMPARE(sheet().table()->currentIndex().row(), 0);
        } else {
            QCOMPARE(sheet().list().row(0).amount, amount);
            QCOMPARE(sheet().table()->currentIndex().row(), 1);
        }
        QCOMPARE(sheet().totalRow(), sheet().expectedTotalRow());
    }

    // One run without a click after the first, so each key depends on where the one before left
    // the current cell: Return goes from row 0 to row 1, Right from the name to the amount,
    // Shift+Return back up to row 0. A key that moves the cell differently breaks the checks after
    // it.
    void keyboardEditing()
    {
        typeRows({{"山田", 1000}, {"佐藤", 2000}});
        // F2 edits what is there; Escape leaves it as it was.
        sheet().click(0, kName);
        // F2 opens the editor on the existing text with the new characters going after it, so 山田
        // becomes 山田 太郎. Typing without F2 would replace the name.
        SheetFixture::key(Qt::Key_F2);
        SheetFixture::keys(QStringLiteral(" 太郎"));
        SheetFixture::key(Qt::Key_Return);
        QCOMPARE(sheet().list().name(0), std::string("山田 太郎"));
        SheetFixture::key(Qt::Key_F2);
        SheetFixture::keys(QStringLiteral("xyz"));
        SheetFixture::key(Qt::Key_Escape);
        QCOMPARE(sheet().list().name(1), std::string("佐藤"));
        // Arrows, then Delete clears the cell.
        SheetFixture::key(Qt::Key_Right);
        QCOMPARE(sheet().table()->currentIndex(), sheet().model().index(1, kAmount));
        SheetFixture::key(Qt::Key_Delete);
        QCOMPARE(sheet().list().row(1).amount, 0);
        // Shift+Enter goes up.
        SheetFixture::key(Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(sheet().table()->currentIndex(), sheet().model().index(0, kAmount));
        QCOMPARE(sheet().totalRow(), sheet().expectedTotalRow());
    }

    // Tab has to leave the bank panel, not step through its cells, and F6 switches between panel
    // and table in both directions. The 7 typed at the end shows that the table has a current cell
    // ready for typing, the name in row 0, though nothing was clicked.
    void tabReachesTheTableFromTheBankPanel()
    {
        sheet().window.bankPanel()->setFocus(Qt::OtherFocusReason);
        QVERIFY(sheet().window.bankPanel()->hasFocus());
        SheetFixture::key(Qt::Key_Tab);
        QVERIFY(sheet().table()->hasFocus());
        SheetFixture::key(Qt::Key_F6);
        QVERIFY(sheet().window.bankPanel()->hasFocus());
        SheetFixture::key(Qt::Key_F6);
        QVERIFY(sheet().table()->hasFocus());
        SheetFixture::keys(QStringLiteral("7"));
        SheetFixture::key(Qt::Key_Return);
        QCOMPARE(sheet().list().name(0), std::string("7"));
    }

    // Takes a snapshot after each kind of edit and then walks the undo stack along the snapshots.
    // states[0] is the new sheet and states[i] the sheet after step i, so undoing step i must give
    // states[i - 1] and redoing it states[i].
    void undoAndRedoWalkEveryChangeBackAndForth()
    {
        std::vector<Entries> states{sheet().entries()};
        // Each change must be exactly one undo step, since the loops below press Ctrl+Z and Ctrl+Y
        // once per snapshot.
        auto step = [&](auto change) {
            change();
            states.push_back(sheet().entries());
        };
        step([&] { sheet().typeInto(0, kName, QStringLiteral("山田")); });
        step([&] { sheet().typeInto(0, kAmount, QStringLiteral("12345")); });
        step([&] { sheet().typeInto(1, kAmount, QStringLiteral("500")); }); // row 1 appended
        step([&] { sheet().typeInto(2, kName, QStringLiteral("佐藤")); });
        // From here the row numbers depend on the steps before. The row inserted on top makes 山田
        // row 1; Alt+Down takes it to row 2; 佐藤 is then row 3 and is removed; the last step clears
        // the 12,345 of 山田 in row 2.
        step([&] {
            sheet().click(0, kName);
            SheetFixture::key(Qt::Key_Plus, Qt::ControlModifier); // a row above
        });
        step([&] {
            sheet().click(1, kName);
            SheetFixture::key(Qt::Key_Down, Qt::AltModifier);
        });
        step([&] {
            sheet().click(3, kName);
            SheetFixture::key(Qt::Key_Minus, Qt::ControlModifier);
        });
        step([&] {
            sheet().click(2, kAmount);
            SheetFixture::key(Qt::Key_Delete);
        });
        // The starting state and eight steps. The loop after it makes sure that no step was
        // without effect, since an undo of such a step would prove nothing.
        QCOMPARE(states.size(), std::size_t(9));
        for (std::size_t i = 1; i < states.size(); ++i)
            QVERIFY2(states[i] != states[i - 1], qPrintable(QStringLiteral("step %1").arg(i)));

        for (std::size_t i = states.size() - 1; i > 0; --i) {
            SheetFixture::key(Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(sheet().entries(), states[i - 1]);
            QCOMPARE(sheet().totalRow(), sheet().expectedTotalRow());
        }
        // Back at the bottom of the stack the sheet counts as unchanged again, although eight
        // edits were made and undone.
        QVERIFY(!sheet().window.isWindowModified());
        for (std::size_t i = 1; i < states.size(); ++i) {
            SheetFixture::key(Qt::Key_Y, Qt::ControlModifier);
            QCOMPARE(sheet().entries(), states[i]);
        }
        // Three undos from states[8] lead to states[5]. Ctrl+Shift+Z, the other key for redo, then
        // gives states[6], which is states[size - 3]. Step 6 was the Alt+Down, so the undo action
        // must now name the row move.
        for (int i = 0; i < 3; ++i)
            SheetFixture::key(Qt::Key_Z, Qt::ControlModifier);
        SheetFixture::key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(sheet().entries(), states[states.size() - 3]);
        QCOMPARE(action("undo")->text(), QStringLiteral("元に戻す 行の移動"));
    }

    // Moves and removes a block of two rows and checks the tally after each. The largest amount,
    // 99,999,999, sits in the list so that a piece counted twice or dropped would show in large
    // figures as well.
    void rowOperationsKeepTheTally()
    {
        typeRows({{"a", 10000}, {"b", 2000}, {"c", 7}, {"d", 99999999}});
        // Rows b and c selected with Shift+Down: both move up, then both go.
        sheet().click(1, kName);
        SheetFixture::key(Qt::Key_Down, Qt::ShiftModifier);
        // The selection has to travel with the moved rows: Ctrl+Minus below is pressed without
        // selecting again, and must remove b and c from rows 0 and 1, not whatever now stands
        // where they were.
        SheetFixture::key(Qt::Key_Up, Qt::AltModifier);
        Entries expected{{"b", 2000}, {"c", 7}, {"a", 10000}, {"d", 99999999}, {}};
        QCOMPARE(sheet().entries(), expected);
        QCOMPARE(sheet().totalRow(), sheet().expectedTotalRow());
        SheetFixture::key(Qt::Key_Minus, Qt::ControlModifier);
        expected.erase(expected.begin(), expected.begin() + 2);
        QCOMPARE(sheet().entries(), expected);
        QCOMPARE(sheet().cell(0, 0), QStringLiteral("1")); // renumbered
        QCOMPARE(sheet().totalRow(), sheet().expectedTotalRow());
    }

    // Turns 2,000-yen notes off from the keyboard and on again by the action. With them, 4,000 is
    // two notes and 12,000 is a ten-thousand and one note, three in the total; without them, 4,000
    // becomes four thousands in slot 3.
    void theSwitchGreysTheTwoThousandYenColumn()
    {
        typeRows({{"a", 4000}, {"b", 12000}});
        const int nisen = countColumn(kNisenSlot);
        QCOMPARE(sheet().totalRow()[nisen], QStringLiteral("3"));
        QMenuBar* bar = sheet().window.menuBar();
        // Alt+V goes to the window, but the 2 must be sent to the menu itself, as an open menu is
        // a popup window of its own. Both waits are needed because the menu and the switch take
        // effect through the event loop.
        QTest::keyClick(&sheet().window, Qt::Key_V, Qt::AltModifier);
        QTRY_VERIFY(bar->activeAction() && bar->activeAction()->menu()->isVisible());
        QTest::keyClick(bar->activeAction()->menu(), Qt::Key_2);
        QTRY_VERIFY(!sheet().list().defaultRule().allows(kNisenSlot));
        QCOMPARE(sheet().cell(0, nisen), QStringLiteral("0"));
        QCOMPARE(sheet().cell(0, countColumn(3)), QStringLiteral("4"));
        QCOMPARE(sheet().totalRow(), sheet().expectedTotalRow());
        const QBrush grey =
            sheet().model().index(0, nisen).data(Qt::ForegroundRole).value<QBrush>();
        QCOMPARE(grey.color(),
                 QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
        action("nisen")->toggle();
        QCOMPARE(sheet().totalRow()[nisen], QStringLiteral("3"));
        QCOMPARE(sheet().totalRow(), sheet().expectedTotalRow());
        // When the notes are allowed again the model gives no foreground at all, so the cell goes
        // back to the view's own colour and not to a stored one.
        QVERIFY(!sheet().model().index(0, nisen).data(Qt::ForegroundRole).isValid());
    }

    // Each row gives the cell pasted on, the clipboard text, the whole list expected afterwards
    // and, for a refusal, a part of the message. The typed sheet has three rows, the third being
    // the empty one that Enter left.
    void pasteBlocks_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<Entries>("after"); // the sheet started as 山田 100, 佐藤 200
        QTest::addColumn<QString>("refusal");
        const Entries unchanged{{"山田", 100}, {"佐藤", 200}, {}};

        // Starting on row 1, the four clipboard lines cover rows 1 to 4, so the list grows from
        // three rows to five. The blank line holds its place: 4,000 lands in row 4 and does not
        // slide up into row 3. Full-width digits, 円 and ¥ are read as in a typed amount.
        QTest::newRow("a column of amounts, past the end")
            << 1 << kAmount << "1,000\r\n２０００円\r\n\r\n¥4000\r\n"
            << Entries{{"山田", 100}, {"佐藤", 1000}, {"", 2000}, {}, {"", 4000}} << "";
        // The title line is recognised and uses up no row: 300 goes to row 0, not row 1.
        QTest::newRow("a column with its title") << 0 << kAmount << "支給額\n300\n400\n"
                                                 << Entries{{"山田", 300}, {"佐藤", 400}, {}} << "";
        // A column of names changes names alone: row 1 keeps its 200 under the new name, and the
        // name that lands in the empty row gets 0.
        QTest::newRow("a column of names")
            << 1 << kName << "高橋\n田中" << Entries{{"山田", 100}, {"高橋", 200}, {"田中", 0}}
            << "";
        // Two columns with titles say themselves what they hold, so the click on a count column
        // does not matter. The quoted fields keep their commas: one is the amount 12,345, the
        // other part of a name.
        QTest::newRow("names and amounts, pasted on any column")
            << 0 << countColumn(4)
            << "氏名\t支給額\r\n高橋 次郎\t\"12,345\"\r\n\"鈴木, 一郎\"\t7\r\n"
            << Entries{{"高橋 次郎", 12345}, {"鈴木, 一郎", 7}, {}} << "";
        // The titles pick out 氏名 and 支給額 wherever they stand in the table. Rows go in from the
        // clicked row down: 高橋 replaces 佐藤 in row 1 and 田中 takes the empty row 2.
        QTest::newRow("a whole sheet with a header")
            << 1 << kName
            << "社員番号\t氏名\t支給額\t部署\n101\t高橋\t1,000\t総務\n102\t田中\t2000\t経理\n"
            << Entries{{"山田", 100}, {"高橋", 1000}, {"田中", 2000}} << "";
        // The 300 and 400 before the bad line must not stay behind, so the amounts have to be read
        // in full before the list is changed. The message counts clipboard lines from 1.
        QTest::newRow("refused whole for one bad amount")
            << 0 << kAmount << "300\n400\n12.5\n600" << unchanged << "3 行目「12.5」";
        QTest::newRow("amounts grouped wrongly refused")
            << 0 << kAmount << "1,0005" << unchanged << "1 行目「1,0005」";
        QTest::newRow("a whole sheet refused for one bad amount")
            << 0 << kName << "社員番号\t氏名\t支給額\n101\t高橋\t1,000\n102\t田中\tabc\n"
            << unchanged << "3 行目「102";
        // Counts are worked out from the amount, so a bare column of figures has nowhere to go
        // there.
        QTest::newRow("a column of amounts refused on a count column")
            << 0 << countColumn(0) << "300" << unchanged << "この列には";
    }

    // Types the two starting rows, pastes, and compares the whole list, so a row changed by
    // mistake outside the pasted block is found too.
    void pasteBlocks()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, clipboard);
        QFETCH(Entries, after);
        QFETCH(QString, refusal);
        typeRows({{"山田", 100}, {"佐藤", 200}});
        const int undoable = sheet().window.undoStack()->count();
        QGuiApplication::clipboard()->setText(clipboard);
        sheet().click(row, column);
        SheetFixture::key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(sheet().entries(), after);
        QCOMPARE(sheet().totalRow(), sheet().expectedTotalRow());
        // The kind of paste is settled without asking in each of these cases; the question about
        // columns has its own case below.
        QVERIFY(m_prompts.columnQuestions.empty());
        if (!refusal.isEmpty()) {
            QVERIFY2(sheet().status().contains(QStringLiteral("貼り付けられません")) &&
                         sheet().status().contains(refusal),
                     qPrintable(sheet().status()));
            QCOMPARE(sheet().window.undoStack()->count(), undoable);
        } else {
            // One paste, one undo.
            SheetFixture::key(Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(sheet().entries(), (Entries{{"山田", 100}, {"佐藤", 200}, {}}));
        }
    }

    // Without titles the window proposes columns and asks. Columns count from 1 here: 101 is
    // column 1, the name column 2 and 1000 column 3. One ColumnChoice serves as the scripted
    // answer and as the proposal expected, so the right guess is checked as well as its use.
    void aPastedSheetWithoutAHeaderAsksForItsColumns()
    {
        ColumnChoice choice;
        choice.amountColumn = 3;
        choice.nameColumns = {2};
        m_prompts.columns = choice;
        QGuiApplication::clipboard()->setText(
            QStringLiteral("101\t高橋\t1000\t総務\n102\t田中\t2000\t経理\n"));
        sheet().click(0, kName);
        SheetFixture::key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_prompts.columnQuestions.size(), std::size_t(1));
        QCOMPARE(m_prompts.columnQuestions[0].preview.size(), std::size_t(2));
        QCOMPARE(m_prompts.columnQuestions[0].source, QStringLiteral("貼り付けた表"));
        // The numbers that count up in front are 社員番号, not the amount.
        QCOMPARE(m_prompts.columnQuestions[0].proposed, choice);
        QCOMPARE(sheet().entries(), (Entries{{"高橋", 1000}, {"田中", 2000}}));
    }

    // Checks how pieces are split for the bank. 150 ten-thousands make one bundle of 100 and 50
    // loose; 150 five-hundreds make three rolls of 50 with none loose. The column after the last
    // slot, kSlotCount, holds the sums.
    void theBankOrderBundlesNotesAndRollsCoins()
    {
        // 150 people at 10,550 yen: 150 ten-thousands, 150 five-hundreds, 150 fifties.
        QGuiApplication::clipboard()->setText(QStringLiteral("10550\n").repeated(150));
        sheet().click(0, kAmount);
        SheetFixture::key(Qt::Key_V, Qt::ControlModifier);
        const QAbstractItemModel* bank = sheet().window.bankPanel()->model();
        auto cell = [&](int row, int slot) { return bank->index(row, slot).data().toString(); };
        QCOMPARE(cell(BankOrderModel::Bundles, 0), QStringLiteral("1")); // 帯封 of 100
        QCOMPARE(cell(BankOrderModel::Loose, 0), QStringLiteral("50"));
        // A form that a denomination does not come in is left blank, unlike a count that happens
        // to be nothing, which shows 0 as in the loose five-hundreds below.
        QCOMPARE(cell(BankOrderModel::Rolls, 0), QString());           // notes come in bundles
        QCOMPARE(cell(BankOrderModel::Rolls, 4), QStringLiteral("3")); // 棒金 of 50
        QCOMPARE(cell(BankOrderModel::Loose, 4), QStringLiteral("0"));
        QCOMPARE(cell(BankOrderModel::Rolls, 6), QStringLiteral("3"));
        QCOMPARE(cell(BankOrderModel::Pieces, kSlotCount), QStringLiteral("450"));
        QCOMPARE(cell(BankOrderModel::Value, kSlotCount), QStringLiteral("1,582,500"));
        // And after an edit, at once.
        sheet().typeInto(0, kAmount, QStringLiteral("0"));
        // With one person at 0 there are 149 of each piece: still one bundle of ten-thousands with
        // 49 loose, but two rolls of five-hundreds with 49 loose, since a roll must be full.
        QCOMPARE(cell(BankOrderModel::Bundles, 0), QStringLiteral("1"));
        QCOMPARE(cell(BankOrderModel::Loose, 0), QStringLiteral("49"));
        QCOMPARE(cell(BankOrderModel::Rolls, 4), QStringLiteral("2"));
        QCOMPARE(cell(BankOrderModel::Loose, 4), QStringLiteral("49"));
    }

    void figureColumnsHoldTheirWidestFigures()
    {
        // Ten thousand of the largest amount: 99,990,000 ten-thousands and
        // 999,999,990,000 yen in the total row, 999,900 bundles to order.
        QGuiApplication::clipboard()->setText(QStringLiteral("99999999\n").repeated(10000));
        sheet().click(0, kAmount);
        SheetFixture::key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(sheet().totalRow()[countColumn(0)], QStringLiteral("99,990,000"));
        QCOMPARE(sheet().totalRow()[kAmount], QStringLiteral("999,999,990,000"));

        // A cell draws its text whole when it and the cell's 4 px either side fit.
        auto fits = [](const QTableView* view, const QModelIndex& index) {
            const QFont font = index.data(Qt::FontRole).value<QFont>();
            return QFontMetrics(font).horizontalAdvance(index.data().toString()) + 8 <=
                   view->columnWidth(index.column());
        };
        SheetView* table = sheet().table();
        const QTableView* totals = table->totalsView();
        // The pieces column can need more room than any single count: 99,999,999 yen takes 9,999
        // ten-thousands and 18 smaller pieces, 10,017 in all, so ten thousand people come to
        // 100,170,000.
        for (int c : {kAmount, countColumn(0), countColumn(9), kPieces}) {
            const QModelIndex total = totals->model()->index(0, c);
            QVERIFY2(fits(totals, total), qPrintable(total.data().toString()));
            // The total row is a view of its own. Its columns must have the body's widths, or the
            // sums would not stand under the figures they add up.
            QCOMPARE(table->columnWidth(c), totals->columnWidth(c));
        }
        // The amount column exists both in the body and in the frozen view laid over it, so a
        // width changed in one has to reach the other, and the frozen view has to be exactly as
        // wide as its columns.
        QCOMPARE(table->frozenView()->columnWidth(kAmount), table->columnWidth(kAmount));
        QCOMPARE(table->frozenWidth(), table->frozenView()->width());

        const QTableView* bank = sheet().window.bankPanel();
        QCOMPARE(bank->model()->index(BankOrderModel::Bundles, 0).data().toString(),
                 QStringLiteral("999,900"));
        for (int row = 0; row < bank->model()->rowCount(); ++row) {
            for (int column = 0; column < bank->model()->columnCount(); ++column) {
                const QModelIndex index = bank->model()->index(row, column);
                QVERIFY2(fits(bank, index), qPrintable(index.data().toString()));
            }
        }
        // The columns fill the table, which is never narrower than they need.
        QCOMPARE(bank->horizontalHeader()->length(), bank->viewport()->width());
        QVERIFY(bank->width() >= bank->minimumWidth());
    }

    // Covers the copy of a selection and the copy of the whole sheet. Amounts are copied without
    // grouping commas, and a cell holding quotes is wrapped in quotes with its own doubled, so
    // that a spreadsheet reads it back as one cell.
    void copiesGiveTabSeparatedCells()
    {
        typeRows({{"山田", 12345}, {"佐藤 \"ハナ\"", 2000}});
        sheet().click(0, kName);
        SheetFixture::key(Qt::Key_Down, Qt::ShiftModifier);
        SheetFixture::key(Qt::Key_Right, Qt::ShiftModifier);
        SheetFixture::key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("山田\t12345\r\n\"佐藤 \"\"ハナ\"\"\"\t2000\r\n"));

        // With Shift added the selection no longer matters: titles, rows and total row are copied.
        // The empty third row is included, which a saved file would leave out.
        SheetFixture::key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        const QStringList lines =
            QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 6); // header, three rows, the total, and after the last break
        QCOMPARE(lines[0],
                 QStringLiteral("No\t氏名\t支給額\t社員番号\t所属\t金種指定\t一万円\t五千円\t"
                                "二千円\t千円\t五百円\t百円\t五十円\t十円\t五円\t一円\t枚数"));
        // 12,345 yen is 1 ten-thousand, 1 two-thousand, 3 hundreds, 4 tens and 1 five: 10 pieces.
        // The three blanks before the counts are the columns 社員番号, 所属 and 金種指定, which nothing
        // filled.
        QCOMPARE(lines[1],
                 QStringLiteral("1\t山田\t12345\t\t\t\t1\t0\t1\t0\t0\t3\t0\t4\t1\t0\t10"));
        QCOMPARE(lines[4], QStringLiteral("\t合計\t14345\t\t\t\t1\t0\t2\t0\t0\t3\t0\t4\t1\t0\t11"));
    }

    void savesAsTheReaderReadsBack()
    {
        typeRows({{"山田 太郎", 215400}, {"鈴木, 一郎", 4000}});
        // An empty row inserted between them, and the empty last row: no
        // people, neither counted nor written.
        sheet().click(1, kName);
        SheetFixture::key(Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(sheet().model().rowCount(), 4);
        QCOMPARE(sheet().totalRow()[kName], QStringLiteral("合計（2 人）"));
        // The name is given without an extension; the save adds .csv, and the file looked for
        // below is the one with it.
        m_prompts.savePath = m_folders.path(QStringLiteral("給与"));
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier);
        const QString saved = m_folders.path(QStringLiteral("給与.csv"));
        QCOMPARE(
            test::fileBytes(saved),
            QByteArray("\xEF\xBB\xBF氏名,支給額\r\n山田 太郎,215400\r\n\"鈴木, 一郎\",4000\r\n"));
        QVERIFY(!sheet().window.isWindowModified());
        QCOMPARE(sheet().window.windowTitle(), QStringLiteral("給与.csv[*] - 一括計算 - Tallivo"));
        QCOMPARE(m_prompts.saveKinds, std::vector<FileKind>{FileKind::Payroll});
        // Ctrl+S again writes to the same file without asking.
        sheet().typeInto(0, kAmount, QStringLiteral("1"));
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier);
        // Still one entry from the first save: a file once chosen is written again without another
        // prompt.
        QCOMPARE(m_prompts.saveKinds.size(), std::size_t(1));
        QVERIFY(test::fileBytes(saved).contains("山田 太郎,1\r\n"));
    }

    // 𠮷 has no place in Shift_JIS. The save must name the row and the character, write no file at
    // all and put the current cell on the name to correct, rather than replace the character
    // silently.
    void shiftJisSaveNamesTheRowItCannotWrite()
    {
        typeRows({{"ソニー 表", 1000}, {"𠮷田", 2000}});
        const QString path = m_folders.path(QStringLiteral("sjis.csv"));
        m_prompts.savePath = path;
        action("saveShiftJis")->trigger();
        QCOMPARE(m_prompts.errors.size(), 1);
        QVERIFY2(m_prompts.errors[0].contains(QStringLiteral("2 行目")),
                 qPrintable(m_prompts.errors[0]));
        // The character named by its code point too: it looks like 吉 in many faces.
        QVERIFY2(m_prompts.errors[0].contains(QStringLiteral("文字「𠮷」（U+20BB7）は Shift_JIS")),
                 qPrintable(m_prompts.errors[0]));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(sheet().table()->currentIndex(), sheet().model().index(1, kName));

        sheet().typeInto(1, kName, QStringLiteral("吉田"));
        action("saveShiftJis")->trigger();
        // Still the one error from the first attempt, so the second save went through without
        // complaint.
        QCOMPARE(m_prompts.errors.size(), 1);
        // ソ and 表 end in 0x5C, written as they are.
        QVERIFY(test::fileBytes(path).startsWith(
            QByteArray("\x8E\x81\x96\xBC,\x8E\x78\x8B\x8B\x8A\x7A\r\n\x83\x5C\x83\x6A\x81\x5B "
                       "\x95\x5C,1000\r\n")));
    }

    void exportsTheKinshuTable()
    {
        typeRows({{"山田", 12345}});
        m_prompts.savePath = m_folders.path(QStringLiteral("kinshu.csv"));
        // The extension in the save path picks the format: .csv gives text here, and .xlsx in the
        // next case a workbook from the same action.
        action("exportKinshu")->trigger();
        const QByteArray bytes = test::fileBytes(m_prompts.savePath);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBFNo,氏名,金額,一万円"));
        QVERIFY(bytes.contains("\r\n1,山田,12345,1,0,1,0,0,3,0,4,1,0,10\r\n"));
        QVERIFY(bytes.contains("\r\n,合計金額,12345,"));
        // An export is not a save of the list.
        QVERIFY(sheet().window.isWindowModified());
    }

    // Reads the exported workbook back with the program's own reader and expects the figures of
    // the CSV export: number, name, amount, ten counts and the pieces.
    void exportsTheKinshuTableAsAWorkbook()
    {
        typeRows({{"山田", 12345}});
        m_prompts.savePath = m_folders.path(QStringLiteral("kinshu.xlsx"));
        action("exportKinshu")->trigger();
        QVERIFY(m_prompts.errors.empty());
        const QByteArray bytes = test::fileBytes(m_prompts.savePath);
        // The test owns this stream and closes it itself, after readSheet has taken the rows from
        // it.
        std::FILE* in = test::streamOf(std::string_view(bytes.data(), bytes.size()));
        batch::WorkbookError error;
        std::unique_ptr<batch::Workbook> book = batch::Workbook::open(in, error);
        QVERIFY2(book, error.message.c_str());
        std::vector<std::vector<std::string>> rows;
        batch::WorksheetEvents events;
        events.record = [&](const batch::WorksheetRecord& record) {
            rows.push_back(record.cells);
            return true;
        };
        QVERIFY(!book->readSheet(0, events).error);
        std::fclose(in);
        QCOMPARE(book->sheets().size(), std::size_t(2));
        // Checked before rows[1] is touched. Row 0 holds the titles, so the first person is row 1.
        QVERIFY(rows.size() >= 2);
        const std::vector<std::string> row{"1", "山田", "12345", "1", "0", "1", "0",
                                           "0", "3",    "0",     "4", "1", "0", "10"};
        QCOMPARE(rows[1], row);
    }

    // A save over an existing file must either succeed or leave that file byte for byte. 400 rows
    // of "x,1" with their line ends take 2,000 bytes, twice what the limit lets a file grow to.
    void aFailingWriteLeavesTheOldFileAsItWas()
    {
        if (!test::kFileSizeLimits)
            QSKIP("Windows has no limit on a file's size to make a write fail half-way");
        const QString path = m_folders.path(QStringLiteral("old.csv"));
        const QByteArray old("\xEF\xBB\xBF氏名,支給額\r\n前の内容,1\r\n");
        QVERIFY(test::writeBytes(path, old));
        QGuiApplication::clipboard()->setText(QStringLiteral("x\t1\n").repeated(400));
        sheet().click(0, kName);
        SheetFixture::key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(sheet().list().size(), 400);
        m_prompts.savePath = path;

        // Files may grow to 1,000 bytes here: the new list is larger, so its
        // write fails half-way, as on a full disk.
        bool saved = true;
        {
            // Holds for this block alone: the limit goes with the object, so the checks after it
            // run without it.
            const test::FileSizeLimit limit(1000);
            saved = sheet().window.saveAs();
        }

        QVERIFY(!saved);
        QCOMPARE(test::fileBytes(path), old);
        QCOMPARE(m_prompts.errors.size(), 1);
        QVERIFY(m_prompts.errors[0].contains(QStringLiteral("元のファイルはそのまま")));
        QVERIFY(sheet().window.isWindowModified());
        // Looks for names that begin with old.csv, so a half-written temporary file left beside
        // the list would be found as well.
        QCOMPARE(
            QDir(m_folders.path(QString())).entryList({QStringLiteral("old.csv*")}, QDir::Files),
            QStringList{QStringLiteral("old.csv")});
    }

    void closingWithChangesAsks_data()
    {
        QTest::addColumn<UnsavedAnswer>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("written");
        QTest::newRow("save") << UnsavedAnswer::Save << true << true;
        QTest::newRow("don't save") << UnsavedAnswer::Discard << true << false;
        QTest::newRow("cancel") << UnsavedAnswer::Cancel << false << false;
    }

    // First closes an unchanged sheet, which must ask nothing, then shows the same window again
    // and closes it with an edit in it. Only the Save answer may write a file, and only Cancel
    // keeps the window open.
    void closingWithChangesAsks()
    {
        QFETCH(UnsavedAnswer, answer);
        QFETCH(bool, closed);
        QFETCH(bool, written);
        // Nothing changed: closes without a word.
        sheet().click(0, kName);
        SheetFixture::key(Qt::Key_W, Qt::ControlModifier);
        QVERIFY(m_prompts.unsavedAsked.isEmpty());
        QVERIFY(!sheet().window.isVisible());
        QVERIFY(sheet().show());

        sheet().typeInto(0, kName, QStringLiteral("山田"));
        m_prompts.unsavedAnswers = {answer};
        // The path carries the answer's number, so whether the file exists speaks for this data
        // row alone.
        m_prompts.savePath = m_folders.path(QStringLiteral("closed-%1.csv").arg(int(answer)));
        SheetFixture::key(Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(m_prompts.unsavedAsked, QStringList{QStringLiteral("無題")});
        QCOMPARE(!sheet().window.isVisible(), closed);
        QCOMPARE(QFile::exists(m_prompts.savePath), written);
    }

    // A window on its own (no program's sheets behind it): New empties it.
    void newAsksThenEmptiesAWindowOnItsOwn()
    {
        typeRows({{"山田", 1000}});
        // Taken in order, one for each Ctrl+N: the first must leave the list as it was, the second
        // empties it down to a single blank row.
        m_prompts.unsavedAnswers = {UnsavedAnswer::Cancel, UnsavedAnswer::Discard};
        SheetFixture::key(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(sheet().list().name(0), std::string("山田"));
        SheetFixture::key(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(m_prompts.unsavedAsked.size(), 2);
        QCOMPARE(sheet().entries(), Entries{{}});
        QVERIFY(!sheet().window.isWindowModified());
        QVERIFY(sheet().window.isVisible());
        QVERIFY(sheet().window.isUntouched());
    }

    void autosaveKeepsACopyUntilSaved()
    {
        // The fixture from init() is replaced by one that autosaves after 50 ms, so the waits stay
        // short. It is destroyed before the new one is made, so the two windows never exist
        // together.
        m_sheet.reset();
        m_sheet = std::make_unique<SheetFixture>(m_prompts, std::chrono::milliseconds(50));
        QVERIFY(m_sheet->show());
        // The checks that follow make sure that the folder belongs to the test run before its
        // files are counted; copies in a user's own folder would upset the counts.
        const QString folder = autosave::folder();
#ifdef _WIN32
        QVERIFY(folder.contains(QStringLiteral("/qttest/")));
#else
        QVERIFY(folder.startsWith(m_folders.path(QStringLiteral("data"))));
#endif
        sheet().typeInto(0, kName, QStringLiteral("山田"));
        sheet().typeInto(0, kAmount, QStringLiteral("1234"));
        QTRY_COMPARE(QDir(folder).entryList({QStringLiteral("*.csv")}).size(), 1);
        const QString copy = QDir(folder).filePath(QDir(folder).entryList({"*.csv"}).front());
        // The empty row below too: the copy brings the sheet back as it was
        // (a save leaves it out).
        QCOMPARE(test::fileBytes(copy),
                 QByteArray("\xEF\xBB\xBF氏名,支給額\r\n山田,1234\r\n,0\r\n"));
        // This program holds the copy: it is nobody's orphan.
        QVERIFY(autosave::orphans().empty());
        m_prompts.savePath = m_folders.path(QStringLiteral("kept.csv"));
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier);
        // Checked at once and without waiting: the copy has to be gone by the time the save
        // returns. The same holds for the undo below.
        QVERIFY(QDir(folder).entryList({QStringLiteral("*.csv")}).isEmpty());
        // Undoing back to what was saved leaves nothing to keep either.
        sheet().typeInto(1, kName, QStringLiteral("佐藤"));
        QTRY_COMPARE(QDir(folder).entryList({QStringLiteral("*.csv")}).size(), 1);
        SheetFixture::key(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(QDir(folder).entryList({QStringLiteral("*.csv")}).isEmpty());
    }

    // An empty row inserted is no person: the total row does not count it,
    // and the saved file leaves it out, as the print does.
    void anEmptyRowIsNoPerson()
    {
        QCOMPARE(sheet().totalRow()[kName], QStringLiteral("合計（0 人）")); // a new sheet's row
        sheet().typeRows({{"山田", 1000}, {"佐藤", 2000}});
        sheet().click(1, kName);
        SheetFixture::key(Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(sheet().list().size(), 4); // the empty rows: inserted, and Enter's below
        QCOMPARE(sheet().totalRow()[kName], QStringLiteral("合計（2 人）"));
        m_prompts.savePath = m_folders.path(QStringLiteral("people.csv"));
        SheetFixture::key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(test::fileBytes(m_prompts.savePath),
                 QByteArray("\xEF\xBB\xBF氏名,支給額\r\n山田,1000\r\n佐藤,2000\r\n"));
        // A name typed into it makes it a person.
        sheet().typeInto(1, kName, QStringLiteral("田中"));
        QCOMPARE(sheet().totalRow()[kName], QStringLiteral("合計（3 人）"));
    }

    void aRightClickOffersTheCellAndRowCommands()
    {
        QStringList offered;
        QTimer closer;
        // Polls for the popup, notes the names of its commands and closes it. A menu may hold up
        // the code that opened it until it is closed, and a timer still fires then.
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* item : menu->actions()) {
                    if (!item->isSeparator())
                        offered << item->objectName();
                }
                menu->close();
            }
        });
        closer.start(20);
        const QStringList commands{"cut",        "copy",   "paste",    "clearCells", "insertRows",
                                   "removeRows", "moveUp", "moveDown", "editRule"};
        // Leaves row 1 current, so the check at the end shows that the right press itself moved
        // the current cell to the row under the pointer. Commands such as removeRows would
        // otherwise act on a different row.
        sheet().typeInto(0, kName, QStringLiteral("山田")); // the current cell is now below
        // A right click over the frozen columns, which lie over the body: the
        // window system sends the press and then the menu's event.
        QTableView* frozen = sheet().table()->frozenView();
        const QPoint cell = frozen->visualRect(frozen->model()->index(0, kName)).center();
        QTest::mousePress(frozen->viewport(), Qt::RightButton, {}, cell);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, cell,
                                    frozen->viewport()->mapToGlobal(cell));
        QApplication::sendEvent(frozen->viewport(), &menuEvent);
        QTRY_COMPARE(offered, commands);
        QCOMPARE(sheet().table()->currentIndex(), sheet().model().index(0, kName));
        QVERIFY(sheet().table()->hasFocus());
    }

    // The sheet is several views laid over one another: the body, the frozen first columns and the
    // total row. In a window too small for 1,000 rows, scrolling to the far corner must move each
    // of them in just the directions it shares with the body.
    void headerAndFirstColumnsStayInView()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("名前\t1234\n").repeated(1000));
        sheet().click(0, kName);
        SheetFixture::key(Qt::Key_V, Qt::ControlModifier);
        sheet().window.resize(600, 400);
        QTest::qWait(20);
        SheetView* table = sheet().table();
        // To the far right and the middle of the list.
        sheet().click(0, kName);
        SheetFixture::key(Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY(table->horizontalScrollBar()->value() > 0);
        QVERIFY(table->verticalScrollBar()->value() > 0);
        const QRect frozen = table->frozenView()->geometry();
        QCOMPARE(frozen.left(), table->viewport()->geometry().left());
        QCOMPARE(frozen.width(), table->frozenWidth());
        // The frozen view never scrolls sideways, but it follows the body up and down, or a name
        // would stand beside another person's figures.
        QCOMPARE(table->frozenView()->horizontalScrollBar()->value(), 0);
        QCOMPARE(table->frozenView()->verticalScrollBar()->value(),
                 table->verticalScrollBar()->value());
        // The last row is in view above the total row, which stays at the bottom.
        const QRect last = table->visualRect(table->currentIndex());
        const QRect totals = table->totalsView()->geometry();
        QCOMPARE(totals.bottom(), table->viewport()->geometry().bottom());
        // visualRect() counts from the viewport's corner, while geometry() of the total row counts
        // from the table's, so the viewport's top is added before the two are compared.
        QVERIFY(last.bottom() + table->viewport()->geometry().top() <= totals.top());
        QVERIFY(last.left() >= table->frozenWidth());
        QCOMPARE(table->totalsView()->horizontalScrollBar()->value(),
                 table->horizontalScrollBar()->value());
        // The name under the frozen columns is edited where it is seen.
        SheetFixture::key(Qt::Key_Home);
        QCOMPARE(table->currentIndex().column(), 0);
        SheetFixture::key(Qt::Key_Right);
        SheetFixture::keys(QStringLiteral("最後"));
        QLineEdit* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        // An item view makes its editor a child of its viewport, so the view is two parents up. It
        // has to be the frozen view: an editor in the body would lie hidden under the frozen
        // columns.
        QCOMPARE(editor->parentWidget()->parentWidget(), table->frozenView());
        QVERIFY(editor->isVisible());
        SheetFixture::key(Qt::Key_Return);
        QCOMPARE(sheet().list().name(999), std::string("最後"));
        QVERIFY(table->hasFocus());
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the code moc generates for it has to be
// included below, where the class is already known.
TALLIVO_GUI_TEST_MAIN(SheetWindowTest)
#include "sheet_window_test.moc"
