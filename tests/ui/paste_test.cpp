/*
 * Puts text on the clipboard, pastes it into the window's amount entries by key or context menu,
 * and compares the entry texts and the number of beeps. A single figure goes in at the caret and
 * is regrouped; several lines fill the entries from the chosen one on, one line to an entry. A
 * paste that is refused changes nothing and beeps once, even if only one line of a column is at
 * fault. The tests compare beep totals and whole texts, so they need a window that starts with
 * empty entries and no beeps.
 */
#include "tests/support/gui_test_main.h"
#include "tests/support/window_test.h"
#include "ui/main_window.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace tallivo;

class PasteTest : public test::WindowTest {
    Q_OBJECT

private slots:
    // A row with 0 beeps is an accepted paste, or nothing to paste; a row with 1 is a refusal,
    // where "after" is "before" as the entry groups it.
    void pasteIntoOneEntry_data()
    {
        QTest::addColumn<QString>("before"); // typed first
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("beeps");

        QTest::newRow("ascii digits") << ""
                                      << "12345"
                                      << "12,345" << 0;
        QTest::newRow("grouped digits") << ""
                                        << "1,234,567"
                                        << "1,234,567" << 0;
        QTest::newRow("full-width digits") << ""
                                           << "１２３４５"
                                           << "12,345" << 0;
        QTest::newRow("yen sign") << ""
                                  << "¥12,345"
                                  << "12,345" << 0;
        // The full-width comma counts as a grouping comma and the trailing 円 is dropped, leaving
        // 12345.
        QTest::newRow("en suffix and full-width comma") << ""
                                                        << "１２，３４５円"
                                                        << "12,345" << 0;
        // One line break at the end does not make a column: the text is still a single figure for
        // one entry.
        QTest::newRow("spreadsheet cell with line break") << ""
                                                          << "98765\r\n"
                                                          << "98,765" << 0;
        QTest::newRow("appended at the caret") << "12"
                                               << "34"
                                               << "1,234" << 0;
        QTest::newRow("largest amount") << ""
                                        << "99999999"
                                        << "99,999,999" << 0;
        QTest::newRow("ten-digit number refused") << "55"
                                                  << "1234567890"
                                                  << "55" << 1;
        // The limit applies to the result, not to the pasted text: 56789 alone would fit, but
        // behind 1234 it makes 123456789, above 99,999,999.
        QTest::newRow("too large once appended") << "1234"
                                                 << "56789"
                                                 << "1,234" << 1;
        QTest::newRow("letters refused") << "7"
                                         << "abc"
                                         << "7" << 1;
        QTest::newRow("negative refused") << ""
                                          << "-500"
                                          << "" << 1;
        // Dropping the point would turn 12.50 into 1250, a hundred times the amount, so the paste
        // has to be refused.
        QTest::newRow("decimal refused") << ""
                                         << "12.50"
                                         << "" << 1;
        // Four digits follow the comma. Simply removing commas would read this as 10005.
        QTest::newRow("misplaced grouping comma refused") << ""
                                                          << "1,0005"
                                                          << "" << 1;
        QTest::newRow("a lone leading comma refused") << "12"
                                                      << ",5"
                                                      << "12" << 1;
        // Unlike a refusal, this is silent: the text stays and the beep count is 0.
        QTest::newRow("empty clipboard does nothing") << "88"
                                                      << ""
                                                      << "88" << 0;
    }

    void pasteIntoOneEntry()
    {
        QFETCH(QString, before);
        QFETCH(QString, clipboard);
        QFETCH(QString, after);
        QFETCH(int, beeps);
        QGuiApplication::clipboard()->setText(clipboard);
        QLineEdit* e = entry(5);
        e->setFocus();
        QTest::keyClicks(e, before);
        QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(e->text(), after);
        // Typing leaves the caret at the end, so it must be there after an accepted paste and
        // after a refused one alike.
        QCOMPARE(e->cursorPosition(), int(after.size()));
        QCOMPARE(desktop().beeps, beeps);
        // The next entry must stay empty, which shows that a line break at the end did not spill
        // over.
        QCOMPARE(entry(6)->text(), QString());
    }

