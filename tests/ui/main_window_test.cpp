/*
 * Drives the main window with simulated keys and mouse clicks and checks what it then shows.
 * Typing changes only the entry that has the keyboard; Return, keypad Enter or the cmdJikko button
 * breaks the amounts down into notes and coins, and the tests read the result labels back as text.
 * The base class opens a new window before each test function and each row of a _data function, so
 * every run starts with blank entries and the 2,000 yen switch on. Beeps and the end of the
 * program land in a counting desktop, where they are compared as numbers. The clipboard outlives a
 * window, so tests that depend on it set it first.
 */
#include "resources/images.h"
#include "tests/support/gui_test_main.h"
#include "tests/support/window_test.h"
#include "ui/main_window.h"
#include "ui/main_window_layout.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tallivo;

// QTest runs the private slots as tests and pairs a slot with its _data namesake, which supplies
// the rows. The inherited init() and cleanup() make and destroy the window, so a slot here with
// either name would have to call openWindow() or closeWindow() itself.
class MainWindowTest : public test::WindowTest {
    Q_OBJECT

private slots:
    // Each row is a list of keys, the text they must leave and the caret's place. The caret counts
    // commas as characters, so the end of "12,345,678" is 10, not 8.
    void typing_data()
    {
        QTest::addColumn<QTestEventList>("events");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");

        QTestEventList oneToEight;
        oneToEight.addKeyClicks(QStringLiteral("12345678"));
        QTest::newRow("1 to 8 grouped") << oneToEight << "12,345,678" << 10;

        QTestEventList ninth;
        ninth.addKeyClicks(QStringLiteral("123456789"));
        QTest::newRow("ninth digit refused") << ninth << "12,345,678" << 10;

        QTestEventList backspace;
        backspace.addKeyClicks(QStringLiteral("1234"));
        backspace.addKeyClick(Qt::Key_Backspace);
        QTest::newRow("backspace at end") << backspace << "123" << 3;

        // Home and two Rights put the caret at 2, just after the comma. Backspace there costs no
        // digit: the text is still "1,234", but the caret ends up at 5, the end.
        QTestEventList afterComma;
        afterComma.addKeyClicks(QStringLiteral("1234"));
        afterComma.addKeyClick(Qt::Key_Home);
        afterComma.addKeyClick(Qt::Key_Right);
        afterComma.addKeyClick(Qt::Key_Right);
        afterComma.addKeyClick(Qt::Key_Backspace);
        QTest::newRow("backspace just after comma") << afterComma << "1,234" << 5;

        // With the caret at 1, the 5 makes 15234, which is regrouped as "15,234". The caret goes
        // to the end, 6, and does not stay behind the new digit.
        QTestEventList between;
        between.addKeyClicks(QStringLiteral("1234"));
        between.addKeyClick(Qt::Key_Home);
        between.addKeyClick(Qt::Key_Right);
        between.addKeyClick(Qt::Key_5);
        QTest::newRow("digit between digits") << between << "15,234" << 6;

        // The entry is full, but the selected comma gives up its place to the 9. The digits would
        // then be 129345678, nine of them; the first eight stay and the final 8 is lost, giving
        // "12,934,567".
        QTestEventList overComma;
        overComma.addKeyClicks(QStringLiteral("12345678"));
        overComma.addKeyClick(Qt::Key_Home);
        overComma.addKeyClick(Qt::Key_Right);
        overComma.addKeyClick(Qt::Key_Right);
        overComma.addKeyClick(Qt::Key_Right, Qt::ShiftModifier);
        overComma.addKeyClick(Qt::Key_9);
        QTest::newRow("digit over selected comma of full entry") << overComma << "12,934,567" << 10;

        QTestEventList zero;
        zero.addKeyClick(Qt::Key_0);
        QTest::newRow("zero into empty entry") << zero << "" << 0;

        QTestEventList leadingZero;
        leadingZero.addKeyClicks(QStringLiteral("0070"));
        QTest::newRow("leading zeros dropped") << leadingZero << "70" << 2;

        QTestEventList signs;
        signs.addKeyClicks(QStringLiteral("1a-2.,3+ x"));
        QTest::newRow("letters and signs ignored") << signs << "123" << 3;

        // Delete empties the whole entry wherever the caret stands, here after the comma of
        // "12,345", and Shift or Ctrl makes no difference. The modifier's number keeps the row
        // names distinct.
        for (Qt::KeyboardModifier mod : {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier}) {
            QTestEventList del;
            del.addKeyClicks(QStringLiteral("12345"));
            del.addKeyClick(Qt::Key_Home);
            del.addKeyClick(Qt::Key_Right);
            del.addKeyClick(Qt::Key_Right);
            del.addKeyClick(Qt::Key_Delete, mod);
            QTest::newRow(
                qPrintable(QStringLiteral("delete in the middle, modifiers %1").arg(int(mod))))
                << del << "" << 0;
        }

        // Select all followed by cut would empty the entry, and a paste would bring in the 999
        // that typing() puts on the clipboard, so an unchanged "123" shows that neither took
        // effect.
        QTestEventList shortcuts;
        shortcuts.addKeyClicks(QStringLiteral("123"));
        shortcuts.addKeyClick(Qt::Key_A, Qt::ControlModifier);
        shortcuts.addKeyClick(Qt::Key_X, Qt::ControlModifier);
        shortcuts.addKeyClick(Qt::Key_V, Qt::ControlModifier);
        shortcuts.addKeyClick(Qt::Key_C, Qt::ControlModifier);
        shortcuts.addKeyClick(Qt::Key_Z, Qt::ControlModifier);
        QTest::newRow("ctrl shortcuts do nothing") << shortcuts << "123" << 3;
    }

