// The spin boxes of the sheet's rule dialog and of the print preview: a
// figure grouped as it is typed, edited as the count window's entries are.

#include "tests/support/gui_test_main.h"
#include "ui/number_entry.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace tallivo::test {

// Qt Test pairs the slot with its _data slot by name and runs it once per row, with a fresh window
// and box, so no row depends on another.
class NumberBoxTest : public QObject {
    Q_OBJECT

private slots:
    // The caret is an index into the shown text, commas included: 9 in "1,234,567" is its end.
    void editsKeepTheCaretAndTheValueFollows_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QTestEventList>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("value");
        auto keys = [](std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> list) {
            QTestEventList events;
            for (const auto& [key, mods] : list)
                events.addKeyClick(key, mods);
            return events;
        };
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        QTest::newRow("grouped as typed")
            << "1234567" << QTestEventList() << "1,234,567" << 9 << 1234567;
        // Home puts the caret before the 3 of "3,900"; typing 1 and 2 gives "123,900" with the
        // caret at 2, still right behind the typed 2.
        QTest::newRow("a digit in front")
            << "3900" << keys({{Qt::Key_Home, none}, {Qt::Key_1, none}, {Qt::Key_2, none}})
            << "123,900" << 2 << 123900;
        // With the caret at 1, before the comma, Delete takes the 9 behind it; 300 needs no comma.
        QTest::newRow("Delete before a comma takes the next digit")
            << "3900" << keys({{Qt::Key_Home, none}, {Qt::Key_Right, none}, {Qt::Key_Delete, none}})
            << "300" << 1 << 300;
        // Two steps right put the caret at 2, behind the comma of "3,900"; Backspace takes the 3,
        // not the comma alone.
        QTest::newRow("Backspace over a comma") << "3900"
                                                << keys({{Qt::Key_Home, none},
                                                         {Qt::Key_Right, none},
                                                         {Qt::Key_Right, none},
                                                         {Qt::Key_Backspace, none}})
                                                << "900" << 0 << 900;
        // Selected, so that the next digit replaces it.
        QTest::newRow("emptied, the minimum's own text")
            << "3900" << keys({{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete, none}}) << "なし"
            << 2 << 0;
        // A ninth digit would make 999,999,999, over the range set below, so text, caret and value
        // stay.
        QTest::newRow("above the maximum refused")
            << "99999999" << keys({{Qt::Key_9, none}}) << "99,999,999" << 10 << 99999999;
        // As any spin box: a step selects the new figure.
        QTest::newRow("the arrow keys step it")
            << "999" << keys({{Qt::Key_Up, none}}) << "1,000" << 0 << 1000;
    }
    void editsKeepTheCaretAndTheValueFollows()
    {
        QFETCH(QString, typed);
        QFETCH(QTestEventList, keys);
        QWidget window;
        auto* box = new NumberBox(&window);
        box->setRange(0, 99'999'999);
        // A spin box shows this text in place of the figure while its value is the minimum, here
        // 0.
        box->setSpecialValueText(QStringLiteral("なし"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->setFocus();
        QTest::keyClicks(box, typed);
        keys.simulate(box);
        // The caret belongs to the line edit inside the box, so it is looked up there.
        QLineEdit* line = box->findChild<QLineEdit*>();
        QTEST(line->text(), "shown");
        QTEST(line->cursorPosition(), "caret");
        QTEST(box->value(), "value");
    }
};

} // namespace tallivo::test

TALLIVO_GUI_TEST_MAIN(tallivo::test::NumberBoxTest)
#include "number_box_test.moc"