    // Every key the platform binds to paste is judged like Shift+Insert (on
    // X11 also Ctrl+Shift+Insert and F18); Ctrl+V types a control character and
    // does nothing. Run under xcb as well as offscreen, whose bindings differ.
    void everyPasteBindingIsJudged()
    {
        const QList<QKeySequence> bindings = QKeySequence::keyBindings(QKeySequence::Paste);
        // Without this check an empty list of bindings would skip the loop and the test would pass
        // having tried nothing.
        QVERIFY(bindings.contains(QKeySequence(Qt::SHIFT | Qt::Key_Insert)));
        QLineEdit* e = entry(9);
        for (const QKeySequence& binding : bindings) {
            const QKeyCombination combination = binding[0];
            if (combination == QKeyCombination(Qt::CTRL | Qt::Key_V))
                continue;
            const QByteArray name = binding.toString().toUtf8();
            auto press = [&] {
                // The event goes straight to the entry with the binding's own key and modifiers,
                // so the entry needs no focus for it.
                QKeyEvent event(QEvent::KeyPress, combination.key(),
                                combination.keyboardModifiers());
                QApplication::sendEvent(e, &event);
            };
            // Text and beep count are set back for every binding, since both carry over from the
            // last one. setText leaves the caret at the end, so the good paste of ４５ below gives
            // 345.
            e->setText(QStringLiteral("3"));
            desktop().beeps = 0;
            QGuiApplication::clipboard()->setText(QStringLiteral("1234567890"));
            press();
            // The binding's name goes into the message, as the loop would otherwise not tell which
            // one failed.
            QVERIFY2(e->text() == QStringLiteral("3"), name.constData());
            QVERIFY2(desktop().beeps == 1, name.constData());
            QGuiApplication::clipboard()->setText(QStringLiteral("４５"));
            press();
            QVERIFY2(e->text() == QStringLiteral("345"), name.constData());
        }
    }

    void pasteOverSelection()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("9"));
        QLineEdit* e = entry(1);
        QTest::keyClicks(e, QStringLiteral("1234"));
        e->setSelection(2, 3); // "234" of "1,234"
        QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier);
        // The 9 replaces "234", leaving "1,9", which is regrouped to "19": the old comma must not
        // survive.
        QCOMPARE(e->text(), QStringLiteral("19"));
    }

    // A column replaces what its entries hold: the 5 typed in entry 3 becomes 1,000, not 51,000.
    // The blank third line takes up entry 5, so ¥300 lands in entry 6. The final line break adds
    // no line; a fifth would reach entry 7.
    void columnFillsFollowingEntries()
    {
        QTest::keyClicks(entry(3), QStringLiteral("5"));
        QTest::keyClicks(entry(7), QStringLiteral("4444"));
        QGuiApplication::clipboard()->setText(QStringLiteral("1,000\r\n２５００\r\n\r\n¥300\r\n"));
        entry(3)->setFocus();
        QTest::keyClick(entry(3), Qt::Key_Insert, Qt::ShiftModifier);
        // The list counts from 0 and the entries from 1, so entry 3 is expected[2].
        QStringList expected(kEntryCount, QString());
        expected[2] = "1,000";
        expected[3] = "2,500";
        expected[4] = "";
        expected[5] = "300";
        expected[6] = "4,444"; // past the column: kept
        QCOMPARE(entryTexts(), expected);
        QCOMPARE(desktop().beeps, 0);
    }

    void columnRefusedWhole_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("an unreadable line") << 1 << "100\n200\nabc\n400";
        // Three lines from entry 19 would need an entry 21, and the last is 20.
        QTest::newRow("more lines than entries left") << 19 << "1\n2\n3";
        QTest::newRow("a line too large") << 1 << "100\n123456789";
        // Without its commas the second line would read 1000; their places are what rules it out.
        QTest::newRow("a line with stray commas") << 1 << "100\n1,,0,0,0";
    }

    void columnRefusedWhole()
    {
        QFETCH(int, number);
        QFETCH(QString, clipboard);
        QTest::keyClicks(entry(number), QStringLiteral("6"));
        // Taken after the 6 is typed. The first line in every row is good, so an entry filled
        // before the later lines were judged would show up as a difference.
        const QStringList before = entryTexts();
        QGuiApplication::clipboard()->setText(clipboard);
        QTest::keyClick(entry(number), Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(entryTexts(), before);
        QCOMPARE(desktop().beeps, 1);
    }

    void twentyLinesFromEntry1FillEveryEntry()
    {
        QStringList lines;
        for (int n = 1; n <= kEntryCount; ++n)
            lines << QString::number(n * 1000);
        QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        QTest::keyClick(entry(1), Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(entry(1)->text(), QStringLiteral("1,000"));
        QCOMPARE(entry(20)->text(), QStringLiteral("20,000"));
        QCOMPARE(desktop().beeps, 0);
    }

    // The menu pastes through an action, not a key press, so a check made only in key handling
    // would miss it.
    void contextMenuPasteIsJudgedToo()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("1234567890"));
        QLineEdit* e = entry(2);
        QTest::keyClicks(e, QStringLiteral("42"));
        bool triggered = false;
        // Queued before the event is sent, so it runs whether the menu blocks in a loop of its own
        // or returns at once; in the second case QTRY_VERIFY below runs the loop.
        QTimer::singleShot(0, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // A failed QVERIFY returns from the lambda only; triggered then stays false and the
            // wait below fails as well.
            QVERIFY(menu);
            // Found by object name, which does not change with the menu's language.
            auto* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
            QVERIFY(paste);
            paste->trigger();
            menu->close();
            triggered = true;
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, e->rect().center(),
                                e->mapToGlobal(e->rect().center()));
        QApplication::sendEvent(e, &event);
        QTRY_VERIFY(triggered);
        QCOMPARE(e->text(), QStringLiteral("42"));
        QCOMPARE(desktop().beeps, 1);
    }
};

TALLIVO_GUI_TEST_MAIN(PasteTest)
#include "paste_test.moc"