    void typing()
    {
        QFETCH(QTestEventList, events);
        QFETCH(QString, text);
        QFETCH(int, cursor);
        // Digits, so that a paste which got through would show up in the entry's text.
        QGuiApplication::clipboard()->setText(QStringLiteral("999"));
        entry(7)->setFocus();
        events.simulate(entry(7));
        QCOMPARE(entry(7)->text(), text);
        QCOMPARE(entry(7)->cursorPosition(), cursor);
        // Typing into one entry changes no other entry and no result.
        for (int n = 1; n <= kEntryCount; ++n) {
            if (n != 7)
                QCOMPARE(entry(n)->text(), QString());
        }
        QVERIFY(resultsEmpty());
        // Refused keys are refused silently; the beep belongs to executing with nothing entered.
        QCOMPARE(desktop().beeps, 0);
    }

    void clickBetweenDigitsThenType()
    {
        typeInto(1, QStringLiteral("1234"));
        QLineEdit* e = entry(1);
        // Click between the first and second digit of "1,234".
        auto caretRect = [e] { return e->inputMethodQuery(Qt::ImCursorRectangle).toRect(); };
        const int x = caretRect().x(); // caret at the end now
        // The caret is moved to 1 only to learn where on screen that is, then put back at the end,
        // so that the click alone can account for the position checked below.
        e->setCursorPosition(1);
        const QPoint between = caretRect().center();
        e->setCursorPosition(e->text().size());
        // If both places had the same x, the click would prove nothing.
        QVERIFY(x != between.x());
        QTest::mouseClick(e, Qt::LeftButton, {}, between);
        QCOMPARE(e->cursorPosition(), 1);
        QTest::keyClick(e, Qt::Key_5);
        QCOMPARE(e->text(), QStringLiteral("15,234"));
        QCOMPARE(e->cursorPosition(), 6);
    }

    // The first and the last entry, and both Enter keys. Key and modifiers travel as plain ints
    // and are cast back when the key is sent.
    void enterRunsExecuteFromAnyEntry_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return in entry 1") << 1 << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter in entry 20")
            << 20 << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }

    void enterRunsExecuteFromAnyEntry()
    {
        QFETCH(int, number);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        typeInto(number, QStringLiteral("12345"));
        QTest::keyClick(entry(number), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(entry(number)->text(), QStringLiteral("12,345"));
        // 12,345 is 10,000 + 2,000 + 300 + 40 + 5, so the counts are 1, 1, 3, 4 and 1, in all 10
        // pieces. The list holds ten counts and their total, then ten amounts and their total; a
        // kind that is not needed shows blank, not 0.
        QCOMPARE(results(),
                 QStringList({"1",      "", "1",     "", "", "3",   "", "4",  "1", "", "10",
                              "10,000", "", "2,000", "", "", "300", "", "40", "5", "", "12,345"}));
        QCOMPARE(desktop().beeps, 0);
    }

    // Each entry is broken down by itself: two entries of 5,000 take two 5,000 yen notes, not the
    // single 10,000 yen note their sum would allow. The second run must replace the figures, not
    // add to them.
    void executeTwiceGivesTheSameDisplay()
    {
        typeInto(1, QStringLiteral("5000"));
        typeInto(2, QStringLiteral("5000"));
        QTest::mouseClick(button("cmdJikko"), Qt::LeftButton);
        const QStringList first = results();
        QCOMPARE(label("lblOsatsu_1")->text(), QStringLiteral("2"));
        QCOMPARE(label("lblkOsatsu_1")->text(), QStringLiteral("10,000"));
        QCOMPARE(label("lblOsatsu_0")->text(), QString());
        QTest::mouseClick(button("cmdJikko"), Qt::LeftButton);
        QCOMPARE(results(), first);
    }

    void blankExecuteBeepsOnceAndEmptiesResults()
    {
        typeInto(3, QStringLiteral("777"));
        QTest::keyClick(entry(3), Qt::Key_Return);
        // Makes sure there are figures to lose, or the check for empty results at the end would
        // pass without meaning anything.
        QVERIFY(!resultsEmpty());
        QTest::keyClick(entry(3), Qt::Key_Delete);
        QTest::keyClick(entry(3), Qt::Key_Return);
        // The count covers the whole test, so this also shows that the first, successful run did
        // not beep.
        QCOMPARE(desktop().beeps, 1);
        QVERIFY(resultsEmpty());
    }

    void resultsStayUntilExecute()
    {
        typeInto(1, QStringLiteral("1000"));
        QTest::keyClick(entry(1), Qt::Key_Return);
        const QStringList shown = results();
        typeInto(1, QStringLiteral("5"));
        typeInto(2, QStringLiteral("300"));
        QCOMPARE(results(), shown);
    }

    // Keys go to whichever widget has the focus, not to a named entry, so a wrong tab order shows
    // at once. Tab from entry 20 returns to entry 1 without stopping at the buttons or the switch.
    void focusStartsInEntry1AndTabWrapsAmongEntries()
    {
        QCOMPARE(QApplication::focusWidget(), entry(1));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
        QCOMPARE(entry(1)->text(), QStringLiteral("12"));
        for (int n = 2; n <= kEntryCount; ++n) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), entry(n));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), entry(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), entry(20));
    }

    void clearEmptiesEntriesAndResultsButKeepsTheSwitch()
    {
        // The switch starts on, so this click turns it off. 4,000 then takes four 1,000 yen notes
        // instead of two 2,000 yen notes, which the "4" below confirms.
        QTest::mouseClick(nisen(), Qt::LeftButton);
        typeInto(1, QStringLiteral("4000"));
        typeInto(20, QStringLiteral("12"));
        QTest::keyClick(entry(20), Qt::Key_Return);
        QCOMPARE(label("lblOsatsu_3")->text(), QStringLiteral("4"));
        QTest::mouseClick(button("Command1"), Qt::LeftButton);
        for (int n = 1; n <= kEntryCount; ++n)
            QCOMPARE(entry(n)->text(), QString());
        QVERIFY(resultsEmpty());
        QVERIFY(!nisen()->isChecked());
        // The labels of the unused note must stay in the panel's colour as well, in step with the
        // switch.
        QCOMPARE(label("lblOsatsu_2")->palette().color(QPalette::Window),
                 QColor::fromRgba(layout::kPanelColor));
        QCOMPARE(desktop().beeps, 0);
    }

    void nisenSwitchClearsResultsAndRecolours()
    {
        typeInto(1, QStringLiteral("4000"));
        QTest::keyClick(entry(1), Qt::Key_Return);
        QCOMPARE(label("lblOsatsu_2")->text(), QStringLiteral("2"));

        QTest::mouseClick(nisen(), Qt::LeftButton);
        QVERIFY(!nisen()->isChecked());
        QVERIFY(resultsEmpty());
        QCOMPARE(entry(1)->text(), QStringLiteral("4,000"));
        for (const char* name : {"lblOsatsu_2", "lblkOsatsu_2"})
            QCOMPARE(label(name)->palette().color(QPalette::Window),
                     QColor::fromRgba(layout::kPanelColor));
        // A neighbouring label keeps the result colour: only the 2,000 yen pair is recoloured.
        QCOMPARE(label("lblOsatsu_1")->palette().color(QPalette::Window),
                 QColor::fromRgba(layout::kResultColor));

        QTest::keyClick(entry(1), Qt::Key_Return);
        QCOMPARE(label("lblOsatsu_2")->text(), QString());
        QCOMPARE(label("lblOsatsu_3")->text(), QStringLiteral("4"));

        QTest::mouseClick(nisen(), Qt::LeftButton);
        QVERIFY(nisen()->isChecked());
        QVERIFY(resultsEmpty());
        for (const char* name : {"lblOsatsu_2", "lblkOsatsu_2"})
            QCOMPARE(label(name)->palette().color(QPalette::Window),
                     QColor::fromRgba(layout::kResultColor));
    }

    // The caption is a label of its own, not the check box's text, so a click on it must leave the
    // switch on.
    void clickingTheSwitchCaptionTogglesNothing()
    {
        QTest::mouseClick(label("lblNisen"), Qt::LeftButton);
        QVERIFY(nisen()->isChecked());
    }

    void exitEndsTheProgram()
    {
        // The button's request goes to the counting desktop, so the test program itself runs on.
        QTest::mouseClick(button("cmdEnd"), Qt::LeftButton);
        QCOMPARE(desktop().ends, 1);
    }

    void disabledWindowCannotBeClosed()
    {
        window()->setEnabled(false);
        QVERIFY(!window()->close());
        QVERIFY(window()->isVisible());
        // Closing works once the window is enabled again, which ties the refusal to the disabled
        // state.
        window()->setEnabled(true);
        QVERIFY(window()->close());
    }

    // Positions in twips become pixels at 15 to 1: 240 is 16 and 600 is 40. A child's place is its
    // panel's offset, plus the 2 px border, plus its own offset, so entry 1 starts at x 16 + 2 +
    // 40 = 58.
    void geometryFollowsTheTable()
    {
        QCOMPARE(window()->centralWidget()->size(), QSize(929, 485));
        QCOMPARE(window()->windowTitle(), QStringLiteral("Tallivo  "));
        // Entry 1: panel Picture4 at (240,240) twips, 2 px border, entry at (600,240).
        QCOMPARE(entry(1)->mapTo(window()->centralWidget(), QPoint(0, 0)),
                 QPoint(16 + 2 + 40, 16 + 2 + 16));
        QCOMPARE(entry(1)->size(), QSize(113, 24));
        QCOMPARE(entry(20)->size(), QSize(105, 24));
        QCOMPARE(label("lblKkingaku")->mapTo(window()->centralWidget(), QPoint(0, 0)),
                 QPoint(384 + 2 + 200, 384 + 2 + 16));
        QCOMPARE(label("lblKouka_5")->geometry(), QRect(2 + 88, 2 + 168, 65, 25));
        QCOMPARE(button("cmdJikko")->geometry(), QRect(808, 408, 89, 33));
        QCOMPARE(nisen()->geometry(), QRect(496, 456, 17, 15));
        QCOMPARE(label("lblNisen")->geometry(), QRect(528, 456, 145, 17));
        QCOMPARE(entry(1)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        // Eight digits and two commas, as in "99,999,999".
        QCOMPARE(entry(1)->maxLength(), 10);
        QVERIFY(!entry(1)->testAttribute(Qt::WA_InputMethodEnabled));
        QCOMPARE(entry(1)->toolTip(), QStringLiteral("金額を入力して下さい。"));
        QCOMPARE(button("Command1")->toolTip(), QStringLiteral("テータを全て消去します。"));
    }

    // Each command button has a flat face in its own colour with the classic
    // raised edge, sunken while pressed, whatever the style would draw.
    void commandButtonsDrawTheirOwnColour()
    {
        for (const layout::ButtonLayout& item : layout::kButtons) {
            QPushButton* b = button(item.name);
            QImage face = b->grab().toImage();
            const QPoint inside(6, face.height() / 2); // left of the caption
            QCOMPARE(face.pixel(inside), item.color);
            QCOMPARE(face.pixel(0, 0), b->palette().color(QPalette::Light).rgba());
            QCOMPARE(face.pixel(face.width() - 1, face.height() - 1),
                     b->palette().color(QPalette::Shadow).rgba());

            // setDown() only changes how the button is drawn and emits no click, so even cmdEnd
            // can be shown pressed without running its command.
            b->setDown(true);
            face = b->grab().toImage();
            b->setDown(false);
            QCOMPARE(face.pixel(inside), item.color);
            QCOMPARE(face.pixel(0, 0), b->palette().color(QPalette::Shadow).rgba());
        }
    }

    void imagesAreTheirDrawings_data()
    {
        QTest::addColumn<const images::EmbeddedImage*>("image");
        QTest::addColumn<QString>("file");
        QTest::newRow("icon") << &images::kIcon << QStringLiteral("tallivo-32.png");
        QTest::newRow("logo") << &images::kLogo << QStringLiteral("logo.png");
        QTest::newRow("title") << &images::kTitle << QStringLiteral("title.png");
    }

    void imagesAreTheirDrawings()
    {
        // The pixels compiled in are the rendered drawings, pixel for pixel.
        QFETCH(const images::EmbeddedImage*, image);
        QFETCH(QString, file);
        // Both images are brought to one format, because QImage counts images of different formats
        // as unequal even when they look alike.
        const QImage drawing = QImage(QStringLiteral(TALLIVO_IMAGES_DIR "/") + file)
                                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // A file that is missing or cannot be read gives a null image; this reports it as such,
        // not as a difference in pixels.
        QVERIFY(!drawing.isNull());
        QCOMPARE(pixmapOf(*image).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 drawing);
    }

    void windowShowsTheLogoAndIcon()
    {
        const QPixmap logo = label("logo")->pixmap();
        // Compared as images, since QPixmap has no equality operator.
        QCOMPARE(logo.toImage(), pixmapOf(images::kLogo).toImage());
        QCOMPARE(logo.size(), QSize(144, 99));
        QCOMPARE(window()->windowIcon().pixmap(32, 32).toImage(),
                 pixmapOf(images::kIcon).toImage());
    }

    void fontsAreJapaneseGothic()
    {
        // QFontInfo names the font actually in use, not the one asked for, so this checks what the
        // substitutions made in main() lead to on this machine.
        const QString fixed = QFontInfo(label("lblKkingaku")->font()).family();
        const QString proportional = QFontInfo(entry(1)->font()).family();
        QVERIFY2(fixed.contains(QStringLiteral("Gothic")) || fixed.contains(QStringLiteral("CJK")),
                 qPrintable(fixed));
        QVERIFY2(proportional.contains(QStringLiteral("Gothic")) ||
                     proportional.contains(QStringLiteral("CJK")),
                 qPrintable(proportional));
        // Digits line up in the fixed-pitch face.
        const QFontMetrics metrics(label("lblKkingaku")->font());
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("1")),
                 metrics.horizontalAdvance(QStringLiteral("8")));
    }

    // The copied table has tabs between cells and CRLF after each row. Unlike the window, it
    // writes amounts without commas and unused kinds as 0. With the switch off, the 2,000 yen row
    // says so in both cells, and its 2,000 moves to two 1,000 yen notes, so the total rises from
    // 10 pieces to 11.
    void copiedResultsPasteAsCells_data()
    {
        QTest::addColumn<bool>("nisenOn");
        QTest::addColumn<QString>("table");
        QTest::newRow("with the 2,000 yen note")
            << true
            << "金種\t枚数\t金額\r\n一万円\t1\t10000\r\n五千円\t0\t0\r\n二千円\t1\t2000\r\n"
               "千円\t0\t0\r\n五百円\t0\t0\r\n百円\t3\t300\r\n五十円\t0\t0\r\n十円\t4\t40\r\n"
               "五円\t1\t5\r\n一円\t0\t0\r\n合計\t10\t12345\r\n";
        QTest::newRow("without the 2,000 yen note")
            << false
            << "金種\t枚数\t金額\r\n一万円\t1\t10000\r\n五千円\t0\t0\r\n二千円\t使用しない\t使用し"
               "ない\r\n"
               "千円\t2\t2000\r\n五百円\t0\t0\r\n百円\t3\t300\r\n五十円\t0\t0\r\n十円\t4\t40\r\n"
               "五円\t1\t5\r\n一円\t0\t0\r\n合計\t11\t12345\r\n";
    }

    void copiedResultsPasteAsCells()
    {
        QFETCH(bool, nisenOn);
        QFETCH(QString, table);
        if (!nisenOn)
            QTest::mouseClick(nisen(), Qt::LeftButton);
        typeInto(1, QStringLiteral("12345"));
        QTest::keyClick(entry(1), Qt::Key_Return);
        const QStringList shown = results();
        // A marker text: if it is still there after plain Ctrl+C, nothing was copied.
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
        // Plain Ctrl+C in an entry still copies nothing.
        QTest::keyClick(entry(1), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
        QTest::keyClick(entry(1), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), table);
        QCOMPARE(results(), shown);
        QCOMPARE(entry(1)->text(), QStringLiteral("12,345"));
        // The result panels offer the same command in their menu.
        auto* panel = window()->findChild<QWidget*>(QStringLiteral("Picture3"));
        // With this policy Qt builds the context menu from the panel's own actions, so the first
        // action is the first item of the menu.
        QCOMPARE(panel->contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(panel->actions().value(0)->text(), QStringLiteral("結果をコピー"));
    }

    // A result label's accessible name is its description, followed by the figure while there is
    // one. Clearing must take the figure off again, or a screen reader would go on reading an old
    // count.
    void screenReadersHearNamesAndFigures()
    {
        QCOMPARE(entry(1)->accessibleName(), QStringLiteral("金額 1"));
        QCOMPARE(entry(20)->accessibleName(), QStringLiteral("金額 20"));
        QCOMPARE(label("lblOsatsu_0")->accessibleName(), QStringLiteral("一万円札の枚数"));
        typeInto(1, QStringLiteral("30000"));
        QTest::keyClick(entry(1), Qt::Key_Return);
        QCOMPARE(label("lblOsatsu_0")->accessibleName(), QStringLiteral("一万円札の枚数 3"));
        QCOMPARE(label("lblKkingaku")->accessibleName(), QStringLiteral("金額の合計 30,000"));
        QTest::mouseClick(button("Command1"), Qt::LeftButton);
        QCOMPARE(label("lblOsatsu_0")->accessibleName(), QStringLiteral("一万円札の枚数"));
    }
};

// Supplies main(). The .moc file included after it holds the meta-object code that a Q_OBJECT
// class defined in a .cpp file needs, so it has to come after the class.
TALLIVO_GUI_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
